/*
 * Ties a settings menu to an extra pause menu entry. withPauseEntry binds the menu and adds the
 * entry; pauseEntryHolds then opens the menu on a choice, while the other hooks pass it events and
 * frames. Until bind has run, the hooks return false.
 */
#include "qol/draw/pause_entry.hpp"

namespace qol {

void PauseSettings::bind(vorel::frontend::Resources& resources, StoresPorts ports) {
    // Must precede the move below, after which ports may no longer hold its factory.
    ports.quitWithoutGame = !ports.makeGamePort;
    menu = std::make_unique<FrontMenu>(resources, std::move(ports));
}

void addPauseEntry(vorel::frontend::PauseMenuSetup& setup) { setup.extras.push_back({pauseEntryLabel, pauseEntryPicture}); }

vorel::frontend::PauseMenuSetup withPauseEntry(vorel::frontend::PauseMenuSetup setup, PauseSettings& settings,
                                               vorel::frontend::Resources& resources, StoresPorts ports) {
    settings.bind(resources, std::move(ports));
    addPauseEntry(setup);
    return setup;
}

bool pauseEntryHolds(PauseSettings& settings, vorel::frontend::PauseMenu& menu) {
    if (!settings.menu) return false;
    if (settings.menu->isOpen()) return true;
    if (menu.takeExtraChosen().empty()) return false;
    settings.menu->open();
    return true;
}

bool pauseEntryConsumes(PauseSettings& settings, const SDL_Event& event, SDL_Window* window) {
    if (!settings.menu || !settings.menu->isOpen()) return false;
    int w = 0, h = 0;
    // SDL mouse events use window coordinates, which can differ from drawable pixels on high-DPI
    // displays.
    SDL_GetWindowSize(window, &w, &h);
    return settings.menu->consumeOpen(event, w, h);
}

bool pauseEntryPresented(PauseSettings& settings, int drawableWidth, int drawableHeight) {
    return settings.menu && settings.menu->present(drawableWidth, drawableHeight);
}

}  // namespace qol
