#pragma once

// The UI text's glyph atlas (one single-channel picture filled shelf by shelf as glyphs are
// first used) and the layout of UTF-8 strings into textured quads. No GL here.

#include "render/ui_batch.hpp"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorel::render {

class UiGlyphAtlas {
public:
    struct Entry {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t left = 0;
        std::int32_t top = 0;
    };

    explicit UiGlyphAtlas(int size);

    // Whether pixels changed since the last call; clears the mark.
    bool takeDirty();
    // The glyph of `c` at the pixel size of `size`, rasterised into the atlas on first use.
    // Throws "UI glyph atlas is full" when it does not fit; nothing is added then.
    const Entry& entry(std::uint32_t c, float size);

    std::int32_t size = 0;
    std::int32_t cursorX = 1;
    std::int32_t cursorY = 1;
    std::int32_t rowHeight = 0;
    bool dirty = false;
    std::vector<std::uint8_t> pixels;  // size x size, rows top first
    std::unordered_map<std::uint64_t, Entry> entries;  // key: pixel size | code point << 16
};

struct UiGlyphQuad {
    float x0 = 0;
    float y0 = 0;
    float x1 = 0;
    float y1 = 0;
    float s0 = 0;
    float t0 = 0;
    float s1 = 0;
    float t1 = 0;
};

// False when the quad lies wholly outside the clip; otherwise cuts it to the clip, moving the
// texture coordinates in proportion.
bool clipUiQuad(UiGlyphQuad& quad, const UiClip& clip);

// The quads of `text` with its line box's top-left at (x, y); with a clip, cut to it.
std::vector<UiGlyphQuad> layoutUiText(UiGlyphAtlas& atlas, std::string_view text, float size, float x, float y, const UiClip* clip);

}  // namespace vorel::render
