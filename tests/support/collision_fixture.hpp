#pragma once

#include "assets/model_collision.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace vorel::testsupport {

using Point3 = std::array<float, 3>;

// One triangle of a collision fixture, corners in winding order; the stored normal is the
// unit cross product (p1 - p0) x (p2 - p0) and the plane distance the normal · p0, unless
// `normal` is given, which is stored as it stands (d still = normal · p0).
struct FixtureTriangle {
    std::array<Point3, 3> corners{};
    std::uint8_t surface = 0;
    bool keepNormal = false;
    Point3 normal{};
    std::array<std::uint8_t, 3> colours{};  // the vertex colour index bytes (surfaceExtra)
};

// A collision item holding the triangles (three fresh vertices each) under a box tree from
// boxTree (model_writer.hpp).
assets::CollisionItem collisionItem(const std::vector<FixtureTriangle>& triangles);

// The two triangles of the quad p0 p1 p2 p3 (in winding order), facing along the cross product.
std::vector<FixtureTriangle> quad(const Point3& p0, const Point3& p1, const Point3& p2, const Point3& p3,
                                  std::uint8_t surface = 0);

// A vertical wall through the segment (x0, z0) - (x1, z1) from y0 to y1, facing along
// (z1 - z0, 0, x0 - x1): a wall drawn toward +z faces +x.
std::vector<FixtureTriangle> wall(float x0, float z0, float x1, float z1, float y0, float y1,
                                  std::uint8_t surface = 0);

// Two walls facing each other across x0 < x1, from z0 to z1 and y0 to y1, each cut into
// `pieces` quads along z: the wall at x0 faces +x, the wall at x1 faces -x.
std::vector<FixtureTriangle> corridorWalls(float x0, float x1, float z0, float z1, float y0, float y1,
                                           std::uint32_t pieces = 1, std::uint8_t surface = 0);

// A floor patch of columns x rows squares of size `cell` from (x0, z0), facing up, its height
// at each grid point given by `height(ix, iz)` in the caller's units; triangles in row order.
template <typename Height>
std::vector<FixtureTriangle> terrain(float x0, float z0, float cell, std::uint32_t columns, std::uint32_t rows,
                                     Height&& height) {
    std::vector<FixtureTriangle> out;
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < columns; ++c) {
            const auto at = [&](std::uint32_t ix, std::uint32_t iz) {
                return Point3{x0 + cell * static_cast<float>(ix), height(ix, iz), z0 + cell * static_cast<float>(iz)};
            };
            const auto q = quad(at(c, r), at(c, r + 1), at(c + 1, r + 1), at(c + 1, r));
            out.insert(out.end(), q.begin(), q.end());
        }
    }
    return out;
}

// Column-ordered matrices.
std::array<float, 16> translation(float x, float y, float z);
// A turn by `radians` about +y (x toward -z) followed by a move.
std::array<float, 16> turnY(float radians, float x, float y, float z);

}  // namespace vorel::testsupport
