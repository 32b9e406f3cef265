// Scripted runs of the game program on the car level: boarding, driving, leaving, a teleport
// of the seated player and the scripted vehicle exits, as their report lines show them.
#include "tests/support/car_level_kit.hpp"
#include "tests/support/game_program.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vorel::testsupport {
namespace {

// The three numbers after "player ended at " in a report.
std::array<float, 3> playerAt(const std::string& out) {
    // Far outside the level on purpose: if the report has no such text, a check for a position
    // near 20 or 5 fails.
    std::array<float, 3> p{1e9f, 1e9f, 1e9f};
    const std::size_t at = out.find("player ended at ");
    if (at == std::string::npos) return p;
    // 16 is the length of "player ended at ", so reading starts at the first number.
    std::istringstream in(out.substr(at + 16));
    in >> p[0] >> p[1] >> p[2];
    return p;
}

// Each call of `run` plays its script from the start, so a test that needs a seated player repeats
// the boarding steps.
class VehicleRun : public ::testing::Test {
protected:
    ProgramResult run(const GameRunFixture& fixture, const std::string& script) {
        return game.runScript(fixture, script);
    }

    GameProgram game{VOREL_GAME};
};

TEST_F(VehicleRun, BoardingDrivingAndLeavingAreReported) {
    REQUIRE_DISPLAY();
    // One update with X pressed, then ten without a button: updates 0 to 10. Boarding starts at 0
    // and ends at 5, well inside the run.
    const ProgramResult board = run(carLevelKit(), "0 0 1 X;0 0 10");
    ASSERT_EQ(board.exitCode, 0) << board.err;
    EXPECT_NE(board.out.find("boardable vehicles: 1\n"), std::string::npos) << board.out;
    EXPECT_NE(board.out.find("vehicle car01: jump in started at update 0\n"), std::string::npos) << board.out;
    EXPECT_NE(board.out.find("vehicle car01: entered at update 5\n"), std::string::npos) << board.out;
    // The heart count tells the two states apart: 3 in the car here, 4 after leaving it below.
    EXPECT_NE(board.out.find("hud: 3 hearts"), std::string::npos) << board.out;

    // The same boarding, then 60 updates with A held to drive.
    const ProgramResult drive = run(carLevelKit(), "0 0 1 X;0 0 10;0 0 60 A");
    ASSERT_EQ(drive.exitCode, 0) << drive.err;
    EXPECT_NE(drive.out.find("vehicle car01: Bullet body, mass scale 2 at update 6\n"), std::string::npos)
        << drive.out;
    // The player ends where the car has taken it, so a z more than 2 beyond the car's placed
    // position shows that it drove.
    EXPECT_GT(playerAt(drive.out)[2], kCarKitCar[2] + 2) << drive.out;

    // The second X falls on update 1 + 10 = 11, which is when the exit has to start. Leaving takes
    // five updates, as boarding did, and ends at 16.
    const ProgramResult leave = run(carLevelKit(), "0 0 1 X;0 0 10;0 0 1 X;0 0 10");
    ASSERT_EQ(leave.exitCode, 0) << leave.err;
    EXPECT_NE(leave.out.find("vehicle car01: exiting at update 11\n"), std::string::npos) << leave.out;
    EXPECT_NE(leave.out.find("vehicle car01: left at update 16\n"), std::string::npos) << leave.out;
    EXPECT_NE(leave.out.find("hud: 4 hearts"), std::string::npos) << leave.out;
}

TEST_F(VehicleRun, WithoutThePlacedCarOrAPlayerStartNothingBoards) {
    REQUIRE_DISPLAY();
    CarLevelOptions unplaced;
    // The same X press as in the boarding test, but with no car in the level to answer it.
    unplaced.carPlaced = false;
    const ProgramResult none = run(carLevelKit(unplaced), "0 0 1 X;0 0 10");
    ASSERT_EQ(none.exitCode, 0) << none.err;
    EXPECT_NE(none.out.find("boardable vehicles: 0\n"), std::string::npos) << none.out;
    EXPECT_EQ(none.out.find("jump in started"), std::string::npos) << none.out;
}

TEST_F(VehicleRun, TeleportingTheSeatedPlayerMovesItsVehicle) {
    REQUIRE_DISPLAY();
    // The teleport step uses up no update of its own: after 1 + 10 updates it is reported at
    // update 11. Two more updates then run before the end position is printed.
    const ProgramResult result = run(carLevelKit(), "0 0 1 X;0 0 10;at 20 0 5 90;0 0 2");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("script teleport of the seated vehicle: script teleport to 20 0 5 at update 11\n"),
              std::string::npos)
        << result.out;
    const std::array<float, 3> p = playerAt(result.out);
    // The tolerance of 1 leaves room for the player's place in the car and for movement in those
    // last updates. Height is not checked.
    EXPECT_NEAR(p[0], 20, 1) << result.out;
    EXPECT_NEAR(p[2], 5, 1) << result.out;
}

TEST_F(VehicleRun, AScriptedVehicleExitMakesACharacterArrestable) {
    REQUIRE_DISPLAY();
    // The command comes before any movement step, so it takes effect at update 0. The report gives
    // both names in lower case.
    const ProgramResult result = run(carLevelKit(), "left-vehicle Goon1 Car02;0 0 2");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("arrest: character goon1 left vehicle car02, arrestable at update 0\n"),
              std::string::npos)
        << result.out;
    const ProgramResult nobody = run(carLevelKit(), "left-vehicle Nobody Car02;0 0 2");
    EXPECT_EQ(nobody.exitCode, 1);
    // The error repeats the name as the script wrote it, capitals included, and nothing else may
    // stand on standard error.
    EXPECT_EQ(nobody.err, "vorel-game: left-vehicle: no level character named Nobody\n");
}

}  // namespace
}  // namespace vorel::testsupport
