/*
 * Carries a chosen language from the button press to the options block. a() stores it in pending
 * and asks for the grid to close, and a later update() writes it once the grid is idle; 0 in
 * pending means that nothing waits.
 */
#include "frontend/languages_page.hpp"

#include "frontend/options_page.hpp"

#include <stdexcept>
#include <string>

namespace vorel::runtime {

LanguagesPageActions LanguagesPage::enter() {
    LanguagesPageActions actions;
    // Entering the page drops a choice that was still waiting.
    pending = 0;
    actions.backPrompt = true;
    return actions;
}

LanguagesPageActions LanguagesPage::selectionChanged(int tile) {
    LanguagesPageActions actions;
    // While a language waits the prompts stay hidden through the grid's close.
    if (pending == 0) actions.selectPrompt = tile != -1;
    return actions;
}

LanguagesPageActions LanguagesPage::update(bool gridBusy, std::uint8_t* options) {
    LanguagesPageActions actions;
    // The options pointer is not touched on this path. The grid has to report busy by the first
    // update after a(), or the language is written before the close.
    if (pending == 0 || gridBusy) return actions;
    options[kOptionLanguage] = pending;
    actions.language = pending;
    actions.save = true;
    // Clearing it makes the write and the save happen once per choice, and lets selectionChanged
    // set the select prompt again.
    pending = 0;
    return actions;
}

LanguagesPageActions LanguagesPage::a(int row) {
    if (row < 0 || row >= static_cast<int>(kLanguageTable.size())) {
        throw std::out_of_range("language row out of range: " + std::to_string(row));
    }
    LanguagesPageActions actions;
    actions.sounds.push_back(kLanguagesSoundSelect);
    pending = static_cast<std::uint8_t>(kLanguageTable[static_cast<std::size_t>(row)]);
    actions.closeGrid = true;
    actions.backPrompt = false;
    actions.selectPrompt = false;
    return actions;
}

LanguagesPageActions LanguagesPage::b() {
    LanguagesPageActions actions;
    actions.sounds.push_back(kLanguagesSoundBack);
    actions.toOptions = true;
    return actions;
}

LanguagesPageActions LanguagesPage::leaveRequest() {
    LanguagesPageActions actions;
    actions.closeGrid = true;
    actions.backPrompt = false;
    actions.selectPrompt = false;
    return actions;
}

}  // namespace vorel::runtime
