// The level session's 2D interface: the HUD made at load with the saved stud counter, studs
// banked into it, the camera-lock icon's alpha, the script dialog the update answers, and
// the two screen images the draw fills (HUD and map, boxes, scene-change pages).
#include "game/session/level_session.hpp"

#include "frontend/minimap.hpp"
#include "frontend/pages.hpp"
#include "frontend/script_text_pages.hpp"
#include "qol/bottom_screen.hpp"
#include "render/render_math.hpp"
#include "render/window.hpp"
#include "runtime/player/camera_pose.hpp"
#include "save/save_writer.hpp"
#include "save/slot_layout.hpp"
#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/canvas_pixels.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/window_gl_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/overlay_fixture.hpp"
#include "tests/support/qol_settings.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;
namespace assets = vorel::assets;
using vorel::frontend::Canvas;
using vorel::runtime::PadState;

// Builds real level sessions from a fixture archive, then compares their fields, printed lines or
// canvas pixels with values worked out apart from the session. HudRun keeps the archive, the
// inputs and the session together, and playerRun is its shortcut for a level that has a player.
// Most tests build a run, step it with a pad state and read the result. The drawing tests go
// through SessionOverlayDraw and often set the session's state by hand just before the draw, with
// no update in between. Each step lasts kDt, one thirtieth of a second.
constexpr float kDt = 1.0f / 30.0f;
using vorel::runtime::kButtonA;
using vorel::runtime::kButtonB;
using vorel::runtime::kButtonL;

// The player level "p" with its start at the origin, the extra bounds and a startup script.
assets::Level playerLevel(std::vector<assets::LevelBound> bounds = {}, std::vector<assets::ScriptCall> startup = {}) {
    assets::Level level;
    level.objects = {levelObject("Player1Start", "props/start",
                                 {levelVec3Param("initialposition", {0, 0, 0}),
                                  levelVec3Param("initialorientation", {0, 0, 0})})};
    level.bounds = std::move(bounds);
    // Without calls the level gets no "startup" script at all, rather than an empty one.
    if (!startup.empty()) level.scripts = {levelScript("startup", std::move(startup))};
    return level;
}

// A session built in-process; `prepare` may change the inputs before it loads.
struct HudRun {
    explicit HudRun(const GameRunFixture& fixture, const std::string& levelPath,
                 const std::function<void(SessionInputs&)>& prepare = {})
        : files(fixture.writer()), inputs(files.archive()) {
        inputs.options.levelPath = levelPath;
        // Runs after the path is set and before the session is built, so it may override the path,
        // and what it writes is in place when the load reads the inputs. The check is needed
        // because calling an empty std::function throws.
        if (prepare) prepare(inputs);
        session = quietSession(inputs);
    }
    // Updates with the pad; what they printed.
    std::string run(int updates, const PadState& pad = {}) {
        // GoogleTest allows one stdout capture at a time, so each run opens and closes its own.
        // What the load printed is not in the returned text, because the constructor has finished
        // by then.
        testing::internal::CaptureStdout();
        for (int i = 0; i < updates; ++i) session->simulate(kDt, pad);
        return testing::internal::GetCapturedStdout();
    }

    // The order of these three members matters: the inputs are built from the archive and the
    // session from the inputs, and destruction goes the other way round, so the session is gone
    // before what it was built from.
    FixtureArchive files;
    SessionInputs inputs;
    std::unique_ptr<game_level::LevelSession> session;
};

// The level file replaces or adds the one at the player level's path, and the session then loads
// that same path. The run is constructed directly in the caller's variable, so its members are not
// copied or moved once the session has been built from them.
HudRun playerRun(const assets::Level& level = playerLevel(), const std::function<void(SessionInputs&)>& prepare = {}) {
    return HudRun(gameRunFixture().with("level", kGameRunPlayerLevel, levelFile(level)), kGameRunPlayerLevel, prepare);
}

// Several buttons are joined with |, and 0 gives a pad with nothing pressed. The rest of the pad
// keeps its defaults.
PadState buttons(std::uint32_t bits) {
    PadState pad;
    pad.buttons = bits;
    return pad;
}

// Reads the type back from the slot bytes the script runner holds, not from the HUD, so a test can
// check that both were updated.
std::uint32_t runnerStudType(const game_level::LevelSession& session) {
    const std::vector<std::uint8_t>& image = session.runner.progress.image;
    return vorel::save::slotStudType({image.data(), image.size()});
}

// ---------------------------------------------------------------------------------------------
// The HUD at load

TEST(SessionHud, OnlyALevelWithAPlayerHasTheHudOfThePoliceCharacter) {
    REQUIRE_GL();
    // The fixture's own level yields no player, and the HUD depends on one.
    const HudRun without(gameRunFixture(), kGameRunLevel);
    EXPECT_FALSE(without.session->player.has_value());
    EXPECT_FALSE(without.session->hud.has_value());

    const HudRun with = playerRun();
    ASSERT_TRUE(with.session->player.has_value());
    ASSERT_TRUE(with.session->hud.has_value());
    EXPECT_EQ(with.session->hud->config.portrait, "police");
    EXPECT_EQ(with.session->hud->config.heartsBackground, "cop");
    EXPECT_EQ(with.session->hud->config.hearts, 4u);
    // The configured number and the current one are checked apart: a fresh load starts with as
    // many hearts as the configuration gives.
    EXPECT_EQ(with.session->hud->hearts, 4u);
}

TEST(SessionHud, TheStudCounterAtLoadComesFromTheSlotsStudTypeAndTheStudTotal) {
    REQUIRE_GL();
    // A session after a scene change starts from the progress record as the last one left it.
    const struct {
        std::uint32_t savedType;
        std::uint64_t studs;
        std::uint32_t shownType;  // without studs no type is shown, and the slot forgets it
    } cases[] = {{2, 500, 2}, {3, 12345, 3}, {0, 40, 0}, {3, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.savedType) + " " + std::to_string(c.studs));
        SaveTables tables = sampleSaveTables();
        tables.levels[3].scene = "t";
        HudRun run = playerRun(playerLevel(), [&](SessionInputs& inputs) {
            inputs.progress.started = true;
            inputs.progress.slot = newGameSlotBytes(tables);
            // The stud type sits in bits 2 to 4 of its byte. Masking with ~0x1C clears those three
            // bits and keeps the others, then the type is shifted into place: type 3 becomes 0x0C.
            // Types up to 7 fit without touching a neighbouring bit.
            inputs.progress.slot[vorel::save::slot::kStudType] =
                static_cast<std::uint8_t>((inputs.progress.slot[vorel::save::slot::kStudType] & ~0x1Cu) | (c.savedType << 2));
            inputs.progress.studs = c.studs;
        });
        ASSERT_TRUE(run.session->hud.has_value());
        EXPECT_EQ(run.session->hud->studType, c.shownType);
        EXPECT_EQ(run.session->hud->studTotal, c.studs);
        // Looks at the running session's slot, not at the inputs: in the last case the saved 3 has
        // to be 0 here as well.
        EXPECT_EQ(runnerStudType(*run.session), c.shownType);
        // A silver stud banked later counts on from the saved studs.
        run.session->studs.bank(0);
        // Banking only queues the stud, and the total moves when an update takes the queue. Kind 0
        // is worth 10, so 12345 becomes 12355.
        run.run(1);
        EXPECT_EQ(run.session->hud->studTotal, c.studs + 10);
    }
}

// ---------------------------------------------------------------------------------------------
// The HUD in the update

TEST(SessionHud, BankedStudsReachTheHudAndTheSlotAndFlyingStudsHeadForTheCounter) {
    REQUIRE_GL();
    HudRun run = playerRun();
    game_level::LevelSession& s = *run.session;
    run.run(1);
    // Kinds 1 and 3 are worth 100 and 10000 studs.
    s.studs.bank(1);
    run.run(1);
    EXPECT_EQ(s.hud->studType, 1u);
    EXPECT_EQ(s.hud->studTotal, 100u);
    EXPECT_EQ(runnerStudType(s), 1u);
    s.studs.bank(3);
    s.studs.bank(0);
    run.run(1);
    // The last group banked sets the kind shown; the total counts both.
    EXPECT_EQ(s.hud->studType, 0u);
    // 100 from the earlier update, then 10000 and 10 from this one.
    EXPECT_EQ(s.hud->studTotal, 10110u);
    EXPECT_EQ(runnerStudType(s), 0u);
    // The update empties the queue, so no stud is counted again by the next one.
    EXPECT_TRUE(s.studs.banked.empty());

    // Projected through the camera as the draw sees it, the stud target lands on the counter.
    ASSERT_TRUE(s.studs.target.has_value());
    const vorel::runtime::RecordPose& pose = s.cameraRig->pose;
    // Uses the eye position of the drawn frame together with the rig's yaw and pitch, since the
    // target has to line up with the picture the player sees.
    const std::array<float, 16> view =
        vorel::render::view(s.drawnEye.data(), vorel::runtime::poseYaw(pose), vorel::runtime::posePitch(pose));
    // 400 by 240 is the top screen's size. The near and far distances affect only clip depth,
    // which is not compared here, so their exact values do not matter to the result.
    const std::array<float, 16> projection =
        vorel::render::perspective(s.cameraRig->verticalFieldOfView(), 400.0f / 240.0f, 0.1f, 100.0f);
    const std::array<float, 16> m = vorel::render::multiply(projection, view);
    const std::array<float, 3>& p = *s.studs.target;
    float clip[4];
    // The matrices are column-major, so row r is made of elements r, 4 + r, 8 + r and 12 + r, with
    // 1 as the point's fourth coordinate.
    for (int r = 0; r < 4; ++r) clip[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    // Stops before the divisions below: a point behind the eye would come out mirrored, and zero
    // could not be divided by.
    ASSERT_GT(clip[3], 0.0f);
    // Maps the range -1 to 1 onto pixels: (x + 1) * 200 across and (1 - y) * 120 down, with y
    // flipped because pixel rows count from the top. A point on the view axis lands at (200, 120),
    // the middle of the screen.
    EXPECT_NEAR((clip[0] / clip[3] + 1) * 200, s.hud->studSink[0], 0.05f);
    EXPECT_NEAR((1 - clip[1] / clip[3]) * 120, s.hud->studSink[1], 0.05f);
    // Clip w is the distance along the view direction, so the target lies 5.5 units in front of
    // the eye.
    EXPECT_NEAR(clip[3], 5.5f, 1e-3f);
}

TEST(SessionHud, TheCameraLockIconsAlphaReachesTheHud) {
    REQUIRE_GL();
    // A fixed camera record holds the camera; turning with L then shows the lock icon.
    HudRun run = playerRun(playerLevel({levelBound("CameraFixed", {0, 0, 0}, {6, 6, 6})}));
    run.run(3, buttons(kButtonL));
    const float alpha = run.session->cameraLockIcon.alpha();
    // Three updates make 0.1 s of a 0.3 s fade, so the alpha is about one third. Catching it
    // partway shows that a real fade value reaches the HUD, not just fully on or off.
    EXPECT_NEAR(alpha, 3 * kDt / 0.3f, 1e-4f);
    EXPECT_EQ(run.session->hud->cameraLockAlpha, alpha);
    // After a second without L only the agreement between icon and HUD is checked, not the value
    // itself.
    run.run(30);
    EXPECT_EQ(run.session->hud->cameraLockAlpha, run.session->cameraLockIcon.alpha());
}

// ---------------------------------------------------------------------------------------------
// The script dialog

TEST(SessionScriptDialog, TheUpdateAnswersItAndLogsOneOpeningAndOneAnswer) {
    REQUIRE_GL();
    const struct {
        const char* what;
        std::uint32_t press;
        float answer;  // the script's variable afterwards; -1: still waiting
    } cases[] = {
        {"A", kButtonA, 2}, {"B", kButtonB, 1}, {"A and B together", kButtonA | kButtonB, 2}, {"nothing", 0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HudRun run = playerRun(playerLevel({}, {scriptCall("warningdialogbox", {"answer"})}));
        game_level::LevelSession& s = *run.session;
        // The startup script has already run by the end of the load, so the dialog is open before
        // the first update.
        ASSERT_TRUE(s.runner.dialogOpen);
        // Two updates with nothing pressed keep it open and still count.
        std::string printed = run.run(2);
        EXPECT_EQ(s.updates, 2u);
        // The log numbers updates from 0, so the two idle ones are 0 and 1 and this press falls in
        // update 2, the number the answer line must carry. The three updates after it would reveal
        // a repeated opening or answer line.
        printed += run.run(1, buttons(c.press));
        printed += run.run(3);
        EXPECT_EQ(s.updates, 6u);
        EXPECT_EQ(occurrences(printed, "script dialog opened at update "), 1u) << printed;
        // The dialog opened during the load, yet its line appears in the captured text of the
        // first update: the update writes it.
        EXPECT_NE(printed.find("script dialog opened at update 0\n"), std::string::npos) << printed;
        if (c.answer < 0) {
            EXPECT_EQ(occurrences(printed, "script dialog answered"), 0u) << printed;
            EXPECT_TRUE(s.runner.dialogOpen);
            // The player stood still while the dialog held the level.
            EXPECT_EQ(s.player->vertical.y, 0.0f);
            continue;
        }
        EXPECT_EQ(occurrences(printed, "script dialog answered at update "), 1u) << printed;
        EXPECT_NE(printed.find("script dialog answered at update 2\n"), std::string::npos) << printed;
        EXPECT_FALSE(s.runner.dialogOpen);
        // With A and B together the result is 2, the same as for A alone, so A takes precedence.
        EXPECT_EQ(s.runner.variable(std::string("answer")), std::optional<float>(c.answer));
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing

class SessionOverlayDraw : public SharedGlTest {
protected:
    void draw(game_level::LevelSession& session) { session.draw(gl->width(), gl->height()); }
};

TEST_F(SessionOverlayDraw, TheTopScreenShowsTheHudAndTheBottomTheMapOnlyWhileNoCutsceneRuns) {
    HudRun run = playerRun();
    game_level::LevelSession& s = *run.session;
    run.run(2);
    // The same HUD drawn straight into a canvas of its own.
    vorel::frontend::Hud copy = *s.hud;
    Canvas expected = blankCanvas();
    // Passes the session's own level time, and no update runs before the session draws, so both
    // drawings show the same moment.
    copy.draw(expected, s.levelTime, vorel::frontend::kAllHudParts);
    draw(s);
    EXPECT_EQ(s.topCanvas.pixels, expected.pixels);
    // One pixel of known colour on each screen backs up the comparison above. (160, 120) is the
    // centre of the 320 by 240 bottom screen, where the map puts the player's icon.
    EXPECT_EQ(canvasPixel(s.topCanvas, 0, 0), hudcolour::kBackground);
    EXPECT_EQ(canvasPixel(s.bottomCanvas, 160, 120), kGameRunPlayerIconColour);

    // A default-made cutscene is enough, because its mere presence counts as one running. No
    // update follows, so the change on both screens comes from the draw alone.
    s.runner.cutscenes.playing.emplace();
    draw(s);
    EXPECT_EQ(s.topCanvas.pixels, blankCanvas().pixels);
    Canvas black(320, 240);
    black.clear(0, 0, 0);
    EXPECT_EQ(s.bottomCanvas.pixels, black.pixels);
}

TEST_F(SessionOverlayDraw, AnInformationBoxHasOneLabelAndAnyOtherDialogIsAWarningDialog) {
    const struct {
        const char* command;
        bool information;
    } cases[] = {{"informationbox", true}, {"warningdialogbox", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        HudRun run(gameRunFixture().with(
                    "level", kGameRunLevel, levelFile([&] {
                        assets::Level level = gameRunLevel();
                        // Script arguments are strings, so the numeric text key is converted. Both
                        // commands get the same key, which lets the expected pictures below tell a
                        // box that looks it up from one that ignores it.
                        level.scripts = {levelScript("startup", {scriptCall(c.command, {std::to_string(kGameRunDialogKey)})})};
                        return level;
                    }())),
                kGameRunLevel);
        game_level::LevelSession& s = *run.session;
        ASSERT_TRUE(s.runner.dialogOpen);
        EXPECT_EQ(s.runner.dialogKind == vorel::runtime::kInformationBoxKind, c.information);
        // This level has no player and so no HUD, which leaves the dialog alone on the blank top
        // screen.
        draw(s);
        // The message from the game texts, the labels from the system texts.
        Canvas expected = blankCanvas();
        if (c.information) {
            vorel::frontend::drawInformationBox(expected, s.resources, kGameRunDialogText, kGameRunDialogYes);
        } else {
            // The warning dialog shows its own default message whatever the script passed.
            vorel::frontend::drawWarningDialog(expected, s.resources, kGameRunWarningText, kGameRunDialogYes,
                                               kGameRunDialogNo);
        }
        EXPECT_EQ(s.topCanvas.pixels, expected.pixels);

        // Answered, it is gone from the next frame.
        run.run(1, buttons(kButtonA));
        draw(s);
        EXPECT_EQ(s.topCanvas.pixels, blankCanvas().pixels);
    }
}

TEST_F(SessionOverlayDraw, TheSceneChangePagesShowWhileTheFlowWaitsForThePlayer) {
    HudRun run(gameRunFixture(), kGameRunLevel);
    game_level::LevelSession& s = *run.session;
    Canvas top = blankCanvas();
    vorel::frontend::drawLoadingTop(top, s.resources);
    Canvas bottom(320, 240);
    vorel::frontend::drawSceneChangeBottom(bottom, s.resources, kGameRunSceneChangeText);
    Canvas black(320, 240);
    black.clear(0, 0, 0);
    // The pages show only while a change is pending and not yet ready: {true, false} shows them,
    // and setting ready as well hides them again.
    const struct {
        bool pending, ready, shown;
    } cases[] = {{false, false, false}, {true, false, true}, {true, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pending) + " " + std::to_string(c.ready));
        // One session serves all cases, so the pending change is dropped first. Otherwise a case
        // would inherit it from the one before.
        s.sceneChangeFlow.pending.reset();
        if (c.pending) s.sceneChangeFlow.pending.emplace();
        s.sceneChangeFlow.ready = c.ready;
        draw(s);
        EXPECT_EQ(s.topCanvas.pixels, c.shown ? top.pixels : blankCanvas().pixels);
        EXPECT_EQ(s.bottomCanvas.pixels, c.shown ? bottom.pixels : black.pixels);
    }
}

}  // namespace

namespace {

TEST_F(SessionOverlayDraw, AnyPanelOverTheMapSuppressesTheRoundMinimap) {
    ActiveSettingsReset reset;
    activateImproved();
    const int w = gl->width(), h = gl->height();
    const qol::MinimapPlacement placement = qol::minimapPlacement(w, h);
    // Without a disc on screen the cases that expect it hidden would pass for the wrong reason.
    ASSERT_TRUE(placement.shown);
    // The disc is cut around the bottom screen's centre, where the map's player icon sits.
    const int x = placement.rect.x + placement.rect.width / 2;
    // The placement counts rows from the top and the pixels read back count from the bottom, so
    // the row is flipped. In a window 480 high, a centre at 100 becomes row 379.
    const int row = h - 1 - (placement.rect.y + placement.rect.height / 2);
    const struct {
        const char* what;
        std::function<void(game_level::LevelSession&)> set;
        bool shown;
    } cases[] = {
        {"nothing", [](game_level::LevelSession&) {}, true},
        {"an open script dialog", [](game_level::LevelSession& s) { s.runner.dialogOpen = true; }, false},
        {"an answered script dialog",
         [](game_level::LevelSession& s) { s.runner.dialogOpen = s.runner.dialogAnswered = true; }, true},
        {"the dialogue box", [](game_level::LevelSession& s) { s.runner.textState.dialogue.active = true; }, false},
        {"a scene change waiting", [](game_level::LevelSession& s) { s.sceneChangeFlow.pending.emplace(); }, false},
        {"a scene change released",
         [](game_level::LevelSession& s) {
             s.sceneChangeFlow.pending.emplace();
             s.sceneChangeFlow.ready = true;
         },
         true},
    };
    // Each case gets a session of its own, so no panel set for one case is left over in the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A player icon as large as the disc, so the small minimap of the test window shows it.
        HudRun run(gameRunFixture()
                       .with("level", kGameRunPlayerLevel, levelFile(playerLevel()))
                       .without(kGameRunPlayerIcon)
                       .with("hud", kGameRunPlayerIcon, pictureFile(solidPicture(200, 200, kGameRunPlayerIconColour))),
                   kGameRunPlayerLevel);
        // The update comes before the case's change, so it cannot answer or clear the panel, and
        // the draw sees the state exactly as set.
        run.run(1);
        c.set(*run.session);
        draw(*run.session);
        vorel::render::waitForGpu();
        const std::vector<std::uint8_t> pixels = vorel::render::readWindowPixels(w, h);
        // Four bytes a pixel, row after row: in a window 400 wide, row 10 and column 5 start at
        // (10 * 400 + 5) * 4 = 16020. The casts widen before the multiplication, and at() throws
        // on an index past the end.
        const std::size_t at = (static_cast<std::size_t>(row) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
        const Rgba seen{pixels.at(at), pixels.at(at + 1), pixels.at(at + 2), pixels.at(at + 3)};
        // The icon's colour must match exactly when the disc is shown. When it is suppressed, any
        // other colour passes, since what lies there instead is not the point.
        EXPECT_EQ(seen == kGameRunPlayerIconColour, c.shown)
            << int(seen.r) << " " << int(seen.g) << " " << int(seen.b) << " " << int(seen.a);
    }
}

}  // namespace

namespace {

TEST_F(SessionOverlayDraw, TheScriptsTextBoxesTakeTheirTextsFromTheirOwnTables) {
    HudRun run(gameRunFixture(), kGameRunLevel);
    game_level::LevelSession& s = *run.session;
    using vorel::runtime::ScriptTextState;
    // All text cases use the same key, so the words drawn prove which table was read: the game
    // texts give kGameRunDialogText and the hint texts kGameRunHintText. For headings the second
    // flag makes that choice, and the last number is the alpha, 0.5 in one case so that a fixed
    // full alpha would be noticed.
    const struct {
        const char* what;
        std::function<void(ScriptTextState&)> set;
        std::function<void(Canvas& top, Canvas& bottom)> expect;
    } cases[] = {
        {"the dialog background", [](ScriptTextState& t) { t.backgroundFade.alpha = 1; },
         [&](Canvas&, Canvas& bottom) { vorel::frontend::drawDialogueBackground(bottom, s.resources, 1); }},
        {"the level heading from the game texts",
         [](ScriptTextState& t) { t.heading = {true, false, kGameRunDialogKey, 0, 1}; },
         [&](Canvas&, Canvas& bottom) { vorel::frontend::drawHeadingBox(bottom, s.resources, kGameRunDialogText, 1); }},
        {"an intro heading from the hint texts",
         [](ScriptTextState& t) { t.heading = {true, true, kGameRunDialogKey, 0, 0.5f}; },
         [&](Canvas&, Canvas& bottom) { vorel::frontend::drawHeadingBox(bottom, s.resources, kGameRunHintText, 0.5f); }},
        {"the tip page",
         [](ScriptTextState& t) {
             t.tip.active = true;
             t.tip.textKey = kGameRunDialogKey;
             t.tip.alpha = 1;
         },
         [&](Canvas&, Canvas& bottom) { vorel::frontend::drawTipPage(bottom, s.resources, kGameRunHintText, 1); }},
        {"a dialogue line",
         [](ScriptTextState& t) {
             // Unlike the other boxes here, the dialogue line goes to the top screen, so the
             // bottom one must stay black.
             t.dialogue.active = true;
             t.dialogue.textKey = kGameRunDialogKey;
             t.dialogue.alpha = 1;
         },
         [&](Canvas& top, Canvas&) { vorel::frontend::drawDialogueBox(top, s.resources, 0, kGameRunHintText, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The session is shared by all cases, so the text state starts afresh each time and only
        // the box under test is active.
        s.runner.textState = ScriptTextState{};
        c.set(s.runner.textState);
        draw(s);
        Canvas top = blankCanvas();
        Canvas bottom(320, 240);
        bottom.clear(0, 0, 0);
        // Draws the expected box with the same frontend functions the game has, onto what the
        // screens hold without any box. The test therefore checks the choice of function, text,
        // screen and alpha, not how a box looks.
        c.expect(top, bottom);
        EXPECT_EQ(s.topCanvas.pixels, top.pixels);
        EXPECT_EQ(s.bottomCanvas.pixels, bottom.pixels);
        // Something was drawn: the case does not pass on two empty screens.
        EXPECT_TRUE(top.pixels != blankCanvas().pixels || bottom.pixels != Canvas(320, 240).pixels);
    }
}

}  // namespace

namespace {

TEST(SessionMapMarkers, TheMarkerAnimationsRunOnlyWhenTheLevelHasAMap) {
    REQUIRE_GL();
    for (const bool map : {false, true}) {
        SCOPED_TRACE(map);
        GameRunFixture fixture = gameRunFixture().with("level", kGameRunPlayerLevel, levelFile(playerLevel()));
        if (map) {
            // The sixteen numbers form the 4 by 4 identity matrix, which reads the same by rows or
            // by columns.
            fixture.withPlayerLevelMap({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        }
        HudRun run(fixture, kGameRunPlayerLevel);
        // Confirms that the two fixtures really differ in the map before the clock is judged by
        // it.
        EXPECT_EQ(run.session->minimap.present, map);
        run.run(3);
        // The rings' shared clock moves one update's length each update.
        EXPECT_NEAR(run.session->mapMarkers.ringTime, map ? 3 * kDt : 0.0f, 1e-5f);
    }
}

}  // namespace
