// Lever use: the pull's clip, its timing from the action track, the use spot of a lever model,
// the walk to it and the pull with its turns and its hold.
#include "runtime/interactions/lever_use.hpp"

#include "runtime/player/angles.hpp"
#include "tests/support/anim_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

constexpr float kDt = 1.0f / 30;
constexpr std::uint32_t kActionTrack = 0x98D31B7E;

TEST(LeverUse, SwitchClipByLeverType) {
    EXPECT_EQ(leverSwitchClip(6, 12), 185);
    EXPECT_EQ(leverSwitchClip(7, 12), 191);
    EXPECT_EQ(leverSwitchClip(0, 188), 188);
    for (int other : {1, 2, 5, 8, -1}) EXPECT_EQ(leverSwitchClip(other, 188), 0) << other;
}

TEST(LeverUse, ClipTimingFindsTheFirstRiseOfMoreThanAHalf) {
    struct Case {
        const char* what;
        std::uint32_t rateIndex;
        std::vector<ts::SubAnimationSpec> subs;
        float length, action;
    };
    const auto sub = [](std::vector<vorel::assets::AnimTrack> tracks) {
        ts::SubAnimationSpec s;
        s.tracks = std::move(tracks);
        return s;
    };
    const Case cases[] = {
        {"a rise at 0.4", 1, {sub({ts::stepTrack(kActionTrack, {{0, 0}, {0.4f, 1}})})}, 1.0f, 0.4f},
        // A rise of only 0.5 is not an action; the next key rises 0.6 over 0.5.
        {"small rises", 1, {sub({ts::stepTrack(kActionTrack, {{0.1f, 0.5f}, {0.2f, 1.1f}})})}, 1.0f, 0.2f},
        // A fall resets the comparison to the lower value.
        {"after a fall", 1, {sub({ts::stepTrack(kActionTrack, {{0.1f, 0.4f}, {0.2f, 0.0f}, {0.7f, 0.6f}})})}, 1.0f, 0.7f},
        // Each track starts again from 0: the second track's first key rises 0.9 at once.
        {"per track from 0", 1,
         {sub({ts::stepTrack(kActionTrack, {{0.1f, 0.4f}}), ts::stepTrack(0x1234, {{0.05f, 9}})}),
          sub({ts::stepTrack(kActionTrack, {{0.3f, 0.9f}})})},
         1.0f, 0.3f},
        {"other tracks only", 1, {sub({ts::stepTrack(0x1234, {{0.1f, 9}})})}, 1.0f, -1.0f},
        {"no sub-animations", 1, {}, 1.0f, -1.0f},
        {"15 fps", 0, {sub({ts::stepTrack(kActionTrack, {{0.5f, 1}})})}, 2.0f, 1.0f},
        // A clip whose rate reads 0 counts at 15 fps rather than lasting for ever.
        {"no rate", 3, {sub({ts::stepTrack(kActionTrack, {{0.5f, 1}})})}, 2.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const LeverClipTiming timing = leverClipTiming(ts::clipWithSubAnimations(31, c.rateIndex, c.subs));
        EXPECT_FLOAT_EQ(timing.length, c.length) << c.what;
        EXPECT_FLOAT_EQ(timing.actionTime, c.action) << c.what;
        EXPECT_TRUE(std::isfinite(timing.length)) << c.what;
    }
}

TEST(LeverUse, UseTargetFromTheUseNode) {
    vorel::assets::Model model;
    model.nodeNames = {"root", "Char_Pelmin_USE", "char_pelmin_use"};
    // The use node stands 1 along x and faces along x (its z axis (1, 0, 0)).
    const std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<float, 16> node{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1};
    model.nodeMatrices = {identity, node, identity};
    // The placement turns a quarter about y (x to -z, z to x) and moves to (10, 2, 3).
    const std::array<float, 16> placement{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 10, 2, 3, 1};
    const auto target = leverUseTarget(model, placement);
    ASSERT_TRUE(target.has_value());
    // Oracle by hand: the node's point (1, 0, 0) goes to (10, 2, 2); its axis (1, 0, 0) to
    // (0, 0, -1): facing -z, a half turn.
    EXPECT_NEAR(target->position[0], 10, 1e-6);
    EXPECT_NEAR(target->position[1], 2, 1e-6);
    EXPECT_NEAR(target->position[2], 2, 1e-6);
    EXPECT_EQ(static_cast<std::uint16_t>(target->heading), 32768u);

    model.nodeNames = {"root", "char_pelmin_user"};
    model.nodeMatrices = {identity, identity};
    EXPECT_FALSE(leverUseTarget(model, placement).has_value());
    model.nodeNames = {"char_pelmin_use"};
    model.nodeMatrices.clear();  // names without matrices are not walked
    EXPECT_FALSE(leverUseTarget(model, placement).has_value());
}

LeverUseSetup setup(float turns, bool hold, float length = 1.0f, float action = 0.4f) {
    LeverUseSetup s;
    s.target.position = {1, 0, 0};
    s.target.heading = 8000;
    s.hasTarget = true;
    s.timing = {length, action};
    s.clip = 185;
    s.turns = turns;
    s.hold = hold;
    return s;
}

// Runs the walk until the pull begins; returns the use in phase 76 after its entering update.
LeverUseResult walkToPull(PlayerLeverUse& use, const LeverUseSetup& s, bool held, bool turningOn = false) {
    const float from[3] = {0, 0, 0};
    use.start(3, from, 0, s, kDt);
    for (int i = 0; i < 100 && use.pending == 0; ++i) {
        const LeverUseResult r = use.update(kDt, held, turningOn);
        EXPECT_FALSE(r.phaseChanged);
    }
    EXPECT_EQ(use.pending, PlayerLeverUse::kPulling);
    EXPECT_EQ(use.heading, 8000);
    const LeverUseResult r = use.update(kDt, held, turningOn);
    EXPECT_TRUE(r.phaseChanged);
    EXPECT_EQ(r.phase, 76u);
    return r;
}

TEST(LeverUse, WalkReachesTheSpotInAFifthOfASecond) {
    PlayerLeverUse use;
    const float from[3] = {0, 0, 0};
    use.start(2, from, 0, setup(1, false), 0.2f);
    EXPECT_EQ(use.phase, 20);
    EXPECT_EQ(use.lerp, 1.0f);
    EXPECT_EQ(use.position, (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(use.heading, 3200);  // still turning: at most 3200 a step
    EXPECT_EQ(use.pending, 0);
    use.stepLerp(0.2f);
    EXPECT_EQ(use.pending, 76);
    EXPECT_EQ(use.heading, 8000);  // snaps to the target

    // Without a target the player pulls where it stands, facing as it faces.
    LeverUseSetup none = setup(1, false);
    none.hasTarget = false;
    const float at[3] = {4, 5, 6};
    use.start(0, at, -77, none, kDt);
    EXPECT_TRUE(use.hasTarget);
    EXPECT_EQ(use.target.position, (std::array<float, 3>{4, 5, 6}));
    EXPECT_EQ(use.target.heading, -77);
    EXPECT_EQ(use.position, (std::array<float, 3>{4, 5, 6}));
}

TEST(LeverUse, OneTurnSwitchesAtTheActionAndEndsWithTheClip) {
    PlayerLeverUse use;
    walkToPull(use, setup(1, false), false);
    int switches = 0;
    bool switchedOnTime = false;
    for (int i = 0; i < 60 && use.pending == 0; ++i) {
        const float before = use.clipTime;
        const LeverUseResult r = use.update(kDt, false, false);
        if (r.requestSwitch) {
            ++switches;
            switchedOnTime = before < 0.4f && use.clipTime >= 0.4f;
        }
        EXPECT_EQ(r.clipCommand, 0);
    }
    EXPECT_EQ(switches, 1);
    EXPECT_TRUE(switchedOnTime);
    EXPECT_EQ(use.pending, 1);
    EXPECT_GE(use.clipTime, 1.0f);
    EXPECT_LT(use.clipTime - kDt, 1.0f);
    const LeverUseResult end = use.update(kDt, false, false);
    EXPECT_TRUE(end.finished);
    EXPECT_EQ(end.phase, 1u);
    EXPECT_EQ(use.phase, 0);

    // A switch that is already turning on is not asked again.
    walkToPull(use, setup(1, false), false, true);
    for (int i = 0; i < 60 && use.pending == 0; ++i) EXPECT_FALSE(use.update(kDt, false, true).requestSwitch);
}

TEST(LeverUse, ThreeTurnsHeldPullThriceAndSwitchAtTheLastActionAndEnd) {
    PlayerLeverUse use;
    const LeverUseResult first = walkToPull(use, setup(3, false), true);
    std::vector<int> commands{first.clipCommand};
    std::vector<float> switchTurns;
    for (int i = 0; i < 200 && use.pending == 0; ++i) {
        const LeverUseResult r = use.update(kDt, true, false);
        if (r.clipCommand != 0) commands.push_back(r.clipCommand);
        if (r.requestSwitch) switchTurns.push_back(use.turnsLeft);
    }
    EXPECT_EQ(commands, (std::vector<int>{1, 1, 1}));
    // Once at the third clip's action (0 turns left), once at its end (-1).
    EXPECT_EQ(switchTurns, (std::vector<float>{0, -1}));
    EXPECT_EQ(use.pending, 1);

    // Let go at the end of the first turn: release, end, no switch.
    walkToPull(use, setup(3, false), false);
    bool released = false, switched = false;
    for (int i = 0; i < 200 && use.pending == 0; ++i) {
        const LeverUseResult r = use.update(kDt, false, false);
        released |= r.clipCommand == 2;
        switched |= r.requestSwitch;
    }
    EXPECT_TRUE(released);
    EXPECT_FALSE(switched);
    EXPECT_EQ(use.pending, 1);
}

TEST(LeverUse, HoldMeEndsThroughPhase77WithoutTheEndSwitch) {
    PlayerLeverUse use;
    walkToPull(use, setup(3, true), true);
    int switches = 0;
    for (int i = 0; i < 200 && use.pending == 0; ++i) switches += use.update(kDt, true, false).requestSwitch ? 1 : 0;
    EXPECT_EQ(switches, 1);  // the last action only
    EXPECT_EQ(use.pending, 77);
    const LeverUseResult end = use.update(kDt, true, false);
    EXPECT_EQ(end.phase, 77u);
    EXPECT_TRUE(end.finished);
    EXPECT_EQ(use.phase, 0);

    // A clip without an action event: a one-turn lever never switches.
    walkToPull(use, setup(1, false, 1.0f, -1.0f), false);
    for (int i = 0; i < 60 && use.pending == 0; ++i) EXPECT_FALSE(use.update(kDt, false, false).requestSwitch);
    EXPECT_EQ(use.pending, 1);
}

}  // namespace
