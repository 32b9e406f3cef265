#pragma once

#include "qol/settings.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qol {

// What the window should be; 0x0 when no size is known.
struct WindowPlan {
    WindowMode mode = WindowMode::Windowed;
    int w = 0;
    int h = 0;

    bool operator==(const WindowPlan&) const = default;
};

// The window mode and size decided from the settings: planned at start, flipped by the
// Fullscreen action (which saves qol.cfg) and taken over from the menu's commits.
class WindowController {
public:
    WindowController(Settings settings, std::string path);

    static std::pair<int, int> minimumSize() { return {minimumResolution.w, minimumResolution.h}; }

    WindowPlan plan() const;
    // Throws std::runtime_error for a desktop or a --window size below 400x240. Clamps the
    // stored size to the largest usable mode in this copy only; a --window size forces a
    // window of that size (nothing saved) until a commit stores a different size.
    WindowPlan start(const std::vector<Resolution>& modes, const Resolution& desktop,
                     const std::optional<Resolution>& window);
    WindowPlan start(const std::vector<std::pair<int, int>>& modes, int desktopW, int desktopH,
                     const std::optional<std::pair<int, int>>& window);
    // Flips the window mode over the active settings, makes that this copy and the active
    // settings, then saves it. A failed save throws after the switch: both copies agree and
    // plan() gives the switched window.
    WindowPlan toggle();
    // Takes over the menu's committed settings; neither saves nor changes the active settings.
    WindowPlan adopt(const Settings& settings);
    // True on a rising edge of the Fullscreen action.
    bool pressed(bool down);

    const Settings& settings() const { return settings_; }
    const std::string& path() const { return path_; }

private:
    Settings settings_;
    std::string path_;
    Resolution desktop_;
    std::optional<Resolution> windowOverride_;
    bool fullscreenHeld_ = false;
};

// Loads qol.cfg (its errors pass through), makes it the active settings and a controller.
std::unique_ptr<WindowController> makeWindowController(const std::string& path);

// The valid sizes, each once, by area and then width, smallest first.
std::vector<Resolution> usableModes(const std::vector<Resolution>& modes);

}  // namespace qol
