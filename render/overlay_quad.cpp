/*
 * Holds the geometry and the input checks behind the screen overlays. A caller checks its sizes,
 * makes one vertex array with its buffer, then for each image computes a quad, writes it into that
 * buffer and draws it as a four-vertex strip.
 */
#include "render/overlay_quad.hpp"

#include <epoxy/gl.h>

#include <cstddef>
#include <stdexcept>
#include <string>

namespace vorel::render {

void makeOverlayQuadArray(unsigned& vertexArray, unsigned& buffer) {
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &buffer);
    glBindVertexArray(vertexArray);
    // The attribute pointers below record whichever buffer is bound here, so this binding must
    // come first.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // Reserves room for exactly one quad; its contents are written before each draw.
    glBufferData(GL_ARRAY_BUFFER, sizeof(OverlayQuad), nullptr, GL_DYNAMIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex), reinterpret_cast<const void*>(0));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex),
                          reinterpret_cast<const void*>(offsetof(OverlayVertex, u)));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
}

// In an 800 x 600 window, a rectangle at (200, 150) sized 400 x 300 spans -0.5 to 0.5 on both
// axes. Parts outside the window pass beyond -1 or 1 and are clipped by GL.
OverlayQuad overlayQuad(const PixelRect& rect, int windowWidth, int windowHeight) {
    const float w = static_cast<float>(windowWidth);
    const float h = static_cast<float>(windowHeight);
    const float x = static_cast<float>(rect.x);
    const float y = static_cast<float>(rect.y);
    // Widened before adding: x + width can pass the 32-bit range.
    const float x1 = static_cast<float>(static_cast<std::int64_t>(rect.x) + rect.width);
    const float y1 = static_cast<float>(static_cast<std::int64_t>(rect.y) + rect.height);
    const float left = 2.0f * x / w - 1.0f;
    const float right = 2.0f * x1 / w - 1.0f;
    const float bottom = 2.0f * y / h - 1.0f;
    const float top = 2.0f * y1 / h - 1.0f;
    return {OverlayVertex{left, top, 0, 0}, OverlayVertex{right, top, 1, 0}, OverlayVertex{left, bottom, 0, 1},
            OverlayVertex{right, bottom, 1, 1}};
}

void checkScreenImage(const Pixels& image, int textureWidth, int textureHeight) {
    const std::string size = std::to_string(image.width) + "x" + std::to_string(image.height);
    if (image.width < 0 || image.height < 0) {
        throw std::runtime_error("screen image size is negative: " + size);
    }
    if (image.width > textureWidth || image.height > textureHeight) {
        throw std::runtime_error("screen image larger than its texture: " + size);
    }
    // Null pixels are accepted when either dimension is 0, since there is nothing to read.
    if (image.data == nullptr && image.width > 0 && image.height > 0) {
        throw std::runtime_error("screen image has no pixels: " + size);
    }
}

void checkScreenSizes(int topWidth, int bottomWidth, int height) {
    if (topWidth < 1 || bottomWidth < 1 || height < 1) {
        throw std::runtime_error("screen image sizes must be positive: " + std::to_string(topWidth) + ", " +
                                 std::to_string(bottomWidth) + ", " + std::to_string(height));
    }
}

// Both sides are tested separately, as two negative sizes would have a positive product.
bool showsPixels(const PixelRect& rect) { return rect.width > 0 && rect.height > 0; }

}  // namespace vorel::render
