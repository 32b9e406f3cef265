#include "render/screenshot.hpp"

#include "render/window.hpp"

#include <SDL.h>

#include <memory>
#include <stdexcept>

namespace vorel::render {

void saveScreenshot(const std::string& path, int width, int height) {
    std::vector<std::uint8_t> pixels = readWindowPixels(width, height);
    // ABGR8888 is R, G, B, A in memory on a little-endian machine, the order GL wrote.
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4,
                                           SDL_PIXELFORMAT_ABGR8888),
        &SDL_FreeSurface);
    if (!surface) throw std::runtime_error(SDL_GetError());
    SDL_RWops* stream = SDL_RWFromFile(path.c_str(), "wb");
    if (!stream) throw std::runtime_error(SDL_GetError());
    // The BMP writer reports failure through the error text, so an older error must not linger.
    SDL_ClearError();
    if (SDL_SaveBMP_RW(surface.get(), stream, 1) != 0) throw std::runtime_error(SDL_GetError());
}

}  // namespace vorel::render
