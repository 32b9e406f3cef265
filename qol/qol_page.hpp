#pragma once

// The Quality of life tab: the preset and the two PC features. Flipping one feature switches
// the preset to Custom, starting the mix from what was in effect.

#include "qol/menu_navigation.hpp"
#include "qol/menu_screen.hpp"
#include "qol/settings.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace qol::ui {

enum class QolStatus : std::int32_t { None = 0, Changed = 1, Question = 2 };

struct QolOutcome {
    QolStatus status = QolStatus::None;
    std::string text;
};

class QolPage {
public:
    explicit QolPage(Settings& settings) : settings_(settings) {}

    std::vector<RowSpec> rows() const;
    std::string help(int row) const;
    DropdownInfo dropdown(int) const { return {}; }
    QolOutcome handle(const Action& action);
    QolOutcome reset();
    QolOutcome stepMaster(int delta);
    QolOutcome flipFeature(Feature feature);

private:
    Settings& settings_;
};

}  // namespace qol::ui
