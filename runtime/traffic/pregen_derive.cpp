#include "runtime/traffic/pregen_derive.hpp"

#include "runtime/interactions/detective_path.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <stdexcept>

namespace vorel::runtime {

namespace {

float distance3(const VehicleVec3& a, const std::array<float, 3>& b) {
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float crossXZ(float ax, float az, float bx, float bz) { return ax * bz - az * bx; }

// Halving towards the end whose first corner is nearer. It stops once the range is one step
// wide, so a one-cell mesh (and a range that reaches cell 0) ends without looping.
std::pair<std::size_t, std::size_t> narrowFloorCells(const FloorMesh& floor, const std::array<float, 3>& point) {
    std::size_t lo = 0, hi = floor.cellCount() - 1;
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
    return {lo, hi};
}

// The cells of a floor mesh bucketed by their x-z bounds on a uniform grid. Cells with a
// corner that is not finite cannot be bucketed and are offered for every point.
class FloorCellGrid {
public:
    explicit FloorCellGrid(const FloorMesh& floor) {
        const std::size_t n = floor.cellCount();
        std::vector<std::array<float, 4>> bounds(n);  // min x, min z, max x, max z
        std::vector<bool> finite(n, true);
        minX_ = minZ_ = std::numeric_limits<float>::max();
        float maxX = std::numeric_limits<float>::lowest(), maxZ = maxX;
        for (std::size_t c = 0; c < n; ++c) {
            std::array<float, 4> b{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                                   std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
            for (int k = 0; k < 3; ++k) {
                const VehicleVec3 v = floor.vertex(static_cast<int>(c), k);
                if (!std::isfinite(v[0]) || !std::isfinite(v[2])) finite[c] = false;
                b = {std::min(b[0], v[0]), std::min(b[1], v[2]), std::max(b[2], v[0]), std::max(b[3], v[2])};
            }
            bounds[c] = b;
            if (!finite[c]) {
                always_.push_back(static_cast<std::uint32_t>(c));
                continue;
            }
            minX_ = std::min(minX_, b[0]);
            minZ_ = std::min(minZ_, b[1]);
            maxX = std::max(maxX, b[2]);
            maxZ = std::max(maxZ, b[3]);
        }
        if (always_.size() == n) return;
        const double width = std::max(static_cast<double>(maxX) - minX_, static_cast<double>(maxZ) - minZ_);
        const auto side = static_cast<std::size_t>(std::clamp(std::sqrt(static_cast<double>(n)), 1.0, 2048.0));
        side_ = side;
        bucket_ = width > 0 ? width / static_cast<double>(side) : 1.0;
        std::vector<std::uint32_t> counts(side * side + 1, 0);
        const auto span = [&](const std::array<float, 4>& b, std::size_t& x0, std::size_t& z0, std::size_t& x1, std::size_t& z1) {
            x0 = column(b[0], minX_);
            z0 = column(b[1], minZ_);
            x1 = column(b[2], minX_);
            z1 = column(b[3], minZ_);
        };
        for (std::size_t c = 0; c < n; ++c) {
            if (!finite[c]) continue;
            std::size_t x0, z0, x1, z1;
            span(bounds[c], x0, z0, x1, z1);
            for (std::size_t z = z0; z <= z1; ++z)
                for (std::size_t x = x0; x <= x1; ++x) ++counts[z * side + x + 1];
        }
        for (std::size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
        starts_ = counts;
        cells_.resize(counts.back());
        for (std::size_t c = 0; c < n; ++c) {
            if (!finite[c]) continue;
            std::size_t x0, z0, x1, z1;
            span(bounds[c], x0, z0, x1, z1);
            for (std::size_t z = z0; z <= z1; ++z)
                for (std::size_t x = x0; x <= x1; ++x) cells_[counts[z * side + x]++] = static_cast<std::uint32_t>(c);
        }
    }

    // Every cell whose bounds may hold (x, z), then the unbucketed ones, in cell order within
    // each bucket.
    template <typename Visit>
    void forEachCandidate(float x, float z, Visit&& visit) const {
        for (const std::uint32_t c : always_) visit(c);
        if (side_ == 0 || !std::isfinite(x) || !std::isfinite(z)) return;
        if (x < minX_ || z < minZ_) return;  // no cell reaches here
        const std::size_t b = column(z, minZ_) * side_ + column(x, minX_);
        for (std::uint32_t i = starts_[b]; i < starts_[b + 1]; ++i) visit(cells_[i]);
    }

private:
    // The bucket of a coordinate along one axis, clamped into the grid; one formula for cells
    // and points, so a point inside a cell's bounds lands in one of its buckets.
    std::size_t column(float v, float origin) const {
        const double f = (static_cast<double>(v) - origin) / bucket_;
        if (!(f > 0)) return 0;
        if (f >= static_cast<double>(side_)) return side_ - 1;  // far points: no cast out of range
        return static_cast<std::size_t>(f);
    }

    float minX_ = 0, minZ_ = 0;
    double bucket_ = 1;
    std::size_t side_ = 0;
    std::vector<std::uint32_t> starts_;
    std::vector<std::uint32_t> cells_;
    std::vector<std::uint32_t> always_;
};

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
    if (floor == nullptr || floor->item == nullptr || !floor->item->floorGraph || spawns.points.empty()) return out;
    const std::size_t n = floor->cellCount();
    if (n == 0) return out;
    // The same answer as findTrafficFloorCell point by point: of the cells that hold the
    // point, the one its outward scan would meet first. The grid only spares testing cells
    // far from the point.
    const FloorCellGrid grid(*floor);
    for (std::size_t i = 0; i < spawns.points.size(); ++i) {
        const assets::PregenSpawnPoint& sp = spawns.points[i];
        const std::array<float, 3> p{sp.x, sp.y, sp.z};
        const std::pair<std::size_t, std::size_t> range = narrowFloorCells(*floor, p);
        const std::size_t lo = range.first, hi = range.second;
        std::size_t bestRank = std::numeric_limits<std::size_t>::max();
        grid.forEachCandidate(p[0], p[2], [&](std::uint32_t c) {
            std::size_t rank = 0;
            if (c >= hi) {
                rank = 2 * (c - hi);
            } else if (c <= lo) {
                rank = 2 * (lo - c) + 1;
            } else {
                return;  // strictly between the two ends: never scanned
            }
            if (rank < bestRank && floorCellContains(*floor, static_cast<int>(c), p)) {
                bestRank = rank;
                out[i] = static_cast<std::int32_t>(c);
            }
        });
    }
    return out;
}

std::int32_t findTrafficFloorCell(const FloorMesh& floor, const std::array<float, 3>& point) {
    const std::size_t n = floor.cellCount();
    if (n == 0) return -1;
    const auto [lo, hi] = narrowFloorCells(floor, point);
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
