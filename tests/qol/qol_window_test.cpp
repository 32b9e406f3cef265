/*
 * Runs the window controller against SDL's dummy video driver: the window it plans before one
 * exists, what the fullscreen key does to the live window and the settings file, and how key
 * bindings follow the settings. A typical test writes a settings file, builds the controller from
 * its path, creates a window from the planned size and flags, and attaches it before polling.
 * Building the controller also sets the process-wide active settings, which the binding calls
 * consult later. The last test needs a process without video, so it stands outside the fixture.
 */
#include "qol/qol_window.hpp"
#include "qol/display_choices.hpp"

#include "tests/support/dummy_video_fixture.hpp"
#include "tests/support/qol_settings.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>

namespace vorel::testsupport {
namespace {

namespace fs = std::filesystem;
using runtime::QolWindow;

// SDL's dummy video driver: a 1024x768 desktop, windows without a screen.
class QolWindowTest : public DummyVideoTest {
protected:
    // Size and flags come from the controller, so the window starts exactly as planned. The result
    // may be null when SDL refuses.
    SDL_Window* makeWindow(const QolWindow& w) {
        window_ = SDL_CreateWindow("t", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w.initialSize().first,
                                   w.initialSize().second, w.windowFlags());
        return window_;
    }

    ActiveSettingsReset reset_;
};

InputState fullscreenKey() {
    // The binding is a hold, so the action stays active for as long as F11 is down. Toggling once
    // per press is therefore up to the controller.
    return InputState({Binding{Action::Fullscreen, Source::Key, SDLK_F11, kHold, false, false}});
}

TEST_F(QolWindowTest, PlansTheDesktopInFullscreenWithoutAFile) {
    TempDir dir;
    // With neither a file nor a given size, the plan falls back to the defaults: fullscreen at the
    // desktop's size.
    QolWindow w((dir.path() / "qol.cfg").string(), std::nullopt);
    EXPECT_EQ(w.initialSize(), (std::pair<int, int>{1024, 768}));
    EXPECT_EQ(w.windowFlags(), static_cast<std::uint32_t>(SDL_WINDOW_FULLSCREEN_DESKTOP));
    EXPECT_FALSE(fs::exists(dir.path() / "qol.cfg"));
}

TEST_F(QolWindowTest, FullscreenActionTogglesAndCentresTheWindow) {
    TempDir dir;
    const std::string path = dir.write("qol.cfg", std::string("master Improved\n"));
    // The file names no window mode, whose default is fullscreen; the size passed here is what
    // makes the plan windowed, hence flags of 0.
    QolWindow w(path, std::pair<int, int>{800, 600});
    EXPECT_EQ(w.initialSize(), (std::pair<int, int>{800, 600}));
    EXPECT_EQ(w.windowFlags(), 0u);
    EXPECT_EQ(qol::activeSettings().master, qol::Master::Improved);
    SDL_Window* window = makeWindow(w);
    ASSERT_NE(window, nullptr) << SDL_GetError();

    InputState input = fullscreenKey();
    input.event(Source::Key, SDLK_F11, true, false);
    // This poll must not use up the press: the same held key has to toggle once the window is
    // attached.
    w.poll(input);  // not attached: nothing
    EXPECT_EQ(readFileText(path), "master Improved\n");

    w.attach(window);
    int minW = 0, minH = 0;
    SDL_GetWindowMinimumSize(window, &minW, &minH);
    // The window cannot shrink below 400x240, the smallest resolution the settings file accepts.
    EXPECT_EQ(minW, 400);
    EXPECT_EQ(minH, 240);
    w.poll(input);
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    // The toggle saves at once and keeps the preset that was already in the file.
    EXPECT_EQ(readFileText(path), "master Improved\nwindow_mode fullscreen\n");
    w.poll(input);  // still held: no second toggle
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);

    input.event(Source::Key, SDLK_F11, false, false);
    // This poll lets the controller see the key up, so that the next press counts as a new one.
    w.poll(input);
    input.event(Source::Key, SDLK_F11, true, false);
    w.poll(input);
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    int width = 0, height = 0, x = 0, y = 0;
    SDL_GetWindowSize(window, &width, &height);
    SDL_GetWindowPosition(window, &x, &y);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    // Centred on the dummy desktop: x is 112 and y is 84.
    EXPECT_EQ(x, (1024 - 800) / 2);
    EXPECT_EQ(y, (768 - 600) / 2);
    EXPECT_EQ(readFileText(path), "master Improved\nwindow_mode windowed\n");
}

TEST_F(QolWindowTest, AnUnwritableFileDoesNotStopTheToggle) {
    TempDir dir;
    fs::create_directories(dir.path() / "qol.cfg" / "inside");
    const std::string path = (dir.path() / "qol.cfg").string();
    // A folder cannot be read as the file either, so the game would stop at start: make the
    // controller over a good file, then block it.
    const std::string good = dir.write("ok/qol.cfg", std::string("window_mode windowed\nresolution 640x480\n"));
    QolWindow w(good, std::nullopt);
    SDL_Window* window = makeWindow(w);
    w.attach(window);
    // The file has been read by now. A folder of the same name takes its place, so the save has
    // nothing it can replace.
    fs::remove(good);
    fs::create_directories(good);

    InputState input = fullscreenKey();
    input.event(Source::Key, SDLK_F11, true, false);
    testing::internal::CaptureStderr();
    w.poll(input);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Cannot write QoL configuration " + good + "; the window mode is switched for this run only\n");
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    // A failed save undoes nothing: the window, the controller and the active settings all agree
    // on fullscreen.
    EXPECT_EQ(qol::activeSettings(), w.controller().settings());
    EXPECT_EQ(qol::activeSettings().windowMode, qol::WindowMode::Fullscreen);
    EXPECT_THROW(QolWindow(path, std::nullopt), std::runtime_error);
}

TEST_F(QolWindowTest, SeatedControlsSwapTheBindingsWithThePcControlsOn) {
    TempDir dir;
    const std::string controls = dir.write("config/controls.cfg", std::string("Up key Up hold\n"));
    const std::string path = dir.write("config/qol.cfg", std::string("master Improved\n"));
    QolWindow w(path, std::nullopt);
    InputState input({});
    // The controls file binds only the Up key, so W moving up shows that the PC bindings were
    // loaded as well.
    w.syncControls(controls, input);
    input.event(Source::Key, SDLK_w, true, false);
    EXPECT_TRUE(input.active(Action::Up));

    testing::internal::CaptureStdout();
    w.syncSeatedControls(controls, input, true, true);  // a screen is open: stays on foot
    w.syncSeatedControls(controls, input, true, false);
    // W accelerates in a vehicle; the held key carries over.
    EXPECT_TRUE(input.active(Action::A));
    EXPECT_FALSE(input.active(Action::Up));
    // Repeating the same state must print nothing; the captured text holds one "on" line and one
    // "off" line for five calls' worth of changes at most.
    w.syncSeatedControls(controls, input, true, false);
    w.syncSeatedControls(controls, input, false, false);
    EXPECT_TRUE(input.active(Action::Up));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "PC vehicle controls on\nPC vehicle controls off\n");

    // Original: no PC files are read.
    qol::setActiveSettings(qol::Settings{});
    InputState own({});
    w.syncControls(controls, own);
    own.event(Source::Key, SDLK_w, true, false);
    EXPECT_FALSE(own.active(Action::Up));
}

TEST_F(QolWindowTest, MenuStoresReachTheWindowAndTheControls) {
    TempDir dir;
    const std::string controls = dir.write("config/controls.cfg", std::string("Up key Up hold\n"));
    dir.write("config/controls.default.cfg", std::string("Up key Up hold\n"));
    const std::string path = (dir.path() / "config" / "qol.cfg").string();
    QolWindow w(path, std::nullopt);
    SDL_Window* window = makeWindow(w);
    w.attach(window);
    InputState input({});
    const qol::StoresPorts ports = w.menuStores(controls, input);
    EXPECT_EQ(ports.settingsPath, path);
    EXPECT_EQ(ports.desktop, (qol::Resolution{1024, 768}));
    EXPECT_TRUE(qol::choicesValid(ports.modes));
    EXPECT_FALSE(ports.makeGamePort);
    EXPECT_FALSE(ports.quitWithoutGame);

    // The callbacks are used through a copy too, since they have to work apart from the object
    // that was first returned.
    const qol::StoresPorts copy = ports;
    qol::Settings windowed;
    windowed.windowMode = qol::WindowMode::Windowed;
    windowed.setResolution({640, 480});
    copy.applyWindow(windowed);
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(w.controller().settings(), windowed);
    EXPECT_FALSE(fs::exists(path));  // adopting saves nothing

    // The active settings are consulted when makeControls is called, not when the ports are built:
    // the same port has no sets before Improved is active and has them afterwards.
    EXPECT_FALSE(ports.makeControls()->hasSets());
    activateImproved();
    EXPECT_TRUE(copy.makeControls()->hasSets());
    // Reloading changes the input object handed to menuStores, so W works without another sync.
    ports.reloadBindings();
    input.event(Source::Key, SDLK_w, true, false);
    EXPECT_TRUE(input.active(Action::Up));
}

TEST(FeedPadButton, NamedButtonsOnly) {
    InputState input({Binding{Action::A, Source::Pad, 0, kHold, false, false}});
    EXPECT_TRUE(runtime::feedPadButton(input, 0, true));
    EXPECT_TRUE(input.active(Action::A));
    // Numbers without a named button return false and change nothing: A stays active although
    // these calls report a release.
    EXPECT_FALSE(runtime::feedPadButton(input, 21, false));
    EXPECT_FALSE(runtime::feedPadButton(input, -1, false));
    EXPECT_TRUE(input.active(Action::A));
    EXPECT_TRUE(runtime::feedPadButton(input, 0, false));
    EXPECT_FALSE(input.active(Action::A));
}

}  // namespace
}  // namespace vorel::testsupport

namespace vorel::testsupport {
namespace {

TEST(QolWindowWithoutVideo, ReportsSdlsError) {
    // Another test in the same process may have started video, and then the error cannot be
    // provoked.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "video is up in this process";
    TempDir dir;
    try {
        runtime::QolWindow w((dir.path() / "qol.cfg").string(), std::nullopt);
        ADD_FAILURE() << "no error without video";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), SDL_GetError());
        // Without this check, two empty texts would also pass the comparison above.
        EXPECT_NE(std::string(e.what()), "");
    }
    EXPECT_FALSE(fs::exists(dir.path() / "qol.cfg"));
}

}  // namespace
}  // namespace vorel::testsupport
