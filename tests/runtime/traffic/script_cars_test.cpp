// Script cars: their route functions over the level's paths, the pursuit's contact and
// damage rules, the target-hearts display and the pursuit set-up operations.
#include "runtime/traffic/script_cars.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/script/vehicle_ai_natives.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::Level;
using vorel::assets::LevelPath;

// Points 10 apart along x: the smooth curve through them runs straight, 10 per unit.
LevelPath straight(const std::string& name, int count, float y = 0) {
    // The height y lets two paths of the same name be told apart by the position they return.
    std::vector<std::array<float, 3>> points;
    for (int i = 0; i < count; ++i) points.push_back({10.0f * static_cast<float>(i), y, 0});
    return ts::levelPath(name, points);
}

TEST(ScriptCarRoutes, LevelPathsByNameKey) {
    // The two "getaway" paths differ in length, 5 against 7 points, and in height, 0 against 4. A
    // length of 5 and a y of 0 therefore prove that the first one answered.
    Level level;
    level.paths = {straight("getaway", 5), straight("alley", 3), straight("getaway", 7, 4)};
    const AiRouteFunctions routes = levelPathRouteFunctions(level);
    const std::uint32_t getaway = vorel::assets::nameHash("getaway");
    const std::uint32_t alley = vorel::assets::nameHash("alley");
    // The first path of a name key answers for it.
    EXPECT_EQ(routes.length(getaway), 5);
    EXPECT_EQ(routes.length(alley), 3);
    AiVector position{}, tangent{};
    // Place 1.5 is halfway between the points at x = 10 and x = 20, so x is 15. The tangent comes
    // back with length 1 although the curve moves 10 per unit.
    routes.evaluate(getaway, 1.5f, &position, &tangent);
    EXPECT_NEAR(position[0], 15.0f, 1e-4f);
    EXPECT_NEAR(position[1], 0.0f, 1e-6f);
    EXPECT_NEAR(tangent[0], 1.0f, 1e-4f);
    // Both outputs are optional, and null for either must be accepted.
    routes.evaluate(alley, 1.0f, nullptr, nullptr);
    // The path advances 10 in x per unit, so x = 23 gives place 2.3. The offset of 5 in y does not
    // move the nearest place.
    EXPECT_FLOAT_EQ(routes.nearest(getaway, {23, 5, 0}, 10, 1.0f), 2.3f);
    // Squared steps below 100: 8² = 64 in steps of 0.5 (25 each) takes 3 steps.
    EXPECT_FLOAT_EQ(routes.ahead(getaway, 8.0f, 0.5f, 1.0f), 2.5f);
    // No junctions and no rejoining.
    EXPECT_EQ(routes.signal(getaway), 0u);
    AiPose pose{};
    AiVector target{};
    // The route is preset to 9 so that the check after the failed call shows it was left alone.
    std::uint32_t route = 9;
    float distance = 1;
    EXPECT_FALSE(routes.follow({0, 0, 0}, pose, target, route, distance));
    EXPECT_EQ(route, 9u);

    const std::string missing = "script car route 77 is no path of the level";
    // 77 is passed as a raw name key that no path has. All four lookups must report it with the
    // same message, even when evaluate has no output to fill.
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { routes.evaluate(77, 0, nullptr, nullptr); },
             [&] { routes.ahead(77, 1, 1, 0); },
             [&] { routes.nearest(77, {}, 1, 1); },
             [&] { routes.length(77); },
         })
        EXPECT_EQ(ts::errorTextOf<std::invalid_argument>(call), missing);
}

// A car made a pursuit target by the natives, on a straight path along +z from the origin,
// with frames that count what the session's hooks were asked.
struct PursuitFixture {
    // The hooks set in the constructor and in frame capture this, and car points at a record held
    // by natives. A fixture must therefore stay where it was built; a copy would keep using the
    // first one's members.
    Level level;
    AiRouteFunctions routes;
    VehicleAiNatives natives;
    VehicleAiRecord* car = nullptr;
    VehicleRecord vehicleRecord;
    // A fixed seed keeps the random part of the throw points the same from run to run.
    GameRandom random{7};
    int snaps = 0;
    std::vector<bool> listed;

    explicit PursuitFixture(float throwObjects = 1) {
        std::vector<std::array<float, 3>> points;
        // Eleven points from z = 0 to z = 100, so places on this path run from 0 to 10.
        for (int i = 0; i <= 10; ++i) points.push_back({0, 0, 10.0f * static_cast<float>(i)});
        level.paths = {ts::levelPath("getaway", points)};
        routes = levelPathRouteFunctions(level);
        // The natives pass a position as a raw pointer to three floats and a signed count, and
        // this adapts them to the route function's types. Both sides then search the same path.
        natives.nearestPathPlace = [this](std::uint32_t path, const float* p, int count, float step) {
            return routes.nearest(path, {p[0], p[1], p[2]}, static_cast<std::uint32_t>(count), step);
        };
        // An unknown hash gives null, while the route functions throw for an unknown path.
        natives.levelPath = [this](std::uint32_t hash) -> const LevelPath* {
            return hash == level.paths[0].nameHash ? &level.paths[0] : nullptr;
        };
        // The car starts at the origin with the identity pose, which already faces along the path.
        natives.setVoreld("van", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}}, level.paths[0].nameHash, 3);
        car = natives.mutableRecord("van");
        setVehicleThrowObjects(&car->driver, throwObjects);
    }

    ScriptCarFrame frame(float forwardSpeed) {
        ScriptCarFrame f;
        // The pose is the same in each frame, whatever forwardSpeed says. The car never moves
        // between updates, so changes in the record come from the driver logic alone.
        f.pose = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
        f.halfWidth = 1;
        f.halfHeight = 1;
        f.halfLength = 2;
        f.reach = 2;
        f.dt = 1.0f / 30.0f;
        f.pursuerSpeed = 20;
        f.forwardSpeed = forwardSpeed;
        // This flag comes back in the event that ends the pursuit, which is how a test can tell
        // that the frame's value was used.
        f.pursuitEndFlag = 1;
        f.routes = &routes;
        f.snapTarget = [this] { ++snaps; };
        f.setListed = [this](bool on) { listed.push_back(on); };
        return f;
    }

    // One update: the driver before the body step, the post step after it.
    std::vector<TrafficStateEvent> update(float forwardSpeed) {
        const ScriptCarDriver driver = scriptCarDriver(*car);
        const ScriptCarFrame f = frame(forwardSpeed);
        std::vector<TrafficStateEvent> events = runScriptCarDriver(driver, f, random).events;
        // The driver's events stand before those of the post step, and tests that read the first
        // element rely on this order.
        for (TrafficStateEvent& e : runScriptCarPostStep(driver, f, random).events) events.push_back(std::move(e));
        return events;
    }
};

std::size_t countKind(const std::vector<TrafficStateEvent>& events, std::uint32_t kind) {
    std::size_t n = 0;
    for (const TrafficStateEvent& e : events) n += e.kind == kind ? 1 : 0;
    return n;
}

// One part is removed at a time, and both the driver and the post step must refuse the car. An
// empty frame with no hooks is enough, because the check comes before the frame is needed.
TEST(ScriptCarDriving, EveryPartOfTheCarMustBeThere) {
    VehicleAiRecord record;
    for (int missing = 0; missing < 6; ++missing) {
        ScriptCarDriver driver = scriptCarDriver(record);
        switch (missing) {
        case 0: driver.record = nullptr; break;
        case 1: driver.vehicle = nullptr; break;
        case 2: driver.steering = nullptr; break;
        case 3: driver.lights = nullptr; break;
        case 4: driver.kinematic = nullptr; break;
        default: driver.inputs = nullptr; break;
        }
        GameRandom random(1);
        for (const auto& run : {runScriptCarDriver, runScriptCarPostStep})
            EXPECT_EQ(ts::errorTextOf<std::logic_error>([&] { run(driver, ScriptCarFrame{}, random); }),
                      "script car driver: a part of the car is missing")
                << missing;
    }
    // The helper points into the one record.
    const ScriptCarDriver driver = scriptCarDriver(record);
    // Pointing into the record matters because scriptCarDriver is called anew for each update:
    // what one update writes must still be there for the next.
    EXPECT_EQ(driver.record, &record.driver);
    EXPECT_EQ(driver.kinematic, &record.kinematic);
    EXPECT_EQ(driver.inputs, &record.inputs);
}

TEST(ScriptCarDriving, ACarWithoutAStateFollowsItsRecord) {
    VehicleAiNatives natives;
    natives.setAi("cab", {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {4, 5, 6}}});
    VehicleAiRecord& cab = *natives.mutableRecord("cab");
    EXPECT_EQ(cab.kinematic, 1);  // made kinematic at creation
    GameRandom random(1);
    // Neither routes nor hooks are set, so this also shows that a car without a state does not
    // call them.
    ScriptCarFrame frame;
    frame.dt = 1.0f / 30.0f;
    // The driver step gives no node. The post step does, and it is the node already kept in the
    // record.
    EXPECT_FALSE(runScriptCarDriver(scriptCarDriver(cab), frame, random).node.has_value());
    const ScriptCarResult post = runScriptCarPostStep(scriptCarDriver(cab), frame, random);
    ASSERT_TRUE(post.node.has_value());
    EXPECT_EQ(*post.node, cab.driver.node);
    EXPECT_TRUE(post.events.empty());
    // Out of sight: the hidden countdown runs down from 0 no further.
    EXPECT_EQ(cab.driver.hiddenTicks, 0);
}

TEST(ScriptCarDriving, APursuedThrowerThrowsAtEntryThenEvery64Updates) {
    PursuitFixture pursuit;
    // The first update enters state 5, which lists the car, snaps the target once and throws at
    // once.
    const std::vector<TrafficStateEvent> first = pursuit.update(10);
    EXPECT_EQ(pursuit.car->driver.state, 5);
    EXPECT_EQ(pursuit.listed, std::vector<bool>{true});
    EXPECT_EQ(pursuit.snaps, 1);
    // The target is on the path just ahead of the car's place, raised by the ride height.
    EXPECT_NEAR(pursuit.car->driver.target[1], 1.0f, 1e-4f);
    ASSERT_EQ(countKind(first, kTrafficEventThrow), 1u);
    // The throw must be the first event of the update. Its x is random within the half width of 1,
    // while y and z are fixed at 0.5 and -2, behind the car.
    const AiVector point = first[0].point;
    EXPECT_LE(std::fabs(point[0]), 1.0f);
    EXPECT_FLOAT_EQ(point[1], 0.5f);
    EXPECT_FLOAT_EQ(point[2], -2.0f);

    std::vector<int> throws;
    // The first throw came with update 1, so the next are due at 1 + 64 = 65 and 65 + 64 = 129.
    // The one after that, at 193, is past the end of the loop.
    for (int update = 2; update <= 140; ++update) {
        if (countKind(pursuit.update(10), kTrafficEventThrow) > 0) throws.push_back(update);
    }
    EXPECT_EQ(throws, (std::vector<int>{65, 129}));
    // The driver's inputs reached the body inputs and were cleared: the car brakes toward its
    // desired speed of 0.
    EXPECT_GT(pursuit.car->inputs.brake, 0.0f);
    EXPECT_EQ(pursuit.car->vehicle.brake, 0.0f);
    // Ahead on the path: the node sits 8 along it from the nearest place.
    EXPECT_GT(pursuit.car->driver.node[3][2], 7.0f);
    EXPECT_NEAR(pursuit.car->driver.node[2][2], 1.0f, 1e-3f);

    // Without throw objects nothing is thrown.
    PursuitFixture quiet(0);
    // Seventy updates cover both the entry and update 65, where a thrower would throw again.
    for (int update = 1; update <= 70; ++update) EXPECT_EQ(countKind(quiet.update(10), kTrafficEventThrow), 0u);
}

TEST(ScriptCarDriving, TheLastHeartEndsThePursuitAndASlowCarIsDestroyed) {
    PursuitFixture pursuit(0);
    pursuit.update(10);
    ASSERT_EQ(pursuit.car->driver.state, 5);
    pursuit.car->lights.lampNodes = {3, -1};
    // Set to kinematic beforehand so that the later check for 0 shows a real change.
    pursuit.car->kinematic = 1;
    pursuit.vehicleRecord.hearts = 1;
    // A touch at speed 20 is above the limit of 3 and costs one heart, and there is only one left.
    // The hit requests state 6, and the driver enters it at the next update.
    const auto hit = voreldCarContact(pursuit.car->driver, pursuit.vehicleRecord, {1, 0, 20});
    ASSERT_TRUE(hit.has_value());
    EXPECT_TRUE(hit->outcome.endedNow);

    const std::vector<TrafficStateEvent> ended = pursuit.update(0.05f);
    EXPECT_EQ(pursuit.car->driver.state, 6);
    ASSERT_EQ(countKind(ended, kTrafficEventPursuitEnded), 1u);
    for (const TrafficStateEvent& e : ended) {
        if (e.kind != kTrafficEventPursuitEnded) continue;
        EXPECT_EQ(e.script.name, "vehiclevorelended");
        EXPECT_EQ(e.script.flag, 1);
        EXPECT_EQ(e.script.number, 287u);
    }
    // The car was listed once on entry and is taken off once, with no repeated calls in between.
    EXPECT_EQ(pursuit.listed, (std::vector<bool>{true, false}));
    EXPECT_EQ(pursuit.car->kinematic, 0);  // dynamic once stopping
    EXPECT_EQ(pursuit.car->vehicle.stopped, 1);
    // A stopping car brakes, so its lamps light.
    EXPECT_EQ(pursuit.car->lights.level, 1.0f);

    // The update that ended the pursuit counts as the first. The speeds alternate between -0.5 and
    // 0.1, so slow movement either way must count as slow. The limit of 200 ends the loop should
    // state 7 never be requested.
    int updates = 1;
    while (pursuit.car->driver.requestedState != 7 && updates < 200) {
        EXPECT_TRUE(pursuit.update(updates % 2 ? -0.5f : 0.1f).empty());
        ++updates;
    }
    // At 1/30 second per update, 90 updates make 3 seconds.
    EXPECT_EQ(updates, 90);
    // Requesting state 7 and entering it are separate: the destroy event comes with the update
    // after the request.
    const std::vector<TrafficStateEvent> destroyed = pursuit.update(0);
    ASSERT_EQ(countKind(destroyed, kTrafficEventDestroy), 1u);
    EXPECT_EQ(destroyed[0].damage.amount, 1000);
    EXPECT_EQ(pursuit.car->driver.state, 7);
}

TEST(ScriptCarDriving, ContactImmunityRunsOutAfter128Updates) {
    PursuitFixture pursuit(0);
    pursuit.update(10);
    // With 3 hearts and a damage of 1, neither hit can end the pursuit, so the hold alone decides
    // whether a contact counts.
    pursuit.vehicleRecord.hearts = 3;
    ASSERT_TRUE(voreldCarContact(pursuit.car->driver, pursuit.vehicleRecord, {1, 0, 20}).has_value());
    // The hit sets the hold to 128 and each update takes one off. After these 127 updates one is
    // left and the contact is still refused; one more update brings it to 0.
    for (int update = 1; update < 128; ++update) pursuit.update(10);
    EXPECT_FALSE(voreldCarContact(pursuit.car->driver, pursuit.vehicleRecord, {1, 0, 20}).has_value());
    pursuit.update(10);
    EXPECT_TRUE(voreldCarContact(pursuit.car->driver, pursuit.vehicleRecord, {1, 0, 20}).has_value());
}

TEST(ScriptCarDriving, RouteEndsAndRouteDrivingAreNotForScriptCars) {
    // A pursuit that starts past the end of its path stays on its last point.
    PursuitFixture pursuit(0);
    // The path ends at place 10, so 40 lies well past it. The pursuit must neither end nor ask for
    // another state.
    pursuit.car->driver.distance = 40;
    pursuit.car->driver.desiredSpeed = 5;
    pursuit.update(10);
    EXPECT_EQ(pursuit.car->driver.state, 5);
    EXPECT_EQ(pursuit.car->driver.requestedState, 5);

    // Driving a route needs the route mover, which a script car does not have.
    PursuitFixture driving(0);
    // The error surfaces from the update, when the driver first needs the hook, not when the state
    // is requested.
    driving.car->driver.requestedState = 2;
    EXPECT_EQ(ts::errorTextOf<std::logic_error>([&] { driving.update(10); }),
              "AI driver: hook moveAlongRoute is not set");
}

TEST(ScriptCarPursuit, EndEntryStopsTheVehicle) {
    VehicleRecord vehicle;
    // Called directly, the entry carries flag 0; in a driven pursuit the same event carries the
    // frame's flag.
    const TrafficScriptEvent event = vorelEndEntry(vehicle);
    EXPECT_EQ(event.name, "vehiclevorelended");
    EXPECT_EQ(event.flag, 0);
    EXPECT_EQ(event.number, 287u);
    EXPECT_TRUE(vehicle.forcedStop);
}

TEST(ScriptCarPursuit, ContactDamageNeedsAFastTouchOnAPursuedCar) {
    struct Case {
        const char* what;
        std::uint8_t state;
        std::uint8_t holdTicks;
        VoreldCarContact contact;
        bool damages;
    };
    // The contact lists touching, excluded and speed. The speed must be strictly above 3, so 3.0
    // does nothing, and NaN fails the comparison as well. State 5 is the one pursued state here,
    // and a single hold tick left is enough to refuse the hit.
    const Case cases[] = {
        {"exactly 3.0", 5, 0, {1, 0, 3.0f}, false},
        {"3.01", 5, 0, {1, 0, 3.01f}, true},
        {"not touching", 5, 0, {0, 0, 10.0f}, false},
        {"excluded", 5, 0, {1, 1, 10.0f}, false},
        {"immune", 5, 1, {1, 0, 10.0f}, false},
        {"driving, not pursued", 2, 0, {1, 0, 10.0f}, false},
        {"stopping", 6, 0, {1, 0, 10.0f}, false},
        {"NaN speed", 5, 0, {1, 0, std::numeric_limits<float>::quiet_NaN()}, false},
    };
    for (const Case& c : cases) {
        AiDriverRecord record;
        record.state = c.state;
        record.holdTicks = c.holdTicks;
        const auto message = voreldCarContactDamage(record, c.contact);
        ASSERT_EQ(message.has_value(), c.damages) << c.what;
        // Without a message there are no fields to read.
        if (!message) continue;
        EXPECT_EQ(message->amount, 1) << c.what;
        EXPECT_EQ(message->fraction, 0.0f) << c.what;
        EXPECT_EQ(message->kind, 11) << c.what;
        EXPECT_EQ(message->harmless, 0) << c.what;
        EXPECT_EQ(message->source, 0) << c.what;
    }
}

TEST(ScriptCarPursuit, OnlyTheLastHeartEndsThePursuit) {
    struct Case {
        const char* what;
        std::uint8_t state, requested, hearts;
        DamageMessage damage;
        VoreldDamageOutcome outcome;
        std::uint8_t holdTicks, requestedAfter, heartsAfter;
    };
    // The two differ in kind as well as in amount: the bump is kind 11, as made by a contact, and
    // the blast is kind 2. Just the bump starts the immunity.
    const DamageMessage bump{1, 0, 11, 0, 0};
    const DamageMessage blast{3, 0, 2, 0, 0};
    // The pursuit ends when the damage reaches the hearts, the car is pursued and the source is
    // not 6. A blast of 3 ends 2 hearts but not 4. Hearts are set to 0 at the end and otherwise
    // left as they were. A bump that does not end the pursuit sets the hold to 128, except when
    // the car has no hearts or is already ending.
    const Case cases[] = {
        {"already ending", 5, 6, 1, bump, {true, false}, 0, 6, 1},
        {"no hearts", 5, 5, 0, bump, {false, false}, 0, 5, 0},
        {"hearts left after a bump", 5, 5, 2, bump, {false, false}, 128, 5, 2},
        {"hearts left after a blast", 5, 5, 4, blast, {false, false}, 0, 5, 4},
        {"destroying source", 5, 5, 1, {1, 0, 11, 0, 6}, {false, false}, 128, 5, 1},
        {"not pursued", 2, 2, 1, bump, {false, false}, 128, 2, 1},
        {"last heart", 5, 5, 1, bump, {true, true}, 0, 6, 0},
        {"more than the hearts", 5, 5, 2, blast, {true, true}, 0, 6, 0},
    };
    for (const Case& c : cases) {
        AiDriverRecord record;
        record.state = c.state;
        record.requestedState = c.requested;
        VehicleRecord vehicle;
        vehicle.hearts = c.hearts;
        const VoreldDamageOutcome outcome = voreldCarDamage(record, vehicle, c.damage);
        // ended is also true for a pursuit that was ending before the hit, while endedNow marks
        // the hit that caused it.
        EXPECT_EQ(outcome.ended, c.outcome.ended) << c.what;
        EXPECT_EQ(outcome.endedNow, c.outcome.endedNow) << c.what;
        EXPECT_EQ(record.holdTicks, c.holdTicks) << c.what;
        EXPECT_EQ(record.requestedState, c.requestedAfter) << c.what;
        EXPECT_EQ(vehicle.hearts, c.heartsAfter) << c.what;
    }
}

TEST(ScriptCarPursuit, AHitMakesTheCarImmuneUntilItsHoldRunsOut) {
    AiDriverRecord record;
    record.state = 5;
    record.requestedState = 5;
    VehicleRecord vehicle;
    vehicle.hearts = 3;
    EXPECT_FALSE(voreldCarContact(record, vehicle, {1, 0, 3.0f}).has_value());
    // Speed 13 falls in the band from 12 to below 24, so the velocity is scaled by 0.8. The hearts
    // stay at 3, since the contact does not take them itself.
    const auto hit = voreldCarContact(record, vehicle, {1, 0, 13.0f});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->message.kind, 11);
    EXPECT_FALSE(hit->outcome.ended);
    EXPECT_FLOAT_EQ(hit->velocityScale, 0.8f);
    EXPECT_EQ(record.holdTicks, 128);
    EXPECT_FALSE(voreldCarContact(record, vehicle, {1, 0, 13.0f}).has_value());
    // The session takes the hearts; once the hold is over the last one ends the pursuit.
    record.holdTicks = 0;
    vehicle.hearts = 1;
    // Speed 40 is past the last band, which starts at 36, hence the scale of 0.4.
    const auto last = voreldCarContact(record, vehicle, {1, 0, 40.0f});
    ASSERT_TRUE(last.has_value());
    EXPECT_TRUE(last->outcome.endedNow);
    EXPECT_FLOAT_EQ(last->velocityScale, 0.4f);
    EXPECT_EQ(record.requestedState, 6);
}

TEST(ScriptCarPursuit, VelocityScaleByContactSpeed) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float speed, scale;
    };
    // The bands behave like speed / 12 cut toward zero: 0 gives 0.9, 1 gives 0.8, 2 gives 0.7 and
    // the rest 0.4. That is why -11.9 still gets 0.9 while -12 gets 0.4. Infinite and NaN speeds
    // must land in the last case too.
    const Case cases[] = {
        {0, 0.9f},    {11.9f, 0.9f}, {12, 0.8f},   {23.9f, 0.8f},  {24, 0.7f},
        {35.9f, 0.7f}, {36, 0.4f},   {1000, 0.4f}, {-11.9f, 0.9f}, {-12, 0.4f},
        {-1e30f, 0.4f}, {inf, 0.4f}, {-inf, 0.4f}, {std::numeric_limits<float>::quiet_NaN(), 0.4f},
    };
    for (const Case& c : cases) EXPECT_EQ(voreldCarVelocityScale(c.speed), c.scale) << c.speed;
}

TEST(ScriptCarPursuit, TargetHeartsFollowTheSource) {
    TargetHeartsDisplay display = targetHeartsOff();
    EXPECT_FALSE(display.visible);
    EXPECT_EQ(display.maxHearts, 0);
    EXPECT_TRUE(display.portraitPath.empty());
    struct Step {
        const char* what;
        TargetHeartsSource source;
        bool visible;
        std::uint16_t previous, hearts, maximum;
        std::array<float, 2> blend;
        const char* name;
    };
    // The steps act on one display in turn, so each row depends on the state the row before it
    // left, and reordering them changes the expected values. When the maximum changes to a nonzero
    // value, the previous count starts from that maximum: a change to 254 with 7 hearts blends
    // from 254 to 7. Maximum 255 hides the display and keeps the blend at {1, 0} even when the
    // hearts are steady.
    const Step steps[] = {
        {"a new maximum starts full", {1, "van", 3, 3, "robber"}, true, 3, 3, 3, {0, 1}, "van"},
        {"a heart lost blends", {1, "van", 2, 3, "robber"}, true, 3, 2, 3, {1, 0}, "van"},
        {"steady", {2, "van", 2, 3, "robber"}, true, 2, 2, 3, {0, 1}, "van"},
        {"maximum 255 hides", {1, "van", 2, 255, "robber"}, false, 255, 2, 255, {1, 0}, "van"},
        {"255 steady still blends", {1, "van", 2, 255, "robber"}, false, 2, 2, 255, {1, 0}, "van"},
        {"off with a maximum clears", {0, "van", 9, 9, "x"}, false, 0, 0, 0, {0, 1}, ""},
        {"off again", {0, "", 0, 0, ""}, false, 0, 0, 0, {0, 1}, ""},
        {"maximum 0 hides", {1, "bus", 0, 0, "cop"}, false, 0, 0, 0, {0, 1}, "bus"},
        {"maximum 254 shows", {1, "bus", 7, 254, "cop"}, true, 254, 7, 254, {1, 0}, "bus"},
    };
    for (const Step& s : steps) {
        setTargetHearts(display, s.source);
        EXPECT_EQ(display.visible, s.visible) << s.what;
        EXPECT_EQ(display.previousHearts, s.previous) << s.what;
        EXPECT_EQ(display.hearts, s.hearts) << s.what;
        EXPECT_EQ(display.maxHearts, s.maximum) << s.what;
        EXPECT_EQ(display.blend, s.blend) << s.what;
        EXPECT_EQ(display.vehicleName, s.name) << s.what;
    }
    // The path is built from the portrait name of the last step.
    EXPECT_EQ(display.portraitPath, "Sprites/portraits/cop.png");

    // Turning off with no maximum keeps the hearts as the previous count to blend from.
    TargetHeartsDisplay fading;
    // The display is already at maximum 0 here. Compare the table's step that turns off while a
    // maximum is set, which clears the previous count as well.
    fading.hearts = 2;
    setTargetHearts(fading, {0, "van", 0, 0, ""});
    EXPECT_EQ(fading.previousHearts, 2);
    EXPECT_EQ(fading.hearts, 0);
    EXPECT_EQ(fading.blend, (std::array<float, 2>{1, 0}));

    // The portrait name is put in as it stands, never read as a format.
    setTargetHearts(display, {1, "bus", 1, 2, "a%sb%d"});
    EXPECT_EQ(display.portraitPath, "Sprites/portraits/a%sb%d.png");
    EXPECT_EQ(ts::errorTextOf<std::invalid_argument>([&] { setTargetHearts(display, {3, "bus", 1, 2, "cop"}); }),
              "target hearts kind 3 is unknown");
}

TEST(ScriptCarPursuit, ReturnDisplayAndNodeTest) {
    struct Return {
        bool seated;
        std::optional<std::uint8_t> state;
        bool shows;
    };
    // The target is shown when the player is not seated and the car is in state 5. A missing state
    // counts as not pursued; the 99 merely labels it in the failure text.
    const Return returns[] = {
        {false, 5, true}, {true, 5, false}, {false, std::nullopt, false}, {false, 2, false}, {false, 6, false},
    };
    for (const Return& r : returns)
        EXPECT_EQ(vehicleReturnShowsTarget(r.seated, r.state), r.shows) << r.seated << " " << int(r.state.value_or(99));

    // With every flag bit set beforehand, cleared bits stand out: 0xFF becomes 0xCF, so bits 4 and
    // 5 go and the second flag byte is left alone.
    TrafficNodeBytes bytes{7, 0xFF, 0xFF};
    voreldNodeTest(false, bytes);
    EXPECT_EQ(bytes.level, 7);
    EXPECT_EQ(bytes.flags, 0xFF);
    voreldNodeTest(true, bytes);
    EXPECT_EQ(bytes.level, 255);
    EXPECT_EQ(bytes.flags, 0xCF);
    EXPECT_EQ(bytes.flags2, 0xFF);
}

}  // namespace
