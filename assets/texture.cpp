#include "assets/texture.hpp"

#include "assets/archive.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorel::assets {
namespace {

constexpr std::size_t kHeaderSize = 56;
constexpr std::uint32_t kFixedWords[5] = {0x400, 16, 0xFFFFFFF2, 32, 0xFFFFFFF2};
constexpr unsigned kMaxFormat = 13;
constexpr std::uint32_t kMaxMips = 16;

[[noreturn]] void fail(const char* text) { throw std::runtime_error(text); }

constexpr unsigned bitsPerPixel(unsigned format) {
    constexpr unsigned bits[kMaxFormat + 1] = {32, 24, 16, 16, 16, 16, 16, 8, 8, 8, 4, 4, 4, 8};
    return bits[format];
}

// Pixels travel as one 32-bit word holding R in bits 0-7 up to A in bits 24-31, which is the
// RGBA byte order in memory on a little-endian host.
constexpr std::uint32_t pack(unsigned r, unsigned g, unsigned b, unsigned a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

inline void store(std::uint8_t* out, std::uint32_t rgba) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &rgba, 4);
    } else {
        out[0] = static_cast<std::uint8_t>(rgba);
        out[1] = static_cast<std::uint8_t>(rgba >> 8);
        out[2] = static_cast<std::uint8_t>(rgba >> 16);
        out[3] = static_cast<std::uint8_t>(rgba >> 24);
    }
}

inline unsigned load16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
inline std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // GCC does not merge the byte loop below into one load; ETC reads one of these per block.
        std::memcpy(&v, p, 8);
    } else {
        for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    }
    return v;
}

constexpr unsigned widen4(unsigned v) { return v * 17; }
constexpr unsigned widen5(unsigned v) { return (v << 3) + (v >> 2); }
constexpr unsigned widen6(unsigned v) { return (v << 2) + (v >> 4); }

// One decoder per uncompressed format: texel(tile, i) turns pixel i of a tile into RGBA.
// They are template arguments, so the per-pixel conversion inlines into the tile loop.
struct Rgba8 {
    static constexpr unsigned bits = 32;
    static std::uint32_t texel(const std::uint8_t* t, unsigned i) {
        const std::uint8_t* p = t + 4 * i;
        if constexpr (std::endian::native == std::endian::little) {
            // The stored bytes are A, B, G, R: a byte swap of the word.
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            return __builtin_bswap32(v);
        } else {
            return pack(p[3], p[2], p[1], p[0]);
        }
    }
};
struct Rgb8 {
    static constexpr unsigned bits = 24;
    static std::uint32_t texel(const std::uint8_t* t, unsigned i) {
        const std::uint8_t* p = t + 3 * i;
        return pack(p[2], p[1], p[0], 255);
    }
};
struct Rgba5551 {
    static constexpr unsigned bits = 16;
    static std::uint32_t texel(const std::uint8_t* t, unsigned i) {
        unsigned v = load16(t + 2 * i);
        return pack(widen5(v >> 11), widen5((v >> 6) & 31), widen5((v >> 1) & 31), (v & 1) ? 255 : 0);
    }
};
struct Rgb565 {
    static constexpr unsigned bits = 16;
    static std::uint32_t texel(const std::uint8_t* t, unsigned i) {
        unsigned v = load16(t + 2 * i);
        return pack(widen5(v >> 11), widen6((v >> 5) & 63), widen5(v & 31), 255);
    }
};
struct Rgba4 {
    static constexpr unsigned bits = 16;
    static std::uint32_t texel(const std::uint8_t* t, unsigned i) {
        unsigned v = load16(t + 2 * i);
        return pack(widen4(v >> 12), widen4((v >> 8) & 15), widen4((v >> 4) & 15), widen4(v & 15));
    }
};
struct La8 {
    static constexpr unsigned bits = 16;
    static std::uint32_t texel(const std::uint8_t* t, unsigned i) {
        const std::uint8_t* p = t + 2 * i;
        return pack(p[1], p[1], p[1], p[0]);
    }
};
struct Hilo8 {
    static constexpr unsigned bits = 16;
    static std::uint32_t texel(const std::uint8_t* t, unsigned i) {
        const std::uint8_t* p = t + 2 * i;
        return pack(p[1], p[0], 0, 255);
    }
};
struct L8 {
    static constexpr unsigned bits = 8;
    static std::uint32_t texel(const std::uint8_t* t, unsigned i) { return pack(t[i], t[i], t[i], 255); }
};
struct A8 {
    static constexpr unsigned bits = 8;
    static std::uint32_t texel(const std::uint8_t* t, unsigned i) { return pack(0, 0, 0, t[i]); }
};
struct La4 {
    static constexpr unsigned bits = 8;
    static std::uint32_t texel(const std::uint8_t* t, unsigned i) {
        unsigned l = widen4(t[i] >> 4);
        return pack(l, l, l, widen4(t[i] & 15));
    }
};
// Two pixels per byte, the even one in the low nibble.
inline unsigned nibble(const std::uint8_t* t, unsigned i) { return (t[i >> 1] >> ((i & 1) * 4)) & 15; }
struct L4 {
    static constexpr unsigned bits = 4;
    static std::uint32_t texel(const std::uint8_t* t, unsigned i) {
        unsigned l = widen4(nibble(t, i));
        return pack(l, l, l, 255);
    }
};
struct A4 {
    static constexpr unsigned bits = 4;
    static std::uint32_t texel(const std::uint8_t* t, unsigned i) { return pack(0, 0, 0, widen4(nibble(t, i))); }
};

// Decodes one w x h level of 8x8 tiles into the face's band of the output. The data counts
// rows from the bottom, so tile row 0 lands in the band's last eight rows. Sizes were checked
// by the caller: the level's bytes and the band lie wholly inside their buffers.
// Morton order keeps every run of four pixels a 2x2 square (i, i + 1 side by side, i + 2 and
// i + 3 one row up), so the tile is walked as 16 squares whose four pixels convert together.
template <class Format>
void decodeTiles(const std::uint8_t* src, std::uint8_t* band, std::size_t w, std::size_t h) {
    constexpr std::size_t tileBytes = 64 * Format::bits / 8;
    const std::size_t stride = w * 4;
    for (std::size_t ty = 0; ty < h / 8; ++ty) {
        std::uint8_t* tileBottom = band + (h - 1 - ty * 8) * stride;
        for (std::size_t tx = 0; tx < w / 8; ++tx, src += tileBytes) {
            std::uint8_t* bottom = tileBottom + tx * 32;
            // Unrolled so each square's position is a constant.
#pragma GCC unroll 16
            for (unsigned q = 0; q < 16; ++q) {
                // Square q: bits 0 and 2 give x bits 1 and 2, bits 1 and 3 give y bits 1 and 2.
                const unsigned x = ((q & 1) << 1) | (q & 4);
                const unsigned y = (q & 2) | ((q & 8) >> 1);
                std::uint8_t* out = bottom - y * stride + 4 * x;
                store(out, Format::texel(src, 4 * q));
                store(out + 4, Format::texel(src, 4 * q + 1));
                store(out - stride, Format::texel(src, 4 * q + 2));
                store(out - stride + 4, Format::texel(src, 4 * q + 3));
            }
        }
    }
}

constexpr int kEtcTable[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};

constexpr unsigned clampByte(int v) { return v < 0 ? 0u : v > 255 ? 255u : static_cast<unsigned>(v); }

// The block's two base colours, each as R, G, B bytes of a pixel word with alpha 0.
// Both colour modes are worked out for all three channels at once, a byte per channel, and
// the mode bit then picks one: on real data the mode changes from block to block, so a branch
// on it would be mispredicted about half the time.
inline void etcBaseColours(std::uint64_t block, std::uint32_t (&base)[2]) {
    // Bytes 7, 6, 5 of the block hold the red, green and blue fields; reversed they land in
    // pixel byte order.
    const std::uint32_t top = static_cast<std::uint32_t>(block >> 32);
    const std::uint32_t fields = (top >> 24) | ((top >> 8) & 0xFF00u) | ((top << 8) & 0xFF0000u);
    // Individual: two 4-bit colours, the first in each byte's high nibble. Times 17 widens
    // each nibble without carrying into the next byte.
    const std::uint32_t single0 = ((fields >> 4) & 0x0F0F0Fu) * 17;
    const std::uint32_t single1 = (fields & 0x0F0F0Fu) * 17;
    // Differential: a 5-bit base and a 3-bit two's complement delta; the sum wraps mod 32,
    // so a delta field of 4 or more (negative, the field minus 8) is added as the field plus
    // 24. No byte exceeds 31 + 7 + 24 before the mask, so nothing carries between channels.
    const std::uint32_t first = (fields >> 3) & 0x1F1F1Fu;
    const std::uint32_t delta = fields & 0x070707u;
    const std::uint32_t second = (first + delta + ((delta >> 2) & 0x010101u) * 24) & 0x1F1F1Fu;
    const auto widen5Bytes = [](std::uint32_t v) { return ((v << 3) & 0xF8F8F8u) | ((v >> 2) & 0x070707u); };
    const std::uint32_t differential = 0u - (static_cast<std::uint32_t>(block >> 33) & 1);
    base[0] = (widen5Bytes(first) & differential) | (single0 & ~differential);
    base[1] = (widen5Bytes(second) & differential) | (single1 & ~differential);
}

// Decodes one ETC1 colour block (its little-endian 64-bit word) straight into the output:
// pixel k = 4x + y, y counted up from the block's bottom row like the rest of the data, lands
// at bottom - y * stride + 4x. Without alpha the pixels are opaque; otherwise alpha k is the
// 4-bit field at bit 4k of the alpha word.
template <bool WithAlpha>
inline void decodeEtcBlock(std::uint64_t block, std::uint64_t alpha, std::uint8_t* bottom, std::size_t stride) {
    std::uint32_t base[2];
    etcBaseColours(block, base);
    const int(&modifiers0)[2] = kEtcTable[(block >> 37) & 7];
    const int(&modifiers1)[2] = kEtcTable[(block >> 34) & 7];
    const bool flip = (block >> 32) & 1;
    const unsigned selectors = static_cast<unsigned>(block);
#if defined(__SSE2__)
    // A whole output row at a time: the four pixels of row y are k = y, y + 4, y + 8, y + 12.
    // Each lane picks its sub-block's base and modifier by mask, then adds the modifier or
    // takes it away with saturating byte arithmetic; the other of the two gets zero, which
    // leaves the colour alone. Opaque blocks carry alpha 255 in the base, which the add
    // keeps and the subtract of a zero byte leaves.
    const std::uint32_t opaque = WithAlpha ? 0u : 0xFF000000u;
    const auto broadcast = [](std::uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); };
    const auto spread = [](std::uint32_t v0, std::uint32_t v1) {
        return _mm_setr_epi32(static_cast<int>(v0), static_cast<int>(v0), static_cast<int>(v1), static_cast<int>(v1));
    };
    const auto pick = [](__m128i mask, __m128i ifSet, __m128i ifClear) {
        return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
    };
    const std::uint32_t colour0 = base[0] | opaque;
    const std::uint32_t colour1 = base[1] | opaque;
    const std::uint32_t small0 = static_cast<std::uint32_t>(modifiers0[0]) * 0x010101u;
    const std::uint32_t large0 = static_cast<std::uint32_t>(modifiers0[1]) * 0x010101u;
    const std::uint32_t small1 = static_cast<std::uint32_t>(modifiers1[0]) * 0x010101u;
    const std::uint32_t large1 = static_cast<std::uint32_t>(modifiers1[1]) * 0x010101u;
    // Unflipped, every row has sub-block 1 in its left two pixels and 2 in its right two;
    // flipped, rows 0 and 1 are all sub-block 1 and rows 2 and 3 all sub-block 2.
    const __m128i flipped = broadcast(flip ? ~0u : 0u);
    const __m128i colourSides = spread(colour0, colour1);
    const __m128i smallSides = spread(small0, small1);
    const __m128i largeSides = spread(large0, large1);
    const __m128i colourRows[2] = {pick(flipped, broadcast(colour0), colourSides), pick(flipped, broadcast(colour1), colourSides)};
    const __m128i smallRows[2] = {pick(flipped, broadcast(small0), smallSides), pick(flipped, broadcast(small1), smallSides)};
    const __m128i largeRows[2] = {pick(flipped, broadcast(large0), largeSides), pick(flipped, broadcast(large1), largeSides)};
    const __m128i bits = broadcast(selectors);
    // The 4-bit alpha of lane x, row y sits at bit 16x + 4y: one 16-bit group per lane.
    const __m128i alphaLanes = _mm_unpacklo_epi16(_mm_set_epi64x(0, static_cast<long long>(alpha)), _mm_setzero_si128());
#pragma GCC unroll 4
    for (unsigned y = 0; y < 4; ++y) {
        const __m128i pixelBits = _mm_setr_epi32(1 << y, 1 << (y + 4), 1 << (y + 8), 1 << (y + 12));
        const __m128i negateBits = _mm_slli_epi32(pixelBits, 16);
        const __m128i large = _mm_cmpeq_epi32(_mm_and_si128(bits, pixelBits), pixelBits);
        const __m128i negate = _mm_cmpeq_epi32(_mm_and_si128(bits, negateBits), negateBits);
        const __m128i modifier = pick(large, largeRows[y >> 1], smallRows[y >> 1]);
        __m128i pixels = _mm_subs_epu8(_mm_adds_epu8(colourRows[y >> 1], _mm_andnot_si128(negate, modifier)),
                                       _mm_and_si128(negate, modifier));
        if constexpr (WithAlpha) {
            const __m128i nibble = _mm_and_si128(_mm_slli_epi32(alphaLanes, static_cast<int>(24 - 4 * y)), _mm_set1_epi32(0x0F000000));
            pixels = _mm_or_si128(pixels, _mm_or_si128(nibble, _mm_slli_epi32(nibble, 4)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bottom - y * stride), pixels);
    }
#else
    // The eight candidate colours, indexed by (sub-block << 2) | (negate << 1) | large: the
    // table modifier added to or taken from each colour byte of its base, clamped to 0..255.
    std::uint32_t candidates[8];
    constexpr std::uint32_t opaque = WithAlpha ? 0u : 0xFF000000u;
    for (unsigned half = 0; half < 2; ++half) {
        const int(&modifiers)[2] = half ? modifiers1 : modifiers0;
        for (unsigned pick = 0; pick < 4; ++pick) {
            std::uint32_t value = opaque;
            for (unsigned shift = 0; shift < 24; shift += 8) {
                const unsigned c = (base[half] >> shift) & 255;
                const unsigned m = static_cast<unsigned>(modifiers[pick & 1]);
                value |= ((pick & 2) ? (c > m ? c - m : 0u) : std::min(c + m, 255u)) << shift;
            }
            candidates[4 * half + pick] = value;
        }
    }
    // Pixel k's sub-block: the upper two rows when flipped, else the right two columns.
    const unsigned subBits = flip ? 0xCCCCu : 0xFF00u;
    const unsigned low = selectors;
    const unsigned high = low >> 16;
#pragma GCC unroll 4
    for (unsigned y = 0; y < 4; ++y) {
        std::uint8_t* out = bottom - y * stride;
#pragma GCC unroll 4
        for (unsigned x = 0; x < 4; ++x) {
            const unsigned k = 4 * x + y;
            const unsigned index = ((low >> k) & 1) | (((high >> k) & 1) << 1) | (((subBits >> k) & 1) << 2);
            std::uint32_t pixel = candidates[index];
            if constexpr (WithAlpha) pixel |= widen4(static_cast<unsigned>(alpha >> (4 * k)) & 15) << 24;
            store(out + 4 * x, pixel);
        }
    }
#endif
}

// A tile holds four 4x4 blocks at (0, 0), (4, 0), (0, 4), (4, 4), each 8 colour bytes, or
// 8 alpha bytes then 8 colour bytes when the format carries alpha.
template <bool WithAlpha>
void decodeEtcTiles(const std::uint8_t* src, std::uint8_t* band, std::size_t w, std::size_t h) {
    constexpr std::size_t blockBytes = WithAlpha ? 16 : 8;
    const std::size_t stride = w * 4;
    for (std::size_t ty = 0; ty < h / 8; ++ty) {
        for (std::size_t tx = 0; tx < w / 8; ++tx) {
            for (unsigned b = 0; b < 4; ++b, src += blockBytes) {
                const std::size_t x0 = tx * 8 + (b & 1) * 4;
                const std::size_t y0 = ty * 8 + (b >> 1) * 4;
                std::uint8_t* bottom = band + (h - 1 - y0) * stride + x0 * 4;
                if constexpr (WithAlpha) {
                    decodeEtcBlock<true>(load64(src + 8), load64(src), bottom, stride);
                } else {
                    decodeEtcBlock<false>(load64(src), 0, bottom, stride);
                }
            }
        }
    }
}

void decodeLevel(unsigned format, const std::uint8_t* src, std::uint8_t* band, std::size_t w, std::size_t h) {
    switch (static_cast<PicaFormat>(format)) {
    case PicaFormat::Rgba8: return decodeTiles<Rgba8>(src, band, w, h);
    case PicaFormat::Rgb8: return decodeTiles<Rgb8>(src, band, w, h);
    case PicaFormat::Rgba5551: return decodeTiles<Rgba5551>(src, band, w, h);
    case PicaFormat::Rgb565: return decodeTiles<Rgb565>(src, band, w, h);
    case PicaFormat::Rgba4: return decodeTiles<Rgba4>(src, band, w, h);
    case PicaFormat::La8: return decodeTiles<La8>(src, band, w, h);
    case PicaFormat::Hilo8: return decodeTiles<Hilo8>(src, band, w, h);
    case PicaFormat::L8: return decodeTiles<L8>(src, band, w, h);
    case PicaFormat::A8: return decodeTiles<A8>(src, band, w, h);
    case PicaFormat::La4: return decodeTiles<La4>(src, band, w, h);
    case PicaFormat::L4: return decodeTiles<L4>(src, band, w, h);
    case PicaFormat::A4: return decodeTiles<A4>(src, band, w, h);
    case PicaFormat::Etc1: return decodeEtcTiles<false>(src, band, w, h);
    case PicaFormat::Etc1A4: return decodeEtcTiles<true>(src, band, w, h);
    }
    fail("unknown PICA texture format");
}

}  // namespace

Image decodeTexture(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < kHeaderSize) fail("truncated texture header");
    for (std::size_t i = 0; i < 5; ++i) {
        if (readU32(bytes, 4 * i) != kFixedWords[i]) fail("unknown texture header");
    }
    const unsigned format = bytes[32];
    const unsigned cube = bytes[35];
    if (format > kMaxFormat || bytes[33] != 0 || bytes[34] != 0 || cube > 1) fail("unknown PICA texture format");
    const std::uint64_t dataSize = readU32(bytes, 20);
    if (readU32(bytes, 28) != dataSize || bytes.size() - kHeaderSize != dataSize)
        fail("texture size fields disagree with file length");
    const std::uint64_t width = readU16(bytes, 24);
    const std::uint64_t height = readU16(bytes, 26);
    const std::uint32_t mips = readU32(bytes, 36);
    if (width == 0 || height == 0 || width % 8 != 0 || height % 8 != 0 || mips < 1 || mips > kMaxMips)
        fail("invalid texture dimensions or mip count");

    // Widths below 2^16 and at most 32 bits per pixel keep every sum far inside 64 bits.
    const unsigned bits = bitsPerPixel(format);
    std::uint64_t chainSize = 0;
    for (std::uint32_t i = 0; i < mips; ++i) {
        const std::uint64_t w = width >> i;
        const std::uint64_t h = height >> i;
        if (w < 8 || h < 8) fail("mip level smaller than one tile");
        chainSize += w * h * bits / 8;
    }
    const std::uint64_t faces = cube ? 6 : 1;
    if (faces * chainSize != dataSize) fail("mip chain size disagrees with data size");

    Image image;
    image.width = static_cast<std::int32_t>(width);
    image.height = static_cast<std::int32_t>(faces * height);
    image.format = static_cast<std::int32_t>(format);
    image.faces = static_cast<std::int32_t>(faces);
    image.mips = static_cast<std::int32_t>(mips);
    image.rgba.assign(width * faces * height * 4, 0);
    for (std::uint64_t f = 0; f < faces; ++f) {
        decodeLevel(format, bytes.data() + kHeaderSize + f * chainSize, image.rgba.data() + f * height * width * 4,
                    width, height);
    }
    return image;
}

}  // namespace vorel::assets
