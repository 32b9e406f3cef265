// One traffic update at full load: 300 characters fed into the character grid, then the
// drivers drive 32 pursued cars, each gathering the characters around it and pushing them.
// Goal: under 1 ms per update in all, on one core.

#include "runtime/traffic/traffic_drivers.hpp"
#include "runtime/traffic/traffic_grid.hpp"
#include "tests/support/traffic_drive_fixture.hpp"
#include "tests/support/traffic_feed_fixture.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

constexpr std::uint32_t kCars = 32;
constexpr std::uint32_t kCharacters = 300;

void BM_TrafficDriveWithCharacters(benchmark::State& state) {
    ts::TrafficDriveWorld world(kCars);
    ts::RecordingDriveStep rec;
    const std::vector<std::string> roads{"InW", "InE", "InS", "InN", "OutW", "OutE", "OutS", "OutN"};
    for (std::uint32_t car = 0; car < kCars; ++car) {
        rec.bodies[car] = world.place(car, roads[car % roads.size()], 0.1f + 0.25f * static_cast<float>(car / roads.size()));
        AiDriverRecord& record = world.drivers.entries[car].record;
        record.cruiseSpeed = record.desiredSpeed = 10;
        // Pursued cars run the contact step every update.
        requestTrafficDriverState(world.drivers, car, kDriverPursued);
    }
    const AiVector low{-35, -1, -35};
    const AiVector high{35, 3, 35};
    const std::vector<TrafficFedCharacter> characters = ts::scatteredCharacters(kCharacters, low, high, 7);
    TrafficCharacterFeed feed(ts::gridLayoutOver(low, high));

    TrafficDriveStep step = rec.step();
    step.setListed = nullptr;
    step.wakeBody = nullptr;
    step.normalGravity = nullptr;
    step.copyInputs = nullptr;
    step.gather = makeTrafficContactGather(feed.grid, [](std::uint64_t slot) {
        return static_cast<std::uint32_t>(65536 + slot);
    });
    std::uint64_t pushes = 0;
    step.push = [&pushes](AiVector&, std::uint64_t, std::vector<TrafficContactEntry>&, bool) {
        ++pushes;
        return false;
    };
    std::uint32_t update = 0;
    for (auto _ : state) {
        feed.update(characters);
        step.update = update++;
        TrafficDriveResult result = world.drive(step);
        benchmark::DoNotOptimize(result);
    }
    state.counters["pushes/update"] = static_cast<double>(pushes) / static_cast<double>(update);
}
BENCHMARK(BM_TrafficDriveWithCharacters)->Unit(benchmark::kMicrosecond);

}  // namespace
