// The traffic manager: slots, spawn order, spawning at a distance, fades and removals.
#include "runtime/traffic/traffic_manager.hpp"

#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

// A ready manager with `count` slots and route 0 enabled.
TrafficManager readyManager(std::uint32_t count, GameRandom& random) {
    TrafficManager manager;
    manager.loadLevel(count, count, random);
    manager.routes.ready = true;
    manager.routes.routes = {100, 101};
    manager.routes.enabled = {true, false};
    return manager;
}

TrafficSpawnPoint pointAt(float x, float z, std::uint32_t route = 0) {
    TrafficSpawnPoint point;
    point.position = {x, 0, z};
    point.route = route;
    point.distance = 1.5f;
    point.roomActive = 1;
    return point;
}

TrafficFrame frameWith(std::vector<TrafficSpawnPoint> points) {
    TrafficFrame frame;
    frame.spawnPoints = std::move(points);
    frame.bands = {TrafficSpawnBand{10, 20}, TrafficSpawnBand{10, 20}, TrafficSpawnBand{10, 20}};
    return frame;
}

TEST(TrafficManager, LoadLevelAndMaxVehicles) {
    GameRandom random(11);
    GameRandom oracle = random;
    TrafficManager manager;
    manager.loadLevel(3, std::nullopt, random);
    std::vector<std::uint32_t> order{0, 1, 2};
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t a = oracle.next() % 3, b = oracle.next() % 3;
        std::swap(order[a], order[b]);
    }
    EXPECT_EQ(manager.spawnOrder, order);
    EXPECT_EQ(random.next(), oracle.next());  // exactly 6 draws
    EXPECT_EQ(manager.maxVehicles, 3u);
    EXPECT_EQ(manager.fades, (std::vector<std::uint8_t>{255, 255, 255}));
    EXPECT_EQ(ts::errorTextOf<std::invalid_argument>([&] { manager.loadLevel(33, 4, random); }),
              "traffic: more than 32 Traffic%02u objects");
    EXPECT_EQ(manager.slots.size(), 3u);

    manager.loadLevel(8, std::nullopt, random);
    EXPECT_EQ(manager.maxVehicles, 5u);
    struct Case {
        float value;
        std::uint32_t expected;
    };
    const Case cases[] = {{-1, 8}, {std::numeric_limits<float>::quiet_NaN(), 0}, {3.9f, 3}, {100, 8}, {1e20f, 8}};
    for (const Case& c : cases) {
        runSetTrafficMaxVehicles(manager, {c.value});
        EXPECT_EQ(manager.maxVehicles, c.expected) << c.value;
    }
    EXPECT_EQ(ts::errorTextOf<std::invalid_argument>([&] { runSetTrafficMaxVehicles(manager, {1, 2}); }),
              "SetTrafficMaxVehicles: expected 1 number, got 2");
    EXPECT_EQ(ts::errorTextOf<std::invalid_argument>([&] { runSetTrafficMaxVehicles(manager, {}); }),
              "SetTrafficMaxVehicles: expected 1 number, got 0");

    TrafficManager empty;
    GameRandom untouched(11);
    GameRandom copy = untouched;
    empty.loadLevel(0, 4, untouched);
    EXPECT_TRUE(empty.spawnOrder.empty());
    EXPECT_EQ(empty.maxVehicles, 0u);
    EXPECT_EQ(untouched.next(), copy.next());
    EXPECT_FALSE(empty.routeEnabled(0));
    empty.setRouteEnabled(3, true);
    EXPECT_FALSE(empty.routeEnabled(3));  // not a route of the table
}

TEST(TrafficManager, WaitsBetweenSpawns) {
    GameRandom random(4);
    TrafficManager manager = readyManager(6, random);
    manager.maxVehicles = 5;
    const TrafficFrame frame = frameWith({pointAt(15, 0)});
    std::vector<std::uint32_t> waits;
    int last = 0;
    for (int tick = 1; tick <= 200 && waits.size() < 5; ++tick) {
        // Each car drives off along its own route so no spawn blocks another.
        for (auto& slot : manager.slots) {
            if (slot.free == 0) slot.state = 2, slot.requestedState = 2, slot.started = 1, slot.speed = 5,
                               slot.removeRadius = 1000, slot.position = {0, 0, 500};
        }
        std::vector<TrafficEvent> events;
        manager.update(frame, random, &events);
        if (!events.empty() && events.back().kind == kTrafficEventSpawned) {
            // The gap to the previous spawn is the wait set for the cars present then.
            if (last != 0) {
                EXPECT_EQ(static_cast<std::uint32_t>(tick - last), waits.back());
            }
            last = tick;
            waits.push_back(manager.countdown);
        }
    }
    EXPECT_EQ(waits, (std::vector<std::uint32_t>{3, 9, 12, 18, 21}));
}

TEST(TrafficManager, SpawnDistancesAndBlocking) {
    struct Case {
        const char* what;
        float distance;  // of the point from the focus
        bool starting;
        bool spawns;
    };
    // Band 10..20 becomes 7..35 normally, 0..20 while starting a room.
    const Case cases[] = {
        {"exactly near", 7.0f, false, true},   {"exactly far", 35.0f, false, true},
        {"too near", 6.9f, false, false},      {"too far", 35.1f, false, false},
        {"starting: near ok", 1.0f, true, true}, {"starting: far", 20.5f, true, false},
    };
    for (const Case& c : cases) {
        GameRandom random(8);
        TrafficManager manager = readyManager(2, random);
        manager.startingRoom = c.starting;
        TrafficFrame frame = frameWith({pointAt(0, c.distance)});
        frame.focus = {0, 0, 0};
        frame.viewer = {0, 0, 0};
        EXPECT_EQ(manager.trySpawn(0, frame, random, nullptr), c.spawns) << c.what;
    }

    // Another car on the same route, driving, 16 apart in x/z does not block; 15.99 does.
    for (const auto& [gap, spawns] : {std::pair{16.0f, true}, std::pair{15.99f, false}}) {
        GameRandom random(8);
        TrafficManager manager = readyManager(2, random);
        manager.slots[1].route = 0;
        manager.slots[1].state = 2;
        manager.slots[1].position = {gap, 50, 10};
        const TrafficFrame frame = frameWith({pointAt(0, 10)});
        EXPECT_EQ(manager.trySpawn(0, frame, random, nullptr), spawns) << gap;
    }
    // Disabled routes, points without route and inactive rooms never spawn.
    GameRandom random(8);
    TrafficManager manager = readyManager(2, random);
    TrafficSpawnPoint noRoute = pointAt(0, 10);
    noRoute.route.reset();
    TrafficSpawnPoint inactive = pointAt(0, 10);
    inactive.roomActive = 0;
    EXPECT_FALSE(manager.trySpawn(0, frameWith({pointAt(0, 10, 1), noRoute, inactive}), random, nullptr));
    manager.slots[0].fadeTier = 3;
    EXPECT_THROW(manager.trySpawn(0, frameWith({pointAt(0, 10)}), random, nullptr), std::out_of_range);
}

TEST(TrafficManager, RefusedSpawnChangesNothingAndFadeUsesTheSpawnPoint) {
    GameRandom random(8);
    TrafficManager manager = readyManager(2, random);
    manager.slots[0].position = {500, 0, 500};  // where the last car was
    TrafficFrame frame = frameWith({pointAt(0, 10)});
    // A fade bound around the spawn point, which lies on its ramp: z 10 of extent 20 → 127.5.
    frame.fadeBounds = {TrafficFadeBound{{0, 0, 0}, {5, 5, 20}, {}, 0}};
    frame.canSpawn = [](std::uint64_t, const TrafficSpawnPoint&) { return false; };
    const TrafficManagerSlot before = manager.slots[0];
    const std::vector<std::uint32_t> order = manager.spawnOrder;
    std::vector<TrafficEvent> events;
    EXPECT_FALSE(manager.trySpawn(0, frame, random, &events));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(manager.slots[0].requestedState, before.requestedState);
    EXPECT_EQ(manager.slots[0].route, before.route);
    EXPECT_EQ(manager.slots[0].started, 0);
    EXPECT_EQ(manager.fades[0], 255);
    EXPECT_EQ(manager.spawnOrder, order);

    // The slot's first car: the slot has not been started yet, so the car starts shown
    // although its spawn point lies on the bound's ramp.
    frame.canSpawn = nullptr;
    ASSERT_TRUE(manager.trySpawn(0, frame, random, &events));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, kTrafficEventSpawned);
    EXPECT_EQ(events[0].fade, 255);
    EXPECT_EQ(manager.fades[0], 255);
    EXPECT_EQ(manager.slots[0].started, 1);
    EXPECT_EQ(manager.slots[0].requestedState, 1);
    EXPECT_EQ(manager.slots[0].distance, 1.5f);

    // A later car of the started slot takes the fade of its spawn point, not of the place
    // where the slot's last car was taken away.
    manager.despawnCar(0, nullptr);
    manager.slots[0].position = {500, 0, 500};
    events.clear();
    ASSERT_TRUE(manager.trySpawn(0, frame, random, &events));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, kTrafficEventFade);
    EXPECT_EQ(events[0].fade, 127);
    EXPECT_EQ(events[1].kind, kTrafficEventSpawned);
    EXPECT_EQ(events[1].fade, 127);

    // On the ramp the same byte again reports nothing.
    manager.slots[0].position = {0, 0, 10};
    events.clear();
    manager.refreshFade(0, frame, &events);
    EXPECT_TRUE(events.empty());
    manager.slots[0].position = {0, 0, -1};
    manager.refreshFade(0, frame, &events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].fade, 0);
}

TEST(TrafficManager, Removals) {
    struct Case {
        const char* what;
        std::uint8_t fade;
        float speed;
        float distance;
        std::uint8_t hidden;
        bool removed;
    };
    const Case cases[] = {
        {"fade 33 stopped stays", 33, 0, 5, 0, false},
        {"fade 32 stopped goes", 32, 0, 5, 0, true},
        {"fade 32 moving stays", 32, 1, 5, 0, false},
        {"exactly at the radius stays", 255, 1, 50, 0, false},
        {"past the radius goes", 255, 1, 50.01f, 0, true},
        {"hidden far stays", 255, 1, 500, 1, false},
    };
    for (const Case& c : cases) {
        GameRandom random(8);
        TrafficManager manager = readyManager(2, random);
        manager.maxVehicles = 0;
        TrafficManagerSlot& slot = manager.slots[1];
        slot.free = 0;
        slot.state = 4;
        slot.requestedState = 4;
        slot.speed = c.speed;
        slot.removeRadius = 50;
        slot.hidden = c.hidden;
        slot.position = {c.distance, 0, 0};
        manager.fades[1] = c.fade;
        std::vector<TrafficEvent> events;
        manager.update(frameWith({}), random, &events);
        EXPECT_EQ(slot.free == 1, c.removed) << c.what;
        EXPECT_EQ(events.size(), c.removed ? 1u : 0u) << c.what;
    }
    // Not running: every car goes, each with its event, in slot order.
    GameRandom random(8);
    TrafficManager manager = readyManager(3, random);
    manager.slots[0].free = manager.slots[2].free = 0;
    manager.fades[2] = 40;
    manager.running = false;
    std::vector<TrafficEvent> events;
    manager.update(frameWith({}), random, &events);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].slot, 0u);
    EXPECT_EQ(events[1].slot, 2u);
    EXPECT_EQ(manager.fades[2], 255);
    EXPECT_THROW(manager.leaveTraffic(3, nullptr), std::out_of_range);
}

}  // namespace
