/*
 * Runs the Game tab on two levels: GameTab turns a row and a number into range-checked GameOptions
 * calls, and GamePage turns those rows into menu rows, help texts and answers to actions. Volumes
 * and the camera switch go straight to GameOptions, while a language choice stays in language_
 * until the menu reads it on closing. Volumes are 0..10 in GameOptions and 0..100 on screen. A
 * page built without options has no GameTab and shows just the quit row, so rows, help, handle and
 * reset check tab_ or map the row number first.
 */
#include "qol/game_page.hpp"

#include "qol/menu_layout.hpp"

#include <stdexcept>

namespace qol {

const char* gameRowLabel(GameRow row) {
    switch (row) {
    case GameRow::SfxVolume: return "SFX volume";
    case GameRow::MusicVolume: return "Music volume";
    case GameRow::InvertCamera: return "Invert camera";
    case GameRow::Language: return "Language";
    }
    return "";
}

int GameTab::value(GameRow row) const {
    switch (row) {
    case GameRow::SfxVolume: return options_->sfxVolume();
    case GameRow::MusicVolume: return options_->musicVolume();
    case GameRow::InvertCamera: return options_->invertCamera() ? 1 : 0;
    case GameRow::Language: return options_->language();
    }
    return 0;
}

std::string GameTab::valueText(GameRow row) const {
    if (row == GameRow::InvertCamera) return options_->invertCamera() ? "On" : "Off";
    return std::to_string(value(row));
}

GameTabResult GameTab::setValue(GameRow row, int v) {
    switch (row) {
    case GameRow::SfxVolume:
    case GameRow::MusicVolume:
        // The range is checked before the setter runs, so a rejected value leaves the options
        // untouched.
        if (v < 0 || v > 10) return GameTabResult::Rejected;
        if (row == GameRow::SfxVolume) options_->setSfxVolume(v);
        else options_->setMusicVolume(v);
        return GameTabResult::Changed;
    case GameRow::InvertCamera:
        if (v < 0 || v > 1) return GameTabResult::Rejected;
        options_->setInvertCamera(v == 1);
        return GameTabResult::Changed;
    // Language lands here too: GameOptions has no setter for it, only openLanguages.
    default: return GameTabResult::Rejected;
    }
}

GameTabResult GameTab::step(GameRow row, int delta) {
    if (delta != -1 && delta != 1) return GameTabResult::Rejected;
    if (row == GameRow::InvertCamera) {
        options_->setInvertCamera(!options_->invertCamera());
        return GameTabResult::Changed;
    }
    if (row == GameRow::Language) return GameTabResult::Unchanged;
    if (row != GameRow::SfxVolume && row != GameRow::MusicVolume) return GameTabResult::Rejected;
    // At either end the step is Unchanged, not Rejected: 10 + 1 = 11 stops here and never reaches
    // setValue.
    const int next = value(row) + delta;
    if (next < 0 || next > 10) return GameTabResult::Unchanged;
    return setValue(row, next);
}

GameTabResult GameTab::activate(GameRow row) {
    if (row == GameRow::Language) {
        options_->openLanguages();
        return GameTabResult::OpenedLanguages;
    }
    if (row == GameRow::InvertCamera) {
        options_->setInvertCamera(!options_->invertCamera());
        return GameTabResult::Changed;
    }
    return GameTabResult::Unchanged;
}

namespace ui {

GamePage::GamePage(GameOptions& options, std::vector<std::string> languageNames, int startLanguage)
    : tab_(GameTab(options)), languageNames_(std::move(languageNames)), startLanguage_(startLanguage),
      language_(options.language()) {
    // The nine names match languages 1..9, which languageName relies on when it indexes with
    // language - 1.
    if (languageNames_.size() != 9) throw std::invalid_argument("the Game page needs 9 language names");
    if (startLanguage_ < 1 || startLanguage_ > 9)
        throw std::invalid_argument("start language out of range: " + std::to_string(startLanguage_));
    if (language_ < 1 || language_ > 9) throw std::invalid_argument("language out of range: " + std::to_string(language_));
}

std::string GamePage::languageName(int language) const {
    if (language < 1 || language > static_cast<int>(languageNames_.size())) return "";
    return languageNames_[static_cast<std::size_t>(language - 1)];
}

std::vector<RowSpec> GamePage::rows() const {
    if (!tab_) return {menuRow("Quit game", RowKind::Button, "Quit game")};
    std::vector<RowSpec> rows;
    for (GameRow volume : {GameRow::SfxVolume, GameRow::MusicVolume}) {
        // Volume 7 reads "70" and fills the slider to 0.7; handle turns the fraction back with the
        // same factor of 10.
        RowSpec r = menuRow(gameRowLabel(volume), RowKind::Slider, std::to_string(10 * tab_->value(volume)));
        r.fraction = tab_->value(volume) / 10.0;
        rows.push_back(r);
    }
    rows.push_back(menuRow("Invert camera", RowKind::Toggle, tab_->valueText(GameRow::InvertCamera)));
    rows.push_back(menuRow("Language", RowKind::Choice, languageName(language_)));
    rows.push_back(menuRow("Quit game", RowKind::Button, "Quit game"));
    rows.push_back(menuRow("Reset to defaults", RowKind::Button, "Reset to defaults"));
    return rows;
}

std::string GamePage::help(int navRow) const {
    switch (pageRow(navRow)) {
    case 0: return "Volume of the sound effects. Default: 100";
    case 1: return "Volume of the music. Default: 80";
    case 2: return "Inverts the camera controls. Default: Off";
    case 3: return "Language of the game. It changes when you close the menu. Default: " + languageName(startLanguage_);
    case 4: return "Closes the game after you confirm.";
    case 5: return "Sets every setting on this tab back to its default.";
    default: return "";
    }
}

MenuOutcome GamePage::handle(const Action& action) {
    MenuOutcome out;
    // Change rows are used without pageRow: this branch needs tab_, and with options the two
    // numberings are the same.
    if (action.kind == ActionKind::Change && tab_) {
        if (action.row == 0 || action.row == 1) {
            const GameRow r = static_cast<GameRow>(action.row);
            const int target = roundHalfAway(10.0 * action.fraction);
            // A drag that stays within the current step ends here without a setter call: at volume
            // 7, a fraction of 0.7 gives target 7.
            if (target == tab_->value(r)) return out;
            out.changed = tab_->setValue(r, target) == GameTabResult::Changed;
        } else if (action.row == 2) {
            // step accepts just -1 and 1, so a delta of 0 is sent as 1; the toggle flips whichever
            // way it goes.
            out.changed = tab_->step(GameRow::InvertCamera, action.delta < 0 ? -1 : 1) == GameTabResult::Changed;
        } else if (action.row == 3) {
            if (action.delta == 0) return out;
            // Wraps within 1..9: forward from 9 gives 9 % 9 + 1 = 1, back from 1 gives (1 + 7) % 9
            // + 1 = 9, and back from 5 gives 12 % 9 + 1 = 4. changed stays false, since nothing
            // has gone into the options yet.
            chooseLanguage(action.delta > 0 ? language_ % 9 + 1 : (language_ + 7) % 9 + 1);
        }
    } else if (action.kind == ActionKind::Activate) {
        // Without options the quit button is nav row 0, which pageRow maps to 4.
        const int r = pageRow(action.row);
        if (r == 4) {
            out.question = "Quit the game?";
            out.quits = true;
        } else if (r == 5 && tab_) {
            out.question = "Reset the Game settings?";
        }
    }
    return out;
}

void GamePage::chooseLanguage(int language) {
    if (language != language_) language_ = language;
}

MenuOutcome GamePage::reset() {
    MenuOutcome out;
    if (!tab_) return out;
    const std::pair<GameRow, int> defaults[] = {{GameRow::SfxVolume, 10}, {GameRow::MusicVolume, 8}, {GameRow::InvertCamera, 0}};
    for (const auto& [r, v] : defaults) {
        // Comparing first keeps changed false when the volumes and the camera already hold their
        // defaults.
        if (tab_->value(r) != v) {
            tab_->setValue(r, v);
            out.changed = true;
        }
    }
    // Goes back to the language given to the constructor, without setting changed.
    chooseLanguage(startLanguage_);
    return out;
}

}  // namespace ui
}  // namespace qol
