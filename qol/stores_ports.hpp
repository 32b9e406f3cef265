#pragma once

#include "qol/controls_ports.hpp"
#include "qol/game_options.hpp"
#include "qol/settings.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qol {

// What the program hands the settings menu: the settings file, the display modes, and the
// means to reach the window, the controls files and the game's options. Any function may be
// empty and is then skipped; an empty settings path makes the menu's stores inert.
struct StoresPorts {
    std::string settingsPath;
    std::vector<Resolution> modes;
    Resolution desktop;
    std::function<void(const Settings&)> applyWindow;
    std::function<std::unique_ptr<ControlsPort>()> makeControls;
    std::function<void()> reloadBindings;
    std::function<std::unique_ptr<GamePort>()> makeGamePort;
    // Without a game port the Game tab still shows its "Quit game" row.
    bool quitWithoutGame = false;
};

}  // namespace qol
