/*
 * Drives the player's vertical state machine against small collision worlds. Mode 0 is on the
 * ground, 1 a jump along a height profile, 2 a fall, 3 a pause after landing and 4 a slide down
 * steep ground. Each update reads the position and stick from the input, changes height, speed and
 * mode in the state, and reports events in the returned step. The x and z position stays with the
 * caller, which must apply slide moves itself. The last tests cover the jump profiles, clip
 * lengths, tick counts and controller states that feed or read this machine.
 */
#include "runtime/player/vertical_motion.hpp"

#include "tests/runtime/collision_world_fixture.hpp"
#include "tests/support/anim_writer.hpp"
#include "tests/support/collision_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using vorel::runtime::CollisionWorld;
using vorel::runtime::JumpProfile;
using vorel::runtime::makeJumpProfile;
using vorel::runtime::VerticalInput;
using vorel::runtime::VerticalState;
using vorel::runtime::VerticalStep;
using vorel::runtime::verticalUpdate;
using vorel::testsupport::FixtureTriangle;
using vorel::testsupport::rootMotionAnimation;

// One update lasts 1/30 s, which is 100 ticks, so a second has 3000 ticks. Speeds in the state are
// distances per update, not per second.
constexpr float kDt = 1.0f / 30;
// The ground search bisects its box down to 0.01.
constexpr float kHeightTolerance = 0.011f;

CollisionWorld worldOf(const std::vector<FixtureTriangle>& triangles) {
    return vorel::testsupport::levelCollisionWorld(triangles);
}

// A flat floor at height h over x, z in [x0, x1].
std::vector<FixtureTriangle> floorAt(float h, float x0 = -20, float x1 = 20) {
    return vorel::testsupport::quad({x0, h, x0}, {x0, h, x1}, {x1, h, x1}, {x1, h, x0});
}

// Ground rising toward +z whose normal has y = 0.5 (60 degrees), over x in [-10, 10] and z in
// [0, 10]: height 1.7320508 z, sliding down toward -z.
std::vector<FixtureTriangle> steepSlope() {
    const float top = 17.320508f;
    return vorel::testsupport::quad({-10, 0, 0}, {-10, top, 10}, {10, top, 10}, {10, 0, 0});
}

// moveLength and moving are separate: the length makes a standing player probe the ground, while
// moving says the stick is held and decides about the landing pause. The ticks are fixed at 100 to
// match kDt.
VerticalInput inputAt(float x, float z, float moveLength = 0, bool moving = false) {
    VerticalInput in;
    in.x = x;
    in.z = z;
    in.dirZ = 1;
    in.moveLength = moveLength;
    in.dt = kDt;
    in.ticks = 100;
    in.moving = moving ? 1 : 0;
    return in;
}

// A 10-frame clip at 30 fps, as the landing clips of the tests.
vorel::runtime::StunAnimation tenFrameClip() {
    // Ten frames have nine intervals, so the clip lasts 9 / 30 = 0.3 s, or 900 ticks: nine
    // updates. Rate index 1 stands for 30 fps.
    vorel::assets::Animation clip;
    clip.frames = 10;
    clip.hasJointTable = true;
    clip.jointFlags = vorel::testsupport::jointFlagsWord(0, 1, 0, false, false);
    return vorel::runtime::stunAnimation(clip);
}

TEST(VerticalMotion, FallGainsSpeedUpToTheCap) {
    // Ground exists, but not under the player.
    const CollisionWorld world = worldOf(floorAt(0, 100, 120));
    // The fall begins at speed 0, and each update raises the speed before it moves the player. The
    // first step is therefore already 0.05 long.
    VerticalState state;
    state.mode = 2;
    state.y = 50;
    double y = 50, distance = 0;
    // Sixteen updates reach the cap and cover 0.05 * 136 = 6.8; eight more at 0.8 add 6.4. The
    // player ends 13.2 lower, at 36.8.
    for (int update = 1; update <= 24; ++update) {
        verticalUpdate(state, world, inputAt(0, 0));
        const double want = std::min(0.05 * update, 0.8);
        y -= want;
        distance += want;
        EXPECT_NEAR(state.fallSpeed, want, 1e-6) << update;
        // From here the speed must equal the cap exactly, not merely come close as a sum of
        // rounded steps would.
        if (update >= 16) {
            EXPECT_EQ(state.fallSpeed, 0.8f) << update;
        }
        EXPECT_EQ(state.mode, 2);
        EXPECT_EQ(state.probed, 1);
        EXPECT_EQ(state.onGround, 0);
    }
    EXPECT_EQ(state.fallSpeed, 0.8f);
    EXPECT_NEAR(state.y, y, 1e-4);
    EXPECT_NEAR(state.fallDistance, distance, 1e-4);
}

TEST(VerticalMotion, LandingPauseByFallHeightAndStick) {
    const CollisionWorld world = worldOf(floorAt(0));
    // The fall distance is set by hand to stand on either side of the limit of 12. From there on a
    // held stick no longer avoids the pause; below it, a held stick lands running.
    struct Case {
        const char* what;
        float fallDistance;
        bool moving;
        std::int32_t mode;  // after landing
        std::uint8_t hardLanded;
        int pauseUpdates;  // updates in mode 3 up to the one that ends the pause
    };
    const Case cases[] = {
        {"hard, stick released", 12, false, 3, 1, 9},
        {"hard, stick held", 12, true, 3, 1, 9},
        {"stick held", 11.9f, true, 0, 0, 0},
        {"soft, stick released", 11.9f, false, 3, 0, 9},
        {"a drop of 0.05 lands without a pause", 0.05f, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        VerticalState state;
        state.softLanding = tenFrameClip();
        state.hardLanding = tenFrameClip();
        state.hardLanding.frames = 8;  // tells the two apart
        state.mode = 2;
        // Close enough to land in a single update: the speed grows to 0.1, and 0.02 - 0.1 lies
        // below the floor.
        state.y = 0.02f;
        state.fallSpeed = 0.05f;
        state.fallDistance = c.fallDistance;
        const VerticalStep step = verticalUpdate(state, world, inputAt(0, 0, 0, c.moving));
        EXPECT_EQ(step.landed, 1) << c.what;
        EXPECT_EQ(step.hardLanding, c.fallDistance >= 12 ? 1 : 0) << c.what;
        EXPECT_EQ(state.mode, c.mode) << c.what;
        EXPECT_NEAR(state.y, 0, kHeightTolerance) << c.what;
        // Landing clears distance and speed, so the next fall starts from nothing.
        EXPECT_EQ(state.fallDistance, 0.0f) << c.what;
        EXPECT_EQ(state.fallSpeed, 0.0f) << c.what;
        if (c.mode != 3) continue;
        EXPECT_EQ(state.hardLanded, c.hardLanded) << c.what;
        EXPECT_EQ(state.landingClip.frames, c.hardLanded ? 8.0f : 9.0f) << c.what;
        // With 100 ticks per update at 30 fps, one update plays one frame, so the number of frames
        // is also the number of updates.
        const int pause = c.hardLanded ? 8 : 9;
        for (int update = 1; update <= pause; ++update) {
            // The input holds the stick and asks for a move, but neither shortens the pause or
            // causes a ground probe.
            const VerticalStep paused = verticalUpdate(state, world, inputAt(0, 0, 0.2f, true));
            EXPECT_EQ(paused.inLanding, 1) << c.what;
            EXPECT_EQ(paused.landingEnded, update == pause ? 1 : 0) << c.what << " update " << update;
            EXPECT_EQ(state.probed, 0) << c.what;
        }
        EXPECT_EQ(state.mode, 0) << c.what;
    }
}

TEST(VerticalMotion, JumpFollowsTheProfileAndLandsOnTheWayDown) {
    const CollisionWorld world = worldOf(floorAt(1));
    // The clip rises by 2, so a jump height of 2.1 scales it by 1.05. At 30 fps each update
    // advances by one sample.
    const JumpProfile profile = makeJumpProfile(
        rootMotionAnimation({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 1, 0}, {0, 0, 0}}, 1), 2.1f);
    VerticalState state;
    state.y = 1;
    VerticalInput start = inputAt(0, 0);
    start.jump = &profile;
    // The first update only starts the jump and records the base height; the player does not rise
    // until the next one.
    const VerticalStep started = verticalUpdate(state, world, start);
    EXPECT_EQ(started.jumpStarted, 1);
    EXPECT_EQ(state.mode, 1);
    EXPECT_EQ(state.jumpBaseY, 1.0f);
    // The state keeps the caller's pointer, not a copy, so the profile has to outlive the jump.
    EXPECT_EQ(state.jump, &profile);
    EXPECT_EQ(state.y, 1.0f);

    // Base height 1 plus the offsets 1.05, 2.1 and 1.05. The last of these is on the way down but
    // still above the floor, so it does not land.
    const float heights[] = {2.05f, 3.1f, 2.05f};
    for (const float h : heights) {
        const VerticalStep step = verticalUpdate(state, world, inputAt(0, 0, 0.1f));
        EXPECT_NEAR(state.y, h, 1e-5);
        EXPECT_EQ(step.landed, 0);
        EXPECT_EQ(state.mode, 1);
    }
    // Coming down to the floor at frame 4: the stick is released, so the pause follows.
    state.softLanding = tenFrameClip();
    const VerticalStep landed = verticalUpdate(state, world, inputAt(0, 0, 0.1f));
    EXPECT_EQ(landed.landed, 1);
    EXPECT_EQ(state.mode, 3);
    EXPECT_EQ(state.y, 1.0f);
    EXPECT_EQ(state.landingClip.frames, 9.0f);

    // The same jump with the stick held lands running.
    state = VerticalState{};
    state.y = 1;
    verticalUpdate(state, world, start);
    // Three updates in the air and a fourth that lands. The held stick then leads to mode 0
    // without a pause.
    for (int i = 0; i < 4; ++i) verticalUpdate(state, world, inputAt(0, 0, 0.2f, true));
    EXPECT_EQ(state.mode, 0);
}

TEST(VerticalMotion, JumpPastItsProfileFallsAndOntoSteepGroundSlides) {
    const JumpProfile profile = makeJumpProfile(rootMotionAnimation({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}, 1), 2.1f);
    // No ground under the player: the profile runs out, then the fall starts.
    const CollisionWorld far = worldOf(floorAt(0, 100, 120));
    VerticalState state;
    // The jump is set up directly in the state, which skips the starting update. Three samples
    // span 2 / 30 s, so the second update reaches the end.
    state.mode = 1;
    state.jump = &profile;
    // Left over on purpose, to show that the change from jump to fall resets the distance.
    state.fallDistance = 3;
    verticalUpdate(state, far, inputAt(0, 0));
    const VerticalStep ended = verticalUpdate(state, far, inputAt(0, 0));
    EXPECT_EQ(ended.jumpEnded, 1);
    EXPECT_EQ(state.mode, 2);
    EXPECT_EQ(state.jump, nullptr);
    EXPECT_EQ(state.fallDistance, 0.0f);
    EXPECT_EQ(state.fallSpeed, 0.0f);

    // Coming down onto ground of normal y 0.5: a slide, not a landing.
    const JumpProfile down = makeJumpProfile(rootMotionAnimation({{0, 0, 0}, {0, -1, 0}, {0, -2, 0}}, 1), 2);
    const CollisionWorld slope = worldOf(steepSlope());
    state = VerticalState{};
    state.mode = 1;
    state.jump = &down;
    state.y = state.jumpBaseY = 8.7f;  // the slope is 8.66 high at z = 5
    const VerticalStep step = verticalUpdate(state, slope, inputAt(0, 5, 0.1f));
    EXPECT_EQ(step.slideStarted, 1);
    EXPECT_EQ(step.landed, 0);
    EXPECT_EQ(state.mode, 4);
    EXPECT_EQ(state.jump, nullptr);
    EXPECT_NEAR(state.groundNormal[1], 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(state.fallSpeed, 0.3f);
    // (0, -0.3, 0) with its part into the plane taken away: down the slope toward -z.
    EXPECT_NEAR(state.slideVelocity[0], 0, 1e-6);
    // Gravity (0, -0.3, 0) has -0.15 along the normal. Taking that part away leaves -0.225 in y
    // and about -0.13 in z.
    EXPECT_NEAR(state.slideVelocity[1], -0.3 * 0.75, 1e-6);
    EXPECT_NEAR(state.slideVelocity[2], -0.3 * 0.5 * 0.8660254, 1e-6);
}

TEST(VerticalMotion, SlideRunsDownTheSlopeLandsOnFlatGroundAndFallsOffEdges) {
    // The slope from z = 0 to 10 meets a flat floor at height 0 below z = 0.
    std::vector<FixtureTriangle> triangles = steepSlope();
    const auto floor = vorel::testsupport::quad({-10, 0, -10}, {-10, 0, 0}, {10, 0, 0}, {10, 0, -10});
    triangles.insert(triangles.end(), floor.begin(), floor.end());
    const CollisionWorld world = worldOf(triangles);
    VerticalState state;
    state.mode = 4;
    // The slide takes its direction from this normal, so it must match the slope when a test
    // begins in mode 4.
    state.groundNormal = {0, 0.5f, -0.8660254f};
    float z = 3;
    state.y = 1.7320508f * z;
    int updates = 0;
    bool landed = false;
    // The limit of 200 ends the loop if the player never lands; the check after it expects fewer
    // than 40 updates.
    while (!landed && updates < 200) {
        const VerticalStep step = verticalUpdate(state, world, inputAt(0, z));
        ++updates;
        landed = step.landed;
        if (!landed) {
            EXPECT_EQ(state.mode, 4);
            // Straight down the slope: 1.732 down for each unit toward -z.
            EXPECT_NEAR(step.slideMoveX, 0, 1e-5);
            EXPECT_LT(step.slideMoveZ, 0);
            EXPECT_NEAR(state.slideVelocity[1] / step.slideMoveZ, 1.7320508, 1e-4);
            EXPECT_EQ(state.slideVelocity[2], step.slideMoveZ);
            // The update changes only the height itself. Without this line z would stay on the
            // slope while y sank away from it.
            z += step.slideMoveZ;
        }
    }
    EXPECT_TRUE(landed);
    EXPECT_EQ(state.mode, 0);
    EXPECT_NEAR(state.y, 0, kHeightTolerance);
    EXPECT_LT(updates, 40);

    // Sliding past the slope's foot with nothing below: a fall that counts its ticks.
    const CollisionWorld edge = worldOf(steepSlope());
    state = VerticalState{};
    // The player is placed at z = -3, beyond the foot of the slope at z = 0, so the first probe
    // finds nothing below.
    state.mode = 4;
    state.fallSpeed = 0.3f;
    state.y = 0.5f;
    verticalUpdate(state, edge, inputAt(0, -3));
    EXPECT_EQ(state.mode, 2);
    EXPECT_EQ(state.slidOff, 1);
    // The update that turns the slide into a fall already counts its own 100 ticks and raises the
    // speed from 0.3 to 0.35.
    EXPECT_EQ(state.slidOffTicks, 100u);
    EXPECT_FLOAT_EQ(state.fallSpeed, 0.35f);
    verticalUpdate(state, edge, inputAt(0, -3));
    EXPECT_EQ(state.slidOffTicks, 200u);
}

TEST(VerticalMotion, ShortFallAfterSlidingOffHasNoPause) {
    const CollisionWorld world = worldOf(floorAt(0));
    // The landing update adds 100 before the comparison: 700 and 1500 count as short, 1700 does
    // not. The limit of 1500 ticks is half a second.
    for (const std::uint32_t ticks : {600u, 1400u, 1600u}) {
        VerticalState state;
        state.softLanding = tenFrameClip();
        state.mode = 2;
        state.y = 0.02f;
        state.fallSpeed = 0.05f;
        state.fallDistance = 3;
        state.slidOff = 1;
        state.slidOffTicks = ticks;
        verticalUpdate(state, world, inputAt(0, 0));
        // Even a short fall enters mode 3, but with an empty clip. A length of 0 frames is over at
        // 0 ticks, so no real pause results.
        EXPECT_EQ(state.mode, 3) << ticks;
        const bool shortFall = ticks + 100 <= 1500;
        EXPECT_EQ(state.landingClip.frames, shortFall ? 0.0f : 9.0f) << ticks;
        EXPECT_EQ(state.landingClip.fps, shortFall ? 15.0f : 30.0f) << ticks;
    }
}

TEST(VerticalMotion, BounceRisesThenFallsAfterASkippedStep) {
    const CollisionWorld world = worldOf(floorAt(0, 100, 120));
    VerticalState state;
    state.mode = 2;
    state.y = 5;
    // A negative speed is a rise. While forceFall is set, the player moves by the old speed first
    // and the speed changes afterwards, so 5 becomes 5.1 and the speed -0.05.
    state.fallSpeed = -0.1f;
    state.forceFall = 1;
    verticalUpdate(state, world, inputAt(0, 0));
    EXPECT_FLOAT_EQ(state.y, 5.1f);
    EXPECT_FLOAT_EQ(state.fallSpeed, -0.05f);
    verticalUpdate(state, world, inputAt(0, 0));
    EXPECT_FLOAT_EQ(state.y, 5.15f);
    verticalUpdate(state, world, inputAt(0, 0));  // speed 0: still not falling
    EXPECT_FLOAT_EQ(state.y, 5.15f);
    EXPECT_EQ(state.probed, 0);
    verticalUpdate(state, world, inputAt(0, 0));  // speed 0.05: the fall starts
    EXPECT_EQ(state.forceFall, 0);
    // Once the speed is positive, the forced phase ends and the next update is marked to be
    // skipped. That update clears the mark and leaves the height alone; real falling resumes one
    // update later.
    EXPECT_EQ(state.skipFallStep, 1);
    EXPECT_FLOAT_EQ(state.fallSpeed, 0.1f);
    const float y = state.y;
    verticalUpdate(state, world, inputAt(0, 0));
    EXPECT_EQ(state.skipFallStep, 0);
    EXPECT_EQ(state.y, y);
    verticalUpdate(state, world, inputAt(0, 0));
    EXPECT_LT(state.y, y);

    // Outside a fall both flags are dropped.
    state.mode = 0;
    state.forceFall = state.skipFallStep = 1;
    verticalUpdate(state, world, inputAt(0, 0));
    EXPECT_EQ(state.forceFall, 0);
    EXPECT_EQ(state.skipFallStep, 0);
}

TEST(VerticalMotion, StandingPlayerProbesOnlyWhenItMoves) {
    // The floor is 0.1 above the starting height, so a missing probe shows up as a height that
    // stays 0.
    const CollisionWorld world = worldOf(floorAt(0.1f));
    VerticalState state;
    state.effects.stepPending = 1;
    verticalUpdate(state, world, inputAt(0, 0));
    EXPECT_EQ(state.probed, 0);
    EXPECT_EQ(state.y, 0.0f);
    // The pending step is dropped by the next update even when the player stands still.
    EXPECT_EQ(state.effects.stepPending, 0);
    // A move length is enough to trigger the probe, although the stick is not marked as held. The
    // probe then raises the player onto the floor.
    verticalUpdate(state, world, inputAt(0, 0, 0.2f));
    EXPECT_EQ(state.probed, 1);
    EXPECT_EQ(state.onGround, 1);
    EXPECT_NEAR(state.y, 0.1f, kHeightTolerance);
    EXPECT_NE(state.groundTriangle, nullptr);

    // A lift without a move raises the player unprobed; with a move it snaps to the ground.
    VerticalInput lift = inputAt(0, 0);
    lift.lift = 0.5f;
    const float before = state.y;
    verticalUpdate(state, world, lift);
    EXPECT_FLOAT_EQ(state.y, before + 0.5f);
    EXPECT_EQ(state.liftedUnprobed, 1);
    EXPECT_EQ(state.probed, 0);
    state.y = 0.1f;
    // The moved flag counts as a move even with a move length of 0, so the lift of 0.05 is
    // followed by a snap back to the ground.
    lift.moved = 1;
    lift.lift = 0.05f;
    verticalUpdate(state, world, lift);
    EXPECT_EQ(state.liftedUnprobed, 0);
    EXPECT_EQ(state.probed, 1);
    EXPECT_NEAR(state.y, 0.1f, kHeightTolerance);

    // Walking off the floor's edge starts a fall.
    verticalUpdate(state, world, inputAt(30, 0, 0.2f));
    EXPECT_EQ(state.mode, 2);
    EXPECT_FLOAT_EQ(state.fallSpeed, 0.05f);
}

TEST(VerticalMotion, EmptyWorldNeverLandsOrFalls) {
    const CollisionWorld empty;
    // Without triangles the ground is not probed and the height is left alone, both standing and
    // falling. Tests of a fall therefore use a world whose floor is merely far away.
    for (const std::int32_t mode : {0, 2}) {
        VerticalState state;
        state.mode = mode;
        state.y = 3;
        for (int i = 0; i < 5; ++i) verticalUpdate(state, empty, inputAt(0, 0, 0.2f, true));
        EXPECT_EQ(state.mode, mode);
        EXPECT_EQ(state.y, 3.0f);
        EXPECT_EQ(state.probed, 0);
    }
}

TEST(JumpProfile, ScaledRootHeightsAndInterpolation) {
    const JumpProfile profile = makeJumpProfile(
        rootMotionAnimation({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 1, 0}, {0, 0, 0}}, 1), 2.1f);
    ASSERT_EQ(profile.offsets.size(), 5u);
    const float want[] = {0, 1.05f, 2.1f, 1.05f, 0};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(profile.offsets[i], want[i]) << i;
    EXPECT_EQ(profile.fps, 30.0f);
    EXPECT_FLOAT_EQ(profile.scale, 1.05f);
    // Five samples have four intervals between them, hence 4 / 30 s and not 5 / 30.
    EXPECT_FLOAT_EQ(profile.duration(), 4.0f / 30);
    struct Case {
        float t, want;
    };
    // 0.05 s is sample 1.5, halfway between 1.05 and 2.1, which gives 1.575. 0.11 s is sample 3.3,
    // so 1.05 loses three tenths on its way to 0 and gives 0.735. Times before the start or past
    // the end give 0 here.
    const Case cases[] = {{0.05f, 1.575f}, {0, 0}, {-1, 0}, {1.0f / 30, 1.05f}, {4.0f / 30, 0}, {9, 0},
                          {0.11f, 0.7350001f}};
    for (const Case& c : cases) EXPECT_NEAR(profile.offsetAt(c.t), c.want, 1e-5) << c.t;

    // A clip that never rises above frame 0: the maximum counts as 1, so the heights span
    // height / (1 - minimum) each way.
    const JumpProfile sinking = makeJumpProfile(rootMotionAnimation({{0, 0, 0}, {0, -1, 0}, {0, -2, 0}}, 0), 3);
    EXPECT_EQ(sinking.fps, 15.0f);
    EXPECT_FLOAT_EQ(sinking.scale, 1.0f);
    EXPECT_FLOAT_EQ(sinking.offsets[2], -2.0f);

    // A rate field of 0 fps counts as 15, so the jump still ends.
    const JumpProfile noRate = makeJumpProfile(rootMotionAnimation({{0, 0, 0}, {0, 1, 0}}, 3), 1);
    EXPECT_EQ(noRate.fps, 15.0f);
    EXPECT_FLOAT_EQ(noRate.duration(), 1.0f / 15);

    // The clip has a frame count but no root motion. The profile is then empty, and its duration
    // and offsets are 0 instead of reading past the data.
    vorel::assets::Animation noRoot;
    noRoot.frames = 5;
    const JumpProfile empty = makeJumpProfile(noRoot, 2.1f);
    EXPECT_TRUE(empty.offsets.empty());
    EXPECT_EQ(empty.duration(), 0.0f);
    EXPECT_EQ(empty.offsetAt(0.5f), 0.0f);
    EXPECT_EQ(JumpProfile{}.fps, 15.0f);

    // Through the file format as the session reads the clip.
    const auto parsed = vorel::assets::parseAnimation(vorel::testsupport::animationFile(
        rootMotionAnimation({{0, 0, 0}, {0, 0.5, 0}, {0, 0.25, 0}}, 2)));
    // The highest sample is 0.5, so a height of 1 doubles the offsets to 1 and 0.5.
    const JumpProfile fromFile = makeJumpProfile(parsed, 1);
    ASSERT_EQ(fromFile.offsets.size(), 3u);
    EXPECT_EQ(fromFile.fps, 60.0f);
    EXPECT_FLOAT_EQ(fromFile.offsets[1], 1.0f);
    EXPECT_FLOAT_EQ(fromFile.offsets[2], 0.5f);
}

TEST(VerticalMotion, PauseClipsSpeedsAndPostures) {
    struct Case {
        std::uint32_t frames, rateIndex;
        float wantFrames, wantFps;
    };
    // The last frame index is used as the length, and a clip of 0 frames stays at 0 instead of
    // wrapping below zero. Rate indices 0, 1 and 2 give 15, 30 and 60 fps, and index 3 falls back
    // to 15.
    const Case cases[] = {{10, 1, 9, 30}, {1, 1, 0, 30}, {0, 0, 0, 15}, {16, 2, 15, 60}, {10, 3, 9, 15}};
    for (const Case& c : cases) {
        vorel::assets::Animation clip;
        clip.frames = c.frames;
        clip.hasJointTable = true;
        clip.jointFlags = vorel::testsupport::jointFlagsWord(0, c.rateIndex, 0, false, false);
        const auto stun = vorel::runtime::stunAnimation(clip);
        EXPECT_EQ(stun.frames, c.wantFrames) << c.frames;
        EXPECT_EQ(stun.fps, c.wantFps) << c.frames;
        const auto both = vorel::runtime::landingAnimations(clip, vorel::assets::Animation{});
        EXPECT_EQ(both.soft.frames, c.wantFrames);
        EXPECT_EQ(both.hard.frames, 0.0f);
    }
    // Nine frames at 30 fps last 0.3 s, which is 900 ticks; the clip counts as finished at exactly
    // that tick.
    EXPECT_FALSE(vorel::runtime::stunFinished({9, 30}, 899));
    EXPECT_TRUE(vorel::runtime::stunFinished({9, 30}, 900));
    EXPECT_TRUE(vorel::runtime::stunFinished({0, 15}, 0));

    const auto air = vorel::runtime::jumpSpeeds(vorel::runtime::kPlayerSpeeds);
    EXPECT_FLOAT_EQ(air.walk, 1.84f);
    EXPECT_FLOAT_EQ(air.run, 5.52f);
    EXPECT_FLOAT_EQ(air.sprint, 1.5f);

    struct Posture {
        std::int32_t mode;
        std::uint8_t hard;
        int clip;
        int want;
    };
    // The mode is looked at first: clip 2 gives 4 in a jump and 8 in a slide. Only in mode 0 does
    // the clip decide, and there clips 2 and 281 share one result. In mode 3 the hard flag selects
    // 7 over 6.
    const Posture postures[] = {{1, 0, 2, 4}, {2, 0, 0, 5}, {3, 0, 0, 6}, {3, 1, 0, 7}, {4, 0, 2, 8},
                                {0, 0, 0, 1}, {0, 0, 1, 3}, {0, 0, 2, 2}, {0, 0, 281, 2}, {0, 0, 111, 0}};
    for (const Posture& p : postures) {
        VerticalState state;
        state.mode = p.mode;
        state.hardLanded = p.hard;
        EXPECT_EQ(vorel::runtime::playerControllerState(state, p.clip), p.want) << p.mode << " " << p.clip;
    }
    EXPECT_EQ(vorel::runtime::updateTicks(kDt), 100u);
    // A negative or NaN time counts as 0 ticks, so tick counters never run backwards.
    EXPECT_EQ(vorel::runtime::updateTicks(-1), 0u);
    EXPECT_EQ(vorel::runtime::updateTicks(std::nanf("")), 0u);
}

}  // namespace
