#pragma once

#include "assets/texture.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vorel::frontend {

// Multipliers of an image's channels when it is drawn: r, g, b scale its colour bytes and a
// its alpha, so one value is both tint and opacity. drawLine reads r, g, b as the colour
// itself on a 0..1 scale.
struct Colour {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};

// A region of a source image in image pixels.
struct IntRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// An RGBA8 surface with straight alpha, rows from the top, that the whole 2D interface is
// drawn into. Every drawing call clips to the canvas, keeps no state and allocates nothing.
class Canvas {
public:
    // Opaque black. Throws for a negative size or one too large to hold or to store as BMP.
    Canvas(int width, int height);

    void clear(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    void clearTransparent();

    // Composites a colour (channels 0..255) with opacity a (0..1) over one pixel.
    void blend(int x, int y, float r, float g, float b, float a);

    void draw(const assets::Image& image, const IntRect& src, int x, int y, const Colour& colour);
    // A negative w or h mirrors the picture into the rectangle that ends at x or y.
    void drawScaled(const assets::Image& image, const IntRect& src, float x, float y, float w, float h,
                    const Colour& colour);
    void drawScaledFlipped(const assets::Image& image, const IntRect& src, float x, float y, float w, float h,
                           const Colour& colour, bool flipX, bool flipY);
    // The whole image as a w x h panel whose corners of `corner` pixels keep their size.
    void drawNineSlice(const assets::Image& image, int corner, int x, int y, int w, int h, const Colour& colour);
    // `src` stretched to w x h about (centreX, centreY), turned clockwise on screen by angle.
    void drawRotated(const assets::Image& image, const IntRect& src, float centreX, float centreY, float w, float h,
                     float angle, const Colour& colour);
    void drawLine(float x0, float y0, float x1, float y1, float width, const Colour& colour);
    void dim(float factor);
    // Copies src's bytes unblended.
    void blit(const Canvas& src, int x, int y);

    // An uncompressed 24-bit BMP, rows bottom-up, alpha dropped; replaces an existing file only
    // once the new one is whole. Throws "cannot write <path>: <cause>" when it cannot.
    void writeBmp(const std::string& path) const;

    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes: R, G, B, A
};

// The two screens stacked as one 400x480 canvas: the top at (0, 0) and the 320-wide bottom
// centred under it at (40, 240).
Canvas composeScreens(const Canvas& top, const Canvas& bottom);

}  // namespace vorel::frontend
