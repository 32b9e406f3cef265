/*
 * Checks the pose, matrix, blending and root-motion arithmetic of prop nodes against separate
 * double-precision math from the matrix oracle. The oracle indexes matrices by row and column
 * while the tested code uses flat arrays of 16 floats, so inputs go through columnMajor and
 * results through rowsOf before they are compared. The root-motion tests pack joint frames into a
 * small animation and sample it by time, then check on hand-made samples how a difference is
 * formed and applied to a placement.
 */
#include "runtime/props/prop_nodes.hpp"

#include "tests/support/anim_writer.hpp"
#include "tests/support/matrix_oracle.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

// Writes into a separate array, because in place one half would be overwritten before its mirror
// entries had been read.
ts::Rows4 transposed(const ts::Rows4& m) {
    ts::Rows4 out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r][c] = m[c][r];
    return out;
}

ts::Rows4 translation(double x, double y, double z) {
    return ts::affine(ts::eulerRotation(0, 0, 0), {x, y, z});
}

TEST(PropNodes, PoseMatrixIsTheTransposedRotationAndReadsBack) {
    // A quaternion of angle a about a unit axis; the pose matrix holds the transpose of the
    // schoolbook rotation (the data's layout), with the translation in 12..14.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    for (int i = 0; i < 200; ++i) {
        const double ax = angle(random), ay = angle(random), az = angle(random);
        const ts::Rows3 r = ts::eulerRotation(ax, ay, az);
        // The quaternion of r, computed from the rotation with the textbook trace formula in
        // double precision, w kept positive.
        const double w = std::sqrt(std::fmax(0.0, 1 + r[0][0] + r[1][1] + r[2][2])) / 2;
        // The vector part is divided by 4w, so rotations close to a half turn would magnify
        // rounding. The exact half turn gets its own check below.
        if (w < 0.05) continue;
        // Each difference of mirrored entries is 2·axis·sin(a) and 4w is 4·cos(a/2), which leaves
        // axis·sin(a/2). A quarter turn about z gives 2 / (4 · 0.7071) = 0.7071.
        const NodePose pose{{static_cast<float>((r[2][1] - r[1][2]) / (4 * w)),
                             static_cast<float>((r[0][2] - r[2][0]) / (4 * w)),
                             static_cast<float>((r[1][0] - r[0][1]) / (4 * w)), static_cast<float>(w)},
                            {1, 2, 3}};
        const NodeMatrix m = nodeMatrixOf(pose);
        ts::Rows4 expected = transposed(ts::affine(r));
        // The translation goes in after transposing. Handed to affine earlier, it would end up in
        // the bottom row instead of column 3.
        expected[0][3] = 1;
        expected[1][3] = 2;
        expected[2][3] = 3;
        EXPECT_LT(ts::largestDifference(ts::rowsOf(m), expected), 1e-5) << i;
        // Read back, the same rotation: the quaternion itself, or all four signs flipped when
        // the trace is not positive and the largest diagonal picks the sign.
        const NodePose back = nodePoseOf(m);
        const float sign = back.rotation[3] * pose.rotation[3] < 0 ? -1.0f : 1.0f;
        // The trace equals 4w² − 1, so it is positive when w exceeds 0.5. There the sign must
        // survive the round trip, not just the rotation.
        if (m[0] + m[5] + m[10] > 0) {
            EXPECT_EQ(sign, 1.0f) << i;
        }
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(sign * back.rotation[c], pose.rotation[c], 1e-5) << i;
        EXPECT_EQ(back.translation, pose.translation);
    }
    const NodeMatrix identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(nodePoseOf(identity).rotation, (std::array<float, 4>{0, 0, 0, 1}));
    // Half a turn about y has trace −1 and goes through the largest-diagonal branch.
    const NodePose half = nodePoseOf(nodeMatrixOf({{0, 1, 0, 0}, {0, 0, 0}}));
    // With w at zero the overall sign is arbitrary, so only the magnitude of y is fixed.
    EXPECT_FLOAT_EQ(std::fabs(half.rotation[1]), 1);
    EXPECT_FLOAT_EQ(half.rotation[0], 0);
    EXPECT_FLOAT_EQ(half.rotation[2], 0);
    EXPECT_FLOAT_EQ(half.rotation[3], 0);
}

TEST(PropNodes, SlerpAndFlight) {
    const std::array<float, 4> a{0, 0, 0, 1};
    const std::array<float, 4> quarterZ{0, 0, static_cast<float>(std::sin(M_PI / 4)), static_cast<float>(std::cos(M_PI / 4))};
    // Half of 90° is 45°, stored by its half angle π/8. A plain average would give z = 0.3536
    // instead of 0.3827.
    const std::array<float, 4> mid = nodeSlerp(a, quarterZ, 0.5f);
    EXPECT_NEAR(mid[2], std::sin(M_PI / 8), 1e-6);
    EXPECT_NEAR(mid[3], std::cos(M_PI / 8), 1e-6);
    // Against its own negation the blend keeps the first quaternion.
    for (float t : {0.0f, 0.3f, 1.0f}) {
        const std::array<float, 4> q = nodeSlerp(quarterZ, {-quarterZ[0], -quarterZ[1], -quarterZ[2], -quarterZ[3]}, t);
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(q[c], quarterZ[c], 1e-6) << t;
    }
    // Nearly equal quaternions blend linearly, without normalising.
    const std::array<float, 4> b{0, 0, 0.0031622f, 0.999995f};
    // Normalising would move w from 0.9999975 to about 0.9999988, more than the few float steps
    // that EXPECT_FLOAT_EQ allows.
    const std::array<float, 4> linear = nodeSlerp(a, b, 0.5f);
    EXPECT_FLOAT_EQ(linear[2], 0.5f * b[2]);
    EXPECT_FLOAT_EQ(linear[3], 0.5f + 0.5f * b[3]);

    const NodePose from{{0, 0, 0, 1}, {0, 1, 0}};
    const NodePose to{{0, 0, 0, 1}, {4, 3, 2}};
    // The heights 1 and 3 average to 2, and the flight adds 1.2 of lift at its midpoint. The lift
    // is gone at t = 0 and t = 1, where the end heights come back unchanged.
    EXPECT_NEAR(nodeFlight(from, to, 0.5f)[13], 2 + 1.2f, 1e-6);
    EXPECT_FLOAT_EQ(nodeFlight(from, to, 0)[13], 1);
    EXPECT_FLOAT_EQ(nodeFlight(from, to, 1)[13], 3);
}

TEST(PropNodes, WorldAndRelativeMatrices) {
    PropNodes nodes;
    nodes.matrices.push_back(ts::columnMajor(ts::affine(ts::eulerRotation(0, 0.5, 0), {1, 0, 0})));
    nodes.meshes.push_back(0);
    const ts::Rows4 placement = ts::affine(ts::eulerRotation(0.1, 0.2, 0.3), {5, 6, 7});
    const NodeMatrix world = nodes.world(0, ts::columnMajor(placement));
    // The placement stands on the left: the node's own matrix acts first, then the prop is placed
    // in the world.
    EXPECT_LT(ts::largestDifference(ts::rowsOf(world), ts::product(placement, ts::rowsOf(nodes.matrices[0]))), 1e-5);
    EXPECT_THROW(nodes.world(1, ts::columnMajor(placement)), std::out_of_range);

    // A child expressed relative to its parent gives back the local matrix.
    const ts::Rows4 local = ts::affine(ts::eulerRotation(-0.4, 1.1, 0.2), {0.5, -2, 3});
    const NodeMatrix relative = nodeRelativeTo(ts::columnMajor(ts::product(placement, local)), ts::columnMajor(placement));
    EXPECT_LT(ts::largestDifference(ts::rowsOf(relative), local), 1e-5);
}

// Packs the frames into a single joint block, so track 0 is the one track that exists. Clearing
// rootBit leaves the data intact but makes rootSample return nothing.
vorel::assets::Animation rootAnimation(const std::vector<vorel::assets::JointChannels>& frames, bool rootBit = true) {
    vorel::assets::Animation animation;
    animation.frames = static_cast<std::uint32_t>(frames.size());
    animation.hasJointTable = true;
    animation.jointBlocks.push_back(ts::packedBlock(frames));
    animation.jointFlags = ts::jointFlagsWord(0, 0, static_cast<std::uint32_t>(frames.size()), rootBit, false);
    return animation;
}

vorel::assets::JointChannels rootChannels(float x, float y, float z, float yaw) {
    vorel::assets::JointChannels c;
    c.translation = {x, y, z};
    c.rotation = {0, yaw, 0};
    c.mask = vorel::assets::kTranslationBits | vorel::assets::kRotationBits;
    return c;
}

TEST(PropNodes, RootSamples) {
    const auto animation = rootAnimation({rootChannels(0, 0, 0, 0), rootChannels(1, 2, 4, 0.5f), rootChannels(2, 2, 8, 1.0f)});
    struct Case {
        double time;
        float x, z, yaw;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Times between frames blend linearly: 1.25 gives z = 4 + 0.25 · (8 − 4) = 5. Times outside
    // the range hold the first or last frame, and NaN reads as the first.
    const Case cases[] = {
        {0, 0, 0, 0}, {1, 1, 4, 0.5f}, {0.5, 0.5f, 2, 0.25f}, {1.25, 1.25f, 5, 0.625f},
        {-3, 0, 0, 0}, {7, 2, 8, 1.0f}, {nan, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::optional<RootSample> s = rootSample(animation, c.time);
        ASSERT_TRUE(s) << c.time;
        EXPECT_NEAR(s->x, c.x, 1e-5) << c.time;
        EXPECT_NEAR(s->z, c.z, 1e-5) << c.time;
        EXPECT_NEAR(s->yaw, c.yaw, 1e-5) << c.time;
    }

    EXPECT_FALSE(rootSample(rootAnimation({rootChannels(0, 0, 0, 0)}, false), 0));
    // Each copy below spoils one condition of an animation that sampled correctly above, so the
    // empty result can be traced to that condition.
    auto noTable = animation;
    noTable.hasJointTable = false;
    EXPECT_FALSE(rootSample(noTable, 0));
    auto trackPast = animation;
    trackPast.jointFlags = ts::jointFlagsWord(1, 0, 3, true, false);
    EXPECT_FALSE(rootSample(trackPast, 0));
    auto noFrames = animation;
    noFrames.jointFlags = ts::jointFlagsWord(0, 0, 0, true, false);
    EXPECT_FALSE(rootSample(noFrames, 0));
}

TEST(PropNodes, RootDeltaMovesThePlacementInItsOwnFrame) {
    const RootSample zero = rootDelta({1, 2, 3, 0.7f}, {1, 2, 3, 0.7f});
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.y, 0);
    EXPECT_EQ(zero.z, 0);
    EXPECT_EQ(zero.yaw, 0);

    // Facing +x (yaw π/2), a move along world x is a move along the sample's own z.
    const RootSample turned = rootDelta({0, 0, 0, static_cast<float>(M_PI / 2)}, {1, 0.5f, 0, 2.0f});
    // The world offset is turned back by the first sample's yaw. Its forward axis is (sin 90°, cos
    // 90°) = (1, 0) in x and z, so the offset (1, 0) becomes z = 1, x = 0.
    EXPECT_NEAR(turned.x, 0, 1e-6);
    EXPECT_NEAR(turned.z, 1, 1e-6);
    EXPECT_FLOAT_EQ(turned.y, 0.5f);
    EXPECT_NEAR(turned.yaw, 2.0f - M_PI / 2, 1e-6);

    const ts::Rows4 placement = ts::affine(ts::eulerRotation(0.3, -0.8, 0.2), {5, 6, 7});
    const NodeMatrix m = ts::columnMajor(placement);
    EXPECT_EQ(applyRootDelta(m, {}), m);
    const RootSample d{1, 2, 3, 0.4f};
    // The move comes before the yaw in the product, so it runs along the placement's unturned
    // axes. Swapping the two would swing the offset (1, 2, 3) by 0.4 radians.
    const ts::Rows4 expected = ts::product(ts::product(placement, translation(1, 2, 3)), ts::affine(ts::rotationY(0.4)));
    EXPECT_LT(ts::largestDifference(ts::rowsOf(applyRootDelta(m, d)), expected), 1e-5);
}

}  // namespace
