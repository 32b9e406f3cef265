// Traffic junctions from level objects: path ends, sides, allowed turns, lane curves, crossing
// lanes, light pairs and the paths kept for the cars.
#include "runtime/traffic/traffic_junction.hpp"
#include "runtime/traffic/traffic_junction_world.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/traffic_junction_level.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::Level;
using vorel::assets::LevelPath;
using vorel::assets::pathNameHash;

// Writes the level to file bytes and parses them again, so the junction code is tested on what the
// parser delivers and not on the structures the helpers built by hand.
Level roundTrip(const Level& level) { return vorel::assets::parseLevel(ts::levelFile(level)); }

// Finds the lane that joins two named paths. The fill keeps name hashes, and a lane's ends are
// positions in the input and output lists, so both names are first turned into positions. With no
// such lane the result is laneEnds.size(), which is not a valid index into the lanes.
std::size_t laneOf(const TrafficJunctionFill& fill, const std::string& in, const std::string& out) {
    const auto input = std::find(fill.inputs.begin(), fill.inputs.end(), pathNameHash(in)) - fill.inputs.begin();
    const auto output = std::find(fill.outputs.begin(), fill.outputs.end(), pathNameHash(out)) - fill.outputs.begin();
    for (std::size_t k = 0; k < fill.laneEnds.size(); ++k)
        if (fill.laneEnds[k].input == static_cast<std::uint64_t>(input) &&
            fill.laneEnds[k].output == static_cast<std::uint64_t>(output))
            return k;
    return fill.laneEnds.size();
}

TEST(TrafficJunction, CrossroadsTurnsLanesAndCrossings) {
    const Level level = roundTrip(ts::crossroadsLevel("", {0, 0, 0}));
    const auto fills = trafficJunctionFills({&level});
    ASSERT_EQ(fills.size(), 1u);
    const TrafficJunctionFill& fill = fills[0];
    EXPECT_EQ(fill.inputs, (std::vector<std::uint32_t>{pathNameHash("InW"), pathNameHash("InE"), pathNameHash("InS"),
                                                        pathNameHash("InN")}));
    // Every input may go anywhere but back where it came from: 4 × 3 lanes.
    ASSERT_EQ(fill.choices.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(fill.choices[i].size(), 3u);
        // A choice is an output's position. Looking for i among the choices of input i finds
        // U-turns because the outputs list the arms in the same order as the inputs.
        EXPECT_EQ(std::count(fill.choices[i].begin(), fill.choices[i].end(), i), 0) << "U-turn kept on input " << i;
    }
    ASSERT_EQ(fill.lanes.size(), 12u);
    for (std::size_t k = 0; k < 12; ++k) {
        // Lane ids count up from a fixed base in lane order, and each lane path carries its id as
        // its name hash, so a lane can be looked up like a level path.
        EXPECT_EQ(fill.lanes[k], 0xF1A00000u + k);
        EXPECT_EQ(fill.lanePaths[k].nameHash, fill.lanes[k]);
        EXPECT_EQ(fill.lanePaths[k].points.size(), 4u);
    }
    EXPECT_EQ(fill.lights.size(), 0u);
    EXPECT_EQ(fill.phase, 2);
    EXPECT_FLOAT_EQ(fill.phaseTime, 6.0f);
    // The two straight crossings meet at (2, −2); the opposite straights run parallel.
    const std::size_t westEast = laneOf(fill, "InW", "OutE");
    const std::size_t southNorth = laneOf(fill, "InS", "OutN");
    const std::size_t eastWest = laneOf(fill, "InE", "OutW");
    // Crossings hold each pair with the smaller lane index first, as the loop below checks, so the
    // two indices are sorted before the search and the callers may pass them either way round.
    const auto has = [&fill](std::size_t a, std::size_t b) {
        const std::array<std::uint8_t, 2> pair{static_cast<std::uint8_t>(std::min(a, b)),
                                               static_cast<std::uint8_t>(std::max(a, b))};
        return std::find(fill.crossings.begin(), fill.crossings.end(), pair) != fill.crossings.end();
    };
    EXPECT_TRUE(has(westEast, southNorth));
    EXPECT_FALSE(has(westEast, eastWest));
    for (const auto& crossing : fill.crossings) {
        EXPECT_LT(crossing[0], crossing[1]);
        // Lanes that share an input or an output touch at that end by construction. They must not
        // be listed as crossing, or cars from one queue would shut each other out.
        EXPECT_NE(fill.laneEnds[crossing[0]].input, fill.laneEnds[crossing[1]].input);
        EXPECT_NE(fill.laneEnds[crossing[0]].output, fill.laneEnds[crossing[1]].output);
    }

    // A car on one lane keeps the crossing lane shut; other lanes and plain routes pass.
    TrafficJunction layout = trafficJunctionLayouts(fills)[0];
    // queueLanes holds lane indices, while trafficJunctionAllowsCar takes a route's hash. The
    // west-east lane is occupied, so the south-north id is refused through their crossing pair.
    // The hash of InW matches no lane id, so that route passes.
    layout.queueLanes = {static_cast<std::uint32_t>(westEast)};
    EXPECT_FALSE(trafficJunctionAllowsCar(layout, fill.lanes[southNorth]));
    EXPECT_TRUE(trafficJunctionAllowsCar(layout, fill.lanes[eastWest]));
    EXPECT_TRUE(trafficJunctionAllowsCar(layout, pathNameHash("InW")));
}

TEST(TrafficJunction, LaneCurveIsTheHermiteCurveAtThirds) {
    TrafficJunctionEnd input;
    input.position = {1, 2, 3};
    input.direction = {0.6f, 0.8f};
    TrafficJunctionEnd output;
    output.position = {13, 5, -2};
    output.direction = {1, 0};
    const LevelPath lane = trafficJunctionLanePath(input, output, 0xF1A00007u);
    EXPECT_EQ(lane.nameHash, 0xF1A00007u);
    EXPECT_EQ(lane.type, 0);
    EXPECT_FALSE(lane.closed);
    EXPECT_TRUE(lane.name.empty());
    ASSERT_EQ(lane.points.size(), 4u);
    // Oracle: the Hermite basis evaluated in double precision at 1/3 and 2/3.
    const double length = std::hypot(12.0, -5.0);
    // The tangents are the end directions scaled by the horizontal distance, hypot(12, −5) = 13,
    // giving (7.8, 0, 10.4) and (13, 0, 0). The height difference of 3 does not enter the length,
    // and the y tangents are zero, so height eases in and out level.
    const double t0[3] = {length * 0.6, 0, length * 0.8};
    const double t1[3] = {length, 0, 0};
    const double p0[3] = {1, 2, 3};
    const double p3[3] = {13, 5, -2};
    for (int k = 1; k <= 2; ++k) {
        // At u = 1/3 the four factors are 20/27, 7/27, 4/27 and −2/27. For x that makes (20 · 1 +
        // 7 · 13 + 4 · 7.8 − 2 · 13) / 27, about 4.304.
        const double u = k / 3.0;
        const double h00 = 2 * u * u * u - 3 * u * u + 1, h01 = -2 * u * u * u + 3 * u * u;
        const double h10 = u * u * u - 2 * u * u + u, h11 = u * u * u - u * u;
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(lane.points[k][a], h00 * p0[a] + h01 * p3[a] + h10 * t0[a] + h11 * t1[a], 1e-4)
                << "point " << k << " axis " << a;
    }
    EXPECT_EQ(lane.points[0], input.position);
    EXPECT_EQ(lane.points[3], output.position);
}

TEST(TrafficJunction, EndsSidesAndChoices) {
    const LevelPath in = ts::levelPath("a", {{0, 0, 0}, {0, 3, 4}, {0, 3, 10}});
    const TrafficJunctionEnd input = trafficJunctionInputEnd(in);
    // An input path meets the junction at its last point, so position and direction come from its
    // last segment. An output path leaves from its first point and uses its first segment, which
    // is why the same path gives two different ends.
    EXPECT_EQ(input.position, (std::array<float, 3>{0, 3, 10}));
    EXPECT_FLOAT_EQ(input.direction[1], 1.0f);
    const TrafficJunctionEnd output = trafficJunctionOutputEnd(in);
    EXPECT_FLOAT_EQ(output.direction[0], 0.0f);
    EXPECT_FLOAT_EQ(output.direction[1], 0.8f);  // divided by the full 3D length 5
    const TrafficJunctionEnd still = trafficJunctionOutputEnd(ts::levelPath("b", {{1, 1, 1}, {1, 1, 1}}));
    // Two equal points have length 0 and no direction. The result falls back to (0, 1) instead of
    // dividing by zero.
    EXPECT_EQ(still.direction, (std::array<float, 2>{0, 1}));
    EXPECT_EQ(ts::errorText([] { trafficJunctionInputEnd(ts::levelPath("c", {{1, 1, 1}})); }),
              "path c: traffic junction path has fewer than two points");

    // Two parallel ends get sides by the sign rule; later pairs overwrite.
    std::vector<TrafficJunctionEnd> ends(2);
    ends[0].position = {-2, 0, 0};
    ends[1].position = {2, 0, 0};
    ends[0].direction = ends[1].direction = {0, 1};
    markTrafficJunctionSides(ends);
    EXPECT_EQ(ends[0].side, 2);  // c = 0·0 − 1·(−4) = 4 ≥ 0
    EXPECT_EQ(ends[1].side, 1);

    struct Case {
        const char* what;
        std::array<float, 2> inDir;
        std::uint8_t inSide;
        std::vector<std::pair<std::array<float, 2>, std::uint8_t>> outs;
        // Passed apart from outs because the rule that a lone output is taken even as a U-turn
        // goes by this count. The case with dot −0.85 lists one output but counts 2, so the output
        // is still dropped.
        std::uint64_t outputCount;
        std::vector<std::uint64_t> expected;
    };
    const float back = -0.85f;  // rounds to the float just below −0.85: still a U-turn
    // This is the float next to the one stored for −0.85, so the two cases pin the limit between
    // neighbouring values. They use the input direction (1, 0), which makes the dot product
    // exactly the output's x, with no rounding from the other term.
    const float backEdge = -0.84999996f;
    const Case cases[] = {
        {"U-turn dropped", {0, 1}, 0, {{{0, -1}, 0}, {{1, 0}, 0}}, 2, {1}},
        {"only output is always taken", {0, 1}, 0, {{{0, -1}, 0}}, 1, {0}},
        {"dot exactly -0.84999996 is kept", {1, 0}, 0, {{{backEdge, std::sqrt(1 - backEdge * backEdge)}, 0}}, 2, {0}},
        {"dot -0.85 is dropped", {1, 0}, 0, {{{back, std::sqrt(1 - back * back)}, 0}}, 2, {}},
        {"other side never", {0, 1}, 1, {{{0, 1}, 2}, {{0, 1}, 1}}, 2, {1}},
        {"side 0 output straight ahead", {0, 1}, 1, {{{0, 1}, 0}}, 2, {0}},
        // k = out.z·in.x − out.x·in.z: turning to +x from +z gives k = −1, so side 1 may.
        {"side 1 turns by k", {0, 1}, 1, {{{1, 0}, 0}, {{-1, 0}, 0}}, 2, {0}},
        {"side 2 turns by k", {0, 1}, 2, {{{1, 0}, 0}, {{-1, 0}, 0}}, 2, {1}},
    };
    for (const Case& c : cases) {
        TrafficJunctionEnd from;
        from.direction = c.inDir;
        from.side = c.inSide;
        std::vector<TrafficJunctionEnd> outs;
        for (const auto& [direction, side] : c.outs) {
            outs.emplace_back();
            outs.back().direction = direction;
            outs.back().side = side;
        }
        EXPECT_EQ(trafficJunctionChoices(from, outs, c.outputCount), c.expected) << c.what;
    }
}

TEST(TrafficJunction, ClosestPointsMatchBruteForce) {
    // The fixed seed makes the trials the same on each run, so the trial number printed by a
    // failure is enough to find it again.
    std::mt19937 random(43);
    std::uniform_real_distribution<float> coord(-5.0f, 5.0f);
    int found = 0;
    for (int trial = 0; trial < 120; ++trial) {
        std::array<std::array<float, 3>, 4> p{};
        for (auto& point : p)
            for (float& v : point) v = coord(random);
        const TrafficSegmentPoints closest = trafficSegmentClosest(p[0], p[1], p[2], p[3]);
        // Brute force over a grid of both parameters, in double.
        double best = 1e30, bestS = 0, bestT = 0;
        // 200 steps put the samples 0.005 apart in each parameter. On a segment of length 10 that
        // is 0.05 between neighbouring points, so the comparison below needs a tolerance of that
        // size.
        const int steps = 200;
        for (int i = 0; i <= steps; ++i)
            for (int j = 0; j <= steps; ++j) {
                const double s = double(i) / steps, t = double(j) / steps;
                double d = 0;
                for (int a = 0; a < 3; ++a) {
                    const double diff = (p[0][a] + s * (p[1][a] - p[0][a])) - (p[2][a] + t * (p[3][a] - p[2][a]));
                    d += diff * diff;
                }
                if (d < best) best = d, bestS = s, bestT = t;
            }
        const bool interior = bestS > 0.01 && bestS < 0.99 && bestT > 0.01 && bestT < 0.99;
        if (!interior) continue;  // the line minimum lies outside one segment: brute force clamps
        ++found;
        ASSERT_TRUE(closest.found) << trial;
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(closest.onA[a], p[0][a] + bestS * (p[1][a] - p[0][a]), 0.05) << trial;
            EXPECT_NEAR(closest.onB[a], p[2][a] + bestT * (p[3][a] - p[2][a]), 0.05) << trial;
        }
    }
    // Trials whose minimum lies at a segment's end are skipped. This makes sure that enough were
    // really compared and the loop did not pass by skipping everything.
    EXPECT_GT(found, 5);
    EXPECT_FALSE(trafficSegmentClosest({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 1, 0}).found);  // parallel
    EXPECT_FALSE(trafficSegmentClosest({0, 0, 0}, {1, 0, 0}, {3, -1, 1}, {3, 1, 1}).found);  // s outside
    // Crossing is tested segment k against segment k, horizontally within 0.1.
    const LevelPath a = ts::levelPath("a", {{0, 0, 0}, {10, 0, 0}});
    // The lanes are 7 apart in height but meet at (5, 0) in x-z, and that counts as crossing.
    EXPECT_TRUE(trafficLanesCross(a, ts::levelPath("b", {{5, 7, -5}, {5, 7, 5}})));
    EXPECT_TRUE(trafficLanesCross(a, ts::levelPath("b", {{5, 0, -5}, {5.1f, 0, 5}})));
    // The line through this lane would meet the other at z = 0, but the lane itself starts at z =
    // 0.2. The closest point falls outside the segment, so there is no crossing.
    EXPECT_FALSE(trafficLanesCross(a, ts::levelPath("b", {{5, 0, 0.2f}, {5, 0, 5}})));
    EXPECT_FALSE(trafficLanesCross(ts::levelPath("one", {{0, 0, 0}}), a));
    // The first lane sets how many segments are compared. Three points make two segments and the
    // second lane has one, so segment 1 has no partner and the call throws. A first lane of one
    // point has no segments and simply does not cross.
    EXPECT_EQ(ts::errorText([&] {
                  trafficLanesCross(ts::levelPath("three", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), a);
              }),
              "traffic lane has fewer points than the lane it is tested against");
}

TEST(TrafficJunction, LevelObjectsLightsAndLaneNumbering) {
    Level level = ts::crossroadsLevel("A", {0, 0, 0}, "WE");
    Level second = ts::crossroadsLevel("B", {100, 0, 0}, "WES");
    for (auto& path : second.paths) level.paths.push_back(path);
    // B's junction object must end up last, because the light references that follow are added
    // through objects.back(). They have to be added before the light objects are appended, which
    // changes what back() means.
    for (auto& object : second.objects) level.objects.push_back(object);
    // Lights: number 3 with a slave, number 5 with one unknown path, a reference to nothing.
    level.objects.back().params.push_back(ts::levelReferenceParam("TrafficLight03", "L1"));
    level.objects.back().params.push_back(ts::levelReferenceParam("TrafficLight05", "L2"));
    level.objects.back().params.push_back(ts::levelReferenceParam("TrafficLight06", "Nobody"));
    level.objects.push_back({});
    level.objects.back().className = "props/traffic_light";
    level.objects.back().name = "L1";
    level.objects.back().params = {ts::levelTextParam("Path01", "BInW"), ts::levelTextParam("Path02", "BInE"),
                                   ts::levelReferenceParam("SlaveLight", "L1s")};
    level.objects.push_back({});
    level.objects.back().className = "props/traffic_light";
    level.objects.back().name = "L1s";
    level.objects.back().params = {ts::levelTextParam("Path01", "BInS")};
    level.objects.push_back({});
    level.objects.back().className = "props/traffic_light";
    level.objects.back().name = "L2";
    // A path name the level does not have is left out of the light's routes, and the light itself
    // stays: L2 ends up with BInS alone.
    level.objects.back().params = {ts::levelTextParam("Path01", "nowhere"), ts::levelTextParam("Path02", "BInS")};
    // An object of a class that only starts like the junction class is not a junction.
    level.objects.push_back({});
    level.objects.back().className = "props/traffic_junction2";
    level.objects.back().name = "Other";
    const Level& parsed = level;
    const auto fills = trafficJunctionFills({&parsed});
    ASSERT_EQ(fills.size(), 2u);
    ASSERT_EQ(fills[0].lanes.size(), 2u);  // W→E, E→W
    // Lane numbering runs on from one junction to the next, so ids stay distinct over the whole
    // list of fills.
    EXPECT_EQ(fills[1].lanes.front(), fills[0].lanes.back() + 1);
    EXPECT_EQ(fills[1].position, (std::array<float, 3>{100, 0, 0}));
    ASSERT_EQ(fills[1].lights.size(), 2u);
    // Parameter names count from 1 and the kept numbers from 0, so TrafficLight03 and
    // TrafficLight05 become 2 and 4. TrafficLight06 refers to no object and gets no entry, so a
    // position in lights is not a light number.
    EXPECT_EQ(fills[1].lightNumbers, (std::vector<std::uint64_t>{2, 4}));
    EXPECT_EQ(fills[1].lightNames[0], (std::pair<std::string, std::string>{"L1", "L1s"}));
    EXPECT_EQ(fills[1].lightNames[1], (std::pair<std::string, std::string>{"L2", ""}));
    EXPECT_EQ(fills[1].lights[0][0]->routes, (std::vector<std::uint32_t>{pathNameHash("BInW"), pathNameHash("BInE")}));
    EXPECT_EQ(fills[1].lights[0][1]->routes, (std::vector<std::uint32_t>{pathNameHash("BInS")}));
    EXPECT_EQ(fills[1].lights[1][0]->routes, (std::vector<std::uint32_t>{pathNameHash("BInS")}));
    EXPECT_FALSE(fills[1].lights[1][1].has_value());

    // The kept paths: inputs, outputs, then lanes of each junction; records keep the layout.
    const TrafficJunctions kept = keepTrafficJunctions(fills, {&parsed}, {});
    ASSERT_EQ(kept.records.size(), 2u);
    // Junction A has two arms, so 4 level paths and 2 lanes; B has three arms, so 6 level paths
    // plus its own lanes.
    EXPECT_EQ(kept.paths.paths.size(), 4u + 2u + 6u + fills[1].lanes.size());
    ASSERT_NE(kept.paths.find(pathNameHash("BOutS")), nullptr);
    EXPECT_EQ(kept.paths.find(pathNameHash("BOutS"))->points.size(), 2u);
    EXPECT_EQ(kept.paths.find(fills[1].lanes[0])->points, fills[1].lanePaths[0].points);
    EXPECT_EQ(kept.records[1].choices, fills[1].choices);
    EXPECT_FALSE(kept.routes.ready);
}

TEST(TrafficJunction, BuildFailures) {
    Level missing;
    ts::addTrafficJunction(missing, {"J1", std::nullopt, {}, {}, {}});
    EXPECT_EQ(ts::errorText([&] { trafficJunctionFills({&missing}); }), "traffic junction J1 has no initialposition");

    Level clash = ts::crossroadsLevel("", {0, 0, 0}, "WE");
    clash.paths.push_back(ts::levelPath("x", {{0, 0, 0}, {1, 0, 0}}));
    clash.paths.back().nameHash = 0xF1A00001u;  // the second lane's id
    // Lanes and level paths are looked up by the same kind of hash, so an equal value would make a
    // route ambiguous. A two-arm junction uses 0xF1A00000 and 0xF1A00001; the next value is free
    // and passes.
    EXPECT_EQ(ts::errorText([&] { trafficJunctionFills({&clash}); }), "traffic lane id equals a level path's name hash");
    clash.paths.back().nameHash = 0xF1A00002u;  // just past the lanes: fine
    EXPECT_EQ(trafficJunctionFills({&clash}).size(), 1u);

    // A path the cars cannot drive is named, with the point that is not a number; the name is
    // the level's own text, so it is escaped.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct PathCase {
        const char* what;
        std::string prefix;
        std::vector<std::array<float, 3>> points;
        std::string error;
    };
    const PathCase paths[] = {
        {"no point", "", {}, "path InW: traffic junction path has fewer than two points"},
        {"one point", "", {{0, 0, 0}}, "path InW: traffic junction path has fewer than two points"},
        {"not a number", "", {{0, 0, 0}, {nan, 0, 0}, {1, 0, 0}},
         "path InW: traffic junction path point 1 is not a finite number"},
        {"infinite at the junction", "", {{0, 0, 0}, {1, 0, 0}, {1, 0, -inf}},
         "path InW: traffic junction path point 2 is not a finite number"},
        {"a name of control bytes", "\x01\x1b", {{0, 0, 0}},
         "path \\x01\\x1bInW: traffic junction path has fewer than two points"},
    };
    // Only InW gets the bad points, so the error must name that path. Point numbers count from 0,
    // and the prefix case shows that the control bytes 01 and 1b come out as visible escapes in
    // the message.
    for (const PathCase& c : paths) {
        Level level = ts::crossroadsLevel(c.prefix, {0, 0, 0});
        for (LevelPath& path : level.paths)
            if (path.name == c.prefix + "InW") path.points = c.points;
        const Level parsed = roundTrip(level);
        EXPECT_EQ(ts::errorTextOf<TrafficJunctionFault>([&] { trafficJunctionFills({&parsed}); }), c.error) << c.what;
    }

    TrafficJunctionSource source;
    // Nine is one more than the limit of 8. The three lists run in parallel and get the same
    // length, so the number of lights is the only thing out of order between them.
    source.lights.resize(9);
    source.lightNumbers.resize(9);
    source.lightNames.resize(9);
    EXPECT_EQ(ts::errorText([&] { fillTrafficJunction(source, kTrafficLaneHashBase); }),
              "traffic junction: more than 8 light pairs");
}

}  // namespace
