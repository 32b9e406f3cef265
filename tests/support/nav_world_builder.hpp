#pragma once

// Navigation worlds described in their own terms (grids with links, gates, portal cells and
// cell kinds; index boxes; rooms with their scales, id ranges and group numbers), written
// through the nav and level writers into the bytes and records the readers take.

#include "assets/level.hpp"
#include "assets/nav.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/nav_writer.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorel::testsupport {

struct NavGridSpec {
    std::uint16_t x = 0, z = 0, y = 0;
    std::uint16_t width = 1, depth = 1, height = 256;
    std::uint16_t flags = 0;  // bits 14 (gated) and 15 (blocked); the gate count is added
    std::array<std::uint16_t, 16> links = kNoNavLinks;
    std::vector<std::array<std::uint8_t, 4>> gates;
    Bytes cells;  // empty: every cell free

    NavGridSpec& link(int slot, std::uint16_t id);
    NavGridSpec& cell(int column, int row, std::uint8_t byte);
    // A gate entry for `slot` (byte 0 = slot | bits) and the cell at (column, row) made its
    // portal, keeping the cell's kind.
    NavGridSpec& portal(int column, int row, int slot, int columnStep, int rowStep, std::uint8_t ability = 0,
                        std::uint8_t bits = 0);
    NavGridValues values() const;
};

struct NavRoomSpec {
    std::string name = "Main";
    float heightScale = 1, cellSize = 1;
    std::array<float, 3> origin{};
    std::uint16_t firstGridId = 0;
    std::optional<std::uint16_t> endGridId;  // unset: first id + grid count
    std::uint16_t group = 0;
    std::vector<NavGridSpec> grids;
    std::optional<std::vector<NavPathValues>> boxes;  // unset: one box over every grid

    // An index box over every grid of the room, padded by one cell on every side.
    NavPathValues coveringBox() const;
    NavValues values() const;
    Bytes file() const;
    assets::NavMesh mesh() const;  // the file read back by parseNav
    assets::NavRoom room() const;  // the level's navigation-room record
};

NavPathValues navIndexBoxValues(const std::array<float, 3>& centre, const std::array<float, 3>& half,
                          std::vector<std::uint16_t> indices);

// A level holding the rooms' records, written with the level writer and read back.
assets::Level navLevel(const std::vector<NavRoomSpec>& rooms);

}  // namespace vorel::testsupport

namespace vorel::testsupport {

// A room of columns x rows grids of cells x cells each, laid edge to edge from the origin
// (grid id row x columns + column, from `firstGridId`), each linked to its four neighbours
// (slots packed in the order west, east, north, south) through one open gate entry per
// link whose portals are all the edge cells facing that neighbour.
NavRoomSpec navLatticeRoom(int columns, int rows, int cells, std::uint16_t firstGridId = 0);

}  // namespace vorel::testsupport
