#pragma once

// The character grid that traffic cars search for the characters they may run into: a
// uniform grid of cells over the part of the level where cars and characters meet, one entry
// per fed character with its oriented box, and the filtered gather that cars ask of it.

#include "runtime/traffic/traffic_contact.hpp"
#include "runtime/traffic/traffic_route_functions.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace vorel::runtime {

struct TrafficWorldBox {
    AiVector centre{};
    AiVector halfExtents{};
};

using TrafficGridCell = std::array<std::uint8_t, 3>;

struct TrafficGridLayout {
    AiVector origin{};           // the grid's minimum corner
    AiVector inverseCellSize{};  // cells per unit on each axis
    TrafficGridCell cellCounts{};
};

struct TrafficGridEntry {
    std::uint32_t kinds = 0;  // a fed character has 4
    std::uint8_t group = 0;   // 0..31
    std::uint32_t id = 0;
    std::uint32_t tags = 0;
    std::uint16_t classBits = 0;
    std::uint8_t disabled = 0;  // non-zero keeps the entry out of every gather
    std::uint32_t key = 0;
    std::uint32_t extra = 0;
    AiPose frame{};
    AiPose parentFrame{};
    bool hasParent = false;  // the box's frame is `frame` under `parentFrame`
    AiVector boxCentre{};
    AiVector boxHalfExtents{};
    TrafficGridCell cellLow{};
    TrafficGridCell cellHigh{};
    bool cellsValid = false;
};

struct TrafficGrid {
    TrafficGridLayout layout;
    std::vector<TrafficGridEntry> entries;
    // One list of entry indexes per cell; cell index = (z * count y + y) * count x + x.
    std::vector<std::vector<std::uint32_t>> cells;
};

struct TrafficFedCharacter {
    std::uint32_t id = 0;  // never 0
    AiPose frame{};
    AiVector boxCentre{};
    AiVector boxHalfExtents{};
    std::uint8_t classByte = 0;
};

// The grid the level session feeds every update with all characters. Characters that are not
// fed keep their entries as last fed.
struct TrafficCharacterFeed {
    TrafficGrid grid;
    std::unordered_map<std::uint32_t, std::uint32_t> entryOf;  // character id -> entry index

    explicit TrafficCharacterFeed(const TrafficGridLayout& layout);
    // Throws std::invalid_argument for a character without an id or an id listed twice; the
    // characters before the offending one stay updated.
    void update(const std::vector<TrafficFedCharacter>& characters);
};

inline constexpr std::uint32_t kTrafficCharacterKinds = 4;
inline constexpr std::uint32_t kTrafficCharacterKeyBase = 0x100000;
inline constexpr std::uint16_t kTrafficCharacterClassBase = 512;
// More cells than this end the layout passes; a byte holds at most 255 per axis.
inline constexpr std::uint32_t kTrafficGridMinimumCells = 2047;
inline constexpr std::uint32_t kTrafficGridAxisCells = 255;

// The world box of an oriented box; a nearly unrotated frame keeps the half extents as given.
TrafficWorldBox trafficShapeWorldBox(const AiPose& frame, const AiVector& centre, const AiVector& halfExtents);
// `frame` under `parent`.
AiPose composeTrafficFrames(const AiPose& frame, const AiPose& parent);
TrafficWorldBox trafficEntryWorldBox(const TrafficGridEntry& entry);

// A point's cell; points outside the grid are clamped into its border cells.
TrafficGridCell trafficGridCell(const TrafficGridLayout& layout, const AiVector& point);
std::size_t trafficGridCellIndex(const TrafficGridLayout& layout, const TrafficGridCell& cell);

// The layout over the meeting part of the two box sets (static shapes and rooms). An axis that
// would need more than 255 cells is held at 255 cells spread over its extent while the other
// axes go on halving. Throws std::invalid_argument for an empty set, flat or unbounded bounds,
// or too few cells after every pass.
TrafficGridLayout buildTrafficGridLayout(const std::vector<TrafficWorldBox>& shapes,
                                         const std::vector<TrafficWorldBox>& rooms);

// Re-lists entry `entry` in the cells its world box covers now.
void trafficGridUpdateCells(TrafficGrid& grid, std::size_t entry);
std::uint32_t trafficGridAdd(TrafficGrid& grid, const TrafficGridEntry& entry);

// The entries listed in the cells under the query box that pass the descriptor, in the order
// taken (cells y outermost, then z, then x), at most `maxCount`; never the entry of
// `ignoredId`. Mode 2 (a sphere test) is not supported: std::logic_error.
std::vector<TrafficContactEntry> gatherTrafficGrid(const TrafficGrid& grid, const AiVector& centre,
                                                   const AiVector& halfExtents,
                                                   const TrafficContactDescriptor& descriptor,
                                                   std::uint32_t ignoredId, std::uint32_t maxCount);

using TrafficContactGather = std::function<std::vector<TrafficContactEntry>(
    std::uint64_t car, const AiVector& centre, const AiVector& halfExtents, const TrafficContactDescriptor&,
    std::uint32_t maxCount)>;

// A car's gather: its own id (idOf(car)) is ignored. The grid must outlive the function.
TrafficContactGather makeTrafficContactGather(const TrafficGrid& grid, std::function<std::uint32_t(std::uint64_t)> idOf);

}  // namespace vorel::runtime
