#pragma once

// Path search in a navigation world on two levels: D* over grids from the goal grid until
// the character's grid is settled, then D* over the cells of the character's grid from
// the cell where the path leaves it back to the character, cut into straight runs. A
// blocked exit closes its link and the grid plan is repaired in place.

#include "runtime/ai/nav_grid.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace vorel::runtime {

inline constexpr std::uint8_t kNavNew = 0;
inline constexpr std::uint8_t kNavOpenStale = 1;  // open, entry cell not yet computed
inline constexpr std::uint8_t kNavOpen = 2;       // open, entry cell computed
inline constexpr std::uint8_t kNavClosed = 3;

inline constexpr int kNavGatedCost = 2000;
inline constexpr int kNavBlockedCost = 10000;
inline constexpr int kNavWallKey = 50000;  // keys from here on propagate nothing
inline constexpr int kNavMaxPathCost = 9999;
inline constexpr std::size_t kNavGridNodes = 8192;

struct NavGridNode {
    std::uint8_t tag = kNavNew;
    std::uint16_t back = 0;
    std::uint16_t h = 0;
    std::uint16_t k = 0;
};

struct NavCellNode {
    std::uint8_t tag = kNavNew;
    std::uint8_t back = 0;
    std::uint8_t runEnd = 0;
    std::uint16_t h = 0;
    std::uint16_t k = 0;
    std::uint16_t f = 0;
};

struct NavPathRecord {
    std::uint16_t startRoom = kNavNone;
    std::uint16_t goalRoom = kNavNone;
    std::uint16_t startGrid = kNavNone;
    std::uint16_t goalGrid = kNavNone;
    std::uint16_t startCell = kNavNone;
    std::uint16_t exitCell = kNavNone;
    std::uint16_t goalCell = kNavNone;
    std::uint32_t passageAbilities = 0;
    std::uint32_t routeAbilities = 0;
    bool noAvoid = false;
    std::uint8_t followState = 1;
    std::array<float, 3> target{};
    float dropTolerance = 0;
    std::array<std::int8_t, 8> neighbourOffsets{};
    // Indexed by global grid id: 8192 nodes, grown to the world's grid count when a world
    // numbers more grids, so no id the world holds falls outside.
    std::vector<NavGridNode> gridNodes = std::vector<NavGridNode>(kNavGridNodes);
    std::array<NavCellNode, kNavMaxGridCells> cellNodes{};
    std::vector<std::uint8_t> entryCells = std::vector<std::uint8_t>(kNavGridNodes);
    std::vector<std::uint16_t> gridOpen;
    std::vector<std::uint8_t> cellOpen;
};

// Directions in search order: (column step, row step) and step cost.
struct NavDirection {
    int column;
    int row;
    int cost;
};
inline constexpr std::array<NavDirection, 8> kNavDirections{{
    {-1, -1, 3}, {0, -1, 2}, {1, -1, 3}, {-1, 0, 2}, {1, 0, 2}, {-1, 1, 3}, {0, 1, 2}, {1, 1, 3},
}};

// 0 found (or already there), 1 no path, 2 only through a gate the searcher cannot use,
// 3 follow from here (see followState).
int navFindPath(NavWorld& world, NavPathRecord& record, const float* from, const float* to);

void navResetGrids(NavWorld& world);
// Settles the grids from the goal to the start grid, then builds the start grid's leg;
// answers the leg build.
bool navSearchGrids(NavWorld& world, NavPathRecord& record);
bool navBuildLegs(NavWorld& world, NavPathRecord& record);

int navEdgeCost(const NavWorld& world, const NavPathRecord& record, std::uint16_t from, std::uint16_t to);
void navInsertGridNode(NavPathRecord& record, std::uint16_t id, int h);
bool navGridStep(NavWorld& world, NavPathRecord& record);
bool navEntryCell(NavWorld& world, NavPathRecord& record, std::uint16_t id);
bool navSelectExitCell(NavWorld& world, NavPathRecord& record);
void navInsertCellNode(const NavWorld& world, NavPathRecord& record, int cell, int h);
int navProcessCell(const NavWorld& world, NavPathRecord& record, int column, int row, int from, int step);
bool navCellStep(const NavWorld& world, NavPathRecord& record);
void navMarkStraightRuns(NavPathRecord& record);

// The cell walk rules shared by the search and the follower.
bool navCellWalkable(const NavPathRecord& record, std::uint8_t cell);
int navCellStepCost(const NavPathRecord& record, std::uint8_t from, std::uint8_t to, int direction);
// The grid node of an id, or null when the id is past the record's tables.
NavGridNode* navGridNode(NavPathRecord& record, std::uint16_t id);
const NavGridNode* navGridNode(const NavPathRecord& record, std::uint16_t id);

}  // namespace vorel::runtime
