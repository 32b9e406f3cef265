// The route functions drivers call by route hash, and the search for a route point ahead.
#include "runtime/traffic/traffic_route_functions.hpp"
#include "runtime/traffic/traffic_junction_world.hpp"

#include "runtime/script/director_camera.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/pregen_writer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <thread>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::LevelPath;

// Points 10 apart along x: inside the clamped end segments the curve moves 10 per unit.
LevelPath straight(const std::string& name, int count, bool closed = false, std::uint8_t type = 0) {
    std::vector<std::array<float, 3>> points;
    for (int i = 0; i < count; ++i) points.push_back({10.0f * i, 0, 0});
    return ts::levelPath(name, points, closed, type);
}

// The walk ahead on a thread of its own, given a few seconds: a walk that never ends fails
// the test (and answers NaN) instead of holding the whole test program until its timeout.
float aheadWithin(const LevelPath& path, float distance, float step, float t) {
    const auto result = std::make_shared<std::promise<float>>();
    std::future<float> done = result->get_future();
    std::thread([result, path, distance, step, t] {
        try {
            result->set_value(trafficRouteAhead(path, distance, step, t));
        } catch (...) {
            result->set_exception(std::current_exception());
        }
    }).detach();
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the walk from " << t << " by " << step << " toward " << distance << " did not end";
        return std::numeric_limits<float>::quiet_NaN();
    }
    return done.get();
}

TEST(TrafficRouteFunctions, AheadWalksStepsUntilTheGoal) {
    const LevelPath path = straight("r", 21);
    // Linear sum above 100: 120 in steps of 5 → 24 steps of 0.5.
    EXPECT_NEAR(aheadWithin(path, 120, 0.5f, 3), 15.0f, 0.51f);
    // Squared sum below 100: 10² = 100 in steps of 25 → 4 steps.
    EXPECT_NEAR(aheadWithin(path, 10, 0.5f, 3), 5.0f, 0.51f);
    // The walk stops at the route's end, but only by whole steps.
    EXPECT_FLOAT_EQ(aheadWithin(path, 5000, 0.5f, 19), 20.0f);
    EXPECT_FLOAT_EQ(aheadWithin(straight("c", 5, true), 5000, 0.5f, 3), 5.0f);
    struct Case {
        const char* what;
        float distance, step, t;
    };
    const Case unchanged[] = {
        {"at the end", 50, 0.5f, 20},
        {"past the end", 50, 0.5f, 25},
        {"zero goal", 0, 0.5f, 4},
        {"zero step", 50, 0.0f, 4},
        {"negative step", 50, -0.5f, 4},
        {"NaN step", 50, std::numeric_limits<float>::quiet_NaN(), 4},
        {"step lost in t", 50, 1e-9f, 4},
    };
    for (const Case& c : unchanged) EXPECT_EQ(aheadWithin(path, c.distance, c.step, c.t), c.t) << c.what;
    EXPECT_EQ(aheadWithin(straight("l", 5, false, 1), 50, 0.5f, 1), 0.0f);
    EXPECT_EQ(ts::errorTextOf<std::invalid_argument>([] { trafficRouteAhead(straight("e", 0), 5, 0.5f, 0); }),
              "traffic route without points");
    EXPECT_EQ(ts::errorTextOf<std::invalid_argument>([] { trafficRouteAhead(straight("x", 3, false, 2), 5, 0.5f, 0); }),
              "traffic route type 2 has no route functions");
}

// A route without points is an error in every function, also in the sampler, which would
// otherwise answer the origin for a spline and count its samples from an end below zero.
TEST(TrafficRouteFunctions, ARouteWithoutPointsIsAnError) {
    TrafficJunctions junctions;
    const LevelPath spline = straight("spline", 0);
    const LevelPath segments = straight("segments", 0, false, 1);
    const LevelPath closed = straight("closed", 0, true);
    for (const LevelPath* path : {&spline, &segments, &closed}) junctions.paths.add(*path);
    const AiRouteFunctions functions = trafficRouteFunctions(junctions);
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"sample a spline", [&] { sampleTrafficRoute(spline, 0.5f); }},
        {"sample straight segments", [&] { sampleTrafficRoute(segments, 0.5f); }},
        {"sample a closed spline", [&] { sampleTrafficRoute(closed, 0.5f); }},
        {"ahead on a closed spline", [&] { trafficRouteAhead(closed, 5, 0.5f, -3); }},
        {"nearest on a spline", [&] { trafficRouteNearest(spline, {1, 2, 3}, 10, 1); }},
        {"nearest on a closed spline", [&] { trafficRouteNearest(closed, {1, 2, 3}, 10, 1); }},
        {"evaluate by hash", [&] { AiVector p{}; functions.evaluate(spline.nameHash, 0.5f, &p, nullptr); }},
        {"nearest by hash", [&] { functions.nearest(spline.nameHash, {1, 2, 3}, 10, 1); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ts::errorTextOf<std::invalid_argument>(c.call), "traffic route without points") << c.what;
    // Straight segments have no ahead or nearest to give: 0, as for a route with points.
    EXPECT_EQ(trafficRouteNearest(segments, {1, 2, 3}, 10, 1), 0.0f);
}

TEST(TrafficRouteFunctions, NearestSkipsTheStart) {
    // Two points: candidates 0.1 .. 1.0; a point before the start still gets 0.1.
    const LevelPath two = straight("two", 2);
    EXPECT_FLOAT_EQ(trafficRouteNearest(two, {-50, 0, 0}, 10, 1), 0.1f);
    EXPECT_FLOAT_EQ(trafficRouteNearest(two, {500, 0, 0}, 10, 1), 1.0f);
    EXPECT_EQ(trafficRouteNearest(two, {5, 0, 0}, 0, 1), 0.0f);
    // Oracle: the curve sampled directly.
    const LevelPath path = straight("r", 8);
    std::array<float, 3> probe{};
    sampleDirectorPath(path, 4.3f, probe);
    probe[1] += 3;
    EXPECT_NEAR(trafficRouteNearest(path, probe, 10, 2.0f), 4.3f, 1e-5f);
    EXPECT_EQ(trafficRouteNearest(straight("l", 5, false, 1), probe, 10, 1), 0.0f);
}

TEST(TrafficRouteFunctions, TableOverTheKeptPaths) {
    TrafficJunctions junctions;
    const LevelPath path = straight("road", 6);
    junctions.paths.add(path);
    LevelPath huge = ts::levelPath("huge", {});
    huge.points.assign(70000, {1, 2, 3});
    junctions.paths.add(huge);
    junctions.signals.inputs = {{path.nameHash, 2}};
    const AiRouteFunctions functions = trafficRouteFunctions(junctions);
    EXPECT_FALSE(static_cast<bool>(functions.follow));
    EXPECT_EQ(functions.length(path.nameHash), 6);
    EXPECT_EQ(functions.length(huge.nameHash), 4464);  // 70000 wraps in 16 bits
    EXPECT_EQ(functions.signal(path.nameHash), 3u);
    EXPECT_EQ(functions.signal(huge.nameHash), 0u);
    AiVector position{}, tangent{};
    functions.evaluate(path.nameHash, 2.5f, &position, &tangent);
    EXPECT_NEAR(position[0], 25.0f, 1e-4f);
    EXPECT_NEAR(tangent[0], 1.0f, 1e-4f);
    functions.evaluate(path.nameHash, 1.0f, nullptr, &tangent);
    functions.evaluate(path.nameHash, 1.0f, nullptr, nullptr);
    EXPECT_NEAR(functions.ahead(path.nameHash, 10, 0.5f, 1), 3.0f, 0.51f);
    EXPECT_FLOAT_EQ(functions.nearest(path.nameHash, {31, 0, 0}, 10, 1), 3.1f);
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { functions.evaluate(123, 0, nullptr, nullptr); },
             [&] { functions.ahead(123, 1, 1, 0); },
             [&] { functions.nearest(123, {}, 1, 1); },
             [&] { functions.length(123); },
             [&] { functions.signal(123); },
         })
        EXPECT_EQ(ts::errorTextOf<std::out_of_range>(call), "traffic route 123 has no path");
}

TEST(TrafficRouteFunctions, RoutePointAheadOnAnEnabledRoute) {
    TrafficRouteTable table;
    table.routes = {7, 8};
    table.enabled = {true, false};
    table.ready = true;
    const float half = 0.5f;
    const TrafficRouteQuery query{{0, 0, 0}, {half, 0, 0.8660254f}};
    struct Case {
        const char* what;
        std::vector<TrafficRoutePoint> points;
        std::optional<float> distance;  // of the answer
    };
    const Case cases[] = {
        {"exactly 60 degrees is not ahead", {{{10, 0, 0}, 7, 1}}, std::nullopt},
        {"behind", {{{-5, 0, -8}, 7, 1}}, std::nullopt},
        {"ahead", {{{5, 0, 8}, 7, 2}}, 2.0f},
        {"disabled route", {{{5, 0, 8}, 8, 2}}, std::nullopt},
        {"unknown route", {{{5, 0, 8}, 9, 2}}, std::nullopt},
        {"nearest wins", {{{10, 0, 16}, 7, 1}, {{5, 0, 8}, 7, 2}, {{6, 0, 9}, 7, 3}}, 2.0f},
        {"own position counts as +z", {{{0, 0, 0}, 7, 4}}, 4.0f},
        {"9999 away never", {{{9999 * half, 0, 9999 * 0.8660254f}, 7, 5}}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto hit = findTrafficRoutePoint(c.points, table, query);
        ASSERT_EQ(hit.has_value(), c.distance.has_value()) << c.what;
        if (hit) {
            EXPECT_EQ(hit->distance, *c.distance) << c.what;
            EXPECT_EQ(hit->route, 7u) << c.what;
        }
    }

    // Points come from the pregenerated cell under the position, in cell order.
    const std::vector<vorel::assets::PregenSpawnPoint> points{{1, 2, 3, 0, 7, 1.5f}, {4, 5, 6, 0, 8, 2.5f}};
    const auto spawns = vorel::assets::parsePregenSpawns(ts::writePregenLeafFile(points, 64, 0, 0),
                                                         vorel::assets::PregenSpawnKind::Traffic);
    const auto cell = trafficRouteCell(spawns, 10, 10);
    ASSERT_EQ(cell.size(), 2u);
    EXPECT_EQ(cell[1].position, (AiVector{4, 5, 6}));
    EXPECT_EQ(cell[1].route, 8u);
    EXPECT_EQ(cell[1].distance, 2.5f);
    vorel::assets::PregenSpawns broken = spawns;
    broken.cells[0].pointIndices.push_back(2);
    EXPECT_THROW(trafficRouteCell(broken, 10, 10), std::out_of_range);
}

}  // namespace
