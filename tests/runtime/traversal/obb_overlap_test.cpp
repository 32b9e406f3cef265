// The fifteen-axis box test against a brute-force polyhedron oracle: two convex boxes meet
// exactly when an edge of one reaches into the other (or one holds the other's corner).
#include "runtime/traversal/obb_overlap.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using vorel::runtime::obbOverlap;
using D3 = std::array<double, 3>;

// The axes are dotted with offsets and scaled by the half extents without being normalised, so
// they must be unit length and orthogonal for the slab and corner arithmetic below to hold.
struct Box {
    D3 centre;
    std::array<D3, 3> axes;  // unit, orthogonal
    D3 half;
};

double dotd(const D3& a, const D3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Does the segment p..q meet the closed box? Slab clipping in the box's frame.
bool segmentMeetsBox(const D3& p, const D3& q, const Box& b) {
    // The part of the segment still inside every slab seen so far, as fractions of the way from p
    // to q; it starts as the whole segment and only shrinks.
    double t0 = 0, t1 = 1;
    for (int i = 0; i < 3; ++i) {
        const D3 rp{p[0] - b.centre[0], p[1] - b.centre[1], p[2] - b.centre[2]};
        const double s = dotd(rp, b.axes[i]);
        const double e = dotd(D3{q[0] - p[0], q[1] - p[1], q[2] - p[2]}, b.axes[i]);
        // A segment running parallel to this slab pair never crosses its planes, and dividing by e
        // would blow up, so it is either outside for its whole length or not limited by this axis.
        if (std::fabs(e) < 1e-15) {
            if (std::fabs(s) > b.half[i]) return false;
            continue;
        }
        // With half 1, s = -2 and e = 4 the segment enters at 0.25 and leaves at 0.75. A negative
        // e gives the two in reverse order, hence the swap.
        double ta = (-b.half[i] - s) / e, tb = (b.half[i] - s) / e;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

// Bit i of k picks the sign along axis i, so k = 5 is the corner at plus, minus, plus.
D3 corner(const Box& b, int k) {
    D3 c = b.centre;
    for (int i = 0; i < 3; ++i) {
        const double s = (k >> i & 1) ? 1 : -1;
        for (int j = 0; j < 3; ++j) c[j] += s * b.half[i] * b.axes[i][j];
    }
    return c;
}

bool edgesReach(const Box& a, const Box& b) {
    for (int k = 0; k < 8; ++k) {
        for (int i = 0; i < 3; ++i) {
            // Starting only from corners whose bit i is clear visits each of the twelve edges
            // once: corner 0 gives edges to 1, 2 and 4, corner 7 gives none.
            if (k >> i & 1) continue;
            if (segmentMeetsBox(corner(a, k), corner(a, k | 1 << i), b)) return true;
        }
    }
    return false;
}

// Both directions are needed: when b lies wholly inside a, no edge of a reaches b, but the edges
// of b lie in a.
bool oracle(const Box& a, const Box& b) { return edgesReach(a, b) || edgesReach(b, a); }

// Works on a copy, and a negative amount shrinks the box.
Box grown(Box b, double by) {
    for (double& h : b.half) h += by;
    return b;
}

// Four normal samples scaled to unit length form a uniformly distributed unit quaternion, so no
// orientation is favoured.
std::array<D3, 3> randomRotation(std::mt19937& random) {
    std::normal_distribution<double> n(0, 1);
    double q[4] = {n(random), n(random), n(random), n(random)};
    const double l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& v : q) v /= l;
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    // Rows are the box's axes.
    return {D3{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
            D3{2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
            D3{2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}};
}

TEST(ObbOverlap, AgreesWithABruteForceOracleOnRandomBoxes) {
    std::mt19937 random(3701);
    std::uniform_real_distribution<double> coord(-3, 3), size(0.1, 1.5);
    int checked = 0, overlapping = 0;
    for (int i = 0; i < 3000; ++i) {
        const Box a{{0, 0, 0}, {D3{1, 0, 0}, D3{0, 1, 0}, D3{0, 0, 1}}, {size(random), size(random), size(random)}};
        const Box b{{coord(random), coord(random), coord(random)}, randomRotation(random),
                    {size(random), size(random), size(random)}};
        // The smallest half extent is 0.1, so the shrunken boxes keep a positive size.
        const bool inner = oracle(grown(a, -0.01), grown(b, -0.01));
        if (inner != oracle(grown(a, 0.01), grown(b, 0.01))) continue;  // near touching: skip
        ++checked;
        overlapping += inner;
        const float halfA[3] = {float(a.half[0]), float(a.half[1]), float(a.half[2])};
        const float halfB[3] = {float(b.half[0]), float(b.half[1]), float(b.half[2])};
        // A sits at the origin with the world axes, so B's centre is already in A's frame and each
        // entry of r is just a component of a B axis.
        const float centre[3] = {float(b.centre[0]), float(b.centre[1]), float(b.centre[2])};
        float r[3][3];
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) r[row][col] = float(b.axes[col][row]);  // A's axis row . B's axis col
        EXPECT_EQ(obbOverlap(halfA, centre, halfB, r), inner) << "case " << i;
    }
    // These floors stop the test from passing with nearly every case skipped or with only one
    // outcome exercised.
    EXPECT_GT(checked, 2500);
    EXPECT_GT(overlapping, 300);
    EXPECT_GT(checked - overlapping, 300);
}

TEST(ObbOverlap, TouchingFacesOverlapAndParallelBoxesWork) {
    const float half[3] = {1, 1, 1};
    // Parallel axes make every edge-by-edge cross product zero or a repeat of a face axis, the
    // degenerate case for those nine tests.
    const float identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float touching[3] = {2, 0, 0};
    const float apart[3] = {2.001f, 0, 0};
    EXPECT_TRUE(obbOverlap(half, touching, half, identity));
    EXPECT_FALSE(obbOverlap(half, apart, half, identity));
    const float inside[3] = {0.1f, 0.2f, 0.3f};
    EXPECT_TRUE(obbOverlap(half, inside, half, identity));
}

}  // namespace
