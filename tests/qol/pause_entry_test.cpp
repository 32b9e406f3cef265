/*
 * Checks the settings entry that is added to the pause menu. withPauseEntry adds the entry to the
 * menu's setup and ties it to a PauseSettings; once the entry is chosen, pauseEntryHolds reports
 * true until the settings menu closes. While it is open, presses go to it through
 * pauseEntryConsumes. The tests run a real PauseMenu on fixture data, so it must be updated until
 * its round menu is open before anything can be chosen.
 */
#include "qol/draw/pause_entry.hpp"

#include "tests/frontend/front_end_harness.hpp"
#include "tests/support/menu_ports.hpp"
#include "tests/support/pause_menu_fixture.hpp"
#include "tests/support/qol_settings.hpp"

#include <gtest/gtest.h>

namespace vorel::testsupport {
namespace {

using frontend::PauseInput;
using frontend::PauseMenu;
using frontend::RoundMenuState;
using frontend::testing::FrontData;

constexpr float kDt = 1.0f / 30.0f;

// Without a game the factory stays empty, which is how the tests get a Game tab with no game
// options.
qol::StoresPorts ports(bool withGame) {
    qol::StoresPorts p;
    p.settingsPath = "unused-qol.cfg";
    p.desktop = {1280, 720};
    if (withGame) p.makeGamePort = [] { return std::make_unique<FakeGamePort>(); };
    return p;
}

// A pause menu built with the entry, opened on its round-menu page with the entry selected.
struct PausedLevel {
    // The pause menu is built from the data and the settings, so it is declared last and destroyed
    // first.
    ActiveSettingsReset reset;
    FrontData data{pauseMenuFixture()};
    qol::PauseSettings settings;
    std::unique_ptr<PauseMenu> menu;

    explicit PausedLevel(bool withGame) {
        frontend::PauseMenuSetup setup =
            frontend::pauseMenuSetup(data.resources(), "localisation/gametext_uk.loc", "localisation/systemtext_uk.loc");
        setup = qol::withPauseEntry(std::move(setup), settings, data.resources(), ports(withGame));
        menu = std::make_unique<PauseMenu>(setup);
        // Set before open, so that the round menu comes up with the added entry selected; the
        // first test asserts its text.
        menu->lastItem = 4;
        menu->open();
        // At most 60 updates, two seconds of menu time, so a menu that never opens fails the test
        // instead of hanging it.
        for (int i = 0; i < 60 && menu->roundMenu.state != RoundMenuState::Open; ++i) menu->update(kDt, {});
    }

    // One update with the A button down. It acts on the selected entry, so the round menu must be
    // open already.
    void chooseEntry() {
        PauseInput a;
        a.a = true;
        menu->update(kDt, a);
    }
};

// An extra that is already there keeps its place, and the new entry goes behind it.
TEST(PauseEntry, SetupGainsTheEntryAfterAnyThere) {
    frontend::PauseMenuSetup setup;
    setup.extras.push_back({"Other", "other.png"});
    qol::addPauseEntry(setup);
    ASSERT_EQ(setup.extras.size(), 2u);
    EXPECT_EQ(setup.extras[1].text, "PC Settings");
    EXPECT_EQ(setup.extras[1].picture, "UI_StatusScreen_Options.png");
}

TEST(PauseEntry, ChoosingTheEntryOpensTheMenuWhichHoldsThePauseUntilItCloses) {
    PausedLevel level(true);
    ASSERT_EQ(level.menu->roundMenu.currentText, "PC Settings");
    EXPECT_FALSE(qol::pauseEntryHolds(level.settings, *level.menu));
    level.chooseEntry();
    EXPECT_TRUE(qol::pauseEntryHolds(level.settings, *level.menu));
    // The lines below use the open menu, so the test stops here if choosing did not open it.
    ASSERT_TRUE(level.settings.menu->isOpen());
    EXPECT_EQ(level.settings.menu->menu()->tabTitles(),
              (std::vector<std::string>{"Game", "Display", "Quality of life"}));
    EXPECT_EQ(level.settings.menu->menu()->screen().rows.size(), 6u);  // the game options
    EXPECT_TRUE(qol::pauseEntryHolds(level.settings, *level.menu));
    // Kept to compare addresses after the second opening.
    qol::UiMenuWindow* window = &level.settings.menu->window();
    // Presses go to the menu, releases on to the game.
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.keysym.sym = SDLK_DOWN;
    // A copy that differs only in its type, so the different answers below come from press against
    // release.
    SDL_Event up = down;
    up.type = SDL_KEYUP;
    EXPECT_TRUE(qol::pauseEntryConsumes(level.settings, down, nullptr));
    EXPECT_FALSE(qol::pauseEntryConsumes(level.settings, up, nullptr));
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    EXPECT_TRUE(level.settings.menu->consumeOpen(escape, 1280, 720));
    // Escape closed the settings menu, and with that the hold on the pause ends at once.
    EXPECT_FALSE(qol::pauseEntryHolds(level.settings, *level.menu));
    // Open, close, open: the same window and stores.
    level.chooseEntry();
    EXPECT_TRUE(qol::pauseEntryHolds(level.settings, *level.menu));
    // The same address shows that reopening reuses the window and does not build another.
    EXPECT_EQ(&level.settings.menu->window(), window);
}

TEST(PauseEntry, WithoutAGamePortTheGameTabOffersOnlyQuit) {
    PausedLevel level(false);
    level.chooseEntry();
    ASSERT_TRUE(qol::pauseEntryHolds(level.settings, *level.menu));
    const auto& screen = level.settings.menu->menu()->screen();
    EXPECT_EQ(screen.tabs[0], "Game");
    // Asserted before rows[0] is read, which would be out of range in an empty list.
    ASSERT_EQ(screen.rows.size(), 1u);
    EXPECT_EQ(screen.rows[0].label, "Quit game");
}

// Covers two states: settings that were never tied to a menu, and settings that are tied but whose
// entry has not been chosen. The hooks must leave the game's input and frame alone in both.
TEST(PauseEntry, UnboundHooksDoNothing) {
    qol::PauseSettings none;
    FrontData data{pauseMenuFixture()};
    PauseMenu menu(frontend::pauseMenuSetup(data.resources(), "localisation/gametext_uk.loc",
                                            "localisation/systemtext_uk.loc"));
    EXPECT_FALSE(qol::pauseEntryHolds(none, menu));
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    EXPECT_FALSE(qol::pauseEntryConsumes(none, key, nullptr));
    EXPECT_FALSE(qol::pauseEntryPresented(none, 64, 64));
    PausedLevel closed(true);
    EXPECT_FALSE(qol::pauseEntryConsumes(closed.settings, key, nullptr));
    EXPECT_FALSE(qol::pauseEntryPresented(closed.settings, 64, 64));
}

}  // namespace
}  // namespace vorel::testsupport
