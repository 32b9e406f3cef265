/*
 * Keeps oriented boxes listed in a uniform grid, so a box query reads a few cell lists instead of
 * testing each entry. A layout is built first, TrafficCharacterFeed sizes the lists from it, each
 * update writes the characters' frames and boxes and re-lists them, and gatherTrafficGrid then
 * filters what it finds. Lists refer to entries by index, so entries are only appended here.
 * Listing and searching both turn points into cells through trafficGridCell, clamping included,
 * which is why they agree. Once a frame or box changes, trafficGridUpdateCells must run before the
 * next gather, or the entry is still found under its old cells.
 */
#include "runtime/traffic/traffic_grid.hpp"

#include "runtime/vehicles/vehicle_prop_smash.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <unordered_set>

namespace vorel::runtime {

namespace {

// The pose's three axes and position become successive columns, so the position ends up in
// elements 12 to 14.
std::array<float, 16> columnMatrix(const AiPose& frame) {
    const auto& [x, y, z, p] = frame;
    return {x[0], x[1], x[2], 0, y[0], y[1], y[2], 0, z[0], z[1], z[2], 0, p[0], p[1], p[2], 1};
}

// Both ends are included. An inverted range, such as low 255 and high 0, therefore holds no cell.
bool rangeHolds(const TrafficGridCell& low, const TrafficGridCell& high, std::uint32_t x, std::uint32_t y,
                std::uint32_t z) {
    return x >= low[0] && x <= high[0] && y >= low[1] && y <= high[1] && z >= low[2] && z <= high[2];
}

// Visits nothing for an inverted range; trafficGridAdd and the feed rely on this for entries that
// are not listed yet.
template <typename Visit>
void forEachCell(const TrafficGridCell& low, const TrafficGridCell& high, Visit&& visit) {
    for (std::uint32_t z = low[2]; z <= high[2]; ++z)
        for (std::uint32_t y = low[1]; y <= high[1]; ++y)
            for (std::uint32_t x = low[0]; x <= high[0]; ++x) visit(x, y, z);
}

std::size_t cellIndexOf(const TrafficGridLayout& layout, std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    // With counts 4, 3, 2 the cell (1, 2, 1) gives (1 * 3 + 2) * 4 + 1 = 21. Changing the order
    // would break every list already filled.
    return (std::size_t{z} * layout.cellCounts[1] + y) * layout.cellCounts[0] + x;
}

// Starts inverted so that the first box replaces both ends, provided its coordinates lie within
// 32767 of zero.
struct BoxBounds {
    AiVector low{32767, 32767, 32767};
    AiVector high{-32767, -32767, -32767};
};

BoxBounds unionOf(const std::vector<TrafficWorldBox>& boxes) {
    BoxBounds bounds;
    for (const TrafficWorldBox& box : boxes) {
        for (int i = 0; i < 3; ++i) {
            bounds.low[i] = std::min(bounds.low[i], box.centre[i] - box.halfExtents[i]);
            bounds.high[i] = std::max(bounds.high[i], box.centre[i] + box.halfExtents[i]);
        }
    }
    return bounds;
}

// The axis whose cells are halved next: x when its cells are larger than both others, else
// y when larger than z, else z; an axis held at the byte limit takes no part.
int axisToHalve(const AiVector& size, const std::array<bool, 3>& held) {
    int best = -1;
    for (int i = 2; i >= 0; --i) {
        if (held[i]) continue;
        // The strict comparison, taken from z down to x, settles ties for the later axis: sizes 8,
        // 8, 8 halve z, and 10, 10, 4 halve y.
        if (best < 0 || size[i] > size[best]) best = i;
    }
    return best;
}

// Empty masks differ in meaning: a zero kindsAny or groupsAny lets nothing through, while a zero
// classesAny or tagsAny makes no demand. In the None masks a single shared bit is enough to
// reject.
bool entryPasses(const TrafficGridEntry& e, const TrafficContactDescriptor& d, std::uint32_t ignoredId) {
    if ((e.kinds & d.kindsAny) == 0 || (e.kinds & d.kindsNone) != 0) return false;
    // Must come before the shift, which is undefined for a 32-bit value at 32 or more.
    if (e.group > 31) return false;
    const std::uint32_t groupBit = 1u << e.group;
    if ((d.groupsAny & groupBit) == 0 || (d.groupsNone & groupBit) != 0) return false;
    if (e.id == ignoredId) return false;
    if (d.classesAny != 0 && (e.classBits & d.classesAny) == 0) return false;
    if ((e.classBits & d.classesNone) != 0) return false;
    if (e.disabled != 0) return false;
    if (d.tagsAny != 0 && (e.tags & d.tagsAny) == 0) return false;
    return (e.tags & d.tagsNone) == 0;
}

}  // namespace

TrafficWorldBox trafficShapeWorldBox(const AiPose& frame, const AiVector& centre, const AiVector& halfExtents) {
    const SmashBox box = worldSmashBox(columnMatrix(frame), SmashBox{centre, halfExtents});
    return {box.centre, box.halfExtents};
}

// Vectors are rows, so the order of the arguments matters. Under an unrotated parent at (10, 0,
// 0), a position of (1, 2, 3) becomes (11, 2, 3); the axis rows are directions and only turn,
// without the parent's position.
AiPose composeTrafficFrames(const AiPose& frame, const AiPose& parent) {
    AiPose out{};
    for (int r = 0; r < 4; ++r) {
        for (int i = 0; i < 3; ++i) {
            out[r][i] = frame[r][0] * parent[0][i] + frame[r][1] * parent[1][i] + frame[r][2] * parent[2][i] +
                        (r == 3 ? parent[3][i] : 0.0f);
        }
    }
    return out;
}

// Worked out from the frames on each call, never cached, so it follows a changed frame at once
// even though the cell lists do not.
TrafficWorldBox trafficEntryWorldBox(const TrafficGridEntry& entry) {
    const AiPose frame = entry.hasParent ? composeTrafficFrames(entry.frame, entry.parentFrame) : entry.frame;
    return trafficShapeWorldBox(frame, entry.boxCentre, entry.boxHalfExtents);
}

TrafficGridCell trafficGridCell(const TrafficGridLayout& layout, const AiVector& point) {
    TrafficGridCell cell{};
    for (int i = 0; i < 3; ++i) {
        // Compared as floats before any conversion, so a far-off or NaN point clamps instead of
        // overflowing the integer.
        const float e = std::floor((point[i] - layout.origin[i]) * layout.inverseCellSize[i]);
        const int last = static_cast<int>(layout.cellCounts[i]) - 1;
        // With origin 0, 0.5 cells per unit and 10 cells, 7 lands in cell 3, 25 would be cell 12
        // and is clamped to 9, and -1 fails both tests and keeps the initial 0.
        if (e >= static_cast<float>(last)) {
            cell[i] = static_cast<std::uint8_t>(std::max(last, 0));
        } else if (e > 0) {
            cell[i] = static_cast<std::uint8_t>(e);
        }
    }
    return cell;
}

std::size_t trafficGridCellIndex(const TrafficGridLayout& layout, const TrafficGridCell& cell) {
    return cellIndexOf(layout, cell[0], cell[1], cell[2]);
}

// Begins with one cell spanning each axis and halves the largest cell side per pass until the
// count is high enough. A cube of side 64 needs 11 halvings and ends at 8 by 16 by 16 cells, 2048
// in all.
TrafficGridLayout buildTrafficGridLayout(const std::vector<TrafficWorldBox>& shapes,
                                         const std::vector<TrafficWorldBox>& rooms) {
    if (shapes.empty() || rooms.empty()) throw std::invalid_argument("traffic grid: a box set is empty");
    const BoxBounds a = unionOf(shapes);
    const BoxBounds b = unionOf(rooms);
    TrafficGridLayout layout;
    AiVector extent{};
    for (int i = 0; i < 3; ++i) {
        // Only the overlap is gridded: shapes over 0..100 and rooms over 40..160 give origin 40
        // and extent 60.
        layout.origin[i] = std::max(a.low[i], b.low[i]);
        extent[i] = std::min(a.high[i], b.high[i]) - layout.origin[i];
        // Written as a negated test so that NaN is refused along with flat or disjoint bounds.
        if (!(extent[i] > 0)) throw std::invalid_argument("traffic grid: the bounds have no extent on an axis");
        if (!std::isfinite(extent[i])) throw std::invalid_argument("traffic grid: the bounds are not finite");
    }
    AiVector size = extent;
    std::array<bool, 3> held{};
    for (int pass = 0; pass < 65; ++pass) {
        // Cannot overflow, since three axes at 255 cells make 16,581,375.
        std::uint32_t cells = 1;
        for (int i = 0; i < 3; ++i) {
            if (!held[i]) {
                layout.inverseCellSize[i] = 1.0f / size[i];
                // Rounds up but forgives a tiny float excess: 2.5 cells become 3, while 2.00005
                // stay 2.
                const float count = std::floor(extent[i] * layout.inverseCellSize[i] + 0.9999f);
                // A byte holds no more: this axis stays at 255 cells spread over its extent, so
                // its far end is still listed, and only the other axes are halved from now on.
                if (count > static_cast<float>(kTrafficGridAxisCells)) held[i] = true;
                else layout.cellCounts[i] = static_cast<std::uint8_t>(count);
            }
            // Extents 1000, 1, 1 show the effect: x reaches 256 after eight halvings and is held
            // at 255, then z and y are halved twice each, and 255 * 4 * 4 = 4080 cells end the
            // passes.
            if (held[i]) {
                layout.inverseCellSize[i] = static_cast<float>(kTrafficGridAxisCells) / extent[i];
                layout.cellCounts[i] = static_cast<std::uint8_t>(kTrafficGridAxisCells);
            }
            cells *= layout.cellCounts[i];
        }
        if (cells > kTrafficGridMinimumCells) return layout;
        const int axis = axisToHalve(size, held);
        if (axis < 0) break;
        size[axis] *= 0.5f;
    }
    throw std::invalid_argument("traffic grid: the cell count does not reach the minimum");
}

// Only the difference between the old and new cell ranges is touched, which keeps an entry listed
// exactly once in each cell it covers. A grid without cells returns before the index is checked;
// otherwise a bad index throws.
void trafficGridUpdateCells(TrafficGrid& grid, std::size_t n) {
    if (grid.cells.empty()) return;
    TrafficGridEntry& entry = grid.entries.at(n);
    const TrafficWorldBox box = trafficEntryWorldBox(entry);
    AiVector low{}, high{};
    for (int i = 0; i < 3; ++i) {
        low[i] = box.centre[i] - box.halfExtents[i];
        high[i] = box.centre[i] + box.halfExtents[i];
    }
    const TrafficGridCell newLow = trafficGridCell(grid.layout, low);
    const TrafficGridCell newHigh = trafficGridCell(grid.layout, high);
    if (entry.cellsValid && newLow == entry.cellLow && newHigh == entry.cellHigh) return;
    const auto index = static_cast<std::uint32_t>(n);
    const bool wasValid = entry.cellsValid;
    if (wasValid) {
        forEachCell(entry.cellLow, entry.cellHigh, [&](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
            // Cells in both ranges keep their listing. Moving from x cells 2..4 to 3..5 leaves
            // cell 2 and joins cell 5.
            if (rangeHolds(newLow, newHigh, x, y, z)) return;
            std::vector<std::uint32_t>& list = grid.cells[cellIndexOf(grid.layout, x, y, z)];
            // The last index fills the gap, so removal needs no shifting but changes the order
            // within the cell. gatherTrafficGrid takes entries in that order, which shows when its
            // count limit cuts the result.
            const auto at = std::find(list.begin(), list.end(), index);
            if (at == list.end()) return;
            *at = list.back();
            list.pop_back();
        });
    }
    forEachCell(newLow, newHigh, [&](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
        if (wasValid && rangeHolds(entry.cellLow, entry.cellHigh, x, y, z)) return;
        grid.cells[cellIndexOf(grid.layout, x, y, z)].push_back(index);
    });
    // Stored only now because both passes above still compare against the old range.
    entry.cellLow = newLow;
    entry.cellHigh = newHigh;
    entry.cellsValid = true;
}

std::uint32_t trafficGridAdd(TrafficGrid& grid, const TrafficGridEntry& entry) {
    TrafficGridEntry added = entry;
    // Any cell range the caller passed in is dropped. The inverted range marked valid means there
    // is nothing to remove and every covered cell is joined; 255 is never a real cell, as an axis
    // has at most 255 cells numbered from 0.
    added.cellLow = {255, 255, 255};
    added.cellHigh = {0, 0, 0};
    added.cellsValid = true;
    grid.entries.push_back(added);
    const std::size_t index = grid.entries.size() - 1;
    trafficGridUpdateCells(grid, index);
    return static_cast<std::uint32_t>(index);
}

// The layout must stay fixed from here on, since the list count and all cell indexes derive from
// it. A layout with a zero count gives no lists, and gathers then return nothing.
TrafficCharacterFeed::TrafficCharacterFeed(const TrafficGridLayout& layout) {
    grid.layout = layout;
    const std::size_t count = std::size_t{layout.cellCounts[0]} * layout.cellCounts[1] * layout.cellCounts[2];
    grid.cells.resize(count);
}

void TrafficCharacterFeed::update(const std::vector<TrafficFedCharacter>& characters) {
    std::unordered_set<std::uint32_t> seen;
    seen.reserve(characters.size());
    for (const TrafficFedCharacter& character : characters) {
        if (character.id == 0) throw std::invalid_argument("traffic feed: a character without an id");
        if (!seen.insert(character.id).second) {
            throw std::invalid_argument("traffic feed: the id " + std::to_string(character.id) + " is listed twice");
        }
        // The offered index is that of the next entry and is used only for a new id, so the push
        // below has to follow or the map would point past the entries.
        auto [at, added] = entryOf.try_emplace(character.id, static_cast<std::uint32_t>(grid.entries.size()));
        if (added) {
            TrafficGridEntry fresh;
            fresh.cellLow = {255, 255, 255};
            fresh.cellHigh = {0, 0, 0};
            fresh.cellsValid = true;
            grid.entries.push_back(fresh);
        }
        // Taken after the push, which may move the entries. Tags, the disabled flag and the parent
        // frame are not written here and keep their values.
        TrafficGridEntry& entry = grid.entries[at->second];
        entry.kinds = kTrafficCharacterKinds;
        entry.group = 0;
        entry.id = character.id;
        entry.key = character.id + kTrafficCharacterKeyBase;
        // The base is bit 9, above the byte's own bits, so the sum never carries: class byte 3
        // gives 515.
        entry.classBits = static_cast<std::uint16_t>(kTrafficCharacterClassBase + character.classByte);
        entry.frame = character.frame;
        entry.boxCentre = character.boxCentre;
        entry.boxHalfExtents = character.boxHalfExtents;
        trafficGridUpdateCells(grid, at->second);
    }
}

std::vector<TrafficContactEntry> gatherTrafficGrid(const TrafficGrid& grid, const AiVector& centre,
                                                   const AiVector& halfExtents,
                                                   const TrafficContactDescriptor& descriptor,
                                                   std::uint32_t ignoredId, std::uint32_t maxCount) {
    std::vector<TrafficContactEntry> out;
    // Comes before the mode checks, so a grid without cells answers even an unsupported mode with
    // an empty result.
    if (grid.cells.empty()) return out;
    if (descriptor.mode == 2) throw std::logic_error("traffic grid: gather mode 2 (a sphere test) is not supported");
    if (descriptor.mode > 2) {
        throw std::logic_error("traffic grid: unknown gather mode " + std::to_string(descriptor.mode));
    }
    if (maxCount == 0) return out;
    AiVector low{}, high{};
    for (int i = 0; i < 3; ++i) {
        low[i] = centre[i] - halfExtents[i];
        high[i] = centre[i] + halfExtents[i];
    }
    const TrafficGridCell from = trafficGridCell(grid.layout, low);
    const TrafficGridCell to = trafficGridCell(grid.layout, high);
    std::vector<std::uint32_t> taken;
    for (std::uint32_t y = from[1]; y <= to[1]; ++y) {
        for (std::uint32_t z = from[2]; z <= to[2]; ++z) {
            for (std::uint32_t x = from[0]; x <= to[0]; ++x) {
                for (const std::uint32_t index : grid.cells[cellIndexOf(grid.layout, x, y, z)]) {
                    // A box spanning several cells is met once per cell. Only accepted entries are
                    // remembered; a rejected one is tested again with the same outcome.
                    if (std::find(taken.begin(), taken.end(), index) != taken.end()) continue;
                    const TrafficGridEntry& entry = grid.entries[index];
                    if (!entryPasses(entry, descriptor, ignoredId)) continue;
                    // Mode 0 skips this test and accepts whatever shares a cell with the query,
                    // even if the boxes do not meet.
                    if (descriptor.mode == 1) {
                        const TrafficWorldBox box = trafficEntryWorldBox(entry);
                        bool apart = false;
                        for (int i = 0; i < 3 && !apart; ++i) {
                            // Touching boxes count as meeting: centres 3 apart with half extents 1
                            // and 2 are not apart.
                            apart = std::fabs(box.centre[i] - centre[i]) > halfExtents[i] + box.halfExtents[i];
                        }
                        if (apart) continue;
                    }
                    taken.push_back(index);
                    out.push_back({entry.kinds, entry.id, entry.key, entry.extra});
                    // The limit keeps the first entries in cell order, not the nearest ones.
                    if (out.size() >= maxCount) return out;
                }
            }
        }
    }
    return out;
}

TrafficContactGather makeTrafficContactGather(const TrafficGrid& grid,
                                              std::function<std::uint32_t(std::uint64_t)> idOf) {
    // The id is looked up at each gather, so a car whose id changes is still left out of its own
    // result. An empty idOf throws when the gather is called.
    return [&grid, idOf = std::move(idOf)](std::uint64_t car, const AiVector& centre, const AiVector& halfExtents,
                                           const TrafficContactDescriptor& descriptor, std::uint32_t maxCount) {
        return gatherTrafficGrid(grid, centre, halfExtents, descriptor, idOf(car), maxCount);
    };
}

}  // namespace vorel::runtime
