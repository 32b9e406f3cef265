// The vehicle world step on a floor mesh of 20k triangles (100 x 100 squares of 2 units with
// gentle hills) holding 200 level boxes: a player, N driven vehicles and 3N bodies moved
// elsewhere (traffic), N = 1, 8, 32, spread over the floor. The whole step is measured, and
// each of its phases on its own over the same scene: the vehicles' own physics on the floor,
// the level boxes, the vehicle pairs and the solve. The scene starts over every 60 steps.

#include "runtime/vehicles/vehicle_world.hpp"
#include "tests/support/floor_mesh_fixture.hpp"
#include "tests/support/vehicle_car.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace vorel::runtime;

constexpr float kCell = 2;
// Together with the cell size this makes a floor 200 units long on each side, 100 squares of 2,
// with two triangles a square.
constexpr std::uint32_t kSquares = 100;

// Built on the first call and shared from then on, so rebuilding a scene does not rebuild the
// mesh, and the reference stays valid for the cars that are given it.
const vorel::assets::CollisionItem& benchFloor() {
    static const vorel::assets::CollisionItem item = vorel::testsupport::floorMeshItem(
        vorel::testsupport::terrain(0, 0, kCell, kSquares, kSquares, [](std::uint32_t x, std::uint32_t z) {
            // x and z count squares, not units: one wave along x takes about 31 squares, or 63
            // units. Heights stay within 0.3 of zero, below the 0.9 at which the cars start.
            return 0.3f * std::sin(static_cast<float>(x) * 0.2f) * std::cos(static_cast<float>(z) * 0.15f);
        }));
    return item;
}

const std::vector<BulletBox>& benchBoxes() {
    static const std::vector<BulletBox> boxes = [] {
        std::vector<BulletBox> out;
        // The fixed seed gives the same boxes on each run, so timings can be compared. The braced
        // lists below draw their numbers from left to right.
        std::mt19937 random(200);
        // Box centres keep 4 units from the floor's edge, between 4 and 196.
        std::uniform_real_distribution<float> at(4, kCell * kSquares - 4), size(0.5f, 2);
        for (int i = 0; i < 200; ++i) {
            BulletTransform t;
            t.origin = {at(random), 0.5f, at(random)};
            out.push_back(bulletBox(t, {size(random), 1, size(random)}));
        }
        return out;
    }();
    return boxes;
}

struct Scene {
    VehicleRecord record = vorel::testsupport::testCar();
    std::vector<std::unique_ptr<vorel::testsupport::WorldCar>> cars;
    std::vector<VehicleWorldBody> bodies;
    VehiclePairCache cache;

    explicit Scene(int n) {
        // Index 0 is the player, 1 to n are the driven vehicles, and the remaining 3n are traffic.
        const int total = 1 + 4 * n;
        const BodyInputs drive = bodyInputs(DriveCommand{0.3f, true, false, false});
        for (int i = 0; i < total; ++i) {
            // Traffic stands in pairs close to a driven car, so some pairs touch.
            const int slot = i % (n + 1);
            // With n = 8, body 9 has slot 0 and stands at x = 14.8, 4.5 beside the player at 10.3.
            // A slot holds up to four bodies, 13.5 from first to last, which stays short of the
            // next slot 22 further on.
            const float x = 10.3f + static_cast<float>(slot % 8) * 22 + static_cast<float>(i / (n + 1)) * 4.5f;
            const float z = 10.7f + static_cast<float>(slot / 8) * 40;
            auto car = std::make_unique<vorel::testsupport::WorldCar>(record, benchFloor(), VehicleVec3{x, 0.9f, z},
                                                                      0.1f * static_cast<float>(i), &benchBoxes());
            // Ids follow the index and start at 1; the pair phase relies on them being distinct
            // and ordered.
            VehicleWorldBody b = car->entry(static_cast<std::uint64_t>(i + 1), record);
            b.isPlayer = i == 0;
            b.drivenElsewhere = i > n;
            b.groundedWheels = 4;
            if (!b.drivenElsewhere) b.inputs = drive;
            b.onImpact = [](float, const ContactOther&, const VehicleVec3&) {};
            bodies.push_back(std::move(b));
            // Held by pointer, so a car keeps its address while the vector grows.
            cars.push_back(std::move(car));
        }
    }
};

enum class Phase { Whole, Own, Boxes, Pairs, Solve };

void run(benchmark::State& state, Phase phase) {
    const int n = static_cast<int>(state.range(0));
    auto scene = std::make_unique<Scene>(n);
    int steps = 0;
    const float dt = kVehicleStep;
    for (auto _ : state) {
        // Counted before the step: the first scene runs 59 steps, later ones 60. Building the new
        // scene is kept out of the time.
        if (++steps == 60) {
            state.PauseTiming();
            steps = 0;
            scene = std::make_unique<Scene>(n);
            state.ResumeTiming();
        }
        // Taken after the restart, since that replaces the scene and its bodies.
        std::vector<VehicleWorldBody>& bodies = scene->bodies;
        switch (phase) {
        case Phase::Whole:
            stepVehicleBodies(bodies, scene->cache, {}, 1);
            break;
        case Phase::Own:
            for (VehicleWorldBody& b : bodies) {
                if (b.drivenElsewhere) continue;
                // The floor cell is tracked from the current position before the physics step,
                // which gets the floor and an empty wheel ray.
                trackFloorCell(b.floor->mesh, b.floor->tracker, b.body->position);
                *b.wheelStates = stepVehiclePhysics(*b.body, *b.drivetrain, *b.record, b.inputs, false, {}, dt, b.floor);
            }
            break;
        case Phase::Boxes:
            for (VehicleWorldBody& b : bodies) {
                if (!b.drivenElsewhere) collideVehicleWithBoxes(*b.body, *b.floor->boxContacts, nullptr);
            }
            break;
        case Phase::Pairs: {
            std::vector<VehicleBoxPlacement> placed;
            // Placements share the bodies' indices and are complete before the first pair is
            // tested.
            for (VehicleWorldBody& b : bodies) placed.push_back(vehicleBoxPlacement(*b.body, *b.floor->boxContacts));
            for (std::size_t i = 0; i < bodies.size(); ++i) {
                for (std::size_t j = 0; j < bodies.size(); ++j) {
                    // The id order takes each pair once, smaller id first, which also fixes its
                    // cache key. Pairs of two traffic bodies are skipped: n = 1 leaves 7 of 10
                    // pairs.
                    if (j == i || !(bodies[i].id < bodies[j].id) || (bodies[i].drivenElsewhere && bodies[j].drivenElsewhere)) continue;
                    std::optional<ContactManifold>& entry = scene->cache[{bodies[i].id, bodies[j].id}];
                    // A pair that already has a manifold is collided again even if its boxes are
                    // now apart; only pairs without one take the early way out.
                    if (!entry && vehicleBoxesApart(placed[i], placed[j])) continue;
                    collideVehiclePair(placed[i], *bodies[i].floor->boxContacts, placed[j], *bodies[j].floor->boxContacts,
                                       entry, nullptr);
                }
            }
            break;
        }
        case Phase::Solve: {
            std::vector<VehicleRigidBody*> rigid;
            std::vector<SolverManifold> manifolds;
            for (std::size_t i = 0; i < bodies.size(); ++i) {
                rigid.push_back(bodies[i].body);
                // The solver entries point into the bodies' own manifolds, so these must not
                // change before the solve is done. The index refers to the rigid list, and -1
                // stands where a second vehicle would be.
                for (ContactManifold& m : bodies[i].floor->boxContacts->manifolds) manifolds.push_back({&m, static_cast<std::int32_t>(i), -1});
            }
            benchmark::DoNotOptimize(solveContactGroup(rigid, manifolds, vehicleSolverInfo(dt)));
            // Keeps the contacts alive from step to step, as the world step does.
            for (VehicleWorldBody& b : bodies) {
                // Runs after the solve and within the timed loop, so this phase's time includes a
                // box pass.
                if (!b.drivenElsewhere) collideVehicleWithBoxes(*b.body, *b.floor->boxContacts, nullptr);
            }
            break;
        }
        }
    }
    state.counters["triangles"] = static_cast<double>(benchFloor().triangles.size());
    // 5, 33 or 129 bodies for N = 1, 8 and 32.
    state.counters["bodies"] = static_cast<double>(1 + 4 * n);
}

void BM_VehicleWorldStep(benchmark::State& state) { run(state, Phase::Whole); }
void BM_VehicleWorldOwnPhysics(benchmark::State& state) { run(state, Phase::Own); }
void BM_VehicleWorldLevelBoxes(benchmark::State& state) { run(state, Phase::Boxes); }
void BM_VehicleWorldPairs(benchmark::State& state) { run(state, Phase::Pairs); }
void BM_VehicleWorldSolve(benchmark::State& state) { run(state, Phase::Solve); }

}  // namespace

BENCHMARK(BM_VehicleWorldStep)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VehicleWorldOwnPhysics)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VehicleWorldLevelBoxes)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VehicleWorldPairs)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VehicleWorldSolve)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
