/*
 * Drives the vehicle code through its public calls and checks the state left behind. The stepping
 * tests put cars on a flat mesh, wrap them in entries and hand those, with a pair cache, to
 * stepVehicleBodies; results are read back from the cars themselves, so an entry acts on its car's
 * state. The cache lives across calls, and a test that compares runs needs a fresh one for each.
 * The damage tests pass one VehicleRecord through successive calls, where the order matters
 * because earlier hits leave a cooldown and fewer hearts. The wreck tests feed a seeded GameRandom
 * and allow for its jitter with tolerances.
 */
#include "runtime/vehicles/vehicle_break.hpp"
#include "runtime/vehicles/vehicle_damage.hpp"
#include "runtime/vehicles/vehicle_world.hpp"

#include "tests/support/floor_mesh_fixture.hpp"
#include "tests/support/vehicle_car.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using namespace vorel::runtime;

using vorel::testsupport::WorldCar;

// Compares raw bytes, not values: 0 and -0 count as different, and any padding takes part. It is
// meaningful only while the struct holds plain values.
bool sameBits(const VehicleRigidBody& a, const VehicleRigidBody& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(VehicleWorld, RestingVehicleSleepsAndStaysStill) {
    const auto mesh = vorel::testsupport::flatFloorMesh(-20, -20, 4, 10, 10);
    const VehicleRecord record = vorel::testsupport::testCar();
    auto car = std::make_unique<WorldCar>(record, mesh, VehicleVec3{0.3f, 0.6f, 0.7f}, 0.2f);
    std::vector<VehicleWorldBody> bodies{car->entry(1, record)};
    VehiclePairCache cache;
    int steps = 0;
    // The cap of 600 steps turns a car that never settles into a failed assertion instead of an
    // endless loop.
    while (car->awake && steps < 600) {
        stepVehicleBodies(bodies, cache, {}, 1);
        ++steps;
    }
    ASSERT_FALSE(car->awake) << steps;
    // Taken only once the car sleeps. After 300 more steps the bytes must still match, so a
    // sleeper has to be left out of the motion update altogether; even a tiny drift would fail.
    const VehicleRigidBody still = car->body;
    stepVehicleBodies(bodies, cache, {}, 300);
    EXPECT_FALSE(car->awake);
    EXPECT_TRUE(sameBits(still, car->body));
    EXPECT_GT(car->body.position[1], 0);
}

TEST(VehicleWorld, TwoStepsEqualTwoCallsOfOne) {
    const auto mesh = vorel::testsupport::flatFloorMesh(-20, -20, 4, 10, 10);
    const VehicleRecord record = vorel::testsupport::testCar();
    const BodyInputs drive = bodyInputs(DriveCommand{0.3f, true, false, false});
    // Builds new cars and a new cache for each mode, so nothing carries over between runs. Both
    // modes make 40 steps: 20 calls of two, or 20 pairs of calls of one. The bodies are returned
    // as copies because the cars die with the lambda.
    auto run = [&](bool together) {
        auto a = std::make_unique<WorldCar>(record, mesh, VehicleVec3{0.3f, 0.6f, 0.7f}, 1.5707964f);
        auto b = std::make_unique<WorldCar>(record, mesh, VehicleVec3{3.5f, 0.6f, 0.7f}, -1.5707964f);
        std::vector<VehicleWorldBody> bodies{a->entry(1, record), b->entry(2, record)};
        bodies[0].inputs = drive;
        bodies[1].inputs = drive;
        VehiclePairCache cache;
        for (int i = 0; i < 20; ++i) {
            if (together) {
                stepVehicleBodies(bodies, cache, {}, 2);
            } else {
                stepVehicleBodies(bodies, cache, {}, 1);
                stepVehicleBodies(bodies, cache, {}, 1);
            }
        }
        return std::tuple{a->body, b->body, a->impacts + b->impacts};
    };
    const auto [a1, b1, i1] = run(true);
    const auto [a2, b2, i2] = run(false);
    EXPECT_TRUE(sameBits(a1, a2));
    EXPECT_TRUE(sameBits(b1, b2));
    EXPECT_EQ(i1, i2);
    // Without a hit between the cars, the equalities above would say nothing about contacts
    // carried from one step to the next.
    EXPECT_GT(i1, 0);
}

TEST(VehicleWorld, SleeperHitWakesForTheNextStep) {
    const auto mesh = vorel::testsupport::flatFloorMesh(-20, -20, 4, 10, 10);
    const VehicleRecord record = vorel::testsupport::testCar();
    auto sleeper = std::make_unique<WorldCar>(record, mesh, VehicleVec3{0.3f, 0.6f, 0.7f}, 0);
    // The cars start 1.95 apart on x, and the mover heads toward the sleeper at 6 in the -x
    // direction.
    auto mover = std::make_unique<WorldCar>(record, mesh, VehicleVec3{2.25f, 0.6f, 0.7f}, 0);
    sleeper->awake = false;
    mover->body.velocity = {-6, 0, 0};
    std::vector<VehicleWorldBody> bodies{sleeper->entry(1, record), mover->entry(2, record)};
    VehiclePairCache cache;
    const VehicleVec3 before = sleeper->body.position;
    stepVehicleBodies(bodies, cache, {}, 1);
    EXPECT_TRUE(sleeper->awake);
    // Not stepped in this step: the solve may push it, but it has not moved.
    EXPECT_EQ(sleeper->body.position, before);
    // The push has the mover's direction, -x. It stays as velocity only, and the second call below
    // turns it into movement.
    EXPECT_LT(sleeper->body.velocity[0], 0);
    EXPECT_GT(sleeper->impacts, 0);
    stepVehicleBodies(bodies, cache, {}, 1);
    EXPECT_NE(sleeper->body.position, before);
}

TEST(VehicleWorld, BodiesDrivenElsewhereNeverMeet) {
    const auto mesh = vorel::testsupport::flatFloorMesh(-20, -20, 4, 10, 10);
    const VehicleRecord record = vorel::testsupport::testCar();
    auto a = std::make_unique<WorldCar>(record, mesh, VehicleVec3{0.3f, 0.6f, 0.7f}, 0);
    // Only 1.7 apart, closer than the pair that collides in the sleeper test, so it is the
    // drivenElsewhere flags that keep these two from meeting.
    auto b = std::make_unique<WorldCar>(record, mesh, VehicleVec3{2.0f, 0.6f, 0.7f}, 0);
    std::vector<VehicleWorldBody> bodies{a->entry(1, record), b->entry(2, record)};
    bodies[0].drivenElsewhere = bodies[1].drivenElsewhere = true;
    VehiclePairCache cache;
    stepVehicleBodies(bodies, cache, {}, 3);
    EXPECT_TRUE(cache.empty());
    EXPECT_EQ(a->impacts + b->impacts, 0);
    // One of them driven here: the pair is collided.
    bodies[1].drivenElsewhere = false;
    stepVehicleBodies(bodies, cache, {}, 1);
    EXPECT_EQ(cache.size(), 1u);
    // No expectation follows: the test only needs a step count of 0 to return.
    stepVehicleBodies(bodies, cache, {}, 0);
}

TEST(VehicleWorld, PairRuleAndBodyRules) {
    const auto mesh = vorel::testsupport::flatFloorMesh(-20, -20, 4, 10, 10);
    VehicleRecord bumper = vorel::testsupport::testCar();
    bumper.bumpCollision = true;
    auto a = std::make_unique<WorldCar>(bumper, mesh, VehicleVec3{}, 0);
    auto b = std::make_unique<WorldCar>(bumper, mesh, VehicleVec3{}, 0);
    VehicleWorldBody wa = a->entry(1, bumper), wb = b->entry(2, bumper);
    wa.reducedContactSpin = true;
    std::vector<WheelState> one(4), two(4);
    one[0].onGround = true;
    two[0].onGround = two[1].onGround = true;
    // The grounded count comes from wheelStates for a body driven here and from groundedWheels for
    // one driven elsewhere; one wheel is too few and two are enough. The last two rows make the
    // sources disagree: one wheel in the list but a count of 2 applies the rule, two in the list
    // but a count of 1 does not. A null list also lets it apply.
    const struct {
        std::vector<WheelState>* wheels;
        bool elsewhere;
        int grounded;
        bool applies;
    } cases[] = {{&one, false, 0, false}, {&two, false, 0, true}, {nullptr, false, 0, true},
                 {&one, true, 2, true},   {&two, true, 1, false}};
    for (const auto& c : cases) {
        wb.wheelStates = c.wheels;
        wb.drivenElsewhere = c.elsewhere;
        wb.groundedWheels = c.grounded;
        ManifoldPoint point;
        point.combinedFriction = 0.25f;
        applyPairContactRule(point, wa, wb);
        // An exact match: only wa asked for reduced spin, so B's flag must stay clear.
        EXPECT_EQ(point.flags, c.applies ? kPointReducedSpinA : 0);
        EXPECT_EQ(point.combinedRestitution, c.applies ? 1.1f : 0.0f);
    }
    VehicleRecord r;
    r.state = 4;
    EXPECT_TRUE(vehicleHasDynamicBody(r, false, false));
    EXPECT_FALSE(vehicleHasDynamicBody(r, true, true));
    // State 5 does not settle the matter alone: with requestedState 10 the record still has a
    // body, with 5 it has none.
    r.state = 5;
    r.requestedState = 10;
    EXPECT_TRUE(vehicleHasDynamicBody(r, false, false));
    r.requestedState = 5;
    EXPECT_FALSE(vehicleHasDynamicBody(r, false, false));
    EXPECT_EQ(vehicleMassScale(true), 2);
    EXPECT_EQ(vehicleMassScale(false), 1);
}

TEST(VehicleDamage, ContactReplies) {
    // The impact limit is strict: 10 gives none, 10.01 does. Amount and fraction read together as
    // hearts give 0.625 at 25, 2.5 at 40 and 5 at both 60 and 90, so damage stops growing with
    // speed.
    const struct {
        float speed;
        bool impact;
        int level;
        bool message;
        int amount;
        float fraction;
    } cases[] = {{10, false, 0, false, 0, 0}, {10.01f, true, 1, false, 0, 0}, {25, true, 2, true, 0, 0.625f},
                 {40, true, 3, true, 2, 0.5f}, {60, true, 3, true, 5, 0},      {90, true, 3, true, 5, 0}};
    for (const auto& c : cases) {
        // A new record for each row, because a reply changes the record and would silence the next
        // one, as the repeated call after the loop shows.
        VehicleRecord record;
        const ContactReply reply = vehicleContactReply(record, c.speed, {});
        EXPECT_EQ(reply.impact, c.impact) << c.speed;
        EXPECT_EQ(reply.impactLevel, c.level) << c.speed;
        // Has to be an assertion, since the lines below dereference the optional message.
        ASSERT_EQ(reply.message.has_value(), c.message) << c.speed;
        if (c.message) {
            EXPECT_EQ(reply.message->amount, c.amount);
            EXPECT_NEAR(reply.message->fraction, c.fraction, 1e-5f);
            EXPECT_EQ(reply.message->kind, 11);
        }
        // The limit for hard is separate from the impact limit: the row at 10 is hard although it
        // reports no impact.
        EXPECT_EQ(reply.hard, c.speed > 3);
    }
    VehicleRecord record;
    // The reply is dropped; the call is made for what it leaves in the record, which stops the
    // same contact from counting as an impact again at once.
    vehicleContactReply(record, 30, {});
    EXPECT_FALSE(vehicleContactReply(record, 30, {}).impact);
    EXPECT_FALSE(vehicleContactReply(record, 30, {true, true, true, false, false}).message);
    EXPECT_FALSE(vehicleContactReply(record, 30, {true, false, true, true, false}).message);
}

TEST(VehicleDamage, HeartsAndWrecks) {
    VehicleRecord record;
    record.maxHearts = record.hearts = 3;
    record.heartHealth = 50;
    const DamageMessage hit{0, 0.3f, 11, 0, 0};
    DamageOutcome out = vehicleDamage(record, hit, true);
    EXPECT_TRUE(out.damaged);
    EXPECT_FALSE(out.heartLost);
    // A fraction of 0.3 takes 30 points, 50 - 30 = 20, so a whole heart is worth 100.
    EXPECT_EQ(record.heartHealth, 20);
    // 0.3 of a heart on 20 left takes a heart.
    out = vehicleDamage(record, hit, true);
    EXPECT_TRUE(out.heartLost);
    EXPECT_EQ(out.code, 286u);
    EXPECT_EQ(record.hearts, 2);
    // Within the cooldown nothing happens.
    EXPECT_FALSE(vehicleDamage(record, DamageMessage{1, 0, 11, 0, 0}, true).damaged);
    // Half a second is enough to run the cooldown out, and the same one-heart message that was
    // just ignored now lands.
    tickVehicleDamage(record, 0.5f);
    out = vehicleDamage(record, DamageMessage{1, 0, 11, 0, 0}, true);
    EXPECT_EQ(out.code, 287u);
    // The stuck message takes every heart at once and marks the wreck as destroyed.
    record.hearts = 3;
    // A cooldown is running when the destroy message arrives, and the three hearts must go
    // regardless.
    record.hitCooldown = 0.2f;
    DrivenStuckTimer timer;
    // 95 steps of 1/30 make about 3.17 seconds of unchanged input, enough to set stuck.
    for (int i = 0; i < 95; ++i) stepDrivenStuckTimer(timer, 1, 1, 0, 0, 1.0f / 30);
    ASSERT_TRUE(timer.stuck);
    const auto destroy = stuckDestroyMessage(timer, false);
    ASSERT_TRUE(destroy);
    // Making the message clears the flag, so one stuck spell yields one message.
    EXPECT_FALSE(timer.stuck);
    out = vehicleDamage(record, destroy, false);
    EXPECT_TRUE(out.wrecked);
    EXPECT_EQ(record.hearts, 0);
    EXPECT_NE(record.flags & kVehicleDestroyedByMessage, 0);
    // Stuck again, but a true second argument holds the message back.
    timer.stuck = true;
    EXPECT_FALSE(stuckDestroyMessage(timer, true));
    EXPECT_EQ(restoreVehicleRecord(record), 3);
    EXPECT_EQ(record.state, 5);
    EXPECT_FALSE(record.wrecked);
}

TEST(VehicleDamage, FlashPalette) {
    VehicleRecord record;
    record.flashStep = 0;
    const std::uint8_t middle[15] = {0xFF, 0xDF, 0xBF, 0x9F, 0x7F, 0x5F, 0x3F, 0x1F, 0x3F, 0x5F, 0x7F, 0x9F, 0xBF, 0xDF, 0xFF};
    for (int s = 1; s <= 15; ++s) {
        const VehicleFlash f = stepVehicleFlash(record);
        ASSERT_TRUE(f.active);
        // The multiplication copies the byte into the two middle bytes of the colour: at s = 2,
        // 0xDF becomes 0xDFDF00, and the result is 0xFFDFDFFF.
        EXPECT_EQ(f.colour, 0xFF0000FFu | std::uint32_t{middle[s - 1]} * 0x10100u) << s;
        // The start is reported on the second step, not the first.
        EXPECT_EQ(f.started, s == 2);
        EXPECT_EQ(vehicleFlashColour(static_cast<std::uint32_t>(s)), f.colour) << s;
    }
    EXPECT_FALSE(stepVehicleFlash(record).active);
}

TEST(VehicleWreck, BreakUpAndFallingPieces) {
    GameRandom random(5);
    const VehicleMatrix centre{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<VehicleMatrix> wheels;
    for (int i = 0; i < 6; ++i) wheels.push_back({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, static_cast<float>(i) - 2.5f, 0, 1, 1});
    VehicleWreck wreck = breakVehicle(centre, wheels, random);
    // Six wheels go in but four pieces come out, so loops over the pieces must use count and not
    // the number of wheels.
    EXPECT_EQ(wreck.count, 4);
    for (int i = 0; i < 4; ++i) EXPECT_GT(wreck.velocities[static_cast<std::size_t>(i)][1], 0.9f);
    VehicleVec3 v = wreck.velocities[0];
    VehicleMatrix m = wreck.matrices[0];
    float last = v[1];
    for (int i = 0; i < 5; ++i) {
        // With no ground given the piece cannot land: the call keeps returning false while the
        // upward speed drops by 0.075 a step.
        EXPECT_FALSE(stepWheelPiece(m, {0, 0, 0}, 0.3f, v, {}, random));
        EXPECT_NEAR(v[1], last - 0.075f, 1e-6f);
        last = v[1];
    }
    // Sixty steps of 1/30 come to a nominal two seconds and must not finish the wreck; the
    // sixty-first does.
    for (int i = 0; i < 60; ++i) stepWreckTimer(wreck, 1.0f / 30);
    EXPECT_FALSE(wreck.done);
    stepWreckTimer(wreck, 1.0f / 30);
    EXPECT_TRUE(wreck.done);
}

}  // namespace

namespace {

using namespace vorel::runtime;

TEST(VehicleWreck, PlacesAndHistory) {
    GameRandom random(9);
    // A wheel at the centre: no direction, only the jitter, the lift and the push forward.
    const VehicleVec3 v = wheelLaunchVector({1, 2, 3}, {1, 2, 3}, random);
    EXPECT_NEAR(v[0], 0, 0.05f);
    EXPECT_NEAR(v[1], 1, 0.05f);
    EXPECT_NEAR(v[2], 0.5f, 0.05f);
    const VehicleVec3 side = wheelLaunchVector({0, 0, 0}, {2, 0, 0}, random);
    EXPECT_NEAR(side[0], 0.5f, 0.05f);
    // The two vectors are about 0.024 and 0.037 long, so the limit for moving lies between them.
    EXPECT_FALSE(wheelPieceMoving({0.01f, 0.02f, 0.01f}));
    EXPECT_TRUE(wheelPieceMoving({0.03f, 0.02f, 0.01f}));
    // A piece landing slowly on flat ground comes to rest.
    VehicleMatrix m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0.3f, 0, 1};
    // The speed is sqrt(0.26), about 0.51. Backing off 0.3 along this path from the ground point
    // puts the centre 0.3 * 0.5 / 0.51, about 0.294, above the floor.
    VehicleVec3 velocity{0.1f, -0.5f, 0};
    // A floor at y = 0, hit where the segment crosses it: from y 0.3 to -0.2, t is 0.6. A segment
    // ending at or below 0 must start higher than it ends, or the division breaks down.
    const WheelPieceGround ground = [](const VehicleVec3& from, const VehicleVec3& to) -> std::optional<WheelPieceHit> {
        if (to[1] > 0) return std::nullopt;
        const float t = from[1] / (from[1] - to[1]);
        return WheelPieceHit{{from[0] + (to[0] - from[0]) * t, 0, from[2] + (to[2] - from[2]) * t}, {0, 1, 0}};
    };
    EXPECT_TRUE(stepWheelPiece(m, {0, 0, 0}, 0.3f, velocity, ground, random));
    // Its centre stops a radius short of the ground point along its motion.
    EXPECT_NEAR(m[13], 0.3 * 0.5 / std::sqrt(0.26), 1e-5);
    // The downward 0.5 comes back as 0.25 upward, half the speed, without the 0.075 that a free
    // step takes off.
    EXPECT_NEAR(velocity[1], 0.25f, 1e-6f);

    // Each failing row breaks one condition. The fourth row sits on both limits and passes:
    // 0.9848077 is the cosine of 10 degrees, and a height of -4 is still allowed.
    const struct {
        std::uint32_t recorded;
        float upY, height;
        bool blocked, good;
    } cases[] = {{7, 1, 0, false, true},    {6, 1, 0, false, false},     {7, 0.98f, 0, false, false},
                 {7, 0.9848077f, -4, false, true}, {7, 1, -4.01f, false, false}, {7, 1, 0, true, false}};
    for (const auto& c : cases) EXPECT_EQ(vehicleReturnPlaceGood(c.recorded, 7, c.upY, c.height, c.blocked), c.good);

    VehicleMatrixHistory history(VehicleMatrix{});
    EXPECT_EQ(history.count, 0u);
    for (int i = 1; i <= 9; ++i) {
        VehicleMatrix at{};
        at[12] = static_cast<float>(i);
        history.record(at);
    }
    // The count runs on past the seven matrices kept, and the one given to the constructor is not
    // counted.
    EXPECT_EQ(history.count, 9u);
    // The oldest of the seven kept: the third recorded.
    EXPECT_EQ(history.oldest[12], 3);

    // This turn sends local z to world x and local x to world -z. The smoke point's local z is 3 +
    // 0.85 * 2 = 4.7, which gives x = 14.7 and z = -1.
    const std::array<float, 16> turned{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 10, 0, 0, 1};
    const VehicleVec3 smoke = vehicleSmokePosition({1, 2, 3}, 2, turned);
    EXPECT_NEAR(smoke[0], 10 + 3 + 0.85f * 2, 1e-5f);
    EXPECT_NEAR(smoke[1], 2, 1e-5f);
    EXPECT_NEAR(smoke[2], -1, 1e-5f);
}

TEST(VehicleWorld, LoneVehicleAndLoneBoxSteps) {
    const auto mesh = vorel::testsupport::flatFloorMesh(-20, -20, 4, 10, 10);
    CollisionWorld world;
    world.entries.emplace_back();
    world.entries.emplace_back();
    world.entries.back().item = mesh;
    const std::optional<FloorMesh> floorMesh = floorMeshOf(world);
    ASSERT_TRUE(floorMesh);
    // The result points into the world's own entry, passing over the first one, which has no mesh.
    // The world must therefore outlive floorMesh and its entries must stay in place.
    EXPECT_EQ(floorMesh->item, &world.entries[1].item);
    EXPECT_FALSE(floorMeshOf(CollisionWorld{}));

    const VehicleRecord record = vorel::testsupport::testCar();
    VehicleRigidBody body = vehicleRigidBody(record, {0.3f, 1.5f, 0.7f}, 0);
    DrivetrainState drivetrain = vehicleDrivetrain(record);
    VehicleFloor floor{*floorMesh, {}, vehicleCollisionBody(record, {-1, -0.5f, -2}, {1, 0.5f, 2}, 1), nullptr, {}};
    // The car starts asleep, yet 30 driven steps must leave it rolling forward, so drive input has
    // to rouse it.
    bool awake = false;
    std::vector<WheelState> wheels;
    EXPECT_TRUE(stepVehicleWorld(body, drivetrain, awake, record, bodyInputs(DriveCommand{0.5f, true, false, false}), {},
                                 30, &floor, &wheels));
    EXPECT_EQ(wheels.size(), 4u);
    EXPECT_GT(forwardSpeed(body), 0);

    // A box dropped onto a level box on its own.
    std::vector<BulletBox> level{bulletBox({}, {5, 0.5f, 5})};
    VehicleBoxContacts contacts = vehicleBoxContacts({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, &level);
    VehicleRigidBody box;
    // Both boxes have a half height of 0.5, so a centre at 0.99 starts them 0.01 into each other,
    // and a single step must take away nearly the whole fall of 2.
    box.position = {0, 0.99f, 0};
    box.inverseMass = 0.01f;
    box.inverseInertia = {0.06f, 0.06f, 0.06f};
    box.velocity = {0, -2, 0};
    stepVehicleBoxContacts(box, contacts, kVehicleStep);
    EXPECT_GT(box.velocity[1], -0.1f);
}

}  // namespace
