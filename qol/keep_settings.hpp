#pragma once

// The keep-or-revert countdown after a window mode or size change: unless the player keeps
// the new values within 15 seconds, the previous ones go back into the working settings and
// to the window.

#include "qol/settings.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qol {

// The display values of a Settings: its window mode and its stored size.
struct DisplayValues {
    WindowMode mode = WindowMode::Fullscreen;
    std::optional<Resolution> resolution;

    bool operator==(const DisplayValues&) const = default;
};

DisplayValues displayValuesOf(const Settings& settings);

enum class KeepButton : std::int32_t { Keep = 0, Revert = 1 };
enum class KeepResult : std::int32_t { Idle = 0, Kept = 1, Reverted = 2 };

// A dialog a model offers the menu: title, text, buttons left to right, the focused button.
struct DialogContent {
    std::string title;
    std::string text;
    std::vector<std::string> buttons;
    int focus = 0;
};

// "1 second", otherwise "N seconds" (0 included).
std::string secondsText(int n);

class KeepSettings {
public:
    using WindowApplier = std::function<void(const Resolution&, WindowMode)>;

    static constexpr double countdownSeconds = 15.0;

    // Throws std::invalid_argument without an applier or with a desktop below 400x240.
    KeepSettings(Settings& settings, Resolution desktop, WindowApplier applyWindow);

    // Starts the countdown for a change; while one is pending only re-arms it, so a revert
    // goes back to the values before the first unanswered change.
    void begin(const DisplayValues& before, const DisplayValues& after, double now);
    // The clock never moves back: an earlier time is judged by the latest one seen.
    KeepResult tick(double now);
    KeepResult confirm();
    KeepResult cancel();
    KeepResult choose(KeepButton button);
    KeepResult revert();

    bool pending() const { return pending_; }
    const DisplayValues& previous() const { return previous_; }
    double deadline() const { return deadline_; }
    double now() const { return now_; }

    int secondsLeft() const;
    std::string text() const;
    std::optional<DialogContent> dialog() const;

private:
    Settings& settings_;
    Resolution desktop_;
    WindowApplier applyWindow_;
    bool pending_ = false;
    DisplayValues previous_;
    double deadline_ = 0;
    double now_ = 0;
};

}  // namespace qol
