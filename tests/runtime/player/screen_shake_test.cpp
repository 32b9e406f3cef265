/*
 * Runs the screen shake one update at a time and compares its offsets with a model that spends the
 * same random numbers. A start sets amplitudes in tenths, a fade, a lock and a time; each update
 * then writes three offsets and uses up some of that time. The shake and the model have separate
 * generators with the same seed, so they agree only if both draw in the same order and equally
 * often.
 */
#include "runtime/player/screen_shake.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

namespace {

using vorel::runtime::GameRandom;
using vorel::runtime::ScreenShake;

// The model: three draws, each low 16 bits as n / 65536 - 0.5, for z, y and x in that order.
std::array<float, 3> modelOffset(GameRandom& random, const std::array<double, 3>& amplitude, double scale) {
    // The first draw belongs to z, so draws[2] goes with the x amplitude. A draw runs from -0.5 to
    // just below 0.5, so an amplitude of 4.4 shifts by at most 2.2 either way.
    std::array<double, 3> draws{};
    for (double& d : draws) d = static_cast<double>(random.next() % 65536) / 65536.0 - 0.5;
    return {static_cast<float>(draws[2] * amplitude[0] * scale), static_cast<float>(draws[1] * amplitude[1] * scale),
            static_cast<float>(draws[0] * amplitude[2] * scale)};
}

TEST(ScreenShake, OffsetsFollowThreeDrawsAndFade) {
    struct Case {
        std::uint32_t x, y, z;
        bool fade;
        std::array<double, 3> amplitude;
    };
    // 300 & 255 is 44, which gives 4.4; 256 leaves 0, and 511 leaves 255, which gives 25.5.
    const Case cases[] = {
        {300, 20, 5, false, {4.4, 2.0, 0.5}},  // only the low 8 bits count
        {10, 10, 10, true, {1.0, 1.0, 1.0}},
        {255, 256, 511, false, {25.5, 0.0, 25.5}},
    };
    for (const Case& c : cases) {
        ScreenShake shake;
        shake.start(c.x, c.y, c.z, c.fade, false, 0.5f);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(shake.amplitude[a], c.amplitude[a], 1e-5) << c.x;
        GameRandom random(99);
        GameRandom model(99);
        double remaining = 0.5;
        for (int i = 0; i < 20; ++i) {
            // Filled with -1 so that the zeros expected after the end must have been written by
            // update.
            float offset[3] = {-1, -1, -1};
            shake.update(0.05f, random, offset);
            // Ten subtractions of 0.05 may leave a rounding remainder instead of 0, hence the
            // margin.
            if (remaining > 1e-6) {
                // The fade factor uses the time left before this update: 1 at first, then 0.45 /
                // 0.5 = 0.9.
                const auto want = modelOffset(model, c.amplitude, c.fade ? remaining / 0.5 : 1.0);
                for (int a = 0; a < 3; ++a) EXPECT_NEAR(offset[a], want[a], 1e-4) << i << " " << a;
                remaining -= 0.05;
            } else {
                for (int a = 0; a < 3; ++a) EXPECT_EQ(offset[a], 0) << i;
            }
        }
        EXPECT_EQ(random.next(), model.next());  // no draws once it ran out
    }
}

TEST(ScreenShake, LockedShakesStayUntilTheyRunOut) {
    ScreenShake shake;
    GameRandom random(1);
    float offset[3];
    shake.start(10, 10, 10, false, true, 0.1f);
    shake.start(50, 50, 50, false, false, 5);
    EXPECT_FLOAT_EQ(shake.amplitude[0], 1);
    EXPECT_FLOAT_EQ(shake.remaining, 0.1f);
    // Leaves about 0.04 s, so the lock still holds against the next start.
    shake.update(0.06f, random, offset);
    shake.start(50, 50, 50, false, false, 5);
    EXPECT_FLOAT_EQ(shake.amplitude[0], 1);
    shake.update(0.06f, random, offset);  // now run out, its time below zero
    EXPECT_FALSE(shake.running());
    shake.start(50, 50, 50, false, false, 5);
    EXPECT_FLOAT_EQ(shake.amplitude[0], 5);
    EXPECT_FALSE(shake.locked);
    // An unlocked shake is replaced by any start.
    shake.start(20, 20, 20, true, false, 1);
    EXPECT_FLOAT_EQ(shake.amplitude[0], 2);
    EXPECT_EQ(shake.fadeTotal, 1);
}

TEST(ScreenShake, ScriptAmplitudesCutSaturating) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(vorel::runtime::shakeTenths(12.7f), 12u);
    EXPECT_EQ(vorel::runtime::shakeTenths(nan), 0u);
    EXPECT_EQ(vorel::runtime::shakeTenths(1e20f), 0x7FFFFFFFu);
    EXPECT_EQ(vorel::runtime::shakeTenths(-1e20f) & 0xFFu, 0u);
    // -1 keeps 255 in its low byte, which a start would turn into 25.5.
    EXPECT_EQ(vorel::runtime::shakeTenths(-1) & 0xFFu, 0xFFu);
    // A NaN time never shakes.
    ScreenShake shake;
    GameRandom random(3);
    shake.start(10, 10, 10, true, true, nan);
    float offset[3] = {1, 1, 1};
    shake.update(0.1f, random, offset);
    EXPECT_EQ(offset[0], 0);
    EXPECT_FALSE(shake.running());
}

}  // namespace
