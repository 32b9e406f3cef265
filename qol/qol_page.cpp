/*
 * Turns a settings object into the rows of a menu page, and row actions back into changes of that
 * object. Row 0 is the preset, the next rows follow featureTable and the last is the reset button;
 * rows, help and handle share this numbering. Changes land in the referenced settings at once, and
 * the returned outcome tells the caller about them.
 */
#include "qol/qol_page.hpp"

#include <vector>

namespace qol::ui {

namespace {

struct FeatureHelp {
    Feature feature;
    const char* text;
    bool defaultOn;
};

// Must keep the order of featureTable, because help picks an entry by row number and not by its
// feature field.
constexpr FeatureHelp featureHelp[featureCount] = {
    {Feature::WidenedView, "A wider game picture with the HUD in the corners.", false},
    {Feature::PcControls, "Keys and mouse like a PC game: WASD, Space, E, F.", false},
};

}  // namespace

std::vector<RowSpec> QolPage::rows() const {
    std::vector<RowSpec> rows;
    rows.push_back(menuRow("Preset", RowKind::Choice, masterName(settings_.master)));
    for (const FeatureRow& f : featureTable)
        rows.push_back(menuRow(f.label, RowKind::Toggle, settings_.enabled(f.feature) ? "On" : "Off"));
    rows.push_back(menuRow("Reset to defaults", RowKind::Button, "Reset to defaults"));
    return rows;
}

std::string QolPage::help(int row) const {
    if (row == 0) return "Original: as the game was. Improved: all features on. Custom: your mix. Default: Original";
    if (row >= 1 && row <= static_cast<int>(featureCount)) {
        const FeatureHelp& f = featureHelp[row - 1];
        return std::string(f.text) + " " + (f.defaultOn ? "Default: On" : "Default: Off");
    }
    if (row == static_cast<int>(featureCount) + 1) return "Sets the preset back to Original; your own mix is kept.";
    return "";
}

QolOutcome QolPage::handle(const Action& action) {
    const int features = static_cast<int>(featureCount);
    if (action.kind == ActionKind::Change) {
        if (action.row == 0) return stepMaster(action.delta);
        if (action.row >= 1 && action.row <= features)
            return flipFeature(featureTable[static_cast<std::size_t>(action.row - 1)].feature);
    } else if (action.kind == ActionKind::Activate && action.row == features + 1) {
        // Only asks; the settings stay as they are until reset is called.
        return {QolStatus::Question, "Reset the quality of life settings to the defaults?"};
    }
    return {};
}

QolOutcome QolPage::stepMaster(int delta) {
    std::vector<Master> presets = {Master::Original, Master::Improved};
    // setMaster refuses Custom without a mix, so the preset is offered only when there is one.
    if (settings_.hasMix) presets.push_back(Master::Custom);
    const int count = static_cast<int>(presets.size());
    int at = 1;
    if (settings_.master == Master::Original) at = 0;
    else if (settings_.master == Master::Custom && count == 3) at = 2;
    // Adding count - 1 steps back without going negative: from Original with three presets, (0 +
    // 2) % 3 gives Custom.
    at = delta < 0 ? (at + count - 1) % count : (at + 1) % count;
    settings_.setMaster(presets[static_cast<std::size_t>(at)]);
    return {QolStatus::Changed, ""};
}

QolOutcome QolPage::flipFeature(Feature feature) {
    const bool wasOn = settings_.enabled(feature);
    // Stores what is in effect before the flip, so turning one feature off under Improved leaves
    // the other on.
    if (settings_.master != Master::Custom)
        for (const FeatureRow& f : featureTable) settings_.setSwitch(f.feature, settings_.enabled(f.feature));
    settings_.setSwitch(feature, !wasOn);
    // Has to follow setSwitch, which sets hasMix; until then setMaster may refuse Custom.
    settings_.setMaster(Master::Custom);
    return {QolStatus::Changed, ""};
}

QolOutcome QolPage::reset() {
    settings_.setMaster(Master::Original);
    return {QolStatus::Changed, ""};
}

}  // namespace qol::ui
