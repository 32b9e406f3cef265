/*
 * Checks how a head icon fades with distance, how far it floats over its point, and where it lands
 * on a view centred on (200, 120). Expected values come from separate double-precision formulas or
 * worked numbers.
 */
#include "runtime/player/head_icon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using vorel::runtime::headIconAlphaByte;
using vorel::runtime::projectHeadIcon;

TEST(HeadIcon, AlphaFadesInBetweenSixAndTenUnits) {
    struct Case {
        float alpha, distance;
        int expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The product is truncated, not rounded: at distance 8 the fade is 0.5, and 0.5 x 255 = 127.5
    // gives 127. Alpha is held to 0..1, a NaN alpha gives 0, and a NaN distance counts as past the
    // fade.
    const Case cases[] = {
        {1, 5.9f, 0}, {1, 6, 0},     {1, 8, 127},   {1, 10, 255},  {1, 40, 255}, {0.5f, 12, 127},
        {0.5f, 8, 63}, {2, 12, 255}, {-1, 12, 0},   {nan, 12, 0},  {1, nan, 255},
    };
    for (const Case& c : cases) EXPECT_EQ(headIconAlphaByte(c.alpha, c.distance), c.expected) << c.alpha << " " << c.distance;
    // Against the formula in double precision, truncated.
    for (float d = 6; d < 10; d += 0.37f) {
        // The 1e-9 keeps a product that lands just under a whole number from being floored one too
        // low.
        EXPECT_EQ(headIconAlphaByte(0.8f, d), static_cast<int>(std::floor((d - 6.0) * 0.25 * 0.8 * 255 + 1e-9)) ) << d;
    }
}

TEST(HeadIcon, FloatsOverThePointAndProjectsOntoTheTopScreen) {
    EXPECT_EQ(vorel::runtime::headIconPosition({1, 2, 3}, 0.85f), (std::array<float, 3>{1, 4.7f, 3}));

    const float fov = 0.5f;
    const double t = 1 / std::tan(0.25);
    struct Case {
        std::array<float, 3> point;
        float yaw, pitch;
        bool visible;
        double x, y;
    };
    const float quarter = static_cast<float>(M_PI / 2);
    // For (1, 2, 10), t is about 3.916, so x is about 247 and y about 26. Depth 0 is hidden, like
    // a point behind.
    const Case cases[] = {
        {{0, 0, 10}, 0, 0, true, 200, 120},
        {{1, 2, 10}, 0, 0, true, 200 * (1 + t / (5.0 / 3) * 0.1), 120 * (1 - t * 0.2)},
        {{0, 0, -10}, 0, 0, false, 0, 0},
        {{0, 0, 0}, 0, 0, false, 0, 0},
        // Looking along +x: -z is to the right.
        {{10, 0, -1}, quarter, 0, true, 200 * (1 + t / (5.0 / 3) * 0.1), 120},
        // A point straight along a pitched view lands in the middle.
        {{0, static_cast<float>(10 * std::sin(0.3)), static_cast<float>(10 * std::cos(0.3))}, 0, 0.3f, true, 200, 120},
    };
    for (const Case& c : cases) {
        const auto p = projectHeadIcon(c.point, {0, 0, 0}, c.yaw, c.pitch, fov);
        EXPECT_EQ(p.visible, c.visible) << c.point[0] << " " << c.point[2];
        if (!c.visible) continue;
        EXPECT_NEAR(p.screenX, c.x, 1e-3);
        EXPECT_NEAR(p.screenY, c.y, 1e-3);
        // Each visible case lies at depth 10 along the view, so one scale fits them all.
        EXPECT_NEAR(p.scaleY, 120 * t / 10, 1e-3);
        EXPECT_NEAR(p.scaleX, 200 * t / (5.0 / 3) / 10, 1e-3);
    }
}

}  // namespace
