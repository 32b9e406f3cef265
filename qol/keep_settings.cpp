/*
 * Holds a display change on trial: begin stores the old values and a deadline, tick watches the
 * clock, and confirm or cancel answers early. Time comes only from the caller, so nothing expires
 * between ticks. A revert writes the old values into the shared Settings and then calls the window
 * applier; the Settings must outlive this object, which keeps a reference to it.
 */
#include "qol/keep_settings.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qol {

DisplayValues displayValuesOf(const Settings& settings) { return {settings.windowMode, settings.resolution}; }

std::string secondsText(int n) {
    if (n == 1) return "1 second";
    return std::to_string(n) + " seconds";
}

KeepSettings::KeepSettings(Settings& settings, Resolution desktop, WindowApplier applyWindow)
    : settings_(settings), desktop_(desktop), applyWindow_(std::move(applyWindow)) {
    if (!applyWindow_) throw std::invalid_argument("Keep settings needs a window applier");
    if (!resolutionValid(desktop_)) throw std::invalid_argument("Keep settings needs a valid desktop resolution");
}

void KeepSettings::begin(const DisplayValues& before, const DisplayValues& after, double now) {
    // A change at 100 s sets the deadline to 115; another at 110 moves it to 125 but leaves
    // previous_ alone, even if it returns to the old values.
    if (!pending_) {
        if (after == before) return;
        pending_ = true;
        previous_ = before;
    }
    now_ = now;
    deadline_ = now + countdownSeconds;
}

KeepResult KeepSettings::tick(double now) {
    if (!pending_) return KeepResult::Idle;
    if (now > now_) now_ = now;
    if (now_ >= deadline_) return revert();
    return KeepResult::Idle;
}

KeepResult KeepSettings::confirm() {
    if (!pending_) return KeepResult::Idle;
    pending_ = false;
    return KeepResult::Kept;
}

KeepResult KeepSettings::cancel() {
    if (!pending_) return KeepResult::Idle;
    return revert();
}

KeepResult KeepSettings::choose(KeepButton button) {
    return button == KeepButton::Keep ? confirm() : cancel();
}

KeepResult KeepSettings::revert() {
    pending_ = false;
    settings_.windowMode = previous_.mode;
    Resolution size = desktop_;
    // No stored size means the desktop's: the setting is cleared again, while the applier still
    // needs a real size.
    if (previous_.resolution) {
        settings_.setResolution(*previous_.resolution);
        size = *previous_.resolution;
    } else {
        settings_.resolution.reset();
    }
    applyWindow_(size, previous_.mode);
    return KeepResult::Reverted;
}

int KeepSettings::secondsLeft() const {
    if (!pending_) return 0;
    const double left = deadline_ - now_;
    // The countdown lasts 15 s, so the ceiling always fits; a NaN clock shows 0.
    if (!(left > 0)) return 0;
    // Rounds up, so 14.2 s left shows 15 and 0.3 s shows 1.
    return static_cast<int>(std::ceil(std::min(left, countdownSeconds)));
}

std::string KeepSettings::text() const { return "Keep these settings? Reverting in " + secondsText(secondsLeft()); }

std::optional<DialogContent> KeepSettings::dialog() const {
    if (!pending_) return std::nullopt;
    return DialogContent{"Keep these settings?", "Reverting in " + secondsText(secondsLeft()), {"Keep", "Revert"}, 0};
}

}  // namespace qol
