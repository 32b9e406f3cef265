#pragma once

#include "render/window.hpp"

#include <array>
#include <cstdint>

// What the screen-image overlays share: the image view they are handed and the quad that puts
// an image into a window rectangle.
namespace vorel::render {

// One screen image: width x height RGBA8 values, rows top first, tightly packed. Only read
// during the call it is passed to.
struct Pixels {
    std::int32_t width = 0;
    std::int32_t height = 0;
    const std::uint8_t* data = nullptr;
};

// Clip-space position, then texture coordinates: 16 bytes, four to a triangle-strip quad.
struct OverlayVertex {
    float x = 0;
    float y = 0;
    float u = 0;
    float v = 0;
};

using OverlayQuad = std::array<OverlayVertex, 4>;

// The strip (left, top), (right, top), (left, bottom), (right, bottom) of a rectangle counted
// from the window's bottom-left corner, with v = 0 on the top edge so that the image's first
// row lands at the top. The window size must be positive.
OverlayQuad overlayQuad(const PixelRect& rect, int windowWidth, int windowHeight);

// Makes the vertex array and buffer that draw one overlay quad: position in attribute 0,
// texture coordinate in attribute 1; leaves the vertex array bound.
void makeOverlayQuadArray(unsigned& vertexArray, unsigned& buffer);

// Throws std::runtime_error when an image cannot be uploaded into a texture of the given size:
// a negative size, one larger than the texture, or pixels missing for a non-empty image.
void checkScreenImage(const Pixels& image, int textureWidth, int textureHeight);

// Throws std::runtime_error unless all three construction sizes are positive.
void checkScreenSizes(int topWidth, int bottomWidth, int height);

// True when the rectangle covers at least one pixel; an empty or inverted one shows nothing.
bool showsPixels(const PixelRect& rect);

}  // namespace vorel::render
