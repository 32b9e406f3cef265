/*
 * Turns input events into changes of the Screen and into Actions that tell the owner what to carry
 * out. Each event enters through UiNav::handle, which sends it to the modal handler while a modal
 * is set, and otherwise to the keyboard commands, the mouse code or the wheel. An open dropdown
 * comes next in precedence and takes the commands and clicks for itself. Focus, scroll, the open
 * list and slider positions change here at once, while choices and toggles are only reported. The
 * owner must supply new rows after a Tab action, since the rows here stay those of the old tab.
 */
#include "qol/menu_navigation.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace qol::ui {

namespace {

// Indexed by the numeric value of Key, so the table must follow that enum's order. Several keys
// share a command.
constexpr std::array<Command, 18> keyCommands{
    Command::Up,     Command::Down,   Command::Left,    Command::Right,   Command::Select,  Command::Back,
    Command::PrevTab, Command::NextTab, Command::PrevTab, Command::NextTab, Command::Up,     Command::Down,
    Command::Left,   Command::Right,  Command::Select,  Command::Back,    Command::PrevTab, Command::NextTab,
};

Event pointerEvent(EventKind kind, int x, int y) {
    Event e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    return e;
}

// A row or cell of -1 means none. Some kinds use the cell field for another number: DropdownChosen
// carries the option there and Scroll the new offset.
Action action(ActionKind kind, int row = -1, int cell = -1) {
    Action a;
    a.kind = kind;
    a.row = row;
    a.cell = cell;
    return a;
}

Actions one(Action a) { return Actions{std::move(a)}; }

Action click(const Event& event, int button) {
    Action a = action(ActionKind::Click);
    a.x = event.x;
    a.y = event.y;
    a.button = button;
    return a;
}

}  // namespace

Event keyEvent(Key key) {
    Event e;
    e.kind = EventKind::Key;
    e.key = key;
    return e;
}
Event mouseMove(int x, int y) { return pointerEvent(EventKind::MouseMove, x, y); }
Event mouseDown(int x, int y) { return pointerEvent(EventKind::MouseDown, x, y); }
Event mouseUp(int x, int y) { return pointerEvent(EventKind::MouseUp, x, y); }
Event rightClick(int x, int y) { return pointerEvent(EventKind::RightClick, x, y); }
Event wheel(int notches) {
    Event e;
    e.kind = EventKind::Wheel;
    e.delta = notches;
    return e;
}
// Only the Capture modal turns such an event into an action; in other states UiNav::handle ignores
// it.
Event promptInput(InputSource source, std::string name) {
    Event e;
    e.kind = EventKind::Input;
    e.source = source;
    e.text = std::move(name);
    return e;
}

Command commandOf(Key key) {
    const auto k = static_cast<std::int32_t>(key);
    // Key values outside the table give Command::None, which the handlers treat as nothing to do.
    if (k < 0 || k >= static_cast<std::int32_t>(keyCommands.size())) return Command::None;
    return keyCommands[static_cast<std::size_t>(k)];
}

UiNav::UiNav(Measure measure, Proportions proportions) : measure_(std::move(measure)), proportions_(proportions) {
    // Every mouse event lays the menu out, so input handling must never meet an empty measure.
    if (!measure_) throw std::invalid_argument("the menu navigation needs a text measure");
}

void UiNav::setWindow(int width, int height) {
    screen_.width = width;
    screen_.height = height;
    // A higher window shows more rows and lowers the scroll limit, so the old offset may now lie
    // past the end.
    screen_.scroll = clampScroll(screen_, screen_.scroll, proportions_);
}

// Keeps the selected index within the new tabs and reports no Tab action: going from four tabs to
// two turns a selection of 3 into 1.
void UiNav::setTabs(std::vector<std::string> tabs) {
    screen_.tabs = std::move(tabs);
    const int n = static_cast<int>(screen_.tabs.size());
    screen_.selectedTab = n == 0 ? 0 : std::clamp(screen_.selectedTab, 0, n - 1);
}

// For the owner's use: unlike switchTab it reports nothing, leaves scroll and focus alone, and
// ignores an index out of range instead of wrapping.
void UiNav::selectTab(int tab) {
    if (tab >= 0 && tab < static_cast<int>(screen_.tabs.size())) screen_.selectedTab = tab;
}

// For rows of a different page or count. The drag and the open list refer to rows by index, so
// both are dropped. The focus keeps its index where possible: 7 among five new rows becomes 4.
void UiNav::setRows(std::vector<RowSpec> rows) {
    screen_.rows = std::move(rows);
    dragRow_ = -1;
    screen_.dropdownRow = -1;
    screen_.dropdownCount = 0;
    screen_.dropdownScroll = 0;
    const int n = static_cast<int>(screen_.rows.size());
    if (screen_.tabsFocused || n == 0) {
        screen_.focusedRow = -1;
    } else {
        screen_.focusedRow = std::clamp(screen_.focusedRow, 0, n - 1);
        // The search only runs downwards; when no enabled row follows, the focus stays on the
        // disabled one, which refuses to act.
        if (!screen_.rows[static_cast<std::size_t>(screen_.focusedRow)].enabled) {
            const int next = nextEnabledRow(screen_.focusedRow, +1);
            if (next >= 0) screen_.focusedRow = next;
        }
    }
    screen_.scroll = clampScroll(screen_, screen_.scroll, proportions_);
}

// With an unchanged count the indexes still hold, so focus, scroll, a running drag and an open
// list survive. This lets values be refreshed in the middle of a drag. Any other count starts over
// through setRows.
void UiNav::updateRows(std::vector<RowSpec> rows) {
    if (rows.size() == screen_.rows.size()) {
        screen_.rows = std::move(rows);
        return;
    }
    setRows(std::move(rows));
}

void UiNav::setColumnTitles(std::vector<std::string> titles) {
    screen_.columnTitles = std::move(titles);
    // Titles take one row height from the view, so adding or removing them moves the scroll limit.
    screen_.scroll = clampScroll(screen_, screen_.scroll, proportions_);
}

void UiNav::setModal(Modal modal) {
    modal_ = modal;
    // While a modal is set, the button release goes to handleModal, which ignores it. A drag left
    // running would go on after the modal closes.
    dragRow_ = -1;
}

void UiNav::setSliderSteps(int steps) { sliderSteps_ = steps; }

void UiNav::setDropdownInfo(DropdownInfoFunction info) { dropdownInfo_ = std::move(info); }

// Computed anew on each call, so it reflects the screen state at that moment; a result taken
// before a change of scroll or rows no longer fits.
UiLayout UiNav::layout() const { return computeLayout(screen_, measure_, proportions_); }

bool UiNav::validRow(int row) const { return row >= 0 && row < static_cast<int>(screen_.rows.size()); }

// A row's own step count wins over the common one. The result is at least 1, because changeValue
// divides by it.
int UiNav::stepsOf(const RowSpec& row) const { return std::max(1, row.steps >= 1 ? row.steps : sliderSteps_); }

int UiNav::shownOptions() const { return std::max(1, static_cast<int>(layout().options.size())); }

// Keyboard moves reveal the row. The mouse code sets the focus without this function, since
// scrolling would pull the row away from under the pointer.
void UiNav::focusRow(int row, bool reveal) {
    screen_.focusedRow = row;
    screen_.tabsFocused = false;
    if (reveal) screen_.scroll = scrollToShowRow(screen_, row, proportions_);
}

// Starts beside the given row and does not wrap; -1 means none was found. A start of -1 with a
// step of +1 therefore tests row 0 first.
int UiNav::nextEnabledRow(int from, int step) const {
    const std::int64_t n = static_cast<std::int64_t>(screen_.rows.size());
    const std::int64_t s = step < 0 ? -1 : 1;
    for (std::int64_t i = static_cast<std::int64_t>(from) + s; i >= 0 && i < n; i += s) {
        if (screen_.rows[static_cast<std::size_t>(i)].enabled) return static_cast<int>(i);
    }
    return -1;
}

void UiNav::focusTabs() {
    screen_.focusedRow = -1;
    screen_.tabsFocused = true;
}

// Returns false, with nothing changed, when the row has no options to offer.
bool UiNav::openDropdown(int row) {
    if (!dropdownInfo_) return false;
    const DropdownInfo info = dropdownInfo_(row);
    if (info.count < 1) return false;
    screen_.dropdownCount = info.count;
    screen_.dropdownRow = row;
    screen_.dropdownScroll = 0;
    dropdownSelected_ = std::clamp(info.selected, 0, info.count - 1);
    // The layout counts the options that fit from dropdownRow and dropdownCount, so both must be
    // set before this line. A selection beyond them becomes the last one shown: option 7 with five
    // places gives a scroll of 3, showing 3 to 7.
    const int shown = static_cast<int>(layout().options.size());
    if (shown > 0 && dropdownSelected_ >= shown) screen_.dropdownScroll = dropdownSelected_ - shown + 1;
    return true;
}

bool UiNav::hasCells(int row) const { return validRow(row) && !screen_.rows[static_cast<std::size_t>(row)].cells.empty(); }

// Stops at the first and last cell and returns no action, since moving between cells changes
// nothing until one is activated.
Actions UiNav::moveCell(int delta) {
    if (!hasCells(screen_.focusedRow)) return {};
    const int cells = static_cast<int>(screen_.rows[static_cast<std::size_t>(screen_.focusedRow)].cells.size());
    const std::int64_t target = static_cast<std::int64_t>(screen_.focusedCell) + delta;
    screen_.focusedCell = static_cast<int>(std::clamp<std::int64_t>(target, 0, cells - 1));
    return {};
}

Actions UiNav::switchTab(int tab) {
    const std::int64_t n = static_cast<std::int64_t>(screen_.tabs.size());
    if (n == 0) return {};
    // Wraps at both ends. The second addition is needed because % keeps the sign in C++: with four
    // tabs, -1 gives -1, then 3, and 4 gives 0.
    const int wrapped = static_cast<int>(((tab % n) + n) % n);
    if (wrapped == screen_.selectedTab) return {};
    screen_.selectedTab = wrapped;
    screen_.scroll = 0;
    // Row 0 is a starting point for the new tab; setRows moves the focus on if that row turns out
    // to be disabled.
    screen_.focusedRow = screen_.tabsFocused ? -1 : 0;
    return one(action(ActionKind::Tab, wrapped));
}

Actions UiNav::closeDropdown(bool accept) {
    // Copied before the fields are cleared, because the action has to name the row that was open.
    const int row = screen_.dropdownRow;
    const int selected = dropdownSelected_;
    screen_.dropdownRow = -1;
    screen_.dropdownCount = 0;
    screen_.dropdownScroll = 0;
    if (accept) return one(action(ActionKind::DropdownChosen, row, selected));
    return one(action(ActionKind::DropdownCancelled, row));
}

// Left, right and the tab commands do nothing while the list is open, so the page cannot change
// behind it.
Actions UiNav::handleDropdownCommand(Command command) {
    switch (command) {
    case Command::Up:
    case Command::Down: {
        const int shown = shownOptions();
        const int step = command == Command::Up ? -1 : 1;
        dropdownSelected_ = std::clamp(dropdownSelected_ + step, 0, std::max(0, screen_.dropdownCount - 1));
        // The list scrolls just far enough to keep the selection at its first or last place.
        if (dropdownSelected_ < screen_.dropdownScroll) screen_.dropdownScroll = dropdownSelected_;
        if (dropdownSelected_ >= screen_.dropdownScroll + shown) screen_.dropdownScroll = dropdownSelected_ - shown + 1;
        return {};
    }
    case Command::Select:
        return closeDropdown(true);
    case Command::Back:
        return closeDropdown(false);
    default:
        return {};
    }
}

// Moves the knob at once by writing the fraction into the row, then reports it.
Actions UiNav::dragSlider(int x) {
    if (dragRow_ < 0) return {};
    const UiLayout L = layout();
    if (dragRow_ >= static_cast<int>(L.rows.size()) || !validRow(dragRow_)) return {};
    RowSpec& row = screen_.rows[static_cast<std::size_t>(dragRow_)];
    const double fraction = sliderFractionAt(L.rows[static_cast<std::size_t>(dragRow_)], x, stepsOf(row));
    // Positions snap to steps, so most small pointer moves end on the same fraction. Those report
    // nothing, which spares the owner repeated changes.
    if (std::abs(fraction - row.fraction) < 1e-9) return {};
    row.fraction = fraction;
    Action a = action(ActionKind::Change, dragRow_);
    a.delta = 0;
    a.fraction = fraction;
    return one(std::move(a));
}

// Choices and toggles only report the direction; their new value arrives with the owner's next
// rows. A slider stores its new fraction here as well. Disabled rows and rows without a value
// report nothing.
Actions UiNav::changeValue(int row, int delta) {
    if (!validRow(row)) return {};
    RowSpec& spec = screen_.rows[static_cast<std::size_t>(row)];
    if (!spec.enabled) return {};
    switch (spec.kind) {
    case RowKind::Choice:
    case RowKind::Toggle: {
        Action a = action(ActionKind::Change, row);
        a.delta = delta;
        return one(std::move(a));
    }
    case RowKind::Slider: {
        const int n = stepsOf(spec);
        // The position is taken to its nearest step first, so 0.25 of 10 steps is step 3.
        const std::int64_t k = roundHalfAway(spec.fraction * n);
        // From 0.25 with 10 steps, +1 goes from step 3 to 4 and reports 0.4, while -1 reports 0.2.
        // At either end the step stays where it is and no action follows.
        const std::int64_t target = std::clamp<std::int64_t>(k + delta, 0, n);
        const double fraction = static_cast<double>(target) / n;
        if (std::abs(fraction - spec.fraction) < 1e-9) return {};
        spec.fraction = fraction;
        Action a = action(ActionKind::Change, row);
        a.delta = delta;
        a.fraction = fraction;
        return one(std::move(a));
    }
    default:
        return {};
    }
}

Actions UiNav::activateRow(int row) {
    if (!validRow(row)) return {};
    const RowSpec& spec = screen_.rows[static_cast<std::size_t>(row)];
    if (!spec.enabled) return {};
    switch (spec.kind) {
    case RowKind::Button: {
        // The cell focus may stem from a row with more cells, so it is limited to this one; -1
        // stands for a button without cells.
        const int cell =
            spec.cells.empty() ? -1 : std::clamp(screen_.focusedCell, 0, static_cast<int>(spec.cells.size()) - 1);
        return one(action(ActionKind::Activate, row, cell));
    }
    case RowKind::Dropdown:
        // A dropdown that cannot open its list is reported as a plain activation, leaving the
        // response to the owner.
        if (openDropdown(row)) return one(action(ActionKind::DropdownOpened, row));
        return one(action(ActionKind::Activate, row, -1));
    case RowKind::Toggle:
        return changeValue(row, +1);
    default:
        return {};
    }
}

Actions UiNav::handleCommand(Command command) {
    if (screen_.dropdownRow >= 0) return handleDropdownCommand(command);
    switch (command) {
    case Command::Up: {
        if (screen_.tabsFocused || screen_.rows.empty()) return {};
        // Up from the first row, or with no enabled row above, leads to the tabs. Disabled rows in
        // between are skipped.
        const int from = std::min(screen_.focusedRow, static_cast<int>(screen_.rows.size()));
        const int found = from <= 0 ? -1 : nextEnabledRow(from, -1);
        if (found >= 0) focusRow(found, true);
        else focusTabs();
        return {};
    }
    case Command::Down: {
        // Coming from the tabs, the search starts at -1 and so includes row 0. With nothing
        // enabled below, the focus stays where it is.
        const int from = screen_.tabsFocused ? -1 : std::max(-1, screen_.focusedRow);
        const int found = nextEnabledRow(from, +1);
        if (found >= 0) focusRow(found, true);
        return {};
    }
    case Command::Left:
    case Command::Right: {
        const int direction = command == Command::Left ? -1 : 1;
        // Left and right depend on the focus: they switch tabs on the tab bar, move between the
        // cells of a button that has them, and change the value on other rows.
        if (screen_.tabsFocused) return switchTab(screen_.selectedTab + direction);
        if (hasCells(screen_.focusedRow)) return moveCell(direction);
        return changeValue(screen_.focusedRow, direction);
    }
    case Command::Select:
        if (screen_.tabsFocused) return {};
        return activateRow(screen_.focusedRow);
    case Command::Back:
        return one(action(ActionKind::Back));
    case Command::PrevTab:
        return switchTab(screen_.selectedTab - 1);
    case Command::NextTab:
        return switchTab(screen_.selectedTab + 1);
    default:
        return {};
    }
}

// Pressing a disabled row still moves the focus there, so its help can be read, but nothing else
// happens.
Actions UiNav::pressOnRow(const Hit& hit, int x) {
    if (!validRow(hit.index)) return {};
    screen_.focusedRow = hit.index;
    screen_.tabsFocused = false;
    const RowSpec& spec = screen_.rows[static_cast<std::size_t>(hit.index)];
    if (!spec.enabled) return {};
    switch (spec.kind) {
    case RowKind::Slider:
        if (hit.part != HitPart::Track) return {};
        dragRow_ = hit.index;
        // The press itself already moves the knob to the pointer, without waiting for the first
        // move.
        return dragSlider(x);
    case RowKind::Choice:
    case RowKind::Toggle:
        if (hit.part == HitPart::Decrease) return changeValue(hit.index, -1);
        if (hit.part == HitPart::Increase || hit.part == HitPart::Value) return changeValue(hit.index, +1);
        return {};
    case RowKind::Button:
        if (!spec.cells.empty()) {
            if (hit.part != HitPart::Cell) return {};
            // Must come before activateRow, which takes the cell to report from focusedCell.
            screen_.focusedCell = hit.cell;
        }
        return activateRow(hit.index);
    case RowKind::Dropdown:
        return activateRow(hit.index);
    default:
        return {};
    }
}

Actions UiNav::handleMouse(const Event& event) {
    const UiLayout L = layout();
    // The hit belongs to the screen as it was before this event, so each branch uses it before or
    // while changing that state.
    const Hit hit = hitTest(L, screen_, event.x, event.y);
    if (screen_.dropdownRow >= 0) {
        const bool onOption = hit.target == HitTarget::Option;
        switch (event.kind) {
        case EventKind::MouseMove:
            if (onOption) dropdownSelected_ = std::clamp(hit.index, 0, std::max(0, screen_.dropdownCount - 1));
            return {};
        case EventKind::MouseDown:
            // A press outside the options just closes the list and does not reach the row or tab
            // beneath.
            if (!onOption) return closeDropdown(false);
            dropdownSelected_ = std::clamp(hit.index, 0, std::max(0, screen_.dropdownCount - 1));
            return closeDropdown(true);
        case EventKind::RightClick:
            return closeDropdown(false);
        default:
            return {};
        }
    }
    switch (event.kind) {
    case EventKind::MouseMove:
        // A running drag takes precedence over hovering, so the slider follows the pointer even
        // when it leaves the row.
        if (dragRow_ >= 0) return dragSlider(event.x);
        if (hit.target == HitTarget::Row) {
            screen_.focusedRow = hit.index;
            screen_.tabsFocused = false;
            if (hit.part == HitPart::Cell) screen_.focusedCell = hit.cell;
        } else if (hit.target == HitTarget::Tab) {
            // Hovering over a tab only moves the focus; switching takes a press.
            focusTabs();
        }
        return {};
    case EventKind::MouseDown:
        if (hit.target == HitTarget::Back) return one(action(ActionKind::Back));
        if (hit.target == HitTarget::Tab) {
            // Must come first: switchTab checks tabsFocused to decide whether the new page starts
            // with a focused row.
            focusTabs();
            return switchTab(hit.index);
        }
        if (hit.target == HitTarget::Row) return pressOnRow(hit, event.x);
        return {};
    case EventKind::MouseUp:
        dragRow_ = -1;
        return {};
    case EventKind::RightClick:
        return one(action(ActionKind::Back));
    default:
        return {};
    }
}

// Each modal accepts its own few events and drops the rest, so nothing reaches the rows behind it.
Actions UiNav::handleModal(const Event& event, Command command) {
    switch (modal_) {
    case Modal::Capture:
        switch (event.kind) {
        case EventKind::Input: {
            Action a = action(ActionKind::Input);
            a.source = event.source;
            a.text = event.text;
            return one(std::move(a));
        }
        case EventKind::Key:
            // Other keys are ignored here, because the input to bind arrives as an Input event and
            // would otherwise count twice.
            if (event.key == Key::Escape) return one(action(ActionKind::CancelCapture));
            if (event.key == Key::Delete) return one(action(ActionKind::ClearInput));
            return {};
        case EventKind::MouseDown:
            return one(click(event, 1));
        case EventKind::RightClick:
            // During capture the right button is a click like the left one, told apart by its
            // number. In the other two modals it cancels.
            return one(click(event, 3));
        default:
            return {};
        }
    case Modal::Question:
    case Modal::Swap:
        switch (event.kind) {
        case EventKind::Key:
            if (event.key == Key::Escape) return one(action(ActionKind::Cancel));
            // Select confirms a question but declines a swap, so a swap is accepted only by a
            // click that the owner matches to a button.
            if (modal_ == Modal::Question && command == Command::Select) return one(action(ActionKind::Confirm));
            if (command == Command::Select || command == Command::Back) return one(action(ActionKind::Cancel));
            return {};
        case EventKind::MouseDown:
            return one(click(event, 1));
        case EventKind::RightClick:
            return one(action(ActionKind::Cancel));
        default:
            return {};
        }
    default:
        return {};
    }
}

// The modal check comes before all others, so even the wheel cannot scroll the page behind a
// dialog.
Actions UiNav::handle(const Event& event) {
    const bool modal = modal_ != Modal::None;
    if (event.kind == EventKind::Key) {
        const Command command = commandOf(event.key);
        return modal ? handleModal(event, command) : handleCommand(command);
    }
    if (modal) return handleModal(event, Command::None);
    switch (event.kind) {
    case EventKind::Wheel: {
        // The list is placed relative to its row, so scrolling the page would drag it along.
        if (screen_.dropdownRow >= 0) return {};
        const int scroll = wheelScroll(screen_, event.delta, proportions_);
        // At either end the offset does not change and no action is sent.
        if (scroll == screen_.scroll) return {};
        screen_.scroll = scroll;
        return one(action(ActionKind::Scroll, -1, scroll));
    }
    case EventKind::MouseMove:
    case EventKind::MouseDown:
    case EventKind::MouseUp:
    case EventKind::RightClick:
        return handleMouse(event);
    default:
        return {};
    }
}

}  // namespace qol::ui
