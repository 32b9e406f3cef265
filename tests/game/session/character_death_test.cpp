// The level session's character deaths: a script's kill of a level character falls apart
// with its sound, drops studs and writes its line; a character whose fall apart is switched
// off only dies; the line says ", bricks" when the death asks for a brick burst; a killed prop
// is no character's death; a death with no place to die at
// bursts and drops nothing.
#include "game/session/level_session.hpp"

#include "runtime/props/debris.hpp"
#include "tests/support/character_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/kit_session.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/use_objects_kit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;

// Level "t" with the killable goons "goon1" (falls apart), "goon2" ("DisableFallapart" 2) and
// "goon3" (no character object: its mesh is not the character body), the goons "goon4" and
// "goon5" (no character object) of a class whose deaths burst into bricks of a smash colour
// instead of falling apart, the prop "crate" of kind 85, and the script "kill" that waits one
// update and kills `victim`.
GameRunFixture deathFixture(const std::string& victim) {
    GameRunFixture fixture = gameRunFixture();
    addKillableCharacters(fixture);
    vorel::assets::Level smashable = killableClass();
    smashable.params.back() = levelIntParam("DisableFallapart", 1);
    smashable.params.push_back(levelVec3Param("SmashDebrisColour", {200, 40, 40}));
    fixture.with("characters", "levels/chars/smashable.blvl", levelFile(smashable));
    vorel::assets::Level crate;
    crate.params = {levelTextParam("meshname", "quad"), levelVec3Param("initialposition", {0, 0, 0}),
                    levelIntParam("ObjectType", 85, 0)};
    fixture.with("level", "levels/props/crate.blvl", levelFile(crate));
    vorel::assets::Level level = gameRunLevel();
    level.objects.push_back(killableCharacter("goon1", {3, 0, 4}));
    level.objects.push_back(killableCharacter("goon2", {-3, 0, 4}, 2));
    vorel::assets::LevelObject third = killableCharacter("goon3", {5, 0, 5});
    third.params.push_back(levelTextParam("meshname", "no_body"));
    level.objects.push_back(third);
    level.objects.push_back(levelCharacterObject("goon4", {-5, 0, 5}, "chars/smashable"));
    vorel::assets::LevelObject fifth = levelCharacterObject("goon5", {0, 0, 7}, "chars/smashable");
    fifth.params.push_back(levelTextParam("meshname", "no_body"));
    level.objects.push_back(fifth);
    level.objects.push_back(levelObject("crate", "props/crate", {levelVec3Param("initialposition", {1, 0, 1})}));
    addKillScript(level, victim);
    fixture.with("level", kGameRunLevel, levelFile(level));
    return fixture;
}

std::string killed(const std::string& victim, std::unique_ptr<KitSession>& session) {
    session = std::make_unique<KitSession>(deathFixture(victim),
                                           [](SessionInputs& inputs) { inputs.options.callScripts = {"kill"}; });
    return session->run(4);
}

std::vector<std::string> deathLines(const std::string& printed) {
    std::vector<std::string> lines;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("character ", 0) == 0 && line.find(": dies at update ") != std::string::npos) lines.push_back(line);
    }
    return lines;
}

// The "sounds:" line of the scripted run's report.
std::string soundsLine(const game_level::LevelSession& session) {
    testing::internal::CaptureStdout();
    session.reportScripted();
    std::istringstream in(testing::internal::GetCapturedStdout());
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("sounds:", 0) == 0) return line;
    }
    return {};
}

class SessionDeaths : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    }
    std::unique_ptr<KitSession> session;
};

TEST_F(SessionDeaths, AKilledGoonFallsApartWithItsSoundAndDropsStuds) {
    const std::string printed = killed("goon1", session);
    const std::vector<std::string> lines = deathLines(printed);
    ASSERT_EQ(lines.size(), 1u) << printed;
    const std::string& line = lines[0];
    const std::string head = "character goon1: dies at update ";
    ASSERT_EQ(line.rfind(head, 0), 0u) << line;
    EXPECT_NE(line.find(", falls apart, stud drop mode "), std::string::npos) << line;
    EXPECT_NE(line.find(" count 0"), std::string::npos) << line;
    EXPECT_NE(line.find("(leaving the engaged table is not carried out)"), std::string::npos) << line;
    // Falling apart is heard in the update of the death, and the run's report shows it.
    const std::string update = line.substr(head.size(), line.find(',') - head.size());
    const std::pair<std::uint32_t, std::uint16_t> sound{static_cast<std::uint32_t>(std::stoul(update)), 548};
    EXPECT_EQ(std::count((*session)->soundLog.begin(), (*session)->soundLog.end(), sound), 1);
    const std::string sounds = soundsLine(**session);
    EXPECT_NE((sounds + ' ').find(' ' + update + ":548 "), std::string::npos) << sounds;
    // The pieces fall where the goon stood.
    const vorel::runtime::FallApartSlot& slot = (*session)->fallApart.pool->slots[0];
    EXPECT_TRUE(slot.inUse);
    EXPECT_EQ(slot.name, "goon1");
}

TEST_F(SessionDeaths, AGoonWhoseFallApartIsOffOnlyDies) {
    const std::string printed = killed("goon2", session);
    const std::vector<std::string> lines = deathLines(printed);
    ASSERT_EQ(lines.size(), 1u) << printed;
    EXPECT_EQ(lines[0].find(", falls apart"), std::string::npos) << lines[0];
    for (const auto& [update, sound] : (*session)->soundLog) EXPECT_NE(sound, 548);
    const std::string sounds = soundsLine(**session);
    EXPECT_EQ(sounds.find(":548"), std::string::npos) << sounds;
    EXPECT_FALSE((*session)->fallApart.pool->slots[0].inUse);
}

// The line says ", bricks" when the death's steps ask for the brick burst, also when the
// death has no place and no brick is burst; a death that falls apart asks for none.
TEST_F(SessionDeaths, TheLineSaysBricksWhenTheStepsAskForTheBurst) {
    const struct {
        const char* victim;
        bool bricks;  // the line says so
        bool burst;   // pieces fly
    } cases[] = {{"goon4", true, true}, {"goon5", true, false}, {"goon1", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.victim);
        const std::string printed = killed(c.victim, session);
        const std::vector<std::string> lines = deathLines(printed);
        ASSERT_EQ(lines.size(), 1u) << printed;
        EXPECT_EQ(lines[0].find(", bricks") != std::string::npos, c.bricks) << lines[0];
        ASSERT_TRUE((*session)->effects.loaded);
        int flying = 0;
        for (const vorel::runtime::DebrisRecord& piece : (*session)->effects.debris.records) {
            flying += piece.colour == vorel::runtime::debrisColourOf({200, 40, 40}) ? 1 : 0;
        }
        EXPECT_EQ(flying > 0, c.burst) << flying;
    }
}

TEST_F(SessionDeaths, AKilledPropIsNoCharactersDeath) {
    const std::string printed = killed("crate", session);
    EXPECT_TRUE(deathLines(printed).empty()) << printed;
}

// With no pose and no character object the death has no place: nothing bursts or drops at the
// world's origin.
TEST_F(SessionDeaths, ADeathWithNoPlaceBurstsAndDropsNothing) {
    const std::string printed = killed("goon3", session);
    const std::vector<std::string> lines = deathLines(printed);
    ASSERT_EQ(lines.size(), 1u) << printed;
    EXPECT_EQ(lines[0].find(", stud drop mode"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find(", falls apart"), std::string::npos) << lines[0];
    for (const vorel::runtime::DroppedStud& stud : (*session)->studDrops.drops.studs) {
        EXPECT_EQ(stud.state, 0) << "a stud dropped at the origin";
    }
}

}  // namespace
