// The game program over levels with characters, particle objects and doors, as a user runs
// it: the command line's emitters, a script that waits for a character's clip before it starts
// an effect, a disabled character gone from the screenshot, a door the player walks into and a
// caster's shadow in the screenshot.
#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/bitmap_reader.hpp"
#include "tests/support/character_fixture.hpp"
#include "tests/support/door_fixture.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/level_effects_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/game_program.hpp"
#include "tests/support/process.hpp"
#include "tests/support/shadow_level_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorel::testsupport {
namespace {

class LevelObjectsRun : public ::testing::Test {
protected:
    ProgramResult run(const GameRunFixture& fixture, const std::vector<std::string>& args) {
        std::vector<std::string> all = {"--window", "960x600"};
        all.insert(all.end(), args.begin(), args.end());
        return game.run(fixture, all);
    }

    GameProgram game{VOREL_GAME};
    TempDir& dir = game.dir;
    int shots = 0;
};

TEST_F(LevelObjectsRun, OneEmitterPastTheLimitEndsTheRunNamingIt) {
    REQUIRE_DISPLAY();
    std::vector<std::string> args = {"--level", kGameRunLevel};
    for (int k = 0; k < 26; ++k) args.insert(args.end(), {"--particle", "0 0 0 0"});
    const ProgramResult result = run(gameRunFixture(), args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "vorel-game: --particle: definition 0 was refused (emitter limit or no atlas column)\n");
}

constexpr const char* kWave = "models/char_pelmin/class_goon/wave_pelmin.bfnanm";

// Level "t" with the character Goon1 beside the box (turned to face the camera), a 30-frame clip of its class, the
// particle object fx01, and scripts: "wave" plays the clip, waits for it and starts fx01;
// "hide" disables Goon1.
GameRunFixture goonLevel() {
    GameRunFixture fixture = gameRunFixture();
    addLevelCharacterKit(fixture, {{"models/char_pelmin/class_generic/idle_pelmin.bfnanm", characterStepClip(2)},
                                   {kWave, characterStepClip(30)}});
    assets::Level level = gameRunLevel();
    level.objects.push_back(levelCharacterObject("Goon1", {2.5f, 0, 0}));
    level.objects.back().params.push_back(levelVec3Param("initialorientation", {0, 180, 0}));
    level.objects.push_back(levelObject("FX01", kParticleObjectClass,
                                        {levelIntParam("ParticleDef", 0), levelVec3Param("initialposition", {0, 1, 0})},
                                        "Room1"));
    level.scripts.push_back(
        levelScript("wave", {scriptCall("playcharanim", {"Goon1", "Wave_Pelmin", "class_goon", "0"}),
                             scriptCall("waitforcurrentcharanim", {"goon1"}),
                             scriptCall("triggerobject", {"fx01", "1"})}));
    level.scripts.push_back(levelScript("hide", {scriptCall("enableobject", {"goon1", "0"})}));
    return fixture.with("level", kGameRunLevel, levelFile(level))
        .with("level", kParticleObjectClassEntry, levelFile(particleObjectClass()));
}

TEST_F(LevelObjectsRun, AnEffectAfterACharactersClipStartsWhenTheClipHasPlayed) {
    REQUIRE_DISPLAY();
    const ProgramResult result =
        run(goonLevel(), {"--level", kGameRunLevel, "--call-script", "wave", "--frames", "45", "--screenshot",
                          (dir.path() / "wave.bmp").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string line = "particle object fx01: effect 0 started at update ";
    const std::size_t at = result.out.find(line);
    ASSERT_NE(at, std::string::npos) << result.out;
    const int update = std::stoi(result.out.substr(at + line.size()));
    // The clip's last frame, 29, is reached 29 updates of 1/30 s after it started at update 0.
    EXPECT_GE(update, 29) << result.out;
    EXPECT_LE(update, 33) << result.out;
}

TEST_F(LevelObjectsRun, ADisabledCharacterLeavesTheBackgroundWhereItStood) {
    REQUIRE_DISPLAY();
    const auto shot = [&](const std::vector<std::string>& extra) {
        const std::string path = (dir.path() / ("shot" + std::to_string(shots++) + ".bmp")).string();

        std::vector<std::string> args = {"--level", kGameRunLevel, "--screenshot", path, "--frames", "3"};
        args.insert(args.end(), extra.begin(), extra.end());
        const ProgramResult result = run(goonLevel(), args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return readBitmap(path);
    };
    const Bitmap standing = shot({});
    const Bitmap gone = shot({"--call-script", "hide"});
    ASSERT_EQ(standing.width, gone.width);
    // Where the two differ the character stood: there the second shows the background.
    const std::array<int, 3> background{kGameRunBackground[2], kGameRunBackground[1], kGameRunBackground[0]};
    const std::array<int, 3> goon{kGoonColour.b, kGoonColour.g, kGoonColour.r};
    int differing = 0, goonColoured = 0;
    for (int y = 0; y < 300; ++y) {
        for (int x = 230; x < 730; ++x) {
            if (standing.bgr(x, y) == gone.bgr(x, y)) continue;
            ++differing;
            if (standing.bgr(x, y) == goon) ++goonColoured;
            EXPECT_EQ(gone.bgr(x, y), background) << x << "," << y;
        }
    }
    EXPECT_GT(goonColoured, 50) << differing;
}

// The player level with Door01 (opening for the player) three units ahead of the start.
GameRunFixture doorLevel() {
    GameRunFixture fixture = gameRunFixture();
    addDoorKit(fixture);
    assets::Level level;
    level.objects = {levelObject("Player1Start", "props/prop_box", {}),
                     doorObject("door01", kTwoLeafDoor, {0, 0, 5}, {levelIntParam("AutoOpen", 1)})};
    return fixture.with("level", kGameRunPlayerLevel, levelFile(level));
}

TEST_F(LevelObjectsRun, ThePlayerWalksIntoADoorsZoneAndTheDoorIsNoLongerShut) {
    REQUIRE_DISPLAY();
    const ProgramResult result = run(doorLevel(), {"--level", kGameRunPlayerLevel, "--script", "0 156 40"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("doors: 1\n"), std::string::npos) << result.out;
    const std::string line = "doors: door01=";
    const std::size_t at = result.out.find(line);
    ASSERT_NE(at, std::string::npos) << result.out;
    EXPECT_NE(std::stoi(result.out.substr(at + line.size())), 1) << result.out;
}

TEST_F(LevelObjectsRun, AShadowLightDarkensTheScreenshotUnderItsCasterAndBrightensNothing) {
    REQUIRE_DISPLAY();
    const auto shot = [&](bool sun) {
        const std::string path = (dir.path() / (sun ? "sun.bmp" : "plain.bmp")).string();
        const ProgramResult result =
            run(shadowLevel(sun), {"--level", kGameRunPlayerLevel, "--screenshot", path, "--frames", "1"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return readBitmap(path);
    };
    const Bitmap lit = shot(true);
    const Bitmap plain = shot(false);
    int darker = 0, brighter = 0;
    for (int y = 0; y < 300; ++y) {
        for (int x = 230; x < 730; ++x) {
            const std::array<int, 3> a = lit.bgr(x, y), b = plain.bgr(x, y);
            bool dark = false;
            for (int c = 0; c < 3; ++c) {
                if (a[c] > b[c]) ++brighter;
                if (a[c] < b[c]) dark = true;
            }
            darker += dark ? 1 : 0;
        }
    }
    EXPECT_GT(darker, 100);
    EXPECT_EQ(brighter, 0);
}

}  // namespace
}  // namespace vorel::testsupport
