// The canvas's eight-pixel paths, compiled for AVX2 (the canvas calls them only where the
// processor has it). AVX2 alone is asked for, not FMA, so every product and sum is rounded as
// in the narrower paths and the pixels come out the same.
#include "frontend/canvas_lanes.hpp"

#if defined(__AVX2__)
#include <immintrin.h>

namespace vorel::frontend::lanes {
namespace {

void storeEight(std::uint8_t* out, W8 pixels) { std::memcpy(out, &pixels, 32); }

// Pixels 0 and 4 of upper and lower, each mixed as upper * keep + lower * take, in one register:
// pixel 0 in the low half, pixel 4 in the high half, so that an in-lane transpose of four such
// registers gives channel rows in pixel order.
__m256 mixedPair(const F4* upper, const F4* lower, F8 keep, F8 take) {
    const F8 u = as<F8>(_mm256_set_m128(as<__m128>(upper[4]), as<__m128>(upper[0])));
    const F8 l = as<F8>(_mm256_set_m128(as<__m128>(lower[4]), as<__m128>(lower[0])));
    return as<__m256>(u * keep + l * take);
}

}  // namespace

int blendSpanEight(std::uint8_t* out, const std::uint8_t* in, std::int64_t count, F4 tint, float opacity) {
    int k = 0;
    for (; k + 8 <= count; k += 8, in += 32, out += 32) {
        W8 source;
        W8 dest;
        std::memcpy(&source, in, 32);
        std::memcpy(&dest, out, 32);
        const F8 r = __builtin_convertvector(as<I8>(source & 255u), F8);
        const F8 g = __builtin_convertvector(as<I8>((source >> 8) & 255u), F8);
        const F8 b = __builtin_convertvector(as<I8>((source >> 16) & 255u), F8);
        const F8 a = __builtin_convertvector(as<I8>(source >> 24), F8);
        storeEight(out, blendLanes<F8, I8, W8>(r, g, b, a, dest, tint, opacity));
    }
    return k;
}

int blendRowEight(std::uint8_t* out, const F4* upper, const F4* lower, float fy, int count, F4 tint, float opacity) {
    const F8 keep = F8{} + (1.0f - fy);
    const F8 take = F8{} + fy;
    int k = 0;
    for (; k + 8 <= count; k += 8, out += 32) {
        const __m256 p0 = mixedPair(upper + k, lower + k, keep, take);
        const __m256 p1 = mixedPair(upper + k + 1, lower + k + 1, keep, take);
        const __m256 p2 = mixedPair(upper + k + 2, lower + k + 2, keep, take);
        const __m256 p3 = mixedPair(upper + k + 3, lower + k + 3, keep, take);
        const __m256 t0 = _mm256_unpacklo_ps(p0, p1);
        const __m256 t1 = _mm256_unpackhi_ps(p0, p1);
        const __m256 t2 = _mm256_unpacklo_ps(p2, p3);
        const __m256 t3 = _mm256_unpackhi_ps(p2, p3);
        const F8 r = as<F8>(_mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0)));
        const F8 g = as<F8>(_mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2)));
        const F8 b = as<F8>(_mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0)));
        const F8 a = as<F8>(_mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2)));
        W8 dest;
        std::memcpy(&dest, out, 32);
        storeEight(out, blendLanes<F8, I8, W8>(r, g, b, a, dest, tint, opacity));
    }
    return k;
}

int filterPairs(F4* values, const std::uint8_t* in, const Taps* columns, int count) {
    int k = 0;
    for (; k + 2 <= count; k += 2) {
        std::int32_t a0, a1, b0, b1;
        std::memcpy(&a0, in + static_cast<std::size_t>(columns[k].first) * 4, 4);
        std::memcpy(&a1, in + static_cast<std::size_t>(columns[k + 1].first) * 4, 4);
        std::memcpy(&b0, in + static_cast<std::size_t>(columns[k].second) * 4, 4);
        std::memcpy(&b1, in + static_cast<std::size_t>(columns[k + 1].second) * 4, 4);
        const F8 first = as<F8>(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_set_epi32(0, 0, a1, a0))));
        const F8 second = as<F8>(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_set_epi32(0, 0, b1, b0))));
        const float f0 = columns[k].fraction;
        const float f1 = columns[k + 1].fraction;
        const F8 fx = {f0, f0, f0, f0, f1, f1, f1, f1};
        const F8 mixed = first * (1.0f - fx) + second * fx;
        std::memcpy(values + k, &mixed, 32);
    }
    return k;
}

}  // namespace vorel::frontend::lanes
#endif
