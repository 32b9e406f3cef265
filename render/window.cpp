/*
 * Wraps the GL calls for switches, viewport, scissor, clearing and reading back. The setters act
 * at once on the current context and keep no copy, so the last caller's setting stays in force for
 * whatever draws next. Reading back copies the pixels into memory and reverses their row order.
 */
#include "render/window.hpp"

#include <epoxy/gl.h>

#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>

namespace vorel::render {

namespace {

void setCapability(GLenum capability, bool on) {
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

}  // namespace

void setDepthTest(bool on) { setCapability(GL_DEPTH_TEST, on); }
void setCullFace(bool on) { setCapability(GL_CULL_FACE, on); }
void setScissorTest(bool on) { setCapability(GL_SCISSOR_TEST, on); }

void setViewport(const PixelRect& rect) { glViewport(rect.x, rect.y, rect.width, rect.height); }
void setScissorBox(const PixelRect& rect) { glScissor(rect.x, rect.y, rect.width, rect.height); }

// An enabled scissor test limits both clears to its box. The clear colour stays set in GL
// afterwards.
void clearWindow(const ClearColour& colour, bool depth) {
    glClearColor(colour.red, colour.green, colour.blue, colour.alpha);
    glClear(GL_COLOR_BUFFER_BIT | (depth ? GL_DEPTH_BUFFER_BIT : 0u));
}

void waitForGpu() { glFinish(); }

std::vector<std::uint8_t> readWindowPixels(int width, int height) {
    // The row pitch is handed on as an int (SDL surfaces), so the width is bounded by that too.
    if (width < 0 || height < 0 || width > INT_MAX / 4 ||
        (height > 0 && static_cast<std::size_t>(width) > SIZE_MAX / 4 / static_cast<std::size_t>(height))) {
        throw std::length_error("window read size out of range: " + std::to_string(width) + "x" +
                                std::to_string(height));
    }
    const std::size_t pitch = static_cast<std::size_t>(width) * 4;
    const std::size_t rows = static_cast<std::size_t>(height);
    std::vector<std::uint8_t> scratch(pitch * rows);
    std::vector<std::uint8_t> pixels(pitch * rows);
    // A zero width or height passes the check and returns an empty image without a GL call.
    if (scratch.empty()) return pixels;
    // Makes GL pack rows without padding, matching the pitch used for the copies.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, scratch.data());
    // GL's first row is the bottom one; images are kept top row first.
    for (std::size_t row = 0; row < rows; ++row) {
        // With three rows, output row 0 comes from GL row 2, row 1 from row 1 and row 2 from row
        // 0.
        std::memcpy(pixels.data() + row * pitch, scratch.data() + (rows - 1 - row) * pitch, pitch);
    }
    return pixels;
}

}  // namespace vorel::render
