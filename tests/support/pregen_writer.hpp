#pragma once

#include "assets/pregen_traffic.hpp"
#include "tests/support/bytes.hpp"

#include <cstdint>
#include <vector>

namespace vorel::testsupport {

// One cell of a spawn file's cell tree as values. The writer puts down exactly what it is
// given, so inconsistent cells (points and children, a split flag without children) can be
// built on purpose.
struct PregenCellSpec {
    std::uint16_t size = 0;
    float minX = 0.0f;
    float minZ = 0.0f;
    std::uint32_t extra = 0;
    std::uint32_t split = 0;
    std::vector<std::uint16_t> points;       // written as the cell's point count and list
    std::vector<PregenCellSpec> children;    // when not empty: 80 filler bytes, then each child
};

// The filler byte of the 80-byte block in front of a split cell's children.
inline constexpr std::uint8_t kPregenFiller = 0xA5;

// u32 point count, the 24-byte points, then the cell tree in pre-order.
Bytes writePregenSpawns(const std::vector<assets::PregenSpawnPoint>& points, const PregenCellSpec& root);

// A split cell (flag 1) whose four children are empty leaves covering its quadrants, in the
// order lower x lower z, higher x lower z, lower x higher z, higher x higher z.
PregenCellSpec pregenSplitCell(std::uint16_t size, float minX, float minZ);

// A spawn file whose root is one leaf of `size` from (minX, minZ) listing every point in order.
Bytes writePregenLeafFile(const std::vector<assets::PregenSpawnPoint>& points, std::uint16_t size, float minX, float minZ);

}  // namespace vorel::testsupport
