#pragma once

// The settings menu on SDL and the renderer: it owns the stores, the controller and a UI
// renderer, turns SDL events into menu events, commits what they change, and draws the menu
// over a dimmed copy of the last game frame.

#include "qol/menu_controller.hpp"
#include "qol/menu_stores.hpp"
#include "render/ui_draw.hpp"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qol {

enum class BackdropStep : std::int32_t { Keep = 0, Kept = 1, None = 2 };

BackdropStep backdropStepFor(bool kept, bool requested);

// The game's last frame kept by the renderer behind the menu.
struct Backdrop {
    bool requested = false;

    BackdropStep step();
    void draw(int width, int height) const;
    void release();
};

// Whether the menu takes an event of this type (presses, moves, wheel; not releases).
bool menuConsumes(const SDL_Event& event);
// The menu event for an SDL event; pointer positions are scaled from window to drawable pixels.
std::optional<ui::Event> menuEventFor(const SDL_Event& event, bool capturing, float scaleX, float scaleY);

// Whether any attached joystick is a game controller.
bool anyPadConnected();

class UiMenuWindow {
public:
    UiMenuWindow(StoresPorts ports, std::vector<std::string> languageNames);
    ~UiMenuWindow();
    UiMenuWindow(const UiMenuWindow&) = delete;
    UiMenuWindow& operator=(const UiMenuWindow&) = delete;

    // Opens the stores and the menu. A failure (invalid display modes, a port that cannot be
    // made) is reported on standard error and leaves the menu closed.
    void open();
    bool isOpen() const { return menu_.isOpen(); }
    bool consume(const SDL_Event& event, int windowWidth, int windowHeight);
    bool present(int drawableWidth, int drawableHeight);
    // Commits through the stores; a failure is reported on standard error and the menu stays
    // open. A quit request pushes SDL_QUIT.
    void commit(const MenuEffects& effects);

    ui::UiMenu& menu() { return menu_; }
    MenuStores& stores() { return stores_; }
    const Backdrop& backdrop() const { return backdrop_; }

private:
    MenuStores stores_;
    std::vector<std::string> languages_;
    ui::UiMenu menu_;
    std::unique_ptr<vorel::render::UiDraw> draw_;
    Backdrop backdrop_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace qol
