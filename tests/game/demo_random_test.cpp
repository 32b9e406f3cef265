// The demo hub played by seeded random input, as a new user who presses everything would: the
// stick in every direction with every button (Start too, so the pause menu and its pages open
// and close), touches all over the bottom screen (its map buttons, the pause menu's ring) and
// jumps to random places of the hub. Whatever a screen reached that way reads must be in the
// demo archive: the run plays to its end, reports and writes nothing on standard error, with
// the player still on the hub's floor. And runs off each edge of the hub, which its walls stop.
#include "tests/support/demo_kit.hpp"
#include "tests/support/car_level_kit.hpp"
#include "tests/support/game_program.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <future>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace vorel::testsupport {
namespace {

constexpr std::uint32_t kRandomUpdates = 10000;

// The hub's features, where half the placements land so that the random presses use them.
const std::array<std::array<float, 3>, 12> kFeatureSpots{
    {kDemoScannerZoneAt, kDemoDoorAt, kDemoLeverAt, kDemoPushableAt, kDemoCarriableAt, kDemoZipTopAt, kDemoLadderAt,
     kDemoBuilditAt, kDemoEnemyAt, kDemoGoonAt, kDemoSuperBrickAt, kCarKitPlayer}};

// A script of at least `updates` updates: mostly stick steps of up to two seconds holding a
// random set of buttons, with touch steps (half of them on the map buttons down the bottom
// screen's right edge) and placements among them, anywhere on the hub's floor or beside one
// of its features.
std::string randomHubScript(std::uint32_t seed, std::uint32_t updates) {
    std::mt19937 random(seed);
    const auto between = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::ostringstream script;
    std::uint32_t total = 0;
    bool first = true;
    while (total < updates) {
        if (!first) script << ';';
        first = false;
        const int kind = between(0, 99);
        if (kind < 4) {
            std::array<float, 3> spot{static_cast<float>(between(-45, 45)), 0, static_cast<float>(between(-45, 45))};
            if (between(0, 1) == 0) {
                spot = kFeatureSpots[static_cast<std::size_t>(between(0, static_cast<int>(kFeatureSpots.size()) - 1))];
                spot[0] += static_cast<float>(between(-10, 10)) / 10;
                spot[2] += static_cast<float>(between(-10, 10)) / 10;
            }
            script << "at " << spot[0] << " 0 " << spot[2] << ' ' << between(0, 359);
            continue;
        }
        if (kind < 24) {
            const int x = between(0, 1) == 0 ? between(280, 319) : between(0, 319);
            const int count = between(1, 20);
            script << "touch " << x << ' ' << between(0, 239) << ' ' << count;
            total += static_cast<std::uint32_t>(count);
            continue;
        }
        const int count = between(1, 60);
        const int still = between(0, 3);
        script << (still == 0 ? 0 : between(-156, 156)) << ' ' << (still == 0 ? 0 : between(-156, 156)) << ' ' << count;
        std::string buttons;
        for (const char button : std::string("ABXYLR")) {
            if (between(0, 5) == 0) buttons += button;
        }
        if (between(0, 11) == 0) buttons += 'S';
        if (!buttons.empty()) script << ' ' << buttons;
        total += static_cast<std::uint32_t>(count);
    }
    return script.str();
}

// Ten thousand updates in all, as five runs of the hub with seeds of their own played side by
// side: every update is drawn with the software rasteriser, which the sanitizer build runs on
// one thread, and five runs at once keep the test well within its time there too.
TEST(DemoRandomPlay, TheHubTakesTenThousandUpdatesOfRandomPadTouchAndPlacementInput) {
    REQUIRE_DISPLAY();
    constexpr std::uint32_t kRuns = 5;
    GameProgram game(VOREL_GAME);
    // The demo's controls, with the defaults beside them that the settings menu reads.
    game.dir.write("controls.cfg", demoControls());
    game.dir.write("controls.default.cfg", demoControls());
    std::vector<std::string> args = game.archiveArgs(demoFixture());
    args.insert(args.end(), {"--config", game.controls, "--level", kGameRunLevel, "--window", "400x240", "--script"});
    std::vector<std::string> scripts;
    std::vector<std::unique_ptr<TempDir>> users;
    std::vector<std::future<ProgramResult>> runs;
    for (std::uint32_t run = 0; run < kRuns; ++run) {
        scripts.push_back(randomHubScript(62 + run, kRandomUpdates / kRuns));
        users.push_back(std::make_unique<TempDir>());
        RunSettings settings = gameRunSettings({{"APPDATA", users.back()->path().string()}});
        settings.limitSeconds = 100;
        std::vector<std::string> runArgs = args;
        runArgs.push_back(scripts.back());
        runs.push_back(std::async(std::launch::async, [runArgs, settings] { return runProgram(VOREL_GAME, runArgs, settings); }));
    }
    std::uint32_t played = 0;
    bool paused = false;
    for (std::uint32_t run = 0; run < kRuns; ++run) {
        const ProgramResult result = runs[run].get();
        SCOPED_TRACE("seed " + std::to_string(62 + run) + ": " + scripts[run]);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        paused = paused || (result.out.find("pause menu opened at update") != std::string::npos &&
                            result.out.find("pause menu closed at update") != std::string::npos);
        const std::size_t report = result.out.rfind("scripted: ");
        ASSERT_NE(report, std::string::npos) << result.out.substr(result.out.size() > 4000 ? result.out.size() - 4000 : 0);
        // The hub's edges keep the player on its floor: a run that ends below it has fallen off.
        const std::size_t ended = result.out.find("player ended at ", report);
        ASSERT_NE(ended, std::string::npos) << result.out.substr(report);
        std::array<float, 3> at{};
        std::istringstream(result.out.substr(ended + 16)) >> at[0] >> at[1] >> at[2];
        EXPECT_GE(at[1], kDemoFloorY - 0.5f) << result.out.substr(ended, result.out.find('\n', ended) - ended);
        std::uint32_t updates = 0;
        std::istringstream(result.out.substr(report + 10)) >> updates;
        EXPECT_GE(updates, kRandomUpdates / kRuns);
        played += updates;
    }
    EXPECT_GE(played, kRandomUpdates);
    EXPECT_TRUE(paused) << "no run opened and closed the pause menu";
}

// A walk off one edge of the hub or of the new game's copy of it: from 5 units inside the edge
// running out (the stick ahead, the camera behind the player) for seven seconds, then a jump,
// still running. The walls hold the player on the floor by that edge; the run curves as the
// camera follows and slides along them, often into a corner.
struct EdgeWalk {
    const char* edge;
    const char* level;
    std::array<float, 3> shift;
    std::array<float, 2> start;  // x, z in the hub's own coordinates
    int facing;                  // degrees, 0 along +z
    int axis;                    // 0 x, 1 z: the coordinate that reaches the edge
    bool high;                   // the edge is at the floor's high end of that coordinate
};

TEST(DemoHubEdges, ThePlayerRunningAndJumpingOffAnEdgeStaysOnTheFloorByIt) {
    REQUIRE_DISPLAY();
    const std::array<float, 3> none{0, 0, 0};
    const std::array<float, 3> moved = demoNewGameShift();
    const float low0 = kDemoFloorFrom[0] + 5, low1 = kDemoFloorFrom[1] + 5;
    const float high0 = kDemoFloorFrom[0] + kDemoFloorSize - 5, high1 = kDemoFloorFrom[1] + kDemoFloorSize - 5;
    const EdgeWalk walks[] = {
        {"north", kGameRunLevel, none, {0, high1}, 0, 1, true},
        {"south", kGameRunLevel, none, {0, low1}, 180, 1, false},
        {"east", kGameRunLevel, none, {high0, 0}, 90, 0, true},
        {"west", kGameRunLevel, none, {low0, 0}, 270, 0, false},
        {"new game's north", kDemoNewGameLevel, moved, {0, high1}, 0, 1, true},
        {"new game's west", kDemoNewGameLevel, moved, {low0, 0}, 270, 0, false},
    };
    GameProgram game(VOREL_GAME);
    const std::vector<std::string> archive = game.archiveArgs(demoFixture());
    std::vector<std::unique_ptr<TempDir>> users;
    std::vector<std::future<ProgramResult>> runs;
    for (const EdgeWalk& walk : walks) {
        std::ostringstream script;
        script << "at " << walk.start[0] + walk.shift[0] << ' ' << kDemoFloorY + walk.shift[1] << ' '
               << walk.start[1] + walk.shift[2] << ' ' << walk.facing << ";0 156 210;0 156 10 B;0 156 60";
        std::vector<std::string> args = archive;
        args.insert(args.end(), {"--config", game.controls, "--level", walk.level, "--window", "400x240", "--script",
                                 script.str()});
        users.push_back(std::make_unique<TempDir>());
        const RunSettings settings = gameRunSettings({{"APPDATA", users.back()->path().string()}});
        runs.push_back(std::async(std::launch::async, [args, settings] { return runProgram(VOREL_GAME, args, settings); }));
    }
    for (std::size_t k = 0; k < std::size(walks); ++k) {
        const EdgeWalk& walk = walks[k];
        const ProgramResult result = runs[k].get();
        SCOPED_TRACE(std::string("the ") + walk.edge + " edge");
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::size_t ended = result.out.rfind("player ended at ");
        ASSERT_NE(ended, std::string::npos) << result.out;
        std::array<float, 3> at{};
        std::istringstream(result.out.substr(ended + 16)) >> at[0] >> at[1] >> at[2];
        const std::string line = result.out.substr(ended, result.out.find('\n', ended) - ended);
        EXPECT_NEAR(at[1], kDemoFloorY + walk.shift[1], 0.5f) << line;
        // On the floor, and within two units of the edge it ran to.
        for (int a = 0; a < 2; ++a) {
            const float from = kDemoFloorFrom[a] + walk.shift[a == 0 ? 0 : 2];
            const float p = at[a == 0 ? 0 : 2];
            EXPECT_GT(p, from) << line;
            EXPECT_LT(p, from + kDemoFloorSize) << line;
            if (a == walk.axis) EXPECT_LT(walk.high ? from + kDemoFloorSize - p : p - from, 2.0f) << line;
        }
    }
}

}  // namespace
}  // namespace vorel::testsupport
