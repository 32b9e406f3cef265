/*
 * Compares the game's sine, cosine and arc tangent with the standard library and checks the
 * conversion between radians and 16-bit headings. Ordinary inputs are swept and held to a small
 * tolerance against double results. Exact comparisons cover inputs with a prescribed answer, such
 * as zeros and far values, while infinities and NaN get cases of their own.
 */
#include "runtime/player/angles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using vorel::runtime::gameAtan2;
using vorel::runtime::gameCos;
using vorel::runtime::gameSin;

TEST(GameTrigonometry, ExactAtZeroAndTinyInputsPassThrough) {
    EXPECT_EQ(gameSin(0.0f), 0.0f);
    EXPECT_EQ(gameCos(0.0f), 1.0f);
    // For tiny angles the sine is the input itself, bit for bit, and the cosine exactly 1, so the
    // comparison allows no tolerance.
    EXPECT_EQ(gameSin(1e-4f), 1e-4f);
    EXPECT_EQ(gameSin(-2e-4f), -2e-4f);
    EXPECT_EQ(gameCos(2e-4f), 1.0f);
}

TEST(GameTrigonometry, SineAndCosineFollowTheLibraryInEveryQuadrant) {
    // Every float step of 1/2048 across [-100, 100]: all quadrants, many times round.
    double worstSin = 0, worstCos = 0;
    for (int i = -204800; i <= 204800; ++i) {
        // Dividing by a power of two is exact for integers of this size, so the double reference
        // sees the very same angle and the difference is purely the function's own error.
        const float x = static_cast<float>(i) / 2048;
        worstSin = std::max(worstSin, std::abs(gameSin(x) - std::sin(static_cast<double>(x))));
        worstCos = std::max(worstCos, std::abs(gameCos(x) - std::cos(static_cast<double>(x))));
    }
    EXPECT_LT(worstSin, 2e-7);
    EXPECT_LT(worstCos, 2e-7);
    // Points just around the quadrant boundaries.
    for (int q = -60; q <= 60; ++q) {
        // Steps of π/4 cover the multiples of π/2 as well as the points halfway between, out to
        // 15π. The neighbouring floats on each side catch a wrong choice of quadrant that the even
        // sweep could step over.
        const double b = q * std::numbers::pi / 4;
        for (const float x : {std::nextafter(static_cast<float>(b), -1e9f), static_cast<float>(b),
                              std::nextafter(static_cast<float>(b), 1e9f)}) {
            EXPECT_NEAR(gameSin(x), std::sin(static_cast<double>(x)), 2e-7) << x;
            EXPECT_NEAR(gameCos(x), std::cos(static_cast<double>(x)), 2e-7) << x;
        }
    }
}

TEST(GameTrigonometry, FarAndNonFiniteInputsUseTheLibrary) {
    // Beyond the switch the results must equal the library's float versions exactly. 12867.5 below
    // is still on the near side and gets a tolerance ten times wider than the sweep.
    for (const float x : {12867.6f, -20000.5f, 1e9f}) {
        EXPECT_EQ(gameSin(x), std::sin(x)) << x;
        EXPECT_EQ(gameCos(x), std::cos(x)) << x;
    }
    EXPECT_NEAR(gameSin(12867.5f), std::sin(12867.5), 2e-6);
    EXPECT_TRUE(std::isnan(gameSin(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(gameCos(std::numeric_limits<float>::infinity())));
}

TEST(GameTrigonometry, ArcTangentInEveryQuadrant) {
    double worst = 0;
    for (int i = -100; i <= 100; ++i) {
        for (int j = -100; j <= 100; ++j) {
            const float y = static_cast<float>(i) * 0.73f, x = static_cast<float>(j) * 0.91f;
            // The axes are left out here because they have exact expected values, which the tests
            // below check.
            if (x == 0 || y == 0) continue;
            worst = std::max(worst, std::abs(gameAtan2(y, x) - std::atan2(static_cast<double>(y), x)));
        }
    }
    EXPECT_LT(worst, 2e-7);
    // Around the switch points of the reduction: |y| = |x|, |x| = 2|y|, and far apart.
    for (const float s : {1.0f, -1.0f}) {
        // With y = r × s and x = ±s, the two signs of s reach all four quadrants for each ratio.
        // 0.4999 and 1.0001 lie just beside a switch point, 3e-9 and 4e8 are the far apart ones.
        for (const float r : {1.0f, 0.5f, 2.0f, 0.4999f, 1.0001f, 3e-9f, 4e8f}) {
            for (const float x : {s, -s}) {
                const float y = r * s;
                EXPECT_NEAR(gameAtan2(y, x), std::atan2(static_cast<double>(y), x), 2e-7) << y << "," << x;
            }
        }
    }
    EXPECT_NEAR(gameAtan2(3, -1), 1.8925469f, 1e-7);
    EXPECT_FLOAT_EQ(gameAtan2(1, 0), static_cast<float>(std::numbers::pi / 2));
}

TEST(GameTrigonometry, ArcTangentOfZerosInfinitiesAndNaN) {
    const float inf = std::numeric_limits<float>::infinity();
    const float pi = static_cast<float>(std::numbers::pi);
    struct Case {
        float y, x, want;
    };
    // With both arguments infinite the quotient y / x would be NaN, so the diagonal angles need
    // handling of their own. The sign of a zero y also matters: with x = -1 it chooses between π
    // and -π.
    const Case cases[] = {
        {0.0f, 1, 0.0f},     {-0.0f, 1, -0.0f},   {0.0f, -1, pi},        {-0.0f, -1, -pi},
        {2, 0, pi / 2},      {-2, 0, -pi / 2},    {inf, 3, pi / 2},      {1, inf, 0},
        {1, -inf, pi},       {-1, -inf, -pi},     {inf, inf, pi / 4},    {-inf, -inf, -3 * pi / 4},
    };
    for (const Case& c : cases) {
        const float got = gameAtan2(c.y, c.x);
        EXPECT_FLOAT_EQ(got, c.want) << c.y << "," << c.x;
        // 0.0 and -0.0 compare equal, so the sign bit has to be checked separately.
        EXPECT_EQ(std::signbit(got), std::signbit(c.want)) << c.y << "," << c.x;
    }
    EXPECT_TRUE(std::isnan(gameAtan2(std::numeric_limits<float>::quiet_NaN(), 1)));
    EXPECT_TRUE(std::isnan(gameAtan2(1, std::numeric_limits<float>::quiet_NaN())));
}

// A full turn is 65536 units. headingRadians keeps the sign of its input, so -32768 gives -π and
// not π, whereas wrapHeading brings values into 0 to 65535.
TEST(Headings, RadiansAndWrapping) {
    EXPECT_NEAR(vorel::runtime::headingRadians(16384), std::numbers::pi / 2, 2e-6);
    EXPECT_NEAR(vorel::runtime::headingRadians(-32768), -std::numbers::pi, 4e-6);
    EXPECT_EQ(vorel::runtime::headingRadians(0), 0.0f);
    EXPECT_EQ(vorel::runtime::wrapHeading(65536 + 5), 5);
    EXPECT_EQ(vorel::runtime::wrapHeading(-1), 65535);
    struct Case {
        float radians;
        std::uint16_t heading;
    };
    // One radian is 65536 / 2π, about 10430.38 units. The fraction is cut toward zero before
    // wrapping: -0.5 gives -5215.189, then -5215, then 65536 - 5215 = 60321. Rounding down first
    // would give 60320.
    const Case cases[] = {
        {0.5f, 5215},   // 5215.189 cut
        {-0.5f, 60321},  // -5215 wrapped
        {5.0f, 52151},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 0},
        {1e30f, 0},  // a float this large is a multiple of 65536
    };
    for (const Case& c : cases) EXPECT_EQ(vorel::runtime::radiansHeading(c.radians), c.heading) << c.radians;
}

}  // namespace
