#include "runtime/traffic/pregen_derive.hpp"

#include "runtime/interactions/detective_path.hpp"

#include <cmath>
#include <stdexcept>

namespace vorel::runtime {

namespace {

float distance3(const VehicleVec3& a, const std::array<float, 3>& b) {
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float crossXZ(float ax, float az, float bx, float bz) { return ax * bz - az * bx; }

}  // namespace

std::vector<PregenSpawnField> deriveSpawnFields(const assets::PregenSpawns& spawns,
                                                const std::vector<const assets::Level*>& levels,
                                                const PregenRoomContext& context) {
    const StreamRooms noRooms;
    const RoomBoxes noBoxes;
    const StreamRooms& rooms = context.rooms != nullptr ? *context.rooms : noRooms;
    const RoomBoxes& boxes = context.boxes != nullptr ? *context.boxes : noBoxes;
    std::vector<PregenSpawnField> out;
    out.reserve(spawns.points.size());
    for (const assets::PregenSpawnPoint& point : spawns.points) {
        PregenSpawnField field;
        for (std::size_t l = 0; l < levels.size() && !field.onPath; ++l) {
            if (levels[l] == nullptr) continue;
            const std::vector<assets::LevelPath>& paths = levels[l]->paths;
            for (std::size_t p = 0; p < paths.size(); ++p) {
                if (paths[p].nameHash != point.pathId) continue;
                if (paths[p].type != 0) throw std::runtime_error("pregen point on a path of type other than 0");
                field.onPath = true;
                field.level = l;
                field.path = p;
                detectivePathTangent(paths[p], point.pathPosition, field.direction.data());
                break;
            }
        }
        field.room = objectRoomAfterMove(rooms, boxes, 0, context.room, {point.x, point.y, point.z});
        out.push_back(field);
    }
    return out;
}

std::vector<std::int32_t> deriveTrafficFloorCells(const assets::PregenSpawns& spawns, const FloorMesh* floor) {
    std::vector<std::int32_t> out(spawns.points.size(), -1);
    if (floor == nullptr || floor->item == nullptr || !floor->item->floorGraph) return out;
    for (std::size_t i = 0; i < spawns.points.size(); ++i) {
        const assets::PregenSpawnPoint& p = spawns.points[i];
        out[i] = findTrafficFloorCell(*floor, {p.x, p.y, p.z});
    }
    return out;
}

std::int32_t findTrafficFloorCell(const FloorMesh& floor, const std::array<float, 3>& point) {
    const std::size_t n = floor.cellCount();
    if (n == 0) return -1;
    // Halving towards the end whose first corner is nearer. It stops once the range is one
    // step wide, so a one-cell mesh (and a range that reaches cell 0) ends without looping.
    std::size_t lo = 0, hi = n - 1;
    while (hi > 0 && lo + 1 < hi) {
        const float dLo = distance3(floor.vertex(static_cast<int>(lo), 0), point);
        const float dHi = distance3(floor.vertex(static_cast<int>(hi), 0), point);
        const std::size_t mid = lo + (hi - lo) / 2;
        if (dHi > dLo) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    // Outwards from the narrowed range, one candidate per side in turn; cell 0 is a candidate
    // of the downward run like any other.
    std::size_t up = hi;
    std::ptrdiff_t down = static_cast<std::ptrdiff_t>(lo);
    while (up < n || down >= 0) {
        if (up < n) {
            if (floorCellContains(floor, static_cast<int>(up), point)) return static_cast<std::int32_t>(up);
            ++up;
        }
        if (down >= 0) {
            if (floorCellContains(floor, static_cast<int>(down), point)) return static_cast<std::int32_t>(down);
            --down;
        }
    }
    return -1;
}

bool floorCellContains(const FloorMesh& floor, int cell, const std::array<float, 3>& point) {
    const VehicleVec3 v0 = floor.vertex(cell, 0), v1 = floor.vertex(cell, 1), v2 = floor.vertex(cell, 2);
    const float px = point[0], pz = point[2];
    return crossXZ(v1[0] - v0[0], v1[2] - v0[2], px - v0[0], pz - v0[2]) < 0 &&
           crossXZ(v0[0] - v2[0], v0[2] - v2[2], px - v0[0], pz - v0[2]) < 0 &&
           crossXZ(v2[0] - v1[0], v2[2] - v1[2], px - v1[0], pz - v1[2]) < 0;
}

}  // namespace vorel::runtime
