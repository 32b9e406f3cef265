/*
 * Turns lists of triangles into a collision item and supplies the shapes to fill them with. Data
 * flows upward from small pieces: corridorWalls calls wall, wall calls quad, and the resulting
 * triangles go to collisionItem, which works out the planes and builds the tree. Facing depends on
 * corner order alone unless a triangle keeps its own normal, so the winding chosen in wall and
 * quad carries through to the stored planes.
 */
#include "tests/support/collision_fixture.hpp"

#include "tests/support/model_writer.hpp"

#include <cmath>

namespace vorel::testsupport {

assets::CollisionItem collisionItem(const std::vector<FixtureTriangle>& triangles) {
    assets::CollisionItem item;
    item.name = "fixture";
    for (const FixtureTriangle& source : triangles) {
        assets::CollisionTriangle t;
        // The vertex list is flat, three floats to a vertex, hence the division. The second
        // triangle finds 9 floats, so its base is 3 and its corners are 3, 4 and 5.
        const std::uint32_t base = static_cast<std::uint32_t>(item.vertices.size() / 3);
        for (std::uint32_t k = 0; k < 3; ++k) {
            item.vertices.insert(item.vertices.end(), source.corners[k].begin(), source.corners[k].end());
            t.corners[k] = base + k;
        }
        const Point3& p0 = source.corners[0];
        Point3 n = source.normal;
        // The keepNormal flag makes the choice, not whether normal is filled in. Without it the
        // three corners must span an area, because the cross product is divided by its length.
        if (!source.keepNormal) {
            const Point3 e1{source.corners[1][0] - p0[0], source.corners[1][1] - p0[1], source.corners[1][2] - p0[2]};
            const Point3 e2{source.corners[2][0] - p0[0], source.corners[2][1] - p0[1], source.corners[2][2] - p0[2]};
            n = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            const double length = std::sqrt(double{n[0]} * n[0] + double{n[1]} * n[1] + double{n[2]} * n[2]);
            for (float& v : n) v = static_cast<float>(v / length);
        }
        t.normal = n;
        // Points p of the plane satisfy n · p = distance. A floor at y = 1 facing up has n = (0,
        // 1, 0) and distance 1.
        t.distance = n[0] * p0[0] + n[1] * p0[1] + n[2] * p0[2];
        t.surface = source.surface;
        t.surfaceExtra = source.colours;
        item.triangles.push_back(t);
    }
    // Built last, since the tree has to cover the complete vertex and triangle lists.
    item.nodes = boxTree(item.vertices, item.triangles);
    return item;
}

// Both triangles start at p0 and share the diagonal p0 to p2, which gives them the same winding;
// the four corners should lie in one plane for the normals to agree.
std::vector<FixtureTriangle> quad(const Point3& p0, const Point3& p1, const Point3& p2, const Point3& p3,
                                  std::uint8_t surface) {
    FixtureTriangle a;
    a.corners = {p0, p1, p2};
    a.surface = surface;
    FixtureTriangle b;
    b.corners = {p0, p2, p3};
    b.surface = surface;
    return {a, b};
}

// y0 has to be below y1, as swapping them reverses the winding and turns the wall round.
std::vector<FixtureTriangle> wall(float x0, float z0, float x1, float z1, float y0, float y1, std::uint8_t surface) {
    // Going from the first point to the second, the corners below-first, above-first,
    // above-second wind so that the cross product points to the left seen from above.
    return quad({x0, y0, z0}, {x0, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, surface);
}

std::vector<FixtureTriangle> corridorWalls(float x0, float x1, float z0, float z1, float y0, float y1,
                                           std::uint32_t pieces, std::uint8_t surface) {
    std::vector<FixtureTriangle> out;
    const float step = (z1 - z0) / static_cast<float>(pieces);
    for (std::uint32_t k = 0; k < pieces; ++k) {
        const float a = z0 + step * static_cast<float>(k);
        // The last piece ends at z1 itself rather than at a rounded sum, so the wall keeps its
        // full length. From 0 to 10 in 4 pieces the step is 2.5 and the last piece runs from 7.5
        // to 10.
        const float b = k + 1 == pieces ? z1 : a + step;
        const auto left = wall(x0, a, x0, b, y0, y1, surface);   // drawn toward +z: faces +x
        const auto right = wall(x1, b, x1, a, y0, y1, surface);  // drawn toward -z: faces -x
        out.insert(out.end(), left.begin(), left.end());
        out.insert(out.end(), right.begin(), right.end());
    }
    return out;
}

std::array<float, 16> translation(float x, float y, float z) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

// The move is applied after the turn and is not turned itself. At a quarter turn c is 0 and s is
// 1, so +x goes to -z and +z goes to +x.
std::array<float, 16> turnY(float radians, float x, float y, float z) {
    const float c = std::cos(radians), s = std::sin(radians);
    // Columns: image of +x, +y, +z, then the move.
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, x, y, z, 1};
}

}  // namespace vorel::testsupport
