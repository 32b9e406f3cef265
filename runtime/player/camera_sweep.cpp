/*
 * Cuts the collision world along the line from camera to subject with two planes, one sideways and
 * one upright, and turns obstacles into segments with an across and a depth coordinate. `prepare`
 * must run first: it sets up the frame, gathers the segments and has `process` clip them to a
 * wedge and find the widest free gap. `sideGapAt` and `deepestObstacle` then answer from the
 * clipped segments, and `cameraNearDepth` from the unclipped ones, without asking the world again.
 * `CameraResetProbe` stands apart and traces single segments through the world.
 */
#include "runtime/player/camera_sweep.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorel::runtime {

namespace {

using Vec3 = CollisionVec3;
using Segment = CameraSweep::Segment;
using Interval = std::array<float, 2>;

float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec3 unit(Vec3 v) {
    normaliseVector(v.data());
    return v;
}

constexpr std::uint32_t kSweepExcludedLayers = 0x30;
constexpr std::uint8_t kSurfaceMask = 0x3F;
constexpr float kAtDepth = 0.001f;

// The interval of a clipped segment across the wedge, with ends cut off at either end of
// the depth range and reaching across the camera line counted as reaching the wedge's edge.
struct IntervalRule {
    float apexDepth, halfWidth, nearDepth, farDepth;
    bool ordered;  // lo and hi as the smaller and larger end, else as the first and second

    // The wedge reaches `halfWidth` to either side at depth 0 and narrows to nothing at
    // `apexDepth`; this maps its edges to -1 and 1 at each depth between. With apex 12 and half
    // width 2 the wedge reaches 1 at depth 6, so x = 0.5 there gives 0.5.
    float normalised(float x, float y) const { return x * apexDepth / ((apexDepth - y) * halfWidth); }
    bool atEnd(float y) const { return std::fabs(y - nearDepth) <= kAtDepth || std::fabs(y - farDepth) <= kAtDepth; }

    bool interval(const Segment& s, Interval& out) const {
        const float first = normalised(s.x0, s.y0);
        const float second = normalised(s.x1, s.y1);
        float lo = ordered ? std::min(first, second) : first;
        float hi = ordered ? std::max(first, second) : second;
        // The small widening lets neighbouring obstacles overlap despite rounding. An end at -0.3
        // becomes -0.301, or -1.001 when the depth range cut it off; lying past the edge, that
        // leaves `widestGap` no sliver there.
        lo = lo < 0 && atEnd(s.y0) ? -1.001f : lo - 0.001f;
        hi = hi > 0 && atEnd(s.y1) ? 1.001f : hi + 0.001f;
        // A segment at the apex has no width to normalise by; it cannot be ordered either.
        if (std::isnan(lo) || std::isnan(hi)) return false;
        out = {lo, hi};
        return true;
    }
};

// Gathers the intervals of the segments at or beyond `nearDepth`, merging every 50.
CameraSweep::Gap gapOf(const std::vector<Segment>& clipped, const IntervalRule& rule) {
    std::vector<Interval> intervals;
    for (const Segment& source : clipped) {
        Segment s = source;
        // Works on a copy, because the stored segments also reach nearer than this and serve
        // queries with other near depths.
        if (!clipSegment(s, 0, rule.nearDepth, 0, -1)) continue;
        Interval interval;
        if (!rule.interval(s, interval)) continue;
        intervals.push_back(interval);
        // Merging makes room for more. If all the intervals are still separate, the remaining
        // segments are left out.
        if (intervals.size() == CameraSweep::kMaxIntervals) {
            mergeIntervals(intervals);
            if (intervals.size() == CameraSweep::kMaxIntervals) break;
        }
    }
    mergeIntervals(intervals);
    return widestGap(intervals);
}

}  // namespace

// Keeps the part where c·(x - a) + d·(y - b) <= 0, one side of the line through (a, b) with normal
// (c, d); false means nothing is left. With (0, 5, 0, 1) a segment from depth 3 to 7 has values -2
// and 2, so t = 0.5 and it now ends at depth 5. The order of the ends is kept.
bool clipSegment(Segment& s, float a, float b, float c, float d) {
    const float limit = a * c + b * d;
    const float f0 = c * s.x0 + d * s.y0 - limit;
    const float f1 = c * s.x1 + d * s.y1 - limit;
    if (std::isnan(f0) || std::isnan(f1)) return false;
    if (f0 <= 0 && f1 <= 0) return true;
    if (f0 > 0 && f1 > 0) return false;
    // Exactly one end lies outside here, so the divisor cannot be zero. If the other end is on the
    // line, the segment shrinks to a point.
    const float t = f0 / (f0 - f1);
    const float x = s.x0 + t * (s.x1 - s.x0);
    const float y = s.y0 + t * (s.y1 - s.y0);
    if (f0 > 0) {
        s.x0 = x;
        s.y0 = y;
    } else {
        s.x1 = x;
        s.y1 = y;
    }
    return true;
}

void mergeIntervals(std::vector<Interval>& intervals) {
    if (intervals.empty()) return;
    // Once sorted by low end, an interval need only be compared with the last merged one: {-0.5,
    // 0.1}, {0, 0.4} and {0.6, 0.8} become {-0.5, 0.4} and {0.6, 0.8}. Intervals that just touch
    // are joined.
    std::stable_sort(intervals.begin(), intervals.end(), [](const Interval& a, const Interval& b) { return a[0] < b[0]; });
    std::vector<Interval> merged{intervals[0]};
    for (std::size_t i = 1; i < intervals.size(); ++i) {
        Interval& current = merged.back();
        if (intervals[i][0] > current[1]) {
            merged.push_back(intervals[i]);
        } else if (intervals[i][1] > current[1]) {
            current[1] = intervals[i][1];
        }
    }
    intervals = std::move(merged);
}

// Expects sorted, separate intervals, as `mergeIntervals` leaves them. The candidates are the
// spaces before, between and after them within -1 to 1; of equally wide ones the leftmost wins,
// since only a wider one replaces it.
CameraSweep::Gap widestGap(const std::vector<Interval>& intervals) {
    CameraSweep::Gap result;
    if (intervals.empty()) return result;
    bool found = false;
    float bestWidth = 0;
    const auto consider = [&](float lo, float hi) {
        const float width = hi - lo;
        if (width > 0 && (!found || width > bestWidth)) {
            found = true;
            bestWidth = width;
            result.gap = {lo, hi};
        }
    };
    consider(-1, std::min(intervals.front()[0], 1.0f));
    for (std::size_t i = 0; i + 1 < intervals.size(); ++i) {
        consider(std::max(intervals[i][1], -1.0f), intervals[i + 1][0]);
    }
    consider(intervals.back()[1], 1);
    if (!found) return {{0, 0}, 0};
    const float lo = result.gap[0], hi = result.gap[1];
    // For a gap open to one side, `steer` is the shift that brings the wedge's opposite edge to
    // the obstacle: {0.2, 1} gives 1.2, which moves the left edge from -1 to 0.2, and {-1, -0.2}
    // gives -1.2. A gap between obstacles gives its middle.
    if (lo != -1 && hi == 1) {
        result.steer = lo + 1;
    } else if (lo == -1 && hi < 1) {
        result.steer = hi - 1;
    } else {
        result.steer = (lo + hi) / 2;
    }
    return result;
}

// Depth 0 is at `origin`, and the pivot lies at depth `length`.
float CameraSweep::slabDepth(const Vec3& point) const { return dot(sub(point, origin), direction); }

// Adds the line along which the plane cuts the triangle. A triangle wholly on one side adds
// nothing and still returns true; false means the segment list is full.
bool CameraSweep::slice(SliceShape& shape, const std::array<Vec3, 3>& triangle) const {
    if (shape.segments.size() >= kMaxSegments) return false;
    float across[3], offset[3], depth[3];
    for (int k = 0; k < 3; ++k) {
        const Vec3 v = sub(triangle[k], origin);
        across[k] = dot(shape.across, v);
        offset[k] = dot(shape.normal, v);
        depth[k] = dot(direction, v);
    }
    // A corner exactly on the plane counts as below, so a triangle with corners on both sides has
    // exactly two crossing edges.
    const bool above[3] = {offset[0] > 0, offset[1] > 0, offset[2] > 0};
    if (above[0] == above[1] && above[1] == above[2]) return true;
    float points[2][2];
    int found = 0;
    for (int j = 0; j < 3 && found < 2; ++j) {
        const int k = (j + 1) % 3;
        if (above[j] == above[k]) continue;
        // Offsets of 1 and -3 put the crossing a quarter of the way along the edge.
        const float t = offset[j] / (offset[j] - offset[k]);
        points[found][0] = across[j] + t * (across[k] - across[j]);
        points[found][1] = depth[j] + t * (depth[k] - depth[j]);
        ++found;
    }
    if (found == 2) shape.segments.push_back({points[0][0], points[0][1], points[1][0], points[1][1]});
    return true;
}

void CameraSweep::sliceBox(SliceShape& shape, const std::array<float, 16>& m, const Vec3& centre,
                           const Vec3& half) const {
    // Corner i takes the high side of axis k when bit k of i is set, so an edge joins two corners
    // that differ in one bit. The faces list edge indexes, in the order low x, high x, low y, high
    // y, low z, high z.
    static constexpr int kEdges[12][2] = {{0, 1}, {0, 2}, {0, 4}, {1, 3}, {1, 5}, {2, 3},
                                          {2, 6}, {3, 7}, {4, 5}, {4, 6}, {5, 7}, {6, 7}};
    static constexpr int kFaces[6][4] = {{1, 2, 6, 9}, {3, 4, 7, 10}, {0, 2, 4, 8},
                                         {5, 6, 7, 11}, {0, 1, 3, 5}, {8, 9, 10, 11}};
    float across[8], offset[8], depth[8];
    for (int i = 0; i < 8; ++i) {
        Vec3 local;
        for (int k = 0; k < 3; ++k) local[k] = (i >> k & 1) ? centre[k] + half[k] : centre[k] - half[k];
        Vec3 world;
        for (int r = 0; r < 3; ++r) world[r] = m[r] * local[0] + m[4 + r] * local[1] + m[8 + r] * local[2] + m[12 + r];
        const Vec3 v = sub(world, origin);
        across[i] = dot(shape.across, v);
        offset[i] = dot(shape.normal, v);
        depth[i] = dot(direction, v);
    }
    bool crosses[12];
    float crossing[12][2];
    for (int e = 0; e < 12; ++e) {
        const int a = kEdges[e][0], b = kEdges[e][1];
        // Unlike in `slice`, a corner on the plane makes no crossing here, and the strict signs
        // keep the divisor below from being zero.
        crosses[e] = (offset[a] > 0 && offset[b] < 0) || (offset[a] < 0 && offset[b] > 0);
        if (!crosses[e]) continue;
        const float t = offset[a] / (offset[a] - offset[b]);
        crossing[e][0] = across[a] + t * (across[b] - across[a]);
        crossing[e][1] = depth[a] + t * (depth[b] - depth[a]);
    }
    for (const auto& face : kFaces) {
        if (shape.segments.size() >= kMaxSegments) return;
        // The plane cuts a flat face in a straight line, so the crossings furthest apart across
        // the view are its ends. A lone crossing gives a segment of no length.
        int least = -1, greatest = -1;
        for (const int e : face) {
            if (!crosses[e]) continue;
            if (least < 0 || crossing[e][0] < crossing[least][0]) least = e;
            if (greatest < 0 || crossing[e][0] > crossing[greatest][0]) greatest = e;
        }
        if (least < 0) continue;
        shape.segments.push_back({crossing[least][0], crossing[least][1], crossing[greatest][0], crossing[greatest][1]});
    }
}

void CameraSweep::process(SliceShape& shape) const {
    shape.clipped.clear();
    const float w = shape.halfWidth;
    for (Segment s : shape.segments) {
        // The left end goes first because `interval` tests the first end against the left edge and
        // the second against the right. The clips below keep that order.
        if (s.x0 > s.x1) s = {s.x1, s.y1, s.x0, s.y0};
        if (!clipSegment(s, 0, clearLength, 0, 1)) continue;
        // This clip and the next keep x within ±w·(apexDepth - y) / apexDepth, the right and left
        // edges of the wedge.
        if (!clipSegment(s, w, 0, apexDepth, w)) continue;
        if (!clipSegment(s, -w, 0, -apexDepth, w)) continue;
        shape.clipped.push_back(s);
    }
    // The ends need ordering again because normalising can swap them: with apex 12 and half width
    // 2, x = 0.4 at depth 9 gives 0.8, while x = 0.6 at depth 3 gives 0.4.
    const Gap gap = gapOf(shape.clipped, {apexDepth, w, reachDepth, clearLength, true});
    shape.gap = gap.gap;
    shape.steer = gap.steer;
}

CameraSweep::Gap CameraSweep::sideGapAt(float distance) const {
    const SliceShape& shape = slices[static_cast<int>(Shape::horizontal)];
    // `distance` is measured back from the pivot, and the range starts 0.1 in front of that point:
    // length 10 and distance 4 give depth 6.1.
    const float nearDepth = length - (distance - 0.1f);
    return gapOf(shape.clipped, {apexDepth, shape.halfWidth, nearDepth, clearLength, false});
}

float CameraSweep::deepestObstacle(Shape which, float scale) const {
    const SliceShape& shape = slices[static_cast<int>(which)];
    // A scale below 1 looks only near the middle of the wedge. Above 1 it finds nothing more, as
    // the segments were already clipped to the full wedge. The greatest depth is the obstacle
    // closest to the pivot.
    const float w = shape.halfWidth * scale;
    bool any = false;
    float deepest = 0;
    for (Segment s : shape.clipped) {
        if (!clipSegment(s, w, 0, apexDepth, w)) continue;
        if (!clipSegment(s, -w, 0, -apexDepth, w)) continue;
        const float d = std::max(s.y0, s.y1);
        deepest = any ? std::max(deepest, d) : d;
        any = true;
    }
    return any ? deepest : 0;
}

void CameraSweep::prepare(const CollisionWorld& world, const Vec3& eye, const Vec3& pivot, float sweepLength,
                          const CameraSweepSettings& settings) {
    const Vec3 toPivot = sub(pivot, eye);
    const float m = std::sqrt(dot(toPivot, toPivot));
    if (!(m > 0.000001f)) {
        // The camera sits on its subject: there is no line to cut along. Old cuts go too,
        // so that the gap queries cannot answer from an earlier camera position.
        for (SliceShape& shape : slices) {
            shape.segments.clear();
            shape.clipped.clear();
            shape.gap = {-1, 1};
            shape.steer = 0;
        }
        return;
    }
    direction = {toPivot[0] / m, toPivot[1] / m, toPivot[2] / m};
    // `side` is level and `up` is square to both it and the view line. Each slice measures across
    // along one of them and uses the other as its plane's normal.
    const Vec3 side = unit(cross(direction, {0, 1, 0}));
    const Vec3 up = unit(cross(side, direction));
    length = sweepLength;
    // With a sweep length of 10 and the camera 4 from the pivot, obstacles count from depth 6.1,
    // just in front of the camera, to 9.75, just short of the pivot. A camera very close to the
    // pivot would turn this range inside out, so `reachDepth` stays 0.01 below `clearLength`.
    // Beyond 30 the camera's distance no longer extends the range.
    apexDepth = settings.reach + length;
    clearLength = length - 0.25f;
    reachDepth = std::min(clearLength - 0.01f, length - (std::min(m, 30.0f) - 0.1f));
    origin = {pivot[0] - length * direction[0], pivot[1] - length * direction[1], pivot[2] - length * direction[2]};

    SliceShape& horizontal = slices[0];
    SliceShape& vertical = slices[1];
    horizontal = SliceShape{side, up, settings.sideHalfWidth, {}, {}, {-1, 1}, 0};
    vertical = SliceShape{up, side, settings.upHalfWidth, {}, {}, {-1, 1}, 0};

    Vec3 boxMin{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vec3 boxMax{-boxMin[0], -boxMin[1], -boxMin[2]};
    const auto grow = [&](const Vec3& p) {
        for (int i = 0; i < 3; ++i) {
            boxMin[i] = std::min(boxMin[i], p[i]);
            boxMax[i] = std::max(boxMax[i], p[i]);
        }
    };
    // The box encloses both wedges: the two base corners of each slice at depth 0 and the shared
    // apex.
    for (const SliceShape& shape : slices) {
        for (const float s : {-shape.halfWidth, shape.halfWidth}) {
            grow({origin[0] + s * shape.across[0], origin[1] + s * shape.across[1], origin[2] + s * shape.across[2]});
        }
        grow({origin[0] + apexDepth * direction[0], origin[1] + apexDepth * direction[1],
              origin[2] + apexDepth * direction[2]});
    }
    // A negative `reachLimit` means the sweep's own near depth is used.
    const float limit = settings.reachLimit >= 0 ? settings.reachLimit : reachDepth;

    // Only entries whose root box meets the sweep's box can add anything.
    world.entriesNear(boxMin, boxMax, [&](const CollisionWorld::Entry& entry) {
        if (!entry.enabled) return;
        if (entry.layer == 0 || (entry.layer & kSweepExcludedLayers) != 0) return;
        if (!settings.ignoreOwner.empty() && settings.ignoreOwner == entry.owner) return;
        if (entry.isBox) {
            // Judges a box by its local x and z half sizes alone, so a tall thin post counts as
            // small too. With a limit of 6.1 it is dropped when its centre lies deeper than 11.1.
            if (entry.boxHalf[0] < 1 && entry.boxHalf[2] < 1) {
                const auto& mx = entry.matrix;
                Vec3 centre;
                for (int r = 0; r < 3; ++r) {
                    centre[r] = mx[r] * entry.boxCentre[0] + mx[4 + r] * entry.boxCentre[1] +
                                mx[8 + r] * entry.boxCentre[2] + mx[12 + r];
                }
                if (slabDepth(centre) > limit + 5) return;
            }
            sliceBox(horizontal, entry.matrix, entry.boxCentre, entry.boxHalf);
            sliceBox(vertical, entry.matrix, entry.boxCentre, entry.boxHalf);
            return;
        }

        std::vector<std::array<Vec3, 3>> gathered;
        CollisionWorld::walk(entry.item, 0, boxMin, boxMax, [&](const CollisionWorld::Triangle& triangle) {
            // Past the cap the entry's further triangles are ignored.
            if (gathered.size() >= kMaxEntryTriangles) return;
            const std::uint8_t surface = triangle.source->surface & kSurfaceMask;
            if (surface == 4 || surface == 24) return;
            gathered.push_back(triangle.points);
        });
        // Remembering both counts lets this entry's segments be taken back from the two slices
        // together once its size is known. The size is measured in the horizontal slice alone, so
        // an entry that cuts only the vertical one is kept.
        const std::size_t horizontalBefore = horizontal.segments.size();
        const std::size_t verticalBefore = vertical.segments.size();
        for (const auto& triangle : gathered) {
            slice(horizontal, triangle);
            slice(vertical, triangle);
        }
        if (horizontal.segments.size() > horizontalBefore) {
            float loX = std::numeric_limits<float>::max(), hiX = -loX, loY = loX, hiY = -loX;
            for (std::size_t i = horizontalBefore; i < horizontal.segments.size(); ++i) {
                const Segment& s = horizontal.segments[i];
                loX = std::min({loX, s.x0, s.x1});
                hiX = std::max({hiX, s.x0, s.x1});
                loY = std::min({loY, s.y0, s.y1});
                hiY = std::max({hiY, s.y0, s.y1});
            }
            // A small object well beyond the subject does not block the view of it.
            if ((hiX - loX) / 2 < 1 && (hiY - loY) / 2 < 1 && (loY + hiY) / 2 > limit + 5) {
                horizontal.segments.resize(horizontalBefore);
                vertical.segments.resize(verticalBefore);
            }
        }
    });
    // Gaps can be found only now, when every entry has added its segments.
    process(horizontal);
    process(vertical);
}

float rayTriangleDistance(const Vec3& v0, const Vec3& v1, const Vec3& v2, const Vec3& origin, const Vec3& direction,
                          float maxDistance) {
    const Vec3 e1 = sub(v1, v0);
    const Vec3 e2 = sub(v2, v0);
    const Vec3 p = cross(direction, e2);
    const float det = dot(e1, p);
    // Accepts only triangles whose e1 × e2 normal points against the ray; those facing away,
    // edge-on or with NaN miss. The result is a distance only if `direction` has unit length, and
    // -1 means no hit.
    if (!(det >= 0.00001f)) return -1;
    const float inverse = 1.0f / det;
    const Vec3 s = sub(origin, v0);
    const float u = dot(s, p) * inverse;
    if (u < 0 || u > 1) return -1;
    const Vec3 q = cross(s, e1);
    const float v = dot(direction, q) * inverse;
    if (v < 0 || u + v > 1) return -1;
    const float t = dot(e2, q) * inverse;
    if (!(t >= 0) || t > maxDistance) return -1;
    return t;
}

bool segmentMeetsBox(const Vec3& from, const Vec3& to, const Vec3& centre, const Vec3& half, float& t) {
    // Narrows the part of the segment lying between the box's faces, axis by axis. Going from x =
    // 0 to 10 through a box from 4 to 6 leaves 0.4 to 0.6, so t becomes 0.4; a start inside the
    // box gives 0. On a miss t is not written.
    float enter = 0, leave = 1;
    for (int i = 0; i < 3; ++i) {
        const float lo = centre[i] - half[i], hi = centre[i] + half[i];
        const float d = to[i] - from[i];
        if (d == 0) {
            if (!(from[i] > lo && from[i] < hi)) return false;
            continue;
        }
        float t0 = (lo - from[i]) / d, t1 = (hi - from[i]) / d;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (!(enter <= leave)) return false;
    }
    t = enter;
    return true;
}

CameraProbeResult CameraResetProbe::nearestHit(const Vec3& from, const Vec3& to) const {
    CameraProbeResult result;
    if (world == nullptr) return result;
    const Vec3 delta = sub(to, from);
    Vec3 direction;
    float limit;
    // Also catches equal end points, whose length of zero would otherwise be divided by below.
    if (delta[0] == 0 && delta[2] == 0) {
        direction = {0, delta[1] < 0 ? -1.0f : 1.0f, 0};
        limit = std::fabs(delta[1]);
    } else {
        limit = std::sqrt(dot(delta, delta));
        direction = {delta[0] / limit, delta[1] / limit, delta[2] / limit};
    }
    const Vec3 boxMin{std::min(from[0], to[0]), std::min(from[1], to[1]), std::min(from[2], to[2])};
    const Vec3 boxMax{std::max(from[0], to[0]), std::max(from[1], to[1]), std::max(from[2], to[2])};
    float best = limit;
    const auto include = static_cast<std::uint32_t>(includeMask);
    const auto exclude = static_cast<std::uint32_t>(excludeMask);
    world->entriesNear(boxMin, boxMax, [&](const CollisionWorld::Entry& entry) {
        if (!entry.enabled) return;
        if ((entry.layer & include) == 0 || (entry.layer & exclude) != 0) return;
        if (!ignoreOwner.empty() && ignoreOwner == entry.owner) return;
        if (entry.isBox) {
            const auto& m = entry.matrix;
            const auto local = [&](const Vec3& p) {
                // Multiplying by the transposed axes undoes the matrix only if they are unit
                // length and square to each other. The fraction t is the same in both spaces, so t
                // · limit is a world distance.
                const Vec3 r{p[0] - m[12], p[1] - m[13], p[2] - m[14]};
                return Vec3{dot(r, {m[0], m[1], m[2]}), dot(r, {m[4], m[5], m[6]}), dot(r, {m[8], m[9], m[10]})};
            };
            float t = 0;
            if (!segmentMeetsBox(local(from), local(to), entry.boxCentre, entry.boxHalf, t)) return;
            const float distance = t * limit;
            if (distance <= best) {
                best = distance;
                result.hit = true;
            }
            return;
        }
        CollisionWorld::walk(entry.item, 0, boxMin, boxMax, [&](const CollisionWorld::Triangle& triangle) {
            const unsigned surface = triangle.source->surface & kSurfaceMask;
            // Bit n of the mask skips surface kind n.
            if (triangleSkipMask >> surface & 1u) return;
            // Passing `best` as the maximum lets a later triangle count only if it is no further
            // than the nearest hit so far.
            const float distance = rayTriangleDistance(triangle.points[0], triangle.points[1], triangle.points[2],
                                                       from, direction, best);
            if (distance >= 0) {
                best = distance;
                result.hit = true;
            }
        });
    });
    if (result.hit) {
        result.point = {from[0] + direction[0] * best, from[1] + direction[1] * best, from[2] + direction[2] * best};
    }
    return result;
}

bool CameraResetProbe::segmentBlocked(const Vec3& from, const Vec3& to) const { return nearestHit(from, to).hit; }

float cameraNearDepth(const CameraSweep& sweep, const Vec3& eye, const Vec3& target, float projectionX,
                      float projectionY, float margin) {
    const Vec3 f = unit(sub(target, eye));
    // The level right axis shrinks to nothing as the view nears vertical, so steep views take one
    // built from y and z instead.
    const Vec3 r = std::fabs(f[1]) > 0.98f ? unit({0, -f[2], f[1]}) : unit({f[2], 0, -f[0]});
    const Vec3 u = cross(f, r);
    const auto view = [&](float across, float depth, const Vec3& axis) {
        Vec3 p;
        for (int i = 0; i < 3; ++i) p[i] = sweep.origin[i] + across * axis[i] + depth * sweep.direction[i];
        const Vec3 d = sub(p, eye);
        return Vec3{dot(r, d), dot(u, d), dot(f, d)};
    };
    // The 0.1 added here is taken off at the end. With a margin of 1 and nothing in view the
    // result is 1; an obstacle at 0.6 gives 0.5, and one at 0.25 gives the floor of 0.2.
    float nearest = margin + 0.1f;
    for (const CameraSweep::SliceShape& shape : sweep.slices) {
        for (const CameraSweep::Segment& s : shape.segments) {
            Vec3 a = view(s.x0, s.y0, shape.across);
            Vec3 b = view(s.x1, s.y1, shape.across);
            // The four planes through the eye: ±x·projectionX <= z and ±y·projectionY <= z.
            bool kept = true;
            for (int plane = 0; plane < 4 && kept; ++plane) {
                const int axis = plane / 2;
                const float sign = plane % 2 == 0 ? 1.0f : -1.0f;
                const float scale = axis == 0 ? projectionX : projectionY;
                // Positive means outside this plane. Opposite planes together require a depth of
                // at least 0, which also drops whatever lies behind the eye.
                const float fa = sign * a[axis] * scale - a[2];
                const float fb = sign * b[axis] * scale - b[2];
                if (fa > 0 && fb > 0) {
                    kept = false;
                } else if (fa > 0 || fb > 0) {
                    const float t = fa / (fa - fb);
                    const Vec3 cut{a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
                    (fa > 0 ? a : b) = cut;
                } else if (!(fa <= 0 && fb <= 0)) {
                    kept = false;  // NaN
                }
            }
            if (!kept) continue;
            nearest = std::min({nearest, a[2], b[2]});
        }
    }
    return std::max(0.2f, nearest - 0.1f);
}

}  // namespace vorel::runtime
