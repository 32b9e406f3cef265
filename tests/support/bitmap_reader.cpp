/*
 * Loads a BMP and gives access to its pixels by position. readBitmap checks the header, the pixel
 * layout and the file length once, and bgr then computes offsets from the fields it stored.
 */
#include "tests/support/bitmap_reader.hpp"

#include "tests/support/temp_dir.hpp"

#include <cstdlib>
#include <stdexcept>

namespace vorel::testsupport {

std::array<int, 3> Bitmap::bgr(int x, int y) const {
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits take 9 bytes and are stored in
    // 12.
    const std::size_t rowBytes = (static_cast<std::size_t>(bits) * static_cast<std::size_t>(width) + 31) / 32 * 4;
    // In a bottom-up file of height 3, y = 0 is stored row 2. The caller must keep x and y inside
    // the picture, since at() checks only against the end of the file.
    const int row = height > 0 ? height - 1 - y : y;
    const std::size_t at = dataOffset + static_cast<std::size_t>(row) * rowBytes +
                           static_cast<std::size_t>(x) * static_cast<std::size_t>(bits / 8);
    return {bytes.at(at), bytes.at(at + 1), bytes.at(at + 2)};
}

Bitmap readBitmap(const std::string& path) {
    Bitmap bmp;
    bmp.bytes = readFileBytes(path);
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t{bmp.bytes.at(at)} | std::uint32_t{bmp.bytes.at(at + 1)} << 8 |
               std::uint32_t{bmp.bytes.at(at + 2)} << 16 | std::uint32_t{bmp.bytes.at(at + 3)} << 24;
    };
    // 54 bytes cover every fixed header field read below; the colour masks after them are read
    // only when compression is 3.
    if (bmp.bytes.size() < 54 || bmp.bytes[0] != 'B' || bmp.bytes[1] != 'M') throw std::runtime_error("not a BMP: " + path);
    bmp.dataOffset = u32(10);
    bmp.width = static_cast<std::int32_t>(u32(18));
    bmp.height = static_cast<std::int32_t>(u32(22));
    bmp.bits = bmp.bytes.at(28) | bmp.bytes.at(29) << 8;
    const std::uint32_t compression = u32(30);
    if (bmp.bits != 24 && bmp.bits != 32) throw std::runtime_error("BMP of " + std::to_string(bmp.bits) + " bits");
    // Bit fields must still store the pixels blue, green, red from the low byte up.
    const bool plain = compression == 0 ||
                       (compression == 3 && u32(54) == 0x00FF0000u && u32(58) == 0x0000FF00u && u32(62) == 0x000000FFu);
    if (!plain) throw std::runtime_error("BMP pixels not stored blue, green, red: " + path);
    const std::size_t rowBytes = (static_cast<std::size_t>(bmp.bits) * static_cast<std::size_t>(bmp.width) + 31) / 32 * 4;
    if (bmp.dataOffset + rowBytes * static_cast<std::size_t>(std::abs(bmp.height)) > bmp.bytes.size()) {
        throw std::runtime_error("BMP shorter than its pixels: " + path);
    }
    return bmp;
}

}  // namespace vorel::testsupport
