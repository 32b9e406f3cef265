/*
 * Feeds texture files held in memory to decodeTexture and checks the resulting image or the text
 * of the error. Most inputs start as stored pixel values or ETC block fields, which the writer
 * helpers tile and wrap in a 56-byte header; two tests spell out the bytes by hand, so that a
 * mistake shared by writer and decoder would still show. Stored data runs from the bottom of a
 * face upward while image rows count from the top, so expectations flip y. Random inputs come from
 * fixed seeds and repeat on each run.
 */
#include "assets/texture.hpp"

#include "tests/support/bytes.hpp"
#include "tests/support/texture_writer.hpp"

#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>

namespace {

using vorel::assets::decodeTexture;
using vorel::assets::Image;
using vorel::assets::PicaFormat;
using namespace vorel::testsupport;

// The pixel at column x, row `row` (rows counted from the top of the image).
Rgba pixelAt(const Image& image, int x, int row) {
    // Four bytes per pixel, row after row: in an 8-wide image, x 1 in row 7 starts at byte (7 * 8
    // + 1) * 4 = 228. The cast to size_t comes first so the product is not computed in int.
    const std::size_t at = (static_cast<std::size_t>(row) * image.width + x) * 4;
    return {image.rgba.at(at), image.rgba.at(at + 1), image.rgba.at(at + 2), image.rgba.at(at + 3)};
}

// The decoded image is dropped; just the message of a failed decode matters here.
std::string errorOf(const Bytes& bytes) {
    return vorel::testsupport::errorText([&] { decodeTexture(bytes); });
}

// Takes the bytes of level 0 alone. When the header asks for more levels, textureData appends
// them, which the file size check in OnlyTheFirstMipLevelIsDecoded relies on.
Bytes singleFace(const TextureHeader& header, const Bytes& level0) {
    return textureFile(header, textureData(header, {level0}));
}

// A valid 8x8 RGBA8 file with one level, the base for the header faults.
Bytes plainRgba8() { return singleFace({}, Bytes(256, 0x5A)); }

// Each call edits its own new copy of the valid file, so one case's damage cannot leak into the
// next.
Bytes edited(std::function<void(Bytes&)> edit) {
    Bytes b = plainRgba8();
    edit(b);
    return b;
}

// Offsets edited below: 0 to 19 fixed words, 20 data size, 24 width, 26 height, 28 data size
// again, 32 format, 33 and 34 zero bytes, 35 cube flag, 36 level count. Pixel data begins at 56.
TEST(TextureHeader, FaultsAreNamedInCheckOrder) {
    struct Case {
        const char* what;
        Bytes bytes;
        const char* error;
    };
    // Rows with two faults pin the order of the checks: the error expected is that of the earlier
    // check. A short file with format 14 must report the format, and a short file with zero width
    // must report the size.
    std::vector<Case> cases = {
        {"55 bytes", edited([](Bytes& b) { b.resize(55); }), "truncated texture header"},
        {"55 bytes with a wrong first word", edited([](Bytes& b) { b.resize(55); b[0] = 1; }), "truncated texture header"},
        {"56 bytes, nothing but the fixed words",
         [] {
             Bytes b = plainRgba8();
             b.resize(56);
             // Keeps the five fixed words and clears the rest. Both size fields become 0, which
             // agrees with a file that ends at the header, and format 0 is valid, so the zero
             // dimensions are the first fault met.
             std::fill(b.begin() + 20, b.end(), 0);
             return b;
         }(),
         "invalid texture dimensions or mip count"},
        {"format 14", edited([](Bytes& b) { b[32] = 14; }), "unknown PICA texture format"},
        {"byte 33 set", edited([](Bytes& b) { b[33] = 1; }), "unknown PICA texture format"},
        {"byte 34 set", edited([](Bytes& b) { b[34] = 1; }), "unknown PICA texture format"},
        {"cube flag 2", edited([](Bytes& b) { b[35] = 2; }), "unknown PICA texture format"},
        {"format 14 and a short file", edited([](Bytes& b) { b[32] = 14; b.pop_back(); }), "unknown PICA texture format"},
        {"second size field differs", edited([](Bytes& b) { setU32(b, 28, 257); }),
         "texture size fields disagree with file length"},
        {"one byte too many", edited([](Bytes& b) { b.push_back(0); }), "texture size fields disagree with file length"},
        {"one byte too few", edited([](Bytes& b) { b.pop_back(); }), "texture size fields disagree with file length"},
        {"zero width and a short file", edited([](Bytes& b) { setU16(b, 24, 0); b.pop_back(); }),
         "texture size fields disagree with file length"},
        {"width 0", edited([](Bytes& b) { setU16(b, 24, 0); }), "invalid texture dimensions or mip count"},
        {"height 0", edited([](Bytes& b) { setU16(b, 26, 0); }), "invalid texture dimensions or mip count"},
        {"width 12", edited([](Bytes& b) { setU16(b, 24, 12); }), "invalid texture dimensions or mip count"},
        {"height 4", edited([](Bytes& b) { setU16(b, 26, 4); }), "invalid texture dimensions or mip count"},
        {"no mip level", edited([](Bytes& b) { setU32(b, 36, 0); }), "invalid texture dimensions or mip count"},
        {"17 mip levels", edited([](Bytes& b) { setU32(b, 36, 17); }), "invalid texture dimensions or mip count"},
        {"second level of an 8x8 texture", edited([](Bytes& b) { setU32(b, 36, 2); }), "mip level smaller than one tile"},
        {"4 bytes of data too many in both size fields",
         edited([](Bytes& b) {
             // The file length and both size fields must grow together, or the earlier size check
             // would fire. With all three agreeing on 260, only the 256 bytes that an 8x8 RGBA8
             // level needs can disagree.
             b.insert(b.end(), 4, 0);
             setU32(b, 20, 260);
             setU32(b, 28, 260);
         }),
         "mip chain size disagrees with data size"},
        {"cube flag on one face of data", edited([](Bytes& b) { b[35] = 1; }), "mip chain size disagrees with data size"},
        {"RGB8 format on RGBA8-sized data", edited([](Bytes& b) { b[32] = 1; }), "mip chain size disagrees with data size"},
    };
    // Words 0 to 4 are the fixed ones; word 5 is the data size, whose faults have other messages.
    // One flipped bit in a word's first byte must be enough for rejection.
    for (std::size_t word = 0; word < 5; ++word) {
        cases.push_back({"fixed word changed", edited([word](Bytes& b) { b[4 * word] ^= 0x80; }), "unknown texture header"});
    }
    // A 16x16 texture has a second level of 8x8 but no third; an 8-wide one has no second.
    const TextureHeader mips3{16, 16, PicaFormat::Rgba8, false, 3};
    cases.push_back({"16x16 with 3 levels", singleFace(mips3, Bytes(1024, 0)), "mip level smaller than one tile"});
    // The second level would be 4x32: one side below the 8-pixel tile is enough to fail, however
    // long the other is.
    const TextureHeader narrow{8, 64, PicaFormat::Rgba8, false, 2};
    cases.push_back({"8x64 with 2 levels", singleFace(narrow, Bytes(2048, 0)), "mip level smaller than one tile"});
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.bytes), c.error) << c.what;
}

TEST(TextureDecode, FirstDataPixelIsTheBottomLeftCorner) {
    // Written by hand from the file layout rather than with the writer.
    Bytes file;
    // Five fixed words, then the data size of 256 = 8 * 8 * 4 bytes.
    for (std::uint32_t word : {0x400u, 16u, 0xFFFFFFF2u, 32u, 0xFFFFFFF2u, 256u}) putU32(file, word);
    putU16(file, 8);
    putU16(file, 8);
    putU32(file, 256);
    for (std::uint8_t b : {0, 0, 0, 0}) putU8(file, b);  // format RGBA8, reserved, reserved, one face
    putU32(file, 1);
    // Pads the reserved tail, bytes 40 to 55, so that the pixel data starts at offset 56.
    file.resize(56, 0);
    Bytes data(256, 0);
    // An RGBA8 pixel is stored alpha first and red last, so bytes 44 33 22 11 decode to red 0x11
    // through alpha 0x44. The third pixel goes above the first, not two to the right, because
    // pixels follow Morton order inside a tile.
    const std::uint8_t firstPixels[12] = {0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 0xCC, 0xBB, 0xAA, 0x99};
    std::copy(std::begin(firstPixels), std::end(firstPixels), data.begin());
    putBytes(file, data);

    const Image image = decodeTexture(file);
    EXPECT_EQ(image.width, 8);
    EXPECT_EQ(image.height, 8);
    EXPECT_EQ(image.format, 0);
    EXPECT_EQ(image.faces, 1);
    EXPECT_EQ(image.mips, 1);
    ASSERT_EQ(image.rgba.size(), 256u);
    EXPECT_EQ(pixelAt(image, 0, 7), (Rgba{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(pixelAt(image, 1, 7), (Rgba{0x55, 0x66, 0x77, 0x88}));
    EXPECT_EQ(pixelAt(image, 0, 6), (Rgba{0x99, 0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(pixelAt(image, 0, 0), (Rgba{0, 0, 0, 0}));
}

TEST(TextureDecode, TilesAndPixelsFollowMortonOrder) {
    // 16x16 L8 whose data byte n holds n: tile t is 64 t + its pixel index.
    const TextureHeader header{16, 16, PicaFormat::L8};
    // Four tiles of 64 one-byte pixels. The values 0 to 255 each occur once, so a pixel fetched
    // from the wrong place cannot match by chance.
    Bytes data(256);
    for (std::size_t n = 0; n < data.size(); ++n) data[n] = static_cast<std::uint8_t>(n);
    const Image image = decodeTexture(singleFace(header, data));
    // Within a tile, the even bits of the index form x and the odd bits form y, counted upward.
    // Index 42 is 0b101010, giving x 0 and y 7, which is row 15 - 7 = 8.
    struct Expect {
        int x, row;
        std::uint8_t value;
    } expects[] = {
        {0, 15, 0},     // tile 0, pixel 0: bottom-left
        {3, 15, 5},     // index 0b000101: x = 0b011, y = 0
        {7, 15, 21},    // index 0b010101: x = 0b111, y = 0
        {0, 8, 42},     // index 0b101010: x = 0, y = 0b111
        {7, 8, 63},     // last pixel of tile 0: its top-right
        {8, 15, 64},    // tile 1 sits right of tile 0
        {0, 7, 128},    // tile 2 sits above tile 0
        {15, 0, 255},   // top-right corner of the image
    };
    for (const Expect& e : expects) {
        EXPECT_EQ(pixelAt(image, e.x, e.row), (Rgba{e.value, e.value, e.value, 255})) << e.x << "," << e.row;
    }

    // Four-bit formats hold the even pixel in the low nibble.
    const TextureHeader l4{8, 8, PicaFormat::L4};
    Bytes nibbles(32, 0);
    // Low nibble 1 belongs to pixel 0 and high nibble 2 to pixel 1. A 4-bit value widens by 17, so
    // they become 17 and 34.
    nibbles[0] = 0x21;
    const Image packed = decodeTexture(singleFace(l4, nibbles));
    EXPECT_EQ(pixelAt(packed, 0, 7), (Rgba{17, 17, 17, 255}));
    EXPECT_EQ(pixelAt(packed, 1, 7), (Rgba{34, 34, 34, 255}));
}

TEST(TextureDecode, EachFormatExpandsItsStoredPixel) {
    // Expected colours worked out by hand from each format's bit layout.
    struct Case {
        PicaFormat format;
        std::uint32_t stored;
        Rgba expected;
    } cases[] = {
        {PicaFormat::Rgba8, 0x11223344, {0x11, 0x22, 0x33, 0x44}},
        {PicaFormat::Rgb8, 0x112233, {0x11, 0x22, 0x33, 255}},
        {PicaFormat::Rgba5551, 0xFC03, {255, 132, 8, 255}},  // r 31, g 16, b 1, a 1
        {PicaFormat::Rgba5551, 0x0004, {0, 0, 16, 0}},       // b 2, a 0
        {PicaFormat::Rgb565, 0x803F, {132, 4, 255, 255}},    // r 16, g 1, b 31
        {PicaFormat::Rgb565, 0x0400, {0, 130, 0, 255}},      // g 32
        {PicaFormat::Rgb565, 0x07E0, {0, 255, 0, 255}},      // g 63
        {PicaFormat::Rgba4, 0x1234, {17, 34, 51, 68}},
        {PicaFormat::Rgba4, 0xF0A5, {255, 0, 170, 85}},
        {PicaFormat::La8, 0x8040, {128, 128, 128, 64}},
        {PicaFormat::Hilo8, 0xC030, {192, 48, 0, 255}},
        {PicaFormat::L8, 0x7F, {127, 127, 127, 255}},
        {PicaFormat::A8, 0x7F, {0, 0, 0, 127}},
        {PicaFormat::La4, 0x3C, {51, 51, 51, 204}},
        {PicaFormat::L4, 0x9, {153, 153, 153, 255}},
        {PicaFormat::A4, 0x6, {0, 0, 0, 102}},
    };
    for (const Case& c : cases) {
        const TextureHeader header{8, 8, c.format};
        // All 64 pixels hold the same value, so this test depends on the colour expansion and not
        // on the tile order.
        const Image image = decodeTexture(singleFace(header, tileTexels(c.format, 8, 8, std::vector<std::uint32_t>(64, c.stored))));
        EXPECT_EQ(image.format, static_cast<int>(c.format));
        for (int row = 0; row < 8; ++row) {
            for (int x = 0; x < 8; ++x) {
                ASSERT_EQ(pixelAt(image, x, row), c.expected) << "format " << int(c.format) << " stored " << c.stored;
            }
        }
    }
}

TEST(TextureDecode, EveryUncompressedFormatRoundTrips) {
    // Random stored values over several tiles each way: the decoded colour, quantised back by
    // the writer, gives the stored value at the flipped position.
    std::mt19937 random(104);
    // Three tiles by two: unequal sides expose a mix-up of width and height that a square image
    // would hide.
    const unsigned width = 24, height = 16;
    // Casting the counter to the enum relies on the uncompressed formats having consecutive values
    // from 0 up to A4.
    for (unsigned f = 0; f <= static_cast<unsigned>(PicaFormat::A4); ++f) {
        const auto format = static_cast<PicaFormat>(f);
        const unsigned bits = textureBits(format);
        // Shifting a 32-bit value by 32 is undefined, so the 32-bit format gets its mask directly.
        // For 4 bits the shift gives 16 - 1 = 15.
        const std::uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        std::vector<std::uint32_t> texels(width * height);
        for (std::uint32_t& t : texels) t = random() & mask;
        const TextureHeader header{width, height, format};
        const Image image = decodeTexture(singleFace(header, tileTexels(format, width, height, texels)));
        ASSERT_EQ(image.rgba.size(), width * height * 4u);
        for (unsigned y = 0; y < height; ++y) {
            for (unsigned x = 0; x < width; ++x) {
                const Rgba got = pixelAt(image, x, height - 1 - y);
                // The comparison is made on stored values, since a format may drop or merge
                // channels. It works because widening loses nothing: 5-bit 16 becomes 132, whose
                // top five bits are 16 again.
                ASSERT_EQ(encodeTexel(format, got), texels[y * width + x]) << "format " << f << " at " << x << "," << y;
            }
        }
    }
}

TEST(TextureDecode, OnlyTheFirstMipLevelIsDecoded) {
    // The second level is filled with other bytes; the reserved header bytes hold junk too.
    TextureHeader header{16, 16, PicaFormat::Rgba8, false, 2};
    header.reservedFill = 0xAB;
    const Bytes level0 = tileTexels(PicaFormat::Rgba8, 16, 16, std::vector<std::uint32_t>(256, 0x10203040));
    const Bytes file = singleFace(header, level0);
    // Confirms the setup: header, 16x16 level and 8x8 level at 4 bytes per pixel. Without the
    // second level in the file, the checks below would prove nothing about skipping it.
    ASSERT_EQ(file.size(), 56u + 1024 + 256);
    const Image image = decodeTexture(file);
    EXPECT_EQ(image.mips, 2);
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.height, 16);
    ASSERT_EQ(image.rgba.size(), 16u * 16 * 4);
    for (int row = 0; row < 16; ++row) {
        for (int x = 0; x < 16; ++x) ASSERT_EQ(pixelAt(image, x, row), (Rgba{0x10, 0x20, 0x30, 0x40}));
    }
}

TEST(TextureDecode, CubeFacesStackDownwardFromFaceZero) {
    // 16x16 faces with two levels each: a face starts after the previous face's whole chain.
    for (std::uint32_t mips : {1u, 2u}) {
        // With two levels a face takes 256 + 64 = 320 bytes, so a decoder stepping by level 0
        // alone would read the wrong bytes from face 1 on.
        const TextureHeader header{16, 16, PicaFormat::L8, true, mips};
        std::vector<Bytes> faces;
        // Face values run from 10 to 210 in steps of 40, which fit a byte and differ for each
        // face, so row / 16 below tells which value to expect.
        for (std::uint8_t f = 0; f < 6; ++f) faces.push_back(Bytes(256, static_cast<std::uint8_t>(10 + 40 * f)));
        const Image image = decodeTexture(textureFile(header, textureData(header, faces)));
        EXPECT_EQ(image.width, 16);
        EXPECT_EQ(image.height, 96);
        EXPECT_EQ(image.faces, 6);
        EXPECT_EQ(image.mips, static_cast<int>(mips));
        ASSERT_EQ(image.rgba.size(), 16u * 96 * 4);
        for (int row = 0; row < 96; ++row) {
            const auto v = static_cast<std::uint8_t>(10 + 40 * (row / 16));
            for (int x = 0; x < 16; ++x) ASSERT_EQ(pixelAt(image, x, row), (Rgba{v, v, v, 255})) << mips << " " << row;
        }
    }
    // Each face is flipped on its own: a face's first data pixel is its band's bottom-left.
    const TextureHeader small{8, 8, PicaFormat::L8, true};
    std::vector<Bytes> faces(6, Bytes(64, 0));
    for (std::uint8_t f = 0; f < 6; ++f) faces[f][0] = static_cast<std::uint8_t>(f + 1);
    const Image cube = decodeTexture(textureFile(small, textureData(small, faces)));
    EXPECT_EQ(cube.height, 48);
    // Row 8 * f + 7 is the bottom row of band f. Flipping the whole 48-row strip at once would
    // instead bring face 5's first pixel, 6, to row 7.
    for (std::uint8_t f = 0; f < 6; ++f) EXPECT_EQ(pixelAt(cube, 0, 8 * f + 7).r, f + 1);
}

// ETC: the test's own reading of a block's fields.
// A 5-bit value written twice in a row gives 10 bits; the top 8 of them are its widening.
int widen5(int value) { return (value * 33) >> 2; }

// Computes one pixel straight from the block's fields, without the packed bytes. Here x and y are
// positions inside the 4x4 block, with y counted upward like the stored data.
Rgba expectedEtcPixel(const EtcFields& f, bool withAlpha, int x, int y) {
    static const int table[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
    // Without flip the block splits into left and right halves; with flip it splits by y. Each
    // half has its own colour and codeword.
    const bool second = f.flip ? y >= 2 : x >= 2;
    int colour[3];
    for (int c = 0; c < 3; ++c) {
        if (!f.differential) {
            colour[c] = (second ? f.colour2[c] : f.colour1[c]) * 17;
        } else {
            // The second colour is a signed delta on the first. Adding 32 after the first
            // remainder is needed because % keeps the sign in C++: 0 - 4 gives -4, then 28.
            const int base = f.colour1[c];
            colour[c] = widen5(second ? ((base + f.colour2[c]) % 32 + 32) % 32 : base);
        }
    }
    // Selectors and alpha values are numbered column by column: x 2, y 1 is k 9.
    const int k = 4 * x + y;
    int modifier = table[f.codeword[second ? 1 : 0]][f.selector[k] & 1];
    // Selector bit 0 picks the small or large column and bit 1 negates it. Codeword 7 with
    // selector 3 gives -183.
    if (f.selector[k] & 2) modifier = -modifier;
    // One modifier shifts all three channels, and each is clamped separately, so the hue can
    // change at the limits. Alpha is never modified.
    const auto channel = [&](int c) { return static_cast<std::uint8_t>(std::clamp(colour[c] + modifier, 0, 255)); };
    return {channel(0), channel(1), channel(2), static_cast<std::uint8_t>(withAlpha ? f.alpha[k] * 17 : 255)};
}

// The mode is drawn before the colours because it sets their ranges: 0 to 31 with deltas of -4 to
// 3 when differential, otherwise 0 to 15 for both colours.
EtcFields randomEtcFields(std::mt19937& random) {
    EtcFields f;
    f.differential = random() & 1;
    f.flip = random() & 1;
    f.codeword = {static_cast<std::uint8_t>(random() % 8), static_cast<std::uint8_t>(random() % 8)};
    for (int c = 0; c < 3; ++c) {
        f.colour1[c] = static_cast<std::uint8_t>(random() % (f.differential ? 32 : 16));
        f.colour2[c] = static_cast<std::int8_t>(f.differential ? static_cast<int>(random() % 8) - 4 : static_cast<int>(random() % 16));
    }
    for (int k = 0; k < 16; ++k) {
        f.selector[k] = static_cast<std::uint8_t>(random() % 4);
        f.alpha[k] = static_cast<std::uint8_t>(random() % 16);
    }
    return f;
}

TEST(TextureEtc, RandomBlocksDecodeToTheirFieldsColours) {
    std::mt19937 random(1104);
    const unsigned width = 16, height = 24;
    for (PicaFormat format : {PicaFormat::Etc1, PicaFormat::Etc1A4}) {
        const bool withAlpha = format == PicaFormat::Etc1A4;
        std::vector<EtcFields> fields;
        std::vector<EtcBlock> blocks;
        // Fields and blocks grow in step, so one index finds both the packed block and the values
        // it was built from.
        for (unsigned n = 0; n < (width / 4) * (height / 4); ++n) {
            fields.push_back(randomEtcFields(random));
            blocks.push_back(buildEtcBlock(fields.back()));
        }
        const TextureHeader header{width, height, format};
        const Image image = decodeTexture(singleFace(header, tileEtcBlocks(format, width, height, blocks)));
        EXPECT_EQ(image.format, static_cast<int>(format));
        ASSERT_EQ(image.rgba.size(), width * height * 4u);
        for (unsigned y = 0; y < height; ++y) {
            for (unsigned x = 0; x < width; ++x) {
                // Blocks are listed row by row from the bottom left; tileEtcBlocks puts them in
                // file order. Pixel x 5, y 9 belongs to block 2 * 4 + 1 = 9.
                const EtcFields& f = fields[(y / 4) * (width / 4) + x / 4];
                ASSERT_EQ(pixelAt(image, x, height - 1 - y), expectedEtcPixel(f, withAlpha, x % 4, y % 4))
                    << "format " << int(format) << " at " << x << "," << y;
            }
        }
    }
}

TEST(TextureEtc, DifferentialDeltaWrapsModulo32) {
    // Base red 31 plus +3 wraps to 2, which widens to 16; the modifier +2 then applies.
    EtcFields f;
    f.differential = true;
    f.colour1 = {31, 0, 0};
    f.colour2 = {3, 0, 0};
    const TextureHeader header{8, 8, PicaFormat::Etc1};
    // An 8x8 tile holds four 4x4 blocks, hence four copies.
    const Image image = decodeTexture(singleFace(header, tileEtcBlocks(PicaFormat::Etc1, 8, 8, std::vector<EtcBlock>(4, buildEtcBlock(f)))));
    EXPECT_EQ(pixelAt(image, 0, 7), (Rgba{255, 2, 2, 255}));  // sub-block 1: 255 + 2 clamps
    EXPECT_EQ(pixelAt(image, 2, 7), (Rgba{18, 2, 2, 255}));   // sub-block 2: 16 + 2
}

TEST(TextureEtc, HandWrittenBlockBytes) {
    // Individual mode, no flip: colour 1 (15, 8, 0), colour 2 (0, 1, 15), codewords 7 and 0.
    // Pixel 0 picks the large negated modifier, pixel 8 the small negated one, pixel 15 the
    // large positive one; every other pixel the small positive one.
    const Bytes colour = {0x01, 0x80, 0x01, 0x01, 0xE0, 0x0F, 0x81, 0xF0};
    // Alpha nibbles run from the low end: 0x3F gives pixel 0 the value 15 and pixel 1 the value 3,
    // while the high nibble of 0x90 gives pixel 15 the value 9.
    const Bytes alpha = {0x3F, 0, 0, 0, 0, 0, 0, 0x90};
    const Bytes zeroBlock(8, 0);  // colours 0, codeword 0: every pixel 0 + 2

    Bytes etc1 = colour;
    for (int b = 0; b < 3; ++b) putBytes(etc1, zeroBlock);
    // In Etc1A4 each block's 8 alpha bytes come before its 8 colour bytes.
    Bytes etc1a4 = alpha;
    putBytes(etc1a4, colour);
    for (int b = 0; b < 3; ++b) {
        putBytes(etc1a4, Bytes(8, 0xFF));
        putBytes(etc1a4, zeroBlock);
    }
    // The alpha inside colour is a filler that the loop overwrites, with 255 for Etc1 and with the
    // separate alpha field for Etc1A4. The base colours are (255, 136, 0) and (0, 17, 255) after
    // widening by 17.
    struct Expect {
        int x, row;
        Rgba colour;
        std::uint8_t alpha;
    } expects[] = {
        {0, 7, {72, 0, 0, 0}, 255},       // k 0: 255 - 183, clamped below
        {0, 6, {255, 183, 47, 0}, 51},    // k 1: + 47, red clamped above
        {1, 7, {255, 183, 47, 0}, 0},     // k 4
        {2, 7, {0, 15, 253, 0}, 0},       // k 8: sub-block 2, - 2
        {3, 4, {8, 25, 255, 0}, 153},     // k 15: sub-block 2, + 8
        {2, 6, {2, 19, 255, 0}, 0},       // k 9: sub-block 2, + 2
        {4, 7, {2, 2, 2, 0}, 255},        // second block
        {7, 0, {2, 2, 2, 0}, 255},        // fourth block
    };
    // Both files share the same colour blocks, so the two images may differ in alpha alone.
    const Image plain = decodeTexture(singleFace({8, 8, PicaFormat::Etc1}, etc1));
    const Image withAlpha = decodeTexture(singleFace({8, 8, PicaFormat::Etc1A4}, etc1a4));
    for (const Expect& e : expects) {
        Rgba opaque = e.colour;
        opaque.a = 255;
        Rgba translucent = e.colour;
        translucent.a = e.alpha;
        EXPECT_EQ(pixelAt(plain, e.x, e.row), opaque) << e.x << "," << e.row;
        EXPECT_EQ(pixelAt(withAlpha, e.x, e.row), translucent) << e.x << "," << e.row;
    }
}

}  // namespace
