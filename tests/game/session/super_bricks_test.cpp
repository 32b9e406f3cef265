// The level session's super bricks and super debris: bricks collected near the player, flown
// to the counter and banked with their sound, the HUD's counter and a save request each; the
// report line; the bricks drawn spinning in the tint cycle; disabled bricks left alone; the
// super-debris models of the character-bits level and their tint.
#include "game/session/level_session.hpp"

#include "game/session/debris_super.hpp"
#include "tests/support/window_gl_fixture.hpp"
#include "tests/support/kit_session.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/use_objects_kit.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;

// A fixture level with two bricks is loaded into a real session, which the tests drive by placing
// the player, stepping updates and drawing, then reading back report text, counters, the sound log
// and scene transforms. Collecting and banking happen in the updates, while the spin is applied by
// the draw, so the spin test sets the clock and draws before it reads a transform. The last two
// tests call the super-debris helpers directly and need neither a session nor a GL context.
constexpr std::array<float, 3> kFirst{10, 0, 10};
constexpr std::array<float, 3> kSecond{10, 0, 12};

// The game-run level with a player start at the origin and two value-1 super bricks.
GameRunFixture twoBricks() {
    // The start at the origin lies about 14.1 and 15.6 units from the bricks, so nothing is
    // collected until a test moves the player.
    GameRunFixture fixture = gameRunFixture();
    vorel::assets::Level level = gameRunLevel();
    level.objects.push_back(levelObject("Player1Start", "props/prop_box", {levelVec3Param("initialposition", {0, 0, 0})}));
    addSuperBrick(fixture, level, "brick01", kFirst, 1);
    addSuperBrick(fixture, level, "brick02", kSecond, 1);
    // The level is serialised last, since bricks added to it after this call would not be in the
    // file.
    fixture.with("level", kGameRunLevel, levelFile(level));
    return fixture;
}

class SessionSuperBricks : public SharedGlTest {};

TEST_F(SessionSuperBricks, BricksOnThePathAreBankedWithTheirSoundTheCounterAndASaveEach) {
    KitSession session(twoBricks());
    EXPECT_EQ(session->superBricks.report(), "super bricks: total 0, 0 collecting, 0 collected, 2 left");
    session.step();
    // The baseline is read after the first update, so save requests from loading or from that
    // update do not count towards the bricks.
    const std::uint32_t savesBefore = session->runner.progress.saveRequests;
    for (const auto& at : {kFirst, kSecond}) {
        session.placePlayer(at);
        session.run(3);
    }
    // Away from both bricks, 60 updates of 1/30 s give the flights two seconds to end, which the
    // report confirms with 0 collecting.
    session.placePlayer({0, 0, 0});
    session.run(60);
    EXPECT_EQ(session->superBricks.report(), "super bricks: total 2, 0 collecting, 2 collected, 0 left");
    EXPECT_EQ(session->superBrickCount, 2u);
    std::vector<std::uint16_t> sounds;
    for (const auto& [update, sound] : session->soundLog) sounds.push_back(sound);
    // Exactly two entries are required, so a brick banked silently or one heard twice fails.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 2), 2);
    ASSERT_TRUE(session->hud.has_value());
    EXPECT_EQ(session->hud->superBricks.value, 2u);
    EXPECT_EQ(session->runner.progress.saveRequests - savesBefore, 2u);
}

TEST_F(SessionSuperBricks, ALevelWithoutBricksReportsFourZeros) {
    KitSession session(useObjectsKit());
    EXPECT_EQ(session->superBricks.report(), "super bricks: total 0, 0 collecting, 0 collected, 0 left");
}

TEST_F(SessionSuperBricks, AWaitingBrickSpinsOnTheClockInTheTintAndADisabledOneIsLeftAlone) {
    KitSession session(twoBricks());
    session.run(15);  // 15 updates of 1/30 s: the clock stands at 0.5 s
    session->objectState.disabled.insert("brick02");
    const game_super_bricks::LevelSuperBricks& bricks = session->superBricks;
    const auto first = static_cast<std::size_t>(bricks.placementIndices.at(0));
    const auto second = static_cast<std::size_t>(bricks.placementIndices.at(1));
    // A brick reaches its model in two steps: its placement index selects an entry of
    // propInstances, and that entry is the scene's instance id.
    const std::uint64_t firstId = session->propInstances.at(first);
    const std::uint64_t secondId = session->propInstances.at(second);
    // Taken before the first draw, so the exact comparison below shows that drawing never touched
    // the disabled brick.
    const std::array<float, 16> secondBefore = session->scene->instanceTransform(secondId);
    session->levelTime = 0.5;
    session->draw(gl->width(), gl->height());
    // The clock runs at 3000 ticks a second, so 0.5 s gives 1500.
    const std::array<float, 16> spun = vorel::runtime::superBrickMatrix(kFirst, 1500);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(session->scene->instanceTransform(firstId)[i], spun[i], 1e-5f) << i;
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(session->scene->instanceTransform(secondId)[i], secondBefore[i]) << i;
    // After 2,000,000 s (23 days) the clock's 6e9 ticks wrap at 32 bits: 6e9 - 2^32.
    session->levelTime = 2e6;
    session->draw(gl->width(), gl->height());
    const std::array<float, 16> late = vorel::runtime::superBrickMatrix(kFirst, 1705032704u);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(session->scene->instanceTransform(firstId)[i], late[i], 1e-5f) << i;
    // A disabled brick is not collected either.
    session.placePlayer(kSecond);
    // Three updates on the spot are what the banking test gives each enabled brick.
    session.run(3);
    EXPECT_EQ(session->superBricks.field.bricks.at(1).state, vorel::runtime::SuperBrickState::waiting);
}

TEST_F(SessionSuperBricks, TheCharacterBitsSuperDebrisGetModelsAndValues) {
    GameRunFixture fixture = twoBricks();
    addCharBits(fixture);
    KitSession session(fixture);
    EXPECT_NE(session.loaded.find("\ndebris objects: 1, super debris objects: 3\n"), std::string::npos) << session.loaded;
    const game_debris_super::SuperDebrisObjects& super = session->effects.superDebris;
    // The three super debris fill slots 0 to 2 in both arrays; the other slots hold a negative
    // instance and no value.
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(super.slotInstances[i] >= 0, i < 3) << i;
        EXPECT_EQ(session->effects.debris.superValues[i].has_value(), i < 3) << i;
    }
    EXPECT_EQ(session->effects.debris.superValues[0], std::optional<std::uint16_t>(1));
    // Without the character-bits level there are none.
    KitSession bare(twoBricks());
    // This level still has its two super bricks, so bricks alone create no super debris.
    EXPECT_NE(bare.loaded.find("\ndebris objects: 0, super debris objects: 0\n"), std::string::npos) << bare.loaded;
}

TEST(SuperDebrisTint, PackedAsTheDebrisFieldsColour) {
    vorel::runtime::SuperBrickTint tint;
    tint.red = 0x11;
    tint.green = 0x22;
    tint.blue = 0x33;
    // Red is the lowest byte, then green and blue, with an opaque 0xFF on top: 0x11, 0x22, 0x33
    // become 0xFF332211.
    EXPECT_EQ(game_debris_super::packedTint(tint), 0xFF332211u);
}

TEST(SuperDebrisBlock, PreparedAtTheMatrixOnlyWhenGivenAndEnabled) {
    vorel::runtime::DebrisField debris;
    vorel::runtime::DebrisSuperBlock block;
    block.count = 4;
    std::array<float, 16> matrix{};
    // A non-zero element lets the final comparison tell the passed matrix from an all-zero one.
    matrix[12] = 7;
    EXPECT_FALSE(game_debris_super::prepareSuperBlock(debris, std::nullopt, matrix, true).has_value());
    EXPECT_FALSE(game_debris_super::prepareSuperBlock(debris, block, matrix, false).has_value());
    const auto prepared = game_debris_super::prepareSuperBlock(debris, block, matrix, true);
    ASSERT_TRUE(prepared.has_value());
    EXPECT_EQ(prepared->count, 4u);
    EXPECT_EQ(prepared->matrix, matrix);
}

}  // namespace
