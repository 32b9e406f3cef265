#pragma once

// Reading back what the 2D interface drew: one pixel of a canvas, and the transparent canvas
// a drawing test starts from.

#include "frontend/canvas.hpp"
#include "tests/support/texture_writer.hpp"

#include <cstddef>

namespace vorel::testsupport {

// The pixel at (x, y); throws std::out_of_range for a pixel outside the canvas.
inline Rgba canvasPixel(const frontend::Canvas& canvas, int x, int y) {
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.width) + static_cast<std::size_t>(x)) * 4;
    return {canvas.pixels.at(at), canvas.pixels.at(at + 1), canvas.pixels.at(at + 2), canvas.pixels.at(at + 3)};
}

// A canvas of the given size cleared to transparent black; 400 x 240 is the top screen.
inline frontend::Canvas blankCanvas(int width = 400, int height = 240) {
    frontend::Canvas canvas(width, height);
    canvas.clearTransparent();
    return canvas;
}

}  // namespace vorel::testsupport
