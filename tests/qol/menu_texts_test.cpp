// Every text the settings menu shows or reports, in one table, so that a changed word is
// caught in one place.

#include "qol/controls_page.hpp"
#include "qol/display_page.hpp"
#include "qol/draw/front_menu.hpp"
#include "qol/draw/game_options_port.hpp"
#include "qol/draw/pause_entry.hpp"
#include "qol/game_page.hpp"
#include "qol/menu_controller.hpp"
#include "qol/menu_stores.hpp"
#include "qol/qol_page.hpp"

#include "tests/support/menu_fixture.hpp"
#include "tests/support/menu_ports.hpp"
#include "tests/support/qol_settings.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace vorel::testsupport {
namespace {

using qol::Settings;
using qol::ui::Action;
using qol::ui::ActionKind;

// Returns the exception's message so that it can stand in the table like any other text. The
// fallback equals none of the expected texts, so a call that stops throwing shows up as a
// mismatch.
template <typename Call>
std::string thrown(Call&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// A cell of -1 means that the action is aimed at no particular cell; Input actions pass -1 as the
// row as well.
Action act(ActionKind kind, int row, int cell = -1) {
    Action a;
    a.kind = kind;
    a.row = row;
    a.cell = cell;
    return a;
}

// Uses at(), so a page with too few rows throws and fails the test instead of reading past the
// end.
std::string label(const std::vector<qol::ui::RowSpec>& rows, std::size_t i) { return rows.at(i).label; }
std::string value(const std::vector<qol::ui::RowSpec>& rows, std::size_t i) { return rows.at(i).value; }

TEST(SettingsMenuTexts, EveryTextAsTheMenuShowsIt) {
    ActiveSettingsReset reset;
    const std::vector<std::string> names = {"English", "French", "Italian", "German", "Spanish",
                                            "Dutch",   "Danish", "Portuguese", "Russian"};
    FakeGamePort options;
    // Start languages count from 1, so 4 is German. It appears as the default in the help text,
    // while the row's value shows the language the port reports, English. This is also why 0 is
    // rejected further down.
    qol::ui::GamePage game(options, names, 4);
    // Built without a port, this page has the quit row as row 0, so the text found at help(4) on
    // the full page is at help(0) here.
    qol::ui::GamePage quitOnly;
    Settings settings;
    qol::ui::DisplayPage display(settings, {{1280, 720}}, {1920, 1080});
    FakeControls controls(controlsModel({"Jump"}, {}));
    FakeControls sets(controlsModel({"Jump"}, {}));
    sets.sets = true;
    sets.current = qol::ControlsSet::Vehicle;
    // With settings, this page starts with the sensitivity row, so "Jump" is row 1 and the reset
    // row 2. The vehicle page gets no settings but has key sets, so the set selector takes row 0
    // and the other rows keep the same numbers.
    qol::ui::ControlsPage page(controls, &settings);
    qol::ui::ControlsPage vehicle(sets, nullptr);
    qol::ui::QolPage qolPage(settings);
    FakeControls listening(controlsModel({"Jump", "Run"}, {{"Jump", "key", "W", "hold"}}));
    // Makes a conflict: "Run" listens for a key and is given W, which "Jump" already holds. The
    // swap dialog rows below read the state this leaves behind.
    listening.model().activate(1, 0);
    listening.model().assignInput("key", "W");

    FakeControls capture(controlsModel({"Jump"}, {}));
    qol::ui::ControlsPage capturing(capture, nullptr);
    // Starts the capture in the first slot, since the notices appear only in answer to input that
    // arrives while the page is listening.
    capturing.handle(act(ActionKind::Activate, 0, 0));

    // The text is a function, so it is read in the loop at the end and not while the table is
    // built. The lambdas refer to the pages above, so what one row changes is seen by the rows
    // after it.
    struct Row {
        const char* what;
        std::function<std::string()> text;
        std::string expected;
    };
    const Row rows[] = {
        // Game page
        {"game row 0", [&] { return label(game.rows(), 0); }, "SFX volume"},
        {"game row 1", [&] { return label(game.rows(), 1); }, "Music volume"},
        {"game row 2", [&] { return label(game.rows(), 2); }, "Invert camera"},
        {"game row 3", [&] { return label(game.rows(), 3); }, "Language"},
        {"game row 4", [&] { return label(game.rows(), 4); }, "Quit game"},
        {"game row 5", [&] { return label(game.rows(), 5); }, "Reset to defaults"},
        {"game value 0", [&] { return value(game.rows(), 0); }, "100"},
        {"game value 1", [&] { return value(game.rows(), 1); }, "80"},
        {"game value 2", [&] { return value(game.rows(), 2); }, "Off"},
        {"game value 3", [&] { return value(game.rows(), 3); }, "English"},
        {"game value 4", [&] { return value(game.rows(), 4); }, "Quit game"},
        {"game help 0", [&] { return game.help(0); }, "Volume of the sound effects. Default: 100"},
        {"game help 1", [&] { return game.help(1); }, "Volume of the music. Default: 80"},
        {"game help 2", [&] { return game.help(2); }, "Inverts the camera controls. Default: Off"},
        {"game help 3", [&] { return game.help(3); }, "Language of the game. It changes when you close the menu. Default: German"},
        {"game help 4", [&] { return game.help(4); }, "Closes the game after you confirm."},
        {"game help 5", [&] { return game.help(5); }, "Sets every setting on this tab back to its default."},
        {"game help quit only", [&] { return quitOnly.help(0); }, "Closes the game after you confirm."},
        {"game quit", [&] { return *game.handle(act(ActionKind::Activate, 4)).question; }, "Quit the game?"},
        {"game reset", [&] { return *game.handle(act(ActionKind::Activate, 5)).question; }, "Reset the Game settings?"},
        {"game names", [&] { return thrown([&] { qol::ui::GamePage(options, {}, 1); }); }, "the Game page needs 9 language names"},
        {"game start", [&] { return thrown([&] { qol::ui::GamePage(options, names, 0); }); }, "start language out of range: 0"},
        {"row label 4", [] { return std::string(qol::gameRowLabel(static_cast<qol::GameRow>(4))); }, ""},
        // Display page
        {"display row 0", [&] { return label(display.rows(), 0); }, "Window mode"},
        {"display row 1", [&] { return label(display.rows(), 1); }, "Resolution"},
        {"display row 2", [&] { return label(display.rows(), 2); }, "View distance"},
        {"display row 3", [&] { return label(display.rows(), 3); }, "Reset to defaults"},
        {"display mode", [&] { return value(display.rows(), 0); }, "Fullscreen"},
        {"display size", [&] { return value(display.rows(), 1); }, "Desktop resolution"},
        {"display model size", [&] { return qol::displayRows(settings, {}).at(1).value; }, "desktop"},
        {"display model mode", [&] { return qol::displayRows(settings, {}).at(0).value; }, "fullscreen"},
        {"display help 0", [&] { return display.help(0); }, "Windowed or full screen. F11 also switches. Default: Fullscreen"},
        {"display help 1", [&] { return display.help(1); },
         "Window size in Windowed mode; full screen uses the desktop. Default: Desktop resolution"},
        {"display help 2", [&] { return display.help(2); },
         "How far the world is drawn. Higher values load more rooms and cost speed."},
        {"display help 3", [&] { return display.help(3); }, "Sets every setting on this tab back to its default."},
        {"display reset", [&] { return *display.handle(act(ActionKind::Activate, 3)).question; }, "Reset the Display settings?"},
        {"display list", [] { return thrown([] { Settings s; qol::ui::DisplayPage(s, {{100, 100}}, {1920, 1080}); }); },
         "the Display page got an invalid resolution list"},
        // Controls page
        {"controls sensitivity", [&] { return label(page.rows(), 0); }, "Mouse sensitivity"},
        {"controls set", [&] { return label(vehicle.rows(), 0); }, "Controls for"},
        {"controls set value", [&] { return value(vehicle.rows(), 0); }, "Vehicle"},
        {"controls unbound", [&] { return value(page.rows(), 1); }, "Unbound | Unbound | < Hold >"},
        {"controls reset row", [&] { return label(page.rows(), 2); }, "Reset to defaults"},
        {"controls columns", [&] {
             // Each title is followed by a semicolon, the last one too, so one comparison covers
             // the number, order and wording of the columns.
             std::string all;
             for (const auto& t : page.columnTitles()) all += t + ";";
             return all;
         }, "Action;Slot 1;Slot 2;Mode;"},
        {"controls help sensitivity", [&] { return page.help(0); }, "How fast the camera turns when you move the mouse."},
        {"controls help action", [&] { return page.help(1); },
         "Click or select a row, then press the new key. Esc cancels. Del clears the slot. Default: the shipped controls"},
        {"controls help reset", [&] { return page.help(2); }, "Sets all bindings and modes back to the shipped controls."},
        {"controls help set", [&] { return vehicle.help(0); },
         "Switch between the on foot keys and the vehicle keys; each has its own list and Reset. You edit the vehicle keys "
         "(controls.pc.vehicle.cfg). Click or select a row, then press the new key. Esc cancels."},
        {"controls help set reset", [&] { return vehicle.help(2); },
         "Sets all vehicle bindings and modes back to the shipped controls."},
        {"controls hint", [&] { return page.setHint(); },
         "Click or select a row, then press the new key. Esc cancels. Del clears the slot."},
        {"controls prompt", [] { return qol::ui::ControlsPage::promptText(); }, "Press a key... (Esc cancel, Del clear)"},
        {"controls reset question", [] { return qol::ui::ControlsPage::resetQuestion(); }, "Reset all controls to their defaults?"},
        {"swap title", [&] { return qol::swapDialog(listening.tab())->title; }, "Key already in use"},
        {"swap text", [&] { return qol::swapDialog(listening.tab())->text; },
         listening.tab().message + ". Swap the two bindings?"},
        {"swap buttons", [&] {
             // The two buttons are joined so that their order is checked along with their words.
             const auto b = qol::swapDialog(listening.tab())->buttons;
             return b.at(0) + ";" + b.at(1);
         }, "Swap;Cancel"},
        {"notice menu key", [&] {
             // Must stay ahead of the gamepad row. The first input ends the capture begun during
             // setup and the Activate opens a new one; refusing Page Down leaves that one
             // listening for the next row.
             Action a = act(ActionKind::Input, -1);
             a.text = "Escape_";  // cancels; then listen again for the next two rows
             capturing.handle(a);
             capturing.handle(act(ActionKind::Activate, 0, 0));
             a.text = "Page Down";
             return capturing.handle(a).text;
         }, "That key is used by the menu"},
        {"notice pad", [&] {
             // Relies on the capture the row above left open. The input is marked as coming from a
             // gamepad, and the answer is about the missing gamepad and not about the name "a".
             Action a = act(ActionKind::Input, -1);
             a.source = qol::ui::InputSource::Pad;
             a.text = "a";
             return capturing.handle(a).text;
         }, "No gamepad is connected"},
        // Quality-of-life page
        {"qol row 0", [&] { return label(qolPage.rows(), 0); }, "Preset"},
        {"qol row 1", [&] { return label(qolPage.rows(), 1); }, "Widened view"},
        {"qol row 2", [&] { return label(qolPage.rows(), 2); }, "PC controls"},
        {"qol row 3", [&] { return label(qolPage.rows(), 3); }, "Reset to defaults"},
        {"qol value 0", [&] { return value(qolPage.rows(), 0); }, "Original"},
        {"qol help 0", [&] { return qolPage.help(0); },
         "Original: as the game was. Improved: all features on. Custom: your mix. Default: Original"},
        {"qol help 1", [&] { return qolPage.help(1); }, "A wider game picture with the HUD in the corners. Default: Off"},
        {"qol help 2", [&] { return qolPage.help(2); }, "Keys and mouse like a PC game: WASD, Space, E, F. Default: Off"},
        {"qol help 3", [&] { return qolPage.help(3); }, "Sets the preset back to Original; your own mix is kept."},
        {"qol reset", [&] { return qolPage.handle(act(ActionKind::Activate, 3)).text; },
         "Reset the quality of life settings to the defaults?"},
        // Controller, dialogs, stores
        {"yes", [] { return std::string(qol::ui::resetYesText); }, "Yes"},
        {"no", [] { return std::string(qol::ui::resetNoText); }, "No"},
        {"menu metrics", [] { return thrown([] { qol::ui::UiMenu({}, {}); }); },
         "the settings menu needs a text measure and a line height"},
        {"menu settings", [] {
             // The metrics are valid here, so the constructor passes and the error comes from
             // open(), which is given a setup without settings.
             return thrown([] {
                 qol::ui::UiMenu m(halfSizePerByte, lineAsHighAsSize);
                 m.open({});
             });
         }, "the settings menu needs the settings store"},
        {"menu never opened", [] {
             // Asking for the screen before the first open() is an error and does not give an
             // empty screen.
             return thrown([] {
                 qol::ui::UiMenu m(halfSizePerByte, lineAsHighAsSize);
                 m.screen();
             });
         }, "the settings menu was never opened"},
        {"stores modes", [] {
             // Only the path is filled in. The display modes and desktop size keep their default
             // values, which open() refuses.
             return thrown([] {
                 qol::StoresPorts p;
                 p.settingsPath = "x";
                 qol::MenuStores(p).open();
             });
         }, "settings menu: the display modes or the desktop size are invalid"},
        // Entries
        {"slot bar", [] { return std::string(qol::frontButtonLabel); }, "PC Settings"},
        {"slot hint", [] { return std::string(qol::frontButtonHint); }, "Select or click"},
        {"pause entry", [] {
             // The entry is added to the setup's extras, which start out empty here, so it is
             // found at index 0.
             vorel::frontend::PauseMenuSetup s;
             qol::addPauseEntry(s);
             return s.extras.at(0).text + ";" + s.extras.at(0).picture;
         }, "PC Settings;UI_StatusScreen_Options.png"},
        // Game options
        {"options language", [] {
             // The bytes are all zero, so the stored language reads as 0, just below the permitted
             // 1 to 9. It is reported as an error and not replaced by a default.
             std::uint8_t o[540] = {};
             runtime::OptionsPage p;
             runtime::OptionVolumes v;
             return thrown([&] { runtime::QolGameOptions(p, o, v).language(); });
         }, "language out of range 1 to 9: 0"},
        {"options volume", [] {
             // One step below the lowest volume: the value is refused with a message and not
             // raised to 0.
             std::uint8_t o[540] = {};
             runtime::OptionsPage p;
             runtime::OptionVolumes v;
             return thrown([&] { runtime::QolGameOptions(p, o, v).setSfxVolume(-1); });
         }, "volume out of range 0 to 10: -1"},
        {"options stuck", [] {
             // The requested volume of 3 lies within 0 to 10, so the range check passes and the
             // disagreement between 10 and 0 is what gets reported.
             std::uint8_t o[540] = {};
             o[2] = 0;  // slot 0 stores 0, the live byte says 10
             runtime::OptionsPage p;
             runtime::OptionVolumes v{10, 0};
             return thrown([&] { runtime::QolGameOptions(p, o, v).setSfxVolume(3); });
         }, "volume does not move: live byte and slot byte differ"},
    };
    // Rows run in table order, which the two notice rows depend on. EXPECT lets the loop go on
    // after a wrong text, so one run lists the other mismatches too, each named by its what.
    for (const Row& r : rows) EXPECT_EQ(r.text(), r.expected) << r.what;
    // The keep-settings dialog's texts as the menu shows them.
    qol::ui::UiMenu menu(halfSizePerByte, lineAsHighAsSize);
    qol::ui::MenuSetup setup;
    Settings windowed;
    // The menu starts Windowed, so that the single Right press below changes the window mode,
    // which is what brings up the keep-settings dialog.
    windowed.windowMode = qol::WindowMode::Windowed;
    setup.settings = &windowed;
    setup.display = qol::ui::MenuDisplay{{}, {1920, 1080}};
    // The window size is set before the menu is opened and sent a key.
    menu.setWindow(800, 600);
    menu.open(setup);
    menu.handle(qol::ui::keyEvent(qol::ui::Key::Right), 0);
    const auto d = menu.dialog();
    // Stops here when no dialog is open, as the next lines read through the pointer-like result.
    // Nothing advances the menu between the key press and this read, so the note still shows 15
    // seconds.
    ASSERT_TRUE(d);
    EXPECT_EQ(d->title + ";" + d->buttons.at(0) + ";" + d->buttons.at(1) + ";" + d->note,
              "Keep these settings?;Keep;Revert;Reverting in 15 seconds");
}

}  // namespace
}  // namespace vorel::testsupport
