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
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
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
inline void etcBaseColours(std::uint64_t block, std::uint32_t (&base)[2]) {
    const auto field = [block](unsigned shift, unsigned mask) { return static_cast<unsigned>(block >> shift) & mask; };
    if (field(33, 1) == 0) {
        base[0] = pack(widen4(field(60, 15)), widen4(field(52, 15)), widen4(field(44, 15)), 0);
        base[1] = pack(widen4(field(56, 15)), widen4(field(48, 15)), widen4(field(40, 15)), 0);
        return;
    }
    unsigned first[3];
    unsigned second[3];
    for (unsigned c = 0; c < 3; ++c) {
        const unsigned b = field(59 - 8 * c, 31);
        const unsigned delta = field(56 - 8 * c, 7);  // 3-bit two's complement; the sum wraps mod 32
        first[c] = widen5(b);
        second[c] = widen5((b + delta + (delta >= 4 ? 32u - 8u : 0u)) & 31);
    }
    base[0] = pack(first[0], first[1], first[2], 0);
    base[1] = pack(second[0], second[1], second[2], 0);
}

// Writes a sub-block's four candidates, indexed (negate << 1) | large: the table modifier
// added to or taken from each colour byte of its base, clamped to 0..255 -- a saturating byte
// add or subtract, done for all four at once where the vector unit has it.
inline void etcCandidates(std::uint32_t base, const int (&modifiers)[2], std::uint32_t alpha, std::uint32_t* out) {
    const std::uint32_t small = static_cast<std::uint32_t>(modifiers[0]) * 0x010101u;
    const std::uint32_t large = static_cast<std::uint32_t>(modifiers[1]) * 0x010101u;
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(static_cast<int>(base));
    const __m128i mods = _mm_setr_epi32(static_cast<int>(small), static_cast<int>(large), 0, 0);
    const __m128i picks = _mm_unpacklo_epi64(_mm_adds_epu8(colour, mods), _mm_subs_epu8(colour, mods));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(picks, _mm_set1_epi32(static_cast<int>(alpha))));
#else
    const std::uint32_t mods[2] = {small, large};
    for (unsigned pick = 0; pick < 4; ++pick) {
        std::uint32_t value = alpha;
        for (unsigned shift = 0; shift < 24; shift += 8) {
            const unsigned c = (base >> shift) & 255;
            const unsigned m = (mods[pick & 1] >> shift) & 255;
            value |= ((pick & 2) ? (c > m ? c - m : 0u) : std::min(c + m, 255u)) << shift;
        }
        out[pick] = value;
    }
#endif
}

// Decodes one ETC1 colour block (its little-endian 64-bit word) straight into the output:
// pixel k = 4x + y, y counted up from the block's bottom row like the rest of the data, lands
// at bottom - y * stride + 4x. Without alpha the pixels are opaque; otherwise alpha k is the
// 4-bit field at bit 4k of the alpha word.
template <bool WithAlpha>
inline void decodeEtcBlock(std::uint64_t block, std::uint64_t alpha, std::uint8_t* bottom, std::size_t stride) {
    std::uint32_t base[2];
    etcBaseColours(block, base);
    // The eight candidate colours, indexed by (sub-block << 2) | (negate << 1) | large.
    std::uint32_t candidates[8];
    constexpr std::uint32_t opaque = WithAlpha ? 0u : 0xFF000000u;
    etcCandidates(base[0], kEtcTable[(block >> 37) & 7], opaque, candidates);
    etcCandidates(base[1], kEtcTable[(block >> 34) & 7], opaque, candidates + 4);
    // Pixel k's sub-block: the upper two rows when flipped, else the right two columns.
    const unsigned subBits = (static_cast<unsigned>(block >> 32) & 1) ? 0xCCCCu : 0xFF00u;
    const unsigned low = static_cast<unsigned>(block);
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
