/*
 * Runs the settings menu over fake ports and checks what it shows and reports. Input goes into
 * handle and time into tick; both answer with MenuEffects, flags and an optional language that
 * tell the caller what changed. The menu changes the settings, game port and controls it was
 * given, while saving and reloading are left to MenuStores, whose commit turns effects into work
 * in a fixed order. The earlier tests cover the menu alone and the later ones the stores. The last
 * joins them, from key press to written file.
 */
#include "qol/menu_controller.hpp"
#include "qol/menu_painting.hpp"
#include "qol/menu_stores.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/menu_fixture.hpp"
#include "tests/support/menu_ports.hpp"
#include "tests/support/qol_settings.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vorel::testsupport {
namespace {

using qol::MenuEffects;
using qol::Settings;
using qol::ui::Key;
using qol::ui::Modal;
using qol::ui::UiMenu;
using qol::ui::keyEvent;

const std::vector<std::string> kNames = {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};
const std::vector<qol::Resolution> kModes = {{1280, 720}, {1920, 1080}};

// The swap test passes the same two functions to computeDialogLayout, so that it finds the buttons
// where the menu puts them.
UiMenu makeMenu() { return UiMenu(halfSizePerByte, lineAsHighAsSize); }

// A menu over fake ports: every setup member present unless a test clears it.
struct MenuFixture {
    // Declared first, so it is destroyed last, after the menu and the settings.
    ActiveSettingsReset reset;
    Settings settings;
    FakeGamePort game;
    // "Up" starts on W and "Jump" starts without a key. The capture and swap tests rely on this: W
    // typed for "Jump" has to collide with "Up".
    FakeControls controls{controlsModel({"Up", "Jump"}, {{"Up", "key", "W", "hold"}})};
    UiMenu menu = makeMenu();

    // The flags decide which tabs appear: options gives Game, display gives Display and
    // withControls gives Controls, while the quality of life tab does not depend on them. The
    // setup holds pointers into this fixture, so it must not outlive it.
    qol::ui::MenuSetup setup(bool options = true, bool display = true, bool withControls = true) {
        qol::ui::MenuSetup s;
        s.settings = &settings;
        if (options) s.options = &game;
        s.languageNames = kNames;
        s.startLanguage = 1;
        if (withControls) s.controls = &controls;
        if (display) s.display = qol::ui::MenuDisplay{kModes, {1920, 1080}};
        return s;
    }

    MenuFixture() { menu.setWindow(1280, 720); }

    // The time defaults to 0, which suits tests without a countdown. Tests of the keep question
    // call handle with explicit times instead.
    MenuEffects press(Key key, double now = 0) { return menu.handle(keyEvent(key), now); }
    // Moves the focus down to the row (from the top of the rows).
    void focus(int row) {
        while (menu.screen().focusedRow < row) press(Key::Down);
    }
};

TEST(UiMenu, TabsFollowTheSetupAndReopenOnTheLastTabOnlyWithEqualTitles) {
    MenuFixture f;
    f.menu.open(f.setup(false, false, false));
    EXPECT_EQ(f.menu.tabTitles(), (std::vector<std::string>{"Quality of life"}));
    f.menu.open(f.setup());
    EXPECT_EQ(f.menu.tabTitles(), (std::vector<std::string>{"Game", "Display", "Controls", "Quality of life"}));
    EXPECT_EQ(f.menu.screen().selectedTab, 0);
    // E moves one tab to the right, so two presses go from tab 0 to tab 2.
    f.press(Key::E);
    f.press(Key::E);
    EXPECT_EQ(f.menu.screen().selectedTab, 2);
    const auto closed = f.press(Key::Escape);
    EXPECT_TRUE(closed.left);
    EXPECT_FALSE(f.menu.isOpen());
    EXPECT_EQ(f.press(Key::Down), MenuEffects{});  // closed: nothing
    // The titles are the same as before the close, so the menu comes back on Controls. The column
    // titles confirm that the page itself is shown, not just its index.
    f.menu.open(f.setup());
    EXPECT_EQ(f.menu.screen().selectedTab, 2);
    EXPECT_EQ(f.menu.screen().columnTitles, (std::vector<std::string>{"Action", "Slot 1", "Slot 2", "Mode"}));
    f.press(Key::Escape);
    f.menu.open(f.setup(false));  // another tab set: tab 0
    EXPECT_EQ(f.menu.screen().selectedTab, 0);
    EXPECT_EQ(f.menu.tabTitles()[0], "Display");
    // Without an options port the Game tab would be absent. quitOnly brings it back with a single
    // row.
    auto quitOnly = f.setup(false, false, false);
    quitOnly.quitOnly = true;
    f.menu.open(quitOnly);
    EXPECT_EQ(f.menu.tabTitles(), (std::vector<std::string>{"Game", "Quality of life"}));
    EXPECT_EQ(f.menu.screen().rows.size(), 1u);
}

TEST(UiMenu, ConstructionAndOpenFailures) {
    EXPECT_THROW(UiMenu({}, lineAsHighAsSize), std::invalid_argument);
    EXPECT_THROW(UiMenu(halfSizePerByte, {}), std::invalid_argument);
    UiMenu menu = makeMenu();
    EXPECT_EQ(menu.modal(), Modal::None);
    // On a closed menu screen() throws, while modal(), dialog() and paint() can still be called:
    // they report nothing open and draw nothing.
    EXPECT_THROW(menu.screen(), std::logic_error);
    // An empty setup is refused with an exception, and the menu stays closed.
    EXPECT_THROW(menu.open(qol::ui::MenuSetup{}), std::invalid_argument);
    EXPECT_FALSE(menu.isOpen());
    EXPECT_FALSE(menu.dialog());
    vorel::render::UiDrawList list;
    menu.paint(list);
    EXPECT_EQ(list.commands().size(), 0u);
}

TEST(UiMenu, ProportionsAreTheMenusOwn) {
    const qol::ui::Proportions p = qol::ui::menuProportions();
    // Both arrays list the values in the same order, and the loop bound of 10 is the length of
    // each. A new proportion must be added to both and to the bound.
    const double expected[] = {1.3, 0.9, 0.45, 0.5, 0.6, 0.12, 0.5, 0.004, 0.003, 0.12};
    const double got[] = {p.panelPerHeight, p.panelShare, p.controlShare, p.paddingPerRow,
                          p.textPaddingPerSize, p.trackPerRow, p.knobPerRow, p.underlinePerHeight, p.borderPerHeight,
                          p.scrollbarPerRow};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(got[i], expected[i]) << i;
    MenuFixture f;
    f.menu.open(f.setup());
    EXPECT_EQ(f.menu.nav()->proportions().scrollbarPerRow, 0.12);
}

TEST(UiMenu, GameChangesAreAppliedAndTheLanguageReportedAtTheClose) {
    MenuFixture f;
    f.menu.open(f.setup());
    const auto louder = f.press(Key::Left);  // SFX slider from 10 to 9
    EXPECT_TRUE(louder.applied);
    // The volume goes to the game port, not into Settings, so applied is set and the settings flag
    // stays clear.
    EXPECT_FALSE(louder.settings);
    EXPECT_EQ(f.game.sfx, 9);
    f.focus(3);
    // Two steps move the choice from language 1 to 3, but the port still holds 1. The new language
    // is reported in the effects of the closing key, so the caller can switch it then.
    f.press(Key::Right);
    f.press(Key::Right);
    EXPECT_EQ(f.game.lang, 1);
    const auto closed = f.press(Key::Escape);
    EXPECT_TRUE(closed.left);
    EXPECT_EQ(closed.language, 3);
    // setup() names 1 as the start language again, so Right then Left ends where it began and no
    // language is reported.
    f.menu.open(f.setup());
    f.focus(3);
    f.press(Key::Right);
    f.press(Key::Left);  // back to the language in effect
    EXPECT_EQ(f.press(Key::Escape).language, std::nullopt);
}

TEST(UiMenu, QuestionsOpenOnNoAndQuitSetsOnlyQuit) {
    MenuFixture f;
    f.menu.open(f.setup());
    f.focus(4);
    f.press(Key::Enter);
    EXPECT_EQ(f.menu.modal(), Modal::Question);
    auto d = f.menu.dialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->title, "Quit the game?");
    EXPECT_EQ(d->buttons, (std::vector<std::string>{"Yes", "No"}));
    // Focus starts on "No", so a second Enter pressed by accident does not quit.
    EXPECT_EQ(d->focus, 1);
    EXPECT_EQ(f.press(Key::Enter), MenuEffects{});  // "No" focused: cancelled
    EXPECT_EQ(f.menu.modal(), Modal::None);
    // Cancelling left the focus on the quit row, so Enter asks again and Left moves from "No" to
    // "Yes".
    f.press(Key::Enter);
    f.press(Key::Left);
    EXPECT_EQ(f.menu.dialog()->focus, 0);
    MenuEffects quit;
    quit.quit = true;
    // Comparing the whole struct proves that no other flag is set. The menu also stays open:
    // quitting is a request to the caller and does not count as leaving.
    EXPECT_EQ(f.press(Key::Enter), quit);
    EXPECT_TRUE(f.menu.isOpen());
    // Reset asks, a tab switch drops the question.
    f.focus(5);
    // Changes the volume behind the menu's back, so that its return to 10 can only come from the
    // reset.
    f.game.sfx = 2;
    f.press(Key::Enter);
    EXPECT_EQ(f.menu.dialog()->title, "Reset the Game settings?");
    f.press(Key::Left);
    const auto reset = f.press(Key::Enter);
    EXPECT_TRUE(reset.applied);
    EXPECT_EQ(f.game.sfx, 10);
    // The focus is still on the reset row, so this opens the question once more for the tab switch
    // to drop.
    f.press(Key::Enter);
    qol::ui::Action tab;
    tab.kind = qol::ui::ActionKind::Tab;
    MenuEffects ignored;
    // Hands the tab action straight to apply instead of sending a key, then refreshes before
    // looking at the question.
    f.menu.apply(tab, ignored, 0);
    f.menu.refresh();
    EXPECT_FALSE(f.menu.question());
    EXPECT_EQ(f.menu.modal(), Modal::None);
}

TEST(UiMenu, DisplayToggleAsksToKeepAndRevertsOnTheTick) {
    MenuFixture f;
    f.settings.windowMode = qol::WindowMode::Windowed;
    f.menu.open(f.setup());
    f.press(Key::E);
    // The new mode is already in the settings when the question appears. The countdown starts from
    // the event's own time, so the deadline is 100.0 + 15 = 115.0.
    const auto changed = f.menu.handle(keyEvent(Key::Right), 100.0);
    EXPECT_TRUE(changed.settings);
    EXPECT_TRUE(changed.window);
    EXPECT_EQ(f.settings.windowMode, qol::WindowMode::Fullscreen);
    EXPECT_EQ(f.menu.modal(), Modal::Question);
    auto d = f.menu.dialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->title, "Keep these settings?");
    EXPECT_EQ(d->buttons, (std::vector<std::string>{"Keep", "Revert"}));
    EXPECT_EQ(d->note, "Reverting in 15 seconds");
    // Left and Right do nothing in this dialog.
    f.menu.handle(keyEvent(Key::Left), 101.0);
    EXPECT_EQ(f.menu.dialog()->focus, 0);
    EXPECT_EQ(f.menu.tick(114.5), MenuEffects{});
    MenuEffects reverted;
    reverted.settings = true;
    reverted.window = true;
    // No key was pressed, so the effects returned by tick are how the caller learns of the revert.
    // They carry the same two flags as the change, because the settings and the window both have
    // to follow again.
    EXPECT_EQ(f.menu.tick(115.0), reverted);
    EXPECT_EQ(f.settings.windowMode, qol::WindowMode::Windowed);
    EXPECT_EQ(f.menu.modal(), Modal::None);
    // Select keeps.
    f.menu.handle(keyEvent(Key::Right), 200.0);
    f.menu.handle(keyEvent(Key::Enter), 201.0);
    EXPECT_FALSE(f.menu.keepSettings()->pending());
    // The deadline would have been 215.0. After the answer a later tick returns no effects and the
    // mode stays fullscreen.
    EXPECT_EQ(f.menu.tick(300.0), MenuEffects{});
    EXPECT_EQ(f.settings.windowMode, qol::WindowMode::Fullscreen);
}

TEST(UiMenu, CaptureShowsThePromptAndItsStatus) {
    MenuFixture f;
    f.menu.open(f.setup());
    f.press(Key::E);
    f.press(Key::E);
    f.focus(1);  // the "Up" row after the sensitivity row
    f.press(Key::Enter);
    EXPECT_EQ(f.menu.modal(), Modal::Capture);
    EXPECT_EQ(f.menu.dialog()->title, "Press a key... (Esc cancel, Del clear)");
    // A refused key leaves the prompt open and puts the reason into the dialog's message.
    f.menu.handle(qol::ui::promptInput(qol::ui::InputSource::Key, "PageUp"), 0);
    EXPECT_EQ(f.menu.dialog()->message, "That key is used by the menu");
    // The pad input is refused too, yet it still switches the reported input device to Pad.
    f.menu.handle(qol::ui::promptInput(qol::ui::InputSource::Pad, "a"), 0);
    EXPECT_EQ(f.menu.dialog()->message, "No gamepad is connected");
    EXPECT_EQ(f.menu.device(), qol::ui::InputDevice::Pad);
    f.menu.handle(keyEvent(Key::Enter), 0);  // Enter does nothing while capturing
    EXPECT_EQ(f.menu.modal(), Modal::Capture);
    // Escape ends the capture and leaves the menu open; a second one would be needed to close it.
    f.press(Key::Escape);
    EXPECT_EQ(f.menu.modal(), Modal::None);
    EXPECT_TRUE(f.menu.isOpen());
    f.press(Key::Enter);
    // The focus is still on "Up", so K replaces W in its first slot. The controls flag tells the
    // caller that bindings changed.
    const auto bound = f.menu.handle(qol::ui::promptInput(qol::ui::InputSource::Key, "K"), 0);
    EXPECT_TRUE(bound.controls);
    EXPECT_EQ(f.menu.screen().rows[1].cells[0], "K");
    // With no list open, current is -1 and there are no options.
    EXPECT_EQ(f.menu.chrome().current, -1);
    EXPECT_TRUE(f.menu.chrome().options.empty());
}

TEST(UiMenu, SwapDialogAnswersKeysHoverAndClicks) {
    MenuFixture f;
    f.menu.open(f.setup());
    f.press(Key::E);
    f.press(Key::E);
    f.focus(2);  // "Jump", slot 0
    f.press(Key::Enter);
    f.menu.handle(qol::ui::promptInput(qol::ui::InputSource::Key, "W"), 0);
    ASSERT_EQ(f.menu.modal(), Modal::Swap);
    auto d = f.menu.dialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->title, "Key already in use");
    EXPECT_EQ(d->focus, 1);
    // Cancelling the swap goes back to the key prompt, not to the rows, so another key can be
    // tried at once.
    EXPECT_EQ(f.press(Key::Enter), MenuEffects{});  // "Cancel": listen again
    EXPECT_EQ(f.menu.modal(), Modal::Capture);
    f.menu.handle(qol::ui::promptInput(qol::ui::InputSource::Key, "W"), 0);
    ASSERT_EQ(f.menu.modal(), Modal::Swap);
    // The pointer over "Swap" focuses it; off the buttons the focus stays.
    const auto layout = qol::ui::computeDialogLayout(*f.menu.dialog(), f.menu.nav()->layout().scale, halfSizePerByte,
                                                     lineAsHighAsSize);
    const auto& swap = layout.buttons.at(0);
    f.menu.handle(qol::ui::mouseMove(swap.x + swap.w / 2, swap.y + swap.h / 2), 0);
    EXPECT_EQ(f.menu.selectedButton(), 0);
    f.menu.handle(qol::ui::mouseMove(0, 0), 0);
    EXPECT_EQ(f.menu.selectedButton(), 0);
    // A right click keeps listening; a click on "Swap" swaps and marks the controls.
    f.menu.handle(qol::ui::rightClick(0, 0), 0);
    EXPECT_EQ(f.menu.modal(), Modal::Capture);
    f.menu.handle(qol::ui::promptInput(qol::ui::InputSource::Key, "W"), 0);
    // The position computed earlier still fits, because the same conflict opens the same dialog.
    // Pressing the button down is enough to answer.
    const auto swapped = f.menu.handle(qol::ui::mouseDown(swap.x + swap.w / 2, swap.y + swap.h / 2), 0);
    EXPECT_TRUE(swapped.controls);
    EXPECT_EQ(f.menu.modal(), Modal::None);
    // The two slots trade contents: "Jump" takes W, and "Up" receives the empty slot that "Jump"
    // had.
    EXPECT_EQ(f.menu.screen().rows[2].cells[0], "W");
    EXPECT_EQ(f.menu.screen().rows[1].cells[0], "Unbound");
}

TEST(UiMenu, ChromeCarriesPaletteHelpAndTheOpenList) {
    MenuFixture f;
    f.settings.windowMode = qol::WindowMode::Windowed;
    f.menu.open(f.setup());
    auto c = f.menu.chrome();
    EXPECT_EQ(c.palette.panel, (qol::ui::Color{22, 24, 29}));
    EXPECT_FLOAT_EQ(c.dim, 0.72f);
    EXPECT_FLOAT_EQ(c.dialogDim, 0.5f);
    EXPECT_EQ(c.help, "Volume of the sound effects. Default: 100");
    f.press(Key::E);
    f.focus(1);
    f.press(Key::Enter);  // opens the resolution list
    c = f.menu.chrome();
    EXPECT_EQ(c.options, (std::vector<std::string>{"1280x720", "1920x1080"}));
    // Index 1 is 1920x1080, which is also the desktop size given in setup().
    EXPECT_EQ(c.current, 1);
}

// ---- stores

struct StoresFixture {
    ActiveSettingsReset reset;
    TempDir dir;
    // The callbacks, the fake controls and the fake game port write to this one log, so the order
    // of calls across them can be compared.
    std::vector<std::string> log;
    int controlsMade = 0;
    int gamesMade = 0;

    // The callbacks capture this and the fakes keep a pointer to log, so the fixture must outlive
    // any stores made from these ports.
    qol::StoresPorts ports() {
        qol::StoresPorts p;
        p.settingsPath = (dir.path() / "qol.cfg").string();
        p.modes = kModes;
        p.desktop = {1920, 1080};
        p.applyWindow = [this](const Settings&) { log.push_back("window"); };
        p.makeControls = [this] {
            ++controlsMade;
            auto c = std::make_unique<FakeControls>(controlsModel({"Up"}, {}));
            c->log = &log;
            return c;
        };
        p.reloadBindings = [this] { log.push_back("rebind"); };
        p.makeGamePort = [this] {
            ++gamesMade;
            auto g = std::make_unique<FakeGamePort>();
            g->log = &log;
            // 4 differs from the 1 that the stores report before opening, so the test can tell
            // that the port's language is used afterwards.
            g->start = 4;
            g->lang = 4;
            return g;
        };
        return p;
    }
};

TEST(MenuStores, CommitRunsInItsFixedOrder) {
    StoresFixture f;
    qol::MenuStores stores(f.ports());
    EXPECT_EQ(stores.startLanguage(), 1);
    stores.open();
    // A second open makes no further controls or game port; the counts below stay at 1.
    stores.open();
    EXPECT_EQ(f.controlsMade, 1);
    EXPECT_EQ(f.gamesMade, 1);
    EXPECT_EQ(stores.startLanguage(), 4);
    stores.settings.setMaster(qol::Master::Improved);
    MenuEffects all;
    all.settings = all.window = all.controls = all.applied = all.left = true;
    all.language = 6;
    stores.commit(all);
    // The settings flag causes the first two entries and the controls flag the second "rebind", so
    // bindings are reloaded twice here. The language is chosen before "applied", and "left" comes
    // last.
    EXPECT_EQ(f.log, (std::vector<std::string>{"reload", "rebind", "window", "rebind", "choose 6", "applied", "left"}));
    EXPECT_EQ(qol::activeSettings().master, qol::Master::Improved);
    f.log.clear();
    MenuEffects same;
    // The port is already on 6 from the first commit, so no second "choose" follows. A language in
    // the effects still leads to "applied", even with that flag clear.
    same.language = 6;
    stores.commit(same);
    EXPECT_EQ(f.log, (std::vector<std::string>{"applied"}));
}

TEST(MenuStores, EmptyPathIsInertAndBadModesFailOpen) {
    StoresFixture f;
    auto ports = f.ports();
    // Without a settings path, open makes no ports and commit runs no callback, even with every
    // flag used above set.
    ports.settingsPath.clear();
    qol::MenuStores inert(ports);
    inert.open();
    MenuEffects all;
    all.settings = all.window = all.controls = all.applied = all.left = true;
    inert.commit(all);
    EXPECT_TRUE(f.log.empty());
    EXPECT_EQ(f.controlsMade + f.gamesMade, 0);
    // One bad value per case: a mode that is too narrow beside a good desktop, then a desktop that
    // is too low with no modes at all. Construction accepts both, and the error comes from open.
    for (auto bad : {std::pair<std::vector<qol::Resolution>, qol::Resolution>{{{399, 240}}, {1920, 1080}},
                     std::pair<std::vector<qol::Resolution>, qol::Resolution>{{}, {400, 239}}}) {
        auto p = f.ports();
        p.modes = bad.first;
        p.desktop = bad.second;
        qol::MenuStores stores(p);
        EXPECT_EQ(errorText([&] { stores.open(); }), "settings menu: the display modes or the desktop size are invalid");
    }
    // An empty mode list is valid by itself, so this open must not throw.
    auto empty = f.ports();
    empty.modes.clear();
    qol::MenuStores ok(empty);
    ok.open();
}

TEST(MenuStores, MergeJoinsFlagsAndKeepsALanguage) {
    MenuEffects a;
    a.language = 3;
    MenuEffects b;
    b.left = true;
    // b has no language, so the 3 already in a stays. A language present in the merged effects,
    // such as the 5 below, replaces it.
    a.merge(b);
    EXPECT_TRUE(a.left);
    EXPECT_EQ(a.language, 3);
    MenuEffects c;
    c.language = 5;
    a.merge(c);
    EXPECT_EQ(a.language, 5);
}

TEST(MenuStores, ImprovedFlipOfPcControlsWritesTheFileAndReloadsOnceEach) {
    StoresFixture f;
    // Runs before the stores are made, so that the flip starts from Improved.
    activateImproved();
    qol::MenuStores stores(f.ports());
    stores.open();
    UiMenu menu = makeMenu();
    menu.setWindow(1280, 720);
    menu.open(qol::ui::menuSetupFor(stores, kNames));
    // Q moves left and wraps around, so one press from tab 0 reaches the last tab.
    menu.handle(keyEvent(Key::Q), 0);  // to the last tab
    ASSERT_EQ(menu.page()->title, "Quality of life");
    menu.handle(keyEvent(Key::Down), 0);
    menu.handle(keyEvent(Key::Down), 0);
    const auto effects = menu.handle(keyEvent(Key::Enter), 0);
    EXPECT_TRUE(effects.settings);
    stores.commit(effects);
    // Turning off one feature changes the master to Custom, and the file then lists the features
    // one by one, with widened_view still on.
    EXPECT_EQ(readFileText(stores.ports.settingsPath), "master Custom\nwindow_mode fullscreen\nwidened_view on\npc_controls off\n");
    // The window flag was not set, so there is no "window" entry, and the bindings are reloaded
    // once.
    EXPECT_EQ(f.log, (std::vector<std::string>{"reload", "rebind"}));
    EXPECT_FALSE(qol::enabled(qol::Feature::PcControls));
}

}  // namespace
}  // namespace vorel::testsupport
