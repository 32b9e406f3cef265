#pragma once

#include "tests/support/bytes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vorel::testsupport {

inline constexpr std::array<std::uint16_t, 16> kNoNavLinks = {
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

// One 60-byte grid record with its cell and gate blocks. The fields are listed in record
// order (x, y, z, width, height, depth), which is not the order the reader stores them in.
struct NavGridValues {
    std::uint16_t x = 0, y = 0, z = 0;
    std::uint16_t width = 0, height = 0, depth = 0;
    std::array<std::uint8_t, 8> unread12{};  // offsets 12-19
    std::array<std::uint16_t, 16> links = kNoNavLinks;
    // The flag word as written; unset means the gate count of `gates` with both flag bits clear.
    std::optional<std::uint16_t> flagWord;
    std::array<std::uint8_t, 6> unread54{};  // offsets 54-59
    Bytes cells;                      // written as given, so a test can write a wrong count
    std::size_t cellPadding = 0;      // filler bytes after the cells
    std::vector<std::array<std::uint8_t, 4>> gates;  // the gate block, written only when non-empty
};

// One 32-byte path record with its index block.
struct NavPathValues {
    std::array<std::uint32_t, 6> values{};
    std::optional<std::uint32_t> count;  // the stored index count; unset means indices.size()
    std::array<std::uint8_t, 4> unread28{};  // offsets 28-31
    std::vector<std::uint16_t> indices;
    std::size_t indexPadding = 0;  // filler bytes after the indices
};

struct NavValues {
    std::vector<NavGridValues> grids;
    std::vector<NavPathValues> paths;
};

// The filler byte written as cell and index padding.
inline constexpr std::uint8_t kNavPadding = 0xCD;

Bytes navGridRecord(const NavGridValues& grid);
Bytes navPathRecord(const NavPathValues& path);

// The file's pool -14 blocks in the order they are read: the grid block; each grid's cell
// block, then its gate block when it has gates; the path block; each path's index block.
// A test edits this list to damage, drop or add a block.
std::vector<Bytes> navBlocks(const NavValues& values);
// A pooled container holding the blocks, in order, all in pool -14.
Bytes assembleNav(const std::vector<Bytes>& blocks);
Bytes navFile(const NavValues& values);

}  // namespace vorel::testsupport
