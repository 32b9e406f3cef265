#pragma once

#include "assets/texture.hpp"
#include "tests/support/bytes.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace vorel::testsupport {

// Builds .btga/.bpng texture files. Pixel positions are level coordinates as the file counts
// them: x to the right, y up from the bottom row (the decoder flips rows to top-first).

// Bits per stored pixel, kept here on its own so the fixtures do not lean on the decoder.
unsigned textureBits(assets::PicaFormat format);
// Bytes of one w x h level.
std::size_t levelBytes(assets::PicaFormat format, unsigned width, unsigned height);

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// The stored value of one pixel of formats 0-11 as a little-endian number of its bytes
// (RGBA8 0xRRGGBBAA, RGB8 0xRRGGBB, LA8 0xLLAA, HILO8 0xRRGG, 16-bit formats their word, 8-bit
// formats their byte, 4-bit formats their nibble), made from a colour by keeping the top
// bits of each channel. Luminance formats take the red channel.
std::uint32_t encodeTexel(assets::PicaFormat format, Rgba colour);

// Level data of formats 0-11: texels[y * width + x] for every pixel, laid out in 8x8 tiles in
// Morton order. Width and height must be multiples of 8.
Bytes tileTexels(assets::PicaFormat format, unsigned width, unsigned height, const std::vector<std::uint32_t>& texels);

// One ETC block as its little-endian 64-bit words; alpha is only written for ETC1A4.
struct EtcBlock {
    std::uint64_t colour = 0;
    std::uint64_t alpha = 0;
};

// The fields of one ETC block. Pixel k = 4x + y of the block, y up from its bottom row.
struct EtcFields {
    bool differential = false;
    bool flip = false;                      // sub-blocks split at y = 2 instead of x = 2
    std::array<std::uint8_t, 2> codeword{};  // intensity table row of sub-block 1 and 2 (0-7)
    std::array<std::uint8_t, 3> colour1{};   // individual: 4-bit RGB; differential: 5-bit base
    std::array<std::int8_t, 3> colour2{};    // individual: 4-bit RGB; differential: delta -4..3
    std::array<std::uint8_t, 16> selector{};  // per pixel: bit 0 picks the large modifier, bit 1 negates it
    std::array<std::uint8_t, 16> alpha{};     // per pixel, 4 bits (ETC1A4 only)
};
EtcBlock buildEtcBlock(const EtcFields& fields);

// Level data of ETC1/ETC1A4: blocks[by * (width / 4) + bx] is the 4x4 block whose bottom-left
// pixel is (4 bx, 4 by); laid out four blocks per 8x8 tile.
Bytes tileEtcBlocks(assets::PicaFormat format, unsigned width, unsigned height, const std::vector<EtcBlock>& blocks);

struct TextureHeader {
    std::uint16_t width = 8;
    std::uint16_t height = 8;
    assets::PicaFormat format = assets::PicaFormat::Rgba8;
    bool cube = false;
    std::uint32_t mips = 1;
    std::uint8_t reservedFill = 0;  // bytes 40-55, which readers ignore
};

// Every face's mip chain: the face's level 0 as given, then each smaller level filled with
// `smallerLevelFill`. One level-0 block per face (six for a cube).
Bytes textureData(const TextureHeader& header, const std::vector<Bytes>& level0PerFace,
                  std::uint8_t smallerLevelFill = 0xEE);
// The whole file around the given pixel data; both size fields hold data.size().
Bytes textureFile(const TextureHeader& header, const Bytes& data);

}  // namespace vorel::testsupport
