#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

// What the game program checks before and after it makes its window and GL context.
namespace vorel::render {

// SDL window flags for a VOREL_HIDDEN_WINDOW value: 0 for null or "0", SDL_WINDOW_HIDDEN for
// "1"; any other text throws std::runtime_error quoting it.
std::uint32_t hiddenWindowFlags(const char* value);
std::uint32_t hiddenWindowFlagsFromEnvironment();

// "no OpenGL 4.6 context: " + reason.
std::string noGlContextMessage(const std::string& reason);

// What is wrong with a GL_VERSION string, or "" when it is 4.6 or newer. Null means the
// driver reported nothing.
std::string glVersionProblem(const char* version);

// glVersionProblem of the current context.
std::string currentGlContextProblem();

// SDL with the program's window and its GL context: made with SDL's video, ended by close() in
// teardown order (context, window, SDL), which runs again from the destructor when a failure
// leaves a program early.
struct SdlDisplay {
    SdlDisplay();
    ~SdlDisplay() { close(); }
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;

    void close();

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool up = true;
};

}  // namespace vorel::render
