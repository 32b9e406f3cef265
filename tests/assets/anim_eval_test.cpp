#include "assets/anim.hpp"

#include "tests/support/anim_writer.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/matrix_oracle.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using vorel::assets::Animation;
using vorel::assets::AnimTrack;
using vorel::assets::Joint;
using vorel::assets::JointChannels;
using vorel::assets::JointPose;
using vorel::assets::parseAnimation;
using vorel::assets::Skeleton;
using namespace vorel::testsupport;

using Matrix = std::array<float, 16>;
constexpr double kPi = std::numbers::pi;

Matrix matrixOf(const Rows3& r, std::array<double, 3> t = {0, 0, 0}) { return columnMajor(affine(r, t)); }

Rows3 identity3() { return rotationX(0); }

// The upper-left 3x3 of a column-major matrix, as rows.
Rows3 block3(const Matrix& m) {
    Rows3 out{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r][c] = m[4 * c + r];
    return out;
}

double difference3(const Rows3& a, const Rows3& b) {
    double worst = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) worst = std::fmax(worst, std::fabs(a[r][c] - b[r][c]));
    return worst;
}

JointPose poseWith(std::uint32_t mask) {
    JointPose p;
    p.mask = mask;
    return p;
}

// ---------------------------------------------------------------------------------------
// The two matrix products

TEST(AssetMatrixProduct, AppliesTheFirstArgumentFirst) {
    const Matrix a = matrixOf(identity3(), {1, 0, 0});
    const Matrix b = matrixOf(rotationZ(kPi / 2));
    const Matrix ab = vorel::assets::multiply(a, b);
    // The origin goes through a (to (1, 0, 0)), then through b (to (0, 1, 0)).
    EXPECT_NEAR(ab[12], 0.0f, 1e-6);
    EXPECT_NEAR(ab[13], 1.0f, 1e-6);
    EXPECT_NEAR(ab[14], 0.0f, 1e-6);
    EXPECT_EQ(ab[15], 1.0f);
}

TEST(AssetMatrixProduct, IsBTimesAAgainstASchoolbookProduct) {
    // The asset side's multiply(a, b) is b · a; the renderer's product of the same name is
    // a · b. Both are pinned here against a product worked out row by row, so that neither
    // is "fixed" into the other.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-3, 3);
    for (int i = 0; i < 20; ++i) {
        Matrix a, b;
        for (float& v : a) v = value(random);
        for (float& v : b) v = value(random);
        const Rows4 got = rowsOf(vorel::assets::multiply(a, b));
        EXPECT_LT(largestDifference(got, product(rowsOf(b), rowsOf(a))), 1e-4);
        EXPECT_GT(largestDifference(got, product(rowsOf(a), rowsOf(b))), 1e-2);
    }
}

// ---------------------------------------------------------------------------------------
// Clip timing

TEST(ClipTiming, FramesPerSecondLoopingLengthAndDuration) {
    struct Case {
        const char* what;
        std::uint32_t frames;
        bool table;
        std::uint32_t flags;
        std::uint32_t rateIndex;
        float fps;
        bool loops;
        std::uint16_t length;
        float duration;
    };
    const Case cases[] = {
        {"looping 30 frames", 30, true, jointFlagsWord(0, 1, 0, false, true), 0, 30, true, 30, 29.0f / 30},
        {"non-looping 30 frames", 30, true, jointFlagsWord(0, 1, 0, false, false), 0, 30, false, 29, 29.0f / 30},
        {"31 frames at rate index 1", 31, true, jointFlagsWord(0, 1, 0, false, false), 0, 30, false, 30, 1.0f},
        {"1 frame", 1, true, jointFlagsWord(0, 1, 0, false, true), 0, 30, true, 1, 0.0f},
        {"rate index 3", 31, true, jointFlagsWord(0, 3, 0, false, false), 0, 0, false, 30, 0.0f},
        {"rate index 0", 16, true, jointFlagsWord(0, 0, 0, false, false), 2, 15, false, 15, 1.0f},
        {"rate index 2", 61, true, jointFlagsWord(0, 2, 0, false, true), 0, 60, true, 61, 1.0f},
        {"no joint table: header rate, never loops", 61, false, 1u << 29, 2, 60, false, 60, 1.0f},
        {"no joint table, rate index 3", 61, false, 0, 3, 0, false, 60, 0.0f},
        {"no frames, not looping: 16-bit wrap", 0, false, 0, 1, 30, false, 0xFFFF, 0.0f},
        {"only the low 14 bits count for the length", 0x4005, true, jointFlagsWord(0, 1, 0, false, true), 0, 30, true,
         5, static_cast<float>(0x4004) / 30},
    };
    for (const Case& c : cases) {
        Animation a;
        a.frames = c.frames;
        a.hasJointTable = c.table;
        a.jointFlags = c.flags;
        a.rateIndex = c.rateIndex;
        EXPECT_EQ(vorel::assets::animationFramesPerSecond(a), c.fps) << c.what;
        EXPECT_EQ(vorel::assets::animationLoops(a), c.loops) << c.what;
        EXPECT_EQ(vorel::assets::animationLength(a), c.length) << c.what;
        EXPECT_FLOAT_EQ(vorel::assets::animationDuration(a), c.duration) << c.what;
    }
}

// ---------------------------------------------------------------------------------------
// Root motion

Bytes translationBlock(const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& z) {
    PackedBlockSpec spec;
    spec.channels[9] = {x, std::nullopt};
    spec.channels[11] = {z, std::nullopt};
    spec.channels[0] = {{30, 60}, std::nullopt};  // a rotation the root motion ignores
    return packedBlock(spec, static_cast<std::uint32_t>(std::max(x.size(), z.size())));
}

TEST(RootMotion, OffsetsFromFrameZeroWithBounds) {
    Animation a;
    a.frames = 4;
    a.hasJointTable = true;
    a.jointFlags = jointFlagsWord(1, 1, 4, true, true);  // n = 4 + 1 for the loop
    const std::vector<std::int64_t> x{100, 150, 50, 300, 200};
    const std::vector<std::int64_t> z{-40, -40, -40, -40, -90};
    a.jointBlocks = {Bytes{0}, translationBlock(x, z)};
    const auto motion = vorel::assets::rootMotion(parseAnimation(animationFile(a)));
    ASSERT_TRUE(motion.valid);
    ASSERT_EQ(motion.offsets.size(), 5u);
    auto at = [](std::int64_t q) { return static_cast<float>(q * 0.01); };
    for (std::size_t f = 0; f < 5; ++f) {
        EXPECT_EQ(motion.offsets[f][0], at(x[f]) - at(x[0])) << f;
        EXPECT_EQ(motion.offsets[f][1], 0.0f) << f;
        EXPECT_EQ(motion.offsets[f][2], at(z[f]) - at(z[0])) << f;
    }
    EXPECT_EQ(motion.minimum, (std::array<float, 3>{at(50) - at(100), 0, at(-90) - at(-40)}));
    EXPECT_EQ(motion.maximum, (std::array<float, 3>{at(300) - at(100), 0, 0}));
}

TEST(RootMotion, OnlyWithARootBlockAndFrames) {
    const Bytes block = translationBlock({100, 200}, {0});
    auto animation = [&](bool table, std::uint32_t flags, std::size_t blocks) {
        Animation a;
        a.frames = 2;
        a.hasJointTable = table;
        a.jointFlags = flags;
        a.jointBlocks.assign(blocks, block);
        return a;
    };
    struct Case {
        const char* what;
        Animation animation;
        bool valid;
        std::size_t offsets;
    };
    const Case cases[] = {
        {"flags without bit 28", animation(true, jointFlagsWord(1, 1, 2, false, true), 2), false, 0},
        {"no joint table", animation(false, jointFlagsWord(1, 1, 2, true, true), 2), false, 0},
        {"root block index past the blocks", animation(true, jointFlagsWord(2, 1, 2, true, false), 2), false, 0},
        {"no root frames, not looping", animation(true, jointFlagsWord(1, 1, 0, true, false), 2), false, 0},
        {"one root frame", animation(true, jointFlagsWord(1, 1, 1, true, false), 2), true, 1},
        {"no root frames but looping", animation(true, jointFlagsWord(1, 1, 0, true, true), 2), true, 1},
    };
    for (const Case& c : cases) {
        const auto motion = vorel::assets::rootMotion(c.animation);
        EXPECT_EQ(motion.valid, c.valid) << c.what;
        EXPECT_EQ(motion.offsets.size(), c.offsets) << c.what;
        for (const auto& o : motion.offsets) EXPECT_EQ(o, (std::array<float, 3>{0, 0, 0})) << c.what;
        EXPECT_EQ(motion.minimum, (std::array<float, 3>{0, 0, 0})) << c.what;
        EXPECT_EQ(motion.maximum, (std::array<float, 3>{0, 0, 0})) << c.what;
    }
}

// ---------------------------------------------------------------------------------------
// Poses

TEST(PoseMatrix, EulerQuaternionGivesRxRyRz) {
    std::mt19937 random(17);
    std::uniform_real_distribution<float> angle(-3.1f, 3.1f);
    for (int i = 0; i < 200; ++i) {
        const float x = angle(random), y = angle(random), z = angle(random);
        JointPose pose = poseWith(vorel::assets::kRotationBits);
        pose.rotation = vorel::assets::eulerToQuaternion(x, y, z);
        const Matrix m = vorel::assets::poseMatrix(pose);
        EXPECT_LT(largestDifference(rowsOf(m), affine(eulerRotation(x, y, z))), 2e-6) << x << " " << y << " " << z;

        JointChannels channels;
        channels.rotation = {x, y, z};
        channels.mask = 0x2;  // any rotation bit turns the whole rotation on
        EXPECT_EQ(vorel::assets::localMatrix(channels), m);
    }
}

TEST(PoseMatrix, IsTranslationRotationShearScale) {
    std::mt19937 random(19);
    std::uniform_real_distribution<float> angle(-3, 3), amount(-0.8f, 0.8f), scale(0.2f, 3), move(-9, 9);
    for (int i = 0; i < 50; ++i) {
        JointChannels c;
        c.rotation = {angle(random), angle(random), angle(random)};
        c.shear = {amount(random), amount(random), amount(random)};
        c.scale = {scale(random), scale(random), scale(random)};
        c.translation = {move(random), move(random), move(random)};
        c.mask = 0xFFF;
        // Shear as a matrix: column 2 += s2 · column 1, column 1 += s1 · column 0, then
        // column 0 += s0 · the new column 2, applied to the identity.
        const double s0 = c.shear[0], s1 = c.shear[1], s2 = c.shear[2];
        const Rows3 k{{{1, s1, 0}, {s0 * s2, 1, s2}, {s0, 0, 1}}};
        const Rows3 s{{{c.scale[0], 0, 0}, {0, c.scale[1], 0}, {0, 0, c.scale[2]}}};
        const Rows3 rks = product(product(eulerRotation(c.rotation[0], c.rotation[1], c.rotation[2]), k), s);
        const Rows4 want = affine(rks, {c.translation[0], c.translation[1], c.translation[2]});
        EXPECT_LT(largestDifference(rowsOf(vorel::assets::localMatrix(c)), want), 2e-5) << i;
    }
}

TEST(PoseMatrix, OnlyMaskedPartsTakeEffect) {
    JointChannels c;
    c.rotation = {1, 2, 3};
    c.scale = {2, 3, 4};
    c.shear = {0.5f, 0.5f, 0.5f};
    c.translation = {7, 8, 9};
    c.mask = vorel::assets::kTranslationBits;
    EXPECT_EQ(vorel::assets::localMatrix(c), matrixOf(identity3(), {7, 8, 9}));
    c.mask = 1u << 4;  // scale y alone switches all three scales on
    EXPECT_EQ(vorel::assets::localMatrix(c), (Matrix{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}));
    c.mask = 0;
    EXPECT_EQ(vorel::assets::localMatrix(c), matrixOf(identity3()));
}

TEST(OrientedPose, AppliesTheJointOrientationAfterTheChannels) {
    JointChannels c;
    c.translation = {1, 2, 3};
    c.mask = vorel::assets::kTranslationBits;
    Joint joint;
    // No orientation (w = 1 or -1, or not a number): pose and mask unchanged.
    for (float w : {1.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        joint.orientation = {0, 0, 0, w};
        const JointPose p = vorel::assets::orientedPose(c, joint);
        const JointPose q = vorel::assets::jointPose(c);
        EXPECT_EQ(p.mask, q.mask);
        EXPECT_EQ(p.rotation, q.rotation);
        EXPECT_EQ(p.translation, q.translation);
    }

    // A real orientation j: the rotation becomes p · j, which as a matrix is M(j) · M(p).
    std::mt19937 random(23);
    std::uniform_real_distribution<float> angle(-3, 3);
    for (int i = 0; i < 50; ++i) {
        c.rotation = {angle(random), angle(random), angle(random)};
        c.mask = i % 2 ? vorel::assets::kTranslationBits : 0x1u;  // with and without rotation channels
        joint.orientation = vorel::assets::eulerToQuaternion(angle(random), angle(random), angle(random));
        const JointPose p = vorel::assets::orientedPose(c, joint);
        EXPECT_EQ(p.mask & vorel::assets::kRotationBits, vorel::assets::kRotationBits);

        JointPose j = poseWith(vorel::assets::kRotationBits);
        j.rotation = joint.orientation;
        JointPose own = vorel::assets::jointPose(c);
        own.mask |= vorel::assets::kRotationBits;
        const Rows3 want = product(block3(vorel::assets::poseMatrix(j)), block3(vorel::assets::poseMatrix(own)));
        EXPECT_LT(difference3(block3(vorel::assets::poseMatrix(p)), want), 1e-5) << i;
    }
}

TEST(BlendPoses, WeightsSignsAndMasks) {
    JointPose q = poseWith(vorel::assets::kRotationBits);
    q.rotation = vorel::assets::eulerToQuaternion(0.3f, -0.7f, 1.1f);
    JointPose negated = q;
    for (float& v : negated.rotation) v = -v;
    const JointPose opposite = vorel::assets::blendPoses({{q, 0.5f}, {negated, 0.5f}});
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(opposite.rotation[i], q.rotation[i], 1e-6) << i;

    JointPose odd = poseWith(0xABC);
    odd.rotation = {0.1f, 0.2f, 0.3f, 0.4f};  // not normalised: one element is returned as it is
    odd.scale = {5, 6, 7};
    odd.translation = {1, 2, 3};
    const JointPose single = vorel::assets::blendPoses({{odd, 0.3f}});
    EXPECT_EQ(single.rotation, odd.rotation);
    EXPECT_EQ(single.scale, odd.scale);
    EXPECT_EQ(single.translation, odd.translation);
    EXPECT_EQ(single.mask, odd.mask);

    JointPose t0 = poseWith(vorel::assets::kTranslationBits);
    JointPose t10 = t0;
    t10.translation = {10, 10, 10};
    EXPECT_EQ(vorel::assets::blendPoses({{t0, 0.75f}, {t10, 0.25f}}).translation, (std::array<float, 3>{2.5f, 2.5f, 2.5f}));

    const JointPose none = vorel::assets::blendPoses({});
    EXPECT_EQ(none.rotation, (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(none.scale, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(none.translation, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(none.mask, 0u);

    // Scale: every element adds once the combined mask has scale, its default 1 included.
    JointPose scaled = poseWith(vorel::assets::kScaleBits);
    scaled.scale = {3, 3, 3};
    JointPose moved = poseWith(vorel::assets::kTranslationBits);
    moved.translation = {4, 4, 4};
    JointPose ignored = poseWith(0);
    ignored.translation = {100, 100, 100};
    ignored.shear = {100, 100, 100};
    const JointPose mixed = vorel::assets::blendPoses({{scaled, 0.5f}, {moved, 0.5f}, {ignored, 0.5f}});
    EXPECT_EQ(mixed.scale, (std::array<float, 3>{2.5f, 2.5f, 2.5f}));
    EXPECT_EQ(mixed.translation, (std::array<float, 3>{2, 2, 2}));
    EXPECT_EQ(mixed.shear, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(mixed.rotation, (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(mixed.mask, vorel::assets::kScaleBits | vorel::assets::kTranslationBits);

    // Two turns about z blend by normalised linear interpolation of their quaternions.
    JointPose a = poseWith(vorel::assets::kRotationBits), b = a;
    a.rotation = vorel::assets::eulerToQuaternion(0, 0, 0.4f);
    b.rotation = vorel::assets::eulerToQuaternion(0, 0, 2.0f);
    const double angle = 2 * std::atan2(0.75 * std::sin(0.2) + 0.25 * std::sin(1.0), 0.75 * std::cos(0.2) + 0.25 * std::cos(1.0));
    const JointPose blended = vorel::assets::blendPoses({{a, 0.75f}, {b, 0.25f}});
    EXPECT_LT(difference3(block3(vorel::assets::poseMatrix(blended)), rotationZ(angle)), 1e-6);
}

// ---------------------------------------------------------------------------------------
// Animated objects

TEST(ObjectAnimation, MatrixOfAnObjectAtAFrame) {
    Animation a;
    a.frames = 3;
    PackedBlockSpec spec;
    spec.channels[10] = {{0, 150, 300}, std::nullopt};
    a.objectNames = {"lid", "door"};
    a.objectBlocks = {{Bytes{0}, Bytes{}}, {packedBlock(spec, 3), Bytes{}}};
    const Animation parsed = parseAnimation(animationFile(a));
    EXPECT_EQ(vorel::assets::objectAnimationMatrix(parsed, 1, 2), matrixOf(identity3(), {0, 3, 0}));
    EXPECT_EQ(vorel::assets::objectAnimationMatrix(parsed, 0, 2), matrixOf(identity3()));
    EXPECT_THROW(vorel::assets::objectAnimationMatrix(parsed, 2, 0), std::out_of_range);
}

// ---------------------------------------------------------------------------------------
// Curve tracks

TEST(CurveTrack, EndsKeysAndTheCubic) {
    using vorel::assets::CurveKey;
    using vorel::assets::evaluateTrack;
    // time, inLength, inValue, value, outLength, outValue
    const CurveKey k0{0, 1, 9, 1, 0.5f, 2};
    const CurveKey k1{2, 4, 3, 5, 1, 7};
    const CurveKey k2{3, 1, 1, -4, 0, -4};
    const CurveKey k3{5, 1, 1, 8, 1, 1};
    const AnimTrack track{1, {k0, k1, k2, k3}};

    EXPECT_EQ(evaluateTrack(AnimTrack{}, 1.0f), 0.0f);
    EXPECT_EQ(evaluateTrack(AnimTrack{1, {k1}}, -100.0f), 5.0f);
    EXPECT_EQ(evaluateTrack(AnimTrack{1, {k1}}, 100.0f), 5.0f);
    EXPECT_EQ(evaluateTrack(track, -1.0f), 1.0f);
    EXPECT_EQ(evaluateTrack(track, 5.0f), 8.0f);
    EXPECT_EQ(evaluateTrack(track, 50.0f), 8.0f);
    EXPECT_EQ(evaluateTrack(track, 2.0f), 5.0f);  // exactly an inner key
    EXPECT_EQ(evaluateTrack(track, 0.0f), 1.0f);
    // k2 has no out tangent and its out value equals its value: flat up to k3.
    EXPECT_EQ(evaluateTrack(track, 4.0f), -4.0f);

    // Between k0 and k1 at 0.5: dt = 2, e = 2 / 0.5 = 4, f = 2 / 4 = 0.5, a = 0.25.
    const double a = 0.25, g = 0.75;
    const double want = g * g * g * 1 + 4 * 2 * g * g * a + 0.5 * 3 * g * a * a + a * a * a * 5;
    EXPECT_FLOAT_EQ(evaluateTrack(track, 0.5f), static_cast<float>(want));

    // The tangent factors are clamped into [0.01, 100].
    struct Case {
        float outLength;
        float inLength;
        double e;
        double f;
    };
    const Case clamps[] = {{-1, 1, 0.01, 1}, {1e-6f, 0, 100, 100}, {1000, 1e9f, 0.01, 0.01}, {0, -5, 100, 0.01}};
    for (const Case& c : clamps) {
        const AnimTrack t{1, {CurveKey{0, 0, 0, 0, c.outLength, 1}, CurveKey{1, c.inLength, 1, 0, 0, 0}}};
        const double v = c.e * 1 * 0.25 * 0.5 + c.f * 1 * 0.5 * 0.25;  // at a = 0.5
        EXPECT_FLOAT_EQ(evaluateTrack(t, 0.5f), static_cast<float>(v)) << c.outLength << " " << c.inLength;
    }

    // A time that is not a number gives a value, not a fault.
    EXPECT_FALSE(std::isnan(evaluateTrack(track, std::numeric_limits<float>::quiet_NaN())));
}

// ---------------------------------------------------------------------------------------
// Skinning

// Three joints in a chain along y; the root moves along x one unit per frame and turns about
// z, the middle joint turns about x; the last joint has no block and keeps its rest matrix.
struct Rig {
    Skeleton skeleton;
    Animation animation;
    std::vector<std::int64_t> rootTurn;    // quanta of 0.02 rad per frame
    std::vector<std::int64_t> middleTurn;  // quanta of 0.02 rad per frame
};

Rig chainRig() {
    Rig rig;
    rig.skeleton.joints = {translatedJoint("root", -1, {0, 0, 0}, {0, 0, 0}),
                           translatedJoint("middle", 0, {0, 1, 0}, {0, 1, 0}),
                           translatedJoint("tip", 1, {0, 2, 0}, {0, 1, 0})};
    rig.rootTurn = {0, 5, 10, 40, 15, -20, 0, 60, 3, 30};
    rig.middleTurn = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    PackedBlockSpec root;
    for (std::int64_t f = 0; f < 10; ++f) root.channels[9].quanta.push_back(100 * f);
    root.channels[2].quanta = rig.rootTurn;
    PackedBlockSpec middle;
    middle.channels[0].quanta = rig.middleTurn;
    middle.channels[10].quanta = {100};
    rig.animation.frames = 10;
    rig.animation.hasJointTable = true;
    rig.animation.jointFlags = jointFlagsWord(2, 1, 0, false, false);
    rig.animation.jointBlocks = {packedBlock(root, 10), packedBlock(middle, 10)};
    rig.animation = parseAnimation(animationFile(rig.animation));
    return rig;
}

// The globals of the chain worked out independently from the root's x and z turn and the
// middle joint's x turn.
std::array<Rows4, 3> chainGlobals(double rootX, double rootTurn, double middleTurn) {
    const Rows4 root = affine(rotationZ(rootTurn), {rootX, 0, 0});
    const Rows4 middle = product(root, affine(rotationX(middleTurn), {0, 1, 0}));
    const Rows4 tip = product(middle, affine(identity3(), {0, 1, 0}));
    return {root, middle, tip};
}

// The skinning matrix times the bind matrix gives back the joint's global matrix.
void expectGlobals(const Rig& rig, const std::vector<Matrix>& skin, const std::array<Rows4, 3>& want, double tolerance) {
    ASSERT_EQ(skin.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const Rows4 global = product(rowsOf(skin[i]), rowsOf(rig.skeleton.joints[i].bindModel));
        EXPECT_LT(largestDifference(global, want[i]), tolerance) << "joint " << i;
    }
}

TEST(SkinMatrices, WholeFramesPoseTheChain) {
    const Rig rig = chainRig();
    for (std::uint32_t f = 0; f < 10; ++f) {
        const auto skin = vorel::assets::skinMatrices(rig.skeleton, rig.animation, f);
        expectGlobals(rig, skin, chainGlobals(static_cast<float>(f * 100 * 0.01), rig.rootTurn[f] * 0.02, rig.middleTurn[f] * 0.02), 1e-5);
    }
}

TEST(SkinMatrices, TimeWrapsByTheFrameCount) {
    const Rig rig = chainRig();
    for (double t : {0.0, 2.25, 7.5, 9.75, 0.125, 5.0}) {
        const auto base = vorel::assets::skinMatrices(rig.skeleton, rig.animation, t);
        for (double shift : {10.0, 20.0, -10.0, -20.0})
            EXPECT_EQ(vorel::assets::skinMatrices(rig.skeleton, rig.animation, t + shift), base) << t << " " << shift;
    }
    // One whole length is frame 0 exactly, with no blend toward frame 1.
    EXPECT_EQ(vorel::assets::skinMatrices(rig.skeleton, rig.animation, 10.0),
              vorel::assets::skinMatrices(rig.skeleton, rig.animation, 0.0));
    // Not a number, or infinite: frame 0 rather than an undefined conversion.
    for (double t : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(vorel::assets::skinMatrices(rig.skeleton, rig.animation, t),
                  vorel::assets::skinMatrices(rig.skeleton, rig.animation, 0.0));
}

double blendedTurn(double a, double b, double wa, double wb) {
    return 2 * std::atan2(wa * std::sin(a / 2) + wb * std::sin(b / 2), wa * std::cos(a / 2) + wb * std::cos(b / 2));
}

TEST(SkinMatrices, BetweenFramesBlendsByTheFraction) {
    const Rig rig = chainRig();
    struct Case {
        double time;
        std::uint32_t fa;
        std::uint32_t fb;
        double wb;
    };
    // 2.25: frames 2 and 3 with weights 0.75 and 0.25; -0.5: frames 9 and 0 equally (the
    // clip wraps whether or not it loops); 9.5: the last frame toward frame 0.
    const Case cases[] = {{2.25, 2, 3, 0.25}, {-0.5, 9, 0, 0.5}, {9.5, 9, 0, 0.5}, {6.75, 6, 7, 0.75}};
    for (const Case& c : cases) {
        const double wa = 1 - c.wb;
        const double x = wa * c.fa + c.wb * c.fb;
        const double rootTurn = blendedTurn(rig.rootTurn[c.fa] * 0.02, rig.rootTurn[c.fb] * 0.02, wa, c.wb);
        const double middleTurn = blendedTurn(rig.middleTurn[c.fa] * 0.02, rig.middleTurn[c.fb] * 0.02, wa, c.wb);
        const auto skin = vorel::assets::skinMatrices(rig.skeleton, rig.animation, c.time);
        expectGlobals(rig, skin, chainGlobals(x, rootTurn, middleTurn), 1e-5);
    }
    // The root's x at 2.25 is exactly 0.75 · 2 + 0.25 · 3.
    EXPECT_EQ(vorel::assets::skinMatrices(rig.skeleton, rig.animation, 2.25)[0][12], 2.25f);
    EXPECT_EQ(vorel::assets::skinMatrices(rig.skeleton, rig.animation, -0.5)[0][12], 4.5f);
}

TEST(SkinMatrices, RestMatricesWithoutBlocks) {
    const Rig rig = chainRig();
    EXPECT_TRUE(vorel::assets::skinMatrices(Skeleton{}, rig.animation, 3.0).empty());

    // Rest matrices that chain into the (rigid) bind matrices: every skinning matrix is the
    // identity.
    Skeleton s;
    const Rows4 rootBind = affine(eulerRotation(0.3, -0.2, 1.0), {1, 2, 3});
    const Rows4 middleLocal = affine(eulerRotation(-0.5, 0.1, 0.25), {0, 1.5, 0});
    const Rows4 tipLocal = affine(rotationY(0.7), {0.5, 0.5, 0});
    Joint root, middle, tip;
    root.parent = -1;
    root.bindModel = root.bindLocal = columnMajor(rootBind);
    middle.parent = 0;
    middle.bindLocal = columnMajor(middleLocal);
    middle.bindModel = columnMajor(product(rootBind, middleLocal));
    tip.parent = 1;
    tip.bindLocal = columnMajor(tipLocal);
    tip.bindModel = columnMajor(product(product(rootBind, middleLocal), tipLocal));
    s.joints = {root, middle, tip};
    for (const Animation& a : {Animation{}, parseAnimation(animationFile(Animation{}))}) {
        for (const Matrix& m : vorel::assets::skinMatrices(s, a, 1.5))
            EXPECT_LT(largestDifference(rowsOf(m), affine(identity3())), 1e-5);
    }

    // More joints than blocks: the third keeps its rest matrix under its posed parent.
    const auto skin = vorel::assets::skinMatrices(rig.skeleton, rig.animation, 4.0);
    const auto want = chainGlobals(4.0, rig.rootTurn[4] * 0.02, rig.middleTurn[4] * 0.02);
    expectGlobals(rig, skin, want, 1e-5);
}

// skinMatrices step by step from the public pieces: decode, orient, blend, pose, chain and
// the rigid inverse of the bind matrix. Skinning takes shortcuts (both frames in one walk, no
// list for two poses, reused quaternions); they must not change a single bit.
std::vector<Matrix> skinByHand(const Skeleton& s, const Animation& a, double time) {
    const double n = a.frames ? a.frames : 1;
    double e = std::fmod(time, n);
    if (e < 0) e += n;
    const auto fa = static_cast<std::uint32_t>(static_cast<std::uint64_t>(e) % static_cast<std::uint64_t>(n));
    const auto fb = static_cast<std::uint32_t>((fa + 1) % static_cast<std::uint64_t>(n));
    const auto h = static_cast<float>(e - std::floor(e));
    std::vector<Matrix> globals, out;
    for (std::size_t i = 0; i < s.joints.size(); ++i) {
        const Joint& j = s.joints[i];
        Matrix local = j.bindLocal;
        if (i < a.jointBlocks.size()) {
            const std::uint32_t count = a.frames + (static_cast<std::int32_t>(i) == a.extraFrameBlock ? 1 : 0);
            const JointChannels c0 = vorel::assets::decodeChannels(a.jointBlocks[i], fa, count);
            if (h != 0) {
                const JointChannels c1 = vorel::assets::decodeChannels(a.jointBlocks[i], fb, count);
                local = vorel::assets::poseMatrix(vorel::assets::blendPoses(
                    {{vorel::assets::orientedPose(c0, j), 1 - h}, {vorel::assets::orientedPose(c1, j), h}}));
            } else {
                local = vorel::assets::poseMatrix(vorel::assets::orientedPose(c0, j));
            }
        }
        globals.push_back(j.parent < 0 ? local : vorel::assets::multiply(local, globals[static_cast<std::size_t>(j.parent)]));
        Matrix inverse{};
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) inverse[4 * c + r] = j.bindModel[4 * r + c];
        for (int r = 0; r < 3; ++r)
            inverse[12 + r] = -(inverse[r] * j.bindModel[12] + inverse[4 + r] * j.bindModel[13] + inverse[8 + r] * j.bindModel[14]);
        inverse[15] = 1;
        out.push_back(vorel::assets::multiply(inverse, globals.back()));
    }
    return out;
}

TEST(SkinMatrices, BitForBitTheStepsOfTheDefinition) {
    // Joints with constant, zero, varying and raw-matrix channels (one translation -0 in
    // every frame), orientations and shear.
    std::mt19937 random(31);
    std::uniform_real_distribution<double> angle(-3, 3);
    const std::uint32_t frames = 6;
    Animation a;
    a.frames = frames;
    a.hasJointTable = true;
    a.jointFlags = jointFlagsWord(5, 1, frames, true, true);
    Skeleton s;
    for (int j = 0; j < 7; ++j) {
        Joint joint = translatedJoint("j", j - 1, {0, static_cast<float>(j), 0}, {0, 1, 0});
        joint.bindModel = matrixOf(eulerRotation(angle(random), angle(random), angle(random)), {1, 2, 3});
        if (j % 2) joint.orientation = vorel::assets::eulerToQuaternion(0.3f, -0.2f, 0.1f * j);
        s.joints.push_back(joint);
    }
    PackedBlockSpec varying;
    PackedBlockSpec constantTurn;
    for (std::uint32_t k = 0; k < 12; ++k) {
        for (std::uint32_t f = 0; f <= frames; ++f) varying.channels[k].quanta.push_back(static_cast<std::int64_t>((k * 37 + f * f * 11) % 90) - 45);
        constantTurn.channels[k].quanta = k < 3 ? std::vector<std::int64_t>{static_cast<std::int64_t>(k) * 20 - 20}
                                                : varying.channels[k].quanta;
    }
    PackedBlockSpec zeroTurn = constantTurn;
    for (std::uint32_t k = 0; k < 3; ++k) zeroTurn.channels[k].quanta = {0};
    std::vector<std::array<float, 16>> raws;
    for (std::uint32_t f = 0; f <= frames; ++f)
        raws.push_back(matrixOf(eulerRotation(f == 0 ? 0.0 : -0.5 * f, 0.25, 0), {static_cast<double>(f), -0.0, 1}));
    // Block 5 (the root-motion block, one frame more as the loop's extra frame).
    a.jointBlocks = {packedBlock(varying, frames),      packedBlock(constantTurn, frames), packedBlock(zeroTurn, frames),
                     rawMatrixBlock(raws),               Bytes{0},                          packedBlock(varying, frames + 1)};
    const Animation parsed = parseAnimation(animationFile(a));

    // A lone root at the origin whose raw translation y is -0 in both frames: blended from
    // 0 as the definition does, it is +0, and that sign survives into the skinning matrix.
    Animation lone;
    lone.frames = 2;
    lone.hasJointTable = true;
    lone.jointFlags = jointFlagsWord(1, 1, 0, false, false);
    const Matrix moved{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, -0.0f, 2, 1};
    lone.jointBlocks = {rawMatrixBlock({moved, moved})};
    const Animation loneParsed = parseAnimation(animationFile(lone));
    Skeleton loneSkeleton;
    loneSkeleton.joints = {translatedJoint("root", -1, {0, 0, 0}, {0, 0, 0})};

    for (double t : {0.0, 0.5, 1.25, 2.0, 4.75, 5.5, -0.25, 17.125}) {
        const auto got = vorel::assets::skinMatrices(s, parsed, t);
        const auto want = skinByHand(s, parsed, t);
        const auto loneGot = vorel::assets::skinMatrices(loneSkeleton, loneParsed, t);
        const auto loneWant = skinByHand(loneSkeleton, loneParsed, t);
        for (int e = 0; e < 16; ++e)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(loneGot[0][e]), std::bit_cast<std::uint32_t>(loneWant[0][e]))
                << "time " << t << " element " << e;
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            for (int e = 0; e < 16; ++e) {
                EXPECT_EQ(std::bit_cast<std::uint32_t>(got[i][e]), std::bit_cast<std::uint32_t>(want[i][e]))
                    << "time " << t << " joint " << i << " element " << e;
            }
        }
    }
}

// Skinning keeps the poses it has decoded; an animation changed after it was skinned (a block
// rewritten in place, blocks swapped, the frame count cut) and a changed copy are skinned
// from their new frames all the same.
TEST(SkinMatrices, AnAnimationChangedAfterSkinningIsSkinnedFromItsNewFrames) {
    const auto expectSame = [](const std::vector<Matrix>& got, const std::vector<Matrix>& want, const char* what) {
        ASSERT_EQ(got.size(), want.size()) << what;
        for (std::size_t i = 0; i < got.size(); ++i)
            for (int e = 0; e < 16; ++e)
                EXPECT_EQ(std::bit_cast<std::uint32_t>(got[i][e]), std::bit_cast<std::uint32_t>(want[i][e]))
                    << what << " joint " << i << " element " << e;
    };
    const std::vector<std::function<void(Animation&)>> changes = {
        [](Animation& a) {
            // The same size, so the block keeps its storage: only its bytes differ.
            std::vector<std::uint8_t>& block = a.jointBlocks[1];
            for (std::size_t b = block.size() / 2; b < block.size(); ++b) block[b] ^= 0x5A;
        },
        [](Animation& a) { std::swap(a.jointBlocks[0], a.jointBlocks[1]); },
        [](Animation& a) { a.frames = 4; },
    };
    for (std::size_t c = 0; c < changes.size(); ++c) {
        Rig rig = chainRig();
        for (double t : {2.0, 3.5}) (void)vorel::assets::skinMatrices(rig.skeleton, rig.animation, t);
        Animation copy = rig.animation;
        changes[c](rig.animation);
        changes[c](copy);
        for (double t : {2.0, 3.5}) {
            const auto want = skinByHand(rig.skeleton, rig.animation, t);
            expectSame(vorel::assets::skinMatrices(rig.skeleton, rig.animation, t), want, "changed");
            expectSame(vorel::assets::skinMatrices(rig.skeleton, copy, t), want, "changed copy");
        }
    }
}

TEST(SkinMatrices, TheExtraFrameBlockIsDecodedWithOneFrameMore) {
    // A looping 4-frame clip whose block 0 stores 5 frames of two channels: the second
    // channel's deltas start after five deltas of the first.
    PackedBlockSpec spec;
    spec.channels[9].quanta = {0, 100, 200, 300, 400};
    spec.channels[10].quanta = {0, 7, 14, 21, 28};
    Animation a;
    a.frames = 4;
    a.hasJointTable = true;
    a.jointFlags = jointFlagsWord(1, 1, 0, false, true);
    a.jointBlocks = {packedBlock(spec, 5)};
    const Animation parsed = parseAnimation(animationFile(a));
    ASSERT_EQ(parsed.extraFrameBlock, 0);
    Skeleton s;
    s.joints = {translatedJoint("root", -1, {0, 0, 0}, {0, 0, 0})};
    for (std::uint32_t f = 0; f < 4; ++f) {
        const auto skin = vorel::assets::skinMatrices(s, parsed, f);
        EXPECT_EQ(skin[0][12], static_cast<float>(100 * f * 0.01)) << f;
        EXPECT_EQ(skin[0][13], static_cast<float>(7 * f * 0.01)) << f;
    }
}

TEST(SkinMatrices, OrientationAndFrameCountZero) {
    // No frames: every time is frame 0. The joint's orientation turns the posed joint.
    PackedBlockSpec spec;
    spec.channels[9].quanta = {250};
    Animation a;
    a.hasJointTable = true;
    a.jointFlags = jointFlagsWord(1, 0, 0, false, false);
    a.jointBlocks = {packedBlock(spec, 1)};
    Skeleton s;
    s.joints = {translatedJoint("root", -1, {0, 0, 0}, {9, 9, 9})};
    s.joints[0].orientation = vorel::assets::eulerToQuaternion(0, 0, 0.5f);
    for (double t : {0.0, 0.5, 7.25, -3.5}) {
        const auto skin = vorel::assets::skinMatrices(s, a, t);
        EXPECT_LT(largestDifference(rowsOf(skin[0]), affine(rotationZ(0.5), {2.5, 0, 0})), 1e-6) << t;
    }
}

TEST(SkinMatrices, JointListsAndParentLinks) {
    const Rig rig = chainRig();
    EXPECT_EQ(vorel::assets::skinMatrices(rig.skeleton.joints, rig.animation, 3.5),
              vorel::assets::skinMatrices(rig.skeleton, rig.animation, 3.5));

    // A hand-built list whose parent is not an earlier joint fails instead of reading a
    // matrix that is not made yet.
    for (std::int32_t parent : {1, 2, 7}) {
        Skeleton bad = rig.skeleton;
        bad.joints[1].parent = parent;
        EXPECT_EQ(errorText([&] { vorel::assets::skinMatrices(bad, rig.animation, 0); }), "joint parent out of order")
            << parent;
    }
    // Any negative parent is a root: the middle joint no longer follows the root's move.
    Skeleton twoRoots = rig.skeleton;
    twoRoots.joints[1].parent = -5;
    EXPECT_GT(vorel::assets::skinMatrices(rig.skeleton, rig.animation, 4)[1][12], 3.5f);
    EXPECT_EQ(vorel::assets::skinMatrices(twoRoots, rig.animation, 4)[1][12], 0.0f);
}

// ---------------------------------------------------------------------------------------
// Vertices and attachments

TEST(SkinVertex, WeightsAndMissingMatrices) {
    vorel::assets::Vertex v;
    v.position = {1, 2, 3};
    v.normal = {0, 0.6f, 0.8f};
    const Matrix identity = matrixOf(identity3());
    const Matrix turned = matrixOf(rotationZ(kPi / 2), {10, 0, 0});
    std::array<float, 3> p, n;

    v.weights = {255, 0, 0, 0};
    v.joints = {0, 9, 9, 9};
    vorel::assets::skinVertex(v, {identity}, p, n);
    EXPECT_EQ(p, v.position);
    EXPECT_EQ(n, v.normal);

    // The second influence has no matrix: the first one's result shrinks to 128/255.
    v.weights = {128, 127, 0, 0};
    v.joints = {0, 1, 0, 0};
    vorel::assets::skinVertex(v, {turned}, p, n);
    const float share = 128.0f / 255.0f;
    EXPECT_FLOAT_EQ(p[0], (10 - 2) * share);
    EXPECT_FLOAT_EQ(p[1], 1 * share);
    EXPECT_FLOAT_EQ(p[2], 3 * share);
    EXPECT_NEAR(n[0], -0.6f * share, 1e-6);
    EXPECT_NEAR(n[1], 0, 1e-6);
    EXPECT_FLOAT_EQ(n[2], 0.8f * share);

    // Two influences: weighted, normal not renormalised, translation not applied to it.
    v.weights = {51, 204, 0, 0};
    v.joints = {0, 1, 0, 0};
    vorel::assets::skinVertex(v, {identity, turned}, p, n);
    EXPECT_FLOAT_EQ(p[0], 0.2f * 1 + 0.8f * 8);
    EXPECT_FLOAT_EQ(p[1], 0.2f * 2 + 0.8f * 1);
    EXPECT_NEAR(n[0], 0.8f * -0.6f, 1e-6);
    EXPECT_NEAR(n[1], 0.2f * 0.6f, 1e-6);

    // No weights, or no matrices: the vertex as stored.
    for (const auto& [weights, matrices] :
         std::vector<std::pair<std::array<std::uint8_t, 4>, std::vector<Matrix>>>{{{0, 0, 0, 0}, {turned}},
                                                                                 {{255, 0, 0, 0}, {}}}) {
        v.weights = weights;
        p = n = {9, 9, 9};
        vorel::assets::skinVertex(v, matrices, p, n);
        EXPECT_EQ(p, v.position);
        EXPECT_EQ(n, v.normal);
    }
}

TEST(JointAttachment, PlacesTheBindPositionUnderTheMatrix) {
    Joint joint;
    joint.bindModel = matrixOf(rotationX(1.0), {1, 2, 3});  // only the position counts
    const Matrix m = matrixOf(rotationZ(kPi / 2), {10, 0, 0});
    const Matrix got = vorel::assets::jointAttachment(joint, m);
    EXPECT_LT(largestDifference(rowsOf(got), product(rowsOf(m), affine(identity3(), {1, 2, 3}))), 1e-6);
    EXPECT_NEAR(got[12], 8.0f, 1e-5);
    EXPECT_NEAR(got[13], 1.0f, 1e-5);
    EXPECT_NEAR(got[14], 3.0f, 1e-5);
}

}  // namespace
