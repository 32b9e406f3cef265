// Acrobat poles: clip timings from the event track, the jump choice, and whole runs of the
// machine: swing, jump waits, chained jumps, flips, no link ahead, links that are not poles.
#include "runtime/traversal/acrobat_poles.hpp"

#include "tests/support/anim_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using V3 = std::array<float, 3>;

constexpr float kDt = 1.0f / 30;

ClimbBarLink link(V3 at, int bar, int type = 29) {
    ClimbBarLink l;
    l.valid = true;
    l.position = at;
    l.barIndex = bar;
    l.objectType = type;
    return l;
}

ClimbBar bar(V3 at, bool acrobat) {
    ClimbBar b;
    b.position = at;
    b.grabCentre = {0, 3, 0};
    b.grabHalfExtent = {0.1f, 0.1f, 0.1f};
    b.acrobatPole = acrobat;
    return b;
}

// Pole 0 at the origin links ahead (+z) to pole 1; pole 1 links on to pole 2; pole 3 links
// to an object that is not a bar; pole 4 links to an ordinary bar 5.
ClimbBarSet course() {
    ClimbBarSet set;
    set.bars = {bar({0, 0, 0}, true), bar({0, 0, 4}, true), bar({0, 0, 8}, true),
                bar({20, 0, 0}, true), bar({40, 0, 0}, true), bar({40, 0, 4}, false)};
    set.bars[0].links[0] = link({0, 0, 4}, 1);
    set.bars[1].links[0] = link({0, 0, 8}, 2);
    set.bars[3].links[0] = link({20, 1, 4}, -1, 44);
    set.bars[4].links[0] = link({40, 0, 4}, 5);
    set.bars[0].swingSound = 7;
    return set;
}

AcrobatPoleClips clips() {
    AcrobatPoleClips c;
    c.swingFrames = 10;
    c.swingRate = 30;
    c.flipFrames = 6;
    c.flipRate = 30;
    c.jumpFrames = 12;
    c.jumpRate = 30;
    c.jumpEvents = {3, 8};
    c.jumpAirFrames = 5;
    return c;
}

struct AcroRun {
    AcrobatPoleRider rider;
    ClimbBarSet set = course();
    AcrobatPoleClips timing = clips();
    V3 position{};
    short heading = 0;
    AcrobatPoleStep update(AcrobatPoleInput in = {}) {
        in.dt = kDt;
        in.position = position;
        in.heading = heading;
        const AcrobatPoleStep s = acrobatPoleUpdate(rider, set, timing, in);
        position = s.position;
        heading = s.heading;
        return s;
    }
};

AcrobatPoleInput jump() {
    AcrobatPoleInput in;
    in.jumpPressed = true;
    return in;
}

TEST(AcrobatPoleClips, TimingsEventsAndAZeroRate) {
    const vorel::assets::Animation swing = ts::clipWithSubAnimations(10, 3, {});  // no rate: 15 fps
    const vorel::assets::Animation jumpClip = ts::clipWithSubAnimations(
        12, 1, {{1, {ts::stepTrack(0xc3fcea91u, {{0, 0}, {0.25f, 1}, {0.5f, 1}, {0.75f, 0}})}, {}, {}}});
    const AcrobatPoleClips c = acrobatPoleClips(swing, swing, jumpClip);
    const float length = vorel::assets::animationLength(jumpClip);
    EXPECT_EQ(c.swingFrames, vorel::assets::animationLength(swing));
    EXPECT_EQ(c.jumpFrames, length);
    EXPECT_EQ(c.swingRate, 15);
    EXPECT_EQ(c.jumpRate, 30);
    EXPECT_EQ(c.jumpEvents, (std::vector<float>{0.25f * length, 0.75f * length}));
    EXPECT_EQ(c.jumpAirFrames, 0.75f * length - 0.25f * length);
    EXPECT_EQ(c.jumpReach, 0);
    EXPECT_EQ(acrobatPoleClips(swing, swing, swing).jumpAirFrames, c.swingFrames);  // no track: the whole clip
}

TEST(AcrobatPoleJump, ChoiceAndAlternatingStates) {
    const ClimbBarSet set = course();
    auto state = [](std::uint64_t p) { return static_cast<int>(static_cast<std::uint32_t>(p)); };
    auto index = [](std::uint64_t p) { return static_cast<int>(static_cast<std::uint32_t>(p >> 32)); };
    EXPECT_EQ(state(acrobatPoleJump(set.bars[0], 0, 93, false, 0, {})), 95);
    EXPECT_EQ(state(acrobatPoleJump(set.bars[0], 0, 95, false, 0, {})), 96);
    EXPECT_EQ(state(acrobatPoleJump(set.bars[0], 0, 96, false, 0, {})), 95);
    EXPECT_EQ(index(acrobatPoleJump(set.bars[0], 0, 93, false, 0, {})), 0);
    const std::uint64_t behind = acrobatPoleJump(set.bars[0], -32768, 93, false, 0, {});
    EXPECT_EQ(state(behind), 97);
    EXPECT_EQ(index(behind), -1);
    EXPECT_EQ(state(acrobatPoleJump(set.bars[0], 0, 93, false, 0, [](const ClimbBarLink&) { return false; })), 97);
    EXPECT_EQ(state(acrobatPoleJump(set.bars[3], 0, 93, false, 0, {})), 98);
}

TEST(AcrobatPoleRun, SwingWaitsForItsLastFrameThenChainsJumps) {
    AcroRun run;
    acrobatPoleStart(run.rider, 0);
    EXPECT_EQ(run.rider.state, 88);
    AcrobatPoleStep s = run.update(jump());
    EXPECT_EQ(s.state, 93);
    EXPECT_EQ(s.clip, 44);
    int updates = 1;
    while (run.rider.next == 0 && updates < 40) {
        s = run.update();
        ++updates;
    }
    EXPECT_EQ(updates, 10);  // the press waits for the swing's last frame (time 9 of 10)
    ASSERT_EQ(s.sounds.size(), 1u);
    EXPECT_EQ(s.sounds[0].sound, 7);
    s = run.update(jump());
    EXPECT_EQ(s.state, 95);
    EXPECT_EQ(s.clip, 46);
    int jumpUpdates = 1;
    while (s.state == 95 && jumpUpdates < 40) {
        s = run.update(jump());
        ++jumpUpdates;
    }
    EXPECT_EQ(s.state, 96);  // landed on pole 1 with the button down: a chained jump
    EXPECT_EQ(run.rider.pole, 1);
    EXPECT_EQ(run.rider.targetBar, 2);

    // ImmediateJump: the press is taken at once.
    AcroRun now;
    now.set.bars[0].immediateJump = true;
    acrobatPoleStart(now.rider, 0);
    now.update(jump());
    EXPECT_EQ(now.rider.next, 95);
}

TEST(AcrobatPoleRun, NoLinkAheadNonPoleLinkOrdinaryBarAndFlip) {
    // No link ahead: clip 47, then let go at the end of the clip.
    AcroRun none;
    acrobatPoleStart(none.rider, 0);
    none.heading = -32768;
    AcrobatPoleStep s = none.update(jump());
    for (int u = 0; u < 10 && none.rider.next == 0; ++u) s = none.update();
    s = none.update();
    EXPECT_EQ(s.state, 97);
    EXPECT_EQ(s.clip, 47);
    int updates = 0;
    while (s.active && updates < 40) {
        s = none.update();
        ++updates;
    }
    EXPECT_FALSE(s.active);
    EXPECT_EQ(s.state, 5);

    // A link to something that is not a bar: 98, let go after the second jump event.
    AcroRun other;
    acrobatPoleStart(other.rider, 3);
    other.update(jump());
    for (int u = 0; u < 10 && other.rider.next == 0; ++u) other.update();
    s = other.update();
    EXPECT_EQ(s.state, 98);
    EXPECT_EQ(s.clip, 47);
    updates = 0;
    while (s.active && updates < 40) {
        s = other.update();
        ++updates;
    }
    EXPECT_EQ(s.state, 5);
    EXPECT_LT(updates, 12);  // before the clip's end

    // Landing on an ordinary bar lets go.
    AcroRun ordinary;
    acrobatPoleStart(ordinary.rider, 4);
    ordinary.update(jump());
    for (int u = 0; u < 40 && ordinary.rider.state != 0; ++u) s = ordinary.update();
    EXPECT_EQ(s.state, 5);

    // A flip at the swing's end turns the player by exactly half a turn.
    AcroRun flip;
    acrobatPoleStart(flip.rider, 0);
    AcrobatPoleInput stick;
    stick.stickActive = true;
    stick.stickHeading = 16384;
    s = flip.update(stick);
    for (int u = 0; u < 10 && flip.rider.next == 0; ++u) s = flip.update(stick);
    EXPECT_EQ(flip.rider.next, 94);
    s = flip.update(stick);
    EXPECT_EQ(s.clip, 45);
    const short before = s.heading;
    while (!flip.rider.clipDone) s = flip.update(stick);
    s = flip.update();
    EXPECT_EQ(s.heading, static_cast<short>(before + 32768));
    EXPECT_EQ(s.state, 93);  // stick released: back to swinging
}

// The step that lets go still reports the swing clip the step starts with, at the player's
// position and heading, with the sounds of the landing that ended the machine.
TEST(AcrobatPoleRun, TheLetGoStepKeepsTheSwingClip) {
    struct Case {
        const char* what;
        int pole;
        short heading;
        std::vector<std::uint16_t> sounds;
    };
    const Case cases[] = {
        {"no link ahead", 0, -32768, {}},
        {"a link that is not a bar", 3, 0, {}},
        {"landing on an ordinary bar", 4, 0, {11, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AcroRun run;
        run.set.bars[5].swingSound = 11;
        run.set.bars[5].grabSound = 12;
        acrobatPoleStart(run.rider, c.pole);
        run.heading = c.heading;
        AcrobatPoleStep s = run.update(jump());
        V3 from = run.position;
        short facing = run.heading;
        for (int u = 0; u < 60 && s.active; ++u) {
            from = run.position;
            facing = run.heading;
            s = run.update();
        }
        ASSERT_FALSE(s.active);
        EXPECT_EQ(s.position, from);
        EXPECT_EQ(s.heading, facing);
        EXPECT_EQ(s.state, 5);
        EXPECT_EQ(s.clip, 44);
        std::vector<std::uint16_t> sounds;
        for (const ClimbBarSound& sound : s.sounds) sounds.push_back(sound.sound);
        EXPECT_EQ(sounds, c.sounds);
        EXPECT_EQ(run.rider.state, 0);
        EXPECT_EQ(run.rider.next, 0);
    }
}

TEST(AcrobatPoleRun, NoAirTimeGivesNoRise) {
    AcroRun run;
    run.timing.jumpMotion = {{0, 0, 0}, {0, 0, 1}};
    run.timing.jumpReach = 1;
    run.timing.jumpAirFrames = 0;
    run.set.bars[1].position = {0, 2, 4};
    acrobatPoleStart(run.rider, 0);
    run.update(jump());
    for (int u = 0; u < 10 && run.rider.next == 0; ++u) run.update();
    run.update();
    EXPECT_EQ(run.rider.state, 95);
    EXPECT_EQ(run.rider.riseSpeed, 0.0f);
    EXPECT_FLOAT_EQ(run.rider.reachScale, 4.0f);
}

}  // namespace
