/*
 * Holds a copy of the settings and turns it into the mode and size the window should have. start
 * records the desktop size and any size override before the first plan; later toggle and adopt
 * change the copy and return a new plan, which the caller has to apply. toggle also updates the
 * active settings and the file, while adopt leaves both alone.
 */
#include "qol/window_control.hpp"

#include "qol/display_choices.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace qol {

namespace {

Resolution fromPair(const std::pair<int, int>& p) { return Resolution{p.first, p.second}; }

}  // namespace

WindowController::WindowController(Settings settings, std::string path)
    : settings_(std::move(settings)), path_(std::move(path)) {}

// The override replaces only the size; the mode still comes from the settings copy.
WindowPlan WindowController::plan() const {
    if (windowOverride_) return WindowPlan{settings_.windowMode, windowOverride_->w, windowOverride_->h};
    const std::optional<Resolution> size = settings_.effectiveResolution(desktop_);
    return WindowPlan{settings_.windowMode, size ? size->w : 0, size ? size->h : 0};
}

WindowPlan WindowController::start(const std::vector<Resolution>& modes, const Resolution& desktop,
                                   const std::optional<Resolution>& window) {
    // Both checks run before a member is changed, so a throw leaves the controller as it was.
    if (!resolutionValid(desktop)) {
        throw std::runtime_error("desktop size " + resolutionText(desktop) + " is below the minimum " +
                                 resolutionText(minimumResolution));
    }
    if (window && !resolutionValid(*window)) {
        throw std::runtime_error("--window " + resolutionText(*window) + ": below the minimum " +
                                 resolutionText(minimumResolution));
    }
    desktop_ = desktop;
    clampStoredResolution(settings_, usableModes(modes));
    windowOverride_ = window;
    if (windowOverride_) settings_.windowMode = WindowMode::Windowed;
    return plan();
}

WindowPlan WindowController::start(const std::vector<std::pair<int, int>>& modes, int desktopW, int desktopH,
                                   const std::optional<std::pair<int, int>>& window) {
    std::vector<Resolution> sizes;
    sizes.reserve(modes.size());
    for (const std::pair<int, int>& m : modes) sizes.push_back(fromPair(m));
    std::optional<Resolution> size;
    if (window) size = fromPair(*window);
    return start(sizes, Resolution{desktopW, desktopH}, size);
}

WindowPlan WindowController::toggle() {
    // Starting from the active settings keeps options changed elsewhere. Mode and resolution come
    // from this copy instead, as start may have forced windowed mode or clamped the size here
    // without touching the active settings.
    Settings next = activeSettings();
    next.windowMode = settings_.windowMode == WindowMode::Windowed ? WindowMode::Fullscreen : WindowMode::Windowed;
    next.resolution = settings_.resolution;
    // The switch happens whether or not the file can be written, and the active settings
    // always match this copy, so the menu never shows a mode the window does not have.
    settings_ = next;
    setActiveSettings(settings_);
    saveSettings(path_, settings_);
    return plan();
}

WindowPlan WindowController::adopt(const Settings& settings) {
    // Must come before the assignment below, after which the two sizes would always be equal and
    // the override would never be dropped.
    if (settings.resolution != settings_.resolution) windowOverride_.reset();
    settings_ = settings;
    return plan();
}

bool WindowController::pressed(bool down) {
    // A held key counts once: down, down, up, down gives true, false, false, true.
    const bool rising = down && !fullscreenHeld_;
    fullscreenHeld_ = down;
    return rising;
}

// The file is loaded first, so a failed load leaves the active settings unchanged.
std::unique_ptr<WindowController> makeWindowController(const std::string& path) {
    Settings settings = loadSettings(path);
    auto controller = std::make_unique<WindowController>(settings, path);
    setActiveSettings(settings);
    return controller;
}

std::vector<Resolution> usableModes(const std::vector<Resolution>& modes) {
    std::vector<Resolution> out;
    for (const Resolution& r : modes) {
        if (resolutionValid(r) && std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
    }
    std::stable_sort(out.begin(), out.end(), [](const Resolution& a, const Resolution& b) {
        // 64 bits, because 65536 x 32768 already exceeds a 32-bit int. Equal areas go by width:
        // 800x600 comes before 1000x480, both 480000.
        const std::int64_t areaA = static_cast<std::int64_t>(a.w) * a.h;
        const std::int64_t areaB = static_cast<std::int64_t>(b.w) * b.h;
        if (areaA != areaB) return areaA < areaB;
        return a.w < b.w;
    });
    return out;
}

}  // namespace qol
