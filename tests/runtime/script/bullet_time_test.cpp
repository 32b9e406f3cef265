/*
 * Exercises the slow-motion state, partly through a script run in a ScriptWorld and partly through
 * direct calls. A successful set queues sounds and starts a ramp of the time scale; update moves
 * the scale and returns true in the update that completes the ramp. The take calls hand over what
 * has piled up and clear it, so each sound check sees what was queued since the previous take. The
 * last test also covers the free functions that choose mode numbers and scale counts.
 */
#include "runtime/script/bullet_time.hpp"

#include "tests/runtime/script/script_fixture.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace vorel;
using namespace vorel::testsupport;
using runtime::BulletTimeSound;
using runtime::BulletTimeSystem;

// (stop, sound, seconds, voices) for comparing queues.
using SoundRow = std::tuple<bool, int, float, int>;
std::vector<SoundRow> rows(const std::vector<BulletTimeSound>& sounds) {
    std::vector<SoundRow> out;
    for (const auto& s : sounds) out.emplace_back(s.stop, s.soundId, s.fadeSeconds, s.voices);
    return out;
}

TEST(BulletTime, SlowingRampsDownAndTheReturnRampEndsIt) {
    ScriptWorld world(singleScriptLevel({scriptCall("bullettime", {"0.25", "1", "0"})}));
    world.runner.start("s");
    BulletTimeSystem& bt = world.runner.bulletTime;
    EXPECT_EQ(rows(bt.takeSounds()), (std::vector<SoundRow>{{false, 0, 0, 1}, {false, 97, 0, 0}}));
    // Linear from 1 toward 0.25 over 1 s: 1 - 0.75 t.
    const float expected[] = {0.8125f, 0.625f, 0.4375f, 0.25f};
    for (int i = 0; i < 4; ++i) {
        // The ramp lasts 1 s, so four quarter-second steps complete it and true comes back at i ==
        // 3 alone.
        EXPECT_EQ(bt.update(0.25f, false), i == 3) << i;
        EXPECT_FLOAT_EQ(bt.scale, expected[i]) << i;
    }
    EXPECT_FALSE(bt.update(0.25f, false));  // holds at the target, reported once
    EXPECT_FLOAT_EQ(bt.scale, 0.25f);
    EXPECT_TRUE(bt.active);
    // While both slow-motion sounds are silent the loop restarts every update.
    bt.update(0.25f, true);
    // The updates before this one passed false and queued nothing, and the first take removed the
    // start sounds, so a single restart of the loop is left.
    EXPECT_EQ(rows(bt.takeSounds()), (std::vector<SoundRow>{{false, 98, 0, 0}}));

    // The way back starts from the scale reached, 0.25, so half of the 0.5 s ramp gives 0.25 +
    // 0.75 / 2 = 0.625.
    EXPECT_TRUE(bt.set(1, 0.5f, false, std::nullopt));
    EXPECT_EQ(rows(bt.takeSounds()),
              (std::vector<SoundRow>{{true, 97, 0.5f, 0}, {true, 98, 0.5f, 0}, {false, 0, 0, 2}, {false, 99, 0, 0}}));
    EXPECT_EQ(bt.takeModeCall(), 0u);  // no slowing mode was given
    EXPECT_TRUE(bt.takeRestoreObjectRequest());
    EXPECT_FALSE(bt.update(0.25f, true));
    EXPECT_FLOAT_EQ(bt.scale, 0.625f);
    EXPECT_TRUE(bt.update(0.25f, true));
    EXPECT_FLOAT_EQ(bt.scale, 1.0f);
    EXPECT_FALSE(bt.update(0.25f, true));
    EXPECT_FALSE(bt.active);
    EXPECT_TRUE(bt.takeSounds().empty());  // no loop sound on the way back
}

TEST(BulletTime, RefusedRequestsChangeNothing) {
    BulletTimeSystem bt;
    EXPECT_FALSE(bt.set(1, 1, false, std::nullopt));  // nothing to restore
    EXPECT_FALSE(bt.set(std::numeric_limits<float>::quiet_NaN(), 1, true, std::nullopt));
    EXPECT_TRUE(bt.sounds.empty());
    EXPECT_FALSE(bt.active);
    ASSERT_TRUE(bt.set(0.5f, 1, false, std::nullopt));
    ASSERT_TRUE(bt.set(1, 1, false, std::nullopt));
    // Drains the sounds of the two accepted calls, so that the empty queue below proves the
    // refused call added none.
    bt.takeSounds();
    EXPECT_FALSE(bt.set(1, 1, false, std::nullopt));  // a second ramp back
    EXPECT_TRUE(bt.sounds.empty());

    // A script's NaN target is refused the same way.
    ScriptWorld world(singleScriptLevel({scriptCall("=+", {"nan", "0", "/", "0"}),
                                         scriptCall("bullettime", {"nan", "1", "0"}),
                                         scriptCall("bullettime", {"0.5", "1"})}));
    world.runner.start("s");
    EXPECT_FALSE(world.runner.bulletTime.active);
    EXPECT_TRUE(world.runner.bulletTime.takeSounds().empty());
}

TEST(BulletTime, BadDurationsCountAsAnInstantRamp) {
    const float durations[] = {std::numeric_limits<float>::quiet_NaN(), -2.0f, 0.0f};
    // Results are compared exactly here because an instant ramp must land on its target, not near
    // it.
    for (const float d : durations) {
        BulletTimeSystem bt;
        ASSERT_TRUE(bt.set(0.5f, d, false, std::nullopt));
        EXPECT_EQ(bt.duration, 0.0f) << d;
        EXPECT_TRUE(bt.update(0, false)) << d;  // even an update of no time ends it
        EXPECT_EQ(bt.scale, 0.5f) << d;
        bt.set(1, d, false, std::nullopt);
        EXPECT_TRUE(bt.update(1.0f / 30, false));
        EXPECT_EQ(bt.scale, 1.0f);
        EXPECT_FALSE(bt.active);
    }
}

TEST(BulletTime, ModesAndCounts) {
    // A mode of 3 comes through when the first flag is set; with that flag off, or with no mode
    // given, the result is 255, which the table below maps to mode call 0.
    EXPECT_EQ(runtime::bulletTimeSlowingMode(true, true, 3), 3u);
    EXPECT_EQ(runtime::bulletTimeSlowingMode(false, true, 3), 255u);
    EXPECT_EQ(runtime::bulletTimeSlowingMode(true, true, std::nullopt), 255u);
    const std::pair<int, int> calls[] = {{3, 2}, {0, 1}, {4, 1}, {1, 0}, {255, 0}};
    for (const auto& [mode, call] : calls) {
        EXPECT_EQ(runtime::bulletTimeModeCall(static_cast<std::uint8_t>(mode)), call);
    }
    BulletTimeSystem bt;
    // The slowing mode 3 is remembered until the return, where it becomes call 2 as in the table
    // above; taking it leaves 0.
    bt.set(0.5f, 1, true, 3);
    bt.set(1, 1, false, std::nullopt);
    EXPECT_EQ(bt.takeModeCall(), 2u);
    EXPECT_EQ(bt.takeModeCall(), 0u);
    EXPECT_TRUE(runtime::bulletTimeRestoreRunsNamedObject(true, 3));
    EXPECT_FALSE(runtime::bulletTimeRestoreRunsNamedObject(true, 2));

    struct Case {
        std::int32_t count;
        float scale;
        std::int32_t expected;
        std::uint32_t flags;
    };
    // -7 x 0.3 = -2.1 must give -2, where rounding down would give -3. 2000000000 x 4 does not fit
    // and stops at INT32_MAX, and a NaN scale gives 0. The flag value 4 appears in the cases whose
    // scale is not 1.
    const Case cases[] = {{100, 0.5f, 50, 4}, {100, 1.0f, 100, 0}, {7, 0.3f, 2, 4}, {-7, 0.3f, -2, 4},
                          {2000000000, 4.0f, INT32_MAX, 4}, {5, std::numeric_limits<float>::quiet_NaN(), 0, 4}};
    for (const Case& c : cases) {
        runtime::ScaledCountRecord record{0, c.count};
        EXPECT_TRUE(runtime::applyTimeScaleToCount(record, c.scale));
        EXPECT_EQ(record.count, c.expected) << c.count << " " << c.scale;
        EXPECT_EQ(record.flags, c.flags);
    }
    // The return ramp begun above has had no update, so stop itself must put the scale back to 1.
    bt.stop();
    EXPECT_EQ(bt.scale, 1.0f);
    EXPECT_FALSE(bt.active);
}

}  // namespace
