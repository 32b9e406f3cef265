#pragma once

// The settings menu's TrueType font (the compiled-in Noto Sans Regular): UTF-8 decoding,
// metrics, advances and glyph rasterising. The font is read once per process on first use.
// Every size is an em size in pixels, snapped to whole pixels by `uiPixelSize`.

#include "assets/utf8.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace vorel::render {

struct UiFontMetrics {
    float ascent = 0;
    float descent = 0;  // positive, below the baseline
    float lineHeight = 0;
};

struct UiGlyphBitmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t left = 0;  // offset of the bitmap from the pen position on the baseline
    std::int32_t top = 0;   // negative above the baseline
    std::vector<std::uint8_t> pixels;  // width x height coverage, rows top first
};

// max(round(size), 1) with halves away from zero. Sizes are capped at 65535 pixels (a NaN
// counts as 1), which keeps the glyph atlas key of pixel size and code point unambiguous.
int uiPixelSize(float size);

// Invalid sequences give U+FFFD and decoding goes on at the next byte.
using assets::decodeUtf8;

UiFontMetrics uiFontMetrics(float size);
bool uiFontHasGlyph(std::uint32_t c);
float uiGlyphAdvance(std::uint32_t c, float size);
float uiKerning(std::uint32_t a, std::uint32_t b, float size);
float uiTextWidth(std::string_view text, float size);
// The glyph's bitmap box alone, with no pixels.
UiGlyphBitmap uiGlyphBox(std::uint32_t c, float size);
// A code point the font lacks is drawn with the font's missing-glyph shape.
UiGlyphBitmap rasteriseUiGlyph(std::uint32_t c, float size);

}  // namespace vorel::render
