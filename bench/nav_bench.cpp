// Navigation and the AI core. Goals, one core: a path search corner to corner over 64 x 64
// grids of 16 x 16 cells under 2 ms; the repair after the exit link closes under 0.2 ms;
// one AI core update with 100 moving characters under 20 us. The size of one path record
// is reported as a counter.
#include "runtime/ai/ai.hpp"
#include "runtime/ai/nav_path.hpp"

#include "tests/support/nav_world_builder.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace vorel;
using namespace vorel::runtime;

NavWorld latticeWorld(int grids, int cells) {
    const testsupport::NavRoomSpec room = testsupport::navLatticeRoom(grids, grids, cells);
    return NavWorld::fromRooms({room.room()}, {room.mesh()});
}

NavPathRecord newRecord() {
    NavPathRecord record;
    record.passageAbilities = 1;
    record.routeAbilities = 1;
    record.dropTolerance = 0.85f;
    return record;
}

std::size_t recordBytes(const NavPathRecord& record) {
    return sizeof(record) + record.gridNodes.capacity() * sizeof(NavGridNode) + record.entryCells.capacity() +
           record.gridOpen.capacity() * sizeof(std::uint16_t) + record.cellOpen.capacity();
}

void BM_NavFindPathCornerToCorner(benchmark::State& state) {
    NavWorld world = latticeWorld(64, 16);
    NavPathRecord record = newRecord();
    const float from[3] = {0.5f, 0.5f, 0.5f};
    const float to[3] = {1023.5f, 0.5f, 1023.5f};
    for (auto _ : state) {
        const int result = navFindPath(world, record, from, to);
        benchmark::DoNotOptimize(result);
        if (result != 3) state.SkipWithError("no path");
    }
    state.counters["recordBytes"] = static_cast<double>(recordBytes(record));
}
BENCHMARK(BM_NavFindPathCornerToCorner)->Unit(benchmark::kMillisecond);

// The start grid's exit portals become walls, so the leg build closes that link and repairs
// the grid plan in place.
void BM_NavRepairAfterClosingTheExit(benchmark::State& state) {
    NavWorld world = latticeWorld(64, 16);
    NavPathRecord searched = newRecord();
    const float from[3] = {8.5f, 0.5f, 8.5f};
    const float to[3] = {1023.5f, 0.5f, 1023.5f};
    if (navFindPath(world, searched, from, to) != 3) state.SkipWithError("no path");
    assets::NavGrid& grid = *navGridById(world, searched.startGrid);
    NavGridState& gridState = *navGridStateById(world, searched.startGrid);
    const std::vector<std::uint8_t> cells = grid.cells;
    const std::uint32_t closed = gridState.closedLinks;
    const std::uint16_t back = searched.gridNodes[searched.startGrid].back;
    std::vector<std::uint8_t> walled = cells;
    for (std::uint8_t& cell : walled) {
        const std::size_t entry = cell >> 3;
        if ((cell & 0x04) != 0 && entry < gridState.gates.size() && grid.links[gridState.gates[entry][0] & 0x0F] == back) {
            cell = 0x01;
        }
    }
    NavPathRecord record = searched;
    for (auto _ : state) {
        state.PauseTiming();
        record = searched;
        grid.cells = walled;
        gridState.closedLinks = closed;
        state.ResumeTiming();
        const bool built = navBuildLegs(world, record);
        benchmark::DoNotOptimize(built);
        if (record.gridNodes[record.startGrid].back == back) state.SkipWithError("not repaired");
    }
    grid.cells = cells;
}
BENCHMARK(BM_NavRepairAfterClosingTheExit)->Unit(benchmark::kMicrosecond);

// 100 characters on long straight moves, or on navigation moves across a world of 8 x 8
// grids; an ended move is ordered again outside the timing.
void aiCoreUpdate(benchmark::State& state, bool navigated) {
    AiCore core;
    if (navigated) {
        core.navWorlds = std::make_shared<std::vector<NavWorld>>();
        core.navWorlds->push_back(latticeWorld(8, 16));
    }
    const auto order = [&](int i) {
        const std::string name = "guard" + std::to_string(i);
        const float x = static_cast<float>(i % 10) * 12 + 0.5f, z = static_cast<float>(i / 10) * 12 + 0.5f;
        const float start[3] = {x, 0.5f, z};
        core.setPosition(name, start);
        core.startMove(name, {{127.5f - x, 0.5f, 127.5f - z}}, i % 2 == 0, false, false);
    };
    for (int i = 0; i < 100; ++i) order(i);
    for (auto _ : state) {
        core.update(1.0f / 30);
        if (!core.movesEnded.empty()) {
            state.PauseTiming();
            for (const AiMoveEnd& end : core.takeMovesEnded()) order(std::stoi(end.name.substr(5)));
            state.ResumeTiming();
        }
    }
}
void BM_AiCoreUpdateStraight(benchmark::State& state) { aiCoreUpdate(state, false); }
void BM_AiCoreUpdateNavigated(benchmark::State& state) { aiCoreUpdate(state, true); }
BENCHMARK(BM_AiCoreUpdateStraight)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AiCoreUpdateNavigated)->Unit(benchmark::kMicrosecond);

}  // namespace
