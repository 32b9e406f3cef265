#include "runtime/vehicles/vehicle_sphere_sweep.hpp"

#include "tests/support/floor_mesh_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace vorel::runtime;
using vorel::testsupport::floorMeshItem;

using D3 = std::array<double, 3>;

D3 d3(const VehicleVec3& v) { return {v[0], v[1], v[2]}; }
D3 minus(const D3& a, const D3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dotd(const D3& a, const D3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Squared distance from p to the triangle, by the closest-point regions in double.
double triangleDistanceSquared(const D3& p, const D3& a, const D3& b, const D3& c) {
    const D3 ab = minus(b, a), ac = minus(c, a), ap = minus(p, a);
    const double d1 = dotd(ab, ap), d2 = dotd(ac, ap);
    D3 q = a;
    const auto at = [&](double v, double w) { return D3{a[0] + ab[0] * v + ac[0] * w, a[1] + ab[1] * v + ac[1] * w, a[2] + ab[2] * v + ac[2] * w}; };
    const D3 bp = minus(p, b), cp = minus(p, c);
    const double d3v = dotd(ab, bp), d4 = dotd(ac, bp), d5 = dotd(ab, cp), d6 = dotd(ac, cp);
    const double va = d3v * d6 - d5 * d4, vb = d5 * d2 - d1 * d6, vc = d1 * d4 - d3v * d2;
    if (d1 <= 0 && d2 <= 0) {
        q = a;
    } else if (d3v >= 0 && d4 <= d3v) {
        q = b;
    } else if (vc <= 0 && d1 >= 0 && d3v <= 0) {
        q = at(d1 / (d1 - d3v), 0);
    } else if (d6 >= 0 && d5 <= d6) {
        q = c;
    } else if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        q = at(0, d2 / (d2 - d6));
    } else if (va <= 0 && (d4 - d3v) >= 0 && (d5 - d6) >= 0) {
        const double w = (d4 - d3v) / ((d4 - d3v) + (d5 - d6));
        q = {b[0] + (c[0] - b[0]) * w, b[1] + (c[1] - b[1]) * w, b[2] + (c[2] - b[2]) * w};
    } else {
        const double denom = 1 / (va + vb + vc);
        q = at(vb * denom, vc * denom);
    }
    const D3 d = minus(p, q);
    return dotd(d, d);
}

TEST(VehicleSpheres, BuildsTheGrid) {
    VehicleCollisionSpheres s = buildVehicleSpheres({-1, -0.5f, -2}, {1, 0.5f, 2}, {1, 1, 1}, 0.3f, false);
    ASSERT_EQ(s.centres.size(), 2u);
    EXPECT_EQ(s.centres[0], (VehicleVec3{-1 + 0.3f, -0.5f + 0.3f, 2 - 0.3f}));
    EXPECT_EQ(s.radii[0], 0.3f);
    EXPECT_EQ(s.centres[1], (VehicleVec3{0, 0.18f, 0}));
    EXPECT_EQ(s.radii[1], 0.2f);
    EXPECT_NEAR(s.boundingRadius, std::sqrt(1 + 0.25f + 4), 1e-6f);

    s = buildVehicleSpheres({-1, -0.5f, -2}, {1, 0.5f, 2}, {2, 1, 3}, 0.25f, true);
    ASSERT_EQ(s.centres.size(), 9u);
    // Index counts.x * n + k: x spacing 1.5, z spacing 1.75 from the front.
    EXPECT_EQ(s.centres[3], (VehicleVec3{-0.75f + 1.5f, -0.25f, 1.75f - 1.75f}));
    EXPECT_EQ(s.centres[6], (VehicleVec3{-0.75f, 0.1f, 1.3f}));
    EXPECT_EQ(s.radii[7], 0.7f);
    // A product of 2.5 makes two grid spheres.
    EXPECT_EQ(buildVehicleSpheres({-1, -1, -1}, {1, 1, 1}, {2.5f, 1, 1}, 0.2f, false).centres.size(), 3u);
}

// A record's counts whose product is below zero make no grid spheres, only the fixed ones: the
// sphere count would otherwise come out below one, and the fixed sphere would be written before
// the start of the list.
TEST(VehicleSpheres, CountsBelowZeroMakeNoGridSpheres) {
    const struct {
        VehicleVec3 counts;
        bool extra;
    } cases[] = {
        {{-1, 1, 1}, false}, {{-2, 1, 1}, false}, {{2, -3, 1}, false}, {{-1, -1, -1}, false},
        {{-1, 1, 1}, true},  {{-5, 1, 1}, true},  {{1, 1, -1e30f}, true},
    };
    for (const auto& c : cases) {
        const VehicleCollisionSpheres s = buildVehicleSpheres({-1, -0.5f, -2}, {1, 0.5f, 2}, c.counts, 0.3f, c.extra);
        const std::size_t total = c.extra ? 3 : 1;
        ASSERT_EQ(s.centres.size(), total) << c.counts[0] << " " << c.counts[1] << " " << c.counts[2];
        ASSERT_EQ(s.radii.size(), total);
        EXPECT_EQ(s.centres[total - 1], (VehicleVec3{0, 0.18f, 0}));
        EXPECT_EQ(s.radii[total - 1], 0.2f);
        if (c.extra) {
            EXPECT_EQ(s.centres[0], (VehicleVec3{-0.75f, 0.1f, 1.3f}));
            EXPECT_EQ(s.centres[1], (VehicleVec3{0.75f, 0.1f, 1.3f}));
            EXPECT_EQ(s.radii[0], 0.7f);
        }
    }
}

// A wall square x = 0, y 0..2, z -1..1, facing -x, as a one-quad floor mesh.
vorel::assets::CollisionItem wallMesh() {
    return floorMeshItem(vorel::testsupport::wall(0, 1, 0, -1, 0, 2));
}

TEST(VehicleSpheres, TouchingAndMovingAway) {
    const auto item = wallMesh();
    const FloorMesh mesh{&item};
    ASSERT_NEAR(mesh.triangle(0).normal[0], -1, 1e-6f);
    FloorContacts contacts;
    // Overlapping by 0.25: a contact now, depth capped at 0.1.
    EXPECT_TRUE(sweepSphereAgainstCell(mesh, 0, 0.5f, 1.0f / 30, {-0.25f, 1.2f, 0.3f}, {1, 0, 0}, contacts));
    ASSERT_EQ(contacts.list.size(), 1u);
    EXPECT_EQ(contacts.list[0].fraction, 0);
    EXPECT_LE(contacts.list[0].depth, 0.1f);
    EXPECT_NEAR(contacts.list[0].normal[0], -1, 1e-6f);
    // Overlapping by 0.05: the depth itself.
    contacts = {};
    EXPECT_TRUE(sweepSphereAgainstCell(mesh, 0, 0.5f, 1.0f / 30, {-0.45f, 0.8f, 0.3f}, {1, 0, 0}, contacts));
    EXPECT_NEAR(contacts.list[0].depth, 0.05f, 1e-6f);
    // Moving away from the plane: never, even overlapping.
    contacts = {};
    EXPECT_FALSE(sweepSphereAgainstCell(mesh, 0, 0.5f, 1.0f / 30, {-0.25f, 1.2f, 0.3f}, {-1, 0, 0}, contacts));
    EXPECT_TRUE(contacts.list.empty());
}

// A centre lying on the wall has no direction to be pushed along: no contact, rather than one
// whose normal is 0 divided by 0 and would carry NaN into the body's impulses.
TEST(VehicleSpheres, ACentreOnTheWallMakesNoContact) {
    const auto item = wallMesh();
    const FloorMesh mesh{&item};
    for (const VehicleVec3& centre : {VehicleVec3{0, 1, 0.3f}, VehicleVec3{0, 0.5f, -0.6f}, VehicleVec3{0, 1.7f, 0.8f}}) {
        for (int cell = 0; cell < 2; ++cell) {
            FloorContacts contacts;
            EXPECT_FALSE(sweepSphereAgainstCell(mesh, cell, 0.5f, 1.0f / 30, centre, {1, 0, 0}, contacts))
                << centre[1] << " " << centre[2] << " cell " << cell;
            EXPECT_TRUE(contacts.list.empty());
        }
    }
}

TEST(VehicleSpheres, SweptFractionsMatchFineSampling) {
    // The wall's two cells are swept together, as a body sweeps every listed cell. Each
    // sphere is aimed to touch the wall's face at a chosen fraction t0, away from its outer
    // edges; fine sampling of the distance to both triangles checks the aim.
    const auto item = wallMesh();
    const FloorMesh mesh{&item};
    std::mt19937 random(113);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int n = 0; n < 1000; ++n) {
        const float r = 0.1f + 0.5f * unit(random);
        const float reach = 0.3f + 4.6f * unit(random);  // up to 4.9 units per step
        VehicleVec3 d{0.3f + unit(random), unit(random) - 0.5f, unit(random) - 0.5f};
        d = scale(d, reach / std::sqrt(dot(d, d)));
        const float t0 = 0.02f + 0.96f * unit(random);
        const VehicleVec3 touch{-r, r + (2 - 2 * r) * unit(random), -1 + r + (2 - 2 * r) * unit(random)};
        const VehicleVec3 p = sub(touch, scale(d, t0));
        const float dt = 1.0f / 30;
        double first = -1;
        for (int k = 0; k <= 10000 && first < 0; ++k) {
            const double t = k / 10000.0;
            const D3 centre{p[0] + d[0] * t, p[1] + d[1] * t, p[2] + d[2] * t};
            for (int cell = 0; cell < 2; ++cell) {
                if (triangleDistanceSquared(centre, d3(mesh.vertex(cell, 0)), d3(mesh.vertex(cell, 1)),
                                            d3(mesh.vertex(cell, 2))) <= double{r} * r) {
                    first = t;
                }
            }
        }
        ASSERT_NEAR(first, t0, 2e-4) << n;
        FloorContacts contacts;
        for (int cell = 0; cell < 2; ++cell) sweepSphereAgainstCell(mesh, cell, r, dt, p, scale(d, 1 / dt), contacts);
        ASSERT_FALSE(contacts.list.empty()) << n;
        EXPECT_NEAR(contacts.earliest, first, 1e-3) << n;
        EXPECT_NEAR(contacts.list[0].point[0], 0, 1e-5f);
    }
}

TEST(VehicleSpheres, WallEdgesNearAPoint) {
    // Two rows of four squares; the edge of cell 1 along x = 1 ... marked as a driven wall.
    auto item = vorel::testsupport::flatFloorMesh(0, 0, 1, 4, 2);
    const FloorMesh mesh{&item};
    const int c = locateFloorCell(mesh, {0.8f, 0, 0.2f});
    ASSERT_EQ(c, 1);
    // Cell 1 has corners (0,0), (1,1), (1,0): edge 1 runs (1,1) -> (1,0).
    auto& cell = item.floorGraph->cells[1];
    ASSERT_GE(floorNeighbourOf(mesh, 1, 1), 0);
    cell.edgeFlags = vorel::testsupport::kFloorDrivenWall << 1;
    cell.tag = 5;
    WallEdgeCells walls = findWallEdgeCells(mesh, {0.8f, 0, 0.5f}, 0.5f, 1, 2);
    EXPECT_EQ(walls.cells, std::vector<int>{5});
    EXPECT_EQ(walls.maskOf(1), 2);
    // Not for vehicles nobody drives unless marked for them, not when out of reach, nor
    // when 5 above the point.
    EXPECT_TRUE(findWallEdgeCells(mesh, {0.8f, 0, 0.5f}, 0.5f, 1, 16).cells.empty());
    cell.edgeFlags = vorel::testsupport::kFloorUndrivenWall << 1;
    EXPECT_EQ(findWallEdgeCells(mesh, {0.8f, 0, 0.5f}, 0.5f, 1, 16).cells, std::vector<int>{5});
    cell.edgeFlags = vorel::testsupport::kFloorDrivenWall << 1;
    EXPECT_TRUE(findWallEdgeCells(mesh, {0.3f, 0, 0.1f}, 0.2f, 1, 2).cells.empty());
    EXPECT_TRUE(findWallEdgeCells(mesh, {0.8f, -5, 0.5f}, 0.5f, 1, 2).cells.empty());
    // A linked cell the mesh does not hold is passed over.
    cell.tag = 999;
    walls = findWallEdgeCells(mesh, {0.8f, 0, 0.5f}, 0.5f, 1, 2);
    EXPECT_TRUE(walls.cells.empty());
}

TEST(VehicleSpheres, BodySweepStopsAtFiveUnits) {
    // A floor with a wall cell: sweeping a body towards it finds the wall by its linked cell.
    std::vector<vorel::testsupport::FixtureTriangle> triangles =
        vorel::testsupport::terrain(0, 0, 2, 4, 1, [](std::uint32_t, std::uint32_t) { return 0.0f; });
    const auto wall = vorel::testsupport::wall(8, 2, 8, 0, 0, 2);
    triangles.insert(triangles.end(), wall.begin(), wall.end());
    auto item = floorMeshItem(triangles);
    const FloorMesh mesh{&item};
    // Last floor cell 7 (corners (6,0), (8,2), (8,0)): edge 1 lies on x = 8.
    item.floorGraph->cells[7].edgeFlags = vorel::testsupport::kFloorDrivenWall << 1;
    item.floorGraph->cells[7].tag = 9;
    const VehicleCollisionSpheres spheres = buildVehicleSpheres({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, {1, 1, 1}, 0.5f, false);
    VehicleRigidBody body;
    body.position = {6.5f, 0.5f, 0.6f};
    FloorTracker tracker;
    trackFloorCell(mesh, tracker, body.position);
    ASSERT_GE(tracker.cell, 0);
    for (const auto& [speed, found] : {std::pair{45.0f, true}, std::pair{149.0f, true}, std::pair{150.0f, false}}) {
        body.velocity = {speed, 0, 0};
        FloorContacts contacts;
        sweepVehicleSpheres(mesh, tracker, body, spheres, true, 1.0f / 30, contacts);
        EXPECT_EQ(!contacts.list.empty(), found) << speed;
        if (found) {
            EXPECT_NEAR(contacts.list[0].normal[0], -1, 1e-5f);
        }
    }
    body.velocity = {45, 0, 0};
    FloorContacts contacts;
    sweepVehicleSpheres(mesh, tracker, body, spheres, false, 1.0f / 30, contacts);
    EXPECT_TRUE(contacts.list.empty());
}

}  // namespace
