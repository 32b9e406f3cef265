#pragma once

#include <memory>
#include <string>

struct SDL_Window;

namespace vorel::testsupport {

// A hidden SDL window with an OpenGL 4.6 core context and a 24-bit depth buffer, current on
// the calling thread, for tests that draw. Everything is destroyed with the object.
//
//     std::string why;
//     auto gl = GlContext::create(64, 48, why);
//     if (!gl) GTEST_SKIP() << why;
class GlContext {
public:
    // Null, with the reason in `why`, when there is no display or the window or context cannot
    // be made.
    static std::unique_ptr<GlContext> create(int width, int height, std::string& why);

    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    SDL_Window* window() const { return window_; }

    // Presents the back buffer.
    void swap();

private:
    GlContext() = default;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool videoStarted_ = false;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace vorel::testsupport
