#include "frontend/canvas.hpp"

#include "frontend/canvas_lanes.hpp"
#include "save/save_folder.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorel::frontend {
namespace {

// Big enough for any screen or screenshot, small enough that the BMP sizes fit their
// 32-bit fields and width * height * 4 cannot overflow.
constexpr std::int64_t kMaxCanvasPixels = std::int64_t{1} << 26;

// round() with halves away from zero, clamped to a byte; NaN gives 0. From 0.5 up, adding
// one half and truncating is exact in float, so no library call is needed per channel.
inline std::uint8_t toByte(float v) {
    if (!(v >= 0.5f)) return 0;
    if (v >= 254.5f) return 255;
    return static_cast<std::uint8_t>(static_cast<int>(v + 0.5f));
}

// A float position turned into an index of [lo, hi], saturating, so that huge or NaN
// coordinates never reach an integer conversion.
inline int clampIndex(double v, int lo, int hi) {
    if (!(v > lo)) return lo;
    if (v >= hi) return hi;
    return static_cast<int>(v);
}

inline bool finite(float a, float b, float c, float d) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// An image whose pixel vector holds what its size promises; anything else draws nothing.
inline bool usable(const assets::Image& image) {
    if (image.width <= 0 || image.height <= 0) return false;
    const std::uint64_t need = std::uint64_t(image.width) * std::uint64_t(image.height) * 4;
    return image.rgba.size() >= need;
}

using lanes::F4;
using lanes::I4;
using lanes::Taps;
typedef std::uint8_t U4 __attribute__((vector_size(4)));

inline F4 loadPixel(const std::uint8_t* p) {
#if defined(__SSE2__)
    std::int32_t word;
    std::memcpy(&word, p, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i lanes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
    return std::bit_cast<F4>(_mm_cvtepi32_ps(lanes));
#else
    U4 bytes;
    std::memcpy(&bytes, p, 4);
    return __builtin_convertvector(__builtin_convertvector(bytes, I4), F4);
#endif
}

// Stores four lanes of 0..255 as the pixel's four bytes.
inline void storePixel(std::uint8_t* p, I4 lanes) {
#if defined(__SSE2__)
    const __m128i words = std::bit_cast<__m128i>(lanes);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(words, words), _mm_setzero_si128());
    const std::int32_t word = _mm_cvtsi128_si32(bytes);
    std::memcpy(p, &word, 4);
#else
    for (int c = 0; c < 4; ++c) p[c] = static_cast<std::uint8_t>(lanes[c]);
#endif
}

// toByte on each lane.
inline I4 toBytes(F4 v) { return lanes::bytesOf<F4, I4>(v); }

// "Over" with straight alpha of the colour s (lanes R, G, B; the fourth is ignored) with
// opacity a onto the canvas pixel p. The caller has checked the bounds and that a > 0.
inline void blendPixel(std::uint8_t* p, F4 s, float a) {
    I4 result;
    if (a == 1.0f) {
        // Both cases below reduce to the source itself: d * 0 + s * 1, divided by m = 1.
        result = toBytes(s);
        result[3] = 255;
    } else if (p[3] == 255) {
        result = toBytes(loadPixel(p) * (1.0f - a) + s * a);
        result[3] = 255;
    } else {
        const float k = (p[3] / 255.0f) * (1.0f - a);
        const float m = a + k;
        result = toBytes((loadPixel(p) * k + s * a) / m);
        result[3] = toByte(255.0f * m);
    }
    storePixel(p, result);
}

#if defined(__SSE2__)
// The blend of four neighbouring pixels: v0..v3 are their sampled R, G, B, A, `out` the
// first of the four canvas pixels.
inline void blendFour(std::uint8_t* out, F4 v0, F4 v1, F4 v2, F4 v3, F4 tint, float opacity) {
    __m128 r = std::bit_cast<__m128>(v0), g = std::bit_cast<__m128>(v1), b = std::bit_cast<__m128>(v2),
           al = std::bit_cast<__m128>(v3);
    _MM_TRANSPOSE4_PS(r, g, b, al);
    lanes::W4 dest;
    std::memcpy(&dest, out, 16);
    const lanes::W4 result = lanes::blendLanes<F4, I4, lanes::W4>(std::bit_cast<F4>(r), std::bit_cast<F4>(g),
                                                                  std::bit_cast<F4>(b), std::bit_cast<F4>(al), dest,
                                                                  tint, opacity);
    std::memcpy(out, &result, 16);
}
#endif

#if defined(VOREL_CANVAS_EIGHT)
using lanes::eightWide;
#endif

// One tap index: first held inside the source region, then inside the image, so the edge
// of an atlas region repeats instead of bleeding into its neighbour.
// A NaN position (an empty region stretched without end) takes the region's start.
inline int tapIndex(double v, std::int64_t regionFirst, std::int64_t regionLast, int imageLast) {
    if (!(v >= static_cast<double>(regionFirst))) v = static_cast<double>(regionFirst);
    if (v > static_cast<double>(regionLast)) v = static_cast<double>(regionLast);
    if (v < 0.0) v = 0.0;
    if (v > imageLast) v = imageLast;
    return static_cast<int>(v);
}

inline Taps taps(float position, int regionStart, int regionSize, int imageSize) {
    const float lower = std::floor(position);
    const std::int64_t first = regionStart;
    const std::int64_t last = std::int64_t{regionStart} + regionSize - 1;
    return {tapIndex(lower, first, last, imageSize - 1), tapIndex(double(lower) + 1.0, first, last, imageSize - 1),
            position - lower};
}

// Bilinear sample of straight RGBA, each channel on its own, blended with the tint and
// opacity into the canvas pixel `out`, which lies inside the canvas.
inline void sampleAndBlend(std::uint8_t* out, const std::uint8_t* row0, const std::uint8_t* row1, const Taps& tx,
                           float fy, F4 tint, float opacity) {
    const std::size_t first = static_cast<std::size_t>(tx.first) * 4;
    const std::size_t second = static_cast<std::size_t>(tx.second) * 4;
    const float fx = tx.fraction;
    const F4 top = loadPixel(row0 + first) * (1.0f - fx) + loadPixel(row0 + second) * fx;
    const F4 bottom = loadPixel(row1 + first) * (1.0f - fx) + loadPixel(row1 + second) * fx;
    const F4 value = top * (1.0f - fy) + bottom * fy;
    const float a = value[3] / 255.0f * opacity;
    if (!(a > 0.0f)) return;
    blendPixel(out, value * tint, a);
}

inline const std::uint8_t* imageRow(const assets::Image& image, int row) {
    return image.rgba.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(image.width) * 4;
}

inline int saturate(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

void putLe(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

#if defined(VOREL_CANVAS_EIGHT)
bool lanes::eightWide() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

Canvas::Canvas(int w, int h) {
    if (w < 0 || h < 0 || std::int64_t{w} * h > kMaxCanvasPixels) {
        throw std::runtime_error("canvas size out of range: " + std::to_string(w) + "x" + std::to_string(h));
    }
    width = w;
    height = h;
    pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    clear(0, 0, 0);
}

void Canvas::clear(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Whole pixels through a local copy, so the stores need not reload the buffer's address.
    const std::uint8_t pixel[4] = {r, g, b, 255};
    std::uint8_t* out = pixels.data();
    const std::size_t count = pixels.size() / 4;
    for (std::size_t i = 0; i < count; ++i) std::memcpy(out + 4 * i, pixel, 4);
}

void Canvas::clearTransparent() {
    std::fill(pixels.begin(), pixels.end(), 0);
}

void Canvas::blend(int x, int y, float r, float g, float b, float a) {
    if (x < 0 || y < 0 || x >= width || y >= height || !(a > 0.0f)) return;
    blendPixel(pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4, F4{r, g, b, 0.0f}, a);
}

void Canvas::draw(const assets::Image& image, const IntRect& src, int x, int y, const Colour& colour) {
    if (!usable(image)) return;
    const F4 tint{colour.r, colour.g, colour.b, 1.0f};
    const float opacity = colour.a;
    // Only the rows and columns that lie inside both the image and the canvas; every other
    // pixel of the region would be skipped anyway.
    const std::int64_t rowBegin = std::max<std::int64_t>({0, -std::int64_t{src.y}, -std::int64_t{y}});
    const std::int64_t rowEnd = std::min<std::int64_t>(
        {std::int64_t{src.height}, std::int64_t{image.height} - src.y, std::int64_t{height} - y});
    const std::int64_t colBegin = std::max<std::int64_t>({0, -std::int64_t{src.x}, -std::int64_t{x}});
    const std::int64_t colEnd =
        std::min<std::int64_t>({std::int64_t{src.width}, std::int64_t{image.width} - src.x, std::int64_t{width} - x});
    if (colBegin >= colEnd) return;
    for (std::int64_t i = rowBegin; i < rowEnd; ++i) {
        const std::uint8_t* in =
            imageRow(image, static_cast<int>(src.y + i)) + static_cast<std::size_t>(src.x + colBegin) * 4;
        std::uint8_t* out =
            pixels.data() + (static_cast<std::size_t>(y + i) * width + static_cast<std::size_t>(x + colBegin)) * 4;
        std::int64_t j = colBegin;
#if defined(VOREL_CANVAS_EIGHT)
        if (eightWide()) {
            const int done = lanes::blendSpanEight(out, in, colEnd - colBegin, tint, opacity);
            j += done;
            in += 4 * done;
            out += 4 * done;
        }
#endif
#if defined(__SSE2__)
        for (; j + 4 <= colEnd; j += 4, in += 16, out += 16) {
            blendFour(out, loadPixel(in), loadPixel(in + 4), loadPixel(in + 8), loadPixel(in + 12), tint, opacity);
        }
#endif
        for (; j < colEnd; ++j, in += 4, out += 4) {
            const float a = in[3] / 255.0f * opacity;
            if (a > 0.0f) blendPixel(out, loadPixel(in) * tint, a);
        }
    }
}

void Canvas::drawScaled(const assets::Image& image, const IntRect& src, float x, float y, float w, float h,
                        const Colour& colour) {
    if (w == 0.0f || h == 0.0f) return;
    bool flipX = false;
    bool flipY = false;
    if (w < 0.0f) {
        x += w;
        w = -w;
        flipX = true;
    }
    if (h < 0.0f) {
        y += h;
        h = -h;
        flipY = true;
    }
    drawScaledFlipped(image, src, x, y, w, h, colour, flipX, flipY);
}

void Canvas::drawScaledFlipped(const assets::Image& image, const IntRect& src, float x, float y, float w, float h,
                               const Colour& colour, bool flipX, bool flipY) {
    if (!(w > 0.0f && h > 0.0f) || !finite(x, y, w, h) || !usable(image)) return;
    const int rowBegin = clampIndex(std::floor(y), 0, height);
    const int rowEnd = clampIndex(std::ceil(y + h), 0, height);
    const int colBegin = clampIndex(std::floor(x), 0, width);
    const int colEnd = clampIndex(std::ceil(x + w), 0, width);
    const F4 tint{colour.r, colour.g, colour.b, 1.0f};
    const float opacity = colour.a;
    // The horizontal taps depend on the column only, and the horizontal step of a source row
    // serves every output row that samples it: both are kept for a strip of columns (on the
    // stack, as drawing allocates nothing). Neighbouring output rows mostly share a row.
    constexpr int kStrip = 256;
    Taps columns[kStrip];
    struct FilteredRow {
        int source = -1;
        F4 values[kStrip];
    };
    FilteredRow filtered[2];
    for (int stripBegin = colBegin; stripBegin < colEnd; stripBegin += kStrip) {
        const int count = std::min(colEnd - stripBegin, kStrip);
        for (int k = 0; k < count; ++k) {
            float u = (static_cast<float>(stripBegin + k) + 0.5f - x) / w;
            if (flipX) u = 1.0f - u;
            columns[k] = taps(static_cast<float>(src.width) * u - 0.5f + static_cast<float>(src.x), src.x, src.width,
                              image.width);
        }
        filtered[0].source = filtered[1].source = -1;
        auto fill = [&](FilteredRow& row, int source) {
            row.source = source;
            const std::uint8_t* in = imageRow(image, source);
            int k = 0;
#if defined(VOREL_CANVAS_EIGHT)
            if (eightWide()) k = lanes::filterPairs(row.values, in, columns, count);
#endif
            for (; k < count; ++k) {
                const float fx = columns[k].fraction;
                row.values[k] = loadPixel(in + static_cast<std::size_t>(columns[k].first) * 4) * (1.0f - fx) +
                                loadPixel(in + static_cast<std::size_t>(columns[k].second) * 4) * fx;
            }
        };
        for (int i = rowBegin; i < rowEnd; ++i) {
            float v = (static_cast<float>(i) + 0.5f - y) / h;
            if (flipY) v = 1.0f - v;
            const Taps ty = taps(static_cast<float>(src.height) * v - 0.5f + static_cast<float>(src.y), src.y,
                                 src.height, image.height);
            int top = filtered[0].source == ty.first ? 0 : (filtered[1].source == ty.first ? 1 : -1);
            int bottom = filtered[0].source == ty.second ? 0 : (filtered[1].source == ty.second ? 1 : -1);
            if (top < 0) {
                top = bottom == 0 ? 1 : 0;
                fill(filtered[top], ty.first);
                if (ty.second == ty.first) bottom = top;
            }
            if (bottom < 0) {
                bottom = 1 - top;
                fill(filtered[bottom], ty.second);
            }
            const F4* upper = filtered[top].values;
            const F4* lower = filtered[bottom].values;
            const float fy = ty.fraction;
            std::uint8_t* out = pixels.data() + (static_cast<std::size_t>(i) * width + stripBegin) * 4;
            int k = 0;
#if defined(VOREL_CANVAS_EIGHT)
            if (eightWide()) {
                k = lanes::blendRowEight(out, upper, lower, fy, count, tint, opacity);
                out += 4 * k;
            }
#endif
#if defined(__SSE2__)
            for (; k + 4 <= count; k += 4, out += 16) {
                blendFour(out, upper[k] * (1.0f - fy) + lower[k] * fy, upper[k + 1] * (1.0f - fy) + lower[k + 1] * fy,
                          upper[k + 2] * (1.0f - fy) + lower[k + 2] * fy,
                          upper[k + 3] * (1.0f - fy) + lower[k + 3] * fy, tint, opacity);
            }
#endif
            for (; k < count; ++k, out += 4) {
                const F4 value = upper[k] * (1.0f - fy) + lower[k] * fy;
                const float a = value[3] / 255.0f * opacity;
                if (a > 0.0f) blendPixel(out, value * tint, a);
            }
        }
    }
}

void Canvas::drawNineSlice(const assets::Image& image, int corner, int x, int y, int w, int h, const Colour& colour) {
    struct Piece {
        std::int64_t source, sourceSize, dest, destSize;
    };
    const std::int64_t c = corner;
    const std::int64_t iw = image.width;
    const std::int64_t ih = image.height;
    const Piece columns[3] = {
        {0, c, x, c}, {c, iw - 2 * c, x + c, std::int64_t{w} - 2 * c}, {iw - c, c, std::int64_t{x} + w - c, c}};
    const Piece rows[3] = {
        {0, c, y, c}, {c, ih - 2 * c, y + c, std::int64_t{h} - 2 * c}, {ih - c, c, std::int64_t{y} + h - c, c}};
    for (const Piece& row : rows) {
        for (const Piece& column : columns) {
            if (column.destSize <= 0 || row.destSize <= 0) continue;
            drawScaled(
                image,
                {saturate(column.source), saturate(row.source), saturate(column.sourceSize), saturate(row.sourceSize)},
                static_cast<float>(column.dest), static_cast<float>(row.dest), static_cast<float>(column.destSize),
                static_cast<float>(row.destSize), colour);
        }
    }
}

void Canvas::drawRotated(const assets::Image& image, const IntRect& src, float centreX, float centreY, float w, float h,
                         float angle, const Colour& colour) {
    if (!finite(centreX, centreY, w, h) || !std::isfinite(angle) || !usable(image)) return;
    const float s = std::sin(angle);
    const float co = std::cos(angle);
    const float ey = (std::fabs(h * co) + std::fabs(w * s)) * 0.5f + 1.0f;
    const float ex = (std::fabs(w * co) + std::fabs(h * s)) * 0.5f + 1.0f;
    // The inclusive ranges of the turned box, cut to the canvas (pixels outside it would
    // fall away one by one in blend).
    const int rowBegin = clampIndex(std::floor(centreY - ey), 0, height);
    const int rowEnd = clampIndex(double(std::ceil(centreY + ey)) + 1.0, 0, height);
    const int colBegin = clampIndex(std::floor(centreX - ex), 0, width);
    const int colEnd = clampIndex(double(std::ceil(centreX + ex)) + 1.0, 0, width);
    for (int i = rowBegin; i < rowEnd; ++i) {
        const float dy = static_cast<float>(i) + 0.5f - centreY;
        for (int j = colBegin; j < colEnd; ++j) {
            const float dx = static_cast<float>(j) + 0.5f - centreX;
            const float t = (co * dx + s * dy) / w + 0.5f;
            const float u = (co * dy - s * dx) / h + 0.5f;
            if (!(t >= 0.0f && t < 1.0f && u >= 0.0f && u < 1.0f)) continue;
            const Taps tx = taps(static_cast<float>(src.width) * t - 0.5f + static_cast<float>(src.x), src.x, src.width,
                                 image.width);
            const Taps ty = taps(static_cast<float>(src.height) * u - 0.5f + static_cast<float>(src.y), src.y,
                                 src.height, image.height);
            sampleAndBlend(pixels.data() + (static_cast<std::size_t>(i) * width + j) * 4, imageRow(image, ty.first),
                           imageRow(image, ty.second), tx, ty.fraction, F4{colour.r, colour.g, colour.b, 1.0f},
                           colour.a);
        }
    }
}

void Canvas::drawLine(float x0, float y0, float x1, float y1, float lineWidth, const Colour& colour) {
    if (!finite(x0, y0, x1, y1) || !std::isfinite(lineWidth)) return;
    const float half = lineWidth / 2.0f;
    const int rowBegin = clampIndex(double(std::floor(std::min(y0, y1) - half)) - 1.0, 0, height);
    const int rowEnd = clampIndex(double(std::ceil(std::max(y0, y1) + half)) + 2.0, 0, height);
    const int colBegin = clampIndex(double(std::floor(std::min(x0, x1) - half)) - 1.0, 0, width);
    const int colEnd = clampIndex(double(std::ceil(std::max(x0, x1) + half)) + 2.0, 0, width);
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float length2 = dx * dx + dy * dy;
    // Pixels clearly beyond the line's reach skip the exact distance: a margin far above the
    // squares' rounding keeps every pixel that could be covered, so the picture is unchanged.
    // Likewise pixels clearly within half - 0.5 of the line are covered whole whatever the
    // exact distance's last bit, so they skip it too.
    const float reach = half + 0.5f;
    const float beyond = reach * reach * 1.0001f + 1e-6f;
    const float core = half - 0.5f;
    const float within = core > 0.0f ? core * core * 0.9999f - 1e-6f : -1.0f;
    const F4 source{colour.r * 255.0f, colour.g * 255.0f, colour.b * 255.0f, 0.0f};
    // The pixel at (j, i) whose offset from the line's nearest point is (ex, ey), inside the
    // reach's margin.
    const auto cover = [&](int j, int i, float ex, float ey, float square) {
        const float coverage =
            square < within ? 1.0f : std::clamp(half + 0.5f - std::hypot(ex, ey), 0.0f, 1.0f);
        const float a = coverage * colour.a;
        if (coverage > 0.0f && a > 0.0f) {
            blendPixel(pixels.data() + (static_cast<std::size_t>(i) * width + j) * 4, source, a);
        }
    };
    for (int i = rowBegin; i < rowEnd; ++i) {
        const float py = static_cast<float>(i) + 0.5f;
        const float along = (py - y0) * dy;  // the row's share of the projection
        int j = colBegin;
#if defined(__SSE2__)
        // Four columns at a time, each lane with exactly the scalar arithmetic below; only
        // the pixels within the margin go on, in column order. Lanes past the box's end are
        // left out.
        const I4 step{0, 1, 2, 3};
        for (; j < colEnd; j += 4) {
            const I4 column = step + j;
            const F4 px = __builtin_convertvector(column, F4) + 0.5f;
            F4 t{};
            if (length2 != 0.0f) {
                t = ((px - x0) * dx + along) / length2;
                // std::clamp's order of tests, so NaN goes through as it does there.
                const I4 below = t < 0.0f;
                const I4 above = 1.0f < t;
                t = std::bit_cast<F4>((std::bit_cast<I4>(t) & ~(below | above)) |
                                      (std::bit_cast<I4>(F4{} + 1.0f) & above & ~below));
            }
            const F4 ex = px - (x0 + t * dx);
            const F4 ey = py - (y0 + t * dy);
            const F4 square = ex * ex + ey * ey;
            const I4 near = ~(square > beyond) & (column < colEnd);
            if (_mm_movemask_ps(std::bit_cast<__m128>(near)) == 0) continue;
            for (int lane = 0; lane < 4; ++lane) {
                if (near[lane] != 0) cover(j + lane, i, ex[lane], ey[lane], square[lane]);
            }
        }
#endif
        for (; j < colEnd; ++j) {
            const float px = static_cast<float>(j) + 0.5f;
            float t = 0.0f;
            if (length2 != 0.0f) t = std::clamp(((px - x0) * dx + along) / length2, 0.0f, 1.0f);
            const float ex = px - (x0 + t * dx);
            const float ey = py - (y0 + t * dy);
            const float square = ex * ex + ey * ey;
            if (square > beyond) continue;
            cover(j, i, ex, ey, square);
        }
    }
}

void Canvas::dim(float factor) {
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        pixels[i] = toByte(pixels[i] * factor);
        pixels[i + 1] = toByte(pixels[i + 1] * factor);
        pixels[i + 2] = toByte(pixels[i + 2] * factor);
    }
}

void Canvas::blit(const Canvas& src, int x, int y) {
    const std::int64_t rowBegin = std::max<std::int64_t>(0, -std::int64_t{y});
    const std::int64_t rowEnd = std::min<std::int64_t>(src.height, std::int64_t{height} - y);
    const std::int64_t colBegin = std::max<std::int64_t>(0, -std::int64_t{x});
    const std::int64_t colEnd = std::min<std::int64_t>(src.width, std::int64_t{width} - x);
    if (colBegin >= colEnd) return;
    for (std::int64_t i = rowBegin; i < rowEnd; ++i) {
        const std::uint8_t* from = src.pixels.data() + static_cast<std::size_t>(i * src.width + colBegin) * 4;
        std::uint8_t* to = pixels.data() + static_cast<std::size_t>((y + i) * width + x + colBegin) * 4;
        std::memcpy(to, from, static_cast<std::size_t>(colEnd - colBegin) * 4);
    }
}

void Canvas::writeBmp(const std::string& path) const {
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    const std::size_t dataSize = stride * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> file(54 + dataSize, 0);
    file[0] = 'B';
    file[1] = 'M';
    putLe(file, 2, static_cast<std::uint32_t>(54 + dataSize), 4);
    putLe(file, 10, 54, 4);
    putLe(file, 14, 40, 4);
    putLe(file, 18, static_cast<std::uint32_t>(width), 4);
    putLe(file, 22, static_cast<std::uint32_t>(height), 4);
    putLe(file, 26, 1, 2);
    putLe(file, 28, 24, 2);
    putLe(file, 34, static_cast<std::uint32_t>(dataSize), 4);
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* from = pixels.data() + static_cast<std::size_t>(row) * width * 4;
        std::uint8_t* to = file.data() + 54 + static_cast<std::size_t>(height - 1 - row) * stride;
        for (int column = 0; column < width; ++column, from += 4, to += 3) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
    vorel::save::writeOutputFile(path, file.data(), file.size());
}

Canvas composeScreens(const Canvas& top, const Canvas& bottom) {
    Canvas screens(400, 480);
    screens.blit(top, 0, 0);
    screens.blit(bottom, 40, 240);
    return screens;
}

}  // namespace vorel::frontend
