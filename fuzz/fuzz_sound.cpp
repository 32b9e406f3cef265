// Feeds arbitrary bytes to the .bwav sound decoder; any failure must be a clean exception.
#include "assets/audio.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    try {
        const vorel::assets::Sound sound = vorel::assets::decodeSound(bytes);
        for (const std::vector<std::int16_t>& channel : sound.channels) {
            if (channel.size() != sound.frames) __builtin_trap();
        }
    } catch (const std::exception&) {
    }
    return 0;
}
