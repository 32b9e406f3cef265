/*
 * Takes the player's whistle through one whole cycle and then through presses it must refuse. One
 * input is held unchanged across repeated updates, while the whistle keeps its own active state
 * and the stop object receives the time until which traffic waits. A second generator with the
 * same seed predicts the random part of that time.
 */
#include "runtime/traffic/cop_whistle.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace vorel::runtime;

TEST(PlayerCopWhistle, StartsTheTrafficStopAndEndsAfterItsDuration) {
    PlayerCopWhistle whistle;
    whistle.duration = 30;
    TrafficWhistleStop stop;
    GameRandom random(77);
    GameRandom oracle(77);
    PlayerCopWhistleInput press;
    press.buttons = 1u << 19;
    press.playerState = 1;
    press.triggerHeld = 1;
    press.clock = 500;
    const CopWhistleStep first = whistle.update(press, stop, random);
    EXPECT_TRUE(first.started);
    ASSERT_TRUE(first.animation.has_value());
    EXPECT_EQ(first.animation->clip, 709u);
    // The stop runs 120 ticks plus one draw modulo 60 past the clock, so from 500 it ends between
    // 620 and 679.
    EXPECT_EQ(stop.until, 500u + 120u + oracle.next() % 60u);
    int quiet = 0;
    for (;;) {
        const CopWhistleStep step = whistle.update(press, stop, random);
        ASSERT_FALSE(step.started);
        if (step.ended) break;
        ++quiet;
        ASSERT_LT(quiet, 100);
    }
    // With duration 30, 29 silent updates pass and the 30th reports the end.
    EXPECT_EQ(quiet, 29);
    EXPECT_FALSE(whistle.active);

    struct Case {
        const char* name;
        std::function<void(PlayerCopWhistleInput&)> change;
    };
    const Case refusals[] = {
        {"no button", [](auto& in) { in.buttons = 1u << 18; }},
        {"busy", [](auto& in) { in.playerState = 2; }},
        {"trigger released", [](auto& in) { in.triggerHeld = 0; }},
        {"carrying", [](auto& in) { in.carrying = 1; }},
    };
    for (const Case& c : refusals) {
        PlayerCopWhistle idle;
        TrafficWhistleStop untouched;
        PlayerCopWhistleInput input = press;
        c.change(input);
        EXPECT_FALSE(idle.update(input, untouched, random).started) << c.name;
        EXPECT_EQ(untouched.until, 0u) << c.name;
    }
    EXPECT_FALSE(copWhistleRequested({true, 1, 1, 0, 2}));
    EXPECT_EQ(gameClockAfter(1234), 1234u);
}

}  // namespace
