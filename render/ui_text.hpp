#pragma once

// Draws laid-out UI text in batches from a glyph atlas texture. Needs the GL context current.

#include "render/ui_batch.hpp"

#include <cstdint>
#include <memory>
#include <string_view>

namespace vorel::render {

// Red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
using UiTextColour = std::uint32_t;

// Each channel limited to 0..1, times 255, rounded half away from zero; NaN counts as 0.
UiTextColour packUiTextColour(const UiColour& colour);

struct UiTextImpl;
class UiGlyphAtlas;

class UiText {
public:
    UiText();
    ~UiText();
    UiText(const UiText&) = delete;
    UiText& operator=(const UiText&) = delete;

    // Lays the text out and queues its quads; nothing is drawn until `flush`.
    void draw(std::string_view text, float size, float x, float y, UiTextColour colour, const UiClip* clip);
    // Draws and empties the queue; no GL call when it is empty.
    void flush(int windowWidth, int windowHeight);

    // The queued vertices, for inspection.
    std::size_t pendingVertices() const;
    const UiGlyphAtlas& atlas() const;

private:
    std::unique_ptr<UiTextImpl> impl_;
};

// Builds a UI program; throws "<what> shader failed to compile" or "<what> shader failed to
// link".
unsigned compileUiProgram(const char* vertexText, const char* fragmentText, const char* what);

}  // namespace vorel::render

namespace vorel::render::shaders {

extern const char* const uiTextVertex;
extern const char* const uiTextFragment;
extern const char* const uiDrawVertex;
extern const char* const uiDrawFragment;

}  // namespace vorel::render::shaders
