/*
 * Draws lines of text over the window by rasterising them to a picture, uploading that as a
 * texture and drawing one blended quad. The GL objects live from constructor to destructor, so
 * both need the GL context current, as draw does. draw sets the state it relies on and ends with
 * fixed values instead of restoring what it found.
 */
#include "render/debug_overlay.hpp"

#include "render/debug_text.hpp"
#include "render/hud_overlay.hpp"
#include "render/overlay_quad.hpp"

#include <epoxy/gl.h>

#include <cstddef>

namespace vorel::render {

struct DebugOverlayImpl {
    GLuint program = 0;
    GLuint vertexArray = 0;
    GLuint buffer = 0;
    GLuint texture = 0;

    // The names start at 0, which GL ignores when deleting textures, buffers and vertex arrays.
    ~DebugOverlayImpl() {
        glDeleteTextures(1, &texture);
        glDeleteBuffers(1, &buffer);
        glDeleteVertexArrays(1, &vertexArray);
        deleteOverlayProgram(program);
    }
};

namespace {

std::unique_ptr<DebugOverlayImpl> makeImpl() {
    auto impl = std::make_unique<DebugOverlayImpl>();
    impl->program = compileOverlayProgram(shaders::hudVertex, shaders::hudFragment, "debug overlay");
    makeOverlayQuadArray(impl->vertexArray, impl->buffer);
    glGenTextures(1, &impl->texture);
    glBindTexture(GL_TEXTURE_2D, impl->texture);
    // Only level 0 is ever uploaded, so the default minifying filter, which expects mipmaps, would
    // leave the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return impl;
}

}  // namespace

DebugOverlay::DebugOverlay() : impl_(makeImpl()) {}

DebugOverlay::~DebugOverlay() = default;

void DebugOverlay::draw(const std::vector<std::string>& lines, int windowWidth, int windowHeight, int left,
                        int down) {
    // No window to draw into; the quad's corners would divide by zero.
    if (windowWidth <= 0 || windowHeight <= 0) return;
    const DebugTextPicture picture = rasteriseDebugText(lines, debugTextScale(windowHeight));

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, windowWidth, windowHeight);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(impl_->program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, impl_->texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The storage is specified anew on each draw because the picture's size can change with the
    // text.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 picture.pixels.data());

    const float w = static_cast<float>(windowWidth);
    const float h = static_cast<float>(windowHeight);
    // Pixels become clip coordinates from -1 to 1, with y flipped because GL counts upwards. In a
    // window 800 wide, left = 400 gives 0, and a picture 200 wide ends at 0.5. The sums below use
    // double so that a large offset plus the size cannot overflow an int.
    const float l = 2.0f * static_cast<float>(left) / w - 1.0f;
    const float t = 1.0f - 2.0f * static_cast<float>(down) / h;
    const float r = 2.0f * static_cast<float>(static_cast<double>(left) + picture.width) / w - 1.0f;
    const float b = 1.0f - 2.0f * static_cast<float>(static_cast<double>(down) + picture.height) / h;
    // Strip order: top left, top right, bottom left, bottom right. Texture v is 0 at the top, so
    // the first uploaded row lands there.
    const OverlayQuad quad{OverlayVertex{l, t, 0, 0}, OverlayVertex{r, t, 1, 0}, OverlayVertex{l, b, 0, 1},
                           OverlayVertex{r, b, 1, 1}};
    glBindVertexArray(impl_->vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, impl_->buffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(quad), quad.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // The scissor test stays off, the viewport stays at the whole window, and the program, texture
    // and vertex array stay bound.
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
}

}  // namespace vorel::render
