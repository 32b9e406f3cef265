#pragma once

// What the settings menu edits lives elsewhere: qol.cfg, the controls files and the game's own
// options. The stores own the program's bundle, the menu's working settings and the two ports,
// and carry out what the menu reports, in a fixed order.

#include "qol/controls_ports.hpp"
#include "qol/game_options.hpp"
#include "qol/settings.hpp"
#include "qol/stores_ports.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qol {

// What a closed or changed menu asks for; an empty record asks for nothing.
struct MenuEffects {
    bool settings = false;
    bool window = false;
    bool controls = false;
    bool applied = false;
    bool left = false;
    bool quit = false;
    std::optional<int> language;

    // Flags are joined; the other's language, when it has one, replaces this one's.
    void merge(const MenuEffects& other);
    bool operator==(const MenuEffects&) const = default;
};

class MenuStores {
public:
    explicit MenuStores(StoresPorts ports);

    // Throws std::runtime_error for display modes or a desktop below 400x240; makes each port
    // once and keeps it.
    void open();
    int startLanguage() const;
    // Throws when qol.cfg cannot be written, before the settings are made active.
    void commit(const MenuEffects& effects);

    StoresPorts ports;
    Settings settings;
    std::unique_ptr<ControlsPort> controls;
    std::unique_ptr<GamePort> game;
};

}  // namespace qol
