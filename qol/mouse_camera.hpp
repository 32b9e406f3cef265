#pragma once

#include <SDL.h>

#include <optional>

namespace qol {

// Window pixels, y down.
struct PixelPoint {
    int x = 0;
    int y = 0;

    bool operator==(const PixelPoint&) const = default;
};

struct PixelRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    // An empty rectangle contains nothing.
    bool contains(const PixelPoint& p) const;
};

// The window's size and the bottom screen's rectangle in it (empty when none is shown).
struct MouseScreen {
    int width = 0;
    int height = 0;
    PixelRect bottom;
};

// Turns the follow camera with horizontal mouse motion while the mouse is captured. The
// virtual pointer follows the motion; entering the bottom screen ends the capture there, so
// the touch screen stays usable with the mouse.
class MouseCamera {
public:
    void update(bool allowed, bool buttonHeld, PixelPoint pointer, const MouseScreen& screen);
    void motion(int xrel, int yrel, const MouseScreen& screen);
    std::optional<PixelPoint> takeRelease();
    // The motion since the last take as a turn input for an update of dt seconds; 0 when dt
    // is not positive (the motion is dropped all the same).
    float take(float dt);

    bool captured() const { return captured_; }
    PixelPoint pointer() const { return pointer_; }

private:
    bool captured_ = false;
    PixelPoint pointer_;
    int dx_ = 0;
    PixelPoint releasePoint_;
    bool releasePending_ = false;
};

// The mouse camera with its SDL calls: relative mouse mode follows the capture, and a release
// into the bottom screen puts the real pointer there. Turns relative mode off when it goes.
class MouseCameraSdl {
public:
    MouseCameraSdl() = default;
    ~MouseCameraSdl();
    MouseCameraSdl(const MouseCameraSdl&) = delete;
    MouseCameraSdl& operator=(const MouseCameraSdl&) = delete;

    void apply(bool on);
    void frame(SDL_Window* window, bool blocked, const MouseScreen& screen);
    void event(const SDL_Event& event, SDL_Window* window, const MouseScreen& screen);

    MouseCamera& camera() { return camera_; }
    const MouseCamera& camera() const { return camera_; }
    bool relative() const { return relative_; }

private:
    MouseCamera camera_;
    bool relative_ = false;
};

}  // namespace qol
