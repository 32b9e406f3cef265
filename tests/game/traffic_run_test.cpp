// Scripted runs of the game program on the traffic level: the traffic's load and scene lines,
// the cars' spawns at the spawn file's points, the junction lights of a car-less crossroads
// and the script's limit and path requests, as the report lines show them.
#include "assets/path_name_hash.hpp"
#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/game_program.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/traffic_level_kit.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace vorel::testsupport {
namespace {

// Each test hands `run` a level kit and a script of X Y COUNT steps, then checks the captured
// output. COUNT is a number of updates, so "0 0 2" runs updates 0 and 1.
class TrafficRun : public ::testing::Test {
protected:
    ProgramResult run(const GameRunFixture& fixture, const std::string& script,
                      const std::vector<std::string>& more = {}) {
        return game.runScript(fixture, script, more);
    }

    GameProgram game{VOREL_GAME};
};

TEST_F(TrafficRun, TheSceneLineAndEachSpawnAtItsPointOneHigher) {
    REQUIRE_DISPLAY();
    const ProgramResult r = run(trafficLevelKit(), "0 0 2");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The offset is kept because the spawn and physics lines below must come after this line, not
    // just be present.
    const std::size_t scene =
        r.out.find("traffic: 2 cars, limit 2, 4 spawn points, 8 routes, 4 floor cells, spawn data loaded\n");
    ASSERT_NE(scene, std::string::npos) << r.out;
    const std::vector<assets::PregenSpawnPoint> points = trafficKitSpawns();
    // The groups are car name, point index, x, y, z and fade. Ending the pattern with update 0
    // means a spawn reported in a later update does not match and so does not count.
    const std::regex spawnLine(R"(traffic car (Traffic0[12]): spawned at point (\d+) \((\S+) (\S+) (\S+)\), fade (\d+) at update 0\n)");
    std::vector<std::string> cars;
    std::size_t lastSpawn = scene;
    for (std::sregex_iterator it(r.out.begin(), r.out.end(), spawnLine), end; it != end; ++it) {
        // The point is taken from the report, not fixed by the test, so a car may use any point in
        // the file. The bound check comes before the index is used.
        const std::size_t i = std::stoul((*it)[2]);
        ASSERT_LT(i, points.size());
        // Exact float equality: the printed number has to read back as the very value in the spawn
        // file.
        EXPECT_EQ(std::stof((*it)[3]), points[i].x) << it->str();
        // The car appears one unit above its point, so a point with y 0 has to be reported with y
        // 1.
        EXPECT_EQ(std::stof((*it)[4]), points[i].y + 1) << it->str();
        EXPECT_EQ(std::stof((*it)[5]), points[i].z) << it->str();
        EXPECT_GT(static_cast<std::size_t>(it->position()), scene);
        lastSpawn = static_cast<std::size_t>(it->position());
        cars.push_back((*it)[1]);
    }
    // With no matching line the loop above checks nothing, so this count is what makes a run
    // without spawns fail.
    ASSERT_EQ(cars.size(), 2u) << r.out;
    // Each spawned car's body then joins the physics world, in the first update.
    for (const std::string& car : cars) {
        const std::size_t joins = r.out.find("traffic car " + car + ": body joins the physics world at update 0\n");
        ASSERT_NE(joins, std::string::npos) << r.out;
        // Compared with the last spawn, so neither car may join before both have spawned.
        EXPECT_GT(joins, lastSpawn);
    }
}

TEST_F(TrafficRun, WithoutASpawnFileNothingSpawns) {
    REQUIRE_DISPLAY();
    TrafficLevelOptions options;
    // The cars, their limit and the 8 routes stay as they were; the spawn points and floor cells
    // drop to 0.
    options.spawnFile = false;
    const ProgramResult r = run(trafficLevelKit(options), "0 0 2");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("traffic: 2 cars, limit 2, 0 spawn points, 8 routes, 0 floor cells, spawn data not loaded\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("spawned at point"), std::string::npos) << r.out;
}

TEST_F(TrafficRun, ACarLessCrossroadsCyclesItsLights) {
    REQUIRE_DISPLAY();
    TrafficLevelOptions options;
    options.cars = false;
    // 340 updates reach just past the last expected change, at update 333.
    const ProgramResult r = run(trafficLevelKit(options), "0 0 340");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> expected{"traffic junction 0: pair 0 yellow at update 181",
                                            "traffic junction 0: pair 0 red at update 242",
                                            "traffic junction 0: pair 1 green at update 333"};
    // Comparing whole lists fixes the order and also fails on an extra junction line.
    EXPECT_EQ(linesContaining(r.out, "traffic junction"), expected) << r.out;
}

TEST_F(TrafficRun, ScriptLimitsAndPaths) {
    REQUIRE_DISPLAY();
    TrafficLevelOptions options;
    // Two requests in a row: the second, 1, is the one that has to hold.
    options.startup = {scriptCall("settrafficmaxvehicles", {"2"}), scriptCall("settrafficmaxvehicles", {"1"})};
    assets::Level level = trafficLevel(options);
    std::vector<assets::ScriptCall> later(5, scriptCall("wait", {"0"}));
    later.push_back(scriptCall("settrafficmaxvehicles", {"2"}));
    later.push_back(scriptCall("settrafficmaxvehicles", {"0"}));
    later.push_back(scriptCall("enabletrafficpath", {"CrossInW", "0"}));
    level.scripts.push_back(levelScript("later", later));
    const ProgramResult r =
        run(trafficLevelKit(options).with("level", kGameRunLevel, levelFile(level)), "0 0 12", {"--call-script", "later"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The startup's two requests: one line, before the scene line that shows their limit.
    const std::size_t limit = r.out.find("traffic: limit 1 at update 0\n");
    const std::size_t scene = r.out.find("traffic: 2 cars, limit 1, ");
    ASSERT_NE(limit, std::string::npos) << r.out;
    ASSERT_NE(scene, std::string::npos) << r.out;
    EXPECT_LT(limit, scene);
    // The later two: one line with the last.
    const std::vector<std::string> limits = linesContaining(r.out, "traffic: limit");
    // Four requests in total, two report lines: one for each pair.
    ASSERT_EQ(limits.size(), 2u) << r.out;
    const std::regex later0(R"(traffic: limit 0 at update (\d+))");
    std::smatch m;
    // The update number is captured, not fixed, because the path line below must carry the same
    // one.
    ASSERT_TRUE(std::regex_match(limits[1], m, later0)) << limits[1];
    // The script writes CrossInW, while the report shows the name in lower case.
    EXPECT_EQ(linesContaining(r.out, "traffic: path"),
              std::vector<std::string>{"traffic: path crossinw disabled at update " + m[1].str()})
        << r.out;
}

}  // namespace
}  // namespace vorel::testsupport
