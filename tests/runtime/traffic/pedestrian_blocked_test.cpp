// Pedestrians against vehicles (slide, turn back, dodge, knock-down) and the per-slot fades.
#include "runtime/traffic/pedestrian_blocked.hpp"
#include "runtime/traffic/pedestrian_fade.hpp"

#include "tests/support/collision_fixture.hpp"
#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using Vec3 = PedestrianVector;

// A car at the origin facing +z: half extents 1 x 1 x 2, so halfWidth 1.9 and halfLength 3.8.
PedestrianBlockVehicle car(float speed) {
    return pedestrianBlockVehicle(ts::translation(0, 0, 0), {1, 1, 2}, speed, false);
}

// State and requested state both start at 2 and dodging is allowed, so a test can tell a dodge or
// knock-down from a mere slide by looking for a change in requestedState or canDodge.
PedestrianBody walker() {
    PedestrianBody body = pedestrianCreate(true, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}});
    body.state = body.requestedState = 2;
    body.canDodge = 1;
    return body;
}

// At this step a speed of 30 covers 1 unit, while 2.9 covers about 0.097, which is what puts the
// two test speeds on different sides of the 0.1 limit.
constexpr float kDt = 1.0f / 30;

TEST(PedestrianBlocked, ParkedVehicleOnlySlidesOrTurnsBack) {
    struct Case {
        const char* what;
        Vec3 position, move, target;
        // 0 lets the pedestrian go on with whatever move is left; 4 turns it back, which happens
        // here when the car lies between it and its target.
        int answer;
        // The move is changed in place: the part that leads into the car is dropped and the part
        // along its side is kept.
        Vec3 slid;
    };
    // First row: x goes from 3 to 1.5, inside the half width of 1.9, so the x part is cleared, and
    // the target at -5 on the far side gives 4. In the second row the same entry leaves z 0.5 and
    // gives 0, because the target at +5 lies on the pedestrian's own side. With a move of -0.5, x
    // stops at 2.5, still outside, and nothing changes.
    const Case cases[] = {
        {"into its +x side, target beyond", {3, 0, 0}, {-1.5f, 0, 0}, {-5, 0, 0}, 4, {0, 0, 0}},
        {"into its +x side, target away", {3, 0, 0}, {-1.5f, 0, 0.5f}, {5, 0, 0}, 0, {0, 0, 0.5f}},
        {"into its -x side", {-3, 0, 1}, {1.5f, 0, -0.25f}, {-5, 0, 0}, 0, {0, 0, -0.25f}},
        {"into its front", {0.5f, 0, 5}, {0.25f, 0, -1.5f}, {0, 0, -9}, 4, {0.25f, 0, 0}},
        {"into its back", {0.5f, 0, -5}, {0, 0, 1.5f}, {0, 0, -9}, 0, {0, 0, 0}},
        {"already inside: no slide", {0.5f, 0, 0.5f}, {0.1f, 0, 0}, {0, 0, 9}, 0, {0.1f, 0, 0}},
        {"stays outside", {3, 0, 0}, {-0.5f, 0, 0}, {-5, 0, 0}, 0, {-0.5f, 0, 0}},
        {"far away", {30, 0, 0}, {-0.5f, 0, 0}, {-5, 0, 0}, 0, {-0.5f, 0, 0}},
    };
    for (const Case& c : cases) {
        for (const float speed : {0.0f, 2.9f}) {  // under 0.1 a step: still slow
            PedestrianBody body = walker();
            body.target = c.target;
            Vec3 move = c.move;
            GameRandom random(1);
            // The ray test belongs to dodging, so a slow car must not call it; the count has to
            // stay 0 at both speeds.
            int rays = 0;
            const int answer = pedestrianVehicleBlock(body, 0.3f, c.position, move, kDt, car(speed),
                                                      [&](const Vec3&, const Vec3&) { ++rays; return true; }, random);
            EXPECT_EQ(answer, c.answer) << c.what << " " << speed;
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(move[k], c.slid[k], 1e-6) << c.what;
            EXPECT_EQ(body.requestedState, 2) << c.what;
            EXPECT_EQ(body.canDodge, 1) << c.what;
            EXPECT_EQ(rays, 0);
        }
    }
    // A sweep of positions around a parked car never dodges or knocks down.
    for (float x = -6; x <= 6; x += 0.25f) {
        for (float z = -8; z <= 8; z += 0.25f) {
            PedestrianBody body = walker();
            body.target = {0, 0, 0};
            // Each move goes a fifth of the way to the car's centre, which is also the target, so
            // the grid covers approaches from every side as well as starts inside the body. The
            // 0.25 steps are exact in binary, so both loops reach their end values.
            Vec3 move{-x * 0.2f, 0, -z * 0.2f};
            GameRandom random(1);
            const int answer = pedestrianVehicleBlock(body, 0.3f, {x, 0, z}, move, kDt, car(0), {}, random);
            ASSERT_TRUE(answer == 0 || answer == 4);
            ASSERT_EQ(body.requestedState, 2);
        }
    }
}

TEST(PedestrianBlocked, MovingVehicleDodgeOrKnockDown) {
    // 30 units a second: sp = 1, reach 11.8.
    struct Case {
        const char* what;
        Vec3 position;
        bool firstBlocked, secondBlocked;
        int answer;
        std::uint16_t requested;
        int canDodge;
        float rayX;  // x of the end of the ray that was taken
    };
    // The dodge goes first to the side of the car's centre line the pedestrian is on, and its ray
    // reaches 5 units sideways: from x 0.5 it ends at 5.5, and if that is blocked the second ray
    // ends at -4.5. Requested state 3 is the +x dodge, 4 the -x one. With both rays blocked, z 1
    // gives the knock-down (state 6, canDodge cleared), while z 3, past the half extent of 2,
    // leaves the pedestrian as it was.
    const Case cases[] = {
        {"beside it", {1.9f, 0, 0}, false, false, 0, 2, 1, 0},
        {"beside it, other side", {-1.95f, 0, 3}, false, false, 0, 2, 1, 0},
        {"ahead, free: towards +x", {0.5f, 0, 8}, false, false, 3, 3, 1, 5.5f},
        {"ahead on the -x side: towards -x", {-0.5f, 0, 8}, false, false, 3, 4, 1, -5.5f},
        {"first ray blocked: the other way", {0.5f, 0, 8}, true, false, 3, 4, 1, -4.5f},
        {"both blocked, outside the body", {0.5f, 0, 3}, true, true, 0, 2, 1, 0},
        {"both blocked, inside the body", {0.5f, 0, 1}, true, true, 0, 6, 0, 0},
        {"beyond the reach", {0.5f, 0, 12}, false, false, 0, 2, 1, 0},
    };
    for (const Case& c : cases) {
        PedestrianBody body = walker();
        Vec3 move{};
        GameRandom random(3);
        std::vector<std::pair<Vec3, Vec3>> rays;
        const auto blocked = [&](const Vec3& from, const Vec3& to) {
            rays.emplace_back(from, to);
            // The ray is stored before the answer is chosen, so a size of 1 means this is the
            // first ray of the call.
            return rays.size() == 1 ? c.firstBlocked : c.secondBlocked;
        };
        const int answer = pedestrianVehicleBlock(body, 0.3f, c.position, move, kDt, car(30), blocked, random);
        EXPECT_EQ(answer, c.answer) << c.what;
        EXPECT_EQ(body.requestedState, c.requested) << c.what;
        EXPECT_EQ(body.canDodge, c.canDodge) << c.what;
        // Only a dodge is certain to have cast a ray; without one the list may be empty and back()
        // would be undefined.
        if (answer == 3) {
            EXPECT_FLOAT_EQ(rays.back().second[0], c.rayX) << c.what;
            EXPECT_FLOAT_EQ(rays.back().first[1], 0.25f);
            EXPECT_FLOAT_EQ(rays.back().second[1], 0.25f);
            EXPECT_FLOAT_EQ(rays.back().second[2], c.position[2]);
            // Two rays mean the first side was blocked, and that forces variant 1. After a single
            // ray the variant is left unchecked.
            if (rays.size() == 2) {
                EXPECT_EQ(body.dodgeVariant, 1) << c.what;
            }
        }
    }
    // Knocked down: no further dodge until it starts walking again.
    PedestrianBody body = walker();
    Vec3 move{};
    GameRandom random(3);
    const auto wall = [](const Vec3&, const Vec3&) { return true; };
    pedestrianVehicleBlock(body, 0.3f, {0.5f, 0, 1}, move, kDt, car(30), wall, random);
    ASSERT_EQ(body.canDodge, 0);
    // Putting the requested state back to 2 does not restore canDodge, so a position that
    // otherwise gives a dodge now gives 0.
    body.requestedState = 2;
    EXPECT_EQ(pedestrianVehicleBlock(body, 0.3f, {0.5f, 0, 8}, move, kDt, car(30), {}, random), 0);
    // A vehicle faster than its reach always takes the second clip pair.
    PedestrianBody fast = walker();
    // 400 at a step of 0.01 moves the car 4 units at once. The empty ray test counts as a free
    // way, so the dodge still happens.
    EXPECT_EQ(pedestrianVehicleBlock(fast, 0.3f, {0.5f, 0, 8}, move, 0.01f, car(400), {}, random), 3);
    EXPECT_EQ(fast.dodgeVariant, 1);
}

TEST(PedestrianBlocked, ListAndSpawnCheck) {
    PedestrianBody body = walker();
    body.target = {-5, 0, 0};
    std::vector<PedestrianBlockVehicle> vehicles{car(0), car(0)};
    vehicles[0].ignored = true;
    vehicles[1].position = {40, 0, 0};
    GameRandom random(1);
    Vec3 move{-1.5f, 0, 0};
    // The ignored car is the one in the way and the other is 40 units off, so the move must come
    // back untouched; the next call reuses it and needs the full -1.5 to enter the car.
    EXPECT_EQ(pedestrianBlocked(body, 0.3f, {3, 0, 0}, move, kDt, vehicles, {}, random), 0);
    vehicles[0].ignored = false;
    EXPECT_EQ(pedestrianBlocked(body, 0.3f, {3, 0, 0}, move, kDt, vehicles, {}, random), 4);

    // The spawn check runs with dt 0 on a copy: a moving car counts as parked.
    std::vector<PedestrianBlockVehicle> moving{car(30)};
    PedestrianBody waiting = walker();
    waiting.target = {0, 0, 5};
    const PedestrianBody before = waiting;
    // The point is inside the car and the target lies past its centre, the case that turns a
    // pedestrian back, and that counts as blocked. With the target at z -5 the pedestrian would
    // walk straight out, so the same point is free.
    EXPECT_TRUE(pedestrianSpawnBlocked(waiting, 0.3f, {0.5f, 0, -1}, moving, {}, random));
    waiting.target = {0, 0, -5};
    EXPECT_FALSE(pedestrianSpawnBlocked(waiting, 0.3f, {0.5f, 0, -1}, moving, {}, random));
    // At 8 ahead of a car with speed 30 a normal step would start a dodge; with dt 0 the car
    // covers no distance, so the point counts as free.
    EXPECT_FALSE(pedestrianSpawnBlocked(waiting, 0.3f, {0.5f, 0, 8}, moving, {}, random));
    waiting.target = before.target;
    EXPECT_EQ(waiting.frame, before.frame);
    EXPECT_EQ(waiting.requestedState, before.requestedState);
    EXPECT_EQ(waiting.canDodge, before.canDodge);

    // A car turned a quarter turn about +y: its length runs along x.
    const PedestrianBlockVehicle turned =
        pedestrianBlockVehicle(ts::turnY(std::numbers::pi_v<float> / 2, 10, 0, 0), {1, 1, 2}, 0, false);
    // The radius is half the box diagonal, the root of 1 + 1 + 4, and turning the car does not
    // change it.
    EXPECT_FLOAT_EQ(turned.boundRadius, std::sqrt(6.0f));
    PedestrianBody beside = walker();
    beside.target = {10, 0, 0};
    Vec3 step{0, 0, 0};
    // The point is 3.5 from the centre along x, within the half length of 3.8 only because the car
    // is turned; unturned, the half width of 1.9 would leave it outside. The next check is the
    // reverse: 2.5 along z is now past the half width.
    EXPECT_EQ(pedestrianVehicleBlock(beside, 0.3f, {13.5f, 0, 0.5f}, step, kDt, turned, {}, random), 4);
    EXPECT_EQ(pedestrianVehicleBlock(beside, 0.3f, {10.5f, 0, 2.5f}, step, kDt, turned, {}, random), 0);
}

TEST(PedestrianBlocked, DodgeRaysMeetLevelCollision) {
    CollisionWorld world;
    CollisionWorld::Entry entry;
    entry.item = ts::collisionItem(ts::wall(3, -2, 3, 2, -1, 3));  // faces -x... drawn toward +z faces +x
    entry.layer = 1;
    entry.defaultEnabled = true;
    world.entries.push_back(entry);
    const Vec3 from{0, 0.25f, 0};
    // The ray crosses the plane x = 3 from one side or the other; one of the two meets its face.
    const bool towards = pedestrianDodgeRayBlocked(world, from, {5, 0.25f, 0});
    const bool back = pedestrianDodgeRayBlocked(world, {5, 0.25f, 0}, from);
    EXPECT_NE(towards, back);
    EXPECT_FALSE(pedestrianDodgeRayBlocked(world, from, {-5, 0.25f, 0}));
    // A layer value blocks the ray when bit 1 is set and bit 16 is clear: 17 lets it through, and
    // so does 2. Both directions are tried here because the wall stops a ray from one side only.
    world.entries[0].layer = 16 | 1;
    EXPECT_FALSE(pedestrianDodgeRayBlocked(world, from, {5, 0.25f, 0}));
    EXPECT_FALSE(pedestrianDodgeRayBlocked(world, {5, 0.25f, 0}, from));
    world.entries[0].layer = 2;
    EXPECT_FALSE(pedestrianDodgeRayBlocked(world, {5, 0.25f, 0}, from));
}

TEST(PedestrianFades, SlotsStepsAndRangeErrors) {
    PedestrianFades fades;
    fades.load(5);
    ASSERT_EQ(fades.fades.size(), 5u);
    EXPECT_EQ(fades.fades[4].opacity, 255);
    // This is the wording of libstdc++'s vector::at, so the index passed in and the slot count
    // both have to reach the message unchanged.
    const std::string range = "vector::_M_range_check: __n (which is 5) >= this->size() (which is 5)";
    EXPECT_EQ(ts::errorTextOf<std::out_of_range>([&] { fades.start(5); }), range);
    EXPECT_EQ(ts::errorTextOf<std::out_of_range>([&] { fades.setBounds(5, {}); }), range);
    EXPECT_EQ(ts::errorTextOf<std::out_of_range>([&] { fades.step(7, {}, {}, {}); }),
              "vector::_M_range_check: __n (which is 7) >= this->size() (which is 5)");

    DistanceFadeTable table;
    table.distances = {3, 6, 12, 36, 72, 108, 38, 76, 114};
    const PedestrianNode node = pedestrianMeshNode(1);
    EXPECT_EQ(node.flags, 0x202u);
    EXPECT_EQ(node.fadeFlags, 0x10);
    EXPECT_EQ(pedestrianFadeTier(node, table), 0);
    const PedestrianDrawTest test = pedestrianDrawTest(node, {1, 2, 3}, table);
    EXPECT_EQ(test.layer, 2u);
    EXPECT_EQ(test.viewer, (Vec3{1, 2, 3}));
    EXPECT_EQ(pedestrianFadePoint({1, 1, 1}, {2, 2, 2}, false), (Vec3{1, 1, 1}));
    EXPECT_EQ(pedestrianFadePoint({1, 1, 1}, {2, 2, 2}, true), (Vec3{2, 2, 2}));

    // The bounds centre (0, 1, 2) of a body at (10, 0, 0) facing +x lies at (12, 1, 0).
    const PedestrianFrame facingX{{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {10, 0, 0}}};
    fades.setBounds(1, {{0, 1, 2}});
    // The centre is carried by the frame's rows: 1 × (0, 1, 0) + 2 × (1, 0, 0) + (10, 0, 0) = (12,
    // 1, 0).
    EXPECT_EQ(pedestrianNodeCentre(fades.bounds[1], facingX), (Vec3{12, 1, 0}));
    // Beyond the far distance (38 + radius) it fades out; tier -1 leaves the fade alone.
    PedestrianFadeInputs inputs{{12, 1, 39.1f}, table, false, false};
    fades.step(1, node, facingX, inputs);
    // One step takes 16 off the opacity: 255 to 239, then 223. At 38.9 the viewer is still past
    // the tier's 38, so a fade that has begun goes on.
    EXPECT_EQ(fades.fades[1].opacity, 239);
    inputs.viewer = {12, 1, 38.9f};
    fades.step(1, node, facingX, inputs);
    EXPECT_EQ(fades.fades[1].opacity, 223);  // keeps fading until within the draw distance
    PedestrianNode untiered = node;
    // Without bit 0x200 the node has no fade tier, so the step must leave the opacity at 223.
    untiered.flags = 2;
    fades.step(1, untiered, facingX, inputs);
    EXPECT_EQ(fades.fades[1].opacity, 223);
    // Snapping together with the forced fade-in reaches 255 in a single step, although the viewer
    // has not come any closer.
    inputs.snap = true;
    inputs.forceIn = true;
    fades.step(1, node, facingX, inputs);
    EXPECT_EQ(fades.fades[1].opacity, 255);
}

}  // namespace
