#pragma once

// Navigation worlds: the navigation rooms of a level grouped into worlds that number their
// grids across rooms, and the geometric questions the path search and the follower ask.

#include "assets/level.hpp"
#include "assets/nav.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace vorel::runtime {

inline constexpr std::uint16_t kNavNone = 0xFFFF;
// The path search counts a grid's cells in bytes and steps between them with signed-byte
// index offsets, so a grid must fit both; one that does not is treated as blocked.
inline constexpr std::size_t kNavMaxGridCells = 256;
inline constexpr std::uint16_t kNavMaxGridWidth = 126;  // w + 1 still fits a signed byte

// Grid flag bits and cell byte fields.
inline constexpr std::uint16_t kNavGridBlocked = 0x8000;
inline constexpr std::uint16_t kNavGridGated = 0x4000;
inline constexpr std::uint8_t kNavCellKindMask = 0x03;
inline constexpr std::uint8_t kNavCellFree = 0, kNavCellBlocked = 1, kNavCellAvoid = 2, kNavCellSpecial = 3;
inline constexpr std::uint8_t kNavCellPortal = 0x04;
// Gate entry byte 0: link slot in the low bits, two kind bits and a disabled bit.
inline constexpr std::uint8_t kNavGateKindBits = 0x30;
inline constexpr std::uint8_t kNavGateDisabled = 0x40;

inline std::uint8_t navCellKind(std::uint8_t cell) { return cell & kNavCellKindMask; }
inline bool navCellPortal(std::uint8_t cell) { return (cell & kNavCellPortal) != 0; }
inline std::uint8_t navCellEntry(std::uint8_t cell) { return cell >> 3; }

struct NavBox {
    std::array<float, 3> centre{};
    std::array<float, 3> half{};
};

// The raw words the readers keep, decoded here and nowhere else.
//  - A navigation room's five room words are float bits: height scale, cell size, origin
//    x, y and z. Its four entry words are the first global grid id, the end grid id (one
//    past the last), the world group number and one word nothing reads.
//  - A mesh's path records are its index boxes: the six words are float bits of the centre
//    (x, y, z) and the half extents (x, y, z); the indices are grid indices into the mesh.
struct NavRoomFields {
    float heightScale = 0;
    float cellSize = 0;
    std::array<float, 3> origin{};
    std::uint16_t firstGridId = 0;
    std::uint16_t endGridId = 0;
    std::uint16_t group = 0;
};
NavRoomFields navRoomFields(const assets::NavRoom& room);
NavBox navIndexBox(const assets::NavPath& path);

struct NavGridState {
    std::uint32_t closedLinks = 0;  // bit i: link slot i may not be used
    float stamp = 0;                // world clock of the follower's last replan here
    std::vector<std::array<std::uint8_t, 4>> gates;  // copied at build; the search edits these
    // The grid's portal cells in cell order, listed at build so searches need not scan every
    // cell. Nothing sets a portal bit later; a cleared one is checked where the list is read.
    std::vector<std::uint8_t> portals;
};

struct NavWorldRoom {
    std::uint16_t firstGridId = 0;
    std::uint16_t endGridId = 0;
    assets::NavMesh mesh;
    std::vector<NavGridState> states;
};

struct NavWorld {
    float heightScale = 0;
    float cellSize = 0;
    std::array<float, 3> origin{};
    std::vector<NavWorldRoom> rooms;
    float clock = 0;

    static NavWorld fromRooms(const std::vector<assets::NavRoom>& rooms, const std::vector<assets::NavMesh>& meshes);
};

struct NavLocation {
    std::uint16_t room = kNavNone;
    std::uint16_t grid = kNavNone;
    std::uint16_t cell = kNavNone;
    bool found = false;
    int nearGrid = -1;
};

// Consecutive rooms of one group number form one world.
std::vector<NavWorld> navWorldsFromLevel(const std::vector<assets::NavRoom>& rooms,
                                         const std::vector<assets::NavMesh>& meshes);

assets::NavGrid* navGridById(NavWorld& world, std::uint16_t id);
const assets::NavGrid* navGridById(const NavWorld& world, std::uint16_t id);
NavGridState* navGridStateById(NavWorld& world, std::uint16_t id);
const NavGridState* navGridStateById(const NavWorld& world, std::uint16_t id);
std::uint16_t navTotalGrids(const NavWorld& world);

// Whether the search can hold the grid's cells (see kNavMaxGridCells).
bool navGridFits(const assets::NavGrid& grid);
// Blocked by its flag, or too large for the search.
bool navGridBlocked(const assets::NavGrid& grid);
bool navGridGated(const assets::NavGrid& grid);
// The grid's gate entry count as its flags give it.
std::uint16_t navGateCount(const assets::NavGrid& grid);

NavBox navGridBox(const NavWorld& world, const assets::NavGrid& grid);
bool navInsideBox(const float* point, const NavBox& box);
int navCellAt(const NavWorld& world, const assets::NavGrid& grid, const float* point);
NavLocation navLocate(const NavWorld& world, const float* point, float maxDrop, bool widen);

}  // namespace vorel::runtime
