/*
 * Drives ControlsTab, the state behind a key binding page, through its steps and checks the result
 * code, the flags and the binding list after each. Activating a slot starts listening; an input
 * then fills the slot, is refused, or clashes with another binding and waits for confirmSwap or
 * cancelConflict. A reset is likewise requested first and confirmed after. The binding list stays
 * in file order, and a row's slots are positions among the bindings of its action. Tests start
 * from one sample list, so an expected result is a copy of it with a small edit.
 */
#include "qol/controls_editing.hpp"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace vorel::testsupport {
namespace {

using qol::BindingEntry;
using qol::ControlsResult;
using qol::ControlsTab;

// Keys are the names below, as the validator sees them (blanks, not underscores).
const std::set<std::string> kKeys = {"W", "S", "Up", "Down", "E", "F", "Left Ctrl", "Escape", "Tab"};

// The match is exact, including case, and the one name of two words has a blank, so an underscore
// form passes only if the tab converts it first.
bool knownKey(const std::string& name) { return kKeys.count(name) != 0; }

// An unknown source reaches the last line and is refused there, as is any pad input other than a.
qol::InputValidator anyInput() {
    return [](const std::string& source, const std::string& name) {
        if (source == "key") return knownKey(name);
        if (source == "mouse") return name == "Left" || name == "Middle";
        return source == "pad" && name == "a";
    };
}

// The position is the row number used below: Up 0, Down 1, A 2, Walk 3.
const std::vector<std::string> kActions = {"Up", "Down", "A", "Walk"};

// Up: two keys; Down: one key (toggle); A: three inputs; Walk: none.
std::vector<BindingEntry> sampleBindings() {
    // The actions are interleaved so that a slot number differs from a list index: Up has entries
    // 0 and 3, and A has 2, 4 and 5.
    return {
        {"Up", "key", "W", "hold"},  {"Down", "key", "S", "toggle"},   {"A", "key", "E", "hold"},
        {"Up", "key", "Up", "hold"}, {"A", "mouse", "Left", "toggle"}, {"A", "pad", "a", "hold"},
    };
}

// The defaults hold only the first sample binding, so a reset has something to change.
ControlsTab sampleTab() {
    return ControlsTab(qol::AnyInput{}, kActions, sampleBindings(), {{"Up", "key", "W", "hold"}}, anyInput());
}

// Catches logic_error and the types derived from it, such as out_of_range and invalid_argument. A
// call that does not throw gives an empty text.
template <typename Call>
std::string logicErrorText(Call&& call) {
    try {
        call();
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return "";
}

TEST(ControlsTabSetUp, RefusesWhatItCannotEdit) {
    // A validator without a function is refused when the tab is built, not at the first input. The
    // two forms, with and without AnyInput, have their own messages.
    EXPECT_EQ(logicErrorText([] { ControlsTab(qol::AnyInput{}, kActions, {}, {}, qol::InputValidator()); }),
              "Controls tab needs an input validator");
    EXPECT_EQ(logicErrorText([] { ControlsTab(kActions, {}, {}, qol::KeyValidator()); }),
              "Controls tab needs a key validator");
    EXPECT_EQ(logicErrorText([] {
                  ControlsTab(qol::AnyInput{}, kActions, {{"Jump", "key", "W", "hold"}}, {}, anyInput());
              }),
              "Unknown action in bindings: Jump");
    // Action names are matched with case, so up is not the known action Up.
    EXPECT_EQ(logicErrorText([] {
                  ControlsTab(qol::AnyInput{}, kActions, {}, {{"up", "key", "W", "hold"}}, anyInput());
              }),
              "Unknown action in defaults: up");
    // Bindings are checked before defaults.
    EXPECT_EQ(logicErrorText([] {
                  ControlsTab(qol::AnyInput{}, kActions, {{"B", "key", "W", "hold"}}, {{"C", "key", "W", "hold"}},
                              anyInput());
              }),
              "Unknown action in bindings: B");
}

TEST(ControlsTabRows, ShowTheRowsBindingsInFileOrder) {
    const ControlsTab tab = sampleTab();
    EXPECT_EQ(tab.rowAction(2), "A");
    EXPECT_EQ(tab.rowKeys(0), (std::vector<std::string>{"key W", "key Up"}));
    EXPECT_EQ(tab.rowKeys(2), (std::vector<std::string>{"key E", "mouse Left", "pad a"}));
    EXPECT_TRUE(tab.rowKeys(3).empty());
    // The slots are indices into the whole binding list, which lets a caller go from a slot to its
    // entry.
    EXPECT_EQ(tab.slotsOf(2), (std::vector<std::size_t>{2, 4, 5}));
    // An unknown action gives an empty result, whereas a row out of range throws.
    EXPECT_EQ(tab.rowOf("Walk"), 3u);
    EXPECT_EQ(tab.rowOf("walk"), std::nullopt);
    EXPECT_EQ(logicErrorText([&] { tab.rowAction(4); }), "Controls tab row out of range: 4");
    // The largest 64-bit value has to be refused as well; a check that added 1 to it first would
    // wrap to 0 and let it through.
    EXPECT_EQ(logicErrorText([&] { tab.rowKeys(18446744073709551615u); }),
              "Controls tab row out of range: 18446744073709551615");
    EXPECT_NE(logicErrorText([&] { tab.slotsOf(4); }), "");
}

TEST(ControlsTabSlots, OfferAnEmptySlotBelowTwoBindings) {
    struct Case {
        std::uint64_t row;
        std::uint64_t slot;
        ControlsResult want;
    };
    // A row offers its filled slots, plus one empty slot while it has fewer than two bindings. Up
    // with two has slots 0 and 1, A with three has 0 to 2, and Walk with none has only slot 0.
    const Case cases[] = {
        {0, 0, ControlsResult::Listening}, {0, 1, ControlsResult::Listening}, {0, 2, ControlsResult::Rejected},
        {1, 1, ControlsResult::Listening}, {1, 2, ControlsResult::Rejected},  {2, 2, ControlsResult::Listening},
        {2, 3, ControlsResult::Rejected},  {3, 0, ControlsResult::Listening}, {3, 1, ControlsResult::Rejected},
        {4, 0, ControlsResult::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "/" + std::to_string(c.slot));
        // Each case takes a new tab, since activation leaves the tab listening and would affect
        // the next case.
        ControlsTab tab = sampleTab();
        tab.requestReset();
        ASSERT_TRUE(tab.resetPending);
        EXPECT_EQ(tab.activate(c.row, c.slot), c.want);
        EXPECT_FALSE(tab.resetPending);  // dropped even by a rejected activation
        EXPECT_EQ(tab.listening, c.want == ControlsResult::Listening);
        if (tab.listening) {
            EXPECT_EQ(tab.row, c.row);
            EXPECT_EQ(tab.slot, c.slot);
        }
    }
}

TEST(ControlsTabAssign, FreeInputsFillTheSlot) {
    struct Case {
        const char* what;
        std::uint64_t row;
        std::uint64_t slot;
        const char* source;
        const char* name;
        std::vector<BindingEntry> want;
    };
    std::vector<BindingEntry> replaced = sampleBindings();
    // A filled slot is rewritten in place, so the entry keeps its position in the file and its
    // toggle mode.
    replaced[1] = {"Down", "key", "Tab", "toggle"};  // action and mode stay
    std::vector<BindingEntry> appended = sampleBindings();
    // An empty slot adds its entry at the end of the list, not next to the action's other binding,
    // and starts in hold mode.
    appended.push_back({"Down", "mouse", "Middle", "hold"});
    std::vector<BindingEntry> underscored = sampleBindings();
    // The name is stored as it was given, with the underscore, although the validator is asked
    // about the form with a blank.
    underscored.push_back({"Walk", "key", "Left_Ctrl", "hold"});
    const Case cases[] = {
        {"filled slot", 1, 0, "key", "Tab", replaced},
        {"empty slot of a row with one binding", 1, 1, "mouse", "Middle", appended},
        {"file-form key name", 3, 0, "key", "Left_Ctrl", underscored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControlsTab tab = sampleTab();
        ASSERT_EQ(tab.activate(c.row, c.slot), ControlsResult::Listening);
        EXPECT_EQ(tab.assignInput(c.source, c.name), ControlsResult::Changed);
        EXPECT_EQ(tab.bindings, c.want);
        EXPECT_FALSE(tab.listening);
    }
}

TEST(ControlsTabAssign, RefusalsKeepListening) {
    ControlsTab tab = sampleTab();
    // Without an active slot nothing is judged: a good key and Escape both give Unchanged, not
    // Changed or Cancelled.
    EXPECT_EQ(tab.assignInput("key", "Tab"), ControlsResult::Unchanged);  // not listening
    EXPECT_EQ(tab.assignInput("key", "Escape"), ControlsResult::Unchanged);
    ASSERT_EQ(tab.activate(3, 0), ControlsResult::Listening);
    // The last name turns into one with a blank at its end, which is not a known key. X1 fails
    // because this validator accepts only two mouse buttons.
    for (const auto& [source, name] : std::vector<std::pair<std::string, std::string>>{
             {"key", ""}, {"key", "Nope"}, {"pad", "b"}, {"joystick", "a"}, {"mouse", "X1"}, {"key", "Left Ctrl_"}}) {
        SCOPED_TRACE(source + " " + name);
        EXPECT_EQ(tab.assignInput(source, name), ControlsResult::Rejected);
        EXPECT_TRUE(tab.listening);
    }
    EXPECT_EQ(tab.bindings, sampleBindings());
    // Escape ends listening and binds nothing, though the validator knows the key.
    EXPECT_EQ(tab.assignInput("key", "Escape"), ControlsResult::Cancelled);
    EXPECT_FALSE(tab.listening);
    EXPECT_EQ(tab.bindings, sampleBindings());
}

TEST(ControlsTabAssign, TheValidatorSeesBlanksTheBindingKeepsUnderscores) {
    // Records what the validator is asked, in order, and accepts everything, so only the clash
    // check can stop an input here.
    std::vector<std::pair<std::string, std::string>> asked;
    ControlsTab tab(qol::AnyInput{}, kActions, {{"Up", "key", "Left_Ctrl", "hold"}}, {},
                    [&asked](const std::string& source, const std::string& name) {
                        asked.emplace_back(source, name);
                        return true;
                    });
    // Row 3 is Walk, which has no binding, so the accepted input becomes a new entry at the end.
    tab.activate(3, 0);
    EXPECT_EQ(tab.assignInput("key", "Left_Ctrl"), ControlsResult::Conflict);  // compared in file form
    EXPECT_EQ(tab.message, "key Left_Ctrl is already used by Up");
    tab.cancelConflict();
    EXPECT_EQ(tab.assignInput("pad", "x_y"), ControlsResult::Changed);  // only key names change
    // One question for each assignment, and the first came before the clash was found. Cancelling
    // the clash asks nothing. The underscore in the pad name is left alone.
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::string>>{{"key", "Left Ctrl"}, {"pad", "x_y"}}));
    EXPECT_EQ(tab.bindings.back(), (BindingEntry{"Walk", "pad", "x_y", "hold"}));
}

TEST(ControlsTabClash, SwapWithAFilledSlotExchangesTheInputs) {
    ControlsTab tab = sampleTab();
    ASSERT_EQ(tab.activate(1, 0), ControlsResult::Listening);  // Down's S (toggle)
    EXPECT_EQ(tab.assignInput("key", "W"), ControlsResult::Conflict);
    EXPECT_EQ(tab.message, "key W is already used by Up");
    EXPECT_EQ(tab.conflictAction, "Up");
    EXPECT_TRUE(tab.conflict);
    EXPECT_TRUE(tab.listening);
    // A clash alone changes no binding; the exchange waits for confirmSwap.
    EXPECT_EQ(tab.bindings, sampleBindings());

    EXPECT_EQ(tab.confirmSwap(), ControlsResult::Changed);
    std::vector<BindingEntry> want = sampleBindings();
    // Only source and name change places. Up stays on hold and Down on toggle, and both entries
    // keep their positions.
    want[0] = {"Up", "key", "S", "hold"};
    want[1] = {"Down", "key", "W", "toggle"};
    EXPECT_EQ(tab.bindings, want);
    EXPECT_FALSE(tab.listening);
    EXPECT_FALSE(tab.conflict);
    EXPECT_EQ(tab.message, "");
    // The pending swap is used up by the first confirmation, so a second one cannot swap the
    // inputs back.
    EXPECT_EQ(tab.confirmSwap(), ControlsResult::Unchanged);
}

TEST(ControlsTabClash, SwapIntoAnEmptySlotMovesTheInput) {
    ControlsTab tab = sampleTab();
    ASSERT_EQ(tab.activate(3, 0), ControlsResult::Listening);  // Walk has nothing
    EXPECT_EQ(tab.assignInput("mouse", "Left"), ControlsResult::Conflict);
    EXPECT_EQ(tab.message, "mouse Left is already used by A");
    EXPECT_EQ(tab.confirmSwap(), ControlsResult::Changed);
    std::vector<BindingEntry> want = sampleBindings();
    // Entry 4 is A's mouse binding. There is nothing to give back for it, so A loses the entry and
    // Walk gets a new one at the end.
    want.erase(want.begin() + 4);
    want.push_back({"Walk", "mouse", "Left", "hold"});  // A's toggle mode does not move with it
    EXPECT_EQ(tab.bindings, want);
}

TEST(ControlsTabClash, TheSlotsOwnInputIsNoSwap) {
    ControlsTab tab = sampleTab();
    // Slot 1 of Up already holds the key that is pressed next.
    ASSERT_EQ(tab.activate(0, 1), ControlsResult::Listening);
    EXPECT_EQ(tab.assignInput("key", "Up"), ControlsResult::Conflict);
    EXPECT_EQ(tab.message, "key Up is already used by Up");
    // The result and the message say conflict, but the flag stays off because there is no second
    // slot to swap with. Code that offers a swap has to look at the flag, not the result.
    EXPECT_FALSE(tab.conflict);
    EXPECT_TRUE(tab.listening);
    EXPECT_EQ(tab.confirmSwap(), ControlsResult::Unchanged);
    EXPECT_EQ(tab.cancelConflict(), ControlsResult::Unchanged);
    EXPECT_EQ(tab.bindings, sampleBindings());
}

TEST(ControlsTabClash, CancellingKeepsListeningForTheSameSlot) {
    ControlsTab tab = sampleTab();
    tab.activate(0, 0);
    ASSERT_EQ(tab.assignInput("key", "S"), ControlsResult::Conflict);
    // Only the clash is dropped here, so the next input goes to the slot chosen before without
    // another activate.
    EXPECT_EQ(tab.cancelConflict(), ControlsResult::Cancelled);
    EXPECT_TRUE(tab.listening);
    EXPECT_FALSE(tab.conflict);
    EXPECT_EQ(tab.message, "");
    EXPECT_EQ(tab.conflictAction, "");
    EXPECT_EQ(tab.assignInput("key", "F"), ControlsResult::Changed);
    EXPECT_EQ(tab.bindings[0], (BindingEntry{"Up", "key", "F", "hold"}));

    // A clash dropped by cancel: nothing pending, and the next cancel has nothing to do.
    tab.activate(0, 0);
    tab.assignInput("key", "S");
    // Unlike cancelConflict, cancel ends the listening as well as the clash, in one call.
    EXPECT_EQ(tab.cancel(), ControlsResult::Cancelled);
    EXPECT_FALSE(tab.listening);
    EXPECT_FALSE(tab.conflict);
    EXPECT_EQ(tab.cancel(), ControlsResult::Unchanged);
    EXPECT_EQ(tab.confirmSwap(), ControlsResult::Unchanged);
}

TEST(ControlsTabKeyValidator, KeysAndTheFiveMouseButtonsOnly) {
    // This form takes a validator for key names alone. X2 is accepted below though knownKey does
    // not know it, so mouse buttons are checked by the tab itself, and pad inputs are refused.
    ControlsTab tab(kActions, {}, {}, knownKey);
    struct Case {
        const char* source;
        const char* name;
        ControlsResult want;
    };
    const Case cases[] = {
        {"pad", "a", ControlsResult::Rejected},    {"mouse", "X2", ControlsResult::Changed},
        {"mouse", "X3", ControlsResult::Rejected}, {"mouse", "left", ControlsResult::Rejected},
        {"key", "W", ControlsResult::Changed},     {"key", "Left_Ctrl", ControlsResult::Changed},
        {"key", "Nope", ControlsResult::Rejected}, {"keys", "W", ControlsResult::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.name);
        // Emptied each time so that an input accepted in an earlier case cannot clash or take the
        // slot. The activate that follows also works on a tab still listening after a refusal.
        tab.bindings.clear();
        tab.activate(0, 0);
        EXPECT_EQ(tab.assignInput(c.source, c.name), c.want);
    }
}

TEST(ControlsTabModes, ToggleAndClear) {
    ControlsTab tab = sampleTab();
    // Slot 1 of Up is entry 3 of the list, not entry 1.
    EXPECT_EQ(tab.toggleMode(0, 1), ControlsResult::Changed);
    EXPECT_EQ(tab.bindings[3].mode, "toggle");
    EXPECT_EQ(tab.toggleMode(1, 0), ControlsResult::Changed);
    EXPECT_EQ(tab.bindings[1].mode, "hold");
    // Only hold turns into toggle. Any other word, even an unknown one, turns into hold, so one
    // flip brings a strange mode back to a known one.
    tab.bindings[2].mode = "sticky";
    EXPECT_EQ(tab.toggleMode(2, 0), ControlsResult::Changed);
    EXPECT_EQ(tab.bindings[2].mode, "hold");
    const std::vector<BindingEntry> before = tab.bindings;
    EXPECT_EQ(tab.toggleMode(1, 1), ControlsResult::Rejected);  // the empty slot
    EXPECT_EQ(tab.toggleMode(3, 0), ControlsResult::Rejected);
    // A row out of range is a rejected edit here, not an exception as with rowKeys.
    EXPECT_EQ(tab.toggleMode(9, 0), ControlsResult::Rejected);
    EXPECT_EQ(tab.clearSlot(1, 1), ControlsResult::Rejected);
    EXPECT_EQ(tab.clearSlot(9, 0), ControlsResult::Rejected);
    EXPECT_EQ(tab.bindings, before);

    // Clearing slot 0 of A moves its later bindings up a slot.
    tab.activate(2, 1);
    EXPECT_EQ(tab.clearSlot(2, 0), ControlsResult::Changed);
    EXPECT_FALSE(tab.listening);
    EXPECT_EQ(tab.rowKeys(2), (std::vector<std::string>{"mouse Left", "pad a"}));
    EXPECT_EQ(tab.clearSlot(1, 0), ControlsResult::Changed);
    EXPECT_TRUE(tab.rowKeys(1).empty());  // a row may be left with nothing

    // A successful mode flip drops listening and a pending swap.
    tab.activate(0, 0);
    // The pad input belongs to A, so a swap is pending when the mode is flipped.
    ASSERT_EQ(tab.assignInput("pad", "a"), ControlsResult::Conflict);
    EXPECT_EQ(tab.toggleMode(0, 0), ControlsResult::Changed);
    EXPECT_FALSE(tab.listening);
    EXPECT_FALSE(tab.conflict);
    EXPECT_EQ(tab.confirmSwap(), ControlsResult::Unchanged);
}

TEST(ControlsTabReset, AsksFirstAndRestoresTheDefaults) {
    ControlsTab tab = sampleTab();
    // Confirming without a request does nothing, so the bindings cannot be lost by a stray
    // confirmation.
    EXPECT_EQ(tab.confirmReset(), ControlsResult::Unchanged);
    EXPECT_EQ(tab.requestReset(), ControlsResult::ResetPending);
    EXPECT_TRUE(tab.resetPending);
    EXPECT_EQ(tab.cancel(), ControlsResult::Cancelled);
    EXPECT_FALSE(tab.resetPending);
    EXPECT_EQ(tab.confirmReset(), ControlsResult::Unchanged);

    // Sets up a clash first, to show that a reset request replaces it: at most one question is
    // open afterwards.
    tab.activate(0, 0);
    tab.assignInput("key", "S");
    ASSERT_TRUE(tab.conflict);
    EXPECT_EQ(tab.requestReset(), ControlsResult::ResetPending);
    EXPECT_FALSE(tab.listening);
    EXPECT_FALSE(tab.conflict);
    EXPECT_EQ(tab.confirmReset(), ControlsResult::Changed);
    EXPECT_EQ(tab.bindings, (std::vector<BindingEntry>{{"Up", "key", "W", "hold"}}));
    EXPECT_FALSE(tab.resetPending);

    // The bindings now equal the defaults, so there is nothing to ask about and no question is
    // opened.
    EXPECT_EQ(tab.requestReset(), ControlsResult::Unchanged);
    EXPECT_FALSE(tab.resetPending);
    // reset works at once, without the request, and reports whether anything differed.
    EXPECT_EQ(tab.reset(), ControlsResult::Unchanged);
    // The comparison covers the mode as well as the action and the input, so this one edit is
    // enough for a reset to count as a change.
    tab.bindings[0].mode = "toggle";  // differs in one word only
    EXPECT_EQ(tab.reset(), ControlsResult::Changed);
    EXPECT_EQ(tab.bindings, tab.defaults);
}

}  // namespace
}  // namespace vorel::testsupport
