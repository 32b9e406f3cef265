// Textures: header checks and every pixel format's tile decoder.
#include "assets/texture.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    try {
        const vorel::assets::Image image = vorel::assets::decodeTexture(bytes);
        // The image must be exactly as large as its fields say.
        const std::size_t expected = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
        if (image.rgba.size() != expected) __builtin_trap();
    } catch (const std::exception&) {
    }
    return 0;
}
