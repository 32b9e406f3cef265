// A scene entry of the pedestrian system from arbitrary spawn bytes, then a few updates; and
// the scene-wide floor cells of the points, which must equal the point-by-point search.
#include "assets/path_name_hash.hpp"
#include "runtime/traffic/pedestrian_system.hpp"
#include "runtime/traffic/pregen_derive.hpp"

#include "tests/support/floor_mesh_fixture.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

namespace {

// Input bytes go through two separate blocks. The first parses them as Traffic spawns and traps
// when the floor cell derived for a point in bulk differs from the one found by searching for that
// point alone. The second hands the same raw bytes, unparsed, to a PedestrianSystem and steps it
// once per spawn record. A std::exception counts as refused input and ends just its own block, so
// bytes that fail the first still reach the second. The level and floor mesh are fixed, so the
// input alone varies between runs.
vorel::assets::Level sceneLevel() {
    vorel::assets::Level level;
    const auto path = [](std::uint32_t hash, std::uint8_t type, bool closed) {
        vorel::assets::LevelPath p;
        p.nameHash = hash;
        p.type = type;
        p.closed = closed;
        p.points = {{0, 0, 0}, {10, 0, 5}, {20, 0, 0}};
        return p;
    };
    // Small hashes the fuzzer can write, besides the name that turns the system on.
    level.paths = {path(vorel::assets::pathNameHash("PedestrianPath001"), 0, false), path(1, 0, true), path(2, 1, false),
                   path(3, 0, false)};
    return level;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    static const vorel::assets::Level level = sceneLevel();
    static const vorel::assets::CollisionItem floorItem = vorel::testsupport::flatFloorMesh(-8, -8, 2, 10, 10);
    const std::vector<std::uint8_t> bytes(data, data + size);
    try {
        const vorel::assets::PregenSpawns spawns =
            vorel::assets::parsePregenSpawns(bytes, vorel::assets::PregenSpawnKind::Traffic);
        const vorel::runtime::FloorMesh floor{&floorItem};
        const std::vector<std::int32_t> cells = vorel::runtime::deriveTrafficFloorCells(spawns, &floor);
        // cells is read with the index of spawns.points, so the check relies on one derived cell
        // per point, in the same order.
        for (std::size_t i = 0; i < spawns.points.size(); ++i) {
            const auto& p = spawns.points[i];
            if (cells[i] != vorel::runtime::findTrafficFloorCell(floor, {p.x, p.y, p.z})) __builtin_trap();
        }
    } catch (const std::exception&) {
    }
    try {
        vorel::runtime::PedestrianSystem system;
        // The manager's slots and limit, bodies, slotInfos and slotRooms all describe the same two
        // slots, so a change to the count has to be made in all of them.
        system.manager.slots.resize(2);
        system.manager.limit = 2;
        system.bodies.resize(2);
        system.slotInfos.resize(2);
        system.slotRooms = {0, 3};
        vorel::runtime::PedestrianSceneEnter enter;
        enter.levels = {&level};
        enter.enabled = true;
        enter.pregenBytes = &bytes;
        system.enterScene(enter);
        vorel::runtime::PedestrianSystemStep step;
        step.viewerForward = {0, 0, 1};
        step.slotEnabled = [](std::uint64_t slot) { return slot == 1; };
        step.roomOf = [](int room) { return std::optional(vorel::runtime::pedestrianRoomObject(room, true)); };
        step.fadeTable.distances = {3, 6, 12, 36, 72, 108, 38, 76, 114};
        step.roomLayers.fill(2);
        vorel::runtime::GameRandom random(1);
        vorel::runtime::PedestrianCharacterStep walk;
        walk.dt = 1.0f / 30;
        // Each record's position becomes the probe for one update, so no records means no updates.
        // The reference points into spawnRecords, so the loop needs both calls to leave that
        // container's storage in place.
        for (const auto& record : system.spawnRecords) {
            step.probePosition = record.position;
            system.update(step, random);
            system.updateCharacters(walk, random);
        }
    } catch (const std::exception&) {
    }
    return 0;
}
