// Arc length along a level path: the running-length table, the parameter at a fraction of
// the length, the unit tangent and the orientation, checked against a double-precision curve
// and slerp of our own.
#include "runtime/interactions/detective_path.hpp"

#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::Level;
using vorel::assets::LevelPath;

// The path as the level reader gives it back after the writer wrote it.
LevelPath written(std::vector<std::array<float, 3>> points, bool closed, std::uint8_t type = 0,
                  std::vector<std::array<float, 4>> rotations = {}) {
    // The round trip through the file format gives the tests a path as the reader builds it. The
    // rotations are set separately because levelPath does not take them.
    Level level;
    level.paths.push_back(ts::levelPath("p", std::move(points), closed, type));
    level.paths.back().rotations = std::move(rotations);
    return vorel::assets::parseLevel(ts::levelFile(level)).paths.at(0);
}

// The uniform Catmull-Rom point of a closed path in double precision.
std::array<double, 3> closedCurve(const LevelPath& path, double t) {
    const auto n = static_cast<long>(path.points.size());
    // Rounding down, not toward zero, keeps u between 0 and 1 for negative t as well: -0.5 gives
    // segment -1 and u 0.5.
    const long d = static_cast<long>(std::floor(t));
    const double u = t - static_cast<double>(d);
    // Adding n after the first remainder brings negative indices into range: with 4 points, -1
    // becomes 3. The path must have points, as n is the divisor.
    const auto point = [&](long i) { return path.points[static_cast<std::size_t>(((i % n) + n) % n)]; };
    const auto p0 = point(d - 1), p1 = point(d), p2 = point(d + 1), p3 = point(d + 2);
    std::array<double, 3> out{};
    for (int a = 0; a < 3; ++a) {
        // A cubic through p1 and p2 whose slope at each end is half the difference between that
        // point's two neighbours. At u = 0 it gives p1 and at u = 1 it gives p2.
        out[a] = p1[a] * (2 * u * u * u - 3 * u * u + 1) + p2[a] * (3 * u * u - 2 * u * u * u) +
                 0.5 * (p2[a] - p0[a]) * (u * u * u - 2 * u * u + u) + 0.5 * (p3[a] - p1[a]) * (u * u * u - u * u);
    }
    return out;
}

TEST(DetectivePath, LengthsOfOpenAndClosedPaths) {
    const LevelPath line = written({{0, 0, 0}, {10, 0, 0}}, false);
    // Entry i is the length run up to point i, so the table begins with 0 and an open path has one
    // entry for each point.
    EXPECT_EQ(detectivePathLengths(line, 20), (std::vector<float>{0, 10}));
    EXPECT_EQ(detectivePathLengths(line, 1), (std::vector<float>{0, 10}));
    EXPECT_EQ(detectivePathLengths(line, 0), (std::vector<float>{0, 0}));  // no samples measure nothing
    EXPECT_EQ(detectivePathLengths(written({{1, 2, 3}}, false), 20), (std::vector<float>{0}));
    EXPECT_TRUE(detectivePathLengths(LevelPath{}, 20).empty());

    const LevelPath square = written({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, true);
    const std::vector<float> table = detectivePathLengths(square, 20);
    ASSERT_EQ(table.size(), 5u);  // one entry more for the closing segment
    double expected = 0;
    for (int k = 0; k < 4; ++k) {
        // Adds 20 short chords for each segment, the same count as the call above. Chords cut the
        // curve short, so another count would give another sum. The sum carries on over the
        // segments, since the table holds running lengths.
        for (int j = 0; j < 20; ++j) {
            const auto a = closedCurve(square, k + j / 20.0), b = closedCurve(square, k + (j + 1) / 20.0);
            expected += std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) + (b[2] - a[2]) * (b[2] - a[2]));
        }
        EXPECT_NEAR(table[static_cast<std::size_t>(k) + 1], expected, 1e-4) << "segment " << k;
    }
    // More than the 40 of the straight sides, because the curve swings outside the square between
    // its corners.
    EXPECT_NEAR(table.back(), 42.0263, 1e-3);
}

TEST(DetectivePath, ParameterAtAFractionOfTheLength) {
    const LevelPath line = written({{0, 0, 0}, {10, 0, 0}}, false);
    const std::vector<float> lineTable = detectivePathLengths(line, 20);
    const LevelPath square = written({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, true);
    const std::vector<float> squareTable = detectivePathLengths(square, 20);
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        const LevelPath* path;
        const std::vector<float>* table;
        float fraction;
        float parameter;
    };
    // A quarter of the line's length 10 is 2.5, which is parameter 0.25. On the square the four
    // segments are equally long, so 0.9 of the whole is 3.6 segments, inside the one that leads
    // back to point 0. A fraction of 1 gives the point count, 2, and not the index of the last
    // point, 1.
    const Case cases[] = {
        {"a quarter", &line, &lineTable, 0.25f, 0.25f},
        {"negative as positive", &line, &lineTable, -0.3f, 0.3f},
        {"past 1 wraps", &line, &lineTable, 1.3f, 0.3f},
        {"exactly 1 is the point count", &line, &lineTable, 1.0f, 2.0f},
        {"just below 1 too", &line, &lineTable, std::nextafter(1.0f, 0.0f), 2.0f},
        {"tiny", &line, &lineTable, 1e-8f, 0.0f},
        {"into the closing segment", &square, &squareTable, 0.9f, 3.6f},
        {"NaN is the start", &line, &lineTable, std::nanf(""), 0.0f},
        {"infinity is the start", &line, &lineTable, inf, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(detectivePathParameter(*c.path, *c.table, c.fraction), c.parameter, 1e-5) << c.what;
    }
    // With no table or no points there is nothing to search, and the result is the start of the
    // path.
    EXPECT_EQ(detectivePathParameter(line, {}, 0.5f), 0.0f);
    EXPECT_EQ(detectivePathParameter(LevelPath{}, lineTable, 0.5f), 0.0f);
}

TEST(DetectivePath, ZeroLengthPathGivesTheSegmentStartNotNaN) {
    // Three points on one spot: every segment has length 0, so 0 / 0 would be the fraction
    // inside the segment found.
    const LevelPath dot = written({{4, 4, 4}, {4, 4, 4}, {4, 4, 4}}, false);
    const std::vector<float> table = detectivePathLengths(dot, 20);
    ASSERT_EQ(table, (std::vector<float>{0, 0, 0}));
    for (float fraction : {0.25f, 0.5f, 0.75f}) {
        const float t = detectivePathParameter(dot, table, fraction);
        EXPECT_TRUE(std::isfinite(t)) << fraction;
        // A whole number means a point of the path. Which one is left open, since all three lie on
        // the same spot.
        EXPECT_EQ(t, std::floor(t)) << "a segment start, " << fraction;
    }
}

TEST(DetectivePath, TangentIsTheUnitDirectionOfTheCurve) {
    const LevelPath line = written({{0, 0, 0}, {10, 0, 0}}, false);
    float out[3];
    detectivePathTangent(line, 0.25f, out);
    EXPECT_FLOAT_EQ(out[0], 1);
    EXPECT_FLOAT_EQ(out[1], 0);
    EXPECT_FLOAT_EQ(out[2], 0);
    // The end points keep the segment's direction (their outer control point repeats them),
    // and a parameter past the end is clamped to it.
    for (float t : {0.0f, 1.0f, 5.0f}) {
        detectivePathTangent(line, t, out);
        EXPECT_EQ((std::array<float, 3>{out[0], out[1], out[2]}), (std::array<float, 3>{1, 0, 0})) << t;
    }
    // A single point has no direction, and neither does an empty path below, so a fixed unit
    // vector along +z is given in place of NaN.
    detectivePathTangent(written({{1, 1, 1}}, false), 0.5f, out);
    EXPECT_EQ((std::array<float, 3>{out[0], out[1], out[2]}), (std::array<float, 3>{0, 0, 1}));
    detectivePathTangent(LevelPath{}, 0.5f, out);
    EXPECT_EQ(out[2], 1.0f);

    // The closed square half-way along its second segment: the finite difference of our own
    // curve gives the direction.
    const LevelPath square = written({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, true);
    // The values also cover the closing segment at 3.25, a wrap at -0.5, which is the middle of
    // that same segment, and NaN, which is taken as parameter 0.
    for (float t : {1.5f, 3.25f, -0.5f, std::nanf("")}) {
        const double at = std::isnan(t) ? 0.0 : t;
        // Taking one point on either side of the parameter keeps the error small, and the wrapping
        // curve makes this work at 0 too, where one of them lies before the start.
        const auto a = closedCurve(square, at - 1e-6), b = closedCurve(square, at + 1e-6);
        std::array<double, 3> d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        detectivePathTangent(square, t, out);
        // So short a difference has no usable direction, and dividing by it would blow up rounding
        // errors.
        if (length < 1e-9) continue;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], d[k] / length, 1e-4) << t << " axis " << k;
    }
}

// Spherical blend in double precision, the short way round, with the plain blend for nearly
// equal rotations.
std::array<double, 4> slerpOracle(std::array<float, 4> a, std::array<float, 4> b, double u) {
    double c = 0;
    for (int k = 0; k < 4; ++k) c += double(a[k]) * b[k];
    double sign = 1;
    // A quaternion and its negative are the same rotation. From yaw 270 to yaw 0 the product is
    // about -0.707; changing the sign leaves a turn of 90 degrees and not one of 270.
    if (c < 0) {
        c = -c;
        sign = -1;
    }
    double wa = 1 - u, wb = u;
    // For nearly equal rotations theta goes to 0 and so does the sine below the line, so the plain
    // weights 1 - u and u stay in use.
    if (c <= 0.99999) {
        const double theta = std::acos(c);
        wa = std::sin((1 - u) * theta) / std::sin(theta);
        wb = std::sin(u * theta) / std::sin(theta);
    }
    std::array<double, 4> out{};
    for (int k = 0; k < 4; ++k) out[k] = a[k] * wa + sign * b[k] * wb;
    return out;
}

std::array<float, 4> orientation(const LevelPath& path, float t) {
    // The 9s are no part of a unit quaternion, so a component the call does not write shows up in
    // the comparison.
    std::array<float, 4> out{9, 9, 9, 9};
    detectivePathOrientation(path, t, out.data());
    return out;
}

std::array<float, 4> yaw(double degrees) {
    // A quaternion holds half the angle, hence 360 and not 180: 90 degrees gives sine and cosine
    // of 45, about 0.707 each.
    const double h = degrees * 3.14159265358979 / 360.0;
    return {0, static_cast<float>(std::sin(h)), 0, static_cast<float>(std::cos(h))};
}

TEST(DetectivePath, OrientationBlendsTheRotationsAroundT) {
    const std::vector<std::array<float, 3>> square{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    const std::vector<std::array<float, 4>> turns{yaw(0), yaw(90), yaw(180), yaw(270)};
    const LevelPath closed = written(square, true, 0, turns);
    const LevelPath open = written(square, false, 0, turns);
    struct Case {
        const char* what;
        const LevelPath* path;
        float t;
        int from, to;
        double u;
    };
    // The open path holds its end rotations: 7.5 stays at rotation 3 and -2 at rotation 0. The
    // closed one wraps by its 4 points, so -0.75 becomes 3.25, a quarter of the way from rotation
    // 3 to rotation 0.
    const Case cases[] = {
        {"inside segment 1", &open, 1.25f, 1, 2, 0.25},
        {"past the end of an open path", &open, 7.5f, 3, 3, 0.0},
        {"before the start", &open, -2.0f, 0, 0, 0.0},
        {"closing segment", &closed, 3.5f, 3, 0, 0.5},
        {"wrapped below 0", &closed, -0.75f, 3, 0, 0.25},
    };
    for (const Case& c : cases) {
        const auto got = orientation(*c.path, c.t);
        const auto want = slerpOracle(turns[c.from], turns[c.to], c.u);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1e-6) << c.what << " component " << k;
    }

    // Fractions near 1 land in the closing segment and turn from rotation 3 toward rotation 0.
    const std::vector<float> table = detectivePathLengths(closed, 20);
    ASSERT_EQ(table.size(), 5u);
    // Ties the length table to the orientation: 0.95 of four equal segments is about 3.8. The
    // parameter found is passed on unchanged, and the part above 3 is the blend weight.
    const float t = detectivePathParameter(closed, table, 0.95f);
    EXPECT_GT(t, 3.0f);
    EXPECT_LT(t, 4.0f);
    const auto near = orientation(closed, t);
    const auto want = slerpOracle(turns[3], turns[0], t - 3.0);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(near[k], want[k], 1e-6) << "component " << k;

    // Opposite quaternions blend without a flip.
    const std::array<float, 4> q0{0.5f, 0.5f, 0.5f, 0.5f};
    const LevelPath opposite = written({{0, 0, 0}, {1, 0, 0}}, false, 0, {q0, {-0.5f, -0.5f, -0.5f, -0.5f}});
    // Without the change of sign the two would cancel, leaving all zeros at 0.5. With it both ends
    // are the same quaternion and each step of the blend returns it.
    for (float u : {0.0f, 0.3f, 0.5f, 0.9f, 0.999f}) {
        const auto got = orientation(opposite, u);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], q0[k], 1e-6) << u;
    }
}

TEST(DetectivePath, OrientationWithoutRotationsOrPoints) {
    // Without rotations the result is the identity, with or without points.
    EXPECT_EQ(orientation(written({{0, 0, 0}, {1, 0, 0}}, false), 0.5f), (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(orientation(LevelPath{}, 0.5f), (std::array<float, 4>{0, 0, 0, 1}));
    // More points than rotations: the indices keep to the rotations there are.
    const LevelPath few = written({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false, 0, {yaw(0), yaw(40)});
    // Segment 1 would blend rotations 1 and 2, but there is no rotation 2. Both ends then use
    // rotation 1, so the result is exactly yaw 40.
    EXPECT_EQ(orientation(few, 1.5f), yaw(40));
    // A closed path with rotations but no points would wrap by 0: its first rotation stands.
    const LevelPath empty = written({}, true, 0, {yaw(30), yaw(60)});
    // Makes sure that the round trip kept the path empty; otherwise the loop below would not test
    // the wrap by 0.
    ASSERT_TRUE(empty.points.empty());
    for (float t : {0.0f, 0.5f, 3.25f, -7.0f}) EXPECT_EQ(orientation(empty, t), yaw(30)) << t;
    for (float t : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
        // For a parameter that is no usable number the test asks for finite components and does
        // not fix which rotation comes out.
        const auto got = orientation(written({{0, 0, 0}, {1, 0, 0}}, true, 0, {yaw(0), yaw(90)}), t);
        for (float v : got) EXPECT_TRUE(std::isfinite(v)) << t;
    }
}

}  // namespace
