/*
 * Turns strings into textured triangles that share one glyph atlas and reach the screen in a
 * single draw call. Queuing a string lays it out on the CPU, which may rasterise new glyphs into
 * the atlas, and appends six vertices per visible glyph to a pending list. Flushing uploads the
 * atlas if it changed, then the vertices, draws them and empties the list. Text therefore appears
 * in queue order, and everything in one flush lies above whatever was drawn before it.
 */
#include "render/ui_text.hpp"

#include "render/frame_stats.hpp"
#include "render/program.hpp"
#include "render/ui_text_layout.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorel::render {

namespace {

constexpr int kAtlasSize = 2048;

// The UI text program's vertex layout.
struct TextVertex {
    float x, y, u, v;
    std::uint8_t colour[4];
};
// Four floats take 16 bytes and the colour 4. The attribute pointers use this size as their
// stride, so padding would waste upload space.
static_assert(sizeof(TextVertex) == 20);

std::uint32_t channel(float value) {
    // The negated test sends NaN to 0 along with negative values. Above that, 0.5 becomes 127.5
    // and rounds to 128.
    if (!(value > 0.0f)) return 0;
    return static_cast<std::uint32_t>(std::lround(std::min(value, 1.0f) * 255.0f));
}

}  // namespace

// For example red 1, green 0.5, blue 0 and alpha 1 pack to 0xFF0080FF.
UiTextColour packUiTextColour(const UiColour& c) {
    return channel(c.red) | (channel(c.green) << 8) | (channel(c.blue) << 16) | (channel(c.alpha) << 24);
}

// Replaces the builder's error with one that names the program in `what`. Only std::runtime_error
// is translated; other exceptions pass through unchanged.
unsigned compileUiProgram(const char* vertexText, const char* fragmentText, const char* what) {
    try {
        return compileProgram(vertexText, fragmentText);
    } catch (const std::runtime_error& error) {
        // The shared builder tells a link failure by this one text; all else failed to compile.
        const bool link = std::string(error.what()) == "shader link failed";
        throw std::runtime_error(std::string(what) + (link ? " shader failed to link" : " shader failed to compile"));
    }
}

struct UiTextImpl {
    // Declared first and so built before the constructor body, which uploads its zeroed pixels as
    // the texture's first content.
    UiGlyphAtlas atlas{kAtlasSize};
    std::vector<TextVertex> pending;
    GLuint program = 0;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint texture = 0;

    UiTextImpl() {
        // Built before the other GL objects, so a throw here leaves none of them behind; the
        // destructor does not run for a half-built object.
        program = compileUiProgram(shaders::uiTextVertex, shaders::uiTextFragment, "UI text");
        glGenVertexArrays(1, &vertexArray);
        glGenBuffers(1, &vertexBuffer);
        glBindVertexArray(vertexArray);
        // The buffer has to be bound before the attribute pointers are set, because each pointer
        // records the buffer bound at that moment in the vertex array.
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(TextVertex), reinterpret_cast<const void*>(offsetof(TextVertex, x)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(TextVertex), reinterpret_cast<const void*>(offsetof(TextVertex, u)));
        glEnableVertexAttribArray(2);
        // GL_TRUE normalises the bytes, so 255 reaches the shader as 1.0.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(TextVertex), reinterpret_cast<const void*>(offsetof(TextVertex, colour)));
        glBindVertexArray(0);

        glGenTextures(1, &texture);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Atlas rows are tightly packed single bytes, while GL by default expects rows to start on
        // 4-byte boundaries.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.size, atlas.size, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.pixels.data());
        // The default minifying filter needs mipmaps, and with only level 0 present the texture
        // would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    // Needs the GL context still current, so a UiText must be destroyed before the context is.
    ~UiTextImpl() {
        glDeleteTextures(1, &texture);
        glDeleteBuffers(1, &vertexBuffer);
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteProgram(program);
    }
};

UiText::UiText() : impl_(std::make_unique<UiTextImpl>()) {}
// Defined here because unique_ptr can delete UiTextImpl only where that type is complete.
UiText::~UiText() = default;

std::size_t UiText::pendingVertices() const { return impl_->pending.size(); }
const UiGlyphAtlas& UiText::atlas() const { return impl_->atlas; }

void UiText::draw(std::string_view text, float size, float x, float y, UiTextColour colour, const UiClip* clip) {
    const auto quads = layoutUiText(impl_->atlas, text, size, x, y, clip);
    // Shifts put red first in memory whatever the machine's byte order, as the colour attribute
    // expects.
    const std::uint8_t c[4] = {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                               static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 24)};
    auto& out = impl_->pending;
    for (const UiGlyphQuad& q : quads) {
        const TextVertex corners[4] = {
            {q.x0, q.y0, q.s0, q.t0, {c[0], c[1], c[2], c[3]}},
            {q.x1, q.y0, q.s1, q.t0, {c[0], c[1], c[2], c[3]}},
            {q.x1, q.y1, q.s1, q.t1, {c[0], c[1], c[2], c[3]}},
            {q.x0, q.y1, q.s0, q.t1, {c[0], c[1], c[2], c[3]}},
        };
        // Two triangles that share the diagonal from corner 0 to corner 2, so each quad adds six
        // vertices.
        for (int index : {0, 1, 2, 0, 2, 3}) out.push_back(corners[index]);
    }
}

void UiText::flush(int windowWidth, int windowHeight) {
    UiTextImpl& s = *impl_;
    if (s.pending.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // A scissor box left on by an earlier pass would cut the text; clips were already applied to
    // the quads on the CPU.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, windowWidth, windowHeight);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(s.program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s.texture);
    // The whole atlas is sent again after any new glyph, at most once per flush. This must come
    // before the draw, since queued quads may refer to glyphs the texture does not hold yet.
    if (s.atlas.takeDirty()) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, s.atlas.size, s.atlas.size, GL_RED, GL_UNSIGNED_BYTE, s.atlas.pixels.data());
    }
    glUniform1i(glGetUniformLocation(s.program, "atlas"), 0);
    glUniform2f(glGetUniformLocation(s.program, "windowSize"), static_cast<float>(windowWidth), static_cast<float>(windowHeight));
    glBindVertexArray(s.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.pending.size() * sizeof(TextVertex)), s.pending.data(), GL_STREAM_DRAW);
    countDrawCall();
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(s.pending.size()));
    // Leaves blending off and depth test and culling on, whatever they were before. The scissor
    // test stays off and the viewport stays on the whole window.
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    s.pending.clear();
}

}  // namespace vorel::render
