// Fields derived from pregenerated spawn points: the path a point lies on, the room it is in
// and the floor cell under it.
#include "runtime/traffic/pregen_derive.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/floor_mesh_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/pregen_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::Level;
using vorel::assets::PregenSpawnPoint;
using vorel::assets::PregenSpawns;

// The y coordinate keeps its default. The path is stored as the hash of its name, so a point finds
// its path when a level holds a path with the same name hash.
vorel::assets::PregenSpawnPoint spawnPoint(float x, float z, const std::string& path, float t) {
    PregenSpawnPoint p;
    p.x = x;
    p.z = z;
    p.pathId = vorel::assets::nameHash(path);
    p.pathPosition = t;
    return p;
}

// The points go through the leaf-file writer and the parser, so the derivation gets what a parsed
// file holds, not a structure filled by hand.
PregenSpawns spawnsOf(const std::vector<PregenSpawnPoint>& points) {
    return vorel::assets::parsePregenSpawns(ts::writePregenLeafFile(points, 256, -128, -128),
                                            vorel::assets::PregenSpawnKind::Pedestrians);
}

// Levels take the same round trip through their file form, so their paths carry what parseLevel
// gives them.
Level parsed(const Level& level) { return vorel::assets::parseLevel(ts::levelFile(level)); }

// The level without "Street" comes first, and "Lane" stands before "Street" in the second. The
// right answer is therefore level 1, path 1, and a result left at 0 cannot pass. The point on
// "Nowhere" shows what a failed lookup leaves behind: not on a path, level 0 and a zero direction.
TEST(PregenDerive, SpawnFieldsFindPathDirectionAndRoom) {
    Level first;
    first.paths.push_back(ts::levelPath("Other", {{0, 0, 0}, {0, 0, 10}}));
    Level second;
    second.paths.push_back(ts::levelPath("Lane", {{0, 0, 0}, {0, 0, 5}}));
    second.paths.push_back(ts::levelPath("Street", {{0, 0, 0}, {10, 0, 0}}));
    const Level a = parsed(first), b = parsed(second);
    const PregenSpawns spawns = spawnsOf({spawnPoint(5, 0, "Street", 0.5f), spawnPoint(1, 1, "Nowhere", 0.5f)});
    const std::map<int, StreamRoom> rooms{{3, StreamRoom{{5, 0, 0}, {}}}};
    // The box of room 3 spans x from 0 to 10 and y and z from -5 to 5, so the first point at (5,
    // 0, 0) lies inside it.
    const std::map<int, RoomBox> boxes{{3, RoomBox{{0, -5, -5}, {10, 5, 5}}}};

    const std::vector<PregenSpawnField> fields = deriveSpawnFields(spawns, {&a, &b}, {&rooms, &boxes, 9});
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_TRUE(fields[0].onPath);
    EXPECT_EQ(fields[0].level, 1u);
    EXPECT_EQ(fields[0].path, 1u);
    // A straight two-point path runs along +x everywhere.
    EXPECT_NEAR(fields[0].direction[0], 1, 1e-6);
    EXPECT_NEAR(fields[0].direction[2], 0, 1e-6);
    // The room is checked against the room rule itself, called with the same maps and the same 9,
    // and then against the literal 3, so a rule that changed its answer would show up too.
    EXPECT_EQ(fields[0].room, objectRoomAfterMove(rooms, boxes, 0, 9, {5, 0, 0}));
    EXPECT_EQ(fields[0].room, 3);
    EXPECT_FALSE(fields[1].onPath);
    EXPECT_EQ(fields[1].level, 0u);
    EXPECT_EQ(fields[1].direction, (std::array<float, 3>{0, 0, 0}));

    // Without room maps every point gets what the room rule gives for empty maps.
    const std::vector<PregenSpawnField> bare = deriveSpawnFields(spawns, {&a, &b}, {nullptr, nullptr, 9});
    EXPECT_EQ(bare[0].room, objectRoomAfterMove({}, {}, 0, 9, {5, 0, 0}));

    Level linear;
    // The last argument gives this path a type other than 0. The name still matches the first
    // point, so the lookup succeeds and the type check is what throws.
    linear.paths.push_back(ts::levelPath("Street", {{0, 0, 0}, {10, 0, 0}}, false, 1));
    const Level c = parsed(linear);
    EXPECT_EQ(ts::errorText([&] { deriveSpawnFields(spawns, {&c}, {}); }), "pregen point on a path of type other than 0");
}

// Strictly inside the triangle over x and z, by barycentric weights in double precision.
bool insideOracle(const ts::FixtureTriangle& t, double px, double pz) {
    // d is twice the signed area, and dividing by it makes the weights independent of the winding.
    // For the corners (0,0), (0,1), (1,1) in x and z and the point (0.25, 0.75), d is -1 and the
    // weights are 0.25, 0.5 and 0.25, so the point is inside. On an edge one weight is 0 and the
    // strict comparison says outside.
    const auto& [a, b, c] = t.corners;
    const double d = (b[2] - c[2]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[2] - c[2]);
    const double w0 = ((b[2] - c[2]) * (px - c[0]) + (c[0] - b[0]) * (pz - c[2])) / d;
    const double w1 = ((c[2] - a[2]) * (px - c[0]) + (a[0] - c[0]) * (pz - c[2])) / d;
    return w0 > 0 && w1 > 0 && 1 - w0 - w1 > 0;
}

TEST(PregenDerive, FloorCellsMatchBruteForceSearch) {
    const std::vector<ts::FixtureTriangle> triangles = ts::terrain(0, 0, 1, 40, 40, [](std::uint32_t, std::uint32_t) { return 0.0f; });
    const vorel::assets::CollisionItem item = ts::floorMeshItem(triangles);
    const FloorMesh mesh{&item};
    // The loop below uses a triangle's index as the expected cell number, which needs one cell per
    // triangle.
    ASSERT_EQ(mesh.cellCount(), triangles.size());
    std::mt19937 generator(42);
    // The range runs from -1 to 41 over a terrain built from 0 with 40 steps of 1, so points
    // beside the floor, expected as -1, are drawn as well.
    std::uniform_real_distribution<float> coordinate(-1.0f, 41.0f);
    PregenSpawns spawns;
    std::vector<std::int32_t> expectedCells;
    for (int i = 0; i < 10000; ++i) {
        const std::array<float, 3> p{coordinate(generator), 0.0f, coordinate(generator)};
        int expected = -1;
        // Stopping at the first hit is enough here: the terrain is a single flat layer, so no two
        // triangles strictly hold the same point.
        for (std::size_t k = 0; k < triangles.size(); ++k) {
            if (insideOracle(triangles[k], p[0], p[2])) {
                expected = static_cast<int>(k);
                break;
            }
        }
        ASSERT_EQ(findTrafficFloorCell(mesh, p), expected) << p[0] << ", " << p[2];
        spawns.points.push_back(spawnPoint(p[0], p[2], "a", 0));
        expectedCells.push_back(expected);
    }
    // The derivation for the whole scene returns one cell per point in the order of the points,
    // with -1 where there is none.
    EXPECT_EQ(deriveTrafficFloorCells(spawns, &mesh), expectedCells);
    // Cell 0 is searched like every other cell.
    const std::array<float, 3> inCellZero{0.2f, 0, 0.6f};
    // The oracle confirms first that the point lies in triangle 0, so a change in the terrain's
    // triangle order fails here and not as a search error.
    ASSERT_TRUE(insideOracle(triangles[0], 0.2, 0.6));
    EXPECT_EQ(findTrafficFloorCell(mesh, inCellZero), 0);
}

TEST(PregenDerive, SceneFloorCellsAgreeWithThePointSearch) {
    // A shuffled mesh with a second storey over part of it: where two cells hold a point, the
    // scan order decides, and the scene-wide derivation must decide the same.
    std::vector<ts::FixtureTriangle> triangles = ts::terrain(0, 0, 1, 24, 24, [](std::uint32_t, std::uint32_t) { return 0.0f; });
    const std::vector<ts::FixtureTriangle> upper = ts::terrain(4.5f, 4.5f, 1.5f, 8, 8, [](std::uint32_t, std::uint32_t) { return 3.0f; });
    triangles.insert(triangles.end(), upper.begin(), upper.end());
    // Shuffling mixes the cells of both storeys, so neither storey comes first throughout and the
    // result depends on the scan order.
    std::shuffle(triangles.begin(), triangles.end(), std::mt19937(8));
    const vorel::assets::CollisionItem item = ts::floorMeshItem(triangles);
    const FloorMesh mesh{&item};
    std::mt19937 generator(17);
    std::uniform_real_distribution<float> coordinate(-2.0f, 26.0f);
    std::vector<PregenSpawnPoint> points;
    for (int i = 0; i < 3000; ++i) points.push_back(spawnPoint(coordinate(generator), coordinate(generator), "a", 0));
    // A NaN coordinate makes the oracle's comparisons false, so no triangle holds the point.
    // Converting it to an integer grid index would be undefined behaviour.
    points.push_back(spawnPoint(std::nanf(""), 1, "a", 0));
    points.push_back(spawnPoint(1e30f, 1, "a", 0));  // far beyond the grid: no cast out of range
    // This lies close to the largest float, about 3.4e38, so products formed from it in single
    // precision can overflow to infinity.
    points.push_back(spawnPoint(1, 3e38f, "a", 0));
    PregenSpawns spawns;
    // The points are set directly, not through spawnsOf, so the NaN and the huge values do not
    // depend on the file writer and parser.
    spawns.points = points;
    const std::vector<std::int32_t> cells = deriveTrafficFloorCells(spawns, &mesh);
    int doubled = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::array<float, 3> p{points[i].x, points[i].y, points[i].z};
        ASSERT_EQ(cells[i], findTrafficFloorCell(mesh, p)) << p[0] << ", " << p[2];
        int holders = 0;
        // Counting the triangles that hold a point finds the places where both storeys overlap.
        // Without such points the agreement above would say nothing about the scan order.
        for (std::size_t k = 0; k < triangles.size(); ++k) holders += insideOracle(triangles[k], p[0], p[2]);
        doubled += holders > 1;
    }
    // A lower bound is used because std::shuffle and std::uniform_real_distribution may give other
    // values with another standard library, even from the same seed.
    EXPECT_GT(doubled, 100);
}

TEST(PregenDerive, FloorCellEdgesOneCellMeshAndNoFloor) {
    // The cell (0,0) (0,1) (1,1): edges and corners are outside.
    const vorel::assets::CollisionItem one = ts::floorMeshItem({ts::FixtureTriangle{{{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}}}}});
    const FloorMesh mesh{&one};
    struct Case {
        const char* what;
        std::array<float, 3> p;
        bool inside;
    };
    // The cell is the half of the unit square where z is greater than x. (0.25, 0.75) is inside,
    // (0.5, 0.5) lies on the diagonal, and (0.75, 0.25) is in the other half.
    const Case cases[] = {
        {"inside", {0.25f, 0, 0.75f}, true},
        {"on the first edge", {0, 0, 0.5f}, false},
        {"on the diagonal", {0.5f, 0, 0.5f}, false},
        {"on the top edge", {0.5f, 0, 1}, false},
        {"on a corner", {0, 0, 0}, false},
        {"outside", {0.75f, 0, 0.25f}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(floorCellContains(mesh, 0, c.p), c.inside) << c.what;
        // A one-cell mesh ends its search on cell 0 instead of failing.
        EXPECT_EQ(findTrafficFloorCell(mesh, c.p), c.inside ? 0 : -1) << c.what;
    }

    const PregenSpawns spawns = spawnsOf({spawnPoint(0.25f, 0.75f, "a", 0), spawnPoint(5, 5, "a", 0)});
    EXPECT_EQ(deriveTrafficFloorCells(spawns, nullptr), (std::vector<std::int32_t>{-1, -1}));
    EXPECT_EQ(deriveTrafficFloorCells(spawns, &mesh), (std::vector<std::int32_t>{0, -1}));
    // The same triangle as above, but built by collisionItem instead of floorMeshItem. Its mesh
    // yields -1 even for a point within the triangle, one by one and for the whole scene.
    const vorel::assets::CollisionItem bare = ts::collisionItem({ts::FixtureTriangle{{{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}}}}});
    const FloorMesh noGraph{&bare};
    EXPECT_EQ(deriveTrafficFloorCells(spawns, &noGraph), (std::vector<std::int32_t>{-1, -1}));
    EXPECT_EQ(findTrafficFloorCell(noGraph, {0.25f, 0, 0.75f}), -1);

    // Two cells: whichever end the narrowing favours, both are found.
    const vorel::assets::CollisionItem two = ts::flatFloorMesh(0, 0, 1, 1, 1);
    const FloorMesh pair{&two};
    // The square is split along its diagonal, so the mirrored points (0.2, 0.6) and (0.6, 0.2) lie
    // in different cells.
    ASSERT_EQ(pair.cellCount(), 2u);
    EXPECT_EQ(findTrafficFloorCell(pair, {0.2f, 0, 0.6f}), 0);
    EXPECT_EQ(findTrafficFloorCell(pair, {0.6f, 0, 0.2f}), 1);
}

}  // namespace
