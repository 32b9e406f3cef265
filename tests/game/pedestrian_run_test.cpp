// Scripted runs of the game program on the pedestrian kit: the load's traffic-light and
// pedestrian lines, with and without the level's pedestrian spawn file.
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/pedestrian_kit.hpp"
#include "tests/support/game_program.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vorel::testsupport {
namespace {

class PedestrianRun : public ::testing::Test {
protected:
    ProgramResult run(const GameRunFixture& fixture, const std::string& script) {
        return game.runScript(fixture, script);
    }

    // GoogleTest builds a new fixture for each test, but the cases looped over inside one test
    // share this object.
    GameProgram game{VOREL_GAME};
};

TEST_F(PedestrianRun, LoadReportsTheLightsThenThePedestrians) {
    REQUIRE_DISPLAY();
    PedestrianKitOptions noFile;
    noFile.spawnFile = false;
    struct Case {
        const char* what;
        PedestrianKitOptions options;
        const char* pedestrians;
    };
    // Without the spawn file the spawn points drop from 3 to 0, while the slots and the limit stay
    // at 2 and the program must still exit with 0.
    const Case cases[] = {
        {"spawn file", {}, "pedestrians: 2 slots, limit 2, 3 spawn points, spawn data loaded\n"},
        {"no spawn file", noFile, "pedestrians: 2 slots, limit 2, 0 spawn points, spawn data not loaded\n"},
    };
    for (const Case& c : cases) {
        // The script leaves the stick centred for 30 updates, as the lines under test come from
        // the load and need no input.
        const ProgramResult result = run(pedestrianKit(c.options), "0 0 30");
        ASSERT_EQ(result.exitCode, 0) << c.what << "\n" << result.err;
        const std::size_t lights = result.out.find("traffic lights: 3 in 1 junctions\n");
        const std::size_t pedestrians = result.out.find(c.pedestrians);
        // A missing line gives npos, the largest value. Were the pedestrian line absent, the order
        // check below would still pass, so both lines must be shown to exist on their own.
        EXPECT_NE(lights, std::string::npos) << c.what << "\n" << result.out;
        EXPECT_NE(pedestrians, std::string::npos) << c.what << "\n" << result.out;
        EXPECT_LT(lights, pedestrians) << c.what << "\n" << result.out;
    }
}

}  // namespace
}  // namespace vorel::testsupport
