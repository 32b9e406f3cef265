#pragma once

// The Game tab: the handheld game's own options (volumes, inverted camera, language) through
// GameOptions, plus "Quit game" and "Reset to defaults".

#include "qol/game_options.hpp"
#include "qol/menu_navigation.hpp"
#include "qol/menu_screen.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qol {

enum class GameRow : std::int32_t { SfxVolume = 0, MusicVolume = 1, InvertCamera = 2, Language = 3 };
enum class GameTabResult : std::int32_t { Unchanged = 0, Changed = 1, Rejected = 2, OpenedLanguages = 3 };

// "" for a row outside the four.
const char* gameRowLabel(GameRow row);

// Maps each option row to its GameOptions calls and checks the ranges; it keeps no state.
class GameTab {
public:
    explicit GameTab(GameOptions& options) : options_(&options) {}

    int value(GameRow row) const;
    std::string valueText(GameRow row) const;
    GameTabResult setValue(GameRow row, int v);
    GameTabResult step(GameRow row, int delta);
    GameTabResult activate(GameRow row);

private:
    GameOptions* options_;
};

namespace ui {

class GamePage {
public:
    // The page without options: only "Quit game".
    GamePage() = default;
    // Throws std::invalid_argument without nine names or with a language outside 1..9.
    GamePage(GameOptions& options, std::vector<std::string> languageNames, int startLanguage);

    std::vector<RowSpec> rows() const;
    std::string help(int navRow) const;
    DropdownInfo dropdown(int) const { return {}; }
    MenuOutcome handle(const Action& action);
    void chooseLanguage(int language);
    MenuOutcome reset();

    bool hasOptions() const { return tab_.has_value(); }
    int language() const { return language_; }
    int startLanguage() const { return startLanguage_; }

private:
    int pageRow(int navRow) const { return hasOptions() ? navRow : navRow + 4; }
    std::string languageName(int language) const;

    std::optional<GameTab> tab_;
    std::vector<std::string> languageNames_;
    int startLanguage_ = 1;
    int language_ = 1;
};

}  // namespace ui
}  // namespace qol
