// Pedestrians and spawn fields. Goals, one core: the pedestrian system's update and
// character update with 20 live and vehicle blocking over 32 vehicles (dodge rays against a
// 20k-triangle world) under 100 us; 300 walk updates (299 others each) with blocking against
// 200 vehicles under 2 ms; deriving the spawn fields and floor cells of 5,000 points over 500
// paths and a 50k-cell floor mesh under 50 ms (a mesh in layout order; a shuffled one is
// reported too).
#include "runtime/traffic/pedestrian_blocked.hpp"
#include "runtime/traffic/pedestrian_system.hpp"
#include "runtime/traffic/pregen_derive.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/collision_fixture.hpp"
#include "tests/support/floor_mesh_fixture.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

using namespace vorel;
using namespace vorel::runtime;
using Vec3 = std::array<float, 3>;

// Times three loads: the whole pedestrian system with 20 slots, the bare walk update with 300
// bodies, and the deriving of spawn data from paths and a floor mesh. In the two walking loads the
// walkers face +z towards cars placed by carsAhead, and blocking reaches the update through a
// callback. Each of their passes first restores the starting bodies, while the game's random
// generator runs on, so passes can differ in what they draw. The third load uses none of this and
// only reads data built before its loop.
PedestrianFrame facingZ(const Vec3& p) { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, p}}; }

// A moving car 6 ahead of each walker, coming towards it, and the rest parked far away.
std::vector<PedestrianBlockVehicle> carsAhead(const std::vector<Vec3>& walkers, std::size_t count) {
    std::vector<PedestrianBlockVehicle> cars;
    for (std::size_t i = 0; i < count; ++i) {
        // Cars past the last walker stand in a row at z 500, 10 apart. With 20 walkers and 32
        // cars, cars 20 to 31 are at x 700 to 810.
        const Vec3 at = i < walkers.size() ? Vec3{walkers[i][0], 0, walkers[i][2] + 6} : Vec3{500.0f + 10.0f * static_cast<float>(i), 0, 500};
        // The half turn points the car along -z, against the walker's +z. Only the cars with a
        // walker get the 12; the parked ones get 0.
        cars.push_back(pedestrianBlockVehicle(testsupport::turnY(3.14159265f, at[0], at[1], at[2]), {1, 0.8f, 2.2f},
                                              i < walkers.size() ? 12.0f : 0.0f, false));
    }
    return cars;
}

void BM_PedestrianSystemUpdate20Live(benchmark::State& state) {
    CollisionWorld world;
    CollisionWorld::Entry floor;
    // 100 x 100 squares of two triangles make the 20,000. The floor spans -50 to 50, which covers
    // the walkers at x -40 to 36 and their targets at z 20.
    floor.item = testsupport::collisionItem(testsupport::terrain(-50, -50, 1, 100, 100, [](std::uint32_t, std::uint32_t) { return 0.0f; }));
    floor.layer = 1;
    floor.defaultEnabled = true;
    world.entries.push_back(std::move(floor));

    PedestrianSystem system;
    std::vector<Vec3> walkers;
    for (std::uint64_t i = 0; i < 20; ++i) {
        // The slot, body, info and room lists run in parallel: entry i of each belongs to
        // pedestrian i, so every turn of this loop must add one to all four.
        PedestrianSlot slot;
        slot.node.enabled = 1;
        slot.live = true;
        slot.room = pedestrianRoomObject(1, true);
        slot.keepAlive = 40;
        system.manager.slots.push_back(slot);
        const Vec3 p{-40.0f + 4.0f * static_cast<float>(i), 0, 0};
        walkers.push_back(p);
        PedestrianBody body = pedestrianCreate(i % 2 == 0, facingZ(p));
        // Both states are set alike, so the body starts in state 2 with no change of state
        // waiting.
        body.state = body.requestedState = 2;
        body.canDodge = 1;
        body.speed = 2.5f;
        body.keepAlive = 40;
        body.target = {p[0], 0, 20};
        system.bodies.push_back(body);
        system.slotInfos.push_back({"", true, 0.4f});
        system.slotRooms.push_back(1);
    }
    // Equal to the number of slots filled above.
    system.manager.limit = 20;
    system.manager.spawnDataLoaded = true;
    const std::vector<PedestrianBlockVehicle> cars = carsAhead(walkers, 32);

    PedestrianSystemStep step;
    step.viewerForward = {0, 0, 1};
    step.slotEnabled = [](std::uint64_t) { return true; };
    step.roomOf = [](int room) { return std::optional<PedestrianRoom>(pedestrianRoomObject(room, true)); };
    step.fadeTable.distances = {3, 6, 12, 36, 72, 108, 38, 76, 114};
    step.roomLayers.fill(2);
    step.nodeLayer = 2;
    GameRandom random(7);
    std::int64_t rayCount = 0, dodges = 0;
    // Wraps the world query only to count the rays. The counter and the world are held by
    // reference, so both must outlive this callback.
    const PedestrianDodgeRay rays = [&](const Vec3& a, const Vec3& b) {
        ++rayCount;
        return pedestrianDodgeRayBlocked(world, a, b);
    };
    PedestrianCharacterStep walk;
    walk.dt = 1.0f / 30;
    walk.playerPosition = {0, 0, -30};
    walk.drawn = [](std::uint64_t) { return true; };
    // The move comes in by reference and is passed on the same way, so that pedestrianBlocked can
    // alter the step as well as return an answer.
    walk.block = [&](std::uint64_t, PedestrianBody& body, const Vec3& position, Vec3& move, const float& dt) {
        const int answer = pedestrianBlocked(body, 0.4f, position, move, dt, cars, rays, random);
        // The comparison adds 1 for an answer of 3, the one counted as a dodge, and 0 for any
        // other.
        dodges += answer == 3;
        return answer;
    };
    const std::vector<PedestrianBody> start = system.bodies;
    for (auto _ : state) {
        system.bodies = start;  // every update meets the cars afresh
        benchmark::DoNotOptimize(system.update(step, random));
        benchmark::DoNotOptimize(system.updateCharacters(walk, random));
    }
    const auto updates = static_cast<double>(state.iterations());
    // The counts add up over all passes, so dividing by the iterations gives an average per
    // update.
    state.counters["rays"] = static_cast<double>(rayCount) / updates;
    state.counters["dodges"] = static_cast<double>(dodges) / updates;
}
BENCHMARK(BM_PedestrianSystemUpdate20Live)->Unit(benchmark::kMicrosecond);

void BM_PedestrianWalk300(benchmark::State& state) {
    std::vector<PedestrianBody> bodies;
    std::vector<Vec3> positions;
    std::mt19937 generator(3);
    std::uniform_real_distribution<float> spread(-60.0f, 60.0f);
    for (int i = 0; i < 300; ++i) {
        const Vec3 p{spread(generator), 0, spread(generator)};
        positions.push_back(p);
        PedestrianBody body = pedestrianCreate(true, facingZ(p));
        body.state = body.requestedState = 2;
        body.canDodge = 1;
        body.speed = 2.5f;
        // 3 to the side and 20 ahead, so the way to the target is slightly off the facing
        // direction.
        body.target = {p[0] + 3, 0, p[2] + 20};
        bodies.push_back(body);
    }
    // Only the first 100 walkers get a car ahead; the other 100 of the 200 cars are parked far
    // off.
    std::vector<Vec3> carSpots(positions.begin(), positions.begin() + 100);
    const std::vector<PedestrianBlockVehicle> cars = carsAhead(carSpots, 200);
    GameRandom random(2);
    const std::vector<PedestrianBody> start = bodies;
    for (auto _ : state) {
        // The updates work on the bodies in place, so without this copy the walkers would move on
        // from pass to pass and leave their cars behind.
        bodies = start;
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            PedestrianWalkWorld world;
            world.dt = 1.0f / 30;
            world.radius = 0.4f;
            world.playerPosition = {0, 0, -200};
            world.drawnFallback = true;
            // The list is built anew for each walker inside the timing: 300 x 299 = 89,700
            // positions per pass.
            world.others.reserve(bodies.size() - 1);
            for (std::size_t k = 0; k < bodies.size(); ++k) {
                // Leaves out the walker itself, which would otherwise be its own neighbour at
                // distance zero. Positions are read as they stand, so walker 5 sees walkers 0 to 4
                // after their updates in this pass.
                if (k != i) world.others.push_back(bodies[k].frame[3]);
            }
            world.block = [&](PedestrianBody& body, const Vec3& position, Vec3& move, const float& dt) {
                // No ray callback is given here, so this load has no collision world and casts no
                // rays into one.
                return pedestrianBlocked(body, 0.4f, position, move, dt, cars, {}, random);
            };
            benchmark::DoNotOptimize(PedestrianWalk::update(bodies[i], world, random));
        }
    }
}
BENCHMARK(BM_PedestrianWalk300)->Unit(benchmark::kMicrosecond);

void BM_SpawnFieldsSceneEntry(benchmark::State& state) {
    const bool shuffled = state.range(0) != 0;
    // 125 x 200 squares: 50,000 floor cells.
    std::vector<testsupport::FixtureTriangle> triangles =
        testsupport::terrain(0, 0, 2, 125, 200, [](std::uint32_t, std::uint32_t) { return 0.0f; });
    // The fixed seed gives the same order on each run. Both variants hold the same triangles, so
    // only the order differs.
    if (shuffled) std::shuffle(triangles.begin(), triangles.end(), std::mt19937(5));
    const assets::CollisionItem item = testsupport::floorMeshItem(triangles);
    // Keeps a pointer to the item, which must therefore outlive the floor.
    const FloorMesh floor{&item};

    assets::Level level;
    for (int p = 0; p < 500; ++p) {
        assets::LevelPath path;
        path.name = "Path" + std::to_string(p);
        path.nameHash = assets::nameHash(path.name);
        // Paths run along z, half a unit apart, from x 0 to 249.5, within the 250 x 400 floor.
        const float x = 0.5f * static_cast<float>(p);
        path.points = {{x, 0, 0}, {x, 0, 200}, {x, 0, 400}};
        level.paths.push_back(path);
    }
    assets::PregenSpawns spawns;
    std::mt19937 generator(9);
    // Stays 0.1 inside the floor's edges, so each point has floor under it.
    std::uniform_real_distribution<float> x(0.1f, 249.9f), z(0.1f, 399.9f);
    for (int i = 0; i < 5000; ++i) {
        assets::PregenSpawnPoint point;
        point.x = x(generator);
        point.z = z(generator);
        // Each path gets 10 points: points 7, 507, 1007 and so on name path 7. The id must be the
        // path's own hash for the two to match.
        point.pathId = level.paths[static_cast<std::size_t>(i % 500)].nameHash;
        point.pathPosition = 0.7f;
        spawns.points.push_back(point);
    }
    const std::vector<const assets::Level*> levels{&level};
    for (auto _ : state) {
        benchmark::DoNotOptimize(deriveSpawnFields(spawns, levels, {}));
        benchmark::DoNotOptimize(deriveTrafficFloorCells(spawns, &floor));
    }
}
// Argument 0 keeps the layout order and 1 shuffles the mesh, reported as two results.
BENCHMARK(BM_SpawnFieldsSceneEntry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
