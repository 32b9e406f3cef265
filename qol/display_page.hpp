#pragma once

// The Display tab: window mode, window size and view distance. The display-tab model applies
// mode and size changes to a Settings; the page turns the settings into rows and asks for the
// keep-or-revert countdown after a mode or size change.

#include "qol/display_choices.hpp"
#include "qol/menu_navigation.hpp"
#include "qol/menu_screen.hpp"
#include "qol/settings.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qol {

struct DisplayRow {
    int kind = 0;  // 0 window mode, 1 resolution
    std::string label;
    std::string value;
    bool offList = false;  // a stored size that is not one of the modes
};

enum class DisplayResult : std::int32_t { Unchanged = 0, Rejected = 1, ModeChanged = 2, ResolutionChanged = 3 };

std::vector<DisplayRow> displayRows(const Settings& settings, const std::vector<Resolution>& modes);
DisplayResult activateDisplayRow(Settings& settings, int index, const std::vector<Resolution>& modes,
                                 const std::optional<Resolution>& desktop);
DisplayResult stepDisplayRow(Settings& settings, int index, int delta, const std::vector<Resolution>& modes,
                             const std::optional<Resolution>& desktop);

namespace ui {

struct DisplayState {
    WindowMode mode = WindowMode::Fullscreen;
    std::optional<Resolution> resolution;

    bool operator==(const DisplayState&) const = default;
};

class DisplayPage {
public:
    // Throws std::invalid_argument for a mode below 400x240.
    DisplayPage(Settings& settings, std::vector<Resolution> modes, Resolution desktop);

    DisplayState state() const;
    std::optional<Resolution> effectiveResolution() const;
    std::vector<RowSpec> rows() const;
    RowSpec viewDistanceRow() const;
    DropdownInfo dropdown(int row) const;
    std::vector<std::string> dropdownItems(int row) const;
    std::string help(int row) const;
    MenuOutcome handle(const Action& action);
    MenuOutcome reset();

    MenuOutcome changeValue(const Action& action);
    MenuOutcome chooseResolution(int index);
    MenuOutcome changeViewDistance(const Action& action);
    MenuOutcome keepSettings(const DisplayState& before) const;
    bool resetViewDistance();

private:
    Settings& settings_;
    std::vector<Resolution> modes_;
    Resolution desktop_;
};

}  // namespace ui
}  // namespace qol
