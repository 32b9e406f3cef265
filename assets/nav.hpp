#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorel::assets {

inline constexpr std::size_t kNavGridRecordSize = 60;
inline constexpr std::size_t kNavPathRecordSize = 32;
inline constexpr std::size_t kNavLinkSlots = 16;
inline constexpr std::uint16_t kNavNoLink = 0xFFFF;
inline constexpr std::uint16_t kNavGateCountMask = 0x3FFF;

// One rectangular grid of walkable cells on the x-z plane. Grids are addressed by their
// index in the file; the link values are whatever ids the file holds and are not checked
// against this file's grids (a navigation world numbers grids across its rooms).
struct NavGrid {
    std::uint16_t x = 0;       // first cell column
    std::uint16_t z = 0;       // first cell row
    std::uint16_t y = 0;       // base height, in 1/256 of the room's vertical unit
    std::uint16_t width = 0;   // cells along x
    std::uint16_t depth = 0;   // cells along z
    std::uint16_t height = 0;  // height extent, in 1/256 units
    std::uint16_t flags = 0;   // bits 0-13 the gate count, bits 14 and 15 search flags
    std::vector<std::uint16_t> linkedGrids;                  // the non-empty link slots, in slot order
    std::array<std::uint16_t, kNavLinkSlots> links{};        // every slot as stored, 0xFFFF included
    std::vector<std::array<std::uint8_t, 4>> gates;          // as stored, one per gate
    std::vector<std::uint8_t> cells;                         // width x depth bytes, row by row along z
};

// A path record: six values and a list of 16-bit indices, all stored unchanged.
struct NavPath {
    std::array<std::uint32_t, 6> values{};
    std::vector<std::uint16_t> indices;
};

// The navigation data of one navigation room (one ".bfnnav" file). A plain value: copies
// are deep.
struct NavMesh {
    std::vector<NavGrid> grids;
    std::vector<NavPath> paths;
};

// Reads one ".bfnnav" file. Throws std::runtime_error with the reader's or the pooled
// container's text; never returns a partial mesh.
NavMesh parseNav(const std::vector<std::uint8_t>& bytes);

}  // namespace vorel::assets
