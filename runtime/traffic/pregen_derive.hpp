#pragma once

// What a pregenerated spawn point does not store but the scene can tell: the level path it
// lies on with the path's direction there, its room, and for traffic the floor cell under it.

#include "assets/level.hpp"
#include "assets/pregen_traffic.hpp"
#include "runtime/vehicles/floor_walk.hpp"
#include "runtime/world/room_streaming.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace vorel::runtime {

struct PregenRoomContext {
    const std::map<int, StreamRoom>* rooms = nullptr;
    const std::map<int, RoomBox>* boxes = nullptr;
    std::int32_t room = 0;
};

struct PregenSpawnField {
    bool onPath = false;
    std::uint64_t level = 0;
    std::uint64_t path = 0;
    std::array<float, 3> direction{};
    std::int32_t room = 0;
};

// One field per point, in the file's order. A point on a path of a type other than 0 throws
// std::runtime_error; a point whose path is missing is simply off any path.
std::vector<PregenSpawnField> deriveSpawnFields(const assets::PregenSpawns& spawns,
                                                const std::vector<const assets::Level*>& levels,
                                                const PregenRoomContext& context);

// One cell per point, -1 where none holds it or there is no floor.
std::vector<std::int32_t> deriveTrafficFloorCells(const assets::PregenSpawns& spawns, const FloorMesh* floor);

// Narrows towards the cell whose first corner is nearest by halving the cell range, then scans
// outwards from there; -1 when no cell holds the point.
std::int32_t findTrafficFloorCell(const FloorMesh& floor, const std::array<float, 3>& point);

// Strictly inside the cell over x and z: a point on an edge or a corner is outside.
bool floorCellContains(const FloorMesh& floor, int cell, const std::array<float, 3>& point);

}  // namespace vorel::runtime
