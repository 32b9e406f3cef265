#pragma once

#include <cstdint>
#include <vector>

// The GL state switches every pass and overlay shares, each one GL call with no state kept.
namespace vorel::render {

// Window pixels from the bottom-left corner, y upwards: the GL viewport and scissor convention.
struct PixelRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The colour a window or view region is cleared to, each component 0 to 1.
struct ClearColour {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 0;
};

void setDepthTest(bool on);
void setCullFace(bool on);
void setScissorTest(bool on);
void setViewport(const PixelRect& rect);
void setScissorBox(const PixelRect& rect);

// Clears the colour buffer, and the depth buffer too when depth is true.
void clearWindow(const ClearColour& colour, bool depth);

// glFinish: a following pixel read sees the finished frame.
void waitForGpu();

// The default framebuffer's lower-left width x height pixels as RGBA8, top row first. A
// negative size or one whose byte count does not fit throws std::length_error.
std::vector<std::uint8_t> readWindowPixels(int width, int height);

}  // namespace vorel::render
