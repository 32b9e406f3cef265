#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The debug overlay's picture of text lines in a built-in 5x7 pixel font.
namespace vorel::render {

// The 7 rows of a character, top first; bit 4 is the leftmost of the 5 columns. Letters draw
// upper case, the space blank, and any character the font lacks as "?".
std::array<std::uint8_t, 7> debugGlyph(char c);

// width x height RGBA8 values, rows top first.
struct DebugTextPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// Translucent black with the lines in opaque white, each byte one character in a 6x9 cell
// (times `scale`) behind a margin of 3 x scale on the left and at the top. Throws
// std::runtime_error for a scale below 1 or a picture whose size does not fit.
DebugTextPicture rasteriseDebugText(const std::vector<std::string>& lines, int scale);

// The scale the overlay draws at in a window of that height: 1 below 600 pixels, else 2.
int debugTextScale(int windowHeight);

}  // namespace vorel::render
