#pragma once

// The bottom-screen map picture turned and sampled on vectors of lanes, one canvas pixel per
// lane, shared by the map's drawing and its AVX2 build (map_picture_eight.cpp). The two are
// compiled for different processors, so the templates here have internal linkage: each file
// keeps its own copy.
#include "frontend/canvas.hpp"
#include "frontend/canvas_lanes.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vorel::frontend::lanes {

// What every row of the turned map picture shares.
struct PictureFrame {
    const std::uint8_t* texels = nullptr;  // RGBA8, rows from the top
    int pictureWidth = 0;
    int lastX = 0;
    int lastY = 0;
    float pictureW = 0.0f;
    float pictureH = 0.0f;
    float s = 0.0f;  // sine and cosine of the turn
    float c = 0.0f;
    float k = 0.0f;  // normalised picture units per screen pixel
    float v = 0.0f;  // the frame's centre on the picture
    float w = 0.0f;
};

#if defined(VOREL_CANVAS_EIGHT)
// pictureRows eight pixels at a time; only where eightWide() holds.
void pictureRowsEight(Canvas& canvas, const PictureFrame& frame);
#endif

namespace {

// The texels of a group of lanes, one per lane, at texel indices `at`.
[[gnu::always_inline]] inline I4 gatherTexels(const std::uint8_t* texels, I4 at) {
    I4 out;
    for (int lane = 0; lane < 4; ++lane) {
        std::int32_t value = 0;
        std::memcpy(&value, texels + static_cast<std::size_t>(at[lane]) * 4, 4);
        out[lane] = value;
    }
    return out;
}

#if defined(__AVX2__)
[[gnu::always_inline]] inline I8 gatherTexels(const std::uint8_t* texels, I8 at) {
    return as<I8>(_mm256_i32gather_epi32(reinterpret_cast<const int*>(texels), as<__m256i>(at), 4));
}
#endif

// The 2 x 2 texels each lane blends: top-left, top-right, bottom-left, bottom-right.
template <typename I>
struct Square {
    I p00, p10, p01, p11;
};

// Gathered one texel at a time; top and bottom are the rows' first texel indices.
template <typename I>
[[gnu::always_inline]] inline Square<I> squareTexels(const PictureFrame& f, I top, I bottom, I xa, I xb, I) {
    return {gatherTexels(f.texels, top + xa), gatherTexels(f.texels, top + xb), gatherTexels(f.texels, bottom + xa),
            gatherTexels(f.texels, bottom + xb)};
}

#if defined(__AVX2__)
// Both texels of a row at once: xb is xa + 1 except where x0 lies on the picture's left
// (-1) or right (last) column, where both are that column. Each pair is read from the
// column before the last in the right column's case, so it never leaves the row; pictures
// one texel wide have no pairs and are gathered.
[[gnu::always_inline]] inline Square<I8> squareTexels(const PictureFrame& f, I8 top, I8 bottom, I8 xa, I8 xb, I8 x0) {
    if (f.pictureWidth < 2) return {gatherTexels(f.texels, top + xa), gatherTexels(f.texels, top + xb),
                                    gatherTexels(f.texels, bottom + xa), gatherTexels(f.texels, bottom + xb)};
    const I8 onLast = x0 == f.lastX;
    const I8 onFirst = x0 < 0;
    const I8 pair = xa + onLast;  // a true mask is -1
    const I8 topAt = top + pair;
    const I8 bottomAt = bottom + pair;
    // Through memory: the indices are read back one at a time.
    alignas(32) std::int32_t at[16];
    std::memcpy(at, &topAt, 32);
    std::memcpy(at + 8, &bottomAt, 32);
    const auto pairs = [&f, &at](int lane) {
        const std::uint8_t* first = f.texels + static_cast<std::size_t>(at[lane]) * 4;
        const std::uint8_t* second = f.texels + static_cast<std::size_t>(at[lane + 1]) * 4;
        const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(first));
        return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(second)));
    };
    const I8 t0 = as<I8>(_mm256_set_m128i(pairs(2), pairs(0)));
    const I8 t1 = as<I8>(_mm256_set_m128i(pairs(6), pairs(4)));
    const I8 b0 = as<I8>(_mm256_set_m128i(pairs(10), pairs(8)));
    const I8 b1 = as<I8>(_mm256_set_m128i(pairs(14), pairs(12)));
    const I8 topLeft = __builtin_shufflevector(t0, t1, 0, 2, 4, 6, 8, 10, 12, 14);
    const I8 topRight = __builtin_shufflevector(t0, t1, 1, 3, 5, 7, 9, 11, 13, 15);
    const I8 bottomLeft = __builtin_shufflevector(b0, b1, 0, 2, 4, 6, 8, 10, 12, 14);
    const I8 bottomRight = __builtin_shufflevector(b0, b1, 1, 3, 5, 7, 9, 11, 13, 15);
    return {(topLeft & ~onLast) | (topRight & onLast), (topRight & ~onFirst) | (topLeft & onFirst),
            (bottomLeft & ~onLast) | (bottomRight & onLast), (bottomRight & ~onFirst) | (bottomLeft & onFirst)};
}
#endif

// The first `count` lanes as pixels; a whole group as one fixed-size store.
template <typename I>
[[gnu::always_inline]] inline void storeLanes(std::uint8_t* out, I pixels, int count) {
    if (count == static_cast<int>(sizeof(I) / 4)) {
        std::memcpy(out, &pixels, sizeof(I));
    } else {
        std::memcpy(out, &pixels, static_cast<std::size_t>(count) * 4);
    }
}

// Whether any lane of a mask is set.
[[gnu::always_inline]] inline bool anyLane(I4 mask) {
#if defined(__SSE2__)
    return _mm_movemask_ps(as<__m128>(mask)) != 0;
#else
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
#endif
}

#if defined(__AVX2__)
[[gnu::always_inline]] inline bool anyLane(I8 mask) { return _mm256_movemask_ps(as<__m256>(mask)) != 0; }
#endif

// One colour channel of packed texels, as floats.
template <typename F, typename I, int kShift>
[[gnu::always_inline]] inline F channelOf(I p) {
    return __builtin_convertvector((p >> kShift) & 0xFF, F);
}

// One channel of the bilinear blend of the four texels, rounded, back in its byte's place.
template <typename F, typename I, int kShift>
[[gnu::always_inline]] inline I blended(I p00, I p10, I p01, I p11, F fx, F fy, F gx, F gy) {
    const F top = channelOf<F, I, kShift>(p00) * gx + channelOf<F, I, kShift>(p10) * fx;
    const F bottom = channelOf<F, I, kShift>(p01) * gx + channelOf<F, I, kShift>(p11) * fx;
    return __builtin_convertvector(bottom * fy + top * gy + 0.5f, I) << kShift;
}

// The map picture turned by the frame's turn around the canvas centre, one bilinear sample per
// canvas pixel; every pixel outside the picture is set to opaque black.
// As many neighbouring pixels at a time as F has lanes: every lane does exactly the float
// arithmetic of one pixel, so the picture is the same whatever the lane count or the width.
template <typename F, typename I>
[[gnu::always_inline]] inline void pictureRows(Canvas& canvas, const PictureFrame& f) {
    constexpr int kLanes = static_cast<int>(sizeof(F) / sizeof(float));
    constexpr std::int32_t kBlack = static_cast<std::int32_t>(0xFF000000u);  // opaque black, little-endian RGBA
    // The column terms of the rotation, each product as the per-pixel formula takes it; padded
    // to whole groups with columns that land outside the picture.
    const int groups = (canvas.width + kLanes - 1) / kLanes;
    std::vector<F> cdx(static_cast<std::size_t>(groups));
    std::vector<F> sdx(static_cast<std::size_t>(groups));
    for (int j = 0; j < groups * kLanes; ++j) {
        const float dx = static_cast<float>(j) + 0.5f - 160.0f;
        cdx[static_cast<std::size_t>(j / kLanes)][j % kLanes] = j < canvas.width ? f.c * dx : -1e30f;
        sdx[static_cast<std::size_t>(j / kLanes)][j % kLanes] = j < canvas.width ? -f.s * dx : 0.0f;
    }
    const I zero{};
    const I last = zero + f.lastX;
    const I lastRow = zero + f.lastY;
    const I width = zero + f.pictureWidth;
    for (int i = 0; i < canvas.height; ++i) {
        const float dy = static_cast<float>(i) + 0.5f - 120.0f;
        const float sdy = f.s * dy;
        const float cdy = f.c * dy;
        std::uint8_t* row = canvas.pixels.data() + static_cast<std::size_t>(i) * canvas.width * 4;
        for (int g = 0; g < groups; ++g) {
            F u = ((cdx[static_cast<std::size_t>(g)] - sdy) * f.k + f.v) * 0.5f + 0.5f;
            F t = 0.5f - ((sdx[static_cast<std::size_t>(g)] - cdy) * f.k + f.w) * 0.5f;
            // Written so that non-finite values land outside too.
            const I inside = (u >= 0.0f) & (t >= 0.0f) & (u < 1.0f) & (t < 1.0f);
            std::uint8_t* out = row + static_cast<std::size_t>(g) * kLanes * 4;
            const int count = std::min(kLanes, canvas.width - kLanes * g);
            if (!anyLane(inside)) {
                storeLanes(out, zero + kBlack, count);
                continue;
            }
            // Lanes outside sample at 0 so that every conversion stays in range.
            u = as<F>(as<I>(u) & inside);
            t = as<F>(as<I>(t) & inside);
            const F px = f.pictureW * u - 0.5f;
            const F py = f.pictureH * t - 0.5f;
            // Floor through the truncated integer: exact for these small values.
            const I xt = __builtin_convertvector(px, I);
            const I yt = __builtin_convertvector(py, I);
            const I x0 = xt + (__builtin_convertvector(xt, F) > px);
            const I y0 = yt + (__builtin_convertvector(yt, F) > py);
            const F fx = px - __builtin_convertvector(x0, F);
            const F fy = py - __builtin_convertvector(y0, F);
            const I xa = x0 & (x0 >= zero);
            const I ya = y0 & (y0 >= zero);
            const I x1 = x0 + 1;
            const I y1 = y0 + 1;
            const I xb = (x1 & (x1 <= last)) | (last & (x1 > last));
            const I yb = (y1 & (y1 <= lastRow)) | (lastRow & (y1 > lastRow));
            const auto [p00, p10, p01, p11] = squareTexels(f, ya * width, yb * width, xa, xb, x0);
            const F gx = 1.0f - fx;
            const F gy = 1.0f - fy;
            // The picture's alpha is ignored.
            const I rgb = blended<F, I, 0>(p00, p10, p01, p11, fx, fy, gx, gy) |
                          blended<F, I, 8>(p00, p10, p01, p11, fx, fy, gx, gy) |
                          blended<F, I, 16>(p00, p10, p01, p11, fx, fy, gx, gy) | kBlack;
            storeLanes(out, (rgb & inside) | (kBlack & ~inside), count);
        }
    }
}

}  // namespace
}  // namespace vorel::frontend::lanes
