/*
 * Checks how lists of display modes are filtered and capped, and how a WindowController turns
 * stored settings, the desktop size and a one-off size override into a WindowPlan. The calls build
 * on each other: start fixes the mode and size, toggle flips the mode and writes the file, and
 * adopt takes over settings made elsewhere. The controller's settings and the shared active
 * settings are separate copies. start and adopt change just the controller's, while toggle leaves
 * both equal even when its save fails.
 */
#include "qol/display_choices.hpp"
#include "qol/window_control.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/qol_settings.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vorel::testsupport {
namespace {

namespace fs = std::filesystem;
using qol::Resolution;
using qol::Settings;
using qol::WindowMode;
using qol::WindowPlan;

// Some tests compare the active settings with a default Settings, so a value left over from
// another test would break them.
class WindowControl : public ::testing::Test {
    ActiveSettingsReset reset_;
};

TEST_F(WindowControl, DisplayChoices) {
    // Both modes have area 2,073,600. The wider one wins the tie, whichever comes first in the
    // list.
    EXPECT_EQ(qol::largestMode({{1920, 1080}, {1080, 1920}}), (Resolution{1920, 1080}));
    EXPECT_EQ(qol::largestMode({{1080, 1920}, {1920, 1080}}), (Resolution{1920, 1080}));
    EXPECT_FALSE(qol::largestMode({}).has_value());
    // Areas beyond 32 bits compare in 64.
    EXPECT_EQ(qol::largestMode({{99999, 99999}, {70000, 70000}}), (Resolution{99999, 99999}));
    // The cap is the largest mode by area, 2,073,600 against 1,920,000, even though 1600x1200 is
    // taller.
    EXPECT_EQ(qol::clampToLargest({2560, 1080}, {{1920, 1080}, {1600, 1200}}), (Resolution{1920, 1080}));
    EXPECT_EQ(qol::clampToLargest({1280, 720}, {{1920, 1080}}), (Resolution{1280, 720}));
    // Without modes there is no cap, so the size comes back unchanged.
    EXPECT_EQ(qol::clampToLargest({1280, 720}, {}), (Resolution{1280, 720}));
    EXPECT_TRUE(qol::choicesValid({}));
    EXPECT_FALSE(qol::choicesValid({{1920, 1080}, {399, 240}}));

    Settings s;
    // A fresh Settings stores no size, so there is nothing to clamp and the result is false.
    EXPECT_FALSE(qol::clampStoredResolution(s, {{1280, 720}}));
    ASSERT_TRUE(s.setResolution({2560, 1440}));
    // One entry below 400x240 spoils the whole list: 2560x1440 stays although it exceeds every
    // mode given.
    EXPECT_FALSE(qol::clampStoredResolution(s, {{1280, 720}, {320, 240}}));
    EXPECT_EQ(s.resolution, (Resolution{2560, 1440}));
    EXPECT_TRUE(qol::clampStoredResolution(s, {{1280, 720}, {1920, 1080}}));
    EXPECT_EQ(s.resolution, (Resolution{1920, 1080}));
    // The stored size already equals the cap, so a second call reports no change.
    EXPECT_FALSE(qol::clampStoredResolution(s, {{1280, 720}, {1920, 1080}}));
}

TEST_F(WindowControl, UsableModes) {
    // Duplicates and modes that are too small go, and the rest are sorted by area. For equal areas
    // the narrower comes first, so 1080x1920 precedes 1920x1080.
    EXPECT_EQ(qol::usableModes({{1920, 1080}, {1280, 720}, {1920, 1080}, {320, 240}, {1080, 1920}}),
              (std::vector<Resolution>{{1280, 720}, {1080, 1920}, {1920, 1080}}));
    // Each mode is one pixel short on one side; both sides must reach the minimum.
    EXPECT_TRUE(qol::usableModes({{399, 240}, {400, 239}}).empty());
}

TEST_F(WindowControl, StartPlans) {
    const std::vector<Resolution> modes{{1920, 1080}, {1280, 720}};
    qol::WindowController plain(Settings{}, "unused");
    // The plan has no size until start supplies one, here the desktop's because none is stored.
    EXPECT_EQ(plain.plan(), (WindowPlan{WindowMode::Fullscreen, 0, 0}));
    EXPECT_EQ(plain.start(modes, {1920, 1080}, std::nullopt), (WindowPlan{WindowMode::Fullscreen, 1920, 1080}));

    Settings big;
    big.windowMode = WindowMode::Windowed;
    big.setResolution({2560, 1440});
    qol::WindowController clamped(big, "unused");
    EXPECT_EQ(clamped.start(modes, {1920, 1080}, std::nullopt), (WindowPlan{WindowMode::Windowed, 1920, 1080}));
    EXPECT_EQ(clamped.settings().resolution, (Resolution{1920, 1080}));
    // The clamped size stays in the controller; start does not publish it.
    EXPECT_EQ(qol::activeSettings(), Settings{});

    EXPECT_EQ(errorText([&] { plain.start(modes, {320, 200}, std::nullopt); }),
              "desktop size 320x200 is below the minimum 400x240");
    EXPECT_EQ(errorText([&] { plain.start(modes, {1920, 1080}, Resolution{300, 300}); }),
              "--window 300x300: below the minimum 400x240");
    // The pair form converts.
    qol::WindowController pairs(Settings{}, "unused");
    // An override forces windowed mode, although these default settings ask for fullscreen.
    EXPECT_EQ(pairs.start(std::vector<std::pair<int, int>>{{1920, 1080}}, 1920, 1080, std::pair<int, int>{800, 600}),
              (WindowPlan{WindowMode::Windowed, 800, 600}));
}

TEST_F(WindowControl, ToggleSavesOverTheWindowOverride) {
    TempDir dir;
    const std::string path = dir.write("qol.cfg", std::string("master Improved\nwindow_mode fullscreen\n"));
    // Unlike the plain constructor, this reads the file and makes its settings active.
    std::unique_ptr<qol::WindowController> c = qol::makeWindowController(path);
    EXPECT_EQ(qol::activeSettings().master, qol::Master::Improved);

    EXPECT_EQ(c->start({{1920, 1080}}, {1920, 1080}, Resolution{800, 600}),
              (WindowPlan{WindowMode::Windowed, 800, 600}));
    EXPECT_EQ(readFileText(path), "master Improved\nwindow_mode fullscreen\n");

    // The flip starts from the override's windowed mode, not the stored fullscreen, so this first
    // save leaves the text as it was.
    EXPECT_EQ(c->toggle(), (WindowPlan{WindowMode::Fullscreen, 800, 600}));
    EXPECT_EQ(readFileText(path), "master Improved\nwindow_mode fullscreen\n");
    EXPECT_EQ(c->toggle(), (WindowPlan{WindowMode::Windowed, 800, 600}));
    EXPECT_EQ(readFileText(path), "master Improved\nwindow_mode windowed\n");
    EXPECT_EQ(qol::activeSettings(), c->settings());

    // Toggling keeps what the menu made active (here a view distance) and the controller's size.
    Settings menu = qol::activeSettings();
    // The controller's own copy has not seen this step, so toggle must build on the active
    // settings or the save would lose it. Step 4 is written as its factor, 2.0.
    menu.setViewDistanceStep(4);
    qol::setActiveSettings(menu);
    c->toggle();
    EXPECT_EQ(readFileText(path), "master Improved\nwindow_mode fullscreen\nview_distance 2.0\n");
}

TEST_F(WindowControl, AFailedSaveStillSwitchesAndKeepsBothCopiesEqual) {
    TempDir dir;
    // A directory at the file's path makes every attempt to write it fail.
    fs::create_directories(dir.path() / "qol.cfg");
    const std::string path = (dir.path() / "qol.cfg").string();
    qol::WindowController c(Settings{}, path);
    c.start({}, {1024, 768}, std::nullopt);
    // The error comes after the switch: the plan and both settings copies already hold the new
    // mode.
    EXPECT_EQ(errorText([&] { c.toggle(); }), "Cannot write QoL configuration " + path);
    EXPECT_EQ(c.plan(), (WindowPlan{WindowMode::Windowed, 1024, 768}));
    EXPECT_EQ(qol::activeSettings(), c.settings());
    EXPECT_EQ(qol::activeSettings().windowMode, WindowMode::Windowed);
    EXPECT_EQ(errorText([&] { c.toggle(); }), "Cannot write QoL configuration " + path);
    EXPECT_EQ(c.plan().mode, WindowMode::Fullscreen);
    EXPECT_EQ(qol::activeSettings(), c.settings());
}

TEST_F(WindowControl, AdoptDropsTheOverrideOnlyForANewSize) {
    qol::WindowController c(Settings{}, "unused");
    c.start({}, {1920, 1080}, Resolution{800, 600});
    Settings preset;
    preset.master = qol::Master::Improved;
    // The preset brings its mode but no new size, so the 800x600 override still sets the size.
    EXPECT_EQ(c.adopt(preset), (WindowPlan{WindowMode::Fullscreen, 800, 600}));
    Settings sized = preset;
    sized.setResolution({1280, 720});
    EXPECT_EQ(c.adopt(sized), (WindowPlan{WindowMode::Fullscreen, 1280, 720}));
    EXPECT_EQ(qol::activeSettings(), Settings{});
}

TEST_F(WindowControl, FullscreenActionTogglesOncePerPress) {
    qol::WindowController c(Settings{}, "unused");
    // Just the change from up to down counts: three held samples give one press, and a release is
    // needed before the next.
    const bool downs[] = {false, true, true, true, false, true, false, false};
    const bool rising[] = {false, true, false, false, false, true, false, false};
    for (std::size_t i = 0; i < std::size(downs); ++i) EXPECT_EQ(c.pressed(downs[i]), rising[i]) << i;
}

}  // namespace
}  // namespace vorel::testsupport
