// Traffic at full load: 200 cars through the three driver steps with the real route mover,
// junction choice over 8 crossroads, ground casts on a 20k-triangle floor and every car an
// obstacle of every other; and the manager's update with 32 slots over 5,000 spawn points.

#include "runtime/traffic/ai_driver_record.hpp"
#include "runtime/traffic/traffic_ground.hpp"
#include "runtime/traffic/traffic_junction_world.hpp"
#include "runtime/traffic/traffic_lights.hpp"
#include "runtime/traffic/traffic_manager.hpp"
#include "runtime/traffic/traffic_route_mover.hpp"
#include "tests/support/collision_fixture.hpp"
#include "tests/support/traffic_junction_level.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

// Holds everything the 200 cars share. The hooks keep this object's address and references into
// the cars vector, so the scene must stay where it was constructed and the vector must not grow
// once the hooks exist.
struct TrafficScene {
    std::vector<vorel::assets::Level> levels;
    TrafficRouteTable table;
    TrafficJunctions junctions;
    AiRouteFunctions routes;
    CollisionWorld collision;
    TrafficGroundWorld ground;
    std::vector<AiDriverRecord> cars;
    std::vector<AiDriverVehicle> vehicles;
    std::vector<TrafficObstacle> obstacles;
    std::vector<std::uint32_t> inputs;
    std::vector<AiDriverHooks> hooks;
    GameRandom random{42};

    TrafficScene() {
        for (int j = 0; j < 8; ++j)
            levels.push_back(ts::crossroadsLevel("J" + std::to_string(j) + "_", {200.0f * j, 0, 0}, "WESN", 60));
        // Taken only after the last level is added, since a growing vector would move the levels
        // and leave these pointers dangling.
        std::vector<const vorel::assets::Level*> pointers;
        for (const auto& level : levels) pointers.push_back(&level);
        auto fills = trafficJunctionFills(pointers);
        // Uses the fills to lay routes into the table and returns the signals, so it has to run
        // before the next line moves the fills away.
        const TrafficRoutes set = setUpTrafficJunctionRoutes(table, trafficJunctionLayouts(fills));
        junctions = keepTrafficJunctions(std::move(fills), pointers, set.signals);
        // Set before the table is copied into the junctions, otherwise their copy would still be
        // marked as not ready.
        table.ready = true;
        junctions.routes = table;
        routes = trafficRouteFunctions(junctions);
        // 100 × 100 cells of 16: 20,000 triangles under every road.
        CollisionWorld::Entry floor;
        floor.item = ts::collisionItem(ts::terrain(-200, -800, 16, 100, 100, [](std::uint32_t, std::uint32_t) { return 0.0f; }));
        floor.layer = 1;
        collision.entries.push_back(std::move(floor));
        ground = trafficGroundWorld(collision, [](unsigned) {});
        // Flattens the input routes of all junctions into one list, from which cars take their
        // first route and to which they return on leaving traffic.
        for (const auto& record : junctions.records) inputs.insert(inputs.end(), record.inputs.begin(), record.inputs.end());
        for (std::uint32_t car = 0; car < 200; ++car) {
            AiDriverRecord record;
            // Cars are dealt over the inputs in turn, and each full round starts 0.02 further
            // along. With 16 inputs, say, car 35 gets input 3 at distance 0.04, behind which cars
            // 3 and 19 sit at 0 and 0.02.
            record.route = inputs[car % inputs.size()];
            record.distance = 0.02f * static_cast<float>(car / inputs.size());
            record.requestedState = kDriverStart;
            record.node = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
            // Overwrites only the zero position in the node's fourth row with the point on the
            // route; the axes stay at identity.
            routes.evaluate(record.route, record.distance, &record.node[3], nullptr);
            cars.push_back(record);
        }
        vehicles.resize(cars.size());
        obstacles.resize(cars.size());
        // Runs once the cars vector is full, because each set of hooks holds a reference to its
        // car.
        for (std::uint32_t car = 0; car < cars.size(); ++car) hooks.push_back(hooksFor(car));
    }

    // Ties one car to the shared scene. Signals, queues, junction choice, ground snapping and
    // route movement go to the real traffic functions, while steering, lights, effects and body
    // changes do nothing, so their cost stays out of the figure.
    AiDriverHooks hooksFor(std::uint32_t slot) {
        AiDriverHooks h;
        AiDriverRecord& car = cars[slot];
        h.steerToward = [](const AiPose&, float) {};
        h.copyInputs = [] {};
        h.setNodeMatrix = [](const AiPose&) {};
        h.signalLetsPass = [this, &car](std::uint32_t signal) {
            const TrafficJunctionRecord* junction = trafficSignalJunction(junctions, signal);
            // A signal that belongs to no junction never holds a car back.
            return junction == nullptr || trafficJunctionAllowsCar(*junction, car.route);
        };
        h.leaveSignalQueue = [this, slot, &car](std::uint32_t signal) {
            if (TrafficJunctionRecord* junction = trafficSignalJunction(junctions, signal))
                leaveTrafficJunctionQueue(*junction, car, slot);
        };
        h.setKinematic = [](bool) {};
        h.setListed = [](bool) {};
        h.snapTarget = [this, &car] { snapTrafficTarget(car, ground); };
        h.chooseNextRoute = [this, slot](AiDriverRecord& record, std::uint32_t& signal) {
            // Draws from the scene's one random generator, so the order in which cars are stepped
            // decides which numbers each one gets.
            return chooseTrafficJunction(record, {slot, record.node[3], 0, &routes}, junctions, random, signal);
        };
        // Puts the car back at the start of an input route instead of removing it, which keeps the
        // load at 200 cars however long the benchmark runs.
        h.leaveTraffic = [this, &car, slot] {
            car.route = inputs[slot % inputs.size()];
            car.distance = 0;
            car.requestedState = kDriverStart;
        };
        h.enterStopping = [] {};
        h.destroy = [] {};
        h.wakeBody = [] {};
        h.rearEffect = [](const AiVector&) {};
        h.stopAll = [] { return false; };
        h.lights = [](bool, float) {};
        h.stopAtRouteEnd = [this, &car] { return trafficStopAtLights(car, junctions); };
        h.moveAlongRoute = [this, slot](AiDriverRecord& record) {
            TrafficMoverFrame frame;
            frame.slot = slot;
            frame.node = record.node;
            frame.dt = 1.0f / 30;
            frame.reach = 2;
            frame.routes = &routes;
            // Takes only the position from the mover's pose and leaves the axes alone. The hooks
            // are looked up when this is called, not when it is made, as this car's entry is not
            // yet in the vector at that time.
            record.node[3] = runTrafficRouteMover(record, frame, junctions, this->hooks[slot], random).pose[3];
        };
        h.normalGravity = [] {};
        h.steerStep = [] {};
        h.nodeHidden = [] { return false; };
        return h;
    }
};

void BM_TrafficDrivers200(benchmark::State& state) {
    TrafficScene scene;
    const std::vector<AiDriverHooks>& hooks = scene.hooks;
    for (auto _ : state) {
        // All obstacle poses are refreshed before any car is stepped, so they show where the cars
        // stood at the start of the update, not a mix of moved and unmoved ones.
        for (std::size_t car = 0; car < scene.cars.size(); ++car) {
            scene.obstacles[car].pose = scene.cars[car].node;
            scene.obstacles[car].halfWidth = 1;
            scene.obstacles[car].halfHeight = 1;
            scene.obstacles[car].halfLength = 2;
            scene.obstacles[car].slot = static_cast<std::uint32_t>(car);
            scene.obstacles[car].trafficCar = true;
        }
        // Junctions advance once per update, ahead of the cars that ask them for passage.
        runTrafficJunctionUpdates(scene.junctions, 1.0f / 30);
        for (std::size_t car = 0; car < scene.cars.size(); ++car) {
            AiDriverRecord& record = scene.cars[car];
            AiDriverInputFrame input;
            input.pose = record.node;
            input.halfWidth = 1;
            input.halfLength = 2;
            input.dt = 1.0f / 30;
            input.obstacles = scene.obstacles;
            input.routes = &scene.routes;
            runAiDriverInput(record, scene.vehicles[car], input, hooks[car]);
            AiDriverStateFrame change;
            // The pose is read from the record again for each step, since a hook called in the
            // step before may have moved the car.
            change.pose = record.node;
            change.routes = &scene.routes;
            runAiDriverStateChange(record, scene.vehicles[car], change, hooks[car], scene.random);
            AiDriverPostFrame post;
            post.pose = record.node;
            post.dt = 1.0f / 30;
            post.routes = &scene.routes;
            runAiDriverPostStep(record, scene.vehicles[car], post, hooks[car], scene.random);
        }
        benchmark::ClobberMemory();
    }
    // How many cars ended driving a road or a junction lane: the load is real driving.
    double roads = 0, lanes = 0;
    // A snapshot of the states after the last update; cars in any other state count in neither
    // figure, so the two need not add up to 200.
    for (const AiDriverRecord& car : scene.cars) roads += car.state == kDriverDriveRoute, lanes += car.state == kDriverJunctionLane;
    state.counters["roads"] = roads;
    state.counters["lanes"] = lanes;
}
BENCHMARK(BM_TrafficDrivers200)->Unit(benchmark::kMicrosecond);

void BM_TrafficManagerUpdate(benchmark::State& state) {
    GameRandom random(9);
    TrafficManager manager;
    manager.loadLevel(32, 32, random);
    manager.routes.ready = true;
    // 64 default-made routes, all enabled, are enough here because no car is driven along them.
    manager.routes.routes.resize(64);
    manager.routes.enabled.assign(64, true);
    TrafficFrame frame;
    for (std::uint32_t k = 0; k < 5000; ++k) {
        TrafficSpawnPoint point;
        // Lays the points on a grid of 100 by 50, 4 units apart. The last one, 4999, lands at x
        // 396, z 196 on route 7.
        point.position = {static_cast<float>(k % 100) * 4.0f, 0, static_cast<float>(k / 100) * 4.0f};
        point.route = k % 64;
        point.roomActive = 1;
        frame.spawnPoints.push_back(point);
    }
    frame.bands = {TrafficSpawnBand{20, 120}, TrafficSpawnBand{20, 120}, TrafficSpawnBand{20, 120}};
    // Near the middle of the grid, whose farthest point is about 224 units away, well within the
    // remove radius of 1000 set below.
    frame.focus = frame.viewer = {200, 0, 100};
    for (auto _ : state) {
        for (auto& slot : manager.slots) {
            // No driver steps run in this benchmark, so slots in use are put into the same state,
            // speed and radius by hand before each update. This small loop is part of the measured
            // time.
            if (slot.free != 0) continue;
            slot.state = slot.requestedState = 2;
            slot.speed = 5;
            slot.removeRadius = 1000;
        }
        manager.update(frame, random, nullptr);
    }
}
BENCHMARK(BM_TrafficManagerUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
