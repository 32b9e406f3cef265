#include "runtime/script/animation_slots.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using vorel::runtime::AnimationClipInfo;
using vorel::runtime::AnimationSlots;
using vorel::runtime::GameRandom;
using vorel::runtime::NpcIdle;

AnimationClipInfo clip(std::uint32_t id, std::uint16_t length, std::uint16_t fps, bool loops) {
    return {id, length, fps, loops};
}

struct PositionCase {
    const char* what;
    std::uint32_t mode;
    std::uint16_t length;
    std::uint16_t fps;
    bool loops;
    std::int64_t tick;
    float frame;
    bool ended;
    std::uint32_t passes;
};

// Expected frames worked out by hand: frames = tick / 3000 * fps, then the mode's rule.
TEST(AnimationSlots, PositionsFollowEachModesRule) {
    const PositionCase cases[] = {
        {"once, halfway", 0, 20, 30, false, 1000, 10.0f, false, 0},
        {"once, at the end", 0, 20, 30, false, 2000, 20.0f, true, 0},
        {"once, long after", 0, 20, 30, false, 900000, 20.0f, true, 0},
        {"wrapped loop, on the wrap frame", 1, 9, 30, false, 3000, 10.0f, false, 2},
        {"wrapped loop, into the third pass", 1, 9, 30, false, 3300, 3.0f, false, 3},
        // A clip that loops by itself wraps too, over its own span.
        {"own loop, on the wrap frame", 1, 30, 30, true, 3000, 30.0f, false, 0},
        {"own loop, into the second pass", 1, 30, 30, true, 3100, 1.0f, false, 1},
        {"backward, at the start", 2, 10, 10, false, 0, 10.0f, false, 0},
        {"backward, at the first frame", 2, 10, 10, false, 3000, 0.0f, false, 0},
        {"backward, past the first frame", 2, 10, 10, false, 3300, 0.0f, true, 0},
        {"ping-pong, coming back", 3, 10, 30, false, 1200, 8.0f, false, 0},
        {"ping-pong, second pass", 3, 10, 30, false, 2500, 5.0f, false, 1},
        {"free running", 4, 10, 30, false, 6000, 60.0f, false, 0},
        {"loop backward", 5, 9, 30, false, 600, 4.0f, false, 0},
    };
    for (const PositionCase& c : cases) {
        AnimationSlots slots;
        slots.start(clip(1, c.length, c.fps, c.loops), c.mode, 0, 0xFFFF, 1.0f, 0.1f, 0);
        const auto p = slots.position(0, c.tick, 0);
        EXPECT_FLOAT_EQ(p.frame, c.frame) << c.what;
        EXPECT_EQ(p.ended, c.ended) << c.what;
        EXPECT_EQ(p.loops, c.passes) << c.what;
    }
}

TEST(AnimationSlots, OneShotEndsAsKindStoppedAndLoopsGetTheWrapFrame) {
    AnimationSlots once;
    once.start(clip(1, 20, 30, false), 0, 0, 0xFFFF, 1.0f, 0.1f, 0);
    EXPECT_EQ(once.kind(1000), 0u);
    EXPECT_EQ(once.kind(2000), 6u);
    EXPECT_EQ(once.slots[0].mode, 0u);  // the stored mode stays

    AnimationSlots loop;
    loop.start(clip(1, 9, 30, false), 1, 0, 0xFFFF, 1.0f, 0.1f, 0);
    EXPECT_EQ(loop.slots[0].endFrame, 10);
    EXPECT_TRUE(loop.slots[0].wraps);
    // Only modes 1 and 5 given exactly get the extension: 9 keeps bits 0..2 = 1 but is not 1.
    AnimationSlots nine;
    nine.start(clip(1, 9, 30, false), 9, 0, 0xFFFF, 1.0f, 0.1f, 0);
    EXPECT_EQ(nine.slots[0].mode, 1u);
    EXPECT_EQ(nine.slots[0].endFrame, 9);
    EXPECT_FALSE(nine.slots[0].wraps);
}

TEST(AnimationSlots, FifthStartDropsTheOldestAndSerialsCount) {
    AnimationSlots slots;
    for (std::uint32_t id = 1; id <= 5; ++id) slots.start(clip(id, 10, 30, false), 0, 0, 0xFFFF, 1, 0.1f, id);
    EXPECT_EQ(slots.count, 4u);
    EXPECT_EQ(slots.slots[0].clipId, 5u);
    EXPECT_EQ(slots.slots[3].clipId, 2u);
    EXPECT_EQ(slots.slots[0].serial, 5u);
    // The counter stays below 2^31.
    slots.serialCounter = 0x7FFFFFFF;
    EXPECT_EQ(slots.start(clip(9, 10, 30, false), 0, 0, 0xFFFF, 1, 0.1f, 0).serial, 0u);
}

TEST(AnimationSlots, PauseStopAndOffsetMoveTheClock) {
    AnimationSlots slots;
    slots.start(clip(1, 30, 30, false), 0, 0, 0xFFFF, 1.0f, 0.1f, 0);
    slots.pause(true, 100);
    slots.pause(true, 200);  // the first hold tick stays
    EXPECT_EQ(slots.slots[0].holdTick, 100);
    EXPECT_FLOAT_EQ(slots.position(0, 5000, 0).frame, 1.0f);
    slots.pause(false, 400);
    EXPECT_EQ(slots.slots[0].startTick, 300);
    EXPECT_EQ(slots.slots[0].holdTick, -1);

    slots.setOffset(5, 1000);
    EXPECT_EQ(slots.slots[0].startTick, 500);  // 5 frames at 30 fps are 500 ticks

    slots.stop(1300);  // frame 8 now
    EXPECT_EQ(slots.kind(99999), 6u);
    EXPECT_FLOAT_EQ(slots.position(0, 99999, 0).frame, 8.0f);
    EXPECT_TRUE(slots.position(0, 99999, 0).ended);
    // A stopped clip shows the frame asked for.
    slots.setOffset(12, 2000);
    EXPECT_FLOAT_EQ(slots.position(0, 2000, 0).frame, 12.0f);
    // A new start leaves the stopped clip behind.
    slots.start(clip(2, 30, 30, false), 0, 0, 0xFFFF, 1.0f, 0.1f, 3000);
    EXPECT_EQ(slots.kind(3000), 0u);
}

TEST(AnimationSlots, NearEndByMode) {
    AnimationSlots none;
    EXPECT_TRUE(none.currentNearEnd(0));
    EXPECT_EQ(none.kind(0), 6u);

    AnimationSlots own;  // a clip that loops by itself: near its end from frame 29 until it wraps
    own.start(clip(1, 30, 30, true), 1, 0, 0xFFFF, 1.0f, 0.1f, 0);
    EXPECT_FALSE(own.currentNearEnd(2800));  // frame 28
    EXPECT_TRUE(own.currentNearEnd(2900));   // frame 29
    EXPECT_TRUE(own.currentNearEnd(3050));   // frame 30.5, the wrap frame
    EXPECT_FALSE(own.currentNearEnd(3100));  // frame 1 of the next pass

    AnimationSlots pingPong;
    pingPong.start(clip(1, 10, 30, false), 3, 0, 0xFFFF, 1.0f, 0.1f, 0);
    EXPECT_FALSE(pingPong.currentNearEnd(1000));

    AnimationSlots once;
    once.start(clip(1, 10, 30, false), 0, 0, 0xFFFF, 1.0f, 0.1f, 0);
    EXPECT_FALSE(once.currentNearEnd(900));
    EXPECT_TRUE(once.currentNearEnd(1000));
}

// NaN speeds, infinite speeds and clocks at the ends of 64 bits never reach an undefined
// conversion (the sanitizer build checks) and give answers in range.
TEST(AnimationSlots, BadSpeedsAndExtremeTicksStayDefined) {
    const float speeds[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 0.0f, -3.0f, 1e30f};
    const std::int64_t ticks[] = {INT64_MIN, INT64_MAX, 0, -1, 4294967296LL * 3000};
    for (std::uint32_t mode = 0; mode < 8; ++mode) {
        for (const float speed : speeds) {
            for (const std::int64_t start : ticks) {
                for (const std::int64_t now : ticks) {
                    AnimationSlots slots;
                    slots.start(clip(1, 20, 30, mode == 1), mode, 0, 0xFFFF, speed, 0.1f, start);
                    const auto p = slots.position(0, now, -7);
                    EXPECT_LE(p.loops, 0x7FFFFFFFu);
                    (void)slots.kind(now);
                    (void)slots.currentNearEnd(now);
                    slots.setOffset(std::numeric_limits<float>::quiet_NaN(), now);
                    slots.setOffset(1e30f, now);
                    slots.pause(true, now);
                    slots.pause(false, start);
                    slots.stop(now);
                    (void)slots.position(0, now, INT32_MAX);
                }
            }
        }
    }
    // A NaN speed in a one-shot mode shows the first frame.
    AnimationSlots slots;
    slots.start(clip(1, 20, 30, false), 0, 0, 0xFFFF, std::numeric_limits<float>::quiet_NaN(), 0.1f, 0);
    EXPECT_EQ(slots.position(0, 1000, 0).frame, 0.0f);
}

TEST(AnimationSlots, EmptyAndReversedRanges) {
    AnimationSlots empty;
    empty.start(clip(1, 0, 30, false), 0, 0, 0xFFFF, 1.0f, 0.1f, 0);
    EXPECT_TRUE(empty.position(0, 500, 0).ended);
    EXPECT_EQ(empty.position(0, 500, 0).frame, 0.0f);
    // A one-frame clip looped gets a wrap frame and is as empty.
    AnimationSlots one;
    one.start(clip(1, 0, 30, false), 1, 0, 0xFFFF, 1.0f, 0.1f, 0);
    EXPECT_TRUE(one.position(0, 500, 0).ended);
    // An end before the start is a huge span: the clip plays on without ending.
    AnimationSlots reversed;
    reversed.start(clip(1, 20, 30, false), 0, 10, 5, 1.0f, 0.1f, 0);
    EXPECT_FALSE(reversed.position(0, 3000, 0).ended);
    EXPECT_FLOAT_EQ(reversed.position(0, 3000, 0).frame, 40.0f);
}

TEST(NpcIdle, WaitsOneUpdateAfterAScriptClipThenPicksByBitTwo) {
    AnimationSlots slots;
    slots.start(clip(7, 10, 30, false), 0, 0, 0xFFFF, 1.0f, 0.1f, 0);
    NpcIdle idle;
    idle.held = true;
    GameRandom random(1234);
    GameRandom oracle(1234);
    const AnimationClipInfo first = clip(100, 30, 30, false);
    const AnimationClipInfo second = clip(200, 30, 30, false);
    EXPECT_FALSE(idle.update(slots, 500, random, first, second));  // the script clip still plays
    EXPECT_TRUE(idle.held);
    EXPECT_FALSE(idle.update(slots, 1000, random, first, second));  // it ended: no idle yet
    EXPECT_FALSE(idle.held);
    EXPECT_TRUE(idle.update(slots, 1100, random, first, second));
    const bool expectSecond = (oracle.next() & 4u) != 0;
    EXPECT_EQ(slots.slots[0].clipId, expectSecond ? 200u : 100u);
    EXPECT_EQ(idle.second, expectSecond);
    EXPECT_TRUE(idle.started);
    EXPECT_EQ(slots.slots[0].mode, 0u);
    EXPECT_FLOAT_EQ(slots.slots[0].transitionSeconds, 0.1f);
    EXPECT_FALSE(idle.update(slots, 1200, random, first, second));  // the idle plays
}

}  // namespace
