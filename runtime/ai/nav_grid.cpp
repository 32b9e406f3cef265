/*
 * Builds navigation worlds from rooms and meshes paired by position, then answers lookups by grid
 * id and questions about where a point lies. Building copies the meshes and lists gates and portal
 * cells in one state per grid, so grids and states share an index. Id lookups first find the room
 * whose range holds the id. Locating a point narrows from a room's index boxes to grid boxes and
 * then to a cell, using the world's cell size, height scale and origin.
 */
#include "runtime/ai/nav_grid.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vorel::runtime {

NavRoomFields navRoomFields(const assets::NavRoom& room) {
    NavRoomFields fields;
    fields.heightScale = std::bit_cast<float>(room.roomValues[0]);
    fields.cellSize = std::bit_cast<float>(room.roomValues[1]);
    fields.origin = {std::bit_cast<float>(room.roomValues[2]), std::bit_cast<float>(room.roomValues[3]),
                     std::bit_cast<float>(room.roomValues[4])};
    fields.firstGridId = room.entryValues[0];
    fields.endGridId = room.entryValues[1];
    fields.group = room.entryValues[2];
    return fields;
}

NavBox navIndexBox(const assets::NavPath& path) {
    NavBox box;
    for (std::size_t i = 0; i < 3; ++i) {
        box.centre[i] = std::bit_cast<float>(path.values[i]);
        box.half[i] = std::bit_cast<float>(path.values[3 + i]);
    }
    return box;
}

// Height scale, cell size and origin come from the first room alone and then hold for the whole
// world. Without rooms they stay zero and the world is empty.
NavWorld NavWorld::fromRooms(const std::vector<assets::NavRoom>& rooms, const std::vector<assets::NavMesh>& meshes) {
    NavWorld world;
    if (!rooms.empty()) {
        const NavRoomFields first = navRoomFields(rooms.front());
        world.heightScale = first.heightScale;
        world.cellSize = first.cellSize;
        world.origin = first.origin;
    }
    // A room without a mesh at its position is left out, so ids in its range are not found later.
    const std::size_t count = std::min(rooms.size(), meshes.size());
    for (std::size_t i = 0; i < count; ++i) {
        const NavRoomFields fields = navRoomFields(rooms[i]);
        NavWorldRoom room;
        room.firstGridId = fields.firstGridId;
        room.endGridId = fields.endGridId;
        room.mesh = meshes[i];
        world.rooms.push_back(std::move(room));
    }
    for (NavWorldRoom& room : world.rooms) {
        room.states.resize(room.mesh.grids.size());
        for (std::size_t g = 0; g < room.mesh.grids.size(); ++g) {
            const assets::NavGrid& grid = room.mesh.grids[g];
            NavGridState& state = room.states[g];
            state.gates = grid.gates;
            // A grid that does not fit keeps its gates but an empty portal list. The check also
            // keeps a cell index at 255 or less, which the byte below can hold.
            if (!navGridFits(grid)) continue;
            for (std::size_t cell = 0; cell < grid.cells.size(); ++cell) {
                if (navCellPortal(grid.cells[cell])) state.portals.push_back(static_cast<std::uint8_t>(cell));
            }
        }
    }
    return world;
}

std::vector<NavWorld> navWorldsFromLevel(const std::vector<assets::NavRoom>& rooms,
                                         const std::vector<assets::NavMesh>& meshes) {
    std::vector<NavWorld> worlds;
    std::size_t begin = 0;
    while (begin < rooms.size()) {
        const std::uint16_t group = navRoomFields(rooms[begin]).group;
        // A run ends where the group number changes, so groups 1, 1, 2, 1 give three worlds rather
        // than two.
        std::size_t end = begin + 1;
        while (end < rooms.size() && navRoomFields(rooms[end]).group == group) ++end;
        const std::vector<assets::NavRoom> run(rooms.begin() + static_cast<std::ptrdiff_t>(begin),
                                               rooms.begin() + static_cast<std::ptrdiff_t>(end));
        std::vector<assets::NavMesh> runMeshes;
        for (std::size_t i = begin; i < end && i < meshes.size(); ++i) runMeshes.push_back(meshes[i]);
        worlds.push_back(NavWorld::fromRooms(run, runMeshes));
        begin = end;
    }
    return worlds;
}

namespace {

// The room whose id range holds the id, and the index in its mesh; null when no room holds
// it or its mesh is shorter (a later room is not asked).
template <typename World>
auto roomOf(World& world, std::uint16_t id, std::size_t& index) -> decltype(&world.rooms[0]) {
    for (auto& room : world.rooms) {
        if (id < room.firstGridId || id >= room.endGridId) continue;
        index = id - room.firstGridId;
        return index < room.mesh.grids.size() ? &room : nullptr;
    }
    return nullptr;
}

// Both bounds are inclusive, and a NaN compares false, so it lies in no box.
bool within(float value, float centre, float half) { return std::fabs(value - centre) <= half; }

}  // namespace

assets::NavGrid* navGridById(NavWorld& world, std::uint16_t id) {
    std::size_t index = 0;
    NavWorldRoom* room = roomOf(world, id, index);
    return room ? &room->mesh.grids[index] : nullptr;
}

const assets::NavGrid* navGridById(const NavWorld& world, std::uint16_t id) {
    std::size_t index = 0;
    const NavWorldRoom* room = roomOf(world, id, index);
    return room ? &room->mesh.grids[index] : nullptr;
}

NavGridState* navGridStateById(NavWorld& world, std::uint16_t id) {
    std::size_t index = 0;
    NavWorldRoom* room = roomOf(world, id, index);
    return room && index < room->states.size() ? &room->states[index] : nullptr;
}

const NavGridState* navGridStateById(const NavWorld& world, std::uint16_t id) {
    std::size_t index = 0;
    const NavWorldRoom* room = roomOf(world, id, index);
    return room && index < room->states.size() ? &room->states[index] : nullptr;
}

// The highest end id rather than a count of grids, because tables are indexed by id: rooms 0 to 10
// and 20 to 25 give 25.
std::uint16_t navTotalGrids(const NavWorld& world) {
    std::uint16_t total = 0;
    for (const NavWorldRoom& room : world.rooms) total = std::max(total, room.endGridId);
    return total;
}

bool navGridFits(const assets::NavGrid& grid) {
    const std::size_t cells = std::size_t{grid.width} * grid.depth;
    // Equality with the stored cell count lets callers index with row * width + column without a
    // further check.
    return cells <= kNavMaxGridCells && grid.width <= kNavMaxGridWidth && grid.cells.size() == cells;
}

bool navGridBlocked(const assets::NavGrid& grid) { return (grid.flags & kNavGridBlocked) != 0 || !navGridFits(grid); }
bool navGridGated(const assets::NavGrid& grid) { return (grid.flags & kNavGridGated) != 0; }
std::uint16_t navGateCount(const assets::NavGrid& grid) { return grid.flags & assets::kNavGateCountMask; }

// Columns and rows are scaled by the cell size, heights by 1/256 of the height scale. With y 256,
// height 128, scale 2 and origin 0, the centre is 2 * (64 + 256) / 256 = 2.5 and the half height
// 0.5, so the box spans 2 to 3.
NavBox navGridBox(const NavWorld& world, const assets::NavGrid& grid) {
    const float c = world.cellSize;
    const float s = world.heightScale;
    NavBox box;
    box.centre[0] = (static_cast<float>(grid.x) + static_cast<float>(grid.width) * 0.5f) * c + world.origin[0];
    box.centre[1] = s * (static_cast<float>(grid.height / 2 + grid.y) / 256.0f) + world.origin[1];
    box.centre[2] = (static_cast<float>(grid.z) + static_cast<float>(grid.depth) * 0.5f) * c + world.origin[2];
    box.half[0] = static_cast<float>(grid.width) * 0.5f * c;
    box.half[1] = static_cast<float>(grid.height) / 512.0f * s;
    box.half[2] = static_cast<float>(grid.depth) * 0.5f * c;
    return box;
}

bool navInsideBox(const float* point, const NavBox& box) {
    for (std::size_t i = 0; i < 3; ++i) {
        if (!within(point[i], box.centre[i], box.half[i])) return false;
    }
    return true;
}

int navCellAt(const NavWorld& world, const assets::NavGrid& grid, const float* point) {
    if (!navGridFits(grid)) return -1;
    const float c = world.cellSize;
    // Truncation goes toward zero, so a point less than one cell before the low edge still counts
    // as column 0. A point exactly on the far edge gets column == width and is refused.
    const double column = std::trunc((point[0] - (static_cast<float>(grid.x) * c + world.origin[0])) / c);
    const double row = std::trunc((point[2] - (static_cast<float>(grid.z) * c + world.origin[2])) / c);
    // Also refuses NaN and values too large for an int.
    if (!(column >= 0 && column < grid.width && row >= 0 && row < grid.depth)) return -1;
    const int cell = static_cast<int>(row) * grid.width + static_cast<int>(column);
    // A blocked cell gives the same -1 as a point outside, so a cell index from here is one that
    // is not blocked.
    if (navCellKind(grid.cells[static_cast<std::size_t>(cell)]) == kNavCellBlocked) return -1;
    return cell;
}

// Rooms are tried in order. A grid whose box holds the point on an unblocked cell wins at once;
// otherwise the grid with the smallest drop below the point is tried, and then the next room. When
// nothing is found, nearGrid may still name a grid close by.
NavLocation navLocate(const NavWorld& world, const float* point, float maxDrop, bool widen) {
    NavLocation result;
    for (std::size_t r = 0; r < world.rooms.size(); ++r) {
        const NavWorldRoom& room = world.rooms[r];
        const assets::NavPath* found = nullptr;
        for (const assets::NavPath& path : room.mesh.paths) {
            const NavBox box = navIndexBox(path);
            // Height is ignored here, and the first box that matches supplies the only grids
            // tested for this room.
            if (within(point[0], box.centre[0], box.half[0]) && within(point[2], box.centre[2], box.half[2])) {
                found = &path;
                break;
            }
        }
        if (!found) continue;
        float best = maxDrop;
        int bestIndex = -1;
        for (const std::uint16_t index : found->indices) {
            if (index >= room.mesh.grids.size()) continue;
            const assets::NavGrid& grid = room.mesh.grids[index];
            const NavBox box = navGridBox(world, grid);
            const std::uint16_t id = static_cast<std::uint16_t>(room.firstGridId + index);
            if (navInsideBox(point, box)) {
                const int cell = navCellAt(world, grid, point);
                if (cell >= 0) {
                    result.room = static_cast<std::uint16_t>(r);
                    result.grid = id;
                    result.cell = static_cast<std::uint16_t>(cell);
                    result.found = true;
                    return result;
                }
            }
            // A point at or under the grid's bottom can neither drop onto it nor be near it.
            if (point[1] <= box.centre[1] - box.half[1]) continue;
            if (within(point[0], box.centre[0], box.half[0]) && within(point[2], box.centre[2], box.half[2])) {
                // With maxDrop 5, a point 3 above one top and 1 above another keeps the second.
                // The limit itself is excluded, since best starts at maxDrop and must be beaten.
                const float drop = point[1] - (box.centre[1] + box.half[1]);
                if (drop < best) {
                    best = drop;
                    bestIndex = index;
                }
            }
            if (widen) {
                NavBox wide = box;
                // A half extent of 4 becomes 5. When several widened boxes hold the point, the
                // last one tested is kept.
                for (float& half : wide.half) half *= 1.25f;
                if (navInsideBox(point, wide)) result.nearGrid = id;
            }
        }
        if (bestIndex >= 0) {
            // Lying over the box does not prove that the cell below is unblocked, so the cell is
            // asked for again; on -1 the search goes on with the next room.
            const int cell = navCellAt(world, room.mesh.grids[static_cast<std::size_t>(bestIndex)], point);
            if (cell >= 0) {
                result.room = static_cast<std::uint16_t>(r);
                result.grid = static_cast<std::uint16_t>(room.firstGridId + bestIndex);
                result.cell = static_cast<std::uint16_t>(cell);
                result.found = true;
                return result;
            }
        }
    }
    return result;
}

}  // namespace vorel::runtime
