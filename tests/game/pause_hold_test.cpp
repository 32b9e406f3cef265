// The pause menu over a level session built in-process: when it opens, what runs while it
// shows, the settings window over it, saving the options and closing it again.
#include "game/session/level_session.hpp"

#include "tests/support/bitmap_reader.hpp"
#include "tests/support/controls_writer.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/pause_menu_fixture.hpp"
#include "tests/support/process.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include "save/save_writer.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <memory>
#include <set>
#include <string>

namespace {

using namespace vorel::testsupport;
using vorel::frontend::PausePage;
using vorel::runtime::PadState;

// The level run's data with the pause menu's. Where both hold an entry the level run's is
// kept, but for the levels table, which names the award viewer's pictures.
GameRunFixture pauseGameFixture() {
    GameRunFixture fixture = gameRunFixture();
    std::set<std::string> names;
    for (const auto& part : fixture.parts) {
        for (const auto& entry : part.second) names.insert(entry.first);
    }
    for (const auto& [name, bytes] : pauseMenuFixture().entries) {
        if (name == "tables/tableslevels.bxls") fixture.without(name);
        if (names.count(name) == 0 || name == "tables/tableslevels.bxls") fixture.with("menu", name, bytes);
    }
    return fixture;
}

PadState buttons(std::uint32_t bits) {
    PadState pad;
    pad.buttons = bits;
    return pad;
}

class PauseHold : public ::testing::Test {
public:
    void SetUp() override {
        std::string why;
        if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
        testing::internal::CaptureStdout();
        session = std::make_unique<game_level::LevelSession>(shared);
        testing::internal::GetCapturedStdout();
        progress.writer = vorel::save::SaveRequestWriter();  // no save path: writing disabled
    }

    // One update with the pad; its report lines.
    std::string step(const PadState& pad = {}) {
        testing::internal::CaptureStdout();
        session->advance(pad);
        return testing::internal::GetCapturedStdout();
    }
    // A press and its release, two updates; the lines of both.
    std::string press(std::uint32_t bits) { return step(buttons(bits)) + step(); }
    // Empty updates until the condition holds (at most three seconds); their lines.
    std::string runUntil(const std::function<bool()>& done) {
        std::string lines;
        for (int i = 0; i < 90 && !done(); ++i) lines += step();
        EXPECT_TRUE(done()) << "condition never held";
        return lines;
    }
    std::uint32_t playTicks() const {
        const std::vector<std::uint8_t>& image = session->runner.progress.image;
        return vorel::save::playTicks({image.data(), image.size()});
    }

    FixtureArchive files{pauseGameFixture().writer()};
    SessionInputs inputs{files.archive()};
    TempDir& dir = inputs.dir;
    game_options::Options& options = inputs.options;
    game_save::Progress& progress = inputs.progress;
    game_level::Shared& shared = inputs.shared;
    std::unique_ptr<game_level::LevelSession> session;
};

TEST_F(PauseHold, StartPausesOneUpdateLaterAndTheMenuHoldsTheLevel) {
    // The update that sees Start runs the level as usual.
    EXPECT_EQ(step(buttons(vorel::runtime::kButtonStart)), "");
    EXPECT_EQ(session->updateCount(), 1u);
    EXPECT_EQ(session->pausePage(), 0);
    EXPECT_FALSE(session->screenOpen());
    const double levelTime = session->levelTime;
    const std::uint32_t ticks = playTicks();
    EXPECT_EQ(step(), "pause menu opened at update 1\n");
    EXPECT_TRUE(session->screenOpen());
    // The menu's first update builds its round-menu page; from then on Escape means B.
    EXPECT_EQ(step(), "");
    EXPECT_EQ(session->pausePage(), 1);
    // The fixture's level sets no mission title, so the ticker is empty.
    EXPECT_EQ(session->pauseMenu->ticker, "");

    // Paused: the update count and the play time go on, the level does not.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(step(), "");
    EXPECT_EQ(session->updateCount(), 7u);
    EXPECT_EQ(playTicks(), ticks + 5);
    EXPECT_DOUBLE_EQ(session->levelTime, levelTime);

    // The settings window over the menu: updates still count (a scripted run must end), the
    // play time stands still and the menu does not move.
    session->pauseSettings.menu->open();
    ASSERT_TRUE(session->pauseSettings.menu->isOpen());
    const float openTime = session->pauseMenu->openTime;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(step(buttons(i == 1 ? vorel::runtime::kButtonStart : 0)), "");
    EXPECT_EQ(session->updateCount(), 10u);
    EXPECT_EQ(session->updatesThisSecond, 10u);
    EXPECT_EQ(playTicks(), ticks + 5);
    EXPECT_FLOAT_EQ(session->pauseMenu->openTime, openTime);
    EXPECT_FALSE(session->pauseMenu->closing);
    EXPECT_EQ(session->pausePage(), 1);
}

TEST_F(PauseHold, OptionsSavedWithoutAWriterAndResumeReportsThePlayTime) {
    step(buttons(vorel::runtime::kButtonStart));
    step();
    vorel::frontend::PauseMenu* menu = session->pauseMenu.get();
    runUntil([&] { return menu->roundMenu.state == vorel::frontend::RoundMenuState::Open; });
    // Right to Options, A; then right twice to the camera row, A to invert it, B to leave.
    press(vorel::runtime::kButtonRight);
    runUntil([&] { return menu->roundMenu.moving == 0; });
    ASSERT_EQ(menu->roundMenu.current, 1);
    press(vorel::runtime::kButtonA);
    runUntil([&] { return menu->currentPage == PausePage::Options && !menu->pageEntered; });
    runUntil([&] { return menu->roundMenu.state == vorel::frontend::RoundMenuState::Open; });
    EXPECT_EQ(session->pausePage(), 2);
    for (int i = 0; i < 2; ++i) {
        press(vorel::runtime::kButtonRight);
        runUntil([&] { return menu->roundMenu.moving == 0; });
    }
    ASSERT_EQ(menu->roundMenu.current, 2);
    press(vorel::runtime::kButtonA);
    const std::uint32_t at = session->updateCount();
    EXPECT_EQ(step(buttons(vorel::runtime::kButtonB)),
              "pause menu: options saved (writing disabled), slot 0 sound volume 10, music volume 8, invert camera on "
              "at update " + std::to_string(at) + "\n");
    // The bound block is the record's own: the change is kept for the next session.
    ASSERT_EQ(progress.options.size(), 540u);
    EXPECT_EQ(progress.options[3] & 0x02, 0x02);
    runUntil([&] { return menu->currentPage == PausePage::Main && !menu->pageEntered; });

    // Start resumes once the menu has played its way out.
    step(buttons(vorel::runtime::kButtonStart));
    std::string lines;
    std::uint32_t closedAt = 0;
    for (int i = 0; i < 90 && !menu->finished; ++i) {
        closedAt = session->updateCount();
        lines += step();
    }
    ASSERT_TRUE(menu->finished);
    EXPECT_EQ(lines, "pause menu closed at update " + std::to_string(closedAt) + ", play ticks " +
                         std::to_string(playTicks()) + "\n");
    EXPECT_EQ(session->pausePage(), 0);
    EXPECT_FALSE(session->screenOpen());
    // The next update runs the level again; a later Start reopens the same menu.
    const double levelTime = session->levelTime;
    step(buttons(vorel::runtime::kButtonStart));
    EXPECT_GT(session->levelTime, levelTime);
    const std::uint32_t reopenAt = session->updateCount();
    EXPECT_EQ(step(), "pause menu opened at update " + std::to_string(reopenAt) + "\n");
    EXPECT_EQ(session->pauseMenu.get(), menu);
}

// With the menu on its round page: into Options, A on the camera row (toggling it), B to save
// and leave; what the B update printed and the update it ran as. The menu is back on its
// round page afterwards.
std::pair<std::string, std::uint32_t> saveOptionsThroughMenu(PauseHold& t) {
    vorel::frontend::PauseMenu* menu = t.session->pauseMenu.get();
    t.runUntil([&] { return menu->roundMenu.state == vorel::frontend::RoundMenuState::Open && menu->roundMenu.moving == 0; });
    for (int i = 0; i < 4 && menu->roundMenu.current != 1; ++i) {
        t.press(vorel::runtime::kButtonRight);
        t.runUntil([&] { return menu->roundMenu.moving == 0; });
    }
    EXPECT_EQ(menu->roundMenu.current, 1);
    t.press(vorel::runtime::kButtonA);
    t.runUntil([&] { return menu->currentPage == PausePage::Options && !menu->pageEntered; });
    t.runUntil([&] { return menu->roundMenu.state == vorel::frontend::RoundMenuState::Open; });
    for (int i = 0; i < 4 && menu->roundMenu.current != 2; ++i) {
        t.press(vorel::runtime::kButtonRight);
        t.runUntil([&] { return menu->roundMenu.moving == 0; });
    }
    EXPECT_EQ(menu->roundMenu.current, 2);
    t.press(vorel::runtime::kButtonA);
    const std::uint32_t at = t.session->updateCount();
    const std::string lines = t.step(buttons(vorel::runtime::kButtonB));
    t.runUntil([&] { return menu->currentPage == PausePage::Main && !menu->pageEntered; });
    return {lines, at};
}

TEST_F(PauseHold, OptionsThatCannotBeStoredAreReportedAndTheNextSaveTriesAgain) {
    // The record's writer aims at a folder; the bound block already holds sound volume 3.
    const std::string target = (dir.path() / "saved.dat").string();
    std::filesystem::create_directory(target);
    progress.writer = vorel::save::SaveRequestWriter(target, vorel::save::SaveImage(), 0, std::nullopt);
    ASSERT_EQ(progress.options.size(), 540u);
    progress.options[4] = 3;
    step(buttons(vorel::runtime::kButtonStart));
    step();
    const auto [failed, at] = saveOptionsThroughMenu(*this);
    EXPECT_EQ(failed, "pause menu: options not written to " + target + ": cannot replace " + target +
                          ": Is a directory, slot 0 sound volume 3, music volume 8, invert camera on at update " +
                          std::to_string(at) + "\n");
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_EQ(progress.writer.stores(), 0u);
    EXPECT_EQ(session->pausePage(), 1);  // the menu goes on

    std::filesystem::remove(target);
    const auto [saved, again] = saveOptionsThroughMenu(*this);
    EXPECT_EQ(saved, "pause menu: options saved to " + target +
                         ", slot 0 sound volume 3, music volume 8, invert camera off at update " +
                         std::to_string(again) + "\n");

    // Back in the level, a save request keeps the volume the menu saved.
    step(buttons(vorel::runtime::kButtonStart));
    runUntil([&] { return session->pauseMenu->finished; });
    step();
    ++session->runner.progress.saveRequests;
    EXPECT_EQ(step(), "save: request 2 written to " + target + "\n");
    const vorel::save::LoadedSave stored = vorel::save::load(target);
    ASSERT_TRUE(stored.image);
    EXPECT_EQ(stored.image->options()[4], 3);
}

// An unreadable file in the save's place: the options save moves it aside before writing,
// and the line saying where comes with that save, not with some later level save.
TEST_F(PauseHold, AFileTheOptionsSaveMovesAsideIsReportedAtOnce) {
    const Bytes unreadable(vorel::save::kSaveFileSize, 0);
    const std::string target = dir.write("saved.dat", unreadable);
    progress.writer = vorel::save::SaveRequestWriter(target, vorel::save::SaveImage(), 0, std::nullopt);
    step(buttons(vorel::runtime::kButtonStart));
    step();
    const auto [lines, at] = saveOptionsThroughMenu(*this);
    const std::string kept = "save: not a valid save file: " + target + ", kept as " + target + ".unreadable\n";
    EXPECT_EQ(lines.rfind(kept + "pause menu: options saved to " + target + ", slot 0 ", 0), 0u) << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
    EXPECT_EQ(readFileBytes(target + ".unreadable"), unreadable);
    EXPECT_EQ(vorel::save::load(target).status, vorel::save::kSaveValid);

    // The level's next save has nothing more to say about it.
    step(buttons(vorel::runtime::kButtonStart));
    runUntil([&] { return session->pauseMenu->finished; });
    step();
    ++session->runner.progress.saveRequests;
    EXPECT_EQ(step(), "save: request 2 written to " + target + "\n");
}

TEST_F(PauseHold, CreditsAndExitReportThatTheyDoNothing) {
    step(buttons(vorel::runtime::kButtonStart));
    step();
    vorel::frontend::PauseMenu* menu = session->pauseMenu.get();
    runUntil([&] { return menu->roundMenu.state == vorel::frontend::RoundMenuState::Open; });
    const char* names[] = {"Credits", "Exit"};
    for (int i = 0; i < 3; ++i) {
        press(vorel::runtime::kButtonRight);
        runUntil([&] { return menu->roundMenu.moving == 0; });
        if (i == 0) continue;
        const std::uint32_t at = session->updateCount();
        EXPECT_EQ(step(buttons(vorel::runtime::kButtonA)),
                  std::string("pause menu: ") + names[i - 1] + " has no effect at update " + std::to_string(at) + "\n");
        step();
    }
}

TEST_F(PauseHold, AStartPressInACutsceneOrBeforeTheAwardViewerPausesNothing) {
    // A cutscene is playing: Start is the cutscene's, not the pause menu's.
    session->runner.cutscenes.playing.emplace();
    step(buttons(vorel::runtime::kButtonStart));
    EXPECT_FALSE(session->pauseRequested);
    session->runner.cutscenes.playing.reset();
    step();
    // Start asks for the menu, but a script's award viewer in the next update cancels it.
    step(buttons(vorel::runtime::kButtonStart));
    EXPECT_TRUE(session->pauseRequested);
    session->runner.awardViewerNative();
    const std::uint32_t at = session->updateCount();
    const std::string lines = step();
    EXPECT_EQ(lines.rfind("award viewer opened at update " + std::to_string(at) + ", bronze ", 0), 0u) << lines;
    EXPECT_FALSE(session->pauseRequested);
    EXPECT_EQ(session->pauseMenu, nullptr);
    EXPECT_TRUE(session->screenOpen());
    EXPECT_EQ(session->pausePage(), 0);
    // B leaves the viewer; the update it ends in reports it.
    const double levelTime = session->levelTime;
    runUntil([&] { return session->awardViewer->roundMenu.state == vorel::frontend::RoundMenuState::Open; });
    step(buttons(vorel::runtime::kButtonB));
    const std::string closed = runUntil([&] { return session->awardViewer->finished; });
    EXPECT_NE(closed.find("award viewer closed at update "), std::string::npos) << closed;
    EXPECT_FALSE(session->screenOpen());
    EXPECT_DOUBLE_EQ(session->levelTime, levelTime);
}

TEST(AwardViewerRun, AStartupScriptOpensItOverABlackWindow) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0) GTEST_SKIP() << "no display to open the game's window on";
    TempDir dir;
    GameRunFixture fixture = pauseGameFixture();
    vorel::assets::Level level = gameRunLevel();
    for (vorel::assets::LevelScript& script : level.scripts) {
        if (script.nameHash == vorel::assets::nameHash("startup")) {
            script.calls.insert(script.calls.begin(), vorel::assets::ScriptCall{"awardviewer", {}});
        }
    }
    fixture.with("level", kGameRunLevel, levelFile(level));
    const auto [qar, csv] = fixture.writer().writeTo((dir.path() / "a").string());
    const std::string controls = dir.write("controls.cfg", controlsText({{"Up", "key", "W", "hold", ""}}));
    const std::string shot = (dir.path() / "out.bmp").string();
    RunSettings settings;
    settings.limitSeconds = 60;
    settings.environment = {{"VOREL_HIDDEN_WINDOW", std::string("1")},
                            {"SDL_AUDIODRIVER", std::string("dummy")},
                            {"APPDATA", (dir.path() / "user").string()}};
    const char* asan = std::getenv("ASAN_OPTIONS");
    settings.environment.emplace_back("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0");
    const ProgramResult result =
        runProgram(VOREL_GAME, {"--qar", qar, "--names", csv, "--config", controls, "--level", kGameRunLevel,
                                "--window", "400x480", "--screenshot", shot, "--frames", "3"},
                   settings);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The startup script ran at load, so the first update opens the viewer; a new game has
    // collected nothing yet.
    const std::regex opened("award viewer opened at update 0, bronze 0/[0-9]+, silver 0/[0-9]+, gold 0/[0-9]+\\n");
    std::smatch match;
    EXPECT_TRUE(std::regex_search(result.out, match, opened)) << result.out;
    EXPECT_NE(result.out.find("saved " + shot + " after 3 update(s)"), std::string::npos) << result.out;
    // No 3D view behind the menu: the level's background colour shows nowhere in the top
    // screen, the viewer's own top picture does.
    const Bitmap image = readBitmap(shot);
    int background = 0;
    int awardTop = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 400; ++x) {
            const std::array<int, 3> bgr = image.bgr(x, y);
            if (bgr == std::array<int, 3>{kGameRunBackground[2], kGameRunBackground[1], kGameRunBackground[0]}) ++background;
            if (bgr == std::array<int, 3>{pausecolour::kAwardTop.b, pausecolour::kAwardTop.g, pausecolour::kAwardTop.r}) ++awardTop;
        }
    }
    EXPECT_EQ(background, 0);
    EXPECT_GT(awardTop, 0);
}

}  // namespace
