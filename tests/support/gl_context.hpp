#pragma once

#include <memory>
#include <string>

struct SDL_Window;

namespace vorel::testsupport {

// A hidden SDL window with an OpenGL 4.6 core context and a 24-bit depth buffer, current on
// the calling thread, for tests that draw. The window and context are destroyed with the
// object; SDL's video stays up until the test program ends.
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
    // Makes this window and context current again after another context was.
    void makeCurrent();

private:
    GlContext() = default;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// One 64x64 context for the whole test program, made current on each call, or null with the
// reason. The renderer keeps its GL programs for the life of the process, so tests that use
// them must all draw in the context the programs were made in.
GlContext* sharedGlContext(std::string& why);

}  // namespace vorel::testsupport

// Skips the running test, saying why, when the shared context cannot be made (no display).
#define REQUIRE_GL()                                                                \
    do {                                                                            \
        std::string requireGlWhy;                                                   \
        if (vorel::testsupport::sharedGlContext(requireGlWhy) == nullptr) {         \
            GTEST_SKIP() << requireGlWhy;                                           \
        }                                                                           \
    } while (false)
