// Scripted runs of the game program with melee combat on level "t": the combat load lines in
// their order, taps on a wobbly prop until it breaks, and a fight move that leaves a character
// to arrest, as the program's output shows them.
#include "tests/support/combat_kit.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/game_program.hpp"
#include "tests/support/process.hpp"
#include "tests/support/session_inputs.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace vorel::testsupport {
namespace {

// The update number of the first line matching `pattern` (a regular expression ending where
// " at update N" begins) at or after `from`, or -1.
long updateOf(const std::string& text, const std::string& pattern, std::size_t from = 0) {
    std::smatch match;
    // Clamping keeps substr from throwing when the start lies past the end. The copy needs a name
    // of its own because the match holds iterators into it until the number is read.
    const std::string rest = text.substr(std::min(from, text.size()));
    // The update number is read as group 1, so a pattern may not capture anything itself: callers
    // escape literal parentheses, as in "\\(state 227\\)". For "attack: state 163 clip 122 at
    // update 3" the result is 3.
    if (!std::regex_search(rest, match, std::regex(pattern + " at update ([0-9]+)"))) return -1;
    return std::stol(match[1].str());
}

// GoogleTest builds a new fixture for each test, so each one gets its own GameProgram; two runs
// within one test share it.
class CombatProgram : public ::testing::Test {
protected:
    // Level "t" with the player at the origin facing +z, the combat kit and what `populate`
    // adds, played by `script`.
    ProgramResult run(const std::function<void(GameRunFixture&, assets::Level&)>& populate, const std::string& script,
                      const CombatKitSpec& spec = {}) {
        return game.runScript(combatLevelFixture(populate, spec), script);
    }

    GameProgram game{VOREL_GAME};
};

void crateAhead(GameRunFixture& fixture, assets::Level& level) {
    // The 3 is what the three-tap test counts down: hits report health 2, then 1, and the third
    // destroys the crate.
    addWobblyProp(fixture, level, "Crate01", {0, 0, 1.5f}, 3);
}

void goonAhead(GameRunFixture& fixture, assets::Level& level) {
    // Names are written "Goon1" here but the program prints "goon1", so expected lines use lower
    // case.
    addFighter(fixture, level, "Goon1", {0, 0, 1.5f}, 4);
}

TEST_F(CombatProgram, TheCombatLoadLinesComeInTheirOrder) {
    REQUIRE_DISPLAY();
    const ProgramResult result = run(
        [](GameRunFixture& f, assets::Level& l) {
            crateAhead(f, l);
            addBouncer(f, l, "Pad01", {10, 0, 0}, 8, 12);
            l.bounds.push_back(levelBound("Yard", {0, 0, 0}, {20, 5, 20}));
            // Goon1 names the bound "Yard" and Goon9 names none, which gives the expected "2
            // characters, 1 with AIRangeBound".
            addFighter(f, l, "Goon1", {0, 0, 6}, 4, {levelTextParam("AIRangeBound", "Yard")});
            addFighter(f, l, "Goon9", {30, 0, 30}, 4);
        },
        "0 0 1");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::size_t at = 0;
    for (const char* line : {"ai spawners: 0, 0 characters held\n", "ai conduct: 2 characters, 1 with AIRangeBound\n",
                             "wobbly props: 1, bouncers: 1\n", "attack: 5 clips, 1 targets\n",
                             "attack: 2 characters, 1 fight moves\n", "takedown: 1 takedown moves, 2 timing rows\n",
                             "arrest: clip 314, 10 updates\n"}) {
        // Each search starts just past the start of the previous find, so a line printed too early
        // is missed and fails the test. Other output may stand between the expected lines.
        const std::size_t found = result.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << result.out;
        at = found + 1;
    }
}

TEST_F(CombatProgram, ThreeTapsBreakTheCrateAndALongPressStartsNothing) {
    REQUIRE_DISPLAY();
    // Each tap is Y for three updates with the stick centred, then 30 updates without buttons for
    // the hit to land before the next tap.
    const ProgramResult result = run(crateAhead, "0 0 3 Y;0 0 30;0 0 3 Y;0 0 30;0 0 3 Y;0 0 30");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string& out = result.out;
    EXPECT_EQ(updateOf(out, "attack: state 163 clip 122"), 3) << out;
    EXPECT_EQ(updateOf(out, "attack: message 62 to crate01"), 3) << out;
    // Each tap lands one hit and the crate's health counts down to its destruction.
    long last = 3;
    // Only two hits report a remaining health; the third is checked below as the destruction.
    // Requiring each update to be later than the last also fails on a missing line, since that
    // gives -1.
    for (const int health : {2, 1}) {
        const std::string prop = "prop crate01: hit, health " + std::to_string(health);
        const long hit = updateOf(out, prop);
        ASSERT_GT(hit, last) << prop << '\n' << out;
        // This is a plain text search, so the parentheses stay unescaped, unlike in the patterns
        // given to updateOf.
        EXPECT_NE(out.find("attack: hit crate01 (message 0, damage 1) at update " + std::to_string(hit) + "\n"),
                  std::string::npos)
            << out;
        last = hit;
    }
    EXPECT_GT(updateOf(out, "prop crate01: destroyed"), last) << out;
    // The breaking blow must report a hit too, hence three and not two.
    EXPECT_EQ(occurrences(out, "attack: hit crate01 (message 0, damage 1)"), 3u) << out;

    // Y for 12 updates instead of three must give neither an attack state nor a hit.
    const ProgramResult held = run(crateAhead, "0 0 12 Y");
    ASSERT_EQ(held.exitCode, 0) << held.err;
    EXPECT_EQ(held.out.find("attack: state"), std::string::npos) << held.out;
    EXPECT_EQ(held.out.find("attack: hit"), std::string::npos) << held.out;
}

TEST_F(CombatProgram, AFightMoveLeavesTheCharacterArrestableAndAnArrestTakesItAway) {
    REQUIRE_DISPLAY();
    const ProgramResult result = run(goonAhead, "0 0 3 Y;0 0 60;0 0 2 A;0 0 60");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string& out = result.out;
    const long move = updateOf(out, "attack: fight move 0 on character goon1 \\(state 227\\)");
    // Stopping here matters: with a missing line, move would be -1 and the checks on move + 1
    // would compare against update 0.
    ASSERT_GE(move, 0) << out;
    // The attack reports the move first and the character enters its state one update later; the
    // arrest below follows the same pattern.
    EXPECT_EQ(updateOf(out, "character goon1: state 227 MELEE PUTDOWN"), move + 1) << out;
    const long stun = updateOf(out, "character goon1: state 309 PUTDOWN STUN");
    ASSERT_GT(stun, move + 1) << out;
    // The character becomes arrestable in the very update its stun begins, not when the putdown
    // starts.
    EXPECT_EQ(updateOf(out, "character goon1: arrestable \\(1 listed\\)"), stun) << out;

    const long arrest = updateOf(out, "arrest: player state 322 ARRESTING on character goon1");
    ASSERT_GE(arrest, 63) << out;  // the A press comes after the first 63 updates
    EXPECT_EQ(updateOf(out, "character goon1: state 323 ARREST"), arrest + 1) << out;
    const long cuffed = updateOf(out, "character goon1: state 324 ARRESTED");
    ASSERT_GT(cuffed, arrest + 1) << out;
    EXPECT_EQ(updateOf(out, "character goon1: event CharacterArrested"), cuffed) << out;
    EXPECT_GT(updateOf(out, "character goon1: arrested \\(destroyed, disabled\\)"), cuffed) << out;
    // The ten updates match the load line "arrest: clip 314, 10 updates": an arrest starting at
    // update 64 would return the player to idle at 74.
    EXPECT_EQ(updateOf(out, "arrest: player state 1 IDLE"), arrest + 10) << out;
}

TEST_F(CombatProgram, APunchWithoutASharedAbilityOnlyMakesTheCharacterReact) {
    REQUIRE_DISPLAY();
    CombatKitSpec spec;
    // With this off, the same tap that starts fight move 0 in the previous test must land as an
    // ordinary hit.
    spec.fighterAbility = false;
    const ProgramResult result = run(goonAhead, "0 0 3 Y;0 0 60", spec);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string& out = result.out;
    const long hit = updateOf(out, "attack: hit character goon1 \\(message 0, damage 1, kind 1\\)");
    ASSERT_GE(hit, 0) << out;
    // The health and reaction follow the update number, where updateOf stops reading, so the whole
    // line is rebuilt from the number found.
    EXPECT_NE(out.find("character goon1: hit (kind 1, damage 1) at update " + std::to_string(hit) +
                       ", health 4, reaction 190 PUNCHED\n"),
              std::string::npos)
        << out;
    // The reaction starts in the same update as the hit, without the one-update delay of a fight
    // move.
    EXPECT_EQ(updateOf(out, "character goon1: state 190 PUNCHED"), hit) << out;
    EXPECT_EQ(occurrences(out, "character goon1: state 1 IDLE at update "), 1u) << out;
    EXPECT_EQ(out.find("attack: fight move"), std::string::npos) << out;
}

TEST_F(CombatProgram, ASpawnerReleasesWhatItHoldsAndABadCharacterSeesThePlayerOnce) {
    REQUIRE_DISPLAY();
    const ProgramResult result = run(
        [](GameRunFixture& f, assets::Level& l) {
            addFighter(f, l, "Goon2", {5, 0, 5}, 4);
            addFighter(f, l, "Goon3", {6, 0, 5}, 4);
            addSpawner(f, l, "Sp01", {5, 0, 0}, {"Goon2", "Goon3"}, 2);
            // Goon1 is not on the spawner's list, so it is not among the two held. Standing 6
            // units from the player at the origin, it gives the "at 6" in the sighting line.
            addFighter(f, l, "Goon1", {0, 0, 6}, 4);
        },
        "0 0 90");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string& out = result.out;
    EXPECT_NE(out.find("ai spawners: 1, 2 characters held\n"), std::string::npos) << out;
    EXPECT_GE(updateOf(out, "ai spawner sp01: spawned goon2 \\(slot 0, 1/2\\)"), 0) << out;
    // Exactly one sighting in 90 updates shows that it is reported when it happens, not repeated
    // while the player stays in view.
    EXPECT_EQ(occurrences(out, "ai conduct goon1: sees player1 at 6, AI state 2 at update "), 1u) << out;
}

}  // namespace
}  // namespace vorel::testsupport
