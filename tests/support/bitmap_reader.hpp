#pragma once

#include "tests/support/bytes.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace vorel::testsupport {

// A BMP file as the programs' screenshots write it: 24 or 32 bits a pixel, uncompressed or
// with the standard blue-green-red bit fields, rows bottom-up (positive height) or top-down.
struct Bitmap {
    int width = 0;
    int height = 0;  // as stored: negative for rows top-down
    int bits = 0;
    Bytes bytes;
    std::uint32_t dataOffset = 0;

    // Blue, green, red of the pixel at (x, y), y counted from the top.
    std::array<int, 3> bgr(int x, int y) const;
};

// Throws std::runtime_error naming what is not such a BMP.
Bitmap readBitmap(const std::string& path);

}  // namespace vorel::testsupport
