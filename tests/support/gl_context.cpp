#include "tests/support/gl_context.hpp"

// The fixture kit builds without SDL's include folder on its path.
#include <SDL2/SDL.h>

#include <cstdlib>

namespace vorel::testsupport {

std::unique_ptr<GlContext> GlContext::create(int width, int height, std::string& why) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) {
        why = "no display to open an OpenGL window on (DISPLAY is not set)";
        return nullptr;
    }
    // SDL's video is started when needed and kept for the rest of the test program: shutting it
    // down unloads the GL driver, and what the driver still holds would then show up as leaks.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = std::string("SDL video did not start: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<GlContext> gl(new GlContext());
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 6);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    gl->window_ = SDL_CreateWindow("vorel test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!gl->window_) {
        why = std::string("no OpenGL window: ") + SDL_GetError();
        return nullptr;
    }
    gl->context_ = SDL_GL_CreateContext(gl->window_);
    if (!gl->context_) {
        why = std::string("no OpenGL 4.6 core context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(gl->window_, gl->context_);
    SDL_GL_GetDrawableSize(gl->window_, &gl->width_, &gl->height_);
    return gl;
}

GlContext::~GlContext() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
}

void GlContext::swap() { SDL_GL_SwapWindow(window_); }

void GlContext::makeCurrent() { SDL_GL_MakeCurrent(window_, context_); }

GlContext* sharedGlContext(std::string& why) {
    static std::string failure;
    static const std::unique_ptr<GlContext> context = GlContext::create(64, 64, failure);
    if (!context) {
        why = failure;
        return nullptr;
    }
    context->makeCurrent();
    return context.get();
}

}  // namespace vorel::testsupport
