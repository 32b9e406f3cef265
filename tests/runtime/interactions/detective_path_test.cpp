// Arc length along a level path: the running-length table, the parameter at a fraction of
// the length and the unit tangent, checked against a double-precision curve of our own.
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
LevelPath written(std::vector<std::array<float, 3>> points, bool closed, std::uint8_t type = 0) {
    Level level;
    level.paths.push_back(ts::levelPath("p", std::move(points), closed, type));
    return vorel::assets::parseLevel(ts::levelFile(level)).paths.at(0);
}

// The uniform Catmull-Rom point of a closed path in double precision.
std::array<double, 3> closedCurve(const LevelPath& path, double t) {
    const auto n = static_cast<long>(path.points.size());
    const long d = static_cast<long>(std::floor(t));
    const double u = t - static_cast<double>(d);
    const auto point = [&](long i) { return path.points[static_cast<std::size_t>(((i % n) + n) % n)]; };
    const auto p0 = point(d - 1), p1 = point(d), p2 = point(d + 1), p3 = point(d + 2);
    std::array<double, 3> out{};
    for (int a = 0; a < 3; ++a) {
        out[a] = p1[a] * (2 * u * u * u - 3 * u * u + 1) + p2[a] * (3 * u * u - 2 * u * u * u) +
                 0.5 * (p2[a] - p0[a]) * (u * u * u - 2 * u * u + u) + 0.5 * (p3[a] - p1[a]) * (u * u * u - u * u);
    }
    return out;
}

TEST(DetectivePath, LengthsOfOpenAndClosedPaths) {
    const LevelPath line = written({{0, 0, 0}, {10, 0, 0}}, false);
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
        for (int j = 0; j < 20; ++j) {
            const auto a = closedCurve(square, k + j / 20.0), b = closedCurve(square, k + (j + 1) / 20.0);
            expected += std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) + (b[2] - a[2]) * (b[2] - a[2]));
        }
        EXPECT_NEAR(table[static_cast<std::size_t>(k) + 1], expected, 1e-4) << "segment " << k;
    }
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
    detectivePathTangent(written({{1, 1, 1}}, false), 0.5f, out);
    EXPECT_EQ((std::array<float, 3>{out[0], out[1], out[2]}), (std::array<float, 3>{0, 0, 1}));
    detectivePathTangent(LevelPath{}, 0.5f, out);
    EXPECT_EQ(out[2], 1.0f);

    // The closed square half-way along its second segment: the finite difference of our own
    // curve gives the direction.
    const LevelPath square = written({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, true);
    for (float t : {1.5f, 3.25f, -0.5f, std::nanf("")}) {
        const double at = std::isnan(t) ? 0.0 : t;
        const auto a = closedCurve(square, at - 1e-6), b = closedCurve(square, at + 1e-6);
        std::array<double, 3> d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        detectivePathTangent(square, t, out);
        if (length < 1e-9) continue;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], d[k] / length, 1e-4) << t << " axis " << k;
    }
}

}  // namespace
