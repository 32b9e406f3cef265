/*
 * Checks the menu page classes and the models behind them by feeding them hand-built actions and
 * comparing the outcome, the row texts and the stored state. The small helpers build an Action, a
 * page's handle() takes it and returns an outcome, and the test then looks at the fake port or the
 * Settings object that the page was built on. Because page and test share that port or Settings, a
 * test can also change it directly between two calls. Some results are only questions or notices:
 * a reset happens through a separate reset() call, and a key conflict through resolveSwap(). On
 * the Controls page a slot must be activated before an input action can bind to it.
 */
#include "qol/controls_page.hpp"
#include "qol/display_page.hpp"
#include "qol/game_page.hpp"
#include "qol/qol_page.hpp"

#include "tests/support/menu_ports.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vorel::testsupport {
namespace {

using qol::BindingEntry;
using qol::Master;
using qol::Resolution;
using qol::Settings;
using qol::WindowMode;
using qol::ui::Action;
using qol::ui::ActionKind;
using qol::ui::ControlsOutcomeKind;

// The text of the std::invalid_argument the call throws, or "" when it returns normally.
template <typename Call>
std::string invalidText(Call&& call) {
    // Catches just std::invalid_argument. Another exception type passes through to the test
    // framework and fails the test instead of being mistaken for a message.
    try {
        call();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "";
}

// Nine entries, the number the GamePage constructor insists on. Language numbers count from 1, so
// language 9 shows kNames[8], "Nine".
const std::vector<std::string> kNames = {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};

// Covers both ways to change a row. A step has a delta of 1 or -1 and leaves fraction at 0; a
// slider position has delta 0 and a fraction from 0 to 1. Row numbers are positions in the page's
// current rows(), so they shift when a page shows optional rows.
Action change(int row, int delta, double fraction = 0) {
    Action a;
    a.kind = ActionKind::Change;
    a.row = row;
    a.delta = delta;
    a.fraction = fraction;
    return a;
}

// The default cell of -1 stands for the row as a whole. Controls rows pass a cell: 0 and 1 for the
// two binding slots, 2 for the mode.
Action activate(int row, int cell = -1) {
    Action a;
    a.kind = ActionKind::Activate;
    a.row = row;
    a.cell = cell;
    return a;
}

// No row is set, because the input goes to the slot the page is already listening on.
Action input(qol::ui::InputSource source, std::string name) {
    Action a;
    a.kind = ActionKind::Input;
    a.source = source;
    a.text = std::move(name);
    return a;
}

// ---- Game page

TEST(GamePage, SliderFractionsStoreTheNearestVolumeHalvesAwayFromZero) {
    // With ten steps, 0.45 gives 4.5 and must be stored as 5; rounding halves to even would give
    // 4. 0.04 gives 0.4 and goes down to 0.
    struct Case {
        double fraction;
        int stored;
    };
    // Both volumes start at 3, a value none of the cases ends on, so every call is a real change
    // and must report one.
    for (const Case c : {Case{0.7, 7}, Case{0.45, 5}, Case{0.0, 0}, Case{1.0, 10}, Case{0.04, 0}}) {
        FakeGamePort options;
        options.sfx = 3;
        options.music = 3;
        qol::ui::GamePage page(options, kNames, 1);
        for (int row : {0, 1}) {
            const auto out = page.handle(change(row, 0, c.fraction));
            EXPECT_EQ(out.changed, c.stored != 3) << c.fraction;
        }
        EXPECT_EQ(options.sfx, c.stored) << c.fraction;
        EXPECT_EQ(options.music, c.stored) << c.fraction;
    }
}

// Works on the tab model without a page around it. The fake writes each call that reaches the
// options into log, which shows that a Rejected or Unchanged result also had no side effect.
TEST(GamePage, TabModelStopsVolumesAtTheEndsAndRejectsBadRowsAndValues) {
    FakeGamePort options;
    std::vector<std::string> log;
    options.log = &log;
    qol::GameTab tab(options);
    EXPECT_EQ(tab.step(qol::GameRow::SfxVolume, 1), qol::GameTabResult::Unchanged);  // already 10
    options.music = 0;
    EXPECT_EQ(tab.step(qol::GameRow::MusicVolume, -1), qol::GameTabResult::Unchanged);
    // A step of 2 is refused although 0 + 2 would be a valid volume, so the size of the step is
    // checked apart from the range of the result.
    EXPECT_EQ(tab.step(qol::GameRow::MusicVolume, 2), qol::GameTabResult::Rejected);
    EXPECT_EQ(tab.setValue(qol::GameRow::SfxVolume, 11), qol::GameTabResult::Rejected);
    EXPECT_EQ(tab.setValue(qol::GameRow::InvertCamera, 2), qol::GameTabResult::Rejected);
    // 3 is a valid language number, but the Language row can't be set by value; it opens the
    // language list through activate().
    EXPECT_EQ(tab.setValue(qol::GameRow::Language, 3), qol::GameTabResult::Rejected);
    // The cast makes a row outside the enumeration, which must be refused rather than used as an
    // index.
    EXPECT_EQ(tab.setValue(static_cast<qol::GameRow>(-1), 3), qol::GameTabResult::Rejected);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(tab.step(qol::GameRow::Language, 1), qol::GameTabResult::Unchanged);
    EXPECT_EQ(tab.activate(qol::GameRow::Language), qol::GameTabResult::OpenedLanguages);
    EXPECT_EQ(tab.activate(qol::GameRow::InvertCamera), qol::GameTabResult::Changed);
    // The exact list also proves that the step on the Language row, just before, did not open the
    // languages.
    EXPECT_EQ(log, (std::vector<std::string>{"languages", "invert on"}));
    EXPECT_EQ(tab.valueText(qol::GameRow::InvertCamera), "On");
    EXPECT_EQ(tab.valueText(qol::GameRow::MusicVolume), "0");
}

// The page keeps the chosen language to itself, which is why handle() reports no change while
// language() moves. Unlike the volumes, the row wraps: 9 plus 1 gives 1, and 1 minus 1 gives 9. A
// delta of 0 leaves it where it is.
TEST(GamePage, LanguageRowWrapsAndWaitsForTheClose) {
    FakeGamePort options;
    options.lang = 9;
    qol::ui::GamePage page(options, kNames, 9);
    EXPECT_FALSE(page.handle(change(3, 1)).changed);
    EXPECT_EQ(page.language(), 1);
    EXPECT_EQ(options.lang, 9);  // nothing reaches the options before the close
    page.handle(change(3, -1));
    EXPECT_EQ(page.language(), 9);
    page.handle(change(3, 0));
    EXPECT_EQ(page.language(), 9);
    EXPECT_EQ(page.rows()[3].value, "Nine");
}

TEST(GamePage, QuestionsAndResetToTheDefaults) {
    FakeGamePort options;
    std::vector<std::string> log;
    options.log = &log;
    options.lang = 4;
    // The stored language (4) and the start language (2) differ on purpose, so the check after the
    // reset can tell which of them the page returns to.
    qol::ui::GamePage page(options, kNames, 2);
    auto quit = page.handle(activate(4));
    EXPECT_EQ(quit.question, "Quit the game?");
    EXPECT_TRUE(quit.quits);
    auto reset = page.handle(activate(5));
    EXPECT_EQ(reset.question, "Reset the Game settings?");
    EXPECT_FALSE(reset.quits);
    EXPECT_FALSE(page.reset().changed);  // already at the defaults: nothing written
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(page.language(), 2);  // back to the start language
    options.sfx = 4;
    options.invert = true;
    EXPECT_TRUE(page.reset().changed);
    // Only values that differ from the defaults are written. Music is still at 10, so it has no
    // entry here.
    EXPECT_EQ(log, (std::vector<std::string>{"sfx 10", "invert off"}));
}

// A page built without options has the quit row at index 0 instead of 4. Activating a row past the
// end asks nothing, and changes and resets do nothing.
TEST(GamePage, WithoutOptionsOnlyQuitGame) {
    qol::ui::GamePage page;
    const auto rows = page.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].label, "Quit game");
    EXPECT_EQ(page.handle(activate(0)).question, "Quit the game?");
    EXPECT_FALSE(page.handle(change(0, 1, 1.0)).changed);
    EXPECT_FALSE(page.handle(activate(1)).question);
    EXPECT_FALSE(page.reset().changed);
}

// The name count must be exactly 9, and both the start language and the language held by the
// options must lie in 1 to 9. The range messages include the offending number and differ in
// wording, so the two sources can be told apart.
TEST(GamePage, ConstructionChecksNamesAndLanguages) {
    FakeGamePort options;
    auto names8 = kNames;
    names8.pop_back();
    auto names10 = kNames;
    names10.push_back("Ten");
    EXPECT_EQ(invalidText([&] { qol::ui::GamePage(options, names8, 1); }), "the Game page needs 9 language names");
    EXPECT_EQ(invalidText([&] { qol::ui::GamePage(options, names10, 1); }), "the Game page needs 9 language names");
    EXPECT_EQ(invalidText([&] { qol::ui::GamePage(options, kNames, 0); }), "start language out of range: 0");
    EXPECT_EQ(invalidText([&] { qol::ui::GamePage(options, kNames, 10); }), "start language out of range: 10");
    options.lang = 0;
    EXPECT_EQ(invalidText([&] { qol::ui::GamePage(options, kNames, 1); }), "language out of range: 0");
    EXPECT_THROW(qol::ui::GamePage(options, kNames, 1), std::invalid_argument);
}

// ---- Display page

const std::vector<Resolution> kModes = {{1280, 720}, {1600, 900}, {1920, 1080}};

// Activating cycles and wraps, while stepping stops at the ends of the list. Without a stored
// size, activating starts from the desktop size: 1600x900 moves on to 1920x1080, and 1920x1080
// wraps to 1280x720. A stored size that isn't in the list has no neighbours, so a step of -1
// enters at the last mode; with neither a stored nor a desktop size, a step of 1 enters at the
// first.
TEST(DisplayModel, ActivateAndStepTheResolutionRow) {
    struct Case {
        std::optional<Resolution> stored;
        std::optional<Resolution> desktop;
        int delta;  // 0: activate
        qol::DisplayResult result;
        std::optional<Resolution> after;
    };
    const Case cases[] = {
        {std::nullopt, Resolution{1600, 900}, 0, qol::DisplayResult::ResolutionChanged, Resolution{1920, 1080}},
        {std::nullopt, Resolution{1920, 1080}, 0, qol::DisplayResult::ResolutionChanged, Resolution{1280, 720}},
        {Resolution{1024, 768}, Resolution{1920, 1080}, 0, qol::DisplayResult::ResolutionChanged, Resolution{1280, 720}},
        {Resolution{1280, 720}, std::nullopt, -1, qol::DisplayResult::Unchanged, Resolution{1280, 720}},
        {Resolution{1920, 1080}, std::nullopt, 1, qol::DisplayResult::Unchanged, Resolution{1920, 1080}},
        {Resolution{1600, 900}, std::nullopt, -1, qol::DisplayResult::ResolutionChanged, Resolution{1280, 720}},
        {Resolution{1024, 768}, std::nullopt, -1, qol::DisplayResult::ResolutionChanged, Resolution{1920, 1080}},
        {std::nullopt, std::nullopt, 1, qol::DisplayResult::ResolutionChanged, Resolution{1280, 720}},
        {std::nullopt, std::nullopt, 2, qol::DisplayResult::Rejected, std::nullopt},
    };
    for (const Case& c : cases) {
        Settings s;
        if (c.stored) s.setResolution(*c.stored);
        // A delta of 0 in the table selects activation; it is never passed on as a step.
        const auto result = c.delta == 0 ? qol::activateDisplayRow(s, 1, kModes, c.desktop)
                                         : qol::stepDisplayRow(s, 1, c.delta, kModes, c.desktop);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(s.resolution, c.after);
    }
    Settings s;
    EXPECT_EQ(qol::activateDisplayRow(s, 2, kModes, std::nullopt), qol::DisplayResult::Rejected);
    // An invalid size in the list is an error, whereas the empty list on the next line merely
    // offers nothing to move to.
    EXPECT_EQ(qol::activateDisplayRow(s, 1, {{399, 240}}, std::nullopt), qol::DisplayResult::Rejected);
    EXPECT_EQ(qol::activateDisplayRow(s, 1, {}, std::nullopt), qol::DisplayResult::Unchanged);
    // Fullscreen, the default, is the last window mode, so a step up stays put and a step down
    // reaches windowed.
    EXPECT_EQ(qol::stepDisplayRow(s, 0, 1, kModes, std::nullopt), qol::DisplayResult::Unchanged);
    EXPECT_EQ(qol::stepDisplayRow(s, 0, -1, kModes, std::nullopt), qol::DisplayResult::ModeChanged);
    EXPECT_EQ(s.windowMode, WindowMode::Windowed);
    // A stored size outside the list is still shown as it is, but marked with offList.
    s.setResolution({1024, 768});
    const auto rows = qol::displayRows(s, kModes);
    EXPECT_EQ(rows[0].value, "windowed");
    EXPECT_EQ(rows[1].value, "1024x768");
    EXPECT_TRUE(rows[1].offList);
}

// In fullscreen the resolution row is off and names the desktop resolution. Going windowed turns
// it into a real choice, with the desktop size preselected at index 2. The outcome carries the
// state before and after the change along with keep, so a caller has what it needs to ask and to
// go back.
TEST(DisplayPage, ModeChangeAsksToKeepAndSizeChoiceStoresOnlyANewSize) {
    Settings s;
    qol::ui::DisplayPage page(s, kModes, {1920, 1080});
    EXPECT_FALSE(page.rows()[1].enabled);
    EXPECT_EQ(page.rows()[1].value, "Desktop resolution");
    const auto out = page.handle(change(0, -1));
    EXPECT_TRUE(out.changed);
    EXPECT_TRUE(out.keep);
    EXPECT_EQ(out.before.mode, WindowMode::Fullscreen);
    EXPECT_EQ(out.after.mode, WindowMode::Windowed);
    EXPECT_EQ(page.rows()[1].value, "1920x1080");
    EXPECT_EQ(page.dropdown(1).count, 3);
    EXPECT_EQ(page.dropdown(1).selected, 2);
    Action choose;
    choose.kind = ActionKind::DropdownChosen;
    choose.row = 1;
    choose.cell = 2;
    EXPECT_FALSE(page.handle(choose).changed);  // the desktop size in effect: not stored
    EXPECT_FALSE(s.resolution);
    choose.cell = 0;
    const auto chosen = page.handle(choose);
    EXPECT_TRUE(chosen.keep);
    EXPECT_EQ(chosen.after.resolution, (Resolution{1280, 720}));
    // The list has indexes 0 to 2, so 3 is one past the end and must be ignored.
    choose.cell = 3;
    EXPECT_FALSE(page.handle(choose).changed);
    EXPECT_EQ(page.dropdownItems(1), (std::vector<std::string>{"1280x720", "1600x900", "1920x1080"}));
    EXPECT_EQ(page.handle(activate(3)).question, "Reset the Display settings?");
}

// Two flags are kept apart here: settings reports a change to the stored preferences such as the
// view distance, while changed stays false for it. The row works only when the preset allows it,
// so the same action is ignored under Original and accepted under Improved.
TEST(DisplayPage, ViewDistanceAndReset) {
    Settings s;
    qol::ui::DisplayPage page(s, kModes, {1920, 1080});
    EXPECT_FALSE(page.rows()[2].enabled);
    EXPECT_FALSE(page.handle(change(2, 0, 0.5)).settings);  // Original: the row is off
    EXPECT_TRUE(page.reset().settings == false && !page.reset().keep);
    s.setMaster(Master::Improved);
    const auto out = page.handle(change(2, 0, 0.5));
    EXPECT_TRUE(out.settings);
    EXPECT_FALSE(out.changed);
    // Half of 28 steps is 14.
    EXPECT_EQ(s.viewDistanceStep, 14);
    EXPECT_EQ(page.viewDistanceRow().steps, 28);
    // 28 steps mean 29 positions, 0 to 28, hence the inclusive loop. The longest label is computed
    // instead of written down, so rewording a label doesn't break the check.
    EXPECT_EQ(page.viewDistanceRow().widestValue.size(), [] {
        std::size_t longest = 0;
        for (int i = 0; i <= 28; ++i) longest = std::max(longest, qol::viewDistanceLabel(i).size());
        return longest;
    }());
    // Set directly on the Settings, so that one reset has to undo both a window mode, which sets
    // keep, and a view distance, which sets settings.
    s.windowMode = WindowMode::Windowed;
    const auto reset = page.reset();
    EXPECT_TRUE(reset.keep);
    EXPECT_TRUE(reset.settings);
    EXPECT_EQ(s.viewDistanceStep, 0);
    EXPECT_EQ(s.windowMode, WindowMode::Fullscreen);
    EXPECT_EQ(invalidText([] {
                  Settings t;
                  qol::ui::DisplayPage(t, {{399, 240}}, {1920, 1080});
              }),
              "the Display page got an invalid resolution list");
}

// ---- Controls page

std::vector<BindingEntry> bindings() {
    return {{"Up", "key", "W", "hold"}, {"Up", "key", "Up", "hold"}, {"A", "mouse", "Left", "hold"},
            {"B", "key", "Left_Ctrl", "toggle"}, {"B", "key", "X", "hold"}};
}

// Four actions, of which Start has no binding. The order of the bindings decides the slots: for
// Up, W is slot 0 and the Up key slot 1. Tests read results back through port, which the page
// works on directly.
struct ControlsFixture {
    FakeControls port{controlsModel({"Up", "A", "B", "Start"}, bindings())};
};

// Without Settings there is no sensitivity row, so row numbers equal action indexes and the reset
// row follows at 4. B holds a toggle and a hold binding; the row shows the mode of the first. An
// action without bindings shows Hold.
TEST(ControlsPage, RowsShowTwoSlotsAndTheModeOfTheFirst) {
    ControlsFixture f;
    qol::ui::ControlsPage page(f.port, nullptr);
    const auto rows = page.rows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].value, "W | Up | < Hold >");
    EXPECT_EQ(rows[1].value, "Mouse Left | Unbound | < Hold >");
    EXPECT_EQ(rows[2].value, "Left Ctrl | X | < Toggle >");
    EXPECT_EQ(rows[3].value, "Unbound | Unbound | < Hold >");
    EXPECT_EQ(rows[4].label, "Reset to defaults");
    EXPECT_EQ(page.columnTitles(), (std::vector<std::string>{"Action", "Slot 1", "Slot 2", "Mode"}));
}

TEST(ControlsPage, SensitivityAndSetRowsComeFirstByPreset) {
    struct Case {
        Master master;
        bool pcSwitch;
        bool sets;
        std::vector<std::string> firstLabels;
        bool sensitivityEnabled;
    };
    // The sensitivity row is present but off under Original, on when PC controls are in effect,
    // and gone in a Custom mix without them. The set row depends on the port's sets flag alone and
    // comes after the sensitivity row.
    const Case cases[] = {
        {Master::Original, false, false, {"Mouse sensitivity", "Up"}, false},
        {Master::Improved, false, true, {"Mouse sensitivity", "Controls for", "Up"}, true},
        {Master::Custom, false, true, {"Controls for", "Up"}, false},
        {Master::Custom, true, false, {"Mouse sensitivity", "Up"}, true},
    };
    for (const Case& c : cases) {
        ControlsFixture f;
        f.port.sets = c.sets;
        Settings s;
        s.setSwitch(qol::Feature::PcControls, c.pcSwitch);
        // Keeps exactly one of the two switches on in each case, so the Custom mix without PC
        // controls still has a feature enabled.
        s.setSwitch(qol::Feature::WidenedView, !c.pcSwitch);
        s.setMaster(c.master);
        qol::ui::ControlsPage page(f.port, &s);
        const auto rows = page.rows();
        for (std::size_t i = 0; i < c.firstLabels.size(); ++i) EXPECT_EQ(rows[i].label, c.firstLabels[i]);
        if (c.firstLabels[0] == "Mouse sensitivity") {
            EXPECT_EQ(rows[0].enabled, c.sensitivityEnabled);
        }
    }
}

TEST(ControlsPage, ListeningTurnsAwayMenuKeysAndPadsWithoutAController) {
    ControlsFixture f;
    qol::ui::ControlsPage page(f.port, nullptr);
    page.handle(activate(3, 0));
    ASSERT_TRUE(f.port.tab().listening);
    // The first four are spellings of one key: case, spaces and underscores don't count in the
    // comparison. A refused key gives a notice and leaves the slot listening, so the loop needs no
    // new activation.
    for (const char* name : {"PageUp", "Page_Up", "page up", "PAGEUP", "Return", "E", "Delete"}) {
        const auto out = page.handle(input(qol::ui::InputSource::Key, name));
        EXPECT_EQ(out.kind, ControlsOutcomeKind::Notice) << name;
        EXPECT_EQ(out.text, "That key is used by the menu") << name;
    }
    const auto pad = page.handle(input(qol::ui::InputSource::Pad, "a"));
    EXPECT_EQ(pad.text, "No gamepad is connected");
    EXPECT_TRUE(f.port.tab().listening);
    EXPECT_FALSE(qol::ui::isMenuKey("Keypad Enter"));
    // The same loose comparison applies to Escape, which ends listening instead of being bound.
    // That is why the slot is activated again before the pad is tried a second time.
    page.handle(input(qol::ui::InputSource::Key, "ESC_APE"));
    EXPECT_FALSE(f.port.tab().listening);
    page.setPadConnected(true);
    page.handle(activate(3, 0));
    EXPECT_EQ(page.handle(input(qol::ui::InputSource::Pad, "a")).kind, ControlsOutcomeKind::Changed);
    EXPECT_EQ(page.rows()[3].cells[0], "Pad a");
}

// An action has one mode in effect, shared by its bindings. The mode cell flips the first
// binding's mode and gives the result to the others; a newly bound key takes it over as well.
TEST(ControlsPage, ModesFollowTheFirstBinding) {
    ControlsFixture f;
    qol::ui::ControlsPage page(f.port, nullptr);
    // Mode cell of B (toggle, hold): both become hold.
    EXPECT_EQ(page.handle(activate(2, 2)).kind, ControlsOutcomeKind::Changed);
    EXPECT_EQ(page.rows()[2].cells[2], "< Hold >");
    for (const BindingEntry& b : f.port.tab().bindings) {
        if (b.action == "B") {
            EXPECT_EQ(b.mode, "hold");
        }
    }
    // Back to toggle, then a new key in slot 1 takes the toggle too.
    page.handle(activate(2, 2));
    // Emptied on the model, past the page. Z then fills a free slot, and its toggle can only come
    // from the Left_Ctrl binding in slot 0.
    f.port.model().clearSlot(2, 1);
    page.handle(activate(2, 1));
    EXPECT_EQ(page.handle(input(qol::ui::InputSource::Key, "Z")).kind, ControlsOutcomeKind::Changed);
    for (const BindingEntry& b : f.port.tab().bindings) {
        if (b.action == "B") {
            EXPECT_EQ(b.mode, "toggle") << b.name;
        }
    }
    // Delete while listening to an empty slot ends listening.
    page.handle(activate(3, 1));
    // The action names no row, since it applies to the slot being listened on. Start has nothing
    // in slot 1, so the outcome is None.
    Action clear;
    clear.kind = ActionKind::ClearInput;
    EXPECT_EQ(page.handle(clear).kind, ControlsOutcomeKind::None);
    EXPECT_FALSE(f.port.tab().listening);
}

// With Settings present the sensitivity row pushes the actions down by one: Start, action 3, is
// row 4, and the reset row is 5. W already belongs to Up, so pressing it opens a swap that stays
// undecided until resolveSwap().
TEST(ControlsPage, SwapDialogAndReset) {
    ControlsFixture f;
    Settings s;
    s.setMouseSensitivityStep(7);
    qol::ui::ControlsPage page(f.port, &s);  // row 0 is the sensitivity row under Original
    page.handle(activate(4, 0));              // Start, slot 0
    page.handle(input(qol::ui::InputSource::Key, "W"));
    const auto dialog = qol::swapDialog(f.port.tab());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title, "Key already in use");
    EXPECT_EQ(dialog->buttons, (std::vector<std::string>{"Swap", "Cancel"}));
    // Index into the buttons: 1 is Cancel, so confirming without moving the focus swaps nothing.
    EXPECT_EQ(dialog->focus, 1);
    EXPECT_EQ(dialog->text, f.port.tab().message + ". Swap the two bindings?");
    // Declining keeps the slot listening, so the second press of W needs no new activation.
    EXPECT_EQ(page.resolveSwap(false).kind, ControlsOutcomeKind::None);
    EXPECT_TRUE(f.port.tab().listening);
    page.handle(input(qol::ui::InputSource::Key, "W"));
    EXPECT_EQ(page.resolveSwap(true).kind, ControlsOutcomeKind::Changed);
    EXPECT_EQ(page.rows()[4].cells[0], "W");
    const auto ask = page.handle(activate(5));
    EXPECT_EQ(ask.kind, ControlsOutcomeKind::Question);
    EXPECT_EQ(ask.text, "Reset all controls to their defaults?");
    const auto reset = page.reset();
    EXPECT_EQ(reset.kind, ControlsOutcomeKind::Changed);
    // The kind covers the bindings, while this flag reports that the sensitivity went from 7 back
    // to its default of 3.
    EXPECT_TRUE(reset.settings);
    EXPECT_EQ(s.mouseSensitivityStep, 3);
    EXPECT_EQ(page.handle(activate(5)).kind, ControlsOutcomeKind::None);  // already the defaults
}

// ---- Quality-of-life page

TEST(QolPage, PresetCyclesAndFeatureFlipsStartTheMixFromWhatWasInEffect) {
    Settings s;
    qol::ui::QolPage page(s);
    s.setMaster(Master::Improved);
    page.stepMaster(1);
    EXPECT_EQ(s.master, Master::Original);
    s.setMaster(Master::Improved);
    page.stepMaster(-1);
    EXPECT_EQ(s.master, Master::Original);

    s.setMaster(Master::Improved);
    EXPECT_EQ(page.handle(change(2, 1)).status, qol::ui::QolStatus::Changed);
    EXPECT_EQ(s.master, Master::Custom);
    EXPECT_TRUE(s.enabled(qol::Feature::WidenedView));
    EXPECT_FALSE(s.enabled(qol::Feature::PcControls));
    // A feature row flips whatever the sign of the delta: here 1 turns the widened view off, and
    // after the reset the same action turns it on. A mix with both features off is still Custom
    // and does not fall back to Original.
    page.handle(change(1, 1));
    EXPECT_FALSE(s.enabled(qol::Feature::WidenedView));
    EXPECT_FALSE(s.enabled(qol::Feature::PcControls));

    // Now that a mix exists, Custom is part of the cycle: one step up wraps to Original, and one
    // step down returns to Custom.
    page.stepMaster(1);
    EXPECT_EQ(s.master, Master::Original);
    page.stepMaster(-1);
    EXPECT_EQ(s.master, Master::Custom);
    page.reset();
    EXPECT_EQ(s.master, Master::Original);
    page.handle(change(1, 1));
    EXPECT_EQ(s.master, Master::Custom);
    EXPECT_TRUE(s.enabled(qol::Feature::WidenedView));
    EXPECT_FALSE(s.enabled(qol::Feature::PcControls));
    const auto ask = page.handle(activate(3));
    EXPECT_EQ(ask.status, qol::ui::QolStatus::Question);
}

}  // namespace
}  // namespace vorel::testsupport
