// Feeds arbitrary navigation data through a navigation world: the first two bytes are the
// room's first global grid id, the rest a ".bfnnav" file. A parse error is the expected
// answer to bad input; past the reader, locating, path search and following must never read
// out of bounds, hang or crash on any grid, link, gate or cell table the file holds.
#include "assets/level.hpp"
#include "assets/nav.hpp"
#include "runtime/ai/nav_follow.hpp"
#include "runtime/ai/nav_grid.hpp"
#include "runtime/ai/nav_path.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

namespace {

using namespace vorel;
using namespace vorel::runtime;

std::array<float, 3> gridCentre(const NavWorld& world, const assets::NavGrid& grid) {
    return navGridBox(world, grid).centre;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 64 * 1024) return 0;
    assets::NavMesh mesh;
    try {
        mesh = assets::parseNav(std::vector<std::uint8_t>(data + 2, data + size));
    } catch (const std::exception&) {
        return 0;
    }
    if (mesh.grids.size() > 512) return 0;
    assets::NavRoom room;
    room.name = "main";
    room.roomValues = {std::bit_cast<std::uint32_t>(1.0f), std::bit_cast<std::uint32_t>(1.0f), 0, 0, 0};
    const std::uint16_t first = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    room.entryValues = {first, static_cast<std::uint16_t>(first + mesh.grids.size()), 0, 0};
    std::vector<NavWorld> worlds = navWorldsFromLevel({room}, {mesh});
    if (worlds.empty() || mesh.grids.empty()) return 0;
    NavWorld& world = worlds.front();

    const std::array<float, 3> from = gridCentre(world, mesh.grids.front());
    const std::array<float, 3> to = gridCentre(world, mesh.grids.back());
    navLocate(world, from.data(), 1.7f, true);
    NavPathRecord record;
    record.passageAbilities = 1;
    record.routeAbilities = 1;
    record.dropTolerance = 0.85f;
    navFindPath(world, record, from.data(), to.data());
    std::array<float, 3> position = from;
    for (int update = 0; update < 200; ++update) {
        world.clock += 1.0f / 30;
        const NavFollowStep step = navFollow(world, record, position.data(), false);
        if (step.status != 4 && step.status != 5) {
            if (step.status == 3) continue;
            break;
        }
        const float dx = step.target[0] - position[0], dz = step.target[2] - position[2];
        const float distance = std::sqrt(dx * dx + dz * dz);
        if (!(distance > 0) || !std::isfinite(distance)) break;
        const float length = std::fmin(0.5f, distance);
        position = {position[0] + dx / distance * length, step.target[1], position[2] + dz / distance * length};
    }
    return 0;
}
