/*
 * Keeps the menu's working settings and, on commit, carries the reported effects out to the
 * settings file, the window, the bindings and the game. open() comes before commit(): it copies
 * the active settings afresh, which drops unsaved edits, and makes the two ports. With an empty
 * settings path no port is made and commit() does nothing.
 */
#include "qol/menu_stores.hpp"

#include "qol/display_choices.hpp"

#include <stdexcept>

namespace qol {

void MenuEffects::merge(const MenuEffects& other) {
    settings = settings || other.settings;
    window = window || other.window;
    controls = controls || other.controls;
    applied = applied || other.applied;
    left = left || other.left;
    quit = quit || other.quit;
    if (other.language) language = other.language;
}

MenuStores::MenuStores(StoresPorts p) : ports(std::move(p)), settings(activeSettings()) {}

void MenuStores::open() {
    settings = activeSettings();
    if (ports.settingsPath.empty()) return;
    if (!choicesValid(ports.modes) || !resolutionValid(ports.desktop))
        throw std::runtime_error("settings menu: the display modes or the desktop size are invalid");
    if (ports.makeControls && !controls) controls = ports.makeControls();
    if (ports.makeGamePort && !game) game = ports.makeGamePort();
}

int MenuStores::startLanguage() const { return game ? game->startLanguage() : 1; }

void MenuStores::commit(const MenuEffects& effects) {
    if (ports.settingsPath.empty()) return;
    if (effects.settings) {
        // Both values are taken before setActiveSettings replaces the active ones; read afterwards
        // they would be equal, and a switch of PcControls would reload nothing.
        const bool pcNow = settings.enabled(Feature::PcControls);
        const bool pcBefore = activeSettings().enabled(Feature::PcControls);
        saveSettings(ports.settingsPath, settings);
        setActiveSettings(settings);
        if (pcNow != pcBefore) {
            if (controls) controls->reload();
            if (ports.reloadBindings) ports.reloadBindings();
        }
    }
    if (effects.window && ports.applyWindow) ports.applyWindow(settings);
    if (effects.controls && ports.reloadBindings) ports.reloadBindings();
    if (!game) return;
    // A language effect counts as applied too, so applied() runs once even when both are set.
    // Picking the current language skips chooseLanguage but still applies.
    if (effects.language) {
        if (*effects.language != game->language()) game->chooseLanguage(*effects.language);
        game->applied();
    } else if (effects.applied) {
        game->applied();
    }
    if (effects.left) game->left();
}

}  // namespace qol
