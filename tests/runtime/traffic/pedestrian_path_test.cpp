// The level-path samplers of pedestrians, traffic and platforms: smooth curve for type 0,
// straight segments for type 1, and an error for any other type.
#include "runtime/traffic/pedestrian_path.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::Level;
using vorel::assets::LevelPath;

// Sends the one path through the level writer and parser, so the samplers get a path as the loader
// builds it, not a hand-filled struct. The path is copied out before the temporary level goes
// away.
LevelPath written(std::vector<std::array<float, 3>> points, bool closed, std::uint8_t type) {
    Level level;
    level.paths.push_back(ts::levelPath("p", std::move(points), closed, type));
    return vorel::assets::parseLevel(ts::levelFile(level)).paths.at(0);
}

TEST(PedestrianPath, SamplerByPathType) {
    // Type 1 moves linearly; type 0 eases in: the curve's basis at u = 0.25 between two points
    // 10 apart is 10 × (3u² − 2u³ + 0.5(u³ − 2u² + u) + 0.5(u³ − u²)).
    const double u = 0.25;
    // With u² = 0.0625 and u³ = 0.015625 the terms add up to 0.15625 + 0.0703125 − 0.0234375 =
    // 0.203125, times 10 is 2.03125. Straight interpolation would give 2.5.
    const double eased = 10 * (3 * u * u - 2 * u * u * u + 0.5 * (u * u * u - 2 * u * u + u) + 0.5 * (u * u * u - u * u));
    ASSERT_DOUBLE_EQ(eased, 2.03125);
    struct Case {
        std::uint8_t type;
        float x;
    };
    for (const Case c : {Case{1, 2.5f}, Case{0, static_cast<float>(eased)}}) {
        const LevelPath path = written({{0, 0, 0}, {10, 0, 0}}, false, c.type);
        const PedestrianPath sampler = pedestrianLevelPath(path);
        EXPECT_EQ(sampler.pointCount, 2);
        // The direction starts at +z, so the +x expected below has to be written by the sampler.
        PedestrianVector position{}, direction{0, 0, 1};
        sampler.sampler(0.25f, position, direction);
        EXPECT_FLOAT_EQ(position[0], c.x) << int(c.type);
        EXPECT_EQ(position[1], 0);
        EXPECT_EQ(position[2], 0);
        EXPECT_EQ(direction, (PedestrianVector{1, 0, 0})) << int(c.type);
    }
    // Type 2 passes the writer and the parser; the error comes when the sampler is chosen, before
    // any sampling.
    const LevelPath other = written({{0, 0, 0}, {10, 0, 0}}, false, 2);
    EXPECT_EQ(ts::errorTextOf<std::invalid_argument>([&] { pedestrianLevelPath(other); }), "pedestrian path type 2 has no sampler");
}

TEST(PedestrianPath, LinearSampleEdges) {
    const LevelPath open = written({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}, false, 1);
    const LevelPath square = written({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, true, 1);
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        const LevelPath* path;
        // The whole part picks the segment and the fraction the place in it: 1.5 on the open path
        // is halfway from (10, 0, 0) to (10, 0, 10). On the four-point square the parameter
        // repeats every 4, so −0.5 reads as 3.5, on the closing segment back to the first point.
        float t;
        PedestrianVector position, direction;
    };
    // At parameter 0 the direction is +z although both paths leave their first point along +x. 4e9
    // is beyond a signed 32-bit integer, and floats there are 256 apart, so the added 0.5 is lost;
    // 4e9 is a multiple of 4 and lands on point 0.
    const Case cases[] = {
        {"inside the second segment", &open, 1.5f, {10, 0, 5}, {0, 0, 1}},
        {"on a point", &open, 1.0f, {10, 0, 0}, {0, 0, 1}},
        {"past the open end", &open, 7.0f, {10, 0, 10}, {0, 0, 1}},
        {"before the open start", &open, -3.0f, {0, 0, 0}, {0, 0, 1}},
        {"closed, negative wraps", &square, -0.5f, {0, 0, 5}, {0, 0, -1}},
        {"closed, past the end wraps", &square, 4.25f, {2.5f, 0, 0}, {1, 0, 0}},
        {"NaN reads as 0", &square, std::nanf(""), {0, 0, 0}, {0, 0, 1}},
        {"open, NaN reads as 0", &open, std::nanf(""), {0, 0, 0}, {0, 0, 1}},
        {"closed, infinity reads as 0", &square, inf, {0, 0, 0}, {0, 0, 1}},
        {"closed, a huge parameter stays on the path", &square, 4e9f + 0.5f, {0, 0, 0}, {0, 0, 1}},
        {"open, infinity clamps to the end", &open, inf, {10, 0, 10}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        // Each expected direction has length 1, so a direction left at zero would fail.
        PedestrianVector position{}, direction{};
        pedestrianLinearPathSample(*c.path, c.t, position, direction);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(position[k], c.position[k], 1e-5) << c.what;
            EXPECT_NEAR(direction[k], c.direction[k], 1e-6) << c.what;
        }
    }
    PedestrianVector position{}, direction{};
    EXPECT_EQ(ts::errorTextOf<std::invalid_argument>([&] { pedestrianLinearPathSample(LevelPath{}, 0, position, direction); }),
              "pedestrian path without points");
}

}  // namespace
