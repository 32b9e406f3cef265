#pragma once

// The Controls tab: one row per game action with its first two bindings and its mode, the
// mouse-sensitivity slider and, when the port offers two sets, the set switch. The page edits
// only through the ControlsPort; listening, swaps and resets live in the port's model.

#include "qol/controls_ports.hpp"
#include "qol/keep_settings.hpp"
#include "qol/menu_navigation.hpp"
#include "qol/menu_screen.hpp"
#include "qol/settings.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qol {

enum class SwapButton : std::int32_t { Swap = 0, Cancel = 1 };

// The swap dialog while the model has a swap pending while listening, else none.
std::optional<DialogContent> swapDialog(const ControlsTab& tab);
ControlsResult resolveSwap(ControlsTab& tab, SwapButton button);

namespace ui {

enum class ControlsOutcomeKind : std::int32_t { None = 0, Changed = 1, Notice = 2, Question = 3, SensitivityChanged = 4 };

struct ControlsOutcome {
    ControlsOutcomeKind kind = ControlsOutcomeKind::None;
    std::string text;
    bool settings = false;
};

// The keys the menu navigates with; they can never be bound through the page.
bool isMenuKey(const std::string& name);

class ControlsPage {
public:
    ControlsPage(ControlsPort& port, Settings* settings);

    std::vector<RowSpec> rows() const;
    RowSpec sensitivityRowSpec() const;
    std::vector<std::string> columnTitles() const { return {"Action", "Slot 1", "Slot 2", "Mode"}; }
    DropdownInfo dropdown(int) const { return {}; }
    std::string help(int row) const;
    std::string setHint() const;
    static std::string promptText() { return "Press a key... (Esc cancel, Del clear)"; }
    static std::string resetQuestion() { return "Reset all controls to their defaults?"; }

    ControlsOutcome handle(const Action& action);
    ControlsOutcome reset();
    ControlsOutcome resolveSwap(bool swap);

    ControlsOutcome activateCell(int row, int cell);
    ControlsOutcome assign(const std::string& source, const std::string& name);
    ControlsOutcome clearPromptSlot();
    ControlsOutcome toggleRowMode(std::uint64_t modelRow);
    ControlsOutcome changeSensitivity(const Action& action);
    ControlsOutcome stepSet();
    ControlsOutcome cancel();
    void followFirstMode(std::uint64_t modelRow);

    bool hasSensitivityRow() const;
    void setPadConnected(bool connected) { padConnected_ = connected; }
    bool padConnected() const { return padConnected_; }

private:
    int sensitivityRows() const { return hasSensitivityRow() ? 1 : 0; }
    int setRows() const { return port_.hasSets() ? 1 : 0; }
    int actionCount() const { return static_cast<int>(port_.tab().actions.size()); }
    std::string setWord() const;

    ControlsPort& port_;
    Settings* settings_;
    bool padConnected_ = false;
};

}  // namespace ui
}  // namespace qol
