// Platform paths: the pose at a progress, the squad orientation from rotation keys and the
// row-vector rotation arithmetic, checked against schoolbook matrices.
#include "runtime/props/platform_path.hpp"

#include "runtime/interactions/detective_path.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/matrix_oracle.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::Level;
using vorel::assets::LevelPath;

LevelPath written(LevelPath path) {
    Level level;
    level.paths.push_back(std::move(path));
    return vorel::assets::parseLevel(ts::levelFile(level)).paths.at(0);
}

LevelPath pathOf(std::vector<std::array<float, 3>> points, bool closed, std::uint8_t type = 0,
                 std::vector<std::array<float, 4>> keys = {}, std::vector<std::array<float, 4>> controls = {}) {
    LevelPath p = ts::levelPath("p", std::move(points), closed, type);
    p.rotations = std::move(keys);
    p.rotationControls = std::move(controls);
    return written(std::move(p));
}

ts::Rows3 rowsOf(const PathRotation& m) {
    ts::Rows3 out{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r][c] = m[3 * r + c];
    return out;
}

void expectRows(const PathRotation& m, const ts::Rows3& expected, double tolerance, const std::string& what) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[3 * r + c], expected[r][c], tolerance) << what << " [" << r << "][" << c << "]";
}

PathQuaternion aboutY(double angle) {
    return {0, static_cast<float>(std::sin(angle / 2)), 0, static_cast<float>(std::cos(angle / 2))};
}

TEST(PlatformPath, RotationArithmeticOnRowVectors) {
    // A quaternion about y gives the schoolbook rotation's rows, which turn row vectors the
    // other way round: p·M.
    const PathRotation m = pathQuaternionRotation(aboutY(0.7));
    expectRows(m, ts::rotationY(0.7), 1e-6, "quaternion");
    const PathVector p{1, 2, 3};
    const PathVector turned = rotatePathPoint(p, m);
    const ts::Rows3 oracle = ts::rotationY(0.7);
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(turned[j], p[0] * oracle[0][j] + p[1] * oracle[1][j] + p[2] * oracle[2][j], 1e-5) << j;
    }
    const PathRotation a = pathQuaternionRotation(aboutY(0.3));
    const PathRotation b = pathQuaternionRotation({0.6f, 0, 0, 0.8f});
    expectRows(multiplyPathRotation(a, b, false), ts::product(rowsOf(a), rowsOf(b)), 1e-6, "a·b");
    ts::Rows3 at{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) at[r][c] = a[3 * c + r];
    expectRows(multiplyPathRotation(a, b, true), ts::product(at, rowsOf(b)), 1e-6, "transpose(a)·b");
    expectRows(transposedPathRotation(a), at, 0, "transpose");
}

TEST(PlatformPath, ForwardRotationAndNormalising) {
    struct Case {
        const char* what;
        PathVector forward;
        PathRotation rows;
    };
    const Case cases[] = {
        {"vertical: the x-axis branch", {0, 1, 0}, {0, 0, 1, 1, 0, 0, 0, 1, 0}},
        {"along z", {0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"along x", {1, 0, 0}, {0, 0, -1, 0, 1, 0, 1, 0, 0}},
        {"nothing: side (0, 0, 1), rows 1 and 2 zero", {0, 0, 0}, {0, 0, 1, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const PathRotation r = pathForwardRotation(c.forward);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(r[i], c.rows[i], 1e-7) << c.what << " " << i;
    }
    EXPECT_EQ(normalisedPathRotation(pathForwardRotation({0, 0, 0})), (PathRotation{0, 0, 1, 0, 0, 1, 0, 0, 1}));
    const PathRotation n = normalisedPathRotation({3, 0, 4, 0, 2, 0, 0, 0, 1e-8f});
    EXPECT_EQ(n, (PathRotation{0.6f, 0, 0.8f, 0, 1, 0, 0, 0, 1}));
}

TEST(PlatformPath, SlerpModes) {
    const PathQuaternion a = aboutY(0.2), b = aboutY(1.0);
    EXPECT_EQ(slerpPathQuaternion(a, a, 0.4f, 0), a);  // d = 1: the linear branch
    const PathQuaternion minusB{-b[0], -b[1], -b[2], -b[3]};
    // Mode 0 takes the short way to −b (the same turn as b); mode 2 keeps its sign and so
    // goes the long way round.
    const PathQuaternion shortWay = slerpPathQuaternion(a, minusB, 0.5f, 0);
    const PathQuaternion expected = aboutY(0.6);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(shortWay[k], expected[k], 1e-6) << k;
    const PathQuaternion kept = slerpPathQuaternion(a, minusB, 0.5f, 2);
    EXPECT_LT(kept[3] * expected[3] + kept[1] * expected[1], 0.5f);
    // Mode 1 takes the long arc even towards b itself.
    const PathQuaternion longWay = slerpPathQuaternion(a, b, 0.5f, 1);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(longWay[k], kept[k], 1e-6) << k;
}

TEST(PlatformPath, PoseIsSampledAtPointCountTimesProgress) {
    // An open path reaches its last point at (n − 1)/n and stays there up to progress 1.
    const auto open = platformPathOf(pathOf({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, false, 1), false);
    const PlatformPathPose atEnd = platformPathPose(*open, 0.75f, false, 0);
    EXPECT_EQ(atEnd.position, (PathVector{0, 0, 10}));
    EXPECT_EQ(platformPathPose(*open, 1.0f, false, 0).position, (PathVector{0, 0, 10}));
    EXPECT_EQ(platformPathPose(*open, 0.125f, false, 0).position, (PathVector{5, 0, 0}));
    EXPECT_FALSE(atEnd.rotation);  // no keys, not facing along
    // Facing along: the forward rotation of the direction (1, 0, 0) at t = 0.5.
    const PlatformPathPose facing = platformPathPose(*open, 0.125f, false, 1);
    ASSERT_TRUE(facing.rotation);
    EXPECT_EQ(*facing.rotation, pathForwardRotation({1, 0, 0}));
    // A closed path comes back to its first point at 1.
    const auto closed = platformPathOf(pathOf({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, true, 1), false);
    EXPECT_EQ(platformPathPose(*closed, 1.0f, false, 0).position, (PathVector{0, 0, 0}));
    EXPECT_EQ(platformPathPose(*closed, 0.875f, false, 0).position, (PathVector{0, 0, 5}));
    // A path type without a sampler fails when sampled.
    const auto other = platformPathOf(pathOf({{0, 0, 0}, {1, 0, 0}}, false, 2), false);
    EXPECT_EQ(ts::errorTextOf<std::invalid_argument>([&] { platformPathPose(*other, 0.5f, false, 0); }),
              "pedestrian path type 2 has no sampler");
}

TEST(PlatformPath, ByLengthNeedsASmoothPath) {
    const LevelPath line = pathOf({{0, 0, 0}, {10, 0, 0}}, false, 0);
    const auto byLength = platformPathOf(line, true);
    EXPECT_EQ(byLength->lengths, (std::vector<float>{0, 10}));
    EXPECT_TRUE(platformPathOf(line, false)->lengths.empty());
    // At a quarter of the length the parameter is 0.25, where the eased curve is at 2.03125.
    EXPECT_FLOAT_EQ(platformPathPose(*byLength, 0.25f, true, 0).position[0], 2.03125f);
    for (std::uint8_t type : {1, 2}) {
        const LevelPath other = pathOf({{0, 0, 0}, {10, 0, 0}}, false, type);
        EXPECT_EQ(ts::errorTextOf<std::invalid_argument>([&] { platformPathOf(other, true); }),
                  "platform path type " + std::to_string(type) + " has no length sampler");
    }
}

TEST(PlatformPath, SquadOrientation) {
    const std::vector<std::array<float, 3>> square{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    const std::array<float, 4> none{0, 0, 0, 1};
    const LevelPath identity = pathOf(square, true, 0, {none, none, none, none}, {none, none, none, none});
    for (float s : {0.0f, 1.5f, 3.9f}) EXPECT_EQ(pathQuaternionRotation(pathSquadOrientation(identity, s)), kIdentityPathRotation);
    const auto pose = platformPathPose(*platformPathOf(identity, false), 0.3f, false, 1);
    ASSERT_TRUE(pose.rotation);  // keys win over facing along
    EXPECT_EQ(*pose.rotation, kIdentityPathRotation);

    // Keys turning about y, controls equal to the keys: on a whole parameter the key itself.
    std::vector<std::array<float, 4>> keys;
    for (double a : {0.0, 0.5, 1.0, 1.5}) keys.push_back(aboutY(a));
    const LevelPath turning = pathOf(square, true, 0, keys, keys);
    const PathQuaternion at1 = pathSquadOrientation(turning, 1.0f);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(at1[k], keys[1][k], 1e-6);
    const PathQuaternion half = pathSquadOrientation(turning, 1.5f);
    const PathQuaternion mid = aboutY(0.75);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(half[k], mid[k], 1e-5);
    // The closing segment of a closed path holds the last key: it does not turn to the first.
    for (float s : {3.25f, 3.75f}) {
        const PathQuaternion q = pathSquadOrientation(turning, s);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(q[k], keys[3][k], 1e-6) << s;
    }
    // An open path clamps; no keys, no controls or no points give no rotation.
    const LevelPath open = pathOf(square, false, 0, keys, keys);
    const PathQuaternion past = pathSquadOrientation(open, 9.0f);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(past[k], keys[3][k], 1e-6);
    EXPECT_EQ(pathSquadOrientation(pathOf(square, true, 0, keys, {}), 1.0f), none);
    // Non-finite parameters read as 0.
    for (float s : {std::nanf(""), INFINITY}) {
        const PathQuaternion q = pathSquadOrientation(turning, s);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(q[k], keys[0][k], 1e-6);
    }
}

}  // namespace
