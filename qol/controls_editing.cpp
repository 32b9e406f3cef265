/*
 * Holds the edits made in a controls menu as a small state machine over one flat list of bindings.
 * activate picks a slot and starts listening; assignInput then stores an input, or records a clash
 * that confirmSwap or cancelConflict settles. A reset runs beside this through requestReset and
 * confirmReset, and starting either listening or a reset request ends the other. Rows and slots
 * are not stored: slotsOf works them out from the list on each use, so an edit to the list shows
 * up at once.
 */
#include "qol/controls_editing.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace qol {

ControlsTab::ControlsTab(AnyInput, std::vector<std::string> actionList, std::vector<BindingEntry> bindingList,
                         std::vector<BindingEntry> defaultList, InputValidator inputValidator)
    : actions(std::move(actionList)),
      bindings(std::move(bindingList)),
      defaults(std::move(defaultList)),
      validator(std::move(inputValidator)) {
    if (!validator) throw std::invalid_argument("Controls tab needs an input validator");
    // The checks read the members, because the parameters have already been moved from. An entry
    // with an unknown action would belong to no row and could not be reached by any operation.
    requireKnown(actions, bindings, "bindings");
    requireKnown(actions, defaults, "defaults");
}

ControlsTab::ControlsTab(std::vector<std::string> actionList, std::vector<BindingEntry> bindingList,
                         std::vector<BindingEntry> defaultList, KeyValidator keyValidator)
    : ControlsTab(AnyInput{}, std::move(actionList), std::move(bindingList), std::move(defaultList),
                  keyAndMouse(std::move(keyValidator))) {}

InputValidator ControlsTab::keyAndMouse(KeyValidator keyValidator) {
    // Checked before wrapping: the lambda around an empty function would pass the constructor's
    // own test and throw only when the first key was offered.
    if (!keyValidator) throw std::invalid_argument("Controls tab needs a key validator");
    return [keyValidator = std::move(keyValidator)](const std::string& source, const std::string& name) {
        if (source == "key") return keyValidator(name);
        if (source == "mouse") return vorel::mouseButtonCode(name) != 0;
        return false;
    };
}

void ControlsTab::requireKnown(const std::vector<std::string>& actionList, const std::vector<BindingEntry>& entries,
                               const std::string& what) {
    for (const BindingEntry& e : entries) {
        if (std::find(actionList.begin(), actionList.end(), e.action) == actionList.end()) {
            throw std::invalid_argument("Unknown action in " + what + ": " + e.action);
        }
    }
}

void ControlsTab::requireRow(std::uint64_t r) const {
    if (r >= actions.size()) throw std::out_of_range("Controls tab row out of range: " + std::to_string(r));
}

const std::string& ControlsTab::rowAction(std::uint64_t r) const {
    requireRow(r);
    return actions[r];
}

// One text per slot, in slot order, such as "mouse X1".
std::vector<std::string> ControlsTab::rowKeys(std::uint64_t r) const {
    std::vector<std::string> keys;
    for (const std::size_t i : slotsOf(r)) keys.push_back(bindings[i].source + " " + bindings[i].name);
    return keys;
}

// The results are positions in bindings, in ascending order: with bindings for Up, A, Up, the row
// of Up yields 0 and 2. They go stale as soon as an entry is erased.
std::vector<std::size_t> ControlsTab::slotsOf(std::uint64_t r) const {
    requireRow(r);
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        if (bindings[i].action == actions[r]) out.push_back(i);
    }
    return out;
}

std::optional<std::uint64_t> ControlsTab::rowOf(const std::string& action) const {
    const auto it = std::find(actions.begin(), actions.end(), action);
    if (it == actions.end()) return std::nullopt;
    return static_cast<std::uint64_t>(it - actions.begin());
}

// conflictIndex keeps its old value and means something only while conflict is true. Listening,
// row and slot are left alone, so the slot can go on waiting.
void ControlsTab::clearConflict() {
    conflictAction.clear();
    message.clear();
    conflictSource.clear();
    conflictName.clear();
    conflict = false;
}

ControlsResult ControlsTab::activate(std::uint64_t r, std::uint64_t s) {
    resetPending = false;
    if (r >= actions.size()) return ControlsResult::Rejected;
    const std::size_t n = slotsOf(r).size();
    // The slot must exist or be the next free one, and a free one is offered only while the row
    // has fewer than two bindings. With one binding slots 0 and 1 pass; with three, slots 0 to 2
    // pass and 3 does not. A refusal leaves a slot that is already listening as it was.
    if (s > n || s >= std::max<std::size_t>(2, n)) return ControlsResult::Rejected;
    listening = true;
    row = r;
    slot = s;
    clearConflict();
    return ControlsResult::Listening;
}

ControlsResult ControlsTab::assignInput(const std::string& source, const std::string& name) {
    if (!listening) return ControlsResult::Unchanged;
    // Escape is how the player backs out of listening, so it can never be bound here.
    if (source == "key" && name == "Escape") {
        listening = false;
        resetPending = false;
        clearConflict();
        return ControlsResult::Cancelled;
    }
    // Only the copy given to the validator gets blanks. The clash search and the stored entry use
    // the name as offered, with its underscores.
    std::string asked = name;
    if (source == "key") {
        for (char& c : asked) {
            if (c == '_') c = ' ';
        }
    }
    // A refused input keeps the slot listening and leaves an earlier clash pending.
    if (asked.empty() || !validator(source, asked)) return ControlsResult::Rejected;
    clearConflict();

    const std::vector<std::size_t> slots = slotsOf(row);
    const bool filled = slot < slots.size();
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        if (bindings[i].source != source || bindings[i].name != name) continue;
        conflictAction = bindings[i].action;
        message = source + " " + name + " is already used by " + bindings[i].action;
        // Offering a slot the input it already holds also answers Conflict with a message, but
        // conflict stays false because there is nothing to swap, and confirmSwap then answers
        // Unchanged.
        if (!filled || slots[slot] != i) {
            conflictIndex = i;
            conflictSource = source;
            conflictName = name;
            conflict = true;
        }
        return ControlsResult::Conflict;
    }
    if (filled) {
        // The entry keeps its mode and its place in the list. A new entry goes to the end instead,
        // which makes it the row's last slot, just the free one that activate allowed.
        bindings[slots[slot]].source = source;
        bindings[slots[slot]].name = name;
    } else {
        bindings.push_back(BindingEntry{actions[row], source, name, "hold"});
    }
    listening = false;
    return ControlsResult::Changed;
}

ControlsResult ControlsTab::assignKey(const std::string& name) { return assignInput("key", name); }

ControlsResult ControlsTab::confirmSwap() {
    // conflictIndex is still valid here, since the operations that alter the list also drop the
    // pending clash.
    if (!conflict || !listening) return ControlsResult::Unchanged;
    const std::vector<std::size_t> slots = slotsOf(row);
    if (slot < slots.size()) {
        BindingEntry& mine = bindings[slots[slot]];
        BindingEntry& theirs = bindings[conflictIndex];
        // Only the inputs change places; actions and modes stay. If Up holds W as hold and A holds
        // K as toggle, Up ends with K as hold and A with W as toggle.
        std::swap(mine.source, theirs.source);
        std::swap(mine.name, theirs.name);
    } else {
        // An empty slot has nothing to give back, so the other entry loses its input altogether.
        // If that entry is in the same row, the row keeps its count and the input returns as hold.
        bindings.erase(bindings.begin() + static_cast<std::ptrdiff_t>(conflictIndex));
        bindings.push_back(BindingEntry{actions[row], conflictSource, conflictName, "hold"});
    }
    listening = false;
    clearConflict();
    return ControlsResult::Changed;
}

ControlsResult ControlsTab::cancelConflict() {
    if (!conflict || !listening) return ControlsResult::Unchanged;
    clearConflict();
    return ControlsResult::Cancelled;
}

ControlsResult ControlsTab::cancel() {
    if (!listening && !resetPending) return ControlsResult::Unchanged;
    listening = false;
    resetPending = false;
    clearConflict();
    return ControlsResult::Cancelled;
}

ControlsResult ControlsTab::toggleMode(std::uint64_t r, std::uint64_t s) {
    if (r >= actions.size()) return ControlsResult::Rejected;
    const std::vector<std::size_t> slots = slotsOf(r);
    if (s >= slots.size()) return ControlsResult::Rejected;
    listening = false;
    resetPending = false;
    conflict = false;
    std::string& mode = bindings[slots[s]].mode;
    // Any mode other than "hold" becomes "hold".
    mode = mode == "hold" ? "toggle" : "hold";
    return ControlsResult::Changed;
}

ControlsResult ControlsTab::clearSlot(std::uint64_t r, std::uint64_t s) {
    if (r >= actions.size()) return ControlsResult::Rejected;
    const std::vector<std::size_t> slots = slotsOf(r);
    if (s >= slots.size()) return ControlsResult::Rejected;
    listening = false;
    resetPending = false;
    conflict = false;
    // Later slots of the row move down by one. The list may become empty this way, which
    // formatBindingEntries refuses to write.
    bindings.erase(bindings.begin() + static_cast<std::ptrdiff_t>(slots[s]));
    return ControlsResult::Changed;
}

ControlsResult ControlsTab::requestReset() {
    listening = false;
    clearConflict();
    // The comparison follows list order, so the default bindings in another order still count as a
    // change.
    if (bindings == defaults) {
        resetPending = false;
        return ControlsResult::Unchanged;
    }
    resetPending = true;
    return ControlsResult::ResetPending;
}

ControlsResult ControlsTab::confirmReset() { return resetPending ? reset() : ControlsResult::Unchanged; }

// Works without a pending request too. The defaults are copied, not moved, so a later reset finds
// them intact.
ControlsResult ControlsTab::reset() {
    listening = false;
    resetPending = false;
    clearConflict();
    if (bindings == defaults) return ControlsResult::Unchanged;
    bindings = defaults;
    return ControlsResult::Changed;
}

}  // namespace qol
