// The level session's super build-its: the prompt, the question and the build by update with
// the bricks spent, the save asked for and the built sound heard; the hold of the question
// and its answers; the load with the parts a super build-it reveals in its parent's frame,
// their visibility, the picture table and the save records; the prompt and the question drawn.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"
#include "save/level_state.hpp"
#include "frontend/pages.hpp"
#include "frontend/super_build_prompt.hpp"
#include "tests/support/canvas_pixels.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/overlay_fixture.hpp"
#include "tests/support/player_session.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"
#include "tests/support/world_objects_kit.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;
namespace assets = vorel::assets;
using vorel::runtime::PadState;

// A super build-it of 5 bricks standing at (1, 0, 1), its zone reaching 2 units around it.
vorel::runtime::SuperBuilditObject superBuildit(const std::string& name, const std::string& movie) {
    vorel::runtime::SuperBuilditObject o;
    o.name = name;
    o.value = 5;
    o.movie = movie;
    o.hasZone = true;
    o.zoneHalfExtents = {2, 2, 2};
    o.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 1, 1};
    return o;
}

PadState buttons(std::uint32_t bits) {
    PadState pad;
    pad.buttons = bits;
    return pad;
}

std::vector<std::string> linesWith(const std::string& printed, const std::string& start) {
    std::vector<std::string> lines;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(start, 0) == 0) lines.push_back(line);
    }
    return lines;
}

// Updates 0 to 9 with A at updates 3 and 6: the prompt, the question, the yes, the movie, the build.
std::string buildRun(PlayerSession& session) {
    std::string printed;
    for (int n = 0; n < 10; ++n) printed += session.step(n == 3 || n == 6 ? buttons(vorel::runtime::kButtonA) : PadState{});
    return printed;
}

TEST(SessionSuperBuildits, PromptQuestionMovieAndBuildByUpdateWithTheBricksSpent) {
    REQUIRE_GL();
    PlayerSession session;
    session.addPlayer({0, 0, 0});
    session->superBuildits.objects = {superBuildit("sb01", "SBMovie")};
    session->superBuildits.objects[0].builtSound = 77;
    session->superBrickCount = 10;
    const std::uint32_t savesBefore = session->runner.progress.saveRequests;
    const std::string printed = buildRun(session);
    const std::vector<std::string> expected = {
        "super build-it sb01: prompt shown at update 1 (needs 5, has 10)",
        "super build-it sb01: dialog opened at update 3",
        "super build-it sb01: prompt hidden at update 3",
        "super build-it dialog answered at update 6",
        // No movie of that name: nothing holds the next update.
        "super build-it sb01: movie SBMovie (not found) at update 7",
        "super build-it sb01: built at update 8, super bricks 5, shown count 0",
    };
    EXPECT_EQ(linesWith(printed, "super build-it"), expected) << printed;
    // The held updates counted themselves: ten steps, ten updates.
    EXPECT_EQ(session->updates, 10u);
    EXPECT_EQ(session->superBrickCount, 5u);
    EXPECT_EQ(session->runner.progress.saveRequests, savesBefore + 1);
    // The built sound is heard in the update of the build, under the super build-it's owner.
    bool heard = false;
    for (const auto& [update, sound] : session->soundLog) heard = heard || (update == 8 && sound == 77);
    EXPECT_TRUE(heard);
    // The save record now says built.
    ASSERT_EQ(session->levelState.liveRecords.size(), 1u);
    EXPECT_EQ(session->levelState.liveRecords[0].id, vorel::assets::nameHash("sb01"));
    EXPECT_EQ(session->levelState.liveRecords[0].data, std::vector<std::uint8_t>{1});
}

TEST(SessionSuperBuildits, TheQuestionHoldsEveryUpdateUntilAnAnswerAndBothButtonsSayYes) {
    REQUIRE_GL();
    struct Case {
        const char* what;
        std::uint32_t buttons;
        bool answered;
        int answer;
    };
    const Case cases[] = {
        {"nothing", 0, false, 0},
        {"A", vorel::runtime::kButtonA, true, 2},
        {"B", vorel::runtime::kButtonB, true, 1},
        {"A and B", vorel::runtime::kButtonA | vorel::runtime::kButtonB, true, 2},
    };
    for (const Case& c : cases) {
        PlayerSession session;
        session.addPlayer({0, 0, 0});
        session->superBuildits.objects = {superBuildit("sb01", "")};
        session->superBuildits.objects[0].state = 4;
        session->superBuildits.questionPending = true;
        const double timeBefore = session->levelTime;
        const std::string printed = session.step(buttons(c.buttons));
        EXPECT_EQ(session->updates, 1u) << c.what;
        EXPECT_EQ(session->levelTime, timeBefore) << c.what;  // nothing else of the update ran
        EXPECT_EQ(session->superBuildits.questionPending, !c.answered) << c.what;
        EXPECT_EQ(session->superBuildits.givenAnswer, c.answer) << c.what;
        EXPECT_EQ(printed, c.answered ? "super build-it dialog answered at update 0\n" : "") << c.what;
    }
}

TEST(SessionSuperBuildits, TwoBuildsInOneUpdateAskForTwoSavesBothWithTheFinalCount) {
    REQUIRE_GL();
    PlayerSession session;
    session.addPlayer({50, 0, 50});  // in neither zone
    for (const char* name : {"one", "two"}) {
        vorel::runtime::SuperBuilditObject o = superBuildit(name, "");
        o.appliedState = 2;
        o.state = 3;  // accepted: the next state step builds it
        o.built = true;
        session->superBuildits.objects.push_back(o);
    }
    session->superBrickCount = 10;
    const std::uint32_t savesBefore = session->runner.progress.saveRequests;
    const std::string printed = session.step();
    EXPECT_EQ(session->superBrickCount, 0u);
    EXPECT_EQ(session->runner.progress.saveRequests, savesBefore + 2);
    const std::vector<std::string> expected = {"super build-it one: built at update 0, super bricks 0, shown count 0",
                                               "super build-it two: built at update 0, super bricks 0, shown count 0"};
    EXPECT_EQ(linesWith(printed, "super build-it"), expected) << printed;
}

TEST(SessionSuperBuildits, AScriptMessageIsLoggedWithItsByteAsANumber) {
    REQUIRE_GL();
    PlayerSession session;
    session.addPlayer({50, 0, 50});
    vorel::runtime::SuperBuilditObject o = superBuildit("sb01", "");
    o.appliedState = 3;
    o.state = 3;
    o.built = true;
    session->superBuildits.objects = {o};
    // A reset message from an object-class script brings it back to ready.
    session->runner.objectNatives.messages.push_back({"sb01", 8});
    const std::string printed = session.step();
    EXPECT_EQ(linesWith(printed, "super build-it"),
              std::vector<std::string>{"super build-it sb01: message 8 at update 0"})
        << printed;
    EXPECT_TRUE(session->runner.objectNatives.messages.empty());
}

TEST(SessionSuperBuildits, ScriptSaveSwitchesApplyOnceInCallOrderToSuperBuilditsOnly) {
    REQUIRE_GL();
    PlayerSession session;
    session.addPlayer({50, 0, 50});
    session->superBuildits.objects = {superBuildit("sb01", "")};
    std::vector<vorel::runtime::ObjectSuperBuiltItSave>& requests = session->runner.progress.superBuiltItSaves;
    // Off then on in one update ends on; a name that is no super build-it changes nothing.
    requests = {{"sb01", true}, {"crate01", true}, {"sb01", false}, {"sb01", true}};
    session.step();
    EXPECT_TRUE(session->superBuildits.objects[0].saveDisabled);
    // The queue is never emptied: what was applied is not applied again.
    session->superBuildits.objects[0].saveDisabled = false;
    session.step();
    EXPECT_FALSE(session->superBuildits.objects[0].saveDisabled);
    requests.push_back({"sb01", true});
    session.step();
    EXPECT_TRUE(session->superBuildits.objects[0].saveDisabled);
}

// Level "t" with the house "House" at (10, 0, 0) holding the super build-it "SB1", which
// reveals the house's "Door" at (0, 0, 1), and a part "Roof" that it does not name.
GameRunFixture houseFixture() {
    assets::Level superClass;
    superClass.params = {levelTextParam("meshname", ""), levelVec3Param("initialposition", {0, 0, 0}),
                         levelIntParam("SuperBuildType", 0), levelIntParam("SuperBuildValue", 0),
                         levelTextParam("FMVToPlay", ""), levelIntParam("ATTR_SFXBuilt", 0),
                         levelIntParam("SaveState", 1), levelReferenceParam("PropToReveal", ""),
                         levelReferenceParam("UseObject", ""), levelReferenceParam("HideObject", ""),
                         levelReferenceParam("BuildCompleteTriggerObject", "")};
    assets::Level house;
    house.objects = {
        levelObject("SB1", vorel::runtime::kSuperBuilditClass,
                    {levelTextParam("meshname", "quad"), levelIntParam("SuperBuildValue", 5),
                     levelReferenceParam("PropToReveal", "Door")}),
        levelObject("Door", "props/prop_box", {levelTextParam("meshname", "quad"), levelVec3Param("initialposition", {0, 0, 1})}),
        levelObject("Roof", "props/prop_box", {levelTextParam("meshname", "quad")}),
    };
    assets::Level level = gameRunLevel();
    level.objects.push_back(levelObject("House", "props/house", {levelVec3Param("initialposition", {10, 0, 0})}));
    return gameRunFixture()
        .with("level", kGameRunLevel, levelFile(level))
        .with("level", "levels/props/house.blvl", levelFile(house))
        .with("level", "levels/props/prop_superbuildit.blvl", levelFile(superClass))
        // A table whose first sheet holds the picture names in column 1.
        .with("tables", "tables/tablessuperbuildit.bxls", poiTable({"Pic_Small", "Pic_Big"}));
}

TEST(SessionSuperBuildits, LoadAddsTheRevealedPartsInTheParentsFrameShownWithTheirParent) {
    REQUIRE_GL();
    PlayerSession session(houseFixture());
    ASSERT_EQ(session->superBuildits.objects.size(), 1u);
    EXPECT_EQ(session->superBuilditPictures, (std::vector<std::string>{"Pic_Small", "Pic_Big"}));
    ASSERT_EQ(session->superBuilditModels.size(), 2u);
    const game_super_buildit::Model& sb = session->superBuilditModels[0];
    const game_super_buildit::Model& door = session->superBuilditModels[1];
    EXPECT_EQ(sb.name, "house.sb1");
    EXPECT_EQ(door.name, "house.door");
    EXPECT_EQ(door.parent, "house");
    const std::array<float, 16>& at = session->scene->instanceTransform(door.instance);
    EXPECT_FLOAT_EQ(at[12], 10);
    EXPECT_FLOAT_EQ(at[13], 0);
    EXPECT_FLOAT_EQ(at[14], 1);
    // Nothing is saved yet: one record of byte 0 for the one super build-it.
    ASSERT_EQ(session->levelState.liveRecords.size(), 1u);
    EXPECT_EQ(session->levelState.liveRecords[0].data, std::vector<std::uint8_t>{0});

    // The door waits for the build; with its parent disabled the super build-it goes as well.
    session.addPlayer({50, 0, 50});
    session.step();
    EXPECT_TRUE(session->scene->instanceVisible(sb.instance));
    EXPECT_FALSE(session->scene->instanceVisible(door.instance));
    session->objectState.disabled.insert("house");
    session.step();
    EXPECT_FALSE(session->scene->instanceVisible(sb.instance));
    EXPECT_FALSE(session->scene->instanceVisible(door.instance));
}

TEST(SessionSuperBuildits, ThePromptAndTheQuestionAreDrawnOverTheHud) {
    REQUIRE_GL();
    std::string why;
    GlContext* gl = sharedGlContext(why);
    // The kit's super build-it brings the prompt's layout, pictures and table; the player level
    // brings the HUD.
    GameRunFixture fixture = gameRunFixture();
    assets::Level unused;
    addSuperBuildit(fixture, unused, {0, 0, 0});
    FixtureArchive files{fixture.writer()};
    SessionInputs inputs{files.archive()};
    inputs.options.levelPath = kGameRunPlayerLevel;
    const auto session = quietSession(inputs);
    ASSERT_TRUE(session->hud.has_value());
    game_level::LevelSession& s = *session;
    s.superBuilditPictures = {"Pic_Small.png", "Pic_Big.png"};
    // A key of the game texts names the prompt; one that no text table holds shows the stand-in.
    const struct {
        std::uint32_t key;
        const char* name;
    } cases[] = {{kGameRunDialogKey, kGameRunDialogText}, {0x5555, "MISSING STRING"}};
    for (const auto& c : cases) {
        vorel::runtime::SuperBuilditObject object = superBuildit("sb01", "");
        object.textKey = static_cast<std::int32_t>(c.key);
        s.superBuildits.objects = {object};
        s.superBuildits.prompt = vorel::runtime::SuperBuilditPrompt{1, 5, 0, true};
        s.superBuilditPromptShown = true;
        s.superBuilditPromptTime = 0.2f;
        s.superBuildits.questionPending = true;

        vorel::frontend::Hud copy = *s.hud;
        vorel::frontend::Canvas expected = blankCanvas();
        copy.draw(expected, s.levelTime, vorel::frontend::kAllHudParts);
        const vorel::frontend::Canvas hudOnly = expected;
        vorel::frontend::SuperBuildPromptView view;
        view.name = c.name;
        view.cost = "5";
        view.prompt = s.resources.textForKey("localisation/gametext_uk.loc", 0x473818f3);
        view.picture = "pic_big.png";
        view.canBuy = true;
        view.open = true;
        view.time = 0.2f;
        vorel::frontend::drawSuperBuildPrompt(expected, s.resources, view);
        vorel::frontend::drawWarningDialog(expected, s.resources,
                                           s.resources.textForKey("localisation/gametext_uk.loc", 0x968ebefd),
                                           kGameRunDialogYes, kGameRunDialogNo);
        ASSERT_NE(expected.pixels, hudOnly.pixels);
        s.draw(gl->width(), gl->height());
        EXPECT_EQ(s.topCanvas.pixels, expected.pixels) << c.name;
    }
}

TEST(SessionSuperBuildits, OnlyTheSavesOneByteRecordsRestoreASuperBuildit) {
    REQUIRE_GL();
    const GameRunFixture fixture = worldObjectsKit();
    assets::Level level;
    for (const auto& part : fixture.parts) {
        for (const auto& [name, bytes] : part.second) {
            if (name == kGameRunLevel) level = assets::parseLevel(bytes);
        }
    }
    // A record of more than one byte under the super build-it's name belongs to something else.
    const struct {
        std::vector<std::uint8_t> data;
        bool restored;
    } cases[] = {{{1}, true}, {{1, 0}, false}, {{0}, false}};
    for (const auto& c : cases) {
        SaveTables tables = sampleSaveTables();
        tables.levels[3].scene = "t";
        std::vector<std::uint8_t> slot = newGameSlotBytes(tables);
        slot[6] = 3;
        vorel::save::LevelStateInput state;
        state.liveRecords = {{vorel::assets::nameHash("sb01"), c.data}};
        const std::optional<std::vector<std::uint8_t>> data = vorel::save::levelStateData(level, state);
        ASSERT_TRUE(data.has_value());
        ASSERT_TRUE(vorel::save::writeLevelState(slot, 3, *data, std::nullopt));

        FixtureArchive files{fixture.writer()};
        SessionInputs inputs{files.archive()};
        inputs.progress.started = true;
        inputs.progress.slot = slot;
        std::string printed;
        const auto session = quietSession(inputs, &printed);
        EXPECT_EQ(printed.find("\nsuper build-its restored from the saved state: 1\n") != std::string::npos,
                  c.restored)
            << c.data.size() << "\n" << printed;
        ASSERT_EQ(session->superBuildits.objects.size(), 1u);
        EXPECT_EQ(session->superBuildits.objects[0].built, c.restored) << c.data.size();
    }
}

}  // namespace
