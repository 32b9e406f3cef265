#pragma once

// Floor meshes for the vehicle tests: triangles wound upward (as `terrain` builds them), each
// one a floor cell whose neighbours are found by shared edges, the mesh border marked 0xFFFF
// and every cell linked to itself. Cells alternate between the floor graph's own lists (even
// cells) and the item's lists (odd cells), so both sources are read. Tests change flags,
// links and surfaces on the returned item's cells afterwards.

#include "assets/model_collision.hpp"
#include "tests/support/collision_fixture.hpp"

#include <cstdint>
#include <vector>

namespace vorel::testsupport {

assets::CollisionItem floorMeshItem(const std::vector<FixtureTriangle>& triangles);

// A flat floor of columns x rows squares of size `cell` from (x0, z0) at height y.
inline assets::CollisionItem flatFloorMesh(float x0, float z0, float cell, std::uint32_t columns, std::uint32_t rows,
                                           float y = 0) {
    return floorMeshItem(terrain(x0, z0, cell, columns, rows, [y](std::uint32_t, std::uint32_t) { return y; }));
}

// Edge bits of a cell's flag word.
inline constexpr std::uint16_t kFloorDrivenWall = 0x2;      // << edge
inline constexpr std::uint16_t kFloorUndrivenWall = 0x10;   // << edge

}  // namespace vorel::testsupport
