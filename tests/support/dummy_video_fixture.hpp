#pragma once

// A test fixture whose video runs on SDL's dummy driver (a 1024x768 desktop, windows without a
// screen), for tests of window and mouse handling that need no display.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

namespace vorel::testsupport {

// Starts the video subsystem on the dummy driver, or skips the test when a display opened
// earlier in this process keeps its own driver. A window the test keeps in `window_` is
// destroyed before the video stops.
class DummyVideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // A display opened earlier in this process keeps its driver.
        if (std::string(SDL_GetCurrentVideoDriver()) != "dummy") {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            unsetenv("SDL_VIDEODRIVER");
            GTEST_SKIP() << "video already runs on another driver";
        }
        up_ = true;
    }
    void TearDown() override {
        if (!up_) return;
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        unsetenv("SDL_VIDEODRIVER");
    }
    // False when SetUp skipped the test or failed, so a derived SetUp stops there too.
    bool videoUp() const { return up_; }

    SDL_Window* window_ = nullptr;

private:
    bool up_ = false;
};

}  // namespace vorel::testsupport
