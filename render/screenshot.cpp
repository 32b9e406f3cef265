#include "render/screenshot.hpp"

#include "render/window.hpp"
#include "save/save_folder.hpp"

#include <cstring>
#include <memory>
#include <stdexcept>

namespace vorel::render {

namespace {

// SDL writes a BMP only to a stream and goes back to fill in the header; this stream grows a
// byte vector, so the file itself is written once, whole.
struct GrowingBytes {
    std::vector<std::uint8_t> bytes;
    std::size_t at = 0;
};

GrowingBytes& bytesOf(SDL_RWops* stream) { return *static_cast<GrowingBytes*>(stream->hidden.unknown.data1); }

Sint64 growingSize(SDL_RWops* stream) { return static_cast<Sint64>(bytesOf(stream).bytes.size()); }

Sint64 growingSeek(SDL_RWops* stream, Sint64 offset, int whence) {
    GrowingBytes& b = bytesOf(stream);
    const Sint64 base = whence == RW_SEEK_SET   ? 0
                        : whence == RW_SEEK_CUR ? static_cast<Sint64>(b.at)
                                                : static_cast<Sint64>(b.bytes.size());
    if (base + offset < 0) return SDL_SetError("seek before the start of a screenshot");
    b.at = static_cast<std::size_t>(base + offset);
    return static_cast<Sint64>(b.at);
}

std::size_t growingRead(SDL_RWops*, void*, std::size_t, std::size_t) { return 0; }

std::size_t growingWrite(SDL_RWops* stream, const void* data, std::size_t size, std::size_t count) {
    GrowingBytes& b = bytesOf(stream);
    const std::size_t n = size * count;
    if (b.bytes.size() < b.at + n) b.bytes.resize(b.at + n);
    if (n != 0) std::memcpy(b.bytes.data() + b.at, data, n);
    b.at += n;
    return count;
}

int growingClose(SDL_RWops* stream) {
    SDL_FreeRW(stream);
    return 0;
}

}  // namespace

void saveSurfaceBmp(SDL_Surface* surface, const std::string& path) {
    GrowingBytes target;
    SDL_RWops* stream = SDL_AllocRW();
    if (stream == nullptr) throw std::runtime_error(SDL_GetError());
    stream->size = growingSize;
    stream->seek = growingSeek;
    stream->read = growingRead;
    stream->write = growingWrite;
    stream->close = growingClose;
    stream->hidden.unknown.data1 = &target;
    // The BMP writer reports failure through the error text, so an older error must not linger.
    SDL_ClearError();
    if (SDL_SaveBMP_RW(surface, stream, 1) != 0) throw std::runtime_error(SDL_GetError());
    save::writeOutputFile(path, target.bytes.data(), target.bytes.size());
}

void saveScreenshot(const std::string& path, int width, int height) {
    std::vector<std::uint8_t> pixels = readWindowPixels(width, height);
    // ABGR8888 is R, G, B, A in memory on a little-endian machine, the order GL wrote.
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4,
                                           SDL_PIXELFORMAT_ABGR8888),
        &SDL_FreeSurface);
    if (!surface) throw std::runtime_error(SDL_GetError());
    saveSurfaceBmp(surface.get(), path);
}

}  // namespace vorel::render
