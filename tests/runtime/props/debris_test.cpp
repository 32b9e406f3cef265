#include "runtime/props/debris.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using vorel::runtime::debrisColourOf;

TEST(DebrisColour, PacksIntegerPartsWithOpaqueAlpha) {
    struct Case {
        float r, g, b;
        std::uint32_t expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {255, 0, 255, 0xFFFF00FFu},           // the "no second colour" marker, red low
        {255, 255, 255, 0xFFFFFFFFu},
        {12.9f, 0.5f, 200.99f, 0xFFC8000Cu},  // integer parts, not rounding
        {256, 257, -1, 0xFFFF0100u},          // low byte of the integer part
        {nan, inf, -inf, 0xFF000000u},        // nothing undefined reaches a conversion
    };
    for (const Case& c : cases) {
        EXPECT_EQ(debrisColourOf({c.r, c.g, c.b}), c.expected) << c.r << ' ' << c.g << ' ' << c.b;
    }
}

}  // namespace
