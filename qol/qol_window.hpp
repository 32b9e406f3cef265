#pragma once

#include "qol/input_state.hpp"
#include "qol/pc_controls.hpp"
#include "qol/stores_ports.hpp"
#include "qol/window_control.hpp"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorel::runtime {

// The game program's hold on the window for the whole run: it plans the window from qol.cfg
// and the --window size before the window exists, toggles fullscreen on the Fullscreen action,
// swaps the on-foot and vehicle PC bindings as the player's seat changes and fills the settings
// menu's ports. Needs SDL's video subsystem.
class QolWindow {
public:
    // Throws std::runtime_error with SDL's error when the desktop mode cannot be read, and with
    // the settings file's and the start plan's errors.
    QolWindow(const std::string& path, std::optional<std::pair<int, int>> window);

    void attach(SDL_Window* window);
    void apply(bool fullscreen, int w, int h);
    // Toggles the window on a press of the Fullscreen action. A qol.cfg that cannot be written
    // is reported on standard error; the window switches all the same.
    void poll(const InputState& input);
    void syncControls(const std::string& controlsPath, InputState& input);
    void syncSeatedControls(const std::string& controlsPath, InputState& input, bool seated, bool screenOpen);
    // The window applier refers to this object and the rebind action to `input`: both must
    // outlive the bundle and its copies.
    qol::StoresPorts menuStores(const std::string& controlsPath, InputState& input);

    std::pair<int, int> initialSize() const { return initialSize_; }
    std::uint32_t windowFlags() const { return windowFlags_; }
    const qol::WindowController& controller() const { return *controller_; }

private:
    void applyPlan(const qol::WindowPlan& plan);

    std::unique_ptr<qol::WindowController> controller_;
    qol::SeatedControls seated_;
    std::string path_;
    std::vector<std::pair<int, int>> modes_;
    std::pair<int, int> desktop_{0, 0};
    SDL_Window* window_ = nullptr;
    std::pair<int, int> initialSize_{0, 0};
    std::uint32_t windowFlags_ = 0;
};

// Passes a controller button to the input state when the button has a name; false (and no
// change) otherwise.
bool feedPadButton(InputState& input, int button, bool down);

}  // namespace vorel::runtime
