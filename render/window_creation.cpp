/*
 * Checks the settings and GL version the game needs and takes down SDL in order. The checks return
 * or throw readable text: an empty string from a version check means the context will do, while
 * bad environment values and a failed SDL start throw. The display object shuts down whatever
 * window and context its members hold when it closes.
 */
#include "render/window_creation.hpp"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace vorel::render {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One integer read the way scanf's "%d" reads it (white space, an optional sign, digits), except
// that a value outside int is refused instead of being undefined.
bool scanInt(const char*& p, int& out) {
    // Works on a copy, so a failed read leaves both p and out as they were.
    const char* q = p;
    while (std::isspace(static_cast<unsigned char>(*q))) ++q;
    bool negative = false;
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    if (!isDigit(*q)) return false;
    long long value = 0;
    // A negative number may reach 2147483648, one more than a positive one. Testing after every
    // digit stops long before long long could overflow.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; isDigit(*q); ++q) {
        value = value * 10 + (*q - '0');
        if (value > limit) return false;
    }
    out = static_cast<int>(negative ? -value : value);
    p = q;
    return true;
}

}  // namespace

// Matches the whole text, so an empty value or "01" throws as well.
std::uint32_t hiddenWindowFlags(const char* value) {
    if (!value || std::strcmp(value, "0") == 0) return 0;
    if (std::strcmp(value, "1") == 0) return SDL_WINDOW_HIDDEN;
    throw std::runtime_error(std::string("VOREL_HIDDEN_WINDOW: expected 0 or 1, got '") + value + "'");
}

std::uint32_t hiddenWindowFlagsFromEnvironment() {
    return hiddenWindowFlags(std::getenv("VOREL_HIDDEN_WINDOW"));
}

std::string noGlContextMessage(const std::string& reason) {
    return "no OpenGL 4.6 context: " + reason;
}

std::string glVersionProblem(const char* version) {
    if (!version) return "the driver reports no OpenGL version";
    const std::string text(version);
    const char* p = version;
    int major = 0;
    int minor = 0;
    // The digit test refuses leading spaces and signs, which scanInt would accept. Text after the
    // minor number is ignored, so "4.6.0 Core" reads as 4 and 6.
    const bool scanned = isDigit(*p) && scanInt(p, major) && *p++ == '.' && scanInt(p, minor);
    if (!scanned) return "the OpenGL version '" + text + "' is not major.minor";
    // Compares as a pair: 4.5 is refused, while 4.6 and 5.0 pass.
    if (major < 4 || (major == 4 && minor <= 5)) {
        return "the context is OpenGL " + std::to_string(major) + "." + std::to_string(minor) +
               ", 4.6 is needed";
    }
    return "";
}

std::string currentGlContextProblem() {
    return glVersionProblem(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
}

// When this throws, the destructor does not run, so close() is not called for an SDL that never
// started.
SdlDisplay::SdlDisplay() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw std::runtime_error(SDL_GetError());
}

void SdlDisplay::close() {
    if (context != nullptr) SDL_GL_DeleteContext(context);
    if (window != nullptr) SDL_DestroyWindow(window);
    if (up) SDL_Quit();
    // Clearing the members turns a second close() into a no-op, so an explicit call followed by
    // the destructor frees nothing twice.
    context = nullptr;
    window = nullptr;
    up = false;
}

}  // namespace vorel::render
