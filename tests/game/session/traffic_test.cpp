// The level session's road traffic: the cars loaded hidden, the scene entered with its spawn
// file, spawns, removals and fades applied to the vehicles that stand for the cars, the script
// requests on limits and paths, the junction lights, the car bodies and their contacts, and
// the cars' culling.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"
#include "render/render_math.hpp"
#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/car_level_kit.hpp"
#include "tests/support/game_program.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/kit_session.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/traffic_level_kit.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;

KitSession trafficSession(const TrafficLevelOptions& options = {}) {
    return KitSession(trafficLevelKit(options), [](SessionInputs& inputs) { inputs.hub = trafficKitHub(); });
}

// The spawn lines of a printout as (car, point id, x, y, z).
struct Spawn {
    std::string car;
    std::size_t point = 0;
    std::array<float, 3> at{};
};
std::vector<Spawn> spawnsIn(const std::string& text) {
    static const std::regex line(R"(traffic car (\w+): spawned at point (\d+) \((\S+) (\S+) (\S+)\), fade 255 at update 0)");
    std::vector<Spawn> out;
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
        out.push_back({(*it)[1], std::stoul((*it)[2]), {std::stof((*it)[3]), std::stof((*it)[4]), std::stof((*it)[5])}});
    }
    return out;
}

TEST(SessionTraffic, TheSceneEntryPlacesCarsOneAboveTheirSpawnPoints) {
    REQUIRE_GL();
    KitSession s = trafficSession();
    EXPECT_NE(s.loaded.find("traffic: 2 cars, limit 2, 4 spawn points, 8 routes, 4 floor cells, spawn data loaded\n"),
              std::string::npos)
        << s.loaded;
    const std::vector<Spawn> spawns = spawnsIn(s.loaded);
    ASSERT_EQ(spawns.size(), 2u) << s.loaded;
    const std::vector<vorel::assets::PregenSpawnPoint> points = trafficKitSpawns();
    for (const Spawn& spawn : spawns) {
        ASSERT_LT(spawn.point, points.size());
        // The car rides 1.0 (its height off road, less a centre of mass at 0) above the point.
        EXPECT_FLOAT_EQ(spawn.at[0], points[spawn.point].x);
        EXPECT_FLOAT_EQ(spawn.at[1], points[spawn.point].y + 1.0f);
        EXPECT_FLOAT_EQ(spawn.at[2], points[spawn.point].z);
        // Its vehicle stands there, shown.
        const std::string name = spawn.car == "Traffic01" ? "traffic01" : "traffic02";
        EXPECT_FALSE(s->objectState.isHidden(name));
        const std::optional<std::size_t> slot = s->traffic.carOf(name);
        ASSERT_TRUE(slot);
        const std::optional<std::size_t> row = s->trafficVehicle.at(*slot);
        ASSERT_TRUE(row);
        EXPECT_EQ(s->boardingVehicles[*row].name, name);
        EXPECT_FLOAT_EQ(s->boardingVehicles[*row].matrix[13], spawn.at[1]);
        EXPECT_EQ(s->trafficCarOf(*row), slot);
    }
}

TEST(SessionTraffic, WithoutASpawnFileTheCarsStayHidden) {
    REQUIRE_GL();
    TrafficLevelOptions options;
    options.spawnFile = false;
    KitSession s = trafficSession(options);
    EXPECT_NE(s.loaded.find("traffic: 2 cars, limit 2, 0 spawn points, 8 routes, 0 floor cells, spawn data not loaded\n"),
              std::string::npos)
        << s.loaded;
    EXPECT_TRUE(spawnsIn(s.loaded).empty());
    // Both car objects, by their lower-cased names, are hidden and so out of the world.
    EXPECT_TRUE(s->objectState.isHidden("traffic01"));
    EXPECT_TRUE(s->objectState.isHidden("traffic02"));
    EXPECT_TRUE(s->objectState.isDisabled("traffic01"));
    const std::string run = s.run(10);
    EXPECT_EQ(run.find("traffic car"), std::string::npos) << run;
}

TEST(SessionTraffic, ACarLessLevelHasNoSlots) {
    REQUIRE_GL();
    TrafficLevelOptions options;
    options.cars = false;
    KitSession s = trafficSession(options);
    EXPECT_NE(s.loaded.find("traffic: 0 cars, limit 0, 4 spawn points, 8 routes, 4 floor cells, spawn data loaded\n"),
              std::string::npos)
        << s.loaded;
    EXPECT_TRUE(s->trafficVehicle.empty());
    const std::string run = s.run(5);
    EXPECT_EQ(run.find("traffic car"), std::string::npos) << run;
}

// A junction road the cars cannot drive ends the run at the load, naming the level's entry and
// the road, as the junctions are first built for the lights' looks; the scene entry, which
// builds them again, names the entry the same way.
TEST(SessionTraffic, AJunctionRoadTheCarsCannotDriveIsNamedWithItsLevel) {
    REQUIRE_GL();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<std::array<float, 3>> points;
        std::string error;
    };
    const std::string entry = std::string(kGameRunLevel) + ": path CrossInS: ";
    const Case cases[] = {
        {"one point", {{0, 0, -40}}, entry + "traffic junction path has fewer than two points"},
        {"a point not a number", {{0, 0, -40}, {0, nan, -34}}, entry + "traffic junction path point 1 is not a finite number"},
    };
    const auto broken = [](const Case& c) {
        vorel::assets::Level level = trafficLevel();
        for (vorel::assets::LevelPath& path : level.paths)
            if (path.name == "CrossInS") path.points = c.points;
        return level;
    };
    for (const Case& c : cases) {
        const GameRunFixture fixture = trafficLevelKit().with("level", kGameRunLevel, levelFile(broken(c)));
        EXPECT_EQ(errorText([&] { KitSession s(fixture, [](SessionInputs& inputs) { inputs.hub = trafficKitHub(); }); }),
                  c.error)
            << c.what;
        KitSession s = trafficSession();
        const vorel::assets::Level level = vorel::assets::parseLevel(levelFile(broken(c)));
        EXPECT_EQ(errorText([&] {
                      s->traffic.enterScene(s->archive, level, kGameRunLevel, {}, nullptr, {}, s->objectState);
                  }),
                  c.error)
            << c.what;
    }
}

// Of two vehicles bearing the car's name, the later one in the vehicle list stands for it.
TEST(SessionTraffic, TheLastVehicleOfTheCarsNameStandsForIt) {
    REQUIRE_GL();
    TrafficLevelOptions options;
    options.spawnFile = false;
    KitSession s = trafficSession(options);
    const std::size_t first = *s->trafficVehicle.at(*s->traffic.carOf("traffic01"));
    s->boardingVehicles.push_back(s->boardingVehicles[first]);
    s->boardingRecordIndices.push_back(s->boardingRecordIndices[first]);
    s->vehicleDrives.push_back(s->vehicleDrives[first]);
    testing::internal::CaptureStdout();
    s->loadTraffic();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(s->trafficVehicle.at(*s->traffic.carOf("traffic01")), s->boardingVehicles.size() - 1);
}

// A startup script's limits are taken when the scene is entered: applied there, before the
// cars are placed, with their one line.
TEST(SessionTraffic, StartupLimitsApplyAtTheSceneEntry) {
    REQUIRE_GL();
    TrafficLevelOptions options;
    options.startup = {scriptCall("settrafficmaxvehicles", {"2"}), scriptCall("settrafficmaxvehicles", {"1"})};
    KitSession s = trafficSession(options);
    const std::size_t limit = s.loaded.find("traffic: limit 1 at update 0\n");
    const std::size_t scene = s.loaded.find("traffic: 2 cars, limit 1, ");
    ASSERT_NE(limit, std::string::npos) << s.loaded;
    ASSERT_NE(scene, std::string::npos) << s.loaded;
    EXPECT_LT(limit, scene);
    EXPECT_EQ(occurrences(s.loaded, "traffic: limit"), 1u);
    EXPECT_EQ(spawnsIn(s.loaded).size(), 1u) << s.loaded;
}

TEST(SessionTraffic, LimitAndPathRequestsOfAnUpdate) {
    REQUIRE_GL();
    KitSession s = trafficSession();
    s.run(2);
    s->runner.progress.trafficMaxVehicles = {2, 1};
    s->runner.progress.trafficPaths = {{"crossinw", false}, {"crossins", true}};
    const std::string out = s.step();
    const std::uint32_t k = s->updateCount() - 1;
    const std::string at = " at update " + std::to_string(k) + "\n";
    EXPECT_EQ(occurrences(out, "traffic: limit"), 1u) << out;
    EXPECT_NE(out.find("traffic: limit 1" + at), std::string::npos) << out;
    EXPECT_NE(out.find("traffic: path crossinw disabled" + at + "traffic: path crossins enabled" + at), std::string::npos)
        << out;
    // The requests were taken: the next update repeats nothing.
    const std::string next = s.step();
    EXPECT_EQ(next.find("traffic: "), std::string::npos) << next;
    EXPECT_EQ(s->traffic.system.manager.maxVehicles, 1u);
}

// A red held for a queued car is a change of the update but not of the phase: handed on,
// not logged.
TEST(SessionTraffic, AJunctionLogsOnlyChangedPhasesButHandsOnEveryChange) {
    REQUIRE_GL();
    TrafficLevelOptions options;
    options.cars = false;
    KitSession s = trafficSession(options);
    vorel::runtime::TrafficJunctionRecord& junction = s->traffic.system.junctions.records.at(0);
    junction.phase = vorel::runtime::kTrafficLightRed;
    junction.phaseTime = 0;
    junction.queueCars = {0};
    testing::internal::CaptureStdout();
    const auto held = s->traffic.updateJunctions(1.0f / 30.0f, 9);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].change.phase, vorel::runtime::kTrafficLightRed);
    EXPECT_EQ(held[0].change.previous, vorel::runtime::kTrafficLightRed);
    junction.queueCars.clear();
    testing::internal::CaptureStdout();
    const auto green = s->traffic.updateJunctions(1.0f / 30.0f, 10);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "traffic junction 0: pair 1 green at update 10\n");
    ASSERT_EQ(green.size(), 1u);
}

// The slot and vehicle row of a car spawned at the scene entry.
struct Car {
    std::size_t slot = 0;
    std::size_t row = 0;
};
Car spawnedCar(KitSession& s, const std::string& name = "traffic01") {
    const std::optional<std::size_t> slot = s->traffic.carOf(name);
    EXPECT_TRUE(slot);
    EXPECT_FALSE(s->objectState.isHidden(name)) << name << " was not spawned";
    return {*slot, *s->trafficVehicle.at(*slot)};
}

TEST(SessionTraffic, SwitchingTrafficOffRemovesAndHidesTheCars) {
    REQUIRE_GL();
    KitSession s = trafficSession();
    const Car car = spawnedCar(s);
    s.run(3);
    s->runner.progress.trafficEnabledSet = true;
    s->runner.progress.trafficEnabled = false;
    const std::string out = s.step();
    const std::string k = std::to_string(s->updateCount() - 1);
    EXPECT_NE(out.find("traffic car Traffic01: removed at update " + k + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("traffic car Traffic02: removed at update " + k + "\n"), std::string::npos) << out;
    EXPECT_TRUE(s->objectState.isHidden("traffic01"));
    // The hidden car's body leaves the physics world in the same update's vehicle step.
    EXPECT_NE(out.find("traffic car Traffic01: body leaves the physics world at update " + k + "\n"), std::string::npos)
        << out;
    // The switch stays off (it is copied, not taken): nothing comes back.
    const std::string later = s.run(20);
    EXPECT_EQ(later.find("spawned"), std::string::npos) << later;
    (void)car;
}

TEST(SessionTraffic, AFadeReachesTheBodyAndItsWheelsOnce) {
    REQUIRE_GL();
    KitSession s = trafficSession();
    const Car car = spawnedCar(s);
    testing::internal::CaptureStdout();
    s->traffic.report({{vorel::runtime::kTrafficEventFade, car.slot, 128, 0}}, 7, s->objectState);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "traffic car Traffic01: fade 128 at update 7\n");
    s->traffic.system.manager.fades.at(car.slot) = 128;
    s->applyTrafficFades();
    const std::uint64_t drawable = s->vehicleDrives[car.row].drawableIndex;
    const std::uint64_t body = s->propInstances[drawable];
    EXPECT_FLOAT_EQ(s->scene->instanceFade(body), 128.0f / 255.0f);
    std::vector<std::uint64_t> wheels;
    for (const auto& [index, instance] : s->vehicleParts) {
        if (index == drawable) wheels.push_back(instance);
    }
    ASSERT_EQ(wheels.size(), 4u);
    for (const std::uint64_t wheel : wheels) EXPECT_FLOAT_EQ(s->scene->instanceFade(wheel), 128.0f / 255.0f);
    // An unchanged fade byte is not applied again.
    s->scene->setInstanceFade(body, 1.0f);
    s->applyTrafficFades();
    EXPECT_FLOAT_EQ(s->scene->instanceFade(body), 1.0f);
}

TEST(SessionTraffic, ACarOutOfViewIsCulledEveryDrawAndADisabledOneIsSkipped) {
    REQUIRE_GL();
    KitSession s = trafficSession();
    const Car car = spawnedCar(s);
    const std::array<float, 16>& m = s->boardingVehicles[car.row].matrix;
    const std::array<float, 3> eye{m[12], m[13] + 2, m[14] - 15};  // behind the car along -z
    const auto cull = [&](float yaw) {
        s->cullTrafficCars(vorel::render::view(eye.data(), yaw, 0), 1.0f, 400.0f / 240.0f, 0.5f, 260.0f);
        return s->trafficLights->lights.at(car.slot).culled;
    };
    EXPECT_FALSE(cull(0));            // looking at it (+z)
    EXPECT_TRUE(cull(3.14159265f));   // looking away
    s->trafficLights->lights.at(car.slot).culled = false;
    EXPECT_TRUE(cull(3.14159265f));   // and again on the next draw
    EXPECT_FALSE(cull(0));
    // Beyond the far distance.
    s->cullTrafficCars(vorel::render::view(eye.data(), 0, 0), 1.0f, 400.0f / 240.0f, 0.5f, 5.0f);
    EXPECT_TRUE(s->trafficLights->lights.at(car.slot).culled);
    // A car whose object is disabled keeps what it had.
    s->objectState.disabled.insert("traffic01");
    EXPECT_TRUE(cull(0));
}

TEST(SessionTraffic, ACarsFirstContactAsksItsDriverForStateFourOnce) {
    REQUIRE_GL();
    KitSession s = trafficSession();
    const Car car = spawnedCar(s);
    const vorel::runtime::AiDriverRecord& driver = s->traffic.system.drivers.entries.at(car.slot).record;
    for (int n = 0; n < 30 && driver.state != vorel::runtime::kDriverDriveRoute; ++n) s.step();
    ASSERT_EQ(driver.state, vorel::runtime::kDriverDriveRoute);
    vorel::runtime::ContactOther other;
    other.vehicle = true;
    testing::internal::CaptureStdout();
    s->trafficCarContact(car.slot, other);
    const std::string first = testing::internal::GetCapturedStdout();
    EXPECT_EQ(first, "traffic car Traffic01: hit, driver requests state 4 at update " +
                         std::to_string(s->updateCount()) + "\n");
    // A kinematic car's hit queues its switch to a dynamic body.
    EXPECT_EQ(s->trafficBodies.bodies.at(car.slot).commands.back(), vorel::runtime::kTrafficBodyMakeDynamic);
    testing::internal::CaptureStdout();
    s->trafficCarContact(car.slot, other);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(SessionTraffic, AKnockedCarIsTakenOverByTheVehicleWorld) {
    REQUIRE_GL();
    KitSession s = trafficSession();
    const Car car = spawnedCar(s);
    const vorel::runtime::AiDriverRecord& driver = s->traffic.system.drivers.entries.at(car.slot).record;
    for (int n = 0; n < 30 && driver.state != vorel::runtime::kDriverDriveRoute; ++n) s.step();
    vorel::runtime::ContactOther other;
    other.vehicle = true;
    testing::internal::CaptureStdout();
    s->trafficCarContact(car.slot, other);
    testing::internal::GetCapturedStdout();
    const std::uint32_t hit = s->updateCount();
    const std::string out = s.run(10);
    // The queued command turns the body dynamic before the next vehicle step, which builds the
    // vehicle's rigid body and drives it from then on.
    EXPECT_NE(out.find("vehicle traffic01: Bullet body, mass scale 1 at update " + std::to_string(hit) + "\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(s->trafficBodyDynamic(car.slot));
    EXPECT_TRUE(s->vehicleDrives[car.row].bodyBuilt);
    // Nothing hands the knocked car drive inputs: it coasts on its load values.
    const vorel::runtime::BodyInputs& inputs = s->trafficBodyInputs.at(car.slot);
    EXPECT_EQ(inputs.throttle, 0.0f);
    EXPECT_EQ(inputs.brake, 0.0f);
    EXPECT_TRUE(inputs.driven);
    // The vehicle world, not the traffic, now tells the drivers how the car moves.
    const std::optional<vorel::runtime::TrafficCarBody> body = s->trafficCarBody(car.slot);
    ASSERT_TRUE(body);
    EXPECT_FLOAT_EQ(body->forwardSpeed, vorel::runtime::forwardSpeed(s->vehicleDrives[car.row].body));
}

// Traffic cars join the vehicle world only beside a vehicle of the player's, on a floor.
TEST(SessionTraffic, ContactBodiesJoinTheVehicleWorldOnlyWithAFloor) {
    REQUIRE_GL();
    KitSession s = trafficSession();
    const Car car = spawnedCar(s);
    spawnedCar(s, "traffic02");
    const vorel::runtime::AiDriverRecord& driver = s->traffic.system.drivers.entries.at(car.slot).record;
    for (int n = 0; n < 30 && driver.state != vorel::runtime::kDriverDriveRoute; ++n) s.step();
    std::vector<vorel::runtime::VehicleWorldBody> bodies;
    s->addTrafficContactBodies(bodies);
    EXPECT_TRUE(bodies.empty());
    bodies.resize(1);
    s->addTrafficContactBodies(bodies);
    ASSERT_EQ(bodies.size(), 3u);
    const vorel::runtime::VehicleWorldBody& added = bodies[1].id == car.row ? bodies[1] : bodies[2];
    EXPECT_EQ(added.id, car.row);
    EXPECT_TRUE(added.drivenElsewhere);
    EXPECT_FALSE(added.isPlayer);
    // The contact body stands where the traffic body is.
    const vorel::runtime::TrafficBodyState& body = s->trafficBodies.bodies.at(car.slot);
    EXPECT_FLOAT_EQ(added.body->position[0], body.position[0]);
    EXPECT_FLOAT_EQ(added.body->position[2], body.position[2]);
    testing::internal::CaptureStdout();
    added.onImpact(3.0f, {true}, {});
    EXPECT_NE(testing::internal::GetCapturedStdout().find("traffic car Traffic01: hit, driver requests state 4"),
              std::string::npos);

    for (vorel::runtime::CollisionWorld::Entry& entry : s->collision.entries) entry.item.floorGraph.reset();
    bodies.resize(1);
    s->addTrafficContactBodies(bodies);
    EXPECT_EQ(bodies.size(), 1u);
}

TEST(SessionTraffic, BrakingCarsGlowAndTheGlowsFollowThem) {
    REQUIRE_GL();
    KitSession s = trafficSession();
    const Car car = spawnedCar(s);
    std::uint32_t glow = 0;
    for (int n = 0; n < 60 && glow == 0; ++n) {
        s.step();
        glow = s->trafficLights->lights.at(car.slot).glowIds[0];
    }
    ASSERT_NE(glow, 0u) << "the car never braked";
    EXPECT_EQ(s->trafficLights->lights.at(car.slot).glowNodes[0], 2);
    EXPECT_EQ(s->trafficLightPoints.at(car.slot)[0], kTrafficKitGlowPoint);
    const vorel::runtime::ParticleEmitter* emitter = s->particles->system->find(glow);
    ASSERT_NE(emitter, nullptr);
    const std::array<float, 16>& m = s->boardingVehicles[car.row].matrix;
    for (int a = 0; a < 3; ++a) {
        const float expected = m[a] * kTrafficKitGlowPoint[0] + m[4 + a] * kTrafficKitGlowPoint[1] +
                               m[8 + a] * kTrafficKitGlowPoint[2] + m[12 + a];
        EXPECT_NEAR(emitter->position[a], expected, 1e-4f) << a;
    }
}

// The particles outlive the car lights when a level ends: a glow's callback that runs then
// must find nothing to write to.
TEST(SessionTraffic, AGlowOutlivingTheCarLightsReachesNothing) {
    REQUIRE_GL();
    KitSession s = trafficSession();
    const Car car = spawnedCar(s);
    for (int n = 0; n < 60 && s->trafficLights->lights.at(car.slot).glowIds[0] == 0; ++n) s.step();
    const std::uint32_t glow = s->trafficLights->lights.at(car.slot).glowIds[0];
    ASSERT_NE(glow, 0u);
    const vorel::runtime::ParticleCallback callback = s->particles->system->find(glow)->callback;
    ASSERT_TRUE(callback);
    // While the lights live, the glow's end reaches them.
    const std::array<std::uint32_t, 4> ids = s->trafficLights->lights.at(car.slot).glowIds;
    callback(glow, vorel::runtime::kParticleEventEnd);
    EXPECT_EQ(s->trafficLights->lights.at(car.slot).glowIds[0], 0u);
    s->trafficLights->lights.at(car.slot).glowIds = ids;
    // Once they are gone, neither the end nor an emission touches anything.
    s->trafficLights.reset();
    callback(glow, vorel::runtime::kParticleEventEnd);
    callback(glow, vorel::runtime::kParticleEventEmit);
    for (int n = 0; n < 30; ++n) s->particles->update(1.0f / 30.0f);
}

}  // namespace
