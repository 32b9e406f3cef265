// The pedestrian walk machine: entering states, walking a path, being bumped, lying down and
// getting up, and the keep-alive countdown the manager reads.
#include "runtime/traffic/pedestrian_walk.hpp"

#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::Level;
using vorel::assets::LevelPath;

using Vec3 = PedestrianVector;

// Type 1 gives straight segments, so expected positions can be worked out by hand from the
// parameter.
LevelPath linearPath(std::vector<std::array<float, 3>> points, bool closed) {
    Level level;
    level.paths.push_back(ts::levelPath("PedestrianPath001", std::move(points), closed, 1));
    return vorel::assets::parseLevel(ts::levelFile(level)).paths.at(0);
}

// The rows are the X, Y and Z axes and then the position; the body faces along Z, here +z.
PedestrianFrame identityAt(const Vec3& p) { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, p}}; }

// When the two states differ, the next update enters the requested one and starts its clip. When
// they are equal the body is already in that state and no entry happens.
PedestrianBody bodyIn(std::uint16_t state, std::uint16_t requested, const Vec3& p) {
    PedestrianBody body = pedestrianCreate(true, identityAt(p));
    body.state = state;
    body.requestedState = requested;
    return body;
}

// The player stands at (100, 0, 100), far out of reach of bodies near the origin. Path, hooks and
// draw test are left at their defaults, and each test sets just what it needs.
PedestrianWalkWorld farPlayer() {
    PedestrianWalkWorld world;
    world.dt = 1.0f / 30;
    world.radius = 0.5f;
    world.playerPosition = {100, 0, 100};
    world.drawnFallback = true;
    return world;
}

TEST(PedestrianWalk, ClipNamesAndCreate) {
    // The position in this list is the clip number that the other tests compare against; 9 is the
    // first number without a name.
    const char* names[] = {"walk_pelmin",   "dodge_right01_pelmin", "dodge_left01_pelmin", "dodge_right02_pelmin",
                           "dodge_left02_pelmin", "bump01_pelmin", "bump02_pelmin", "splat_pelmin", "splat_up_pelmin"};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(pedestrianClipName(static_cast<PedestrianClip>(i)), names[i]);
    EXPECT_EQ(pedestrianClipName(9), "");
    EXPECT_EQ(pedestrianClipName(255), "");
    EXPECT_EQ(pedestrianCreate(true, {}).kind, 4);
    EXPECT_EQ(pedestrianCreate(false, {}).kind, 8);
    EXPECT_EQ(pedestrianCreate(false, {}).state, 0);
}

TEST(PedestrianWalk, FirstUpdateStartsOnThePath) {
    const LevelPath line = linearPath({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}}, false);
    const PedestrianPath path = pedestrianLevelPath(line);
    struct Case {
        bool forward;
        float x;  // the target's x: sampled 0.1 along the walking direction
    };
    // The points are 10 apart, so 0.1 of a parameter is 1 unit: 2.1 samples x = 21 and 1.9 samples
    // x = 19.
    for (const Case c : {Case{true, 21}, Case{false, 19}}) {
        PedestrianBody body = bodyIn(0, 1, {20, 0, 0});
        body.forward = c.forward;
        body.pathParam = 2;
        body.laneOffset = 0.2f;
        PedestrianWalkWorld world = farPlayer();
        world.path = &path;
        GameRandom random(77);
        // A copy taken before the update predicts its first draw, so the keep-alive must be drawn
        // before anything else. The remainder by 50 plus 10 gives 10 to 59.
        GameRandom replay = random;
        const PedestrianWalkUpdate u = PedestrianWalk::update(body, world, random);
        EXPECT_EQ(body.state, 1);
        EXPECT_EQ(body.requestedState, 2);
        EXPECT_EQ(body.canDodge, 1);
        EXPECT_EQ(body.keepAlive, replay.next() % 50 + 10);
        EXPECT_GE(body.keepAlive, 10u);
        EXPECT_LE(body.keepAlive, 59u);
        // Just the target is sampled ahead; the body's own parameter does not advance yet.
        EXPECT_FLOAT_EQ(body.pathParam, 2);
        // The lane offset lies to the left of the direction (1, 0, 0): (-dz, 0, dx) = +z.
        EXPECT_NEAR(body.target[0], c.x, 1e-4) << c.forward;
        // The offset is +0.2 for both walking directions: its side follows the path's direction,
        // not the walker's.
        EXPECT_NEAR(body.target[2], 0.2f, 1e-6);
        ASSERT_EQ(u.clips.size(), 1u);
        EXPECT_EQ(u.clips[0].clip, 0);
        EXPECT_EQ(u.clips[0].mode, 1);
        EXPECT_EQ(u.clips[0].rangeEnd, 65535);
        EXPECT_FALSE(u.clips[0].endsState);
    }
}

TEST(PedestrianWalk, MovesAlongTheClosedPathAtItsTarget) {
    // Five points on a closed path, so the parameter repeats every 5.
    const LevelPath ring = linearPath({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}, {-5, 0, 5}}, true);
    const PedestrianPath path = pedestrianLevelPath(ring);
    struct Case {
        bool forward;
        float from, to;
    };
    // Reaching a target moves the parameter by 0.3: 4.8 + 0.3 = 5.1 wraps to 0.1, and 0.1 − 0.3 =
    // −0.2 wraps to 4.8.
    for (const Case c : {Case{true, 4.8f, 0.1f}, Case{false, 0.1f, 4.8f}}) {
        PedestrianBody body = bodyIn(2, 2, {0, 0, 0});
        body.forward = c.forward;
        body.pathParam = c.from;
        body.target = {0, 0, 0};  // reached
        PedestrianWalkWorld world = farPlayer();
        world.path = &path;
        GameRandom random(1);
        EXPECT_TRUE(PedestrianWalk::update(body, world, random).walking);
        EXPECT_NEAR(body.pathParam, c.to, 1e-5) << c.from;
        Vec3 expected{}, direction{};
        // Sampling the path again at the new parameter gives the expected target, so the target
        // and the stored parameter must agree.
        pedestrianLinearPathSample(ring, body.pathParam, expected, direction);
        EXPECT_NEAR(body.target[0], expected[0], 1e-4);
        EXPECT_NEAR(body.target[2], expected[2], 1e-4);
    }
    // A path number with no path: the target stays.
    PedestrianBody body = bodyIn(2, 2, {0, 0, 0});
    body.target = {0, 0, 0};
    PedestrianWalkWorld world = farPlayer();
    GameRandom random(1);
    PedestrianWalk::update(body, world, random);
    EXPECT_EQ(body.target, (Vec3{0, 0, 0}));
}

TEST(PedestrianWalk, PlayerRunningIntoItBumpsAndPushes) {
    PedestrianBody body = bodyIn(2, 2, {0.5f, 0, 0.4f});
    // Without speed of its own the body moves by the push alone, so the distances below measure
    // just that.
    body.speed = 0;
    body.target = {0.5f, 0, 5};
    PedestrianWalkWorld world = farPlayer();
    world.playerPosition = {0, 0, 0};
    world.playerState = 2;
    GameRandom random(5);
    PedestrianWalkUpdate u = PedestrianWalk::update(body, world, random);
    // The bump is requested and entered within the same update, so both fields already read 5.
    EXPECT_EQ(body.requestedState, 5);
    EXPECT_EQ(body.state, 5);
    const double away = std::hypot(0.5, 0.4);
    const auto distance = [&] { return std::hypot(double{body.frame[3][0]}, double{body.frame[3][2]}); };
    EXPECT_NEAR(distance(), away + 0.1, 1e-6);  // pushed 0.1 while walking
    ASSERT_EQ(u.clips.size(), 1u);
    // Variant 0 gives clip 5, bump01, and variant 1 gives clip 6, bump02.
    EXPECT_EQ(u.clips[0].clip, 5 + body.bumpVariant);
    EXPECT_EQ(u.clips[0].mode, 0);
    // Turned to the player along a whole 16-bit heading: the angle to the player in 65536ths
    // of a turn, cut toward zero, then back to radians.
    const double exact = std::atan2(-0.5, -0.4);
    // The heading here is about −23421.8 and is cut to −23421, where rounding would give −23422.
    // The 0.8 lost is about 7.7e-5 radians, enough for the tight tolerances below to tell the two
    // apart.
    const double heading = std::trunc(exact * 65536 / (2 * 3.14159265358979));
    ASSERT_GT(std::fabs(exact * 65536 / (2 * 3.14159265358979) - heading), 0.5);  // cutting matters
    const double angle = heading * 9.58738e-5;
    // For a heading a, the Z row is (sin a, 0, cos a) and the X row (cos a, 0, −sin a), which
    // keeps the two at right angles.
    EXPECT_NEAR(body.frame[2][0], std::sin(angle), 2e-6);
    EXPECT_NEAR(body.frame[2][2], std::cos(angle), 2e-6);
    EXPECT_NEAR(body.frame[0][0], std::cos(angle), 2e-6);
    EXPECT_NEAR(body.frame[0][2], -std::sin(angle), 2e-6);
    EXPECT_GT(std::fabs(body.frame[2][0] - std::sin(exact)), 3e-5);  // not the exact direction
    EXPECT_EQ(body.frame[1], (Vec3{0, 1, 0}));

    // While the player stays close and moving, the body gives way 0.2 per update (twice the
    // push), straight away from the player.
    for (const double d : {away + 0.3, away + 0.5, away + 0.7}) {
        u = PedestrianWalk::update(body, world, random);
        EXPECT_NEAR(distance(), d, 1e-5);
        // Pushing straight away keeps x : z at 0.5 : 0.4, so the cross products stay equal.
        EXPECT_NEAR(body.frame[3][0] * 0.4f, body.frame[3][2] * 0.5f, 1e-6);
        EXPECT_TRUE(u.repositioned);
    }
    // The last push began at 1.14, whose square 1.30 is still below 1.5. Now 1.34² is about 1.80,
    // so the body stays where it is.
    PedestrianWalk::update(body, world, random);  // (away + 0.7)² ≥ 1.5: no longer close
    EXPECT_NEAR(distance(), away + 0.7, 1e-5);
    // Its clip finishing sends it back to the start state.
    world.clipFinished = [&](const PedestrianClip& clip) { return clip == 5 + body.bumpVariant; };
    PedestrianWalk::update(body, world, random);
    EXPECT_EQ(body.requestedState, 1);
}

TEST(PedestrianWalk, DodgeClipsByStateAndVariant) {
    struct Case {
        std::uint16_t state;
        std::uint8_t variant;
        const char* clip;
    };
    // State 3 dodges left and state 4 right; the variant picks the 01 or the 02 clip.
    const Case cases[] = {{3, 0, "dodge_left01_pelmin"}, {3, 1, "dodge_left02_pelmin"},
                          {4, 0, "dodge_right01_pelmin"}, {4, 1, "dodge_right02_pelmin"}};
    for (const Case& c : cases) {
        PedestrianBody body = bodyIn(2, c.state, {0, 0, 0});
        body.dodgeVariant = c.variant;
        PedestrianWalkWorld world = farPlayer();
        GameRandom random(3);
        const PedestrianWalkUpdate u = PedestrianWalk::update(body, world, random);
        ASSERT_EQ(u.clips.size(), 1u);
        EXPECT_EQ(pedestrianClipName(u.clips[0].clip), c.clip);
        EXPECT_TRUE(u.clips[0].endsState);
        EXPECT_EQ(u.clips[0].mode, 0);
        EXPECT_EQ(body.requestedState, c.state);  // no clip-finished hook: it stays
        // The hook is set only after the entering update, so the second update is the first that
        // can see the clip finish and request state 1.
        world.clipFinished = [&](const PedestrianClip& clip) { return pedestrianClipName(clip) == c.clip; };
        PedestrianWalk::update(body, world, random);
        EXPECT_EQ(body.requestedState, 1) << c.clip;
    }
}

TEST(PedestrianWalk, KnockedDownLiesThreeSecondsThenGetsUp) {
    PedestrianBody body = bodyIn(2, 6, {0, 0, 0});
    PedestrianWalkWorld world = farPlayer();
    // Half-second steps make the three seconds exactly six updates. The entering update counts as
    // the first of them.
    world.dt = 0.5f;
    GameRandom random(9);
    PedestrianWalkUpdate u = PedestrianWalk::update(body, world, random);
    ASSERT_EQ(u.clips.size(), 1u);
    EXPECT_EQ(pedestrianClipName(u.clips[0].clip), "splat_pelmin");
    EXPECT_EQ(u.clips[0].mode, 1);
    // The check comes before each update, so state 6 is confirmed after updates 1 to 5, and the
    // sixth is the one that requests state 7.
    for (int update = 2; update <= 6; ++update) {
        EXPECT_EQ(body.requestedState, 6) << update;
        PedestrianWalk::update(body, world, random);
    }
    EXPECT_EQ(body.requestedState, 7);  // in its 6th update
    u = PedestrianWalk::update(body, world, random);
    ASSERT_EQ(u.clips.size(), 1u);
    EXPECT_EQ(pedestrianClipName(u.clips[0].clip), "splat_up_pelmin");
    EXPECT_TRUE(u.clips[0].endsState);

    // Lying under a vehicle keeps the timer full; the box test is strict on both axes.
    PedestrianBody under = bodyIn(2, 6, {0, 0, 0});
    PedestrianWalkWorld trapped = farPlayer();
    trapped.dt = 0.5f;
    // The centre is at x = 0.5 with half sizes 1 and 2, so the box covers x from −0.5 to 1.5 and z
    // from −2 to 2. A point at x = 1.5 is on the edge and counts as outside.
    trapped.vehicleBox = PedestrianVehicleBox{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0, 0}, 1.0f, 2.0f};
    for (int i = 0; i < 10; ++i) PedestrianWalk::update(under, trapped, random);
    EXPECT_EQ(under.requestedState, 6);
    // Each update refills the timer to 3 and then takes off its 0.5, so it reads 2.5 however long
    // the body is trapped. Ten updates are 5 seconds, longer than it would otherwise lie.
    EXPECT_FLOAT_EQ(under.lieTimer, 2.5f);
    EXPECT_FALSE(pedestrianUnderVehicle(*trapped.vehicleBox, {1.5f, 0, 0}));
    EXPECT_TRUE(pedestrianUnderVehicle(*trapped.vehicleBox, {1.49f, 0, 1.99f}));
    trapped.vehicleBox.reset();
    trapped.underFallback = true;
    PedestrianWalk::update(under, trapped, random);
    EXPECT_EQ(under.requestedState, 6);
}

TEST(PedestrianWalk, KeepAliveWhileDrawnAndActive) {
    DistanceFadeTable table;
    table.distances = {3, 6, 12, 36, 72, 108, 38, 76, 114};
    PedestrianNode node;
    node.enabled = 1;
    node.flags = 0x202;
    node.fadeFlags = 0x10;
    node.fadeSize = 1;  // tier 0: drawn within 36
    struct Case {
        const char* what;
        std::uint16_t state, requested;
        std::uint32_t keepAlive;
        bool drawn, hidden;
        // When set, the draw test decides in place of the drawn flag. The last two cases give the
        // flag the opposite value to prove it.
        std::optional<Vec3> viewer;  // with a draw test
        std::uint32_t expected;
    };
    // Drawn, not hidden and active lifts the countdown to at least 10 and leaves higher values
    // alone. Otherwise it drops by one per update and stops at 0, which matters because it is
    // unsigned.
    const Case cases[] = {
        {"drawn and active rises to 10", 2, 2, 3, true, false, {}, 10},
        {"drawn and active above 10 stays", 2, 2, 40, true, false, {}, 40},
        {"not drawn counts down", 2, 2, 40, false, false, {}, 39},
        {"hidden counts down", 2, 2, 40, true, true, {}, 39},
        {"never below zero", 2, 2, 0, false, false, {}, 0},
        {"inactive counts down", 0, 0, 5, true, false, {}, 4},
        {"draw test within range", 2, 2, 3, false, false, Vec3{35.9f, 0, 0}, 10},
        {"draw test out of range", 2, 2, 3, true, false, Vec3{36.0f, 0, 0}, 2},
    };
    for (const Case& c : cases) {
        PedestrianBody body = bodyIn(c.state, c.requested, {0, 0, 0});
        body.keepAlive = c.keepAlive;
        // With the target on its own position and no path, the body stays at the origin, so the
        // viewer's x is the exact distance tested.
        body.target = {0, 0, 0};
        PedestrianWalkWorld world = farPlayer();
        world.drawnFallback = c.drawn;
        world.hiddenFallback = c.hidden;
        if (c.viewer) world.drawTest = PedestrianDrawTest{node, 2, table, *c.viewer};
        GameRandom random(1);
        PedestrianWalk::update(body, world, random);
        EXPECT_EQ(body.keepAlive, c.expected) << c.what;
    }
    // Another layer is always drawn.
    EXPECT_TRUE(pedestrianNodeDrawn(node, 3, table, 1e9f));
    // The distance is passed squared, and the limit itself is already out of range: 36 is not
    // drawn while 35.9 is.
    EXPECT_FALSE(pedestrianNodeDrawn(node, 2, table, 36.0f * 36.0f));
}

TEST(PedestrianWalk, AvoidanceAndBlockAnswers) {
    struct Avoid {
        Vec3 other;
        int answer;
    };
    // The body faces +z. Someone ahead on the +x side gives 2, on the −x side or dead ahead 1, and
    // nobody near enough 0. Exactly 2 ahead or 1 to the side is already too far. Height is
    // ignored: the last one is 5 up and still counts.
    const Avoid avoids[] = {
        {{0.5f, 0, 1}, 2}, {{-0.5f, 0, 1}, 1}, {{0, 0, 2}, 0}, {{1, 0, 0.5f}, 0}, {{0.99f, 0, 0}, 2}, {{0, 5, 1.5f}, 1},
    };
    for (const Avoid& a : avoids) {
        PedestrianBody body = bodyIn(2, 2, {0, 0, 0});
        PedestrianWalkWorld world = farPlayer();
        world.others = {a.other};
        EXPECT_EQ(PedestrianWalk::avoidance(body, world), a.answer) << a.other[0] << " " << a.other[2];
    }

    // The block hook's answers, with the body at its target facing +z (X = (1, 0, 0)).
    struct Block {
        int answer;
        Vec3 target;
        bool forward;
    };
    const LevelPath line = linearPath({{0, 0, 0}, {0, 0, 10}, {0, 0, 20}}, false);
    const PedestrianPath path = pedestrianLevelPath(line);
    // Answer 1 sets the target 1.3 along X and 1.3 ahead of the body; 2, 3 and 7 mirror it to the
    // other side. For answer 4 the parameter becomes 1.0 − 0.75 = 0.25, which is z = 2.5 on
    // segments 10 long.
    const Block blocks[] = {
        {1, {1.3f, 0, 1.3f}, true},
        {2, {-1.3f, 0, 1.3f}, true},
        {7, {-1.3f, 0, 1.3f}, true},
        {3, {-1.3f, 0, 1.3f}, true},
        {4, {0, 0, 2.5f}, false},  // turned back: 0.75 back from 1.0
    };
    for (const Block& b : blocks) {
        PedestrianBody body = bodyIn(2, 2, {0, 0, 0});
        body.forward = 1;
        body.pathParam = 1;
        body.target = {0, 0, 0.1f};
        PedestrianWalkWorld world = farPlayer();
        world.path = &path;
        world.block = [&](PedestrianBody&, const Vec3&, Vec3& move, const float&) {
            // The hook may change the move in place. Zeroing it holds the body at the origin, so
            // the targets can be read directly as offsets from it.
            move = {0, 0, 0};
            return b.answer;
        };
        GameRandom random(1);
        PedestrianWalk::update(body, world, random);
        EXPECT_NEAR(body.target[0], b.target[0], 1e-5) << b.answer;
        EXPECT_NEAR(body.target[2], b.target[2], 1e-5) << b.answer;
        EXPECT_EQ(body.forward != 0, b.forward) << b.answer;
    }
}

TEST(PedestrianWalk, RootMotionAndWallSlide) {
    PedestrianBody body = bodyIn(3, 3, {1, 0, 1});
    // The X and Z rows are turned together so that the frame stays a proper rotation.
    body.frame[0] = {0, 0, -1};
    body.frame[2] = {1, 0, 0};  // facing +x
    PedestrianWalkWorld world = farPlayer();
    // Root motion is given in the body's own axes: 2 along its Z, which faces +x, becomes a world
    // move of (2, 0, 0) and takes it from x = 1 to x = 3.
    world.rootMotion = Vec3{0, 0, 2};
    GameRandom random(1);
    EXPECT_TRUE(PedestrianWalk::update(body, world, random).repositioned);
    EXPECT_EQ(body.frame[3], (Vec3{3, 0, 1}));

    Vec3 askedMove{};
    float askedRadius = 0;
    // The slide hook receives the move already in world axes, with a radius of 0.75 for the
    // world's 0.5. What it returns replaces the move.
    world.wallSlide = [&](const Vec3&, const Vec3& move, const float& radius) {
        askedMove = move;
        askedRadius = radius;
        return Vec3{0.5f, 0.25f, 0};
    };
    int repositions = 0;
    // Runs after the slide and edits the position in place: the slide leads to (3.5, 0.25, 1), and
    // then y becomes 7.
    world.reposition = [&](Vec3& p) {
        ++repositions;
        p[1] = 7;
    };
    PedestrianWalk::update(body, world, random);
    EXPECT_EQ(askedMove, (Vec3{2, 0, 0}));
    EXPECT_FLOAT_EQ(askedRadius, 0.75f);
    EXPECT_EQ(body.frame[3], (Vec3{3.5f, 7, 1}));
    EXPECT_EQ(repositions, 1);

    PedestrianFrame upright = identityAt({});
    EXPECT_FLOAT_EQ(pedestrianTiltAngle(upright), 0);
    pedestrianLookAt(upright, {0, 0, 0}, {0, -1, 1});  // pitched 45 degrees down
    EXPECT_NEAR(pedestrianTiltAngle(upright), std::atan2(1.0, 1.0), 1e-6);
    // Looking at its own position gives no direction, so the frame falls back to +z. It was
    // pitched just before, so this is a reset and not a leftover.
    pedestrianLookAt(upright, {1, 1, 1}, {1, 1, 1});
    EXPECT_EQ(upright[2], (Vec3{0, 0, 1}));

    // The radius is the length of the second vector, √(9 + 16 + 0) = 5.
    const PedestrianEntityBox box = pedestrianEntityBox({1, 2, 3}, {3, 4, 0});
    EXPECT_FLOAT_EQ(box.radius, 5);
    EXPECT_FLOAT_EQ(box.centre[1], 2);
    Vec3 p{0, 1, 0};
    // The probe runs from 0.25 above the point to 0.25 below it, 1.25 to 0.75 here, and the height
    // that comes back becomes the point's y. The callback answers for exactly that span.
    pedestrianGroundProbe(p, [](const Vec3& a, const Vec3& b) -> std::optional<float> {
        return a[1] == 1.25f && b[1] == 0.75f ? std::optional<float>(0.9f) : std::nullopt;
    });
    EXPECT_FLOAT_EQ(p[1], 0.9f);
}

}  // namespace
