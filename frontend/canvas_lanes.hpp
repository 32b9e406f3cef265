#pragma once

// The canvas's per-pixel blend on vectors of lanes, one pixel per lane, shared by the canvas
// itself and its AVX2 build (canvas_eight.cpp). The two are compiled for different processors,
// so the functions here have internal linkage: each file keeps its own copy.
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace vorel::frontend::lanes {

#if defined(VOREL_CANVAS_EIGHT)
// Whether this processor runs the AVX2 paths; asked once. Defined with the canvas.
bool eightWide();
#endif

// Four float lanes. As RGBA of one pixel every lane does exactly the float arithmetic of one
// channel; as one channel of four pixels, exactly the arithmetic of one pixel.
typedef float F4 __attribute__((vector_size(16)));
typedef std::int32_t I4 __attribute__((vector_size(16)));
typedef std::uint32_t W4 __attribute__((vector_size(16)));

// Two neighbouring tap indices of a scaled draw and the weight of the second.
struct Taps {
    int first = 0;
    int second = 0;
    float fraction = 0.0f;
};

namespace {

// A bit-for-bit reinterpretation. Both files are compiled for different processors, so they
// must not share an out-of-line copy of a library template (an unoptimised build keeps
// std::bit_cast as a function); the built-in has no copy to share.
template <typename To, typename From>
[[gnu::always_inline]] inline To as(const From& value) {
    return __builtin_bit_cast(To, value);
}

// toByte on each lane, for any lane count: below one half (and NaN) 0, from 254.5 up 255.
template <typename F, typename I>
[[gnu::always_inline]] inline I bytesOf(F v) {
    const I kept = as<I>(v) & (v >= 0.5f);
    const I below = as<F>(kept) < 254.5f;
    const I capped = (kept & below) | (as<I>(F{} + 254.5f) & ~below);
    return __builtin_convertvector(as<F>(capped) + 0.5f, I);
}

#if defined(__SSE2__)
[[gnu::always_inline]] inline bool allLanes(I4 mask) {
    return _mm_movemask_ps(as<__m128>(mask)) == 15;
}
#endif

#if defined(__AVX2__)
typedef float F8 __attribute__((vector_size(32)));
typedef std::int32_t I8 __attribute__((vector_size(32)));
typedef std::uint32_t W8 __attribute__((vector_size(32)));

[[gnu::always_inline]] inline bool allLanes(I8 mask) {
    return _mm256_movemask_ps(as<__m256>(mask)) == 255;
}
#endif

#if defined(__SSE2__)
// The blend of neighbouring pixels at once, one per lane: r, g, b, al are their sampled
// channels (before tint and opacity), `dest` the canvas pixels they land on; returns the new
// canvas pixels. Each lane computes exactly what the canvas's single-pixel blend computes for
// its pixel; the paths are selected per lane.
template <typename F, typename I, typename W>
[[gnu::always_inline]] inline W blendLanes(F r, F g, F b, F al, W dest, F4 tint, float opacity) {
    const F a = al / 255.0f * opacity;
    const I live = a > 0.0f;
    const F sr = r * tint[0];
    const F sg = g * tint[1];
    const F sb = b * tint[2];

    const F dr = __builtin_convertvector(as<I>(dest & 255u), F);
    const F dg = __builtin_convertvector(as<I>((dest >> 8) & 255u), F);
    const F db = __builtin_convertvector(as<I>((dest >> 16) & 255u), F);
    const I destAlpha = as<I>(dest >> 24);
    const F da = __builtin_convertvector(destAlpha, F);

    const I opaque = destAlpha == 255;
    const I full = I{} + 255;
    I nr, ng, nb, na;
    if (allLanes(a == 1.0f)) {
        // Both paths below give the source itself: d * 0 + s * 1, divided by m = 1.
        nr = bytesOf<F, I>(sr);
        ng = bytesOf<F, I>(sg);
        nb = bytesOf<F, I>(sb);
        na = full;
    } else {
        // Over an opaque pixel.
        const F keep = 1.0f - a;
        nr = bytesOf<F, I>(dr * keep + sr * a);
        ng = bytesOf<F, I>(dg * keep + sg * a);
        nb = bytesOf<F, I>(db * keep + sb * a);
        na = full;
        if (!allLanes(opaque)) {
            // Over a translucent one.
            const F k = (da / 255.0f) * (1.0f - a);
            const F m = a + k;
            nr = (nr & opaque) | (bytesOf<F, I>((dr * k + sr * a) / m) & ~opaque);
            ng = (ng & opaque) | (bytesOf<F, I>((dg * k + sg * a) / m) & ~opaque);
            nb = (nb & opaque) | (bytesOf<F, I>((db * k + sb * a) / m) & ~opaque);
            na = (na & opaque) | (bytesOf<F, I>(255.0f * m) & ~opaque);
        }
    }
    const W blended =
        as<W>(nr) | as<W>(ng) << 8 | as<W>(nb) << 16 | as<W>(na) << 24;
    return (blended & as<W>(live)) | (dest & ~as<W>(live));
}
#endif

}  // namespace

// The eight-pixel paths of canvas_eight.cpp, built where VOREL_CANVAS_EIGHT is defined and
// called only when the processor has AVX2. Each does a multiple of its step and returns how
// many pixels (or columns) it did; the caller finishes the rest.

// Blends `count` pixels of straight RGBA bytes from `in` onto `out`, eight at a time.
int blendSpanEight(std::uint8_t* out, const std::uint8_t* in, std::int64_t count, F4 tint, float opacity);

// One output row of a scaled draw: pixel k is upper[k] * (1 - fy) + lower[k] * fy (filtered
// source rows, RGBA per entry), blended onto out[k]. Eight at a time.
int blendRowEight(std::uint8_t* out, const F4* upper, const F4* lower, float fy, int count, F4 tint, float opacity);

// The horizontal step of a scaled draw for one source row: values[k] is the mix of the two taps
// of column k. Two columns at a time.
int filterPairs(F4* values, const std::uint8_t* in, const Taps* columns, int count);

}  // namespace vorel::frontend::lanes
