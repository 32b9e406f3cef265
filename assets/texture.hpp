#pragma once

#include <cstdint>
#include <vector>

namespace vorel::assets {

// The handheld GPU's native pixel formats, as numbered in the texture header.
enum class PicaFormat : std::uint8_t {
    Rgba8 = 0,
    Rgb8 = 1,
    Rgba5551 = 2,
    Rgb565 = 3,
    Rgba4 = 4,
    La8 = 5,
    Hilo8 = 6,
    L8 = 7,
    A8 = 8,
    La4 = 9,
    L4 = 10,
    A4 = 11,
    Etc1 = 12,
    Etc1A4 = 13,
};

// A decoded texture: level 0 of every face as RGBA8, rows from the top, the faces of a cube
// stacked vertically with face 0 in the top band.
struct Image {
    std::int32_t width = 0;
    std::int32_t height = 0;  // face height times face count
    std::int32_t format = 0;  // the file's PicaFormat number
    std::int32_t faces = 0;   // 1, or 6 for a cube
    std::int32_t mips = 0;    // mip levels stored in the file; only level 0 is decoded
    std::vector<std::uint8_t> rgba;  // width x height x 4 bytes: R, G, B, A
};

// Decodes a .btga/.bpng texture. Throws std::runtime_error on a malformed or unsupported file.
Image decodeTexture(const std::vector<std::uint8_t>& bytes);

}  // namespace vorel::assets
