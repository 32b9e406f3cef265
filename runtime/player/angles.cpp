/*
 * Computes sine, cosine and arctangent with short polynomials, and converts between radians and
 * 16-bit headings. Sine and cosine share reduce(), which brings the angle to within about pi/4 of
 * a multiple of pi/2; the quadrant then picks the kernel and the sign. The arctangent shrinks its
 * ratio to at most 1/2 and adds back the angle it took off.
 */
#include "runtime/player/angles.hpp"

#include "assets/level.hpp"

#include <bit>
#include <cmath>

namespace vorel::runtime {

namespace {

// The largest float below pi/4.
constexpr float kQuarterPi = 0.78539813f;
// Past this the reduction below loses too much precision.
constexpr float kReductionLimit = 12867.5703125f;
constexpr float kTiny = 1.0f / 4096;

// The angle left after removing quadrant times pi/2, with quadrant in 0..3. The tiny flag is set
// only for inputs that needed no reduction.
struct Reduced {
    float r = 0;
    int quadrant = 0;
    bool tiny = false;
};

// Only for |x| <= kReductionLimit.
Reduced reduce(float x) {
    Reduced out;
    if (std::fabs(x) <= kQuarterPi) {
        out.r = x;
        out.tiny = std::fabs(x) < kTiny;
        return out;
    }
    // The factor is 2/pi, so q is the nearest count of quarter turns. For x = 3 the product is
    // about 1.91, q is 2 and r is about -0.1416.
    const float q = std::nearbyint(x * 0.63661975f);
    // Two's complement keeps q mod 4 for negative q as well.
    out.quadrant = static_cast<int>(q) & 3;
    // pi/2 in four parts, subtracted in order, so the reduced angle stays exact.
    out.r = x - q * 1.5703125f - q * 4.837513e-4f - q * 7.5495336e-8f - q * 2.563344e-12f;
    return out;
}

// An odd polynomial in r, accurate only for the small angles that reduce() leaves; cosKernel() has
// the same limit.
float sinKernel(float r) {
    const float z = r * r;
    return r + (((0.008331979f - 0.00019495636f * z) * z - 0.16666651f) * z) * r;
}

float cosKernel(float r) {
    const float z = r * r;
    return ((-0.0013597823f * z + 0.041656293f) * z - 0.49999896f) * z + 1.0f;
}

// The exponent bias is left in, as it cancels when two results are subtracted.
int exponentOf(float v) {
    return static_cast<int>((std::bit_cast<std::uint32_t>(v) >> 23) & 0xFF);
}

// pi/2, atan(1/2), pi and pi - atan(1/2), each as a high part and a low part.
constexpr float kHalfPiHigh = 1.5703125f, kHalfPiLow = 4.8382679e-4f;
constexpr float kAtanHalfHigh = 0.46362305f, kAtanHalfLow = 2.4562125e-5f;
constexpr float kPiHigh = 3.140625f, kPiLow = 0.0009676536f;
constexpr float kPiLessAtanHalfHigh = 2.677002f, kPiLessAtanHalfLow = 0.00094309147f;

}  // namespace

float gameSin(float radians) {
    // Written as a negated <= so that NaN also goes to the library.
    if (!(std::fabs(radians) <= kReductionLimit)) return std::sin(radians);
    const Reduced a = reduce(radians);
    if (a.tiny) return radians;
    // Odd quadrants swap sine for cosine, and the upper two flip the sign. For 3 radians, quadrant
    // 2 gives -sinKernel(-0.1416), about 0.141.
    const float v = (a.quadrant & 1) ? cosKernel(a.r) : sinKernel(a.r);
    return a.quadrant >= 2 ? -v : v;
}

float gameCos(float radians) {
    if (!(std::fabs(radians) <= kReductionLimit)) return std::cos(radians);
    const Reduced a = reduce(radians);
    // Below 1/4096 the cosine is less than 2^-25 under 1, so 1 is the nearest float.
    if (a.tiny) return 1.0f;
    switch (a.quadrant) {
    case 1: return -sinKernel(a.r);
    case 2: return -cosKernel(a.r);
    case 3: return sinKernel(a.r);
    default: return cosKernel(a.r);
    }
}

float gameAtan2(float y, float x) {
    if (std::isnan(x) || std::isnan(y)) return y + x;
    // After this line both values are finite and non-zero, which the divisions and exponent tests
    // below rely on.
    if (x == 0 || y == 0 || std::isinf(x) || std::isinf(y)) return std::atan2(y, x);

    const int c = exponentOf(y) - exponentOf(x);
    // Here y outweighs x so far that the angle is a quarter turn to float precision. In the
    // opposite case below, the angle is y / x itself, or a half turn when x is negative.
    if (c > 27) return std::signbit(y) ? -(kHalfPiHigh + kHalfPiLow) : kHalfPiHigh + kHalfPiLow;
    if (c < -26) {
        if (x >= 0) return y / x;
        return std::signbit(y) ? -(kPiHigh + kPiLow) : kPiHigh + kPiLow;
    }

    float high = 0, low = 0;
    float t;
    bool swapped = false;
    if (std::fabs(y) > std::fabs(x)) {
        // Turned by a quarter so that |y| <= |x|; the reduced x may be negative, and the
        // formulas for x >= 0 serve it all the same.
        high = y < 0 ? -kHalfPiHigh : kHalfPiHigh;
        low = y < 0 ? -kHalfPiLow : kHalfPiLow;
        // Taken before y is overwritten. For y = 1 and x = 0.5 the turned pair is y = 0.5, x = -1,
        // so t is -0.5 and pi/2 - atan(1/2) gives 1.107.
        const float turnedX = -y;
        y = x;
        x = turnedX;
        swapped = true;
    }
    if (swapped || x >= 0) {
        if (std::fabs(x) >= 2 * std::fabs(y)) {
            t = y / x;
        } else {
            // A ratio above 1/2 has atan(1/2) split off to keep t small. For y = x = 1, t is 0.5 /
            // 1.5 = 1/3, and atan(1/3) + atan(1/2) is pi/4.
            float k;
            if ((y < 0) == (x < 0)) {
                k = 0.5f;
                high += kAtanHalfHigh;
                low += kAtanHalfLow;
            } else {
                k = -0.5f;
                high -= kAtanHalfHigh;
                low -= kAtanHalfLow;
            }
            t = (y - k * x) / (k * y + x);
        }
    } else if (std::fabs(x) >= 2 * std::fabs(y)) {
        t = y / x;
        high = y < 0 ? -kPiHigh : kPiHigh;
        low = y < 0 ? -kPiLow : kPiLow;
    } else {
        // For y = 1 and x = -1, t is -1/3, and adding pi - atan(1/2) gives 3pi/4.
        const float k = y < 0 ? 0.5f : -0.5f;
        t = (y - k * x) / (k * y + x);
        high = y < 0 ? -kPiLessAtanHalfHigh : kPiLessAtanHalfHigh;
        low = y < 0 ? -kPiLessAtanHalfLow : kPiLessAtanHalfLow;
    }
    const float z = t * t;
    const float p = (((-0.056073356f * z + 0.104355924f) * z - 0.14229225f) * z + 0.19998313f) * z - 0.33333325f;
    // The small terms are summed first so that the low part is not rounded away against the high
    // part.
    return ((t * z * p + low) + t) + high;
}

// The heading is signed, so the result lies in about -pi..pi: -16384 gives about -pi/2, not 3pi/2.
float headingRadians(std::int16_t heading) {
    return static_cast<float>(heading) * kRadiansPerHeading;
}

std::uint16_t wrapHeading(int heading) {
    return static_cast<std::uint16_t>(heading);
}

std::uint16_t radiansHeading(float radians) {
    return static_cast<std::uint16_t>(assets::truncatedLowBits(radians * kHeadingsPerRadian, 16));
}

}  // namespace vorel::runtime
