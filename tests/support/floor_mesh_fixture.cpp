/*
 * Turns a triangle list into a collision item with a floor graph, one cell per triangle. A first
 * pass records every directed edge, and a second looks up each cell's neighbours in that record,
 * so it must be complete before any cell is built.
 */
#include "tests/support/floor_mesh_fixture.hpp"

#include "tests/support/model_writer.hpp"

#include <map>
#include <utility>

namespace vorel::testsupport {

assets::CollisionItem floorMeshItem(const std::vector<FixtureTriangle>& triangles) {
    assets::CollisionItem item = collisionItem(triangles);
    item.name = "floor";
    using Key = std::pair<Point3, Point3>;
    std::map<Key, std::pair<std::size_t, std::size_t>> edges;  // (from, to) -> (cell, edge)
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        for (std::size_t k = 0; k < 3; ++k) edges[{triangles[t].corners[k], triangles[t].corners[(k + 1) % 3]}] = {t, k};
    }
    std::vector<assets::FloorCell> cells;
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        assets::FloorCell cell;
        cell.inItem = t % 2 == 1;
        cell.triangle = static_cast<std::uint32_t>(t);
        cell.tag = static_cast<std::uint16_t>(t);
        for (std::size_t k = 0; k < 3; ++k) {
            // Triangles wound the same way run along a shared edge in opposite directions, so the
            // neighbour across a to b is the one holding b to a. Corners must match exactly.
            const auto other = edges.find({triangles[t].corners[(k + 1) % 3], triangles[t].corners[k]});
            cell.neighbours[k] = other == edges.end() ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>(other->second.first);
        }
        cells.push_back(cell);
    }
    item.floorGraph = floorGraph(std::move(cells), item.triangles, item.vertices);
    return item;
}

}  // namespace vorel::testsupport
