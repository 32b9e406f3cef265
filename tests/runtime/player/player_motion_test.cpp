/*
 * Checks the player's movement update, which joins stick-driven locomotion with walls, ground,
 * jumps, falls and slides. A motion test sets up a LocomotionState (x and z position, heading, run
 * clock) and a VerticalState (height, mode, fall), runs updates of 1/30 second, and reads both
 * states and the returned step. The two states carry what lasts between updates, so tests enter a
 * situation by writing their fields. Vertical mode is 0 on the ground, 1 in a jump, 2 falling, 3
 * in the landing pause and 4 sliding. The last tests cover placement effects and character
 * control.
 */
#include "runtime/player/player_motion.hpp"

#include "runtime/player/angles.hpp"
#include "tests/runtime/collision_world_fixture.hpp"
#include "tests/support/anim_writer.hpp"
#include "tests/support/collision_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using vorel::runtime::CollisionWorld;
using vorel::runtime::JumpProfile;
using vorel::runtime::JumpProfiles;
using vorel::runtime::LocomotionState;
using vorel::runtime::PlayerMotionStep;
using vorel::runtime::playerMotionUpdate;
using vorel::runtime::StickIntent;
using vorel::runtime::VerticalState;
using vorel::testsupport::FixtureTriangle;

constexpr float kDt = 1.0f / 30;
constexpr float kHeightTolerance = 0.011f;  // the ground search bisects down to 0.01

// The parts are merged first because the collision world is built from a single triangle list.
CollisionWorld worldOf(const std::vector<std::vector<FixtureTriangle>>& parts) {
    std::vector<FixtureTriangle> triangles;
    for (const auto& part : parts) triangles.insert(triangles.end(), part.begin(), part.end());
    return vorel::testsupport::levelCollisionWorld(triangles);
}

// The same limits serve for x and z, so floorAt(0, 100, 120) lies far from the origin. A player at
// the origin then has no ground below, yet the world is not empty, and that matters because an
// empty world also switches falling off. The corner order makes the face point up.
std::vector<FixtureTriangle> floorAt(float h, float x0 = -30, float x1 = 30) {
    return vorel::testsupport::quad({x0, h, x0}, {x0, h, x1}, {x1, h, x1}, {x1, h, x0});
}

// Headings count 65536 to a turn: 0 is +z, 16384 is +x and 32768 is -z. A default StickIntent
// stands for a stick at rest.
StickIntent stick(std::uint16_t heading, bool walk = false) {
    StickIntent intent;
    intent.heading = heading;
    intent.moveFlags = walk ? 9 : 1;
    intent.active = 1;
    return intent;
}

// Two jump curves told apart by their peak.
struct Profiles {
    JumpProfile standing = vorel::runtime::makeJumpProfile(
        vorel::testsupport::rootMotionAnimation({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 1, 0}, {0, 0, 0}}, 1), 2.1f);
    JumpProfile running = vorel::runtime::makeJumpProfile(
        vorel::testsupport::rootMotionAnimation({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 1, 0}, {0, 0, 0}}, 1), 1.0f);
    // The pointers lead into this object, and a started jump keeps one of them in vertical.jump,
    // so a Profiles must outlive the states that use it.
    JumpProfiles both() const { return {&standing, &running}; }
};

TEST(PlayerMotion, EmptyWorldPassesWallsAndNeverLandsOrFalls) {
    const CollisionWorld empty;
    LocomotionState locomotion;
    VerticalState vertical;
    vertical.y = 4;
    double z = 0;
    for (int i = 0; i < 40; ++i) {
        const PlayerMotionStep step = playerMotionUpdate(locomotion, vertical, {}, empty, stick(0), false, kDt);
        z += step.locomotion.moveZ;
        EXPECT_EQ(vertical.mode, 0);
        // Without collision the ground is not searched for, so the height of 4 must stay exactly
        // as it was set.
        EXPECT_EQ(vertical.probed, 0);
    }
    EXPECT_EQ(vertical.y, 4.0f);
    EXPECT_NEAR(locomotion.position[1], z, 1e-4);
    // The first 30 updates run at 6.9 units per second and the last 10 at the sprint speed, 1.5 *
    // 6.9 = 10.35. That makes 6.9 + 3.45 = 10.35 units.
    EXPECT_NEAR(locomotion.position[1], 30 * 6.9 / 30 + 10 * 10.35 / 30, 1e-3);

    // In the air the same: no fall step without collision.
    vertical.mode = 2;
    playerMotionUpdate(locomotion, vertical, {}, empty, stick(0), false, kDt);
    EXPECT_EQ(vertical.mode, 2);
    EXPECT_EQ(vertical.y, 4.0f);
}

TEST(PlayerMotion, WallsStopTheMoveExceptSurface19) {
    for (const std::uint8_t surface : {std::uint8_t{0}, std::uint8_t{19}}) {
        // A wall across the path at z = 3, facing the player.
        const CollisionWorld world = worldOf({floorAt(0), vorel::testsupport::wall(-10, 3, 10, 3, -1, 4, surface)});
        LocomotionState locomotion;
        VerticalState vertical;
        // Sixty updates would carry a free player about 17 units, far past the wall at z = 3, so a
        // position between 2 and 3 means the wall held.
        for (int i = 0; i < 60; ++i) playerMotionUpdate(locomotion, vertical, {}, world, stick(0), false, kDt);
        if (surface == 19) {
            EXPECT_GT(locomotion.position[1], 5.0f);
        } else {
            EXPECT_LT(locomotion.position[1], 3.0f);
            EXPECT_GT(locomotion.position[1], 2.0f);
        }
        EXPECT_EQ(vertical.mode, 0) << int{surface};
        EXPECT_NEAR(vertical.y, 0, kHeightTolerance);
    }
}

TEST(PlayerMotion, JumpStartsOnlyFromTheGroundWithTheProfileOfThePace) {
    const CollisionWorld world = worldOf({floorAt(0)});
    const Profiles profiles;
    struct Case {
        const char* what;
        std::int32_t mode;
        bool moving;
        const JumpProfile* want;
    };
    // A jump starts from mode 0 alone, and there the stick picks the profile: at rest the standing
    // one, moving the running one. The other rows press jump in a mode that has to ignore it.
    const Case cases[] = {
        {"standing", 0, false, &profiles.standing},
        {"moving", 0, true, &profiles.running},
        {"falling", 2, true, nullptr},
        {"sliding", 4, true, nullptr},
        {"landing pause", 3, false, nullptr},
    };
    for (const Case& c : cases) {
        LocomotionState locomotion;
        VerticalState vertical;
        vertical.mode = c.mode;
        vertical.y = c.mode == 2 ? 5.0f : 0.0f;
        // The slope, slide and landing fields are filled in for each row, so that the sliding and
        // landing pause rows have a state they can continue from.
        vertical.groundNormal = {0, 0.5f, -0.8660254f};
        vertical.slideVelocity = {0, -0.2f, -0.1f};
        vertical.landingClip = {9, 30};
        const PlayerMotionStep step =
            playerMotionUpdate(locomotion, vertical, profiles.both(), world, c.moving ? stick(0) : StickIntent{}, true, kDt);
        EXPECT_EQ(step.vertical.jumpStarted, c.want ? 1 : 0) << c.what;
        EXPECT_EQ(step.runJump, c.want == &profiles.running ? 1 : 0) << c.what;
        if (c.want) {
            // Compared by address: the state must point at the very profile that was passed in.
            EXPECT_EQ(vertical.jump, c.want) << c.what;
            EXPECT_EQ(vertical.mode, 1) << c.what;
        } else {
            EXPECT_NE(vertical.mode, 1) << c.what;
        }
    }
}

TEST(PlayerMotion, RunningJumpLandsStillSprintingWithoutAPause) {
    const CollisionWorld world = worldOf({floorAt(0, -100, 100)});
    const Profiles profiles;
    LocomotionState locomotion;
    VerticalState vertical;
    // A soft landing clip is set, so a pause would be possible. Mode 0 at the end therefore shows
    // that it was skipped, not that there was no clip to play.
    vertical.softLanding = {9, 30};
    // Forty updates are 10 more than the second of running that comes before a sprint.
    for (int i = 0; i < 40; ++i) playerMotionUpdate(locomotion, vertical, profiles.both(), world, stick(0), false, kDt);
    ASSERT_EQ(locomotion.sprinting, 1);

    PlayerMotionStep step = playerMotionUpdate(locomotion, vertical, profiles.both(), world, stick(0), true, kDt);
    // Read after the update that starts the jump. The updates in the air have to leave the clock
    // at this value.
    const float timer = locomotion.runTimer;
    EXPECT_EQ(step.vertical.jumpStarted, 1);
    EXPECT_EQ(step.runJump, 1);
    int airborne = 0;
    for (int i = 0; i < 10 && !step.vertical.landed; ++i) {
        // Taken before the update, so the difference below is a single step: 1.5 * 5.52 / 30 =
        // 0.276, against 0.345 when sprinting on the ground.
        const float z = locomotion.position[1];
        step = playerMotionUpdate(locomotion, vertical, profiles.both(), world, stick(0), false, kDt);
        if (step.airborne) {
            ++airborne;
            EXPECT_EQ(step.locomotion.clipRate, 1.5f);  // sprint kept for the clip
            EXPECT_EQ(step.fallDistance, 0.0f);
            // Air speed: the sprint on 0.8 of the run.
            EXPECT_NEAR(locomotion.position[1] - z, 1.5 * 5.52 / 30, 1e-4);
            // The run clock stands still in the air.
            if (!step.vertical.landed) {
                // The landing update is left out, because the run clock may move again there.
                EXPECT_EQ(locomotion.runTimer, timer);
            }
        }
    }
    EXPECT_EQ(step.vertical.landed, 1);
    EXPECT_GE(airborne, 3);
    EXPECT_EQ(vertical.mode, 0);  // no pause at full stick
    EXPECT_EQ(locomotion.running, 1);
    EXPECT_EQ(locomotion.sprinting, 1);
    EXPECT_FLOAT_EQ(locomotion.runTimer, 1 + kDt);
}

TEST(PlayerMotion, OffsetPendingMidJumpWaitsForTheJumpToEnd) {
    // No ground under the player: the jump runs its whole curve.
    const CollisionWorld world = worldOf({floorAt(0, 100, 120)});
    const Profiles profiles;
    LocomotionState locomotion;
    VerticalState vertical;
    vertical.y = 10;
    playerMotionUpdate(locomotion, vertical, profiles.both(), world, StickIntent{}, true, kDt);
    ASSERT_EQ(vertical.mode, 1);
    // Written after the jump has begun, so that the offset meets the player in mode 1.
    vertical.pendingOffset = {2, 0, -3};
    int updates = 0;
    // The limit of 20 keeps the test from hanging if the jump does not end.
    while (vertical.mode == 1 && updates < 20) {
        playerMotionUpdate(locomotion, vertical, profiles.both(), world, StickIntent{}, false, kDt);
        ++updates;
        if (vertical.mode == 1) {
            EXPECT_EQ(locomotion.position, (std::array<float, 2>{0, 0}));
        }
    }
    ASSERT_EQ(vertical.mode, 2);
    EXPECT_EQ(locomotion.position, (std::array<float, 2>{0, 0}));
    // The update that ends the jump still leaves the offset alone. The first falling update takes
    // it whole and clears it, so it cannot be added twice.
    EXPECT_EQ(vertical.pendingOffset, (std::array<float, 3>{2, 0, -3}));
    playerMotionUpdate(locomotion, vertical, profiles.both(), world, StickIntent{}, false, kDt);
    EXPECT_EQ(locomotion.position, (std::array<float, 2>{2, -3}));
    EXPECT_EQ(vertical.pendingOffset, (std::array<float, 3>{0, 0, 0}));
}

TEST(PlayerMotion, LandingPauseCountsAndTakesOffsetsAtOnce) {
    const CollisionWorld world = worldOf({floorAt(0)});
    LocomotionState locomotion;
    VerticalState vertical;
    vertical.mode = 3;
    // Two frames at 30 per second last two updates: the first is inside the pause and the second
    // ends it.
    vertical.landingClip = {2, 30};
    vertical.pendingOffset = {1, 0.5f, 2};
    PlayerMotionStep step = playerMotionUpdate(locomotion, vertical, {}, world, stick(0), false, kDt);
    EXPECT_EQ(step.inLandingPause, 1);
    EXPECT_EQ(step.vertical.inLanding, 1);
    // The stick is held, but the pause gives no movement of its own. The change in position below
    // is the offset alone, whose x and z go to the position and whose y goes to the height.
    EXPECT_EQ(step.locomotion.mode, 0);
    EXPECT_EQ(step.locomotion.clipRate, 1.0f);
    EXPECT_EQ(locomotion.position, (std::array<float, 2>{1, 2}));
    EXPECT_EQ(vertical.y, 0.5f);
    EXPECT_EQ(vertical.pendingOffset, (std::array<float, 3>{0, 0, 0}));
    step = playerMotionUpdate(locomotion, vertical, {}, world, stick(0), false, kDt);
    EXPECT_EQ(step.vertical.landingEnded, 1);
    EXPECT_EQ(vertical.mode, 0);
    EXPECT_EQ(locomotion.position, (std::array<float, 2>{1, 2}));
}

TEST(PlayerMotion, NoSteeringJustAfterSlidingOffAnEdge) {
    const CollisionWorld world = worldOf({floorAt(0, 100, 120)});
    // Each update adds 100 ticks, so 1500 ticks are half a second. At 1500 the steering is still
    // held, and at 1600 it is free again.
    for (const std::uint32_t ticks : {200u, 1500u, 1600u}) {
        LocomotionState locomotion;
        locomotion.heading = 1000;
        locomotion.targetHeading = 1000;
        locomotion.running = 1;
        VerticalState vertical;
        vertical.mode = 2;
        vertical.y = 20;
        vertical.slidOff = 1;
        vertical.slidOffTicks = ticks;
        const PlayerMotionStep step = playerMotionUpdate(locomotion, vertical, {}, world, stick(16384), false, kDt);
        const bool held = ticks <= 1500;
        EXPECT_EQ(step.slidOffHold, held ? 1 : 0) << ticks;
        // The angle left to turn is 16384 - 1000 = 15384, and three tenths of it, rounded up, is
        // 4616.
        EXPECT_EQ(locomotion.heading, held ? 1000 : 1000 + 4616) << ticks;
        // The stick points along +x, so x changes exactly when steering is allowed.
        EXPECT_EQ(locomotion.position[0] == 0, held) << ticks;
        EXPECT_EQ(vertical.slidOffTicks, ticks + 100) << ticks;
        EXPECT_EQ(locomotion.running, 0) << ticks;  // falling ends the run
    }
}

TEST(PlayerMotion, SlideFacesDownTheSlopeAndTheStickSteersAcross) {
    // Ground rising toward +z with normal y 0.5: too steep to stand on.
    const float top = 17.320508f;
    // Rising 17.32 over 10 units makes a slope of 60 degrees. The start height of 1.732 * 6 puts
    // the player on its surface at z = 6.
    const CollisionWorld world = worldOf({vorel::testsupport::quad({-30, 0, 0}, {-30, top, 10}, {30, top, 10}, {30, 0, 0})});
    LocomotionState locomotion;
    locomotion.position = {0, 6};
    VerticalState vertical;
    vertical.mode = 4;
    vertical.y = 1.7320508f * 6;
    vertical.fallSpeed = 0.3f;
    vertical.groundNormal = {0, 0.5f, -0.8660254f};
    // This is a downward speed of 0.3 with its part along the normal taken out: y is -0.3 * (1 -
    // 0.25) = -0.225 and z is -0.3 * 0.5 * 0.866 = -0.13.
    vertical.slideVelocity = {0, -0.225f, -0.13f};
    PlayerMotionStep step;
    for (int i = 0; i < 4; ++i) {
        const std::array<float, 2> before = locomotion.position;
        step = playerMotionUpdate(locomotion, vertical, {}, world, stick(16384), false, kDt);
        ASSERT_EQ(vertical.mode, 4) << i;
        EXPECT_EQ(step.locomotion.mode, 2);
        // The stick straight across the slope steers fully along +x at the run speed.
        EXPECT_NEAR(locomotion.position[0] - before[0], 6.9 / 30, 1e-4) << i;
        EXPECT_LT(locomotion.position[1], before[1]) << i;  // the slide carries it down
        EXPECT_EQ(locomotion.running, 0);
    }
    // Facing turns toward down the slope (heading 32768): by 6400, 6400, 5991 and 4194.
    EXPECT_EQ(locomotion.targetHeading, -32768);
    // The steps fit a turn of three tenths of the remaining angle, rounded up and at most 6400:
    // 32768 and 26368 reach the cap, 19968 gives 5991 and 13977 gives 4194. The turn goes downward
    // from 0, so the heading wraps round and ends at 42551.
    EXPECT_EQ(locomotion.heading, 65536 - 6400 - 6400 - 5991 - 4194);
}

TEST(PlayerMotion, ReportsTheFallDistanceBeforeTheStep) {
    const CollisionWorld world = worldOf({floorAt(0, 100, 120)});
    LocomotionState locomotion;
    VerticalState vertical;
    vertical.mode = 2;
    vertical.y = 30;
    vertical.fallSpeed = 0.2f;
    vertical.fallDistance = 3;
    const PlayerMotionStep step = playerMotionUpdate(locomotion, vertical, {}, world, stick(0), false, kDt);
    EXPECT_EQ(step.fallDistance, 3.0f);
    // The step reports 3, the distance before this update. The update itself adds 0.25, which fits
    // the speed of 0.2 raised by 0.05 before it is applied.
    EXPECT_FLOAT_EQ(vertical.fallDistance, 3.25f);
    EXPECT_EQ(locomotion.running, 0);  // no run while falling
    EXPECT_EQ(locomotion.runTimer, 0.0f);
}

TEST(PlayerMotion, RunningUphillSlowsByTheSlopeFactor) {
    // A walkable ramp rising toward +z with normal y 0.8: rise 0.75 per unit.
    const CollisionWorld world =
        worldOf({vorel::testsupport::quad({-20, 0, 0}, {-20, 15, 20}, {20, 15, 20}, {20, 0, 0})});
    LocomotionState locomotion;
    locomotion.position = {0, 2};
    VerticalState vertical;
    // The ramp is 0.75 * 2 = 1.5 high at z = 2, so the player starts on its surface.
    vertical.y = 1.5f;
    PlayerMotionStep step;
    for (int i = 0; i < 3; ++i) step = playerMotionUpdate(locomotion, vertical, {}, world, stick(0), false, kDt);
    // dot = -0.6: k = 0.55 (capped), s = (0.8 - 0.608761) / 0.391239.
    const double want = 1 - (1 - (0.8 - 0.608761) / 0.391239) * 0.55;
    // s comes to 0.489, so the factor is 1 - 0.511 * 0.55 = 0.719. The clip rate takes the same
    // factor.
    EXPECT_NEAR(locomotion.slopeScale, want, 1e-5);
    EXPECT_NEAR(step.locomotion.clipRate, want, 1e-5);
    EXPECT_EQ(vertical.mode, 0);
    EXPECT_NEAR(vertical.y, 0.75f * locomotion.position[1], 0.4);
    // Downhill the factor is 1.
    for (int i = 0; i < 12; ++i) step = playerMotionUpdate(locomotion, vertical, {}, world, stick(32768), false, kDt);
    // It takes several updates to get here because the turn is gradual: at first the heading still
    // points uphill and the factor stays below 1.
    EXPECT_EQ(locomotion.slopeScale, 1.0f);
}

TEST(PlayerMotion, RootStepMovesRisesAndTakesThePendingOffset) {
    const CollisionWorld world = worldOf({floorAt(0), vorel::testsupport::wall(-10, 3, 10, 3, -1, 4)});
    LocomotionState locomotion;
    VerticalState vertical;
    vertical.pendingOffset = {0.5f, 0, 0};
    // Here the movement is passed in as 0.25 along x and 0.5 along z instead of coming from a
    // stick; the last argument is the rise. The pending 0.5 joins the x part, so this one update
    // moves 0.75.
    PlayerMotionStep step = vorel::runtime::playerRootStepUpdate(locomotion, vertical, world, 0.25f, 0.5f, kDt, 0);
    EXPECT_EQ(step.locomotion.clipRate, 1.0f);
    EXPECT_FLOAT_EQ(step.locomotion.moveX, 0.75f);
    EXPECT_FLOAT_EQ(step.locomotion.moveZ, 0.5f);
    EXPECT_EQ(locomotion.position, (std::array<float, 2>{0.75f, 0.5f}));
    EXPECT_EQ(vertical.pendingOffset, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(vertical.probed, 1);
    // Into the wall: held back in front of it.
    for (int i = 0; i < 20; ++i) vorel::runtime::playerRootStepUpdate(locomotion, vertical, world, 0, 0.5f, kDt, 0);
    // Twenty steps of 0.5 would add 10 units without the wall.
    EXPECT_LT(locomotion.position[1], 3.0f);
    // A rise with no move is not probed; it stays up.
    step = vorel::runtime::playerRootStepUpdate(locomotion, vertical, world, 0, 0, kDt, 0.4f);
    EXPECT_EQ(vertical.probed, 0);
    EXPECT_NEAR(vertical.y, 0.4f, kHeightTolerance);
    // Empty world: the move goes through.
    const CollisionWorld empty;
    LocomotionState free;
    VerticalState air;
    vorel::runtime::playerRootStepUpdate(free, air, empty, 0, 5, kDt, 0);
    // One step of 5 units arrives in full, as there is nothing to hold it back.
    EXPECT_EQ(free.position[1], 5.0f);
}

TEST(PlacementEffects, NodeShowOnceAfterAPlacement) {
    VerticalState vertical;
    vertical.fallSpeed = 0.4f;
    vertical.fallDistance = 7;
    // With false as the second argument all three placed flags are set. The case with true,
    // further down, leaves them at 0 and marks only the pending step.
    vorel::runtime::resetControllerAfterPlacement(vertical, false);
    EXPECT_EQ(vertical.fallSpeed, 0.0f);
    EXPECT_EQ(vertical.fallDistance, 0.0f);
    EXPECT_EQ(vertical.effects.stepPending, 1);
    EXPECT_EQ(vertical.effects.placedFlags, (std::array<std::uint8_t, 3>{1, 1, 1}));
    EXPECT_EQ(vorel::runtime::takeNodeShow(vertical.effects), 1);
    // Taking the node show uses it up, so a second call after the same placement gives 0.
    EXPECT_EQ(vorel::runtime::takeNodeShow(vertical.effects), 0);

    vorel::runtime::PlacementEffects kept;
    vorel::runtime::placePlayerEffects(kept, true);
    EXPECT_EQ(kept.stepPending, 1);
    EXPECT_EQ(kept.placedFlags, (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(vorel::runtime::takeNodeShow(kept), 0);

    // The next motion step ends the pending placement.
    const CollisionWorld empty;
    LocomotionState locomotion;
    // An update with no stick and no collision is enough to end the pending placement.
    playerMotionUpdate(locomotion, vertical, {}, empty, StickIntent{}, false, kDt);
    EXPECT_EQ(vertical.effects.stepPending, 0);
}

TEST(PlacementEffects, EntityKindsAndProbeEnd) {
    const std::vector<std::uint8_t> kinds{5, 200};
    struct Case {
        std::uint8_t kind;
        std::uint32_t flags;
        bool want;
    };
    // 27 and 149 count without being in the list, 5 and 200 count through it, and 6 counts only
    // with bit 0x4000. The last row sets every bit except that one and still gives false.
    const Case cases[] = {{27, 0, true}, {149, 0, true}, {5, 0, true},      {200, 0, true},
                          {6, 0, false}, {6, 0x4000, true}, {6, 0x2000, false}, {0, 0xFFFFBFFF, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(vorel::runtime::entityHasController(c.kind, c.flags, kinds), c.want) << int{c.kind} << " " << c.flags;
    }
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int kind = 0; kind < 256; ++kind) {
        const bool want = kind == 179 || kind == 183 || kind == 243;
        EXPECT_EQ(vorel::runtime::isProbeCharacterKind(static_cast<std::uint8_t>(kind)), want) << kind;
    }
    const float p[3] = {1, -2, 3};
    float out[3];
    // The end of the probe lies 5 units above the start, -2 + 5 = 3, while x and z carry over
    // unchanged.
    vorel::runtime::placementProbeEnd(p, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 3.0f);
    EXPECT_EQ(out[2], 3.0f);
}

TEST(CharacterControl, DirectorHoldFreezesAllButTheKeptActive) {
    struct Case {
        bool holds, player, controllable, active;
        int want;
    };
    // The rows fit one rule. Under a hold an inactive character gets 0 and an active one 2, but a
    // player must also be controllable to get 2. Without a hold the result is 2, except for a
    // player who is not controllable, who gets 1.
    const Case cases[] = {
        {true, true, true, false, 0},   {true, false, true, true, 2},   {false, true, false, false, 1},
        {false, false, false, false, 2}, {true, true, true, true, 2},   {true, true, false, true, 0},
        {true, false, false, true, 2},  {true, false, true, false, 0},  {false, true, true, false, 2},
        {false, false, true, true, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vorel::runtime::characterControl(c.holds, c.player, c.controllable, c.active), c.want)
            << c.holds << c.player << c.controllable << c.active;
    }
}

}  // namespace
