#pragma once

// The settings menu's input model: it keeps the Screen that layout and painting read and turns
// each input event into at most one Action for the menu controller. It knows nothing of
// settings, pages or dialogs; the controller fills it and carries the actions out.

#include "qol/menu_layout.hpp"
#include "qol/menu_screen.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qol::ui {

enum class EventKind : std::int32_t { Key = 0, MouseMove = 1, MouseDown = 2, MouseUp = 3, RightClick = 4, Wheel = 5, Input = 6 };

enum class Key : std::int32_t {
    Up = 0, Down = 1, Left = 2, Right = 3, Enter = 4, Escape = 5, Q = 6, E = 7, PageUp = 8, PageDown = 9,
    PadUp = 10, PadDown = 11, PadLeft = 12, PadRight = 13, PadA = 14, PadB = 15, PadLB = 16, PadRB = 17,
    Delete = 18
};

enum class Command : std::int32_t { None = 0, Up = 1, Down = 2, Left = 3, Right = 4, Select = 5, Back = 6, PrevTab = 7, NextTab = 8 };

enum class InputSource : std::int32_t { Key = 0, Mouse = 1, Pad = 2 };

enum class Modal : std::int32_t { None = 0, Capture = 1, Question = 2, Swap = 3 };

struct Event {
    EventKind kind = EventKind::Key;
    Key key = Key::Up;
    int x = 0;
    int y = 0;
    int delta = 0;
    InputSource source = InputSource::Key;
    std::string text;
};

Event keyEvent(Key key);
Event mouseMove(int x, int y);
Event mouseDown(int x, int y);
Event mouseUp(int x, int y);
Event rightClick(int x, int y);
Event wheel(int notches);
Event promptInput(InputSource source, std::string name);

// Keys outside the table (Delete and anything above 17 or below 0) give None.
Command commandOf(Key key);

struct DropdownInfo {
    int count = 0;  // below 1: the row has no list
    int selected = 0;
};

enum class ActionKind : std::int32_t {
    Change = 0, Tab = 1, Activate = 2, Back = 3, DropdownOpened = 4, DropdownChosen = 5, DropdownCancelled = 6,
    CancelCapture = 7, Cancel = 8, Confirm = 9, Click = 10, Scroll = 11, Input = 12, ClearInput = 13
};

struct Action {
    ActionKind kind = ActionKind::Change;
    int row = -1;
    int cell = -1;
    int delta = 0;
    double fraction = 0;
    int x = 0;
    int y = 0;
    int button = 0;
    InputSource source = InputSource::Key;
    std::string text;
};

// Every input handler answers with zero or one action.
using Actions = std::vector<Action>;

class UiNav {
public:
    using DropdownInfoFunction = std::function<DropdownInfo(int row)>;

    static constexpr int defaultSliderSteps = 10;

    UiNav(Measure measure, Proportions proportions);

    void setWindow(int width, int height);
    void setTabs(std::vector<std::string> tabs);
    void selectTab(int tab);
    // Drops any drag and open list and repairs the focus forwards only.
    void setRows(std::vector<RowSpec> rows);
    // With the same number of rows, keeps focus, scroll, drag and an open list.
    void updateRows(std::vector<RowSpec> rows);
    void setColumnTitles(std::vector<std::string> titles);
    void setModal(Modal modal);
    void setSliderSteps(int steps);
    void setDropdownInfo(DropdownInfoFunction info);

    UiLayout layout() const;

    void focusRow(int row, bool reveal);
    int nextEnabledRow(int from, int step) const;
    void focusTabs();
    bool openDropdown(int row);
    bool hasCells(int row) const;
    Actions moveCell(int delta);

    Actions switchTab(int tab);
    Actions closeDropdown(bool accept);
    Actions handleDropdownCommand(Command command);
    Actions dragSlider(int x);
    Actions changeValue(int row, int delta);
    Actions activateRow(int row);
    Actions handleCommand(Command command);
    Actions pressOnRow(const Hit& hit, int x);
    Actions handleMouse(const Event& event);
    Actions handleModal(const Event& event, Command command);
    // Never throws on input.
    Actions handle(const Event& event);

    const Screen& screen() const { return screen_; }
    Modal modal() const { return modal_; }
    int sliderSteps() const { return sliderSteps_; }
    int dragRow() const { return dragRow_; }
    int dropdownSelected() const { return dropdownSelected_; }
    const Proportions& proportions() const { return proportions_; }

private:
    bool validRow(int row) const;
    int stepsOf(const RowSpec& row) const;
    int shownOptions() const;

    Measure measure_;
    Proportions proportions_;
    Screen screen_;
    Modal modal_ = Modal::None;
    int sliderSteps_ = defaultSliderSteps;
    int dragRow_ = -1;
    int dropdownSelected_ = 0;
    DropdownInfoFunction dropdownInfo_;
};

}  // namespace qol::ui
