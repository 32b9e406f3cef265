/*
 * Runs the settings menu as a layer over the game. SDL events enter through consume(), which
 * scales pointer positions, turns the event into a menu event and commits the effects the menu
 * returns; present() advances the menu by the clock, commits again and draws it. The two share the
 * drawable size that present() stores, so consume() scales by the size last presented. The game
 * frame behind the menu is requested from present() and released when an event closes the menu or
 * at the next open(). Exceptions from the stores are caught and printed.
 */
#include "qol/menu_window.hpp"

#include "qol/bindings.hpp"
#include "qol/controls_file.hpp"
#include "qol/menu_layout.hpp"
#include "render/frame_keep.hpp"
#include "render/ui_font.hpp"
#include "render/window.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>

namespace qol {

// The choice made by Backdrop::step() as a function without side effects: a kept frame wins over
// everything, (false, true) gives None, and (false, false) gives Keep.
BackdropStep backdropStepFor(bool kept, bool requested) {
    if (kept) return BackdropStep::Kept;
    return requested ? BackdropStep::None : BackdropStep::Keep;
}

// The request is made once and remembered, so if no frame is there at the next call the answer is
// None and the menu is drawn over plain black, instead of skipping its drawing again and again.
BackdropStep Backdrop::step() {
    if (vorel::render::frameKept()) return BackdropStep::Kept;
    if (requested) return BackdropStep::None;
    requested = true;
    vorel::render::requestFrameKeep();
    return BackdropStep::Keep;
}

void Backdrop::draw(int width, int height) const { vorel::render::drawKeptFrame(width, height); }

// Undoes only a request made by step(), so a second call does nothing. Clearing the flag lets the
// next step() ask for a fresh frame.
void Backdrop::release() {
    if (!requested) return;
    requested = false;
    vorel::render::releaseKeptFrame();
}

// Judged by type alone: a repeated key counts as taken though menuEventFor makes nothing of it,
// while a left button release is handled by the menu and still not taken.
bool menuConsumes(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL:
    case SDL_CONTROLLERBUTTONDOWN: return true;
    default: return false;
    }
}

namespace {

// With a drawable 1600 wide in a window 800 wide the scale is 2.0, so a pointer at 100 becomes
// 200.
int scaled(float v, float scale) { return ui::roundHalfAway(static_cast<double>(v) * static_cast<double>(scale)); }

std::optional<ui::Event> keyEventFor(const SDL_KeyboardEvent& key, bool capturing) {
    if (key.repeat) return std::nullopt;
    const SDL_Keycode code = key.keysym.sym;
    if (capturing && code == SDLK_DELETE) return ui::keyEvent(ui::Key::Delete);
    // While capturing, Delete and Escape keep their menu events and so cannot be captured as keys;
    // every other key, even Enter or an arrow, goes to the prompt by name.
    if (capturing && code != SDLK_ESCAPE) {
        std::string name = SDL_GetKeyName(code);
        // SDL's key names may hold spaces, whereas binding entries use underscores: "Left Ctrl"
        // becomes "Left_Ctrl".
        std::replace(name.begin(), name.end(), ' ', '_');
        return ui::promptInput(ui::InputSource::Key, name);
    }
    switch (code) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return ui::keyEvent(ui::Key::Enter);
    case SDLK_ESCAPE: return ui::keyEvent(ui::Key::Escape);
    case SDLK_q: return ui::keyEvent(ui::Key::Q);
    case SDLK_e: return ui::keyEvent(ui::Key::E);
    case SDLK_DELETE: return ui::keyEvent(ui::Key::Delete);
    case SDLK_PAGEUP: return ui::keyEvent(ui::Key::PageUp);
    case SDLK_PAGEDOWN: return ui::keyEvent(ui::Key::PageDown);
    case SDLK_UP: return ui::keyEvent(ui::Key::Up);
    case SDLK_DOWN: return ui::keyEvent(ui::Key::Down);
    case SDLK_LEFT: return ui::keyEvent(ui::Key::Left);
    case SDLK_RIGHT: return ui::keyEvent(ui::Key::Right);
    default: return std::nullopt;
    }
}

std::optional<ui::Event> padEventFor(int button, bool capturing) {
    // Unlike the keyboard, the pad has no button that keeps its menu role during a capture; one
    // without a name gives no event.
    if (capturing) {
        if (const char* name = vorel::padButtonName(button)) return ui::promptInput(ui::InputSource::Pad, name);
        return std::nullopt;
    }
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return ui::keyEvent(ui::Key::PadA);
    case SDL_CONTROLLER_BUTTON_B: return ui::keyEvent(ui::Key::PadB);
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return ui::keyEvent(ui::Key::PadLB);
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return ui::keyEvent(ui::Key::PadRB);
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return ui::keyEvent(ui::Key::PadUp);
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return ui::keyEvent(ui::Key::PadDown);
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return ui::keyEvent(ui::Key::PadLeft);
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return ui::keyEvent(ui::Key::PadRight);
    default: return std::nullopt;
    }
}

}  // namespace

std::optional<ui::Event> menuEventFor(const SDL_Event& event, bool capturing, float scaleX, float scaleY) {
    switch (event.type) {
    case SDL_KEYDOWN: return keyEventFor(event.key, capturing);
    case SDL_MOUSEMOTION:
        return ui::mouseMove(scaled(static_cast<float>(event.motion.x), scaleX), scaled(static_cast<float>(event.motion.y), scaleY));
    case SDL_MOUSEBUTTONDOWN: {
        const int x = scaled(static_cast<float>(event.button.x), scaleX);
        const int y = scaled(static_cast<float>(event.button.y), scaleY);
        if (event.button.button == SDL_BUTTON_LEFT) return ui::mouseDown(x, y);
        if (event.button.button == SDL_BUTTON_RIGHT) return ui::rightClick(x, y);
        // Left and right have already returned as clicks, even during a capture, so only the other
        // buttons can reach the prompt by name.
        if (capturing) {
            const std::string name = mouseButtonName(event.button.button);
            if (!name.empty()) return ui::promptInput(ui::InputSource::Mouse, name);
        }
        return std::nullopt;
    }
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT)
            return ui::mouseUp(scaled(static_cast<float>(event.button.x), scaleX), scaled(static_cast<float>(event.button.y), scaleY));
        return std::nullopt;
    case SDL_MOUSEWHEEL: {
        // A flipped wheel reports the opposite sign, which is undone first; the menu then counts
        // the other way round. A y of 1 gives wheel(-1), a flipped y of 1 gives wheel(1), and a
        // purely horizontal turn gives no event.
        const int n = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        if (n == 0) return std::nullopt;
        return ui::wheel(-n);
    }
    case SDL_CONTROLLERBUTTONDOWN: return padEventFor(event.cbutton.button, capturing);
    default: return std::nullopt;
    }
}

bool anyPadConnected() {
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i)
        if (SDL_IsGameController(i)) return true;
    return false;
}

namespace {

float menuTextWidth(std::string_view text, float size) { return vorel::render::uiTextWidth(text, size); }
float menuLineHeight(float size) { return vorel::render::uiFontMetrics(size).lineHeight; }
double secondsNow() { return SDL_GetTicks() / 1000.0; }

// A failure of the menu must not end the game: it is reported and the menu goes on.
void reportFailure(const std::exception& e) {
    const std::string text = e.what();
    // Messages thrown by the stores may start with this prefix already; testing for it at position
    // 0 keeps it from being printed twice.
    const std::string prefix = "settings menu: ";
    std::cerr << (text.rfind(prefix, 0) == 0 ? text : prefix + text) << '\n';
}

}  // namespace

UiMenuWindow::UiMenuWindow(StoresPorts ports, std::vector<std::string> languageNames)
    : stores_(std::move(ports)), languages_(std::move(languageNames)), menu_(menuTextWidth, menuLineHeight) {}

UiMenuWindow::~UiMenuWindow() = default;

void UiMenuWindow::open() {
    // A frame kept for an earlier opening would show an old scene, so it goes before anything that
    // can fail.
    backdrop_.release();
    try {
        stores_.open();
        // The setup is built from the stores, so they must be open by now.
        const ui::MenuSetup setup = ui::menuSetupFor(stores_, languages_);
        menu_.setWindow(width_, height_);
        menu_.setPadConnected(anyPadConnected());
        menu_.open(setup);
    } catch (const std::exception& e) {
        reportFailure(e);  // the menu stays closed
    }
}

void UiMenuWindow::commit(const MenuEffects& effects) {
    try {
        stores_.commit(effects);
    } catch (const std::exception& e) {
        reportFailure(e);  // the menu stays as it is; what failed was not made active
    }
    // Outside the try block on purpose of order: a quit is still pushed when the stores failed to
    // commit.
    if (effects.quit) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}

bool UiMenuWindow::present(int w, int h) {
    if (!isOpen()) return false;
    // Nothing can be drawn without an area. The stored size stays the last usable one for
    // consume().
    if (w < 1 || h < 1) return true;
    width_ = w;
    height_ = h;
    const BackdropStep step = backdrop_.step();
    // False tells the caller that the menu drew nothing this time; the menu's clock is not
    // advanced either.
    if (step == BackdropStep::Keep) return false;
    menu_.setWindow(w, h);
    commit(menu_.tick(secondsNow()));
    vorel::render::setScissorTest(false);
    vorel::render::setDepthTest(false);
    vorel::render::setViewport({0, 0, w, h});
    vorel::render::clearWindow({0, 0, 0, 1}, false);
    if (step == BackdropStep::Kept) backdrop_.draw(w, h);
    vorel::render::UiDrawList list;
    menu_.paint(list);
    // Made at the first frame drawn, not in the constructor, and then reused for later openings.
    if (!draw_) draw_ = std::make_unique<vorel::render::UiDraw>();
    draw_->draw(vorel::render::buildUiBatch(list, w, h), w, h);
    return true;
}

bool UiMenuWindow::consume(const SDL_Event& event, int windowWidth, int windowHeight) {
    if (!isOpen()) return false;
    if (event.type == SDL_CONTROLLERDEVICEADDED || event.type == SDL_CONTROLLERDEVICEREMOVED)
        menu_.setPadConnected(anyPadConnected());
    // Before the first present(), or with an empty window, there is no ratio to take, so positions
    // pass unscaled.
    const float scaleX = width_ >= 1 && windowWidth >= 1 ? static_cast<float>(width_) / static_cast<float>(windowWidth) : 1.0f;
    const float scaleY = height_ >= 1 && windowHeight >= 1 ? static_cast<float>(height_) / static_cast<float>(windowHeight) : 1.0f;
    if (const auto ev = menuEventFor(event, menu_.modal() == ui::Modal::Capture, scaleX, scaleY))
        commit(menu_.handle(*ev, secondsNow()));
    // The event may just have closed the menu. It still counts as taken below, so the press that
    // closes the menu is not offered to the game as well.
    if (!isOpen()) backdrop_.release();
    return menuConsumes(event);
}

}  // namespace qol
