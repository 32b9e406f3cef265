/*
 * Drives the pause menu through button and touch sequences on fixture layouts and texts, then
 * checks its page state, its queued results and a few drawn pixels. The Menu helper owns the
 * resources, the setup and the menu; step runs one update and drains its sounds, while runUntil
 * repeats empty updates until a transition is over. The ways into the pages build on each other:
 * openAtMain leads to toOptions, which leads to toLanguages. Results such as gains and save
 * requests are emptied by taking them, so a test first drains what the way in left behind when it
 * wants its own result alone.
 */
#include "frontend/pause_menu.hpp"

#include "tests/frontend/front_end_harness.hpp"
#include "tests/support/pause_menu_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vorel::frontend {
namespace {

using testing::FrontData;

// One update lasts a thirtieth of a second, so 30 updates make one second and the 60 tries in
// runUntil make the two seconds it allows.
constexpr float kDt = 1.0f / 30.0f;

// The members are declared in the order they are needed: data feeds the setup and the setup feeds
// the menu. Destruction runs the other way, so the menu goes before the resources its setup was
// read from.
struct Menu {
    Menu() : data(testsupport::pauseMenuFixture()) {
        setup = pauseMenuSetup(data.resources(), "localisation/gametext_uk.loc", "localisation/systemtext_uk.loc");
        menu = std::make_unique<PauseMenu>(setup);
    }
    // The result holds the sounds queued since the last take. Calling menu->update directly would
    // leave its sounds to turn up in the next step's result.
    std::vector<int> step(const PauseInput& in = {}) {
        menu->update(kDt, in);
        return menu->takeSounds();
    }
    // Runs empty updates until the condition holds (at most two seconds).
    template <typename F>
    void runUntil(F done) {
        // The condition is asked once per update: it may take a queue.
        bool held = done();
        // A condition that already holds costs no update. The bound turns a transition that does
        // not end into a failure instead of a hang.
        for (int i = 0; i < 60 && !held; ++i) {
            step();
            held = done();
        }
        // A fatal assertion returns from this function only, not from the test that called it, so
        // the test carries on with the menu in whatever state it reached.
        ASSERT_TRUE(held) << "condition never held";
    }
    void openAtMain() {
        menu->open();
        step();  // builds the round-menu page
        runUntil([&] { return menu->roundMenu.state == RoundMenuState::Open; });
    }
    void toOptions() {
        openAtMain();
        // This relies on the ring opening on item 0, from where one press lands on item 1. A test
        // that sets lastItem to something else cannot use this way in.
        step(right());  // Options
        step(pressA());
        // The page changes while pageEntered is still set, and presses are ignored on a page that
        // was just built. Both the flag and the ring's opening are therefore waited out before a
        // test presses anything.
        runUntil([&] { return menu->currentPage == PausePage::Options && !menu->pageEntered; });
        runUntil([&] { return menu->roundMenu.state == RoundMenuState::Open; });
    }
    // Turns the round menu one row per press and waits until each turn has settled.
    void turn(const PauseInput& press, int rows = 1) {
        // The press lasts a single update and the rest of the turn runs on empty input. The sounds
        // of these steps are dropped, but gains stay queued until a test takes them.
        for (int i = 0; i < rows; ++i) {
            step(press);
            runUntil([&] { return menu->roundMenu.moving == 0; });
        }
    }
    static PauseInput pressA() {
        PauseInput in;
        in.a = true;
        return in;
    }
    static PauseInput pressB() {
        PauseInput in;
        in.b = true;
        return in;
    }
    static PauseInput right() {
        PauseInput in;
        in.right = true;
        return in;
    }
    FrontData data;
    PauseMenuSetup setup;
    std::unique_ptr<PauseMenu> menu;
};

TEST(PauseMenu, SetupReadsLayoutsAndTexts) {
    Menu m;
    EXPECT_FLOAT_EQ(m.setup.topOnLength, testsupport::kFixtureTopOn);
    EXPECT_FLOAT_EQ(m.setup.topOffLength, testsupport::kFixtureTopOff);
    EXPECT_FLOAT_EQ(m.setup.backOnLength, 0.2f);
    EXPECT_FLOAT_EQ(m.setup.backOffLength, 0.15f);
    EXPECT_FLOAT_EQ(m.setup.roundTimings.transitionOnRound, testsupport::kFixtureRingOn);
    EXPECT_FLOAT_EQ(m.setup.gridTimings.blockbusterOn, testsupport::kFixtureBlockbusterOn);
    // Index 1 is the middle button, with x first and y second. The bottom screen test samples a
    // pixel at this same point.
    EXPECT_FLOAT_EQ(m.setup.buttonCentres[1][0], testsupport::kFixtureRingMiddleX);
    EXPECT_FLOAT_EQ(m.setup.buttonCentres[1][1], testsupport::kFixtureRingY);
    EXPECT_EQ(m.setup.texts.items[0], "Resume");
    EXPECT_EQ(m.setup.texts.items[3], "Exit");
    EXPECT_EQ(m.setup.texts.backLabel, "Back");
    EXPECT_EQ(m.setup.texts.optionsSubtitle, "Options");
    EXPECT_EQ(m.setup.texts.options.languageLabel, "Language");
    // By language id: 6 Dutch, 7 Danish, 8 Portuguese, 9 Russian.
    const std::array<std::string, 9> names{"English", "French", "Italian", "German", "Spanish",
                                           "Dutch",   "Danish", "Portuguese", "Russian"};
    EXPECT_EQ(m.setup.texts.languageNames, names);
    EXPECT_TRUE(m.setup.extras.empty());
}

TEST(PauseMenu, FirstUpdateBuildsTheMainPage) {
    Menu m;
    // open() alone leaves currentPage at Closed; the update after it builds the page. A is sent in
    // that update and in the next one, and if either press got through it would choose Resume and
    // close the menu.
    m.menu->open();
    EXPECT_EQ(m.menu->currentPage, PausePage::Closed);
    // A held over from before the opening does not reach the page.
    m.step(Menu::pressA());
    EXPECT_EQ(m.menu->currentPage, PausePage::Main);
    EXPECT_TRUE(m.menu->pageEntered);
    EXPECT_EQ(m.menu->roundMenu.state, RoundMenuState::Opening);
    ASSERT_EQ(m.menu->roundMenu.items.size(), 4u);
    EXPECT_EQ(m.menu->roundMenu.items[0].picture, "UI_StatusScreen_Resume.png");
    EXPECT_EQ(m.menu->roundMenu.subtitle, "Main menu");
    EXPECT_EQ(m.menu->roundMenu.title, "Paused");
    EXPECT_TRUE(m.menu->back.shown && m.menu->select.shown);
    m.step(Menu::pressA());  // ignored: the page was just built
    EXPECT_FALSE(m.menu->closing);
}

TEST(PauseMenu, BOnTheRingClosesWithTwoBackSounds) {
    Menu m;
    m.openAtMain();
    // B on the main ring queues sound 17 twice in one update, whereas B on the languages grid
    // queues it once.
    EXPECT_EQ(m.step(Menu::pressB()), (std::vector<int>{17, 17}));
    EXPECT_TRUE(m.menu->closing);
    m.runUntil([&] { return m.menu->finished; });
    EXPECT_GE(m.menu->closeTime, m.setup.topOffLength);
    EXPECT_EQ(m.menu->roundMenu.state, RoundMenuState::Closed);
}

TEST(PauseMenu, CreditsAndExitAreQueuedUnported) {
    Menu m;
    m.openAtMain();
    m.turn(Menu::right(), 2);
    ASSERT_EQ(m.menu->roundMenu.current, 2);
    EXPECT_EQ(m.step(Menu::pressA()), std::vector<int>{20});
    // The second press shows that the first left the menu open with the item still selectable. The
    // queue keeps an entry for each press without merging repeats, hence {2, 2}, and the first
    // take empties it.
    m.step(Menu::pressA());
    EXPECT_EQ(m.menu->takeUnported(), (std::vector<int>{2, 2}));
    EXPECT_TRUE(m.menu->takeUnported().empty());
    EXPECT_FALSE(m.menu->closing);
    EXPECT_EQ(m.menu->lastItem, 2);
}

TEST(PauseMenu, ExtraEntriesAreReportedByIndex) {
    Menu m;
    // The helper has already built a menu without the extra, so the extra goes into the setup
    // first and a new menu is built from it.
    m.setup.extras.push_back({"Settings", "UI_StatusScreen_Options.png"});
    m.menu = std::make_unique<PauseMenu>(m.setup);
    // The four fixed items take places 0 to 3, so the first extra sits at place 4 and is reported
    // as extra 0. Setting lastItem to 4 opens the ring on it without turning.
    m.menu->lastItem = 4;
    m.openAtMain();
    ASSERT_EQ(m.menu->roundMenu.items.size(), 5u);
    EXPECT_EQ(m.menu->roundMenu.currentText, "Settings");
    m.step(Menu::pressA());
    EXPECT_EQ(m.menu->takeExtraChosen(), std::vector<std::size_t>{0});
    EXPECT_FALSE(m.menu->closing);
}

TEST(PauseMenu, UnboundCaptionsUseTheMenusOwnOptions) {
    Menu m;
    m.toOptions();
    ASSERT_EQ(m.menu->roundMenu.items.size(), 4u);
    EXPECT_EQ(m.menu->roundMenu.items[0].text, "Sound: 10");
    EXPECT_EQ(m.menu->roundMenu.items[1].text, "Music: 8");
    EXPECT_EQ(m.menu->roundMenu.items[2].text, "Invert camera: Off");
    EXPECT_EQ(m.menu->roundMenu.items[3].text, "Language");
    EXPECT_EQ(m.menu->roundMenu.subtitle, "Options");
    // No slot in the menu's own block: a step changes only its own volumes.
    PauseInput down;
    down.down = true;
    EXPECT_EQ(m.step(down), std::vector<int>{18});
    EXPECT_EQ(m.menu->ownVolumes.sound, 9);
    EXPECT_EQ(m.menu->ownOptions[4], 10);
    EXPECT_EQ(m.menu->roundMenu.items[0].text, "Sound: 9");
    // The gain is the volume divided by ten, so 9 becomes 0.9. After the take the pair is empty
    // until another change queues something.
    const auto gains = m.menu->takeGains();
    ASSERT_TRUE(gains.first);
    EXPECT_FLOAT_EQ(*gains.first, 0.9f);
    const auto again = m.menu->takeGains();
    EXPECT_FALSE(again.first || again.second);
}

TEST(PauseMenu, LeftOrRightRestoresTheSoundVolumeOnEveryPage) {
    Menu m;
    std::array<std::uint8_t, 540> options{};
    // The slot in options[2] picks the volume bytes: sound at 4 + slot and music at 6 + slot. Slot
    // 1 therefore uses options[5] and options[7].
    options[2] = 1;  // slot 1
    options[5] = 6;
    options[7] = 3;
    runtime::OptionVolumes volumes{6, 3};
    m.menu->bindOptions(options.data(), &volumes, 1);
    m.toOptions();
    // The right press on the way to the options page has already queued a gain, which is dropped
    // here.
    m.menu->takeGains();
    m.turn(Menu::right());  // to the music row
    PauseInput up;
    up.up = true;
    // Raising the music from 3 to 4 stores the 4 and also puts it into the live sound volume, so
    // the change can be heard. The next left or right press brings the sound back to 6 and queues
    // 6 / 10 = 0.6.
    m.step(up);
    EXPECT_EQ(options[7], 4);
    EXPECT_EQ(volumes.sound, 4);  // the preview
    m.menu->takeGains();
    m.step(Menu::right());
    EXPECT_EQ(volumes.sound, 6);
    const auto gains = m.menu->takeGains();
    ASSERT_TRUE(gains.first);
    EXPECT_FLOAT_EQ(*gains.first, 0.6f);
    // Even on the main page and with nothing to restore a gain is queued.
    Menu n;
    n.openAtMain();
    n.menu->takeGains();
    PauseInput left;
    left.left = true;
    n.step(left);
    const auto own = n.menu->takeGains();
    ASSERT_TRUE(own.first);
    EXPECT_FLOAT_EQ(*own.first, 1.0f);
}

TEST(PauseMenu, InvertWithAThenBStoresAndReturns) {
    Menu m;
    m.toOptions();
    m.turn(Menu::right(), 2);
    ASSERT_EQ(m.menu->roundMenu.current, 2);
    EXPECT_EQ(m.step(Menu::pressA()), std::vector<int>{20});
    EXPECT_EQ(m.menu->ownOptions[3], 0x23);
    EXPECT_EQ(m.menu->roundMenu.items[2].text, "Invert camera: On");
    // Leaving with a changed option raises one save request and hides the back prompt. The test
    // answers with saveDone() before it waits for the main page, and by then the changed flag has
    // been cleared.
    m.step(Menu::pressB());
    EXPECT_TRUE(m.menu->takeSaveRequest());
    EXPECT_FALSE(m.menu->takeSaveRequest());
    EXPECT_FALSE(m.menu->back.shown);
    m.menu->saveDone();
    m.runUntil([&] { return m.menu->currentPage == PausePage::Main; });
    EXPECT_FALSE(m.menu->optionsPage.changed);
}

TEST(PauseMenu, StartOnOptionsClosesWithoutStoring) {
    Menu m;
    std::array<std::uint8_t, 540> options{};
    // Slot 0 keeps sound in options[4] and music in options[6], both 5 here. Raising the music to
    // 6 makes volumes.sound read 6 until closing puts 5 back. Unlike B, Start queues no save and
    // leaves the changed flag set.
    options[2] = 0;
    options[4] = 5;
    options[6] = 5;
    runtime::OptionVolumes volumes{5, 5};
    m.menu->bindOptions(options.data(), &volumes, 1);
    m.toOptions();
    m.turn(Menu::right());
    PauseInput up;
    up.up = true;
    m.step(up);
    ASSERT_EQ(volumes.sound, 6);
    PauseInput start;
    start.start = true;
    m.step(start);
    EXPECT_TRUE(m.menu->closing);
    EXPECT_EQ(volumes.sound, 5);  // the leave request restored it
    m.runUntil([&] { return m.menu->finished; });
    EXPECT_FALSE(m.menu->takeSaveRequest());
    EXPECT_TRUE(m.menu->optionsPage.changed);
    // Start while closing is ignored and a finished menu does nothing.
    m.step(start);
    EXPECT_TRUE(m.menu->finished);
}

TEST(PauseMenu, FinishWaitsForTheTopTransition) {
    Menu m;
    m.setup.topOffLength = 1.0f;
    m.menu = std::make_unique<PauseMenu>(m.setup);
    m.openAtMain();
    m.step(Menu::pressA());  // Resume
    // The step with A already counts as one update. A second of closing takes about 30, so the
    // limit of 100 leaves room and still ends the loop if finished is not set.
    int updates = 1;
    while (!m.menu->finished && updates < 100) {
        m.step();
        ++updates;
    }
    EXPECT_EQ(m.menu->roundMenu.state, RoundMenuState::Closed);
    EXPECT_GE(m.menu->closeTime, 1.0f);
    // The limit is 1.05 seconds. Closing for 31 updates gives about 1.033 and passes, while 32
    // give about 1.067 and fail, so one extra update from rounding in the sum is accepted.
    EXPECT_LT(m.menu->closeTime, 1.0f + 1.5f * kDt);
}

// Opens the Languages page and returns once its grid is open.
void toLanguages(Menu& m) {
    m.toOptions();
    // The options ring has four rows, so three turns to the left are enough to reach row 3 from
    // whichever row it starts on.
    for (int i = 0; i < 3; ++i) {
        PauseInput left;
        left.left = true;
        m.turn(left);
        if (m.menu->roundMenu.current == 3) break;
    }
    ASSERT_EQ(m.menu->roundMenu.current, 3);
    m.step(Menu::pressA());
    m.runUntil([&] { return m.menu->currentPage == PausePage::Languages && !m.menu->pageEntered; });
    m.runUntil([&] { return m.menu->grid.state == runtime::ItemGridState::Open; });
}

PauseInput touch(float x, float y, bool down = true) {
    // With down set to false this is a lifted finger. Tests send it between two presses so that
    // the second one counts as a new touch.
    PauseInput in;
    in.touching = down;
    in.touchX = x;
    in.touchY = y;
    return in;
}

// The menu on its languages page, bound to options that hold language 1.
struct LanguagesMenu {
    Menu m;
    std::array<std::uint8_t, 540> options{};
    runtime::OptionVolumes volumes{10, 8};

    LanguagesMenu() {
        // The menu gets the addresses of options and volumes and later writes the chosen language
        // into options[1], so this object must stay where it was built while the menu runs.
        // Binding comes first so that the pages are opened on these values.
        options[1] = 1;
        options[2] = 0xFF;
        m.menu->bindOptions(options.data(), &volumes, 1);
        toLanguages(m);
    }
};

TEST(PauseMenu, LanguageChosenOnATileIsWrittenAfterTheGridCloses) {
    LanguagesMenu f;
    Menu& m = f.m;
    std::array<std::uint8_t, 540>& options = f.options;
    runtime::OptionVolumes& volumes = f.volumes;
    EXPECT_EQ(m.menu->grid.count, 9);
    EXPECT_EQ(m.menu->grid.items[5].text, "Danish");
    EXPECT_EQ(m.menu->grid.items[0].picture, "Sprites/UI_StatusScreen/Languages/UI_Language_UK.png");
    EXPECT_EQ(m.menu->roundMenu.subtitle, "Language");
    // Tile 5 (Danish, id 7): a touch selects it, a second touch chooses it.
    const float x = 44 + 56 * 0, y = 54 + 60 * 1;
    // Tiles lie 56 pixels apart across and 60 down, five to a row. Tile 5 therefore starts the
    // second row at (44, 114), while tile 3 is in the first row at (212, 54).
    EXPECT_EQ(m.step(touch(x, y)), std::vector<int>{18});
    m.step(touch(x, y, false));
    EXPECT_EQ(m.menu->grid.selected, 5);
    EXPECT_TRUE(m.menu->select.shown);
    EXPECT_EQ(m.step(touch(x, y)), std::vector<int>{20});
    // The choice waits in pending while options[1] keeps the old language; by the time the save
    // request appears, the byte is written and the language change is queued. Tile order is not id
    // order: tile 3 gives id 4, but tile 5 gives id 7.
    EXPECT_EQ(m.menu->languagesPage.pending, 7);
    EXPECT_EQ(options[1], 1);
    m.runUntil([&] { return m.menu->takeSaveRequest(); });
    EXPECT_EQ(options[1], 7);
    EXPECT_EQ(m.menu->takeLanguageChange(), std::optional<int>(7));
    EXPECT_EQ(m.menu->language, 7);
    m.menu->saveDone();
    m.runUntil([&] { return m.menu->currentPage == PausePage::Options && !m.menu->pageEntered; });
    EXPECT_EQ(m.menu->roundMenu.current, 3);
    // A later binding keeps the chosen language for the captions.
    m.menu->bindOptions(options.data(), &volumes, 2);
    EXPECT_EQ(m.menu->language, 7);
}

TEST(PauseMenu, StartRightAfterChoosingALanguageStillWritesIt) {
    LanguagesMenu f;
    Menu& m = f.m;
    std::array<std::uint8_t, 540>& options = f.options;
    PauseInput right;
    right.right = true;
    m.step(touch(44 + 56 * 3, 54));  // tile 3: German, id 4
    m.step(touch(0, 0, false));
    m.step(Menu::pressA());
    ASSERT_EQ(m.menu->languagesPage.pending, 4);
    PauseInput start;
    start.start = true;
    // Start arrives while the choice is still pending, and closing carries it through. The menu
    // finishes without a call to saveDone(), and the save request and language change can still be
    // taken afterwards.
    m.step(start);
    EXPECT_TRUE(m.menu->closing);
    m.runUntil([&] { return m.menu->finished; });
    EXPECT_EQ(options[1], 4);
    EXPECT_EQ(m.menu->takeLanguageChange(), std::optional<int>(4));
    EXPECT_TRUE(m.menu->takeSaveRequest());
    EXPECT_EQ(m.menu->languagesPage.pending, 0);
}

TEST(PauseMenu, BOnLanguagesGoesBackWithoutWriting) {
    Menu m;
    toLanguages(m);
    EXPECT_EQ(m.step(Menu::pressB()), std::vector<int>{17});
    m.runUntil([&] { return m.menu->currentPage == PausePage::Options && !m.menu->pageEntered; });
    // Nothing is bound in this test, so the language is read from the menu's own block, where it
    // is still 1.
    EXPECT_EQ(m.menu->ownOptions[1], 1);
    EXPECT_FALSE(m.menu->takeLanguageChange());
    EXPECT_FALSE(m.menu->takeSaveRequest());
}

TEST(PauseMenu, ReopeningStartsOnTheLastItem) {
    Menu m;
    m.menu->lastItem = 1;
    m.openAtMain();
    EXPECT_EQ(m.menu->roundMenu.current, 1);
    m.menu->requestClose();
    m.runUntil([&] { return m.menu->finished; });
    // Opening a finished menu clears finished, so the same object can serve the next pause.
    m.menu->open();
    EXPECT_FALSE(m.menu->finished);
    EXPECT_EQ(m.menu->tickerX, -350.0f);
}

TEST(PauseMenu, TickerScrollsFromTheRightEdge) {
    Menu m;
    m.menu->open();
    m.menu->ticker = "Breaking news";
    for (int i = 0; i < 30; ++i) m.step();
    Canvas top(400, 240);
    m.menu->drawTop(top, m.data.resources());
    // The updates gather one second in tickerElapsed and drawing spends it: the scroll moves 63
    // pixels, from -350 to -287, and the elapsed time returns to zero. The text's left edge is the
    // negated scroll, so it lands at x = 287.
    const float t = 30 * kDt;
    const float expected = 350.0f - 62.999996f * t;  // the text's left edge on the canvas
    EXPECT_NEAR(-25.0f - m.menu->tickerX + 25.0f, expected, 1.0f);
    EXPECT_FLOAT_EQ(m.menu->tickerElapsed, 0.0f);
    // The first glyph is a white block at row 17: the column left of it is untouched.
    int leftmost = -1;
    // Row 20 lies inside the glyph block, and a pixel takes 4 bytes on the 400 pixel wide canvas.
    // The first white pixel from the left marks the text's edge; if none is found, leftmost stays
    // -1 and the comparison fails.
    for (int x = 25; x < 375 && leftmost < 0; ++x) {
        const std::uint8_t* p = &top.pixels[(static_cast<std::size_t>(20) * 400 + x) * 4];
        if (p[0] == 255 && p[1] == 255 && p[2] == 255) leftmost = x;
    }
    EXPECT_NEAR(leftmost, expected, 1.0);
    EXPECT_NEAR(leftmost, 287, 1);
}

TEST(PauseMenu, EmptyTickerLeavesTheScrollAlone) {
    Menu m;
    m.menu->open();
    for (int i = 0; i < 10; ++i) m.step();
    Canvas top(400, 240);
    // Without text, drawing neither moves the scroll nor spends the time, so the third of a second
    // from ten updates stays in tickerElapsed.
    m.menu->drawTop(top, m.data.resources());
    EXPECT_EQ(m.menu->tickerX, -350.0f);
    EXPECT_FLOAT_EQ(m.menu->tickerElapsed, 10 * kDt);
}

TEST(PauseMenu, NarrowTickerWrapsOnceItsWidthIsPassed) {
    Menu m;
    m.menu->open();
    m.menu->ticker = "ab";  // 6 pixels wide at spacing 0
    Canvas top(400, 240);
    m.menu->tickerX = 5.5f;
    m.menu->tickerElapsed = 0.01f;  // 5.5 + 0.63 passes 6
    m.menu->drawTicker(top, m.data.resources());
    EXPECT_EQ(m.menu->tickerX, -350.0f);
    // The same 0.63 pixels from 5.0 reach 5.63, which is still within the width of 6, so the
    // scroll keeps its place instead of going back to -350.
    m.menu->tickerX = 5.0f;
    m.menu->tickerElapsed = 0.01f;
    m.menu->drawTicker(top, m.data.resources());
    EXPECT_NEAR(m.menu->tickerX, 5.63f, 1e-4);
}

TEST(PauseMenu, TopSceneWhileClosing) {
    Menu m;
    m.openAtMain();
    m.menu->requestClose();
    m.step();
    // The scene holds TransitionOn at the time the opening reached and plays TransitionOff over it
    // with a separate clock, closeTime.
    const LayoutScene scene = m.menu->topScene();
    EXPECT_EQ(scene.storyboard, "TransitionOn");
    EXPECT_FLOAT_EQ(scene.time, m.menu->openTime);
    ASSERT_EQ(scene.playing.size(), 1u);
    EXPECT_EQ(scene.playing[0].name, "TransitionOff");
    EXPECT_FLOAT_EQ(scene.playing[0].time, m.menu->closeTime);
    EXPECT_EQ(scene.pictures.at("genericItem_5/icon"), kItemIcons[5]);
    EXPECT_TRUE(scene.hidden.count("portrait/icon_Locked"));
}

TEST(PauseMenu, BottomScreenShowsTheRingAndPrompts) {
    Menu m;
    m.openAtMain();
    Canvas bottom(320, 240);
    m.menu->drawBottom(bottom, m.data.resources());
    // The middle button shows Resume's picture.
    const std::uint8_t* p = &bottom.pixels[(static_cast<std::size_t>(testsupport::kFixtureRingY) * 320 +
                                            static_cast<std::size_t>(testsupport::kFixtureRingMiddleX)) * 4];
    EXPECT_EQ(p[0], testsupport::pausecolour::kResume.r);
    EXPECT_EQ(p[1], testsupport::pausecolour::kResume.g);
    EXPECT_EQ(p[2], testsupport::pausecolour::kResume.b);
    // The back prompt's button (shortcut layout at (-80, -16)): x 0..100, y 206..236.
    const std::uint8_t* b = &bottom.pixels[(static_cast<std::size_t>(225) * 320 + 50) * 4];
    // The sample at (50, 225) is well inside that area, so a small shift of the edges does not
    // matter.
    EXPECT_EQ(b[2], testsupport::frontcolour::kShortcutButton.b);
}

}  // namespace
}  // namespace vorel::frontend
