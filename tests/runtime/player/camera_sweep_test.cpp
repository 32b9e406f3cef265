#include "runtime/player/camera_sweep.hpp"

#include "tests/runtime/collision_world_fixture.hpp"
#include "tests/support/collision_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using vorel::runtime::CameraResetProbe;
using vorel::runtime::CameraSweep;
using vorel::runtime::CameraSweepSettings;
using vorel::runtime::CollisionVec3;
using vorel::runtime::CollisionWorld;
using vorel::testsupport::collisionItem;
using vorel::testsupport::FixtureTriangle;
using vorel::testsupport::quad;

using Interval = std::array<float, 2>;

// A wall in the plane z = -3 from x0 to x1 and y 0 to 2, facing the camera at z = -6.
std::vector<FixtureTriangle> screen(float x0, float x1, std::uint8_t surface = 0) {
    return quad({x0, 0, -3}, {x0, 2, -3}, {x1, 2, -3}, {x1, 0, -3}, surface);
}

// The camera at z = -6 looks along +z at a pivot at the origin, both at height 1. The sweep's
// side axis is then -x, so "left" in the wedge (across < 0) is world x > 0.
CameraSweep sweepOver(const CollisionWorld& world, const CameraSweepSettings& settings = {}) {
    CameraSweep sweep;
    sweep.prepare(world, {0, 1, -6}, {0, 1, 0}, 6, settings);
    return sweep;
}

TEST(CameraSweep, FreeViewsAndTheCameraOnItsSubject) {
    CollisionWorld empty;
    const CameraSweep sweep = sweepOver(empty);
    for (const auto& shape : sweep.slices) {
        EXPECT_EQ(shape.gap, (Interval{-1, 1}));
        EXPECT_EQ(shape.steer, 0);
        EXPECT_TRUE(shape.segments.empty());
    }
    EXPECT_FLOAT_EQ(sweep.clearLength, 5.75f);
    EXPECT_FLOAT_EQ(sweep.apexDepth, 11);
    EXPECT_FLOAT_EQ(sweep.reachDepth, 6 - (6 - 0.1f));
    EXPECT_FLOAT_EQ(sweep.slabDepth({0, 1, 0}), 6);
    EXPECT_FLOAT_EQ(sweep.slabDepth({0, 1, -6}), 0);

    CollisionWorld walled;
    walled.entries.push_back(vorel::testsupport::levelCollisionEntry(screen(-5, 5)));
    CameraSweep onPivot = sweepOver(walled);
    ASSERT_FALSE(onPivot.slices[0].segments.empty());
    onPivot.prepare(walled, {0, 1, 0}, {0, 1, 0.0000005f}, 6, {});
    for (const auto& shape : onPivot.slices) {
        EXPECT_TRUE(shape.segments.empty());
        EXPECT_TRUE(shape.clipped.empty());
        EXPECT_EQ(shape.gap, (Interval{-1, 1}));
        EXPECT_EQ(shape.steer, 0);
    }
}

TEST(CameraSweep, ObstaclesNarrowTheGap) {
    struct Case {
        float x0, x1;  // world x range of a screen at depth 3
        Interval gap;
        float steer;
    };
    const Case cases[] = {
        // World x > 0 is the wedge's left; the screen reaches across its left edge to the
        // camera line (across 0): the gap runs from its hi to 1, steered by lo + 1.
        {0, 5, {0.001f, 1}, 1.001f},
        {-5, 0, {-1, -0.001f}, -1.001f},
        {-5, 5, {0, 0}, 0},  // wholly blocked
        {4, 6, {-1, 1}, 0},  // outside the wedge
    };
    for (const Case& c : cases) {
        CollisionWorld world;
        world.entries.push_back(vorel::testsupport::levelCollisionEntry(screen(c.x0, c.x1)));
        const CameraSweep sweep = sweepOver(world);
        const auto& horizontal = sweep.slices[static_cast<int>(CameraSweep::Shape::horizontal)];
        EXPECT_NEAR(horizontal.gap[0], c.gap[0], 1e-4) << c.x0 << " " << c.x1;
        EXPECT_NEAR(horizontal.gap[1], c.gap[1], 1e-4) << c.x0 << " " << c.x1;
        EXPECT_NEAR(horizontal.steer, c.steer, 1e-4) << c.x0 << " " << c.x1;
    }
}

TEST(CameraSweep, EntryFiltersAndSurfaces) {
    struct Case {
        std::uint32_t layer;
        bool enabled;
        std::string owner, ignore;
        std::uint8_t surface;
        bool blocks;
    };
    const Case cases[] = {
        {1, true, "", "", 0, true},      {4, true, "", "", 0, true},     {0, true, "", "", 0, false},
        {0x11, true, "", "", 0, false},  {0x21, true, "", "", 0, false}, {1, false, "", "", 0, false},
        {6, true, "door", "door", 0, false}, {6, true, "door", "gate", 0, true},
        {1, true, "", "", 4, false},     {1, true, "", "", 24, false},   {1, true, "", "", 64 + 4, false},
        {1, true, "", "", 5, true},
    };
    for (const Case& c : cases) {
        CollisionWorld world;
        world.entries.push_back(vorel::testsupport::levelCollisionEntry(screen(-5, 5, c.surface)));
        world.entries[0].layer = c.layer;
        world.entries[0].enabled = c.enabled;
        world.entries[0].owner = c.owner;
        CameraSweepSettings settings;
        settings.ignoreOwner = c.ignore;
        const CameraSweep sweep = sweepOver(world, settings);
        EXPECT_EQ(sweep.slices[0].gap, (c.blocks ? Interval{0, 0} : Interval{-1, 1}))
            << c.layer << " " << c.owner << " " << int(c.surface);
    }
}

TEST(CameraSweep, SmallFarObjectsAreDropped) {
    // A small post at depth 10.5, inside the sweep's box but beyond the reach limit + 5 (the
    // limit being the depth of the proposed eye, 0.1), is left out; the same post at depth 3
    // counts.
    for (const float z : {4.5f, -3.0f}) {
        CollisionWorld world;
        world.entries.push_back(vorel::testsupport::levelCollisionEntry(quad({-0.4f, 0, z}, {-0.4f, 2, z}, {0.4f, 2, z}, {0.4f, 0, z})));
        CameraSweep sweep;
        sweep.prepare(world, {0, 1, -6}, {0, 1, 0}, 6, {});
        EXPECT_EQ(sweep.slices[0].segments.empty(), z > 0) << z;
    }
    // As a box object the same holds, judged by its centre.
    for (const float z : {4.5f, -3.0f}) {
        CollisionWorld world;
        vorel::assets::ObjectCollision box;
        box.name = "post";
        box.matrix = vorel::testsupport::translation(0, 1, z);
        box.halfExtent = {0.4f, 1, 0.4f};
        world.addObject(box);
        CameraSweep sweep;
        sweep.prepare(world, {0, 1, -6}, {0, 1, 0}, 6, {});
        EXPECT_EQ(sweep.slices[0].segments.empty(), z > 0) << z;
    }
}

TEST(CameraSweep, BoxCornerOnThePlaneGivesNoCrossing) {
    CollisionWorld empty;
    CameraSweep sweep = sweepOver(empty);
    const auto at = vorel::testsupport::translation(0, 0, 0);
    // The horizontal plane is y = 1. A box from y = 1 up only touches it.
    sweep.sliceBox(sweep.slices[0], at, {0, 2, -3}, {0.5f, 1, 0.5f});
    EXPECT_TRUE(sweep.slices[0].segments.empty());
    // Straddling it, each of the four upright faces gives one segment.
    sweep.sliceBox(sweep.slices[0], at, {0, 1.5f, -3}, {0.5f, 1, 0.5f});
    EXPECT_EQ(sweep.slices[0].segments.size(), 4u);
    for (const auto& s : sweep.slices[0].segments) {
        EXPECT_LE(s.x0, s.x1);
        EXPECT_GE(std::min(s.y0, s.y1), 6 - 3 - 0.5f - 1e-5f);
        EXPECT_LE(std::max(s.y0, s.y1), 6 - 3 + 0.5f + 1e-5f);
    }
}

TEST(CameraSweep, SlicesHoldAtMostTwoHundredSegments) {
    CollisionWorld empty;
    CameraSweep sweep = sweepOver(empty);
    const std::array<CollisionVec3, 3> straddling{{{0, 0, -3}, {1, 2, -3}, {-1, 2, -3}}};
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(sweep.slice(sweep.slices[0], straddling));
    EXPECT_FALSE(sweep.slice(sweep.slices[0], straddling));
    EXPECT_EQ(sweep.slices[0].segments.size(), 200u);
}

TEST(CameraSweep, DepthQueries) {
    CollisionWorld world;
    world.entries.push_back(vorel::testsupport::levelCollisionEntry(screen(0, 5)));
    const CameraSweep sweep = sweepOver(world);
    EXPECT_NEAR(sweep.deepestObstacle(CameraSweep::Shape::horizontal, 1), 3, 1e-4);
    EXPECT_EQ(sweep.deepestObstacle(CameraSweep::Shape::vertical, 1), 0);
    // A camera 2 from the pivot (depth 4.1) has the screen behind it; one 6 away does not.
    const CameraSweep::Gap near = sweep.sideGapAt(2);
    EXPECT_EQ(near.gap, (Interval{-1, 1}));
    const CameraSweep::Gap far = sweep.sideGapAt(6);
    EXPECT_NEAR(far.gap[0], 0.001f, 1e-4);
    EXPECT_EQ(far.gap[1], 1);
}

TEST(CameraSweepIntervals, MergeAndWidestGap) {
    struct Case {
        std::vector<Interval> intervals;
        std::vector<Interval> merged;
        Interval gap;
        float steer;
    };
    const Case cases[] = {
        {{}, {}, {-1, 1}, 0},
        {{{-0.2f, 0.2f}}, {{-0.2f, 0.2f}}, {-1, -0.2f}, -1.2f},  // equal stretches: leftmost
        {{{0.5f, 0.7f}, {-0.5f, 0.5f}}, {{-0.5f, 0.7f}}, {-1, -0.5f}, -1.5f},  // touching merge
        {{{-1.5f, -0.5f}, {0.6f, 2}}, {{-1.5f, -0.5f}, {0.6f, 2}}, {-0.5f, 0.6f}, 0.05f},
        {{{-0.9f, 0.9f}}, {{-0.9f, 0.9f}}, {-1, -0.9f}, -1.9f},
        {{{-2, 2}}, {{-2, 2}}, {0, 0}, 0},
        {{{-2, -0.5f}}, {{-2, -0.5f}}, {-0.5f, 1}, 0.5f},
    };
    for (const Case& c : cases) {
        std::vector<Interval> merged = c.intervals;
        vorel::runtime::mergeIntervals(merged);
        EXPECT_EQ(merged, c.merged);
        const CameraSweep::Gap gap = vorel::runtime::widestGap(merged);
        EXPECT_NEAR(gap.gap[0], c.gap[0], 1e-6);
        EXPECT_NEAR(gap.gap[1], c.gap[1], 1e-6);
        EXPECT_NEAR(gap.steer, c.steer, 1e-6);
    }
}

// ---------------------------------------------------------------------------------------
// Segment probes

CameraResetProbe followProbe(const CollisionWorld& world) {
    CameraResetProbe probe;
    probe.world = &world;
    probe.includeMask = -1;
    probe.excludeMask = 0x30;
    probe.triangleSkipMask = 0x1000010;
    probe.valid = true;
    return probe;
}

TEST(CameraResetProbe, VerticalSegmentsHitFloorsFromAbove) {
    CollisionWorld world;
    world.entries.push_back(vorel::testsupport::levelCollisionEntry(quad({-2, 0, -2}, {-2, 0, 2}, {2, 0, 2}, {2, 0, -2})));
    const CameraResetProbe probe = followProbe(world);
    const auto down = probe.nearestHit({0.5f, 2, 0.25f}, {0.5f, -2, 0.25f});
    ASSERT_TRUE(down.hit);
    EXPECT_FLOAT_EQ(down.point[0], 0.5f);
    EXPECT_FLOAT_EQ(down.point[1], 0);
    EXPECT_FLOAT_EQ(down.point[2], 0.25f);
    EXPECT_FALSE(probe.segmentBlocked({0.5f, -2, 0.25f}, {0.5f, 2, 0.25f}));  // from below: its back
    EXPECT_FALSE(probe.segmentBlocked({0.5f, 2, 0.25f}, {0.5f, 0.5f, 0.25f}));  // stops short
    EXPECT_TRUE(probe.segmentBlocked({0.5f, 2, 0.25f}, {0.5f, 0, 0.25f}));      // ends on it
    CameraResetProbe none;
    EXPECT_FALSE(none.segmentBlocked({0, 2, 0}, {0, -2, 0}));
}

TEST(CameraResetProbe, NearestOfBoxesAndMeshesWithFilters) {
    CollisionWorld world;
    world.entries.push_back(vorel::testsupport::levelCollisionEntry(screen(-5, 5, 7)));  // z = -3
    vorel::assets::ObjectCollision box;
    box.name = "Crate";
    box.matrix = vorel::testsupport::turnY(0.3f, 0, 1, -4.5f);  // before the screen, turned
    box.halfExtent = {0.5f, 0.5f, 0.5f};
    world.addObject(box);
    struct Case {
        std::string ignore;
        std::int32_t include, exclude;
        std::uint64_t skip;
        bool hit;
        float z;
    };
    const Case cases[] = {
        {"", -1, 0x30, 0, true, -5},  // the crate's near face, half a unit before its centre
        {"crate", -1, 0x30, 0, true, -3},
        {"", 1, 0, 0, true, -3},          // the crate's layer 6 has no bit 0
        {"", 4, 0, 0, true, -5},
        {"", -1, 4, 0, true, -3},
        {"", -1, 4, 1u << 7, false, 0},  // the screen's surface 7 is skipped
        {"", 2, 0, 0, true, -5},
    };
    for (const Case& c : cases) {
        CameraResetProbe probe;
        probe.world = &world;
        probe.ignoreOwner = c.ignore;
        probe.includeMask = c.include;
        probe.excludeMask = c.exclude;
        probe.triangleSkipMask = c.skip;
        const auto result = probe.nearestHit({0, 1, -6}, {0, 1, 0});
        ASSERT_EQ(result.hit, c.hit) << c.ignore << " " << c.include << " " << c.exclude;
        if (!c.hit) continue;
        // The crate is turned, so its near face crosses the line a little off -5.
        EXPECT_NEAR(result.point[2], c.z, c.z == -5 ? 0.1f : 1e-5f) << c.ignore << " " << c.include;
        EXPECT_FLOAT_EQ(result.point[0], 0);
    }
}

TEST(CameraResetProbe, RayTriangleAgreesWithThePlaneIntersection) {
    const CollisionVec3 v0{0, 0, 0}, v1{0, 0, 2}, v2{2, 0, 0};  // faces +y
    std::mt19937 random(99);
    std::uniform_real_distribution<float> spread(-1, 3);
    int hits = 0;
    for (int i = 0; i < 2000; ++i) {
        const CollisionVec3 origin{spread(random), 1 + spread(random), spread(random)};
        CollisionVec3 target{spread(random), -1, spread(random)};
        CollisionVec3 dir{target[0] - origin[0], target[1] - origin[1], target[2] - origin[2]};
        const double length = std::sqrt(double(dir[0]) * dir[0] + double(dir[1]) * dir[1] + double(dir[2]) * dir[2]);
        for (float& v : dir) v = static_cast<float>(v / length);
        const float got = vorel::runtime::rayTriangleDistance(v0, v1, v2, origin, dir, 100);
        // The plane y = 0 is met at t = -origin.y / dir.y; the point must lie in the triangle
        // x >= 0, z >= 0, x + z <= 2, and only a ray going down sees the front.
        const double t = -double(origin[1]) / dir[1];
        const double x = origin[0] + t * dir[0], z = origin[2] + t * dir[2];
        const bool inside = dir[1] < 0 && t >= 0 && x >= 0 && z >= 0 && x + z <= 2;
        const bool marginal = std::fabs(x) < 1e-3 || std::fabs(z) < 1e-3 || std::fabs(x + z - 2) < 1e-3;
        if (marginal) continue;
        if (inside) {
            EXPECT_NEAR(got, t, 1e-4) << i;
            ++hits;
        } else {
            EXPECT_EQ(got, -1) << i;
        }
    }
    EXPECT_GT(hits, 100);
    // Beyond the maximum distance it misses.
    EXPECT_EQ(vorel::runtime::rayTriangleDistance(v0, v1, v2, {0.5f, 1, 0.5f}, {0, -1, 0}, 0.9f), -1);
    EXPECT_FLOAT_EQ(vorel::runtime::rayTriangleDistance(v0, v1, v2, {0.5f, 1, 0.5f}, {0, -1, 0}, 1), 1);
}

TEST(CameraResetProbe, SegmentMeetsBoxSlabs) {
    struct Case {
        CollisionVec3 from, to;
        bool meets;
        float t;
    };
    const Case cases[] = {
        {{-2, 0, 0}, {2, 0, 0}, true, 0.25f},
        {{0, 0, 0}, {2, 0, 0}, true, 0},  // starts inside
        {{2, 0, 0}, {-2, 0, 0}, true, 0.25f},
        {{-2, 1, 0}, {2, 1, 0}, false, 0},  // parallel on the slab's face: not strictly inside
        {{-2, 0.99f, 0}, {2, 0.99f, 0}, true, 0.25f},
        {{-3, 0, 0}, {-1.5f, 0, 0}, false, 0},  // stops short
        {{-2, -2, 0}, {2, 2, 0}, true, 0.25f},
        {{-2, 2, 0}, {2, 6, 0}, false, 0},
    };
    for (const Case& c : cases) {
        float t = -1;
        const bool meets = vorel::runtime::segmentMeetsBox(c.from, c.to, {0, 0, 0}, {1, 1, 1}, t);
        EXPECT_EQ(meets, c.meets) << c.from[0] << " " << c.from[1];
        if (c.meets) {
            EXPECT_FLOAT_EQ(t, c.t) << c.from[0] << " " << c.from[1];
        }
    }
}

// ---------------------------------------------------------------------------------------
// Near plane

TEST(CameraNearDepth, StaysBetweenTheFloorAndTheMargin) {
    struct Case {
        float wallZ;  // a screen across the view at this z (the eye is at z = -6)
        float margin;
        float depth;
    };
    const Case cases[] = {
        {100, 1, 1},        // no wall: the margin
        {-3, 1, 1},         // 3 ahead: beyond the margin
        {-5.5f, 1, 0.4f},   // 0.5 ahead
        {-5.95f, 1, 0.2f},  // 0.05 ahead: never below 0.2
        {-5.5f, 0.05f, 0.2f},
    };
    for (const Case& c : cases) {
        CollisionWorld world;
        if (c.wallZ < 50) {
            world.entries.push_back(vorel::testsupport::levelCollisionEntry(quad({-5, -1, c.wallZ}, {-5, 3, c.wallZ}, {5, 3, c.wallZ}, {5, -1, c.wallZ})));
        }
        const CameraSweep sweep = sweepOver(world);
        const float got = vorel::runtime::cameraNearDepth(sweep, {0, 1, -6}, {0, 1, 0}, 1.5f, 2.5f, c.margin);
        EXPECT_NEAR(got, c.depth, 1e-4) << c.wallZ << " " << c.margin;
        EXPECT_GE(got, 0.2f);
    }
    // A wall beside the view pyramid does not count.
    CollisionWorld beside;
    beside.entries.push_back(vorel::testsupport::levelCollisionEntry(quad({1.5f, 0, -5.5f}, {1.5f, 2, -5.5f}, {2.5f, 2, -5.5f}, {2.5f, 0, -5.5f})));
    EXPECT_NEAR(vorel::runtime::cameraNearDepth(sweepOver(beside), {0, 1, -6}, {0, 1, 0}, 1.5f, 2.5f, 1), 1, 1e-5);
}

}  // namespace
