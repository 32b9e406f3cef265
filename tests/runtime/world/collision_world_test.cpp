#include "runtime/world/collision_world.hpp"

#include "tests/support/collision_fixture.hpp"
#include "tests/support/matrix_oracle.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using vorel::assets::CollisionItem;
using vorel::assets::CollisionTriangle;
using vorel::assets::ObjectCollision;
using vorel::assets::PlacedObjectState;
using vorel::runtime::CollisionLayer;
using vorel::runtime::CollisionVec3;
using vorel::runtime::CollisionWorld;
using vorel::runtime::GroundProbe;
using vorel::runtime::PlayerBox;
using vorel::testsupport::collisionItem;
using vorel::testsupport::FixtureTriangle;
using vorel::testsupport::terrain;
using vorel::testsupport::translation;
using vorel::testsupport::turnY;
using vorel::testsupport::wall;

using Matrix = std::array<float, 16>;

// The level's own geometry as the session adds it: layer 1, no owner.
CollisionWorld::Entry levelEntry(CollisionItem item) {
    CollisionWorld::Entry entry;
    entry.item = std::move(item);
    entry.layer = 1;
    entry.defaultEnabled = true;
    return entry;
}

ObjectCollision meshObject(const std::string& name, CollisionItem item, const Matrix& matrix, bool on = true) {
    ObjectCollision object;
    object.name = name;
    object.enabledByDefault = on;
    object.matrix = matrix;
    object.item = std::make_shared<const CollisionItem>(std::move(item));
    return object;
}

ObjectCollision boxObject(const std::string& name, const Matrix& matrix, CollisionVec3 centre, CollisionVec3 half,
                          bool on = true) {
    ObjectCollision object;
    object.name = name;
    object.enabledByDefault = on;
    object.matrix = matrix;
    object.centre = centre;
    object.halfExtent = half;
    return object;
}

// The point under the matrix, worked out in double by the textbook product.
CollisionVec3 oraclePoint(const Matrix& m, const CollisionVec3& p) {
    const auto rows = vorel::testsupport::rowsOf(m);
    CollisionVec3 out;
    for (int i = 0; i < 3; ++i) {
        out[i] = static_cast<float>(rows[i][0] * p[0] + rows[i][1] * p[1] + rows[i][2] * p[2] + rows[i][3]);
    }
    return out;
}

std::vector<FixtureTriangle> flatFloor(float y, float half, std::uint8_t surface = 0) {
    auto out = terrain(-half, -half, 2 * half, 1, 1, [&](std::uint32_t, std::uint32_t) { return y; });
    for (auto& t : out) t.surface = surface;
    return out;
}

// ---------------------------------------------------------------------------------------
// Building and moving entries

TEST(CollisionWorldEntries, BoxObjectBecomesOneLeafOfTwelveTriangles) {
    CollisionWorld world;
    const Matrix m = turnY(0.5f, 3, 1, -2);
    world.addObject(boxObject("Crate.Lid", m, {0.5f, 1, 0}, {1, 2, 0.25f}, false));
    ASSERT_EQ(world.entries.size(), 1u);
    const CollisionWorld::Entry& e = world.entries[0];
    EXPECT_EQ(e.owner, "crate.lid");
    EXPECT_EQ(e.layer, 6u);
    EXPECT_TRUE(e.isBox);
    EXPECT_FALSE(e.defaultEnabled);
    EXPECT_TRUE(e.enabled);
    EXPECT_EQ(e.matrix, m);
    EXPECT_EQ(e.source, nullptr);
    EXPECT_EQ(e.item.name, "Box");
    ASSERT_EQ(e.item.vertices.size(), 24u);
    ASSERT_EQ(e.item.triangles.size(), 12u);
    ASSERT_EQ(e.item.nodes.size(), 1u);
    EXPECT_EQ(e.item.nodes[0].word, 25u);
    EXPECT_EQ(world.triangleCount(), 12u);

    CollisionVec3 low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
    for (int k = 0; k < 8; ++k) {
        const CollisionVec3 local{k & 1 ? 1.5f : -0.5f, k & 2 ? 3.0f : -1.0f, k & 4 ? 0.25f : -0.25f};
        const CollisionVec3 want = oraclePoint(m, local);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(e.item.vertices[3 * k + i], want[i], 1e-5) << "corner " << k;
            low[i] = std::min(low[i], want[i]);
            high[i] = std::max(high[i], want[i]);
        }
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(e.item.nodes[0].centre[i], (low[i] + high[i]) / 2, 1e-5);
        EXPECT_NEAR(e.item.nodes[0].halfExtent[i], (high[i] - low[i]) / 2, 1e-5);
    }
    // Every face is outward: its normal is the unit cross product of its corners, and the
    // box's centre lies behind it.
    const CollisionVec3 centre = oraclePoint(m, {0.5f, 1, 0});
    for (const CollisionTriangle& t : e.item.triangles) {
        EXPECT_EQ(t.surface, 0);
        const float* p0 = &e.item.vertices[3 * t.corners[0]];
        const float* p1 = &e.item.vertices[3 * t.corners[1]];
        const float* p2 = &e.item.vertices[3 * t.corners[2]];
        const double a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const double b[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(t.normal[i], n[i] / length, 1e-5);
        EXPECT_FLOAT_EQ(t.distance, t.normal[0] * p0[0] + t.normal[1] * p0[1] + t.normal[2] * p0[2]);
        EXPECT_LT(t.normal[0] * centre[0] + t.normal[1] * centre[1] + t.normal[2] * centre[2], t.distance);
    }
}

TEST(CollisionWorldEntries, MeshObjectIsMovedIntoTheWorldAndSharesItsSource) {
    CollisionItem source = collisionItem(wall(0, 0, 0, 4, 0, 2));
    const auto shared = std::make_shared<const CollisionItem>(source);
    ObjectCollision object = meshObject("Gate", {}, {});
    object.item = shared;
    // A turn and a uniform scale of 2: normals are turned and scaled, not renormalised.
    Matrix m = turnY(0.7f, 1, 2, 3);
    for (int i = 0; i < 12; ++i) m[i] *= 2;
    object.matrix = m;
    object.kind = 0x22;

    CollisionWorld world;
    world.addObject(object);
    const CollisionWorld::Entry& e = world.entries[0];
    EXPECT_FALSE(e.isBox);
    EXPECT_EQ(e.source, shared);
    EXPECT_EQ(e.layer, 0x22u);
    EXPECT_EQ(e.matrix, Matrix{});
    EXPECT_EQ(e.boxHalf, CollisionVec3{});
    ASSERT_EQ(e.item.vertices.size(), source.vertices.size());
    for (std::size_t v = 0; v < source.vertices.size(); v += 3) {
        const CollisionVec3 want = oraclePoint(m, {source.vertices[v], source.vertices[v + 1], source.vertices[v + 2]});
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(e.item.vertices[v + i], want[i], 1e-5);
    }
    for (std::size_t t = 0; t < source.triangles.size(); ++t) {
        const auto& n = e.item.triangles[t].normal;
        EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 2.0, 1e-5);
        const float* p0 = &e.item.vertices[3 * e.item.triangles[t].corners[0]];
        EXPECT_FLOAT_EQ(e.item.triangles[t].distance, n[0] * p0[0] + n[1] * p0[1] + n[2] * p0[2]);
    }
    // The moved root node encloses the turned box: per axis the sum of |M| times the halves.
    const auto& root = source.nodes[0];
    for (int i = 0; i < 3; ++i) {
        const float want = std::fabs(m[i]) * root.halfExtent[0] + std::fabs(m[4 + i]) * root.halfExtent[1] +
                           std::fabs(m[8 + i]) * root.halfExtent[2];
        EXPECT_FLOAT_EQ(e.item.nodes[0].halfExtent[i], want);
    }
}

TEST(CollisionWorldEntries, MoveObjectMatchesTheStoredOwnerByteForByte) {
    CollisionWorld world;
    world.entries.push_back(levelEntry(collisionItem(flatFloor(0, 5))));
    world.addObject(boxObject("crate", translation(0, 0, 0), {0, 0, 0}, {1, 1, 1}));
    world.addObject(meshObject("crate", collisionItem(wall(0, 0, 0, 1, 0, 1)), translation(0, 0, 0)));
    const CollisionItem before = world.entries[1].item;
    const Matrix moved = translation(10, 0, 0);

    for (const std::string name : {"Crate", "CRATE", "", "crate "}) {
        EXPECT_FALSE(world.moveObject(name, moved)) << name;
    }
    EXPECT_EQ(world.entries[1].item.vertices, before.vertices);
    // The level's own geometry has the empty owner and is never moved.
    const std::vector<float> levelVertices = world.entries[0].item.vertices;

    ASSERT_TRUE(world.moveObject("crate", moved));
    EXPECT_EQ(world.entries[0].item.vertices, levelVertices);
    EXPECT_EQ(world.entries[1].matrix, moved);
    EXPECT_FLOAT_EQ(world.entries[1].item.nodes[0].centre[0], 10);
    EXPECT_EQ(world.entries[2].matrix, Matrix{});
    for (std::size_t v = 0; v < world.entries[2].item.vertices.size(); v += 3) {
        EXPECT_FLOAT_EQ(world.entries[2].item.vertices[v], world.entries[2].source->vertices[v] + 10);
    }
    // Moving again starts from the model-space source, not from the last position.
    ASSERT_TRUE(world.moveObject("crate", moved));
    EXPECT_FLOAT_EQ(world.entries[2].item.vertices[0], world.entries[2].source->vertices[0] + 10);
}

TEST(CollisionWorldEntries, OwnerOfFindsTheEntryHoldingTheTriangle) {
    CollisionWorld world;
    world.entries.push_back(levelEntry(collisionItem(flatFloor(0, 5))));
    world.addObject(boxObject("Door", translation(0, 0, 0), {0, 0, 0}, {1, 1, 1}));
    const CollisionTriangle outside;
    EXPECT_EQ(world.ownerOf(&world.entries[1].item.triangles[11]), "door");
    EXPECT_EQ(world.ownerOf(&world.entries[1].item.triangles[0]), "door");
    EXPECT_EQ(world.ownerOf(&world.entries[0].item.triangles[1]), "");
    EXPECT_EQ(world.ownerOf(&outside), "");
    EXPECT_EQ(world.ownerOf(nullptr), "");
}

TEST(CollisionWorldEntries, PlacedObjectStateSwitchesOwnedEntries) {
    struct Case {
        const char* owner;
        bool defaultOn;
        std::vector<std::string> disabled;
        std::vector<std::string> hidden;
        std::vector<std::pair<std::string, bool>> switches;
        bool enabled;
    };
    const Case cases[] = {
        {"lamp", true, {}, {}, {}, true},
        {"lamp", false, {}, {}, {}, false},
        {"lamp", false, {}, {}, {{"lamp", true}}, true},
        {"lamp", true, {}, {}, {{"lamp", false}}, false},
        {"lamp", true, {"lamp"}, {}, {{"lamp", true}}, false},
        {"lamp", true, {}, {"lamp"}, {}, false},
        // The part before a dot names a parent; a disabled parent wins over the switch.
        {"bridge.plank", true, {"bridge"}, {}, {{"bridge.plank", true}}, false},
        {"a.b.c", true, {"a.b"}, {}, {}, false},
        {"a.b.c", true, {"b"}, {}, {}, true},
        {"a.b.c", true, {"a.b.c.d"}, {}, {}, true},
    };
    for (const Case& c : cases) {
        CollisionWorld world;
        world.entries.push_back(levelEntry(collisionItem(flatFloor(0, 5))));
        world.addObject(boxObject(c.owner, translation(0, 0, 0), {0, 0, 0}, {1, 1, 1}, c.defaultOn));
        PlacedObjectState state;
        state.disabled.insert(c.disabled.begin(), c.disabled.end());
        state.hidden.insert(c.hidden.begin(), c.hidden.end());
        for (const auto& [name, on] : c.switches) state.collisionSwitches[name] = on;
        world.entries[0].enabled = false;  // the level's own geometry is left as it is
        vorel::runtime::applyObjectCollisionState(world, state);
        EXPECT_EQ(world.entries[1].enabled, c.enabled) << c.owner;
        EXPECT_FALSE(world.entries[0].enabled) << c.owner;
    }
}

// ---------------------------------------------------------------------------------------
// Traversal

TEST(CollisionWorldQueries, WalkEntersNodesTheQueryBoxOnlyTouches) {
    const CollisionItem item = collisionItem(flatFloor(0, 1));  // one node: x, z in [-1, 1], y 0
    struct Case {
        CollisionVec3 min, max;
        std::size_t visited;
    };
    const Case cases[] = {
        {{1, 0, -1}, {2, 1, 1}, 2},          // touching on x
        {{-3, -2, -3}, {-1, 0, -1}, 2},      // touching at a corner
        {{1.0001f, 0, 0}, {2, 1, 1}, 0},     // apart on x
        {{0, 0.0001f, 0}, {0.5f, 1, 0.5f}, 0},  // above
        {{-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}, 2},
    };
    for (const Case& c : cases) {
        std::size_t visited = 0;
        CollisionWorld::walk(item, 0, c.min, c.max, [&](const CollisionWorld::Triangle&) { ++visited; });
        EXPECT_EQ(visited, c.visited) << c.min[0] << " " << c.min[1];
    }
}

TEST(CollisionWorldQueries, WalkVisitsOnlyTheSubtreesUnderTheBox) {
    // A row of 64 squares; the tree splits the row, so a small box sees only nearby leaves.
    const CollisionItem item =
        collisionItem(terrain(0, 0, 1, 64, 1, [](std::uint32_t, std::uint32_t) { return 0.0f; }));
    std::vector<const CollisionTriangle*> seen;
    CollisionWorld::walk(item, 0, {10.2f, -1, 0.2f}, {10.4f, 1, 0.4f},
                         [&](const CollisionWorld::Triangle& t) { seen.push_back(t.source); });
    EXPECT_LE(seen.size(), 8u);
    bool found = false;
    for (const CollisionTriangle* t : seen) found |= t == &item.triangles[20] || t == &item.triangles[21];
    EXPECT_TRUE(found);
}

TEST(CollisionWorldQueries, WalkPassesOverRangesOutsideTheItem) {
    CollisionItem item = collisionItem(flatFloor(0, 1));
    item.nodes[0].word = (1u << 5) | (15u << 1) | 1u;  // 15 triangles from 1: only 1 exists
    item.triangles[1].corners[2] = 99;                  // and it names a missing vertex
    std::size_t visited = 0;
    CollisionWorld::walk(item, 0, {-1, -1, -1}, {1, 1, 1}, [&](const CollisionWorld::Triangle&) { ++visited; });
    EXPECT_EQ(visited, 0u);
    item.nodes[0].word = (7u << 5) | (3u << 1);  // inner node with children past the list
    CollisionWorld::walk(item, 0, {-1, -1, -1}, {1, 1, 1}, [&](const CollisionWorld::Triangle&) { ++visited; });
    CollisionWorld::walk(item, 5, {-1, -1, -1}, {1, 1, 1}, [&](const CollisionWorld::Triangle&) { ++visited; });
    EXPECT_EQ(visited, 0u);
}

TEST(CollisionWorldQueries, QueryEntriesFiltersByLayerSwitchAndTree) {
    struct Case {
        std::uint32_t layer;
        bool enabled;
        bool withNodes;
        CollisionLayer filter;
        bool seen;
    };
    const Case cases[] = {
        {1, true, true, vorel::runtime::kWallGroundLayer, true},
        {6, true, true, vorel::runtime::kWallGroundLayer, true},
        {4, true, true, vorel::runtime::kWallGroundLayer, false},     // no wanted bit
        {0x11, true, true, vorel::runtime::kWallGroundLayer, false},  // an excluded bit
        {0x82, true, true, vorel::runtime::kWallGroundLayer, false},
        {1, false, true, vorel::runtime::kWallGroundLayer, false},
        {1, true, false, vorel::runtime::kWallGroundLayer, false},
        {0x30, true, true, CollisionLayer{0x20, 0}, true},
    };
    for (const Case& c : cases) {
        CollisionWorld world;
        world.entries.push_back(levelEntry(collisionItem(flatFloor(0, 1))));
        world.entries[0].layer = c.layer;
        world.entries[0].enabled = c.enabled;
        if (!c.withNodes) world.entries[0].item.nodes.clear();
        std::size_t seen = 0;
        world.queryEntries({-1, -1, -1}, {1, 1, 1}, c.filter,
                           [&](const CollisionWorld::Entry& e, const CollisionWorld::Triangle&) {
                               EXPECT_EQ(&e, &world.entries[0]);
                               ++seen;
                           });
        EXPECT_EQ(seen, c.seen ? 2u : 0u) << "layer " << c.layer;
    }
}

TEST(CollisionWorldQueries, EntriesAppendedAfterAQueryAreSeen) {
    CollisionWorld world;
    world.entries.push_back(levelEntry(collisionItem(flatFloor(0, 1))));
    const auto count = [&](const CollisionWorld& w) {
        std::size_t seen = 0;
        w.queryEntries({-1, -1, -1}, {1, 1, 1}, vorel::runtime::kWallGroundLayer,
                       [&](const CollisionWorld::Entry&, const CollisionWorld::Triangle&) { ++seen; });
        return seen;
    };
    EXPECT_EQ(count(world), 2u);
    world.entries.push_back(levelEntry(collisionItem(flatFloor(0.5f, 1))));
    world.addObject(boxObject("crate", translation(0, 0, 0), {0, 0, 0}, {0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(count(world), 16u);
    // A world replaced by a fresh one, or copied, answers for its own entries.
    CollisionWorld copy = world;
    world = CollisionWorld{};
    world.entries.push_back(levelEntry(collisionItem(flatFloor(5, 1))));
    EXPECT_EQ(count(world), 0u);
    EXPECT_EQ(count(copy), 16u);
    ASSERT_TRUE(copy.moveObject("crate", translation(10, 0, 0)));
    EXPECT_EQ(count(copy), 4u);
}

// ---------------------------------------------------------------------------------------
// Primitive tests

// An independent overlap test: clip the triangle by the box's six faces and see whether
// anything is left.
bool clippedOverlap(const CollisionVec3& c, const CollisionVec3& h, const std::array<CollisionVec3, 3>& points) {
    std::vector<std::array<double, 3>> poly;
    for (const auto& p : points) poly.push_back({p[0], p[1], p[2]});
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign : {1, -1}) {
            const double limit = sign * (c[axis] + sign * h[axis]);
            std::vector<std::array<double, 3>> out;
            for (std::size_t i = 0; i < poly.size(); ++i) {
                const auto& a = poly[i];
                const auto& b = poly[(i + 1) % poly.size()];
                const double da = sign * a[axis] - limit, db = sign * b[axis] - limit;
                if (da <= 0) out.push_back(a);
                if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
                    const double t = da / (da - db);
                    out.push_back({a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])});
                }
            }
            poly = out;
            if (poly.empty()) return false;
        }
    }
    return true;
}

TEST(CollisionPrimitives, BoxTriangleOverlapAgreesWithClipping) {
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> coordinate(-2, 2);
    std::uniform_real_distribution<float> size(0.05f, 1.5f);
    int overlapsSeen = 0, apartSeen = 0;
    for (int round = 0; round < 4000; ++round) {
        const CollisionVec3 c{coordinate(random) / 2, coordinate(random) / 2, coordinate(random) / 2};
        const CollisionVec3 h{size(random), size(random), size(random)};
        std::array<CollisionVec3, 3> p;
        for (auto& v : p) v = {coordinate(random), coordinate(random), coordinate(random)};
        const std::array<double, 3> e1{p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const std::array<double, 3> e2{p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        std::array<double, 3> n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                e1[0] * e2[1] - e1[1] * e2[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length < 1e-3) continue;
        const CollisionVec3 nf{float(n[0] / length), float(n[1] / length), float(n[2] / length)};
        const float d = nf[0] * p[0][0] + nf[1] * p[0][1] + nf[2] * p[0][2];
        const bool got = vorel::runtime::boxOverlapsTriangle(c, h, p, nf, d);
        // Cases within a hair of touching may go either way in single precision.
        const CollisionVec3 grown{h[0] + 1e-3f, h[1] + 1e-3f, h[2] + 1e-3f};
        const CollisionVec3 shrunk{h[0] - 1e-3f, h[1] - 1e-3f, h[2] - 1e-3f};
        if (clippedOverlap(c, grown, p) != clippedOverlap(c, shrunk, p)) continue;
        EXPECT_EQ(got, clippedOverlap(c, h, p)) << "round " << round;
        (got ? overlapsSeen : apartSeen)++;
    }
    EXPECT_GT(overlapsSeen, 500);
    EXPECT_GT(apartSeen, 500);
}

TEST(CollisionPrimitives, NormaliseVector) {
    struct Case {
        CollisionVec3 in, out;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}},
        {{1e-8f, 0, 0}, {0, 0, 1}},
        {{1.1920929e-7f, 0, 0}, {0, 0, 1}},  // exactly the smallest length
        {{3, 4, 0}, {0.6f, 0.8f, 0}},
        {{0, -2, 0}, {0, -1, 0}},
        {{NAN, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        float v[3] = {c.in[0], c.in[1], c.in[2]};
        vorel::runtime::normaliseVector(v);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(v[i], c.out[i]) << c.in[0] << " " << c.in[1];
    }
}

// ---------------------------------------------------------------------------------------
// Wall slides

constexpr PlayerBox kBox{{0, 1, 0}, {0.5f, 1, 0.5f}};

struct Slide {
    float dx, dz;
    int count;
};

Slide slide(const CollisionWorld& world, CollisionVec3 at, float dx, float dz, unsigned ignored = 0,
            float dirX = 0, float dirZ = 1) {
    Slide out{dx, dz, 0};
    out.count = vorel::runtime::slideAlongWalls(world, at[0], at[1], at[2], dirX, dirZ, out.dx, out.dz, kBox,
                                                ignored, 0);
    return out;
}

// A wall along z at x = 1 facing -x (toward a box at the origin).
std::vector<FixtureTriangle> wallAtPlusX(std::uint8_t surface = 0) { return wall(1, 5, 1, -5, -1, 3, surface); }

TEST(CollisionWallSlide, OpenGroundLeavesTheMoveAlone) {
    CollisionWorld world;
    world.entries.push_back(levelEntry(collisionItem(flatFloor(0, 10))));
    const Slide s = slide(world, {0, 0, 0}, 0.3f, -0.2f);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.dx, 0.3f);
    EXPECT_EQ(s.dz, -0.2f);
}

TEST(CollisionWallSlide, WallRemovesTheMoveIntoItAndKeepsTheSlide) {
    struct Case {
        float dx, dz;
        unsigned ignored;
        std::uint8_t surface;
        float wantDx, wantDz;
        int count;
    };
    const Case cases[] = {
        // The wall is a quad: both its triangles are touched.
        {0.3f, 0.2f, 0, 0, 0, 0.2f, 2},     // slides along the wall
        {0.2f, 0, 0, 0, 0, 0, 2},           // head on
        {0.2f, 0, 1u << 5, 5, 0.2f, 0, 0},  // its surface is ignored
        {0.2f, 0, 1u << 4, 5, 0, 0, 2},     // another surface is ignored
        {-0.2f, 0.1f, 0, 0, -0.2f, 0.1f, 0},  // moving away
        {0.001f, 0, 0, 40, 0, 0, 2},        // surfaces from 32 on are never ignored
    };
    for (const Case& c : cases) {
        CollisionWorld world;
        world.entries.push_back(levelEntry(collisionItem(wallAtPlusX(c.surface))));
        // The box's side reaches x = 0.5; moved by dx it must reach the wall at 1.
        const Slide s = slide(world, {0.6f, 0, 0}, c.dx, c.dz, c.ignored | (c.surface >= 32 ? 0xFFFFFFFFu : 0));
        EXPECT_NEAR(s.dx, c.wantDx, 1e-6) << c.dx << " " << c.dz << " surface " << int(c.surface);
        EXPECT_NEAR(s.dz, c.wantDz, 1e-6) << c.dx << " " << c.dz;
        EXPECT_EQ(s.count, c.count) << c.dx << " " << c.dz;
    }
}

TEST(CollisionWallSlide, LevelGeometryBlocksFromBehindObjectsDoNot) {
    // A wall at x = 1 facing -x; the box's centre is already behind it (x = 1.2) and its side
    // still reaches through the plane while it moves on in +x, into the wall's back.
    for (const bool asObject : {false, true}) {
        CollisionWorld world;
        if (asObject) {
            world.addObject(meshObject("screen", collisionItem(wallAtPlusX()), translation(0, 0, 0)));
        } else {
            world.entries.push_back(levelEntry(collisionItem(wallAtPlusX())));
        }
        const Slide s = slide(world, {1.2f, 0, 0}, 0.2f, 0);
        EXPECT_EQ(s.count, asObject ? 0 : 2) << asObject;
        EXPECT_NEAR(s.dx, asObject ? 0.2f : 0.0f, 1e-6) << asObject;
        // From the front both block.
        const Slide front = slide(world, {0.6f, 0, 0}, 0.2f, 0);
        EXPECT_EQ(front.count, 2) << asObject;
        EXPECT_NEAR(front.dx, 0, 1e-6) << asObject;
    }
}

TEST(CollisionWallSlide, WalkableLimitIsAWall) {
    // A slope through x = 1 at y = 0 facing -x and up: normal y exactly 0.608761 blocks, one
    // a few steps of float above it is floor.
    for (const float ny : {0.608761f, 0.6087612f}) {
        const float nx = -std::sqrt(1 - ny * ny);
        const auto point = [&](float y, float z) { return vorel::testsupport::Point3{1 - ny * y / nx, y, z}; };
        std::vector<FixtureTriangle> faces(2);
        faces[0].corners = {point(-1, -5), point(3, -5), point(3, 5)};
        faces[1].corners = {point(-1, -5), point(3, 5), point(-1, 5)};
        for (auto& t : faces) {
            t.keepNormal = true;
            t.normal = {nx, ny, 0};
        }
        CollisionWorld world;
        world.entries.push_back(levelEntry(collisionItem(faces)));
        const Slide s = slide(world, {0.6f, 0, 0}, 0.2f, 0);
        if (ny == 0.608761f) {
            EXPECT_GT(s.count, 0);
            EXPECT_LT(s.dx, 0.2f);
        } else {
            EXPECT_EQ(s.count, 0);
            EXPECT_EQ(s.dx, 0.2f);
        }
    }
}

TEST(CollisionWallSlide, FunnelCornerStopsTheMoveOppositeWallsDoNot) {
    // Two walls meeting at an apex at z = 2, facing back into the funnel: normals
    // (-0.8, 0, -0.6) and (0.8, 0, -0.6), whose dot product is -0.28.
    CollisionWorld funnel;
    std::vector<FixtureTriangle> walls = wall(0, 2, 3 * 0.6f, 2 - 3 * 0.8f, -1, 3);
    const auto left = wall(-3 * 0.6f, 2 - 3 * 0.8f, 0, 2, -1, 3);
    walls.insert(walls.end(), left.begin(), left.end());
    funnel.entries.push_back(levelEntry(collisionItem(walls)));
    const auto& t = funnel.entries[0].item.triangles;
    ASSERT_NEAR(t[0].normal[0], -0.8f, 1e-5);
    ASSERT_NEAR(t[2].normal[0], 0.8f, 1e-5);
    const Slide stuck = slide(funnel, {0, 0, 1.1f}, 0, 0.3f);
    EXPECT_GT(stuck.count, 0);
    EXPECT_EQ(stuck.dx, 0);
    EXPECT_EQ(stuck.dz, 0);

    // A corridor between two walls facing each other: the move into one is removed and the
    // box goes on along the corridor.
    CollisionWorld corridor;
    std::vector<FixtureTriangle> sides = wall(0.55f, 5, 0.55f, -5, -1, 3);  // faces -x
    const auto other = wall(-0.55f, -5, -0.55f, 5, -1, 3);                   // faces +x
    sides.insert(sides.end(), other.begin(), other.end());
    corridor.entries.push_back(levelEntry(collisionItem(sides)));
    const Slide along = slide(corridor, {0, 0, 0}, 0.1f, 0.3f);
    EXPECT_GT(along.count, 0);
    EXPECT_NEAR(along.dx, 0, 1e-6);
    EXPECT_EQ(along.dz, 0.3f);
}

TEST(CollisionWallSlide, WallMissedByTheExactTestStillCountsForCorners) {
    // A: an overhang (normal (-0.8, -0.6, 0)) that the box, moving up and on, meets in both
    // passes. B: a wall of normal (0.6, 0, -0.8) whose triangle box reaches the query box but
    // whose plane lies 1.5 away: it fails the exact test, yet its normal goes on the list, and
    // a · b = -0.48 makes a corner.
    FixtureTriangle a;
    a.corners = {{{1.575f, 0, -3}, {1.575f, 0, 3}, {-0.675f, 3, 0}}};
    a.keepNormal = true;
    a.normal = {-0.8f, -0.6f, 0};
    FixtureTriangle b;
    b.corners = {{{0.5f, 0, -1.5f}, {0.5f, 3, -1.5f}, {3, 1.5f, 0.375f}}};
    b.keepNormal = true;
    b.normal = {0.6f, 0, -0.8f};
    for (const bool withB : {false, true}) {
        CollisionWorld world;
        world.entries.push_back(levelEntry(collisionItem({a})));
        if (withB) world.entries.push_back(levelEntry(collisionItem({b})));
        float dx = 0.2f, dz = 0.3f;
        const int count = vorel::runtime::slideAlongWalls(world, 0, 0, 0, 0, 1, dx, dz, kBox, 0, 0.3f);
        EXPECT_EQ(count, 1) << withB;  // only A is touched
        EXPECT_NEAR(dx, 0, 1e-6) << withB;
        EXPECT_EQ(dz, withB ? 0.0f : 0.3f) << withB;
    }
}

TEST(CollisionWallSlide, CornerRuleExcludesExactlyOppositeNormals) {
    // Pass one: B (normal (-0.5, 0, 0), its plane inside the query box but its triangle above
    // the box) goes on the list without touching; C (normal about (-0.6, 0, -0.8)) turns the
    // move back toward -x. Pass two: A, a wall facing +x with normal (k, 0, 0), is touched.
    // Stored normals need not be unit length, so a · b = -k / 2 hits -1 exactly for k = 2.
    FixtureTriangle b;
    b.corners = {{{0.3f, 1, -2}, {0.3f, 5, 0.5f}, {0.3f, 5, -2}}};
    b.keepNormal = true;
    b.normal = {-0.5f, 0, 0};
    const auto c = wall(-1.8f, 2.3f, 3.0f, -1.3f, -1, 3);
    for (const float k : {2.0f, 1.5f}) {
        auto a = wall(-0.6f, -5, -0.6f, 5, -1, 3);
        for (auto& t : a) {
            t.keepNormal = true;
            t.normal = {k, 0, 0};
        }
        CollisionWorld world;
        world.entries.push_back(levelEntry(collisionItem({b})));
        world.entries.push_back(levelEntry(collisionItem(c)));
        world.entries.push_back(levelEntry(collisionItem(a)));
        float dx = 0.1f, dz = 0.5f;
        const int count = vorel::runtime::slideAlongWalls(world, 0, 0, 0, 0, 1, dx, dz, kBox, 0, 0);
        EXPECT_GE(count, 1) << k;
        if (k == 2) {
            EXPECT_NEAR(dx, 0, 1e-5);  // A's push, and no corner stop
            EXPECT_NEAR(dz, 0.5f - 0.8f * 0.46f, 1e-4);
        } else {
            EXPECT_EQ(dx, 0);
            EXPECT_EQ(dz, 0);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Ground

GroundProbe probeAt(CollisionVec3 at, float drop = 2) {
    GroundProbe probe;
    probe.position = at;
    probe.dirX = 0;
    probe.dirZ = 1;
    probe.dt = 1.0f / 30;
    probe.useFixedDrop = true;
    probe.fixedDrop = drop;
    return probe;
}

TEST(CollisionGround, FindsTheHighestWalkableFloorUnderTheBox) {
    struct Case {
        std::vector<float> floors;  // flat floors at these heights
        float probeY;
        std::optional<float> height;
        bool exact;  // the snap to the probe's own height
    };
    const Case cases[] = {
        {{-0.5f}, 0, -0.5f, false},
        {{-1.5f, -0.4f}, 0, -0.4f, false},
        {{-0.002f}, 0, 0.0f, true},  // within the snap distance: the probe's y itself
        {{-0.004f}, 0, 0.0f, true},
        {{0.005f}, 0, std::nullopt, false},  // above the box's bottom
        {{-3.0f}, 0, std::nullopt, false},  // below the search
        {{}, 0, std::nullopt, false},
        {{10.0f}, 0, std::nullopt, false},  // above the box's bottom
    };
    for (const Case& c : cases) {
        CollisionWorld world;
        for (std::size_t i = 0; i < c.floors.size(); ++i) {
            world.entries.push_back(levelEntry(collisionItem(flatFloor(c.floors[i], 3, static_cast<std::uint8_t>(7 + i)))));
        }
        const auto contact = vorel::runtime::groundContact(world, probeAt({0.2f, c.probeY, 0.3f}), kBox);
        const auto height = vorel::runtime::groundHeight(world, probeAt({0.2f, c.probeY, 0.3f}), kBox);
        ASSERT_EQ(contact.has_value(), c.height.has_value());
        ASSERT_EQ(height.has_value(), c.height.has_value());
        if (!c.height) continue;
        EXPECT_EQ(*height, contact->height);
        if (c.exact) {
            EXPECT_EQ(contact->height, *c.height);
        } else {
            EXPECT_NEAR(contact->height, *c.height, 0.011f);
        }
        ASSERT_TRUE(contact->hasTriangle);
        EXPECT_EQ(contact->normal, (CollisionVec3{0, 1, 0}));
        const std::size_t top = c.floors.size() - 1;
        EXPECT_EQ(contact->surface, 7 + top);
        EXPECT_EQ(world.ownerOf(contact->triangle), "");
        EXPECT_TRUE(contact->triangle == &world.entries[top].item.triangles[0] ||
                    contact->triangle == &world.entries[top].item.triangles[1]);
    }
}

// A slope through the line x = 0, y = 0 rising toward +x with the given normal y.
std::vector<FixtureTriangle> slope(float ny) {
    const float nx = -std::sqrt(1 - ny * ny);
    const auto point = [&](float x, float z) { return vorel::testsupport::Point3{x, -nx * x / ny, z}; };
    std::vector<FixtureTriangle> out(2);
    out[0].corners = {point(-3, -3), point(-3, 3), point(3, 3)};
    out[1].corners = {point(-3, -3), point(3, 3), point(3, -3)};
    for (auto& t : out) {
        t.keepNormal = true;
        t.normal = {nx, ny, 0};
    }
    return out;
}

TEST(CollisionGround, SteepGroundIsFoundOnlyWithoutWalkableGround) {
    // On its own, a slope at the walkable limit is found as steep ground: the highest point
    // of the slope over the footprint.
    for (const float ny : {0.608761f, 0.3f, 0.0872f}) {
        CollisionWorld world;
        world.entries.push_back(levelEntry(collisionItem(slope(ny))));
        const auto contact = vorel::runtime::groundContact(world, probeAt({0, 1, 0}), kBox);
        ASSERT_TRUE(contact.has_value()) << ny;
        // The footprint reaches x = 0.5 - 0.24; the search box's top is the box's bottom, y = 1.
        const float nx = std::sqrt(1 - ny * ny);
        const float highest = std::min(1.0f, nx * 0.26f / ny);
        EXPECT_NEAR(contact->height, highest, 0.011f) << ny;
        EXPECT_FLOAT_EQ(contact->normal[1], ny);
    }
    // Steeper than 85 degrees is not ground at all.
    CollisionWorld cliff;
    cliff.entries.push_back(levelEntry(collisionItem(slope(0.0871f))));
    EXPECT_FALSE(vorel::runtime::groundContact(cliff, probeAt({0, 1, 0}), kBox).has_value());

    // Beside a walkable floor lower down, the slope at the limit is not walkable: the floor wins.
    CollisionWorld both;
    both.entries.push_back(levelEntry(collisionItem(slope(0.608761f))));
    both.entries.push_back(levelEntry(collisionItem(flatFloor(-1.0f, 3, 9))));
    const auto contact = vorel::runtime::groundContact(both, probeAt({0, 1, 0}), kBox);
    ASSERT_TRUE(contact.has_value());
    EXPECT_NEAR(contact->height, -1.0f, 0.01f);
    EXPECT_EQ(contact->surface, 9);
}

TEST(CollisionGround, SwitchedOffAndExcludedEntriesAreNotGround) {
    CollisionWorld world;
    world.addObject(meshObject("Platform", collisionItem(flatFloor(-0.5f, 3)), translation(0, 0, 0)));
    const GroundProbe probe = probeAt({0, 0, 0});
    ASSERT_TRUE(vorel::runtime::groundContact(world, probe, kBox).has_value());
    EXPECT_EQ(world.ownerOf(vorel::runtime::groundContact(world, probe, kBox)->triangle), "platform");
    world.entries[0].enabled = false;
    EXPECT_FALSE(vorel::runtime::groundContact(world, probe, kBox).has_value());
    world.entries[0].enabled = true;
    world.entries[0].layer = 0x12;
    EXPECT_FALSE(vorel::runtime::groundContact(world, probe, kBox).has_value());
    // A moved platform carries the ground with it.
    world.entries[0].layer = 6;
    ASSERT_TRUE(world.moveObject("platform", translation(0, 0.4f, 0)));
    EXPECT_NEAR(*vorel::runtime::groundHeight(world, probe, kBox), -0.1f, 0.01f);
}

TEST(CollisionGround, DropFollowsTheMoveWhenNotFixed) {
    // The drop below the feet is max(0.05, 0.7933537 x moveLength - 0.1) + 0.1, or minDrop.
    struct Case {
        float moveLength, minDrop, floorY;
        bool found;
    };
    const Case cases[] = {
        {0, 0, -0.14f, true},  {0, 0, -0.16f, false}, {1, 0, -0.78f, true},
        {1, 0, -0.82f, false}, {0, 1, -1.09f, true},  {0, 1, -1.11f, false},
    };
    for (const Case& c : cases) {
        CollisionWorld world;
        world.entries.push_back(levelEntry(collisionItem(flatFloor(c.floorY, 3))));
        GroundProbe probe = probeAt({0, 0, 0});
        probe.useFixedDrop = false;
        probe.moveLength = c.moveLength;
        probe.minDrop = c.minDrop;
        EXPECT_EQ(vorel::runtime::groundContact(world, probe, kBox).has_value(), c.found)
            << c.moveLength << " " << c.minDrop << " " << c.floorY;
    }
}

TEST(CollisionGround, NonFiniteProbesFindNothing) {
    CollisionWorld world;
    world.entries.push_back(levelEntry(collisionItem(flatFloor(0, 3))));
    for (const float bad : {NAN, INFINITY, -INFINITY}) {
        GroundProbe probe = probeAt({0, bad, 0});
        EXPECT_FALSE(vorel::runtime::groundContact(world, probe, kBox).has_value()) << bad;
    }
    GroundProbe endless = probeAt({0, 0, 0}, INFINITY);
    EXPECT_FALSE(vorel::runtime::groundContact(world, endless, kBox).has_value());
    // max() passes over a NaN drop, which leaves the least drop of 0: the floor at the feet.
    GroundProbe nanDrop = probeAt({0, 0, 0}, NAN);
    const auto contact = vorel::runtime::groundContact(world, nanDrop, kBox);
    ASSERT_TRUE(contact.has_value());
    EXPECT_EQ(contact->height, 0.0f);
    // A very long finite drop still ends.
    GroundProbe deep = probeAt({0, 0, 0}, 3e38f);
    EXPECT_TRUE(vorel::runtime::groundContact(world, deep, kBox).has_value());
}

}  // namespace
