// The route table of traffic: which junction paths cars may use, script switches that arrive
// before the scene's routes exist, and which junction each route ends at.
#include "runtime/traffic/traffic_route_table.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <limits>
#include <string>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

TrafficJunction junctionAt(float x, float z, std::vector<std::uint32_t> inputs, std::vector<std::uint32_t> outputs) {
    TrafficJunction junction;
    junction.position = {x, 0.0f, z};
    junction.inputs = std::move(inputs);
    junction.outputs = std::move(outputs);
    return junction;
}

TEST(TrafficRouteTable, CollectsJunctionPathsInOrderAndEnablesThem) {
    TrafficRouteTable table;
    table.enabled = {false, false, false, false, false, false};  // bits survive, collected ones reset
    std::vector<TrafficJunction> junctions{
        junctionAt(0, 0, {10, 11}, {12}),
        junctionAt(9000, 0, {90}, {91}),          // exactly 9000 away: not below the reach
        junctionAt(6000, 6000, {92}, {93}),       // 8485 away: taken
        junctionAt(1, 1, {11, 13}, {10}),         // repeats are skipped
    };
    const TrafficRoutes routes = setUpTrafficJunctionRoutes(table, junctions);
    EXPECT_EQ(routes.junctionCount, 3u);
    EXPECT_EQ(table.routes, (std::vector<std::uint32_t>{10, 11, 12, 92, 93, 13}));
    EXPECT_EQ(table.enabled, std::vector<bool>(6, true));
    EXPECT_FALSE(trafficRouteEnabled(table, 90));
    EXPECT_EQ(trafficPointRoute(table, 93), 4u);
    EXPECT_EQ(trafficRouteIndex(table, 91), std::nullopt);
    // Route 11 ends at junctions 0 and 3: the first answers; 10 only starts at 3.
    EXPECT_EQ(trafficSignalForRoute(routes.signals, 11), 0u);
    EXPECT_EQ(trafficSignalForRoute(routes.signals, 13), 3u);
    EXPECT_EQ(trafficSignalForRoute(routes.signals, 10), 0u);
    EXPECT_EQ(trafficSignalForRoute(routes.signals, 12), std::nullopt);
    ASSERT_EQ(routes.signals.outputs.size(), 3u);  // 10@3, 12@0, 93@2 in route order
    EXPECT_EQ(routes.signals.outputs[0].route, 10u);
    EXPECT_EQ(routes.signals.outputs[0].junction, 3u);
    EXPECT_EQ(routes.signals.inputs.size(), 5u);  // 10@0, 11@0, 11@3, 92@2, 13@3
}

TEST(TrafficRouteTable, AtMost32JunctionsAnd128Routes) {
    TrafficRouteTable table;
    std::vector<TrafficJunction> junctions;
    for (std::uint32_t j = 0; j < 33; ++j) junctions.push_back(junctionAt(0, 0, {j * 2}, {j * 2 + 1}));
    EXPECT_EQ(collectTrafficRoutes(table, junctions), 32u);
    EXPECT_EQ(table.routes.size(), 64u);
    EXPECT_FALSE(trafficRouteIndex(table, 64).has_value());  // the 33rd junction's input

    std::vector<TrafficJunction> wide{junctionAt(0, 0, {}, {})};
    for (std::uint32_t k = 0; k < 129; ++k) wide[0].outputs.push_back(1000 + k);
    EXPECT_EQ(ts::errorTextOf<std::length_error>([&] { collectTrafficRoutes(table, wide); }),
              "traffic routes: more than 128 junction paths");
    EXPECT_EQ(collectTrafficRoutes(table, {}), 0u);
    EXPECT_TRUE(table.routes.empty());

    // 129 signal pairs: one route that ends at 129 junctions (only the first 128 are linked,
    // so the limit needs the output list too).
    TrafficRouteTable one;
    std::vector<TrafficJunction> many;
    for (int j = 0; j < 130; ++j) many.push_back(junctionAt(0, 0, {7, 7}, {}));
    collectTrafficRoutes(one, many);
    EXPECT_EQ(ts::errorTextOf<std::length_error>([&] { linkTrafficRouteSignals(one, many); }),
              "traffic route signals: more than 128 pairs");
    EXPECT_TRUE(linkTrafficRouteSignals(one, {}).inputs.empty());
}

TEST(TrafficRouteTable, SwitchesBeforeAndAfterTheSceneIsReady) {
    struct Step {
        bool ready;
        std::uint32_t hash;
        bool on;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool enteredEnabled;  // route 5 after entering a scene that has it
    };
    const Case cases[] = {
        {"early disable survives entry", {{false, 5, false}}, false},
        {"early enable cancels a pending disable", {{false, 5, false}, {false, 5, true}}, true},
        {"early enable alone does nothing", {{false, 5, true}}, true},
        {"a later enable re-enables", {{false, 5, false}, {true, 5, true}}, true},
        {"a disable after entry acts at once", {{true, 5, false}}, false},
        {"an unknown path is ignored", {{true, 77, false}}, true},
        {"a repeated disable is pending once", {{false, 5, false}, {false, 5, false}, {false, 5, true}}, true},
    };
    for (const Case& c : cases) {
        TrafficRouteTable table;
        const std::vector<TrafficJunction> scene{junctionAt(0, 0, {5}, {6})};
        bool entered = false;
        for (const Step& step : c.steps) {
            if (step.ready && !entered) {
                collectTrafficRoutes(table, scene);
                table.ready = true;
                applyPendingTrafficRoutes(table);
                entered = true;
            }
            enableTrafficPath(table, step.hash, step.on);
        }
        if (!entered) {
            collectTrafficRoutes(table, scene);
            table.ready = true;
            applyPendingTrafficRoutes(table);
        }
        EXPECT_EQ(trafficRouteEnabled(table, 5), c.enteredEnabled) << c.what;
        EXPECT_TRUE(trafficRouteEnabled(table, 6)) << c.what;
        EXPECT_TRUE(table.pending.empty()) << c.what;
        EXPECT_FALSE(trafficRouteEnabled(table, 77)) << c.what;
    }

    // Entering a scene without spawn data: the table is not ready and the request is lost.
    TrafficRouteTable dropped;
    enableTrafficPath(dropped, 5, false);
    collectTrafficRoutes(dropped, {junctionAt(0, 0, {5}, {})});
    applyPendingTrafficRoutes(dropped);
    dropped.ready = true;
    EXPECT_TRUE(trafficRouteEnabled(dropped, 5));
}

TEST(TrafficRouteTable, PendingLimitAndScriptNames) {
    TrafficRouteTable table;
    for (std::uint32_t k = 0; k < 128; ++k) enableTrafficPath(table, k, false);
    enableTrafficPath(table, 3, false);  // already waiting: no growth, no error
    EXPECT_EQ(ts::errorTextOf<std::length_error>([&] { enableTrafficPath(table, 128, false); }),
              "EnableTrafficPath: more than 128 pending routes");
    EXPECT_EQ(table.pending.size(), 128u);

    // The script's name hashes whole: CRC-32 of the lower-cased text, which is the level
    // path's key for a plain name but not for a dotted one.
    const std::string name = "Road_North";
    const std::string lower = "road_north";
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(lower.data()), static_cast<uInt>(lower.size())));
    TrafficRouteTable ready;
    collectTrafficRoutes(ready, {junctionAt(0, 0, {crc, vorel::assets::pathNameHash("zone.road_south")}, {})});
    ready.ready = true;
    runEnableTrafficPath(ready, name, false);
    EXPECT_FALSE(trafficRouteEnabled(ready, crc));
    EXPECT_EQ(crc, vorel::assets::pathNameHash(name));
    runEnableTrafficPath(ready, "zone.road_south", false);
    EXPECT_TRUE(trafficRouteEnabled(ready, vorel::assets::pathNameHash("zone.road_south")));
    runEnableTrafficPath(ready, "road_south", false);
    EXPECT_FALSE(trafficRouteEnabled(ready, vorel::assets::pathNameHash("zone.road_south")));
}

}  // namespace
