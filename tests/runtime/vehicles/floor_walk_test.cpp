#include "runtime/vehicles/floor_walk.hpp"

#include "tests/support/floor_mesh_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using namespace vorel::runtime;
using vorel::testsupport::flatFloorMesh;
using vorel::testsupport::floorMeshItem;
using vorel::testsupport::terrain;

// Strictly inside in the horizontal plane, by signed areas in double precision.
bool bruteInside(const FloorMesh& mesh, int cell, const VehicleVec3& p) {
    double area[3];
    for (int k = 0; k < 3; ++k) {
        const VehicleVec3 a = mesh.vertex(cell, k), b = mesh.vertex(cell, (k + 1) % 3);
        area[k] = (double{b[2]} - a[2]) * (double{p[0]} - a[0]) - (double{b[0]} - a[0]) * (double{p[2]} - a[2]);
    }
    return area[0] > 0 && area[1] > 0 && area[2] > 0;
}

int bruteCell(const FloorMesh& mesh, const VehicleVec3& p) {
    for (int c = 0; c < static_cast<int>(mesh.cellCount()); ++c) {
        if (bruteInside(mesh, c, p)) return c;
    }
    return -1;
}

TEST(FloorWalk, NeighbourEncoding) {
    const struct {
        std::uint16_t raw;
        int cell;
    } cases[] = {{0, 0}, {5, 5}, {0x7FFF, 32767}, {0x8000, 32768}, {0xFFFC, 65532}, {0xFFFD, -3}, {0xFFFE, -2}, {0xFFFF, -1}};
    for (const auto& c : cases) EXPECT_EQ(floorNeighbour(c.raw), c.cell) << c.raw;
}

TEST(FloorWalk, BorderRules) {
    // One row of four unit squares along x from 0 to 4, z from 0 to 1.
    const auto item = flatFloorMesh(0, 0, 1, 4, 1);
    const FloorMesh mesh{&item};
    const VehicleVec3 from{0.5f, 0, 0.3f};
    const int start = bruteCell(mesh, from);
    ASSERT_GE(start, 0);

    VehicleVec3 same{0.6f, 0, 0.25f};
    EXPECT_EQ(walkFloor(mesh, start, from, same, FloorWalkEdge::Fail), start);

    VehicleVec3 to{6, 0, 0.3f};
    EXPECT_EQ(walkFloor(mesh, start, from, to, FloorWalkEdge::Fail), -1);
    to = {6, 0, 0.3f};
    const int last = walkFloor(mesh, start, from, to, FloorWalkEdge::Stop);
    EXPECT_EQ(last, bruteCell(mesh, {3.9f, 0, 0.3f}));
    EXPECT_EQ(to, (VehicleVec3{6, 0, 0.3f}));
    to = {6, 2, 0.3f};
    EXPECT_EQ(walkFloor(mesh, start, from, to, FloorWalkEdge::Clamp), last);
    // The border edge is x = 4: 3.5 of the 5.5 to go, and 0.999 of that.
    const float u = 3.5f / 5.5f * 0.999f;
    EXPECT_NEAR(to[0], 0.5f + 5.5f * u, 1e-4f);
    EXPECT_NEAR(to[1], 2 * u, 1e-4f);
    EXPECT_NEAR(to[2], 0.3f, 1e-6f);
    EXPECT_TRUE(bruteInside(mesh, last, to));

    // Leaving over the z border.
    to = {0.5f, 0, -3};
    EXPECT_EQ(walkFloor(mesh, start, from, to, FloorWalkEdge::Fail), -1);
    EXPECT_EQ(walkFloor(mesh, -1, from, to, FloorWalkEdge::Stop), -1);
}

TEST(FloorWalk, WalkBoundIsThirtyCells) {
    // 40 squares in a row; along z = 0.3 the walk meets both cells of every square, starting
    // in cell 1: cell 30 is the thirtieth it looks at, cell 31 is beyond the bound.
    const auto item = flatFloorMesh(0, 0, 1, 40, 1);
    const FloorMesh mesh{&item};
    const VehicleVec3 from{0.5f, 0, 0.3f};
    ASSERT_EQ(bruteCell(mesh, from), 1);
    VehicleVec3 near{15.2f, 0, 0.3f};
    ASSERT_EQ(bruteCell(mesh, near), 30);
    EXPECT_EQ(walkFloor(mesh, 1, from, near, FloorWalkEdge::Fail), 30);
    VehicleVec3 far{15.4f, 0, 0.3f};
    ASSERT_EQ(bruteCell(mesh, far), 31);
    EXPECT_EQ(walkFloor(mesh, 1, from, far, FloorWalkEdge::Stop), -1);
}

TEST(FloorWalk, AgreesWithBruteForceOnRandomPoints) {
    const auto item = floorMeshItem(terrain(-20, -20, 1, 40, 40, [](std::uint32_t x, std::uint32_t z) {
        return std::sin(0.3f * static_cast<float>(x)) + 0.2f * static_cast<float>(z % 3);
    }));
    const FloorMesh mesh{&item};
    ASSERT_EQ(mesh.cellCount(), 3200u);
    std::mt19937 random(31);
    std::uniform_real_distribution<float> coordinate(-21, 21), offset(-3.5f, 3.5f);
    int found = 0;
    for (int n = 0; n < 10000; ++n) {
        const VehicleVec3 p{coordinate(random), coordinate(random) * 0.1f, coordinate(random)};
        const int expected = bruteCell(mesh, p);
        found += expected >= 0;
        ASSERT_EQ(locateFloorCell(mesh, p), expected) << p[0] << " " << p[2];
        if (expected >= 0) {
            EXPECT_TRUE(insideFloorCell(mesh, expected, p));
            EXPECT_FALSE(insideFloorCell(mesh, (expected + 7) % 3200, p));
        }
        // A walk from a cell up to a few units away.
        const VehicleVec3 from{p[0] + offset(random), 0, p[2] + offset(random)};
        const int start = bruteCell(mesh, from);
        if (start < 0) continue;
        VehicleVec3 to = p;
        EXPECT_EQ(walkFloor(mesh, start, from, to, FloorWalkEdge::Fail), expected) << n;
    }
    EXPECT_GT(found, 8000);
}

// Inside or on an edge in the horizontal plane, in double precision.
bool bruteOnOrInside(const FloorMesh& mesh, int cell, const VehicleVec3& p) {
    for (int k = 0; k < 3; ++k) {
        const VehicleVec3 a = mesh.vertex(cell, k), b = mesh.vertex(cell, (k + 1) % 3);
        if ((double{b[2]} - a[2]) * (double{p[0]} - a[0]) - (double{b[0]} - a[0]) * (double{p[2]} - a[2]) < 0) return false;
    }
    return true;
}

TEST(FloorWalk, LocateFindsCellZero) {
    const auto item = flatFloorMesh(0, 0, 1, 6, 6);
    const FloorMesh mesh{&item};
    // Cell 0 is the first triangle of square (0, 0): corners (0,0), (0,1), (1,1).
    const VehicleVec3 inZero{0.2f, 0, 0.7f};
    ASSERT_TRUE(bruteInside(mesh, 0, inZero));
    EXPECT_EQ(locateFloorCell(mesh, inZero), 0);
    EXPECT_EQ(locateFloorCell(FloorMesh{}, inZero), -1);
}

// Mend: a point exactly on an edge or a corner lies strictly inside no cell and was found in
// none, so a body resting there was located afresh every step and never moved; it is found
// in a cell it bounds, and a tracker keeps that cell while the body rests there.
TEST(FloorWalk, APointOnAnEdgeOrCornerIsFoundInACellItBounds) {
    const auto item = flatFloorMesh(0, 0, 1, 6, 6);
    const FloorMesh mesh{&item};
    const struct {
        const char* what;
        VehicleVec3 point;
    } cases[] = {
        {"shared diagonal", {0.5f, 0, 0.5f}},
        {"grid line", {2, 0, 2.5f}},
        {"inner corner", {2, 0, 2}},
        {"border edge", {0, 0, 3.5f}},
        {"border corner", {6, 0, 6}},
    };
    for (const auto& c : cases) {
        for (int cell = 0; cell < static_cast<int>(mesh.cellCount()); ++cell) {
            EXPECT_FALSE(insideFloorCell(mesh, cell, c.point)) << c.what;  // edges stay outside the strict test
        }
        const int found = locateFloorCell(mesh, c.point);
        ASSERT_GE(found, 0) << c.what;
        EXPECT_TRUE(bruteOnOrInside(mesh, found, c.point)) << c.what << " in cell " << found;
        FloorTracker tracker;
        for (int step = 0; step < 4; ++step) {
            trackFloorCell(mesh, tracker, {c.point[0], 0.1f * static_cast<float>(step), c.point[2]});
            EXPECT_GE(tracker.cell, 0) << c.what << " at rest, step " << step;
        }
    }
    // Beside the mesh there is still no cell.
    EXPECT_EQ(locateFloorCell(mesh, {-0.5f, 0, 1}), -1);
    EXPECT_EQ(locateFloorCell(mesh, {6.5f, 0, 6}), -1);
}

TEST(FloorWalk, TrackerFollowsAndLosesTheBody) {
    const auto item = flatFloorMesh(0, 0, 1, 6, 6);
    const FloorMesh mesh{&item};
    FloorTracker tracker;
    trackFloorCell(mesh, tracker, {0.3f, 0, 0.6f});
    EXPECT_EQ(tracker.cell, bruteCell(mesh, {0.3f, 0, 0.6f}));
    trackFloorCell(mesh, tracker, {3.3f, 0, 2.6f});
    EXPECT_EQ(tracker.cell, bruteCell(mesh, {3.3f, 0, 2.6f}));
    trackFloorCell(mesh, tracker, {9, 0, 2.6f});
    EXPECT_EQ(tracker.cell, -1);
    trackFloorCell(mesh, tracker, {5.5f, 0, 5.2f});
    EXPECT_EQ(tracker.cell, bruteCell(mesh, {5.5f, 0, 5.2f}));
}

TEST(FloorWalk, RayAlongTheFloor) {
    // A slope rising 0.5 per unit of x.
    const auto item = floorMeshItem(terrain(0, 0, 1, 8, 2, [](std::uint32_t x, std::uint32_t) { return 0.5f * static_cast<float>(x); }));
    const FloorMesh mesh{&item};
    const VehicleVec3 from{0.5f, 3, 0.3f};
    const int cell = bruteCell(mesh, from);
    // Straight down: meets the slope at y = 0.25 after 2.75 of 4.
    FloorRayHit hit = floorRay(mesh, cell, from, {0, -1, 0}, 4);
    ASSERT_TRUE(hit.hit);
    EXPECT_NEAR(hit.fraction, 2.75f / 4, 1e-5f);
    EXPECT_NEAR(hit.point[1], 0.25f, 1e-5f);
    // Along x at height 3: meets the slope at x = 6 in another cell.
    hit = floorRay(mesh, cell, from, {1, 0, 0}, 7);
    ASSERT_TRUE(hit.hit);
    EXPECT_NEAR(hit.point[0], 6, 1e-4f);
    EXPECT_TRUE(bruteInside(mesh, hit.cell, {5.9f, 0, 0.3f}) || bruteInside(mesh, hit.cell, {6.1f, 0, 0.3f}));
    // Too short, below the plane, off the mesh, or lost.
    EXPECT_FALSE(floorRay(mesh, cell, from, {0, -1, 0}, 2).hit);
    EXPECT_FALSE(floorRay(mesh, cell, {0.5f, 0, 0.3f}, {0, -1, 0}, 4).hit);
    EXPECT_FALSE(floorRay(mesh, cell, from, {-1, 0, 0}, 7).hit);
    EXPECT_FALSE(floorRay(mesh, -1, from, {0, -1, 0}, 4).hit);
}

TEST(FloorWalk, CellsWithinAndProjection) {
    const auto item = flatFloorMesh(0, 0, 1, 6, 6);
    const FloorMesh mesh{&item};
    const VehicleVec3 p{2.5f, 0, 2.2f};
    const int start = bruteCell(mesh, p);
    EXPECT_EQ(floorCellsWithin(mesh, 0, p, start), std::vector<int>{start});
    // Radius 0.6: every cell with a point within 0.6 of p, brute force over corners and edges.
    const std::vector<int> near = floorCellsWithin(mesh, 0.6f, p, start);
    EXPECT_EQ(near.front(), start);
    for (int c = 0; c < 72; ++c) {
        bool close = false;
        for (int k = 0; k < 3 && !close; ++k) {
            const VehicleVec3 a = mesh.vertex(c, k), b = mesh.vertex(c, (k + 1) % 3);
            for (int s = 0; s <= 100 && !close; ++s) {
                const float f = static_cast<float>(s) / 100;
                const float x = a[0] + (b[0] - a[0]) * f - p[0], z = a[2] + (b[2] - a[2]) * f - p[2];
                close = x * x + z * z < 0.36f;
            }
        }
        close = close || c == start;
        EXPECT_EQ(std::find(near.begin(), near.end(), c) != near.end(), close) << c;
    }
    const struct {
        VehicleVec3 n;
        std::pair<int, int> axes;
    } cases[] = {{{0, 0, 1}, {0, 1}}, {{0, 0, -1}, {1, 0}}, {{1, 0, 0}, {1, 2}}, {{-1, 0, 0}, {2, 1}},
                 {{0, 1, 0}, {2, 0}}, {{0, -1, 0}, {0, 2}}, {{0.6f, 0.6f, 0}, {2, 0}}, {{0.6f, 0, 0.6f}, {1, 2}}};
    for (const auto& c : cases) EXPECT_EQ(floorProjectionAxes(c.n), c.axes) << c.n[0] << c.n[1] << c.n[2];
    // An upward triangle projected on (z, x): inside, on an edge (inside), outside.
    const VehicleVec3 a{0, 0, 0}, b{0, 0, 1}, c{1, 0, 1};
    EXPECT_TRUE(floorProjectedContains(a, b, c, {0.2f, 0, 0.7f}, {2, 0}));
    EXPECT_TRUE(floorProjectedContains(a, b, c, {0.5f, 0, 0.5f}, {2, 0}));
    EXPECT_FALSE(floorProjectedContains(a, b, c, {0.7f, 0, 0.2f}, {2, 0}));
}

TEST(FloorWalk, AnEdgeWithoutHorizontalLengthIsNeverNear) {
    const struct {
        const char* what;
        VehicleVec3 a, b, p;
        float radius;
        bool near;
    } cases[] = {
        {"one point, p on it", {1, 0, 1}, {1, 0, 1}, {1, 0, 1}, 1, false},
        {"one point, p beside it", {1, 0, 1}, {1, 0, 1}, {1.1f, 0, 1}, 1, false},
        {"vertical edge, p beside it", {1, 0, 1}, {1, -2, 1}, {1.1f, -1, 1}, 1, false},
        {"edge, foot on it", {0, 0, 0}, {2, 0, 0}, {1, 0, 0.5f}, 1, true},
        {"edge, end within reach", {0, 0, 0}, {2, 0, 0}, {2.3f, 0, 0.2f}, 0.5f, true},
        {"edge, past its end", {0, 0, 0}, {2, 0, 0}, {2.6f, 0, 0.2f}, 0.5f, false},
        {"edge, too far across", {0, 0, 0}, {2, 0, 0}, {1, 0, 0.6f}, 0.5f, false},
    };
    for (const auto& c : cases) EXPECT_EQ(floorEdgeNear(c.a, c.b, c.p, c.radius), c.near) << c.what;

    // Two wall squares side by side along z, joined by their vertical edge at z = 1: the flood
    // from the first never crosses that edge, however close the point.
    std::vector<vorel::testsupport::FixtureTriangle> triangles = vorel::testsupport::wall(1, 0, 1, 1, -1, 0);
    const auto second = vorel::testsupport::wall(1, 1, 1, 2, -1, 0);
    triangles.insert(triangles.end(), second.begin(), second.end());
    const auto item = floorMeshItem(triangles);
    const FloorMesh mesh{&item};
    int start = -1, across = -1;
    for (int c = 0; c < 2 && across < 0; ++c) {
        for (int k = 0; k < 3; ++k) {
            const VehicleVec3 a = mesh.vertex(c, k), b = mesh.vertex(c, (k + 1) % 3);
            if (a[0] == b[0] && a[2] == b[2] && floorNeighbourOf(mesh, c, k) >= 2) {
                start = c;
                across = floorNeighbourOf(mesh, c, k);
            }
        }
    }
    ASSERT_GE(across, 2) << "the fixture joins the walls by their vertical edge";
    const std::vector<int> near = floorCellsWithin(mesh, 0.3f, {1, -0.5f, 1.1f}, start);
    EXPECT_EQ(std::count_if(near.begin(), near.end(), [](int c) { return c >= 2; }), 0);
}

TEST(FloorWalk, SecondCellFindsASteepWallUnderThePoint) {
    // A floor square with a wall square standing on its +x edge, joined along that edge.
    std::vector<vorel::testsupport::FixtureTriangle> triangles = terrain(0, 0, 1, 1, 1, [](std::uint32_t, std::uint32_t) { return 0.0f; });
    const auto wall = vorel::testsupport::quad({1, 0, 0}, {1, 0, 1}, {1, -1, 1}, {1, -1, 0});
    triangles.insert(triangles.end(), wall.begin(), wall.end());
    auto item = floorMeshItem(triangles);
    const FloorMesh mesh{&item};
    const VehicleVec3 p{0.95f, -0.5f, 0.5f};
    const int floorCell = bruteCell(mesh, {0.95f, 0, 0.2f});
    ASSERT_EQ(floorCell, 1);
    EXPECT_GE(secondFloorCell(mesh, p, floorCell), 2);
    item.triangles[2].surface = '$';
    item.floorGraph->triangles[2].surface = '$';
    item.triangles[3].surface = '$';
    item.floorGraph->triangles[3].surface = '$';
    EXPECT_EQ(secondFloorCell(mesh, p, floorCell), -1);
}

}  // namespace
