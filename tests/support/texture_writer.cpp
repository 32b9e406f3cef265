/*
 * Encodes colours and ETC fields into stored pixel values, arranges them in 8x8 tiles and wraps
 * the result as a texture file. A test makes level 0 with either the texel path (encodeTexel, then
 * tileTexels) or the block path (buildEtcBlock, then tileEtcBlocks). textureData then adds the
 * smaller mip levels for each face, and textureFile puts a description in front. Mismatched sizes
 * and out-of-range ETC colours throw, but textureFile takes its data as given, so wrong files can
 * be built on purpose.
 */
#include "tests/support/texture_writer.hpp"

#include "tests/support/pooled_writer.hpp"

#include <stdexcept>

namespace vorel::testsupport {

using assets::PicaFormat;

unsigned textureBits(PicaFormat format) {
    switch (format) {
    case PicaFormat::Rgba8: return 32;
    case PicaFormat::Rgb8: return 24;
    case PicaFormat::Rgba5551:
    case PicaFormat::Rgb565:
    case PicaFormat::Rgba4:
    case PicaFormat::La8:
    case PicaFormat::Hilo8: return 16;
    case PicaFormat::L8:
    case PicaFormat::A8:
    case PicaFormat::La4:
    case PicaFormat::Etc1A4: return 8;
    case PicaFormat::L4:
    case PicaFormat::A4:
    case PicaFormat::Etc1: return 4;
    }
    throw std::invalid_argument("texture writer: unknown format");
}

std::size_t levelBytes(PicaFormat format, unsigned width, unsigned height) {
    // The division by 8 comes last so that 4-bit formats work: an 8x8 L4 level is 64 * 4 / 8 = 32
    // bytes. A 1x1 level at 4 bits rounds down to 0.
    return std::size_t{width} * height * textureBits(format) / 8;
}

std::uint32_t encodeTexel(PicaFormat format, Rgba c) {
    const std::uint32_t r = c.r, g = c.g, b = c.b, a = c.a;
    switch (format) {
    case PicaFormat::Rgba8: return (r << 24) | (g << 16) | (b << 8) | a;
    case PicaFormat::Rgb8: return (r << 16) | (g << 8) | b;
    // Each channel loses its low bits by the right shift before it moves into place. Red 255 with
    // alpha 128 and no green or blue gives 0xF801; alpha 127 would leave the last bit clear.
    case PicaFormat::Rgba5551: return ((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | (a >> 7);
    case PicaFormat::Rgb565: return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case PicaFormat::Rgba4: return ((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4);
    case PicaFormat::La8: return (r << 8) | a;
    case PicaFormat::Hilo8: return (r << 8) | g;
    case PicaFormat::L8: return r;
    case PicaFormat::A8: return a;
    case PicaFormat::La4: return ((r >> 4) << 4) | (a >> 4);
    case PicaFormat::L4: return r >> 4;
    case PicaFormat::A4: return a >> 4;
    // ETC stores pixels in 4x4 blocks, so a single pixel has no value of its own.
    case PicaFormat::Etc1:
    case PicaFormat::Etc1A4: break;
    }
    throw std::invalid_argument("texture writer: no texel encoding for this format");
}

namespace {

void checkLevel(unsigned width, unsigned height, std::size_t count, std::size_t expected) {
    // Both tiling functions step through whole 8x8 tiles and index their input without further
    // checks, so this test is what keeps those reads in range. A level of zero size with no
    // contents passes and yields no bytes.
    if (width % 8 != 0 || height % 8 != 0 || count != expected)
        throw std::invalid_argument("texture writer: level size does not match its contents");
}

}  // namespace

Bytes tileTexels(PicaFormat format, unsigned width, unsigned height, const std::vector<std::uint32_t>& texels) {
    checkLevel(width, height, texels.size(), std::size_t{width} * height);
    const unsigned bits = textureBits(format);
    if (format == PicaFormat::Etc1 || format == PicaFormat::Etc1A4)
        throw std::invalid_argument("texture writer: ETC levels are made of blocks");
    Bytes out;
    // Set while the last byte written holds only its low nibble. A tile has 64 texels, an even
    // number, so a pair never spans two tiles.
    bool pendingNibble = false;
    for (unsigned ty = 0; ty < height / 8; ++ty) {
        for (unsigned tx = 0; tx < width / 8; ++tx) {
            for (unsigned i = 0; i < 64; ++i) {
                // x takes bits 0, 2, 4 of the index; y takes bits 1, 3, 5.
                unsigned x = 0, y = 0;
                // Index 6 is binary 000110: bit 2 gives x = 2 and bit 1 gives y = 1.
                for (unsigned bit = 0; bit < 3; ++bit) {
                    x |= ((i >> (2 * bit)) & 1) << bit;
                    y |= ((i >> (2 * bit + 1)) & 1) << bit;
                }
                // In a level 16 wide, the pixel x = 2, y = 1 of the second tile is texel 1 * 16 +
                // 8 + 2 = 26.
                const std::uint32_t v = texels[std::size_t{ty * 8 + y} * width + tx * 8 + x];
                if (bits == 4) {
                    // The first texel of a pair takes the low nibble, so values 3 and 10 become
                    // the byte 0xA3.
                    if (pendingNibble) out.back() = static_cast<std::uint8_t>(out.back() | ((v & 15) << 4));
                    else out.push_back(static_cast<std::uint8_t>(v & 15));
                    pendingNibble = !pendingNibble;
                } else {
                    // Bytes go out lowest first, so an RGBA8 value 0xRRGGBBAA is stored as AA, BB,
                    // GG, RR.
                    for (unsigned byte = 0; byte < bits / 8; ++byte) out.push_back(static_cast<std::uint8_t>(v >> (8 * byte)));
                }
            }
        }
    }
    return out;
}

EtcBlock buildEtcBlock(const EtcFields& f) {
    std::uint64_t w = 0;
    const auto put = [&w](unsigned shift, unsigned width, std::uint64_t value) {
        // The mask stops a large value from spilling into neighbouring fields: codeword 9 is
        // written as 1. Bits are only ever ORed in, so each field may be put once.
        w |= (value & ((std::uint64_t{1} << width) - 1)) << shift;
    };
    // Red fills bits 56-63, green 48-55 and blue 40-47; the mode decides whether each byte splits
    // 5 + 3 or 4 + 4.
    for (unsigned c = 0; c < 3; ++c) {
        if (f.differential) {
            if (f.colour1[c] > 31 || f.colour2[c] < -4 || f.colour2[c] > 3)
                throw std::invalid_argument("texture writer: ETC differential field out of range");
            put(59 - 8 * c, 5, f.colour1[c]);
            // The delta is kept as 3-bit two's complement, so -1 is stored as 7 and -4 as 4.
            put(56 - 8 * c, 3, static_cast<std::uint64_t>(f.colour2[c] & 7));
        } else {
            if (f.colour1[c] > 15 || f.colour2[c] < 0 || f.colour2[c] > 15)
                throw std::invalid_argument("texture writer: ETC individual colour out of range");
            put(60 - 8 * c, 4, f.colour1[c]);
            put(56 - 8 * c, 4, static_cast<std::uint64_t>(f.colour2[c]));
        }
    }
    put(37, 3, f.codeword[0]);
    put(34, 3, f.codeword[1]);
    put(33, 1, f.differential ? 1 : 0);
    put(32, 1, f.flip ? 1 : 0);
    EtcBlock block;
    // The two selector bits of a pixel sit 16 bits apart: selector 3 at pixel 5 sets bits 5 and
    // 21. Its alpha is the nibble at bits 20-23 of the other word.
    for (unsigned k = 0; k < 16; ++k) {
        put(k, 1, f.selector[k] & 1);
        put(k + 16, 1, (f.selector[k] >> 1) & 1);
        block.alpha |= std::uint64_t{f.alpha[k] & 15u} << (4 * k);
    }
    block.colour = w;
    return block;
}

Bytes tileEtcBlocks(PicaFormat format, unsigned width, unsigned height, const std::vector<EtcBlock>& blocks) {
    if (format != PicaFormat::Etc1 && format != PicaFormat::Etc1A4)
        throw std::invalid_argument("texture writer: ETC blocks need an ETC format");
    // The count is in blocks, not pixels: a 16x8 level needs 4 * 2 = 8.
    checkLevel(width, height, blocks.size(), std::size_t{width / 4} * (height / 4));
    const auto put64 = [](Bytes& out, std::uint64_t v) {
        for (unsigned byte = 0; byte < 8; ++byte) out.push_back(static_cast<std::uint8_t>(v >> (8 * byte)));
    };
    Bytes out;
    for (unsigned ty = 0; ty < height / 8; ++ty) {
        for (unsigned tx = 0; tx < width / 8; ++tx) {
            // Bottom-left, bottom-right, then the upper pair.
            for (unsigned b = 0; b < 4; ++b) {
                // In a level 16 wide, the last block (b = 3) of the second tile is 1 * 4 + 2 + 1 =
                // 7.
                const EtcBlock& block = blocks[std::size_t{ty * 2 + b / 2} * (width / 4) + tx * 2 + b % 2];
                // The alpha word comes before the colour word, making 16 bytes per block against 8
                // for plain ETC1.
                if (format == PicaFormat::Etc1A4) put64(out, block.alpha);
                put64(out, block.colour);
            }
        }
    }
    return out;
}

Bytes textureData(const TextureHeader& header, const std::vector<Bytes>& level0PerFace, std::uint8_t smallerLevelFill) {
    if (level0PerFace.size() != (header.cube ? 6u : 1u))
        throw std::invalid_argument("texture writer: wrong number of faces");
    Bytes data;
    for (const Bytes& level0 : level0PerFace) {
        putBytes(data, level0);
        // The whole chain of one face is written before the next face starts. A 16x16 L8 texture
        // with 3 mips gets 64 and then 16 filler bytes after its level 0.
        for (std::uint32_t i = 1; i < header.mips; ++i) {
            data.insert(data.end(), levelBytes(header.format, header.width >> i, header.height >> i), smallerLevelFill);
        }
    }
    return data;
}

Bytes textureFile(const TextureHeader& header, const Bytes& data) {
    Bytes description;
    putU16(description, header.width);
    putU16(description, header.height);
    putU32(description, static_cast<std::uint32_t>(data.size()));
    putU8(description, static_cast<std::uint8_t>(header.format));
    putU8(description, 0);
    putU8(description, 0);
    putU8(description, header.cube ? 1 : 0);
    putU32(description, header.mips);
    // These 16 bytes bring the description to 32.
    description.insert(description.end(), 16, header.reservedFill);
    // A pooled container whose pool -14 holds the description and then the pixel data, with
    // the marker repeated before the second block.
    return PooledWriter()
        .block(assets::Pool::Extra, description)
        .marker(assets::Pool::Extra)
        .block(assets::Pool::Extra, data)
        .finish();
}

}  // namespace vorel::testsupport
