// Scripted runs of the game program in which a level script kills a level character: the
// death line and the fall-apart sound in the run's report, or neither when the character's
// falling apart is switched off.
#include "tests/support/combat_kit.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/game_program.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/use_objects_kit.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace vorel::testsupport {
namespace {

class DeathRun : public ::testing::Test {
protected:
    // Level "t" with the player at the origin, goon1 (falls apart) and goon2 ("DisableFallapart" 2), the script "kill"
    // killing `victim` after one update, called at the start of a run of 4 updates.
    ProgramResult run(const std::string& victim) {
        GameRunFixture fixture = gameRunFixture();
        addKillableCharacters(fixture);
        assets::Level level = gameRunLevel();
        addPlayerStart(level, {0, 0, 0});
        level.objects.push_back(killableCharacter("goon1", {3, 0, 4}));
        level.objects.push_back(killableCharacter("goon2", {-3, 0, 4}, 2));
        addKillScript(level, victim);
        fixture.with("level", kGameRunLevel, levelFile(level));
        return game.run(fixture, {"--level", kGameRunLevel, "--window", "960x600", "--call-script", "kill", "--script", "0 0 4"});
    }

    GameProgram game{VOREL_GAME};
};

// The report's line starting with `label`, with a space after its end.
std::string reportLine(const std::string& out, const std::string& label) {
    const std::size_t at = out.find("\n" + label);
    if (at == std::string::npos) return {};
    return out.substr(at + 1, out.find('\n', at + 1) - at - 1) + ' ';
}

TEST_F(DeathRun, FallingApartIsHeardInTheUpdateOfTheDeath) {
    REQUIRE_DISPLAY();
    const ProgramResult result = run("goon1");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(result.out, match, std::regex("character goon1: dies at update ([0-9]+), falls apart")))
        << result.out;
    const std::string sounds = reportLine(result.out, "sounds:");
    EXPECT_NE(sounds.find(' ' + match[1].str() + ":548 "), std::string::npos) << result.out;
}

TEST_F(DeathRun, WithFallingApartOffTheCharacterOnlyDiesSilently) {
    REQUIRE_DISPLAY();
    const ProgramResult result = run("goon2");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("character goon2: dies at update "), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find(", falls apart"), std::string::npos) << result.out;
    const std::string sounds = reportLine(result.out, "sounds:");
    ASSERT_FALSE(sounds.empty()) << result.out;
    EXPECT_EQ(sounds.find(":548 "), std::string::npos) << sounds;
}

}  // namespace
}  // namespace vorel::testsupport
