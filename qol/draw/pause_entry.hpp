#pragma once

// The settings menu's entry in the pause menu: one more round-menu item, "PC Settings", whose
// choice opens the settings menu window, and the three hooks the level session asks while
// paused: does the menu hold the pause, does it take this event, did it draw the frame.

#include "frontend/pause_menu.hpp"
#include "frontend/resources.hpp"
#include "qol/draw/front_menu.hpp"
#include "qol/stores_ports.hpp"

#include <SDL.h>

#include <memory>

namespace qol {

inline constexpr const char* pauseEntryLabel = "PC Settings";
inline constexpr const char* pauseEntryPicture = "UI_StatusScreen_Options.png";

// The level session's hold on the settings menu; it owns the window through a FrontMenu.
struct PauseSettings {
    std::unique_ptr<FrontMenu> menu;

    // Replaces any earlier menu (and its window). Without a game-port factory the Game tab
    // still offers "Quit game".
    void bind(vorel::frontend::Resources& resources, StoresPorts ports);
};

void addPauseEntry(vorel::frontend::PauseMenuSetup& setup);
vorel::frontend::PauseMenuSetup withPauseEntry(vorel::frontend::PauseMenuSetup setup, PauseSettings& settings,
                                               vorel::frontend::Resources& resources, StoresPorts ports);

// True while the settings window is open; opens it when the pause menu's extra entry was chosen.
bool pauseEntryHolds(PauseSettings& settings, vorel::frontend::PauseMenu& menu);
bool pauseEntryConsumes(PauseSettings& settings, const SDL_Event& event, SDL_Window* window);
bool pauseEntryPresented(PauseSettings& settings, int drawableWidth, int drawableHeight);

}  // namespace qol
