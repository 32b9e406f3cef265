/*
 * Checks the fifteen-second countdown that asks whether new display values should stay. Time is
 * passed in as plain numbers, so deadlines are tested without waiting. A typical test writes the
 * new values into the shared settings, calls begin, and then ends the countdown with tick or
 * choose. A revert shows up in two places: the settings return to the earlier values, and the
 * applier callback records the size and mode meant for the window. Keeping leaves both alone.
 */
#include "qol/keep_settings.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vorel::testsupport {
namespace {

using qol::DisplayValues;
using qol::KeepButton;
using qol::KeepResult;
using qol::KeepSettings;
using qol::Resolution;
using qol::Settings;
using qol::WindowMode;

struct Applied {
    Resolution size;
    WindowMode mode;
};

constexpr Resolution desktop{1920, 1080};
const DisplayValues fullscreenDesktop{WindowMode::Fullscreen, std::nullopt};
const DisplayValues windowed720{WindowMode::Windowed, Resolution{1280, 720}};
const DisplayValues windowed600{WindowMode::Windowed, Resolution{800, 600}};

// The menu's working settings after a change to `after`, and the countdown over them.
struct Fixture {
    // Members are built in this order. keep is given settings, and its callback appends to
    // applied, so both must be declared above it. The callback captures this, so a Fixture must
    // not be copied or moved.
    Settings settings;
    std::vector<Applied> applied;
    KeepSettings keep{settings, desktop, [this](const Resolution& r, WindowMode m) { applied.push_back({r, m}); }};

    // The settings are written before begin is called, so they already hold the new values while
    // the question is open.
    void change(const DisplayValues& before, const DisplayValues& after, double now) {
        settings.windowMode = after.mode;
        settings.resolution = after.resolution;
        keep.begin(before, after, now);
    }
};

TEST(KeepSettings, CountsDownFifteenSecondsAndRevertsAtTheDeadline) {
    Fixture f;
    f.settings.resolution = Resolution{1280, 720};
    // Starting at 10.0 with fifteen seconds to run puts the deadline at 25.0.
    f.change(windowed720, windowed600, 10.0);
    EXPECT_TRUE(f.keep.pending());
    EXPECT_EQ(f.keep.secondsLeft(), 15);
    ASSERT_TRUE(f.keep.dialog());
    EXPECT_EQ(f.keep.dialog()->title, "Keep these settings?");
    EXPECT_EQ(f.keep.dialog()->text, "Reverting in 15 seconds");
    EXPECT_EQ(f.keep.dialog()->buttons, (std::vector<std::string>{"Keep", "Revert"}));
    EXPECT_EQ(f.keep.dialog()->focus, 0);
    EXPECT_EQ(f.keep.text(), "Keep these settings? Reverting in 15 seconds");

    // 0.1 seconds remain and the count rounds up to 1, so the text does not show 0 while the
    // question is still open. Waiting applies nothing.
    EXPECT_EQ(f.keep.tick(24.9), KeepResult::Idle);
    EXPECT_EQ(f.keep.secondsLeft(), 1);
    EXPECT_EQ(f.keep.dialog()->text, "Reverting in 1 second");
    EXPECT_TRUE(f.applied.empty());

    // The deadline itself counts as expired. What gets applied is the first argument of begin, the
    // values before the change.
    EXPECT_EQ(f.keep.tick(25.0), KeepResult::Reverted);
    ASSERT_EQ(f.applied.size(), 1u);
    EXPECT_EQ(f.applied[0].size, (Resolution{1280, 720}));
    EXPECT_EQ(f.applied[0].mode, WindowMode::Windowed);
    EXPECT_EQ(qol::displayValuesOf(f.settings), windowed720);
    EXPECT_FALSE(f.keep.pending());
    EXPECT_FALSE(f.keep.dialog());
    EXPECT_EQ(f.keep.secondsLeft(), 0);
    // Once reverted, later ticks do nothing.
    EXPECT_EQ(f.keep.tick(100.0), KeepResult::Idle);
    EXPECT_EQ(f.applied.size(), 1u);
}

TEST(KeepSettings, RevertWithoutAStoredSizeClearsTheSizeAndAppliesTheDesktop) {
    Fixture f;
    // The earlier values carry no size. The applier is still given one, the desktop's 1920x1080,
    // while the stored resolution goes back to empty instead of taking that number. The deadline
    // is 3.0 + 15 = 18.0.
    f.change(fullscreenDesktop, windowed720, 3.0);
    EXPECT_EQ(f.keep.tick(18.0), KeepResult::Reverted);
    ASSERT_EQ(f.applied.size(), 1u);
    EXPECT_EQ(f.applied[0].size, desktop);
    EXPECT_EQ(f.applied[0].mode, WindowMode::Fullscreen);
    EXPECT_FALSE(f.settings.resolution);
    EXPECT_EQ(f.settings.windowMode, WindowMode::Fullscreen);
}

TEST(KeepSettings, EqualValuesWhileIdleStartNothing) {
    Fixture f;
    // With nothing pending, equal values leave nothing to revert, so even a very late tick stays
    // Idle.
    f.keep.begin(windowed720, windowed720, 10.0);
    EXPECT_FALSE(f.keep.pending());
    EXPECT_EQ(f.keep.secondsLeft(), 0);
    EXPECT_FALSE(f.keep.dialog());
    EXPECT_EQ(f.keep.tick(1000.0), KeepResult::Idle);
    EXPECT_TRUE(f.applied.empty());
}

TEST(KeepSettings, UnansweredChangesRevertToTheValuesBeforeTheFirst) {
    Fixture f;
    f.change(fullscreenDesktop, windowed720, 10.0);
    // The second change moves the deadline from 25.0 to 30.0 but does not replace the values to
    // return to. The revert goes back to the fullscreen desktop, not to 1280x720, which was never
    // confirmed.
    f.change(windowed720, windowed600, 15.0);
    // Equal values while pending still re-arm the countdown.
    EXPECT_EQ(f.keep.secondsLeft(), 15);
    // This is past the first deadline of 25.0, which no longer counts.
    EXPECT_EQ(f.keep.tick(29.9), KeepResult::Idle);
    EXPECT_EQ(f.keep.tick(30.0), KeepResult::Reverted);
    ASSERT_EQ(f.applied.size(), 1u);
    EXPECT_EQ(f.applied[0].size, desktop);
    EXPECT_EQ(f.applied[0].mode, WindowMode::Fullscreen);
    EXPECT_EQ(qol::displayValuesOf(f.settings), fullscreenDesktop);

    Fixture g;
    g.change(windowed720, windowed600, 0.0);
    // Equal values act differently once a question is open: the deadline moves from 15.0 to 10.0 +
    // 15 = 25.0.
    g.keep.begin(windowed600, windowed600, 10.0);
    EXPECT_TRUE(g.keep.pending());
    EXPECT_EQ(g.keep.deadline(), 25.0);
}

TEST(KeepSettings, AnEarlierTickNeverMovesTheClockBack) {
    Fixture f;
    f.change(windowed720, windowed600, 10.0);
    EXPECT_EQ(f.keep.tick(20.0), KeepResult::Idle);
    // A time lower than the last one does not turn the clock back. It stays at 20.0, which leaves
    // 25.0 - 20.0 = 5 seconds; otherwise the countdown would grow again.
    EXPECT_EQ(f.keep.tick(5.0), KeepResult::Idle);
    EXPECT_EQ(f.keep.now(), 20.0);
    EXPECT_EQ(f.keep.secondsLeft(), 5);
    EXPECT_EQ(f.keep.tick(24.999), KeepResult::Idle);
    EXPECT_EQ(f.keep.secondsLeft(), 1);
}

TEST(KeepSettings, AnswersKeepOrRevertOnlyWhilePending) {
    Fixture f;
    EXPECT_EQ(f.keep.confirm(), KeepResult::Idle);
    EXPECT_EQ(f.keep.cancel(), KeepResult::Idle);
    EXPECT_EQ(f.keep.choose(KeepButton::Revert), KeepResult::Idle);
    EXPECT_TRUE(f.applied.empty());

    f.change(windowed720, windowed600, 1.0);
    EXPECT_EQ(f.keep.choose(KeepButton::Keep), KeepResult::Kept);
    EXPECT_EQ(qol::displayValuesOf(f.settings), windowed600);
    EXPECT_TRUE(f.applied.empty());
    // The deadline would have been 16.0, but keeping ended the countdown, so a late tick cannot
    // undo the choice.
    EXPECT_EQ(f.keep.tick(100.0), KeepResult::Idle);

    // The kept 800x600 values are now the ones to return to. Both mode and size differ from the
    // new values, so the revert has to restore the two together.
    f.change(windowed600, fullscreenDesktop, 200.0);
    EXPECT_EQ(f.keep.choose(KeepButton::Revert), KeepResult::Reverted);
    ASSERT_EQ(f.applied.size(), 1u);
    EXPECT_EQ(f.applied[0].size, (Resolution{800, 600}));
    EXPECT_EQ(qol::displayValuesOf(f.settings), windowed600);
    EXPECT_EQ(f.keep.cancel(), KeepResult::Idle);
}

TEST(KeepSettings, SecondsText) {
    const struct {
        int n;
        const char* text;
    } cases[] = {{0, "0 seconds"}, {1, "1 second"}, {2, "2 seconds"}, {15, "15 seconds"}};
    for (const auto& c : cases) EXPECT_EQ(qol::secondsText(c.n), c.text) << c.n;
}

TEST(KeepSettings, DisplayValuesCompareModeAndStoredSize) {
    EXPECT_EQ(windowed720, (DisplayValues{WindowMode::Windowed, Resolution{1280, 720}}));
    EXPECT_NE(windowed720, windowed600);
    EXPECT_NE(windowed720, (DisplayValues{WindowMode::Fullscreen, Resolution{1280, 720}}));
    // An empty size is a value of its own and is not equal to a stored size that matches the
    // desktop. Treating them as equal would hide a change from one to the other.
    EXPECT_NE(fullscreenDesktop, (DisplayValues{WindowMode::Fullscreen, desktop}));
}

TEST(KeepSettings, ConstructorNeedsAnApplierAndAValidDesktop) {
    Settings s;
    // Returns the exception's text, or an empty string when construction succeeds, so refused and
    // accepted arguments are checked in the same way.
    const auto message = [&](Resolution d, KeepSettings::WindowApplier a) -> std::string {
        try {
            KeepSettings k(s, d, std::move(a));
        } catch (const std::invalid_argument& e) {
            return e.what();
        }
        return "";
    };
    const auto applier = [](const Resolution&, WindowMode) {};
    EXPECT_EQ(message(desktop, nullptr), "Keep settings needs a window applier");
    // Both arguments are bad here, and the message shows that the applier is checked before the
    // desktop.
    EXPECT_EQ(message({0, 0}, nullptr), "Keep settings needs a window applier");
    // The smallest accepted desktop is 400x240. The width and the height are each tested at one
    // pixel less, with the other side left valid.
    EXPECT_EQ(message({399, 240}, applier), "Keep settings needs a valid desktop resolution");
    EXPECT_EQ(message({400, 239}, applier), "Keep settings needs a valid desktop resolution");
    EXPECT_EQ(message({400, 240}, applier), "");
}

}  // namespace
}  // namespace vorel::testsupport
