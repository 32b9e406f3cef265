/*
 * Captures the mouse to turn the camera and sums its horizontal motion until take() collects it.
 * In each frame() update() decides whether a capture may start or must end, and SDL's relative
 * mode follows that state. Motion events then move a virtual pointer; when it enters the bottom
 * screen the capture ends and event() warps the real pointer to the same spot.
 */
#include "qol/mouse_camera.hpp"

#include "qol/settings.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace qol {

namespace {

// Motion counts are summed in 64 bits and kept within int, so a flood of events cannot
// overflow the sum.
int addClamped(int a, int b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<int>(std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

}  // namespace

bool PixelRect::contains(const PixelPoint& p) const {
    if (w <= 0 || h <= 0) return false;
    // The far edges are excluded: x 10 with w 5 holds 10 to 14. The 64-bit sums keep x + w from
    // overflowing.
    return x <= p.x && static_cast<std::int64_t>(p.x) < static_cast<std::int64_t>(x) + w && y <= p.y &&
           static_cast<std::int64_t>(p.y) < static_cast<std::int64_t>(y) + h;
}

void MouseCamera::update(bool allowed, bool buttonHeld, PixelPoint pointer, const MouseScreen& screen) {
    if (!allowed) {
        captured_ = false;
        dx_ = 0;
        releasePending_ = false;
        return;
    }
    // A held button or a pointer on the bottom screen only prevents a new capture; a running one
    // goes on.
    if (captured_ || buttonHeld || screen.bottom.contains(pointer)) return;
    captured_ = true;
    pointer_ = pointer;
    dx_ = 0;
}

void MouseCamera::motion(int xrel, int yrel, const MouseScreen& screen) {
    if (!captured_) return;
    dx_ = addClamped(dx_, xrel);
    // The inner max keeps the upper bound at 0 for a width of 0, as std::clamp needs bounds in
    // order.
    pointer_.x = std::clamp(addClamped(pointer_.x, xrel), 0, std::max(screen.width - 1, 0));
    pointer_.y = std::clamp(addClamped(pointer_.y, yrel), 0, std::max(screen.height - 1, 0));
    if (screen.bottom.contains(pointer_)) {
        captured_ = false;
        releasePoint_ = pointer_;
        releasePending_ = true;
    }
}

std::optional<PixelPoint> MouseCamera::takeRelease() {
    if (!releasePending_) return std::nullopt;
    releasePending_ = false;
    return releasePoint_;
}

float MouseCamera::take(float dt) {
    const int dx = dx_;
    dx_ = 0;
    // Written as a negation so that a NaN dt gives 0 too.
    if (!(dt > 0.0f)) return 0.0f;
    // Dividing by dt makes the input times dt depend on the pixels alone: the same motion gives
    // twice the input at 0.01 s as at 0.02 s.
    return (mouseSecondsPerPixel() * static_cast<float>(dx)) / dt;
}

MouseCameraSdl::~MouseCameraSdl() { apply(false); }

void MouseCameraSdl::apply(bool on) {
    if (on == relative_) return;
    relative_ = on;
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}

void MouseCameraSdl::frame(SDL_Window* window, bool blocked, const MouseScreen& screen) {
    const bool focused = window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    const bool allowed = focused && !blocked && enabled(Feature::PcControls);
    PixelPoint pointer;
    const std::uint32_t buttons = SDL_GetMouseState(&pointer.x, &pointer.y);
    camera_.update(allowed, buttons != 0, pointer, screen);
    apply(camera_.captured());
}

void MouseCameraSdl::event(const SDL_Event& event, SDL_Window* window, const MouseScreen& screen) {
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Ends the capture at once instead of at the next frame(), dropping summed motion and a
        // pending release.
        camera_.update(false, false, PixelPoint{}, screen);
        apply(false);
        return;
    }
    if (event.type == SDL_MOUSEMOTION && camera_.captured()) {
        camera_.motion(event.motion.xrel, event.motion.yrel, screen);
        if (const std::optional<PixelPoint> release = camera_.takeRelease()) {
            // Relative mode ends before the warp, so the warp has the last word on where the
            // pointer appears.
            apply(false);
            if (window != nullptr) SDL_WarpMouseInWindow(window, release->x, release->y);
        }
    }
}

}  // namespace qol
