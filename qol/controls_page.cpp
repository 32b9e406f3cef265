/*
 * Turns the controls model behind a port into menu rows and turns menu actions into port calls.
 * rows() lays out the optional sensitivity and set rows, one row per action and the reset row, and
 * help(), handle() and activateCell() work out the same offsets again, so a change of order has to
 * reach them too. Binding edits run in two steps: activating a slot starts listening, then an
 * input, a clear, a cancel or a swap answer ends or continues it. The page keeps no editing state
 * and reads it afresh from port_.tab().
 */
#include "qol/controls_page.hpp"

#include "qol/controls_file.hpp"
#include "qol/menu_layout.hpp"

#include <algorithm>
#include <cctype>

namespace qol {

// A conflict alone is not enough: the model must still be listening, which is also what
// ControlsPage::resolveSwap demands before it acts. The buttons stand in the order of SwapButton,
// Swap at 0 and Cancel at 1.
std::optional<DialogContent> swapDialog(const ControlsTab& tab) {
    if (!tab.conflict || !tab.listening) return std::nullopt;
    return DialogContent{"Key already in use", tab.message + ". Swap the two bindings?", {"Swap", "Cancel"}, 1};
}

ControlsResult resolveSwap(ControlsTab& tab, SwapButton button) {
    return button == SwapButton::Swap ? tab.confirmSwap() : tab.cancelConflict();
}

namespace ui {

namespace {

// Lets one key match in its SDL spelling and its file spelling: "Page Up" and "Page_Up" both
// become "pageup".
std::string normalised(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == ' ' || c == '\t' || c == '_') continue;
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which bytes of UTF-8 names can be where char is signed.
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Gathers copies in the order of tab.bindings, so an index in the result is the slot number given
// to the port. The result can hold more than the two bindings shown, and it stays valid after an
// edit.
std::vector<BindingEntry> bindingsOf(const ControlsTab& tab, std::uint64_t modelRow) {
    std::vector<BindingEntry> out;
    const std::string& action = tab.rowAction(modelRow);
    for (const BindingEntry& b : tab.bindings)
        if (b.action == action) out.push_back(b);
    return out;
}

std::string cellText(const std::vector<BindingEntry>& bindings, std::size_t i) {
    if (i >= bindings.size()) return "Unbound";
    const BindingEntry& b = bindings[i];
    if (b.source == "mouse") return "Mouse " + b.name;
    if (b.source == "pad") return "Pad " + b.name;
    std::string name = b.name;
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

ControlsOutcome outcome(ControlsOutcomeKind kind, std::string text = {}) { return {kind, std::move(text), false}; }

}  // namespace

bool isMenuKey(const std::string& name) {
    static const char* const keys[] = {"escape", "q", "e", "pageup", "pagedown", "up",
                                       "down", "left", "right", "return", "enter", "delete"};
    const std::string n = normalised(name);
    // The whole name must match, so "Left Shift" becomes "leftshift" and stays bindable although
    // "left" is listed.
    return std::any_of(std::begin(keys), std::end(keys), [&](const char* k) { return n == k; });
}

// The port is held by reference and must outlive the page. The settings may be null, which hides
// the sensitivity row and makes changeSensitivity do nothing.
ControlsPage::ControlsPage(ControlsPort& port, Settings* settings) : port_(port), settings_(settings) {}

bool ControlsPage::hasSensitivityRow() const {
    return settings_ && (settings_->master == Master::Original || settings_->enabled(Feature::PcControls));
}

std::string ControlsPage::setWord() const { return port_.set() == ControlsSet::Vehicle ? "vehicle" : "on foot"; }

RowSpec ControlsPage::sensitivityRowSpec() const {
    const int step = settings_ ? settings_->mouseSensitivityStep : 3;
    // The last argument follows the condition under which changeSensitivity accepts a change.
    // Under Master::Original the row is therefore listed, but its step can't be changed there.
    RowSpec r = menuRow("Mouse sensitivity", RowKind::Slider, mouseSensitivityLabel(step),
                    settings_ && settings_->master != Master::Original);
    // Steps run from 0 to 11, so step 3 gives 3 / 11 = 0.27, and changeSensitivity gets 3 back by
    // multiplying by 11 and rounding.
    r.fraction = step / 11.0;
    r.steps = 11;
    r.widestValue = mouseSensitivityLabel(11);
    return r;
}

std::vector<RowSpec> ControlsPage::rows() const {
    std::vector<RowSpec> rows;
    if (hasSensitivityRow()) rows.push_back(sensitivityRowSpec());
    if (port_.hasSets())
        rows.push_back(menuRow("Controls for", RowKind::Choice, port_.set() == ControlsSet::Vehicle ? "Vehicle" : "On foot"));
    const ControlsTab& tab = port_.tab();
    // The loop index is the model's row number, which differs from the menu row by the optional
    // rows above. With both present and fifteen actions, the actions fill menu rows 2 to 16 and
    // reset is row 17.
    for (std::uint64_t m = 0; m < tab.actions.size(); ++m) {
        const auto bindings = bindingsOf(tab, m);
        RowSpec r = menuRow(tab.rowAction(m), RowKind::Button, "");
        // One mode cell stands for the whole row and shows the first binding's mode;
        // followFirstMode keeps the others equal to it after an edit. A row without bindings shows
        // Hold.
        r.cells = {cellText(bindings, 0), cellText(bindings, 1),
                   !bindings.empty() && bindings[0].mode == "toggle" ? "< Toggle >" : "< Hold >"};
        r.value = r.cells[0] + " | " + r.cells[1] + " | " + r.cells[2];
        rows.push_back(r);
    }
    rows.push_back(menuRow("Reset to defaults", RowKind::Button, "Reset to defaults"));
    return rows;
}

std::string ControlsPage::setHint() const {
    if (port_.hasSets())
        return "You edit the " + setWord() + " keys (" +
               (port_.set() == ControlsSet::Vehicle ? "controls.pc.vehicle.cfg" : "controls.pc.cfg") +
               "). Click or select a row, then press the new key. Esc cancels.";
    return "Click or select a row, then press the new key. Esc cancels. Del clears the slot.";
}

std::string ControlsPage::help(int row) const {
    const int m = sensitivityRows();
    const int s = setRows();
    const int n = actionCount();
    if (m == 1 && row == 0) return "How fast the camera turns when you move the mouse.";
    if (s == 1 && row == m)
        return "Switch between the on foot keys and the vehicle keys; each has its own list and Reset. " + setHint();
    if (row >= m + s && row < m + s + n) return setHint() + " Default: the shipped controls";
    if (row == m + s + n)
        return s == 1 ? "Sets all " + setWord() + " bindings and modes back to the shipped controls."
                      : "Sets all bindings and modes back to the shipped controls.";
    return "";
}

ControlsOutcome ControlsPage::handle(const Action& action) {
    const int m = sensitivityRows();
    switch (action.kind) {
    case ActionKind::Change:
        if (m == 1 && action.row == 0) return changeSensitivity(action);
        // Without the sensitivity row m is 0, so the set switch moves up to row 0.
        if (setRows() == 1 && action.row == m) return stepSet();
        return {};
    // A negative cell, meaning no particular column, is taken as the first slot.
    case ActionKind::Activate: return activateCell(action.row, std::max(action.cell, 0));
    case ActionKind::CancelCapture:
    case ActionKind::Cancel:
        if (port_.tab().listening || port_.tab().resetPending) return cancel();
        return {};
    case ActionKind::Click: {
        // Clicks count as input only during a capture; at other times they change nothing here.
        // Button 1 then arrives as "Left", and a number outside 1 to 5 is ignored.
        if (!port_.tab().listening) return {};
        const std::string name = mouseButtonName(action.button);
        if (name.empty()) return {};
        return assign("mouse", name);
    }
    case ActionKind::Input:
        return assign(action.source == InputSource::Mouse ? "mouse" : action.source == InputSource::Pad ? "pad" : "key",
                      action.text);
    case ActionKind::ClearInput: return clearPromptSlot();
    default: return {};
    }
}

ControlsOutcome ControlsPage::changeSensitivity(const Action& action) {
    if (!settings_ || settings_->master == Master::Original) return {};
    const int step = std::clamp(roundHalfAway(11.0 * action.fraction), 0, 11);
    // An unchanged step ends here, so dragging within one step neither sets the value again nor
    // reports a change.
    if (step == settings_->mouseSensitivityStep) return {};
    settings_->setMouseSensitivityStep(step);
    return outcome(ControlsOutcomeKind::SensitivityChanged);
}

ControlsOutcome ControlsPage::stepSet() {
    port_.selectSet(port_.set() == ControlsSet::OnFoot ? ControlsSet::Vehicle : ControlsSet::OnFoot);
    return {};
}

ControlsOutcome ControlsPage::cancel() {
    port_.cancel();
    return {};
}

ControlsOutcome ControlsPage::activateCell(int row, int cell) {
    const int first = sensitivityRows() + setRows();
    const int n = actionCount();
    // The reset row comes right after the last action. This only asks the question; the bindings
    // change when reset() is called.
    if (row == first + n) {
        if (port_.requestReset() == ControlsResult::ResetPending) return outcome(ControlsOutcomeKind::Question, resetQuestion());
        return {};
    }
    if (row < first || row >= first + n) return {};
    // The range check above keeps row - first from going negative, which the unsigned type would
    // turn into a huge row number.
    const auto modelRow = static_cast<std::uint64_t>(row - first);
    if (cell == 2) return toggleRowMode(modelRow);
    // The port's result isn't needed, as the listening state it may start is read from tab().
    if (cell == 0 || cell == 1) port_.activate(modelRow, static_cast<std::uint64_t>(cell));
    return {};
}

ControlsOutcome ControlsPage::assign(const std::string& source, const std::string& name) {
    if (!port_.tab().listening) return {};
    if (source == "pad" && !padConnected_) return outcome(ControlsOutcomeKind::Notice, "No gamepad is connected");
    // Only keyboard names are checked. Mouse button "Left" would otherwise match the arrow key
    // "left" and could not be bound.
    if (source == "key" && isMenuKey(name)) {
        // Escape ends the capture, while the other menu keys leave it listening so that the user
        // can press another.
        if (normalised(name) == "escape") return cancel();
        return outcome(ControlsOutcomeKind::Notice, "That key is used by the menu");
    }
    // Copied before the edit, because the model may move or drop its listened row while assigning.
    const std::uint64_t listenedRow = port_.tab().row;
    if (port_.assignInput(source, name) == ControlsResult::Changed) {
        followFirstMode(listenedRow);
        return outcome(ControlsOutcomeKind::Changed);
    }
    // Any other result, such as a conflict, reports nothing; a pending swap shows in the model and
    // is offered by swapDialog.
    return {};
}

// Brings every later binding of the row to the first one's mode, including those past the two
// visible slots. With modes hold, toggle, hold, only index 1 is toggled.
void ControlsPage::followFirstMode(std::uint64_t modelRow) {
    const std::size_t count = bindingsOf(port_.tab(), modelRow).size();
    if (count <= 1) return;
    for (std::size_t i = 1; i < count; ++i) {
        // Read again on each pass, since the toggle before may have altered the model's list.
        const auto bindings = bindingsOf(port_.tab(), modelRow);
        if (i < bindings.size() && bindings[i].mode != bindings[0].mode) port_.toggleMode(modelRow, i);
    }
}

ControlsOutcome ControlsPage::toggleRowMode(std::uint64_t modelRow) {
    if (bindingsOf(port_.tab(), modelRow).empty()) return {};
    // Slot 0 goes first because followFirstMode copies its mode to the rest; an empty row has no
    // slot 0 and has already returned.
    port_.toggleMode(modelRow, 0);
    followFirstMode(modelRow);
    return outcome(ControlsOutcomeKind::Changed);
}

ControlsOutcome ControlsPage::clearPromptSlot() {
    if (!port_.tab().listening) return {};
    const std::uint64_t r = port_.tab().row;
    if (port_.clearSlot(r, port_.tab().slot) == ControlsResult::Changed) {
        followFirstMode(r);
        return outcome(ControlsOutcomeKind::Changed);
    }
    // When clearing changed nothing, as with a slot that is already empty, the capture is ended
    // instead of being left open.
    return cancel();
}

ControlsOutcome ControlsPage::resolveSwap(bool swap) {
    if (!port_.tab().conflict || !port_.tab().listening) return {};
    if (!swap) {
        port_.cancelConflict();
        return {};
    }
    // Taken before confirmSwap for the same reason as in assign. Only this row is brought to one
    // mode afterwards, not the row that gave up the input.
    const std::uint64_t r = port_.tab().row;
    if (port_.confirmSwap() == ControlsResult::Changed) {
        followFirstMode(r);
        return outcome(ControlsOutcomeKind::Changed);
    }
    return {};
}

// Carries out the reset that activateCell asked about. Bindings and sensitivity are reported
// apart, kind for the first and settings for the second, so either can change alone. Step 3 is the
// default that sensitivityRowSpec also falls back to.
ControlsOutcome ControlsPage::reset() {
    ControlsOutcome out;
    if (port_.confirmReset() == ControlsResult::Changed) out.kind = ControlsOutcomeKind::Changed;
    if (settings_ && settings_->mouseSensitivityStep != 3) {
        settings_->setMouseSensitivityStep(3);
        out.settings = true;
    }
    return out;
}

}  // namespace ui
}  // namespace qol
