// One physics step of 1, 8 and 32 driven vehicles over the collision benchmark's world of 300
// entries (about 20k triangles), each vehicle casting its four wheel rays into it. Vehicles
// drive with the throttle held and start over every 60 steps (2 s), so that they stay on the
// patches: about nine wheel rays in ten then meet the ground.

#include "bench/patch_world.hpp"
#include "runtime/vehicles/vehicle_wheels.hpp"
#include "tests/support/vehicle_car.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace vorel::runtime;

struct Car {
    VehicleRigidBody body;
    DrivetrainState drivetrain;
};

void BM_VehicleStep(benchmark::State& state) {
    const CollisionWorld world = vorel::bench::patchWorld(6, 5).world;
    const VehicleRecord record = vorel::testsupport::testCar();
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<Car> start;
    for (std::size_t i = 0; i < count; ++i) {
        const float x = 10 + static_cast<float>(i % 8) * 13;
        const float z = 12 + static_cast<float>(i / 8) * 15;
        start.push_back({vehicleRigidBody(record, {x, 0.8f, z}, 0.3f * static_cast<float>(i)), vehicleDrivetrain(record)});
    }
    const WheelRay ray = [&](const VehicleVec3& from, const VehicleVec3& to) {
        return castWheelRay(world, from, to, {});
    };
    const BodyInputs drive = bodyInputs(DriveCommand{0.4f, true, false, false});
    std::vector<Car> cars = start;
    int steps = 0;
    for (auto _ : state) {
        if (++steps == 60) {
            steps = 0;
            cars = start;
        }
        for (Car& car : cars) {
            auto wheels = stepVehiclePhysics(car.body, car.drivetrain, record, drive, false, ray, 1.0f / 30, nullptr);
            benchmark::DoNotOptimize(wheels.data());
        }
    }
    state.counters["triangles"] = static_cast<double>(world.triangleCount());
    // Seconds per vehicle step, printed with an SI prefix (u = microseconds).
    state.counters["per_vehicle_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(count),
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_VehicleStep)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
