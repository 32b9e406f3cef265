/*
 * Connects SDL's window and the input bindings to the stored settings. The constructor reads the
 * display modes and gets a start plan, from which the caller can create the window; attach then
 * hands that window over, and until then apply and poll do nothing. Later plans, from the
 * fullscreen toggle or the settings menu, all reach SDL through applyPlan. The two sync methods
 * reload bindings from the controls files.
 */
#include "qol/qol_window.hpp"

#include "qol/controls_ports.hpp"
#include "qol/settings.hpp"

#include <iostream>
#include <stdexcept>

namespace vorel::runtime {

QolWindow::QolWindow(const std::string& path, std::optional<std::pair<int, int>> window) {
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) throw std::runtime_error(SDL_GetError());
    controller_ = qol::makeWindowController(path);
    path_ = path;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        // A mode that SDL cannot report is left out, and a negative count from SDL skips the loop,
        // so the list may be empty.
        if (SDL_GetDisplayMode(0, i, &mode) == 0) modes_.emplace_back(mode.w, mode.h);
    }
    desktop_ = {desktop.w, desktop.h};
    const qol::WindowPlan plan = controller_->start(modes_, desktop_.first, desktop_.second, window);
    initialSize_ = {plan.w, plan.h};
    windowFlags_ = plan.mode == qol::WindowMode::Fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
}

void QolWindow::attach(SDL_Window* window) {
    window_ = window;
    const std::pair<int, int> minimum = qol::WindowController::minimumSize();
    SDL_SetWindowMinimumSize(window_, minimum.first, minimum.second);
}

void QolWindow::apply(bool fullscreen, int w, int h) {
    if (window_ == nullptr) return;
    if (fullscreen) {
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    // Leaves fullscreen first, so that the size and position below apply to an ordinary window.
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowSize(window_, w, h);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void QolWindow::applyPlan(const qol::WindowPlan& plan) {
    apply(plan.mode == qol::WindowMode::Fullscreen, plan.w, plan.h);
}

void QolWindow::poll(const InputState& input) {
    if (window_ == nullptr) return;
    if (!controller_->pressed(input.active(Action::Fullscreen))) return;
    qol::WindowPlan plan;
    try {
        plan = controller_->toggle();
    } catch (const std::runtime_error& e) {
        // Losing the stored mode is no reason to stop the game; the switch itself happened.
        std::cerr << e.what() << "; the window mode is switched for this run only\n";
        plan = controller_->plan();
    }
    applyPlan(plan);
}

void QolWindow::syncControls(const std::string& controlsPath, InputState& input) {
    // With the PC controls off the current bindings stay as they are.
    if (!qol::enabled(qol::Feature::PcControls)) return;
    input.rebind(readActiveBindings(controlsPath));
}

void QolWindow::syncSeatedControls(const std::string& controlsPath, InputState& input, bool seated,
                                   bool screenOpen) {
    // An open screen counts as not seated, so the on-foot bindings return while it is shown. A
    // value comes back only on a change, which saves reading the files again on each call.
    const std::optional<bool> vehicle =
        seated_.update(qol::enabled(qol::Feature::PcControls), seated && !screenOpen);
    if (!vehicle) return;
    input.rebindKeepingHeld(*vehicle ? readVehicleBindings(controlsPath) : readActiveBindings(controlsPath));
    std::cout << "PC vehicle controls " << (*vehicle ? "on" : "off") << "\n";
}

qol::StoresPorts QolWindow::menuStores(const std::string& controlsPath, InputState& input) {
    qol::StoresPorts ports;
    ports.settingsPath = path_;
    std::vector<qol::Resolution> sizes;
    for (const std::pair<int, int>& m : modes_) sizes.push_back(qol::Resolution{m.first, m.second});
    ports.modes = qol::usableModes(sizes);
    ports.desktop = qol::Resolution{desktop_.first, desktop_.second};
    // Adopts the menu's settings in the controller before applying its plan, so later toggles
    // start from the same state.
    ports.applyWindow = [this](const qol::Settings& settings) { applyPlan(controller_->adopt(settings)); };
    // The path is captured by value here and below, so these functions do not depend on the
    // caller's string.
    ports.makeControls = [controlsPath] { return makeActiveControls(controlsPath); };
    ports.reloadBindings = [controlsPath, &input] { input.rebind(readActiveBindings(controlsPath)); };
    return ports;
}

bool feedPadButton(InputState& input, int button, bool down) {
    if (padButtonName(button) == nullptr) return false;
    input.event(Source::Pad, button, down, false);
    return true;
}

}  // namespace vorel::runtime
