/*
 * Turns the display settings into menu rows and turns row actions back into changes of one shared
 * Settings. The free functions toggle or step the window mode or size and report a DisplayResult;
 * DisplayPage adds the mode list and the desktop size and answers with a MenuOutcome. Mode and
 * size changes on the page follow a fixed order: take state(), change the settings, then let
 * keepSettings compare the two. View distance stays outside that comparison and only raises the
 * outcome's settings flag.
 */
#include "qol/display_page.hpp"

#include "qol/menu_layout.hpp"

#include <algorithm>
#include <stdexcept>

namespace qol {

namespace {

// The index of a size in the modes, or none.
std::optional<std::size_t> indexOf(const std::vector<Resolution>& modes, const std::optional<Resolution>& size) {
    if (!size) return std::nullopt;
    const auto it = std::find(modes.begin(), modes.end(), *size);
    if (it == modes.end()) return std::nullopt;
    return static_cast<std::size_t>(it - modes.begin());
}

}  // namespace

std::vector<DisplayRow> displayRows(const Settings& settings, const std::vector<Resolution>& modes) {
    std::vector<DisplayRow> rows;
    rows.push_back({0, "Window mode", windowModeName(settings.windowMode), false});
    DisplayRow size{1, "Resolution", "desktop", false};
    if (settings.resolution) {
        size.value = resolutionText(*settings.resolution);
        // Reached only with a stored size, so "desktop" is never marked; with an empty mode list
        // every stored size is.
        size.offList = !indexOf(modes, settings.resolution).has_value();
    }
    rows.push_back(size);
    return rows;
}

DisplayResult activateDisplayRow(Settings& settings, int index, const std::vector<Resolution>& modes,
                                 const std::optional<Resolution>& desktop) {
    const auto rows = displayRows(settings, modes);
    // One invalid mode rejects both rows, even the window mode toggle, which does not read the
    // list.
    if (index < 0 || index >= static_cast<int>(rows.size()) || !choicesValid(modes)) return DisplayResult::Rejected;
    if (index == 0) {
        settings.windowMode = settings.windowMode == WindowMode::Windowed ? WindowMode::Fullscreen : WindowMode::Windowed;
        return DisplayResult::ModeChanged;
    }
    if (modes.empty()) return DisplayResult::Unchanged;
    // With nothing stored, the desktop size counts as the current one, so the step goes on from
    // there.
    const auto current = indexOf(modes, settings.resolution ? settings.resolution : desktop);
    // Wraps at the end: with three modes, index 2 gives (2 + 1) % 3 = 0. A size that is not in the
    // list starts at the first mode. The empty check above keeps the modulo from dividing by zero.
    const std::size_t next = current ? (*current + 1) % modes.size() : 0;
    settings.setResolution(modes[next]);
    return DisplayResult::ResolutionChanged;
}

DisplayResult stepDisplayRow(Settings& settings, int index, int delta, const std::vector<Resolution>& modes,
                             const std::optional<Resolution>& desktop) {
    const auto rows = displayRows(settings, modes);
    if (index < 0 || index >= static_cast<int>(rows.size()) || !choicesValid(modes) || (delta != -1 && delta != 1))
        return DisplayResult::Rejected;
    if (index == 0) {
        // The direction names the mode outright, so repeating a step changes nothing more, unlike
        // the toggle in activateDisplayRow.
        const WindowMode wanted = delta > 0 ? WindowMode::Fullscreen : WindowMode::Windowed;
        if (settings.windowMode == wanted) return DisplayResult::Unchanged;
        settings.windowMode = wanted;
        return DisplayResult::ModeChanged;
    }
    if (modes.empty()) return DisplayResult::Unchanged;
    const auto current = indexOf(modes, settings.resolution ? settings.resolution : desktop);
    std::size_t next = 0;
    if (current) {
        // The ends hold instead of wrapping: with three modes, +1 at index 2 and -1 at index 0 are
        // both Unchanged. This also keeps the unsigned *current - 1 below from going under zero.
        if ((delta < 0 && *current == 0) || (delta > 0 && *current + 1 == modes.size())) return DisplayResult::Unchanged;
        next = delta < 0 ? *current - 1 : *current + 1;
    } else {
        // A size outside the list has no neighbours, so stepping back enters at the last mode and
        // stepping forward at the first.
        next = delta < 0 ? modes.size() - 1 : 0;
    }
    settings.setResolution(modes[next]);
    return DisplayResult::ResolutionChanged;
}

namespace ui {

DisplayPage::DisplayPage(Settings& settings, std::vector<Resolution> modes, Resolution desktop)
    : settings_(settings), modes_(std::move(modes)), desktop_(desktop) {
    // Tests the member, because the parameter has already been moved from. A list that passes here
    // also keeps activateDisplayRow from rejecting the page's later calls.
    if (!choicesValid(modes_)) throw std::invalid_argument("the Display page got an invalid resolution list");
}

DisplayState DisplayPage::state() const { return {settings_.windowMode, settings_.resolution}; }

std::optional<Resolution> DisplayPage::effectiveResolution() const { return settings_.effectiveResolution(desktop_); }

namespace {

DisplayValues valuesOf(const DisplayState& s) { return {s.mode, s.resolution}; }

}  // namespace

RowSpec DisplayPage::viewDistanceRow() const {
    const int step = effectiveViewDistanceStep(settings_);
    // The last argument is false under Master::Original, the same state in which
    // changeViewDistance refuses to act.
    RowSpec r = menuRow("View distance", RowKind::Slider, viewDistanceLabel(step), settings_.master != Master::Original);
    // Step 14 gives 0.5; changeViewDistance goes the other way by multiplying the fraction by 28.
    r.fraction = step / 28.0;
    r.steps = 28;
    // Tries all 29 labels, both ends included. Length is counted in bytes, and the first of
    // equally long labels stays.
    for (int s = 0; s <= 28; ++s) {
        const std::string label = viewDistanceLabel(s);
        if (label.size() > r.widestValue.size()) r.widestValue = label;
    }
    return r;
}

std::vector<RowSpec> DisplayPage::rows() const {
    const bool windowed = settings_.windowMode != WindowMode::Fullscreen;
    const auto size = effectiveResolution();
    std::vector<RowSpec> rows;
    rows.push_back(menuRow("Window mode", RowKind::Choice, windowed ? "Windowed" : "Fullscreen", true));
    // Full screen shows the desktop text without touching the stored size, so the size is still
    // there on the return to Windowed.
    rows.push_back(menuRow("Resolution", RowKind::Dropdown, windowed && size ? resolutionText(*size) : "Desktop resolution", windowed));
    rows.push_back(viewDistanceRow());
    rows.push_back(menuRow("Reset to defaults", RowKind::Button, "Reset to defaults", true));
    return rows;
}

DropdownInfo DisplayPage::dropdown(int row) const {
    if (row != 1) return {};
    const auto index = indexOf(modes_, effectiveResolution());
    // Index 0 means either the first mode or an effective size that is not in the list.
    return {static_cast<int>(modes_.size()), index ? static_cast<int>(*index) : 0};
}

std::vector<std::string> DisplayPage::dropdownItems(int row) const {
    std::vector<std::string> items;
    if (row != 1) return items;
    for (const Resolution& mode : modes_) items.push_back(resolutionText(mode));
    return items;
}

std::string DisplayPage::help(int row) const {
    switch (row) {
    case 0: return "Windowed or full screen. F11 also switches. Default: Fullscreen";
    case 1: return "Window size in Windowed mode; full screen uses the desktop. Default: Desktop resolution";
    case 2: return "How far the world is drawn. Higher values load more rooms and cost speed.";
    case 3: return "Sets every setting on this tab back to its default.";
    default: return "";
    }
}

MenuOutcome DisplayPage::keepSettings(const DisplayState& before) const {
    MenuOutcome out;
    // An unchanged state gives an empty outcome, so an action that ends where it began asks for no
    // countdown.
    if (state() == before) return out;
    out.changed = true;
    out.before = valuesOf(before);
    out.after = valuesOf(state());
    out.keep = true;
    return out;
}

MenuOutcome DisplayPage::changeValue(const Action& action) {
    // The sign of delta is not used: with two modes, a step either way is the same toggle.
    if (action.row != 0 || action.delta == 0) return {};
    const DisplayState before = state();
    // Row 0 returns before the desktop size is read, so none is passed.
    activateDisplayRow(settings_, 0, modes_, std::nullopt);
    return keepSettings(before);
}

MenuOutcome DisplayPage::chooseResolution(int index) {
    if (index < 0 || index >= static_cast<int>(modes_.size())) return {};
    const Resolution chosen = modes_[static_cast<std::size_t>(index)];
    const auto size = effectiveResolution();
    // Compares with the effective size, not the stored one, so picking the size already in effect
    // stores nothing.
    if (size && *size == chosen) return {};
    const DisplayState before = state();
    settings_.setResolution(chosen);
    return keepSettings(before);
}

MenuOutcome DisplayPage::changeViewDistance(const Action& action) {
    MenuOutcome out;
    if (settings_.master == Master::Original) return out;
    // A fraction of 0.5 gives step 14 and 0.99 gives 27.72, so 28. The clamp catches fractions
    // outside 0 to 1: 1.2 would give 34 and becomes 28.
    const int step = std::clamp(roundHalfAway(28.0 * action.fraction), 0, 28);
    // Moving the slider within one step ends here, so the settings flag is raised only for a new
    // step.
    if (step == settings_.viewDistanceStep) return out;
    settings_.setViewDistanceStep(step);
    out.settings = true;
    return out;
}

MenuOutcome DisplayPage::handle(const Action& action) {
    switch (action.kind) {
    case ActionKind::Change: return action.row == 2 ? changeViewDistance(action) : changeValue(action);
    case ActionKind::DropdownChosen: return action.row == 1 ? chooseResolution(action.cell) : MenuOutcome{};
    case ActionKind::Activate:
        if (action.row == 3) {
            MenuOutcome out;
            // Only the question goes out here; the settings stay as they are until reset() is
            // called.
            out.question = "Reset the Display settings?";
            return out;
        }
        return {};
    default: return {};
    }
}

// True only when the step was not already 0, which lets reset() report a real change.
bool DisplayPage::resetViewDistance() {
    if (settings_.viewDistanceStep == 0) return false;
    settings_.setViewDistanceStep(0);
    return true;
}

MenuOutcome DisplayPage::reset() {
    const DisplayState before = state();
    settings_.windowMode = WindowMode::Fullscreen;
    settings_.resolution.reset();
    const bool distance = resetViewDistance();
    MenuOutcome out = keepSettings(before);
    // Set after keepSettings, which builds a fresh outcome and does not look at view distance.
    // Resetting a step of 5 alone raises settings without keep; resetting only the mode raises
    // keep without settings.
    out.settings = distance;
    return out;
}

}  // namespace ui
}  // namespace qol
