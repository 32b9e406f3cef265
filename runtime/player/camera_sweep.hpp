#pragma once

#include "runtime/world/collision_world.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorel::runtime {

// The follow camera's settings of the obstacle sweep.
struct CameraSweepSettings {
    float reach = 5;  // how far beyond the subject the volume reaches
    float sideHalfWidth = 2.5f;
    float upHalfWidth = 1.25f;
    std::string ignoreOwner;  // objects of this name are skipped
    float reachLimit = -1;    // -1: none
};

// Cuts the collision between the camera and its subject with two planes through the camera
// line and reduces each cut to free and blocked stretches across a wedge that narrows from
// the ideal eye to an apex beyond the subject. Depth is measured along `direction` from
// `origin`, so the ideal eye lies at depth 0 and the pivot at `length`.
struct CameraSweep {
    enum class Shape { horizontal = 0, vertical = 1 };

    // Two 2-D points, each (across, depth).
    struct Segment {
        float x0 = 0, y0 = 0;
        float x1 = 0, y1 = 0;
    };

    struct SliceShape {
        CollisionVec3 across{};  // in-plane axis across the camera line
        CollisionVec3 normal{};  // the cutting plane's normal
        float halfWidth = 0;
        std::vector<Segment> segments;  // the raw cut, at most kMaxSegments
        std::vector<Segment> clipped;   // the cut clipped to the wedge
        std::array<float, 2> gap{-1, 1};  // lo, hi in -1..1 across the wedge
        float steer = 0;
    };

    // A free stretch across the wedge and how to steer into it.
    struct Gap {
        std::array<float, 2> gap{-1, 1};
        float steer = 0;
    };

    static constexpr std::size_t kMaxSegments = 200;
    static constexpr std::size_t kMaxEntryTriangles = 256;
    static constexpr std::size_t kMaxIntervals = 50;

    CollisionVec3 origin{};
    CollisionVec3 direction{};
    float apexDepth = 0;
    float reachDepth = 0;
    float clearLength = 0;
    float length = 0;
    std::array<SliceShape, 2> slices{};

    void prepare(const CollisionWorld& world, const CollisionVec3& eye, const CollisionVec3& pivot, float length,
                 const CameraSweepSettings& settings);
    // Cuts one triangle into the slice; false when the slice is full.
    bool slice(SliceShape& shape, const std::array<CollisionVec3, 3>& triangle) const;
    // Cuts an oriented box (centre and half extents along the matrix's axes) into the slice.
    void sliceBox(SliceShape& shape, const std::array<float, 16>& matrix, const CollisionVec3& centre,
                  const CollisionVec3& half) const;
    void process(SliceShape& shape) const;
    // The widest gap of the horizontal slice counting only obstacles beyond a camera placed
    // `distance` from the pivot.
    Gap sideGapAt(float distance) const;
    // The greatest depth of any clipped segment inside the slice's wedge narrowed to `scale`
    // times its half width; 0 when there is none.
    float deepestObstacle(Shape shape, float scale) const;
    float slabDepth(const CollisionVec3& point) const;
};

// Keeps the part of the segment where c·x + d·y <= a·c + b·d; false when nothing is left.
bool clipSegment(CameraSweep::Segment& segment, float a, float b, float c, float d);
// Sorts by lo (stably) and joins overlapping or touching intervals.
void mergeIntervals(std::vector<std::array<float, 2>>& intervals);
// The widest free stretch of -1..1 between merged intervals, and its steer.
CameraSweep::Gap widestGap(const std::vector<std::array<float, 2>>& intervals);

struct CameraProbeResult {
    CollisionVec3 point{};
    bool hit = false;
};

// The nearest collision hit on a segment, the camera's placement test and the general line
// test of other rules.
struct CameraResetProbe {
    const CollisionWorld* world = nullptr;
    std::string ignoreOwner;
    std::int32_t includeMask = 0;  // an entry counts only when its layer shares a bit
    std::int32_t excludeMask = 0;  // entries whose layer shares a bit are skipped
    std::uint64_t triangleSkipMask = 0;  // bit k: triangles of surface k are skipped
    bool valid = false;

    CameraProbeResult nearestHit(const CollisionVec3& from, const CollisionVec3& to) const;
    bool segmentBlocked(const CollisionVec3& from, const CollisionVec3& to) const;
};

// Distance along a unit direction to a front-facing triangle, or -1.
float rayTriangleDistance(const CollisionVec3& v0, const CollisionVec3& v1, const CollisionVec3& v2,
                          const CollisionVec3& origin, const CollisionVec3& direction, float maxDistance);
// Slab test of from -> to against the box centre ± half; t is the entry fraction (0 inside).
bool segmentMeetsBox(const CollisionVec3& from, const CollisionVec3& to, const CollisionVec3& centre,
                     const CollisionVec3& half, float& t);

// How close the obstacles the sweep cut come to the eye inside the view pyramid: the near
// clipping depth, never below 0.2.
float cameraNearDepth(const CameraSweep& sweep, const CollisionVec3& eye, const CollisionVec3& target,
                      float projectionX, float projectionY, float margin);

}  // namespace vorel::runtime
