// The chunk decoder on arbitrary bytes: the first four bytes give the expected length.
#include "assets/archive.hpp"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::uint64_t expected = (data[0] | data[1] << 8 | data[2] << 16 | std::uint64_t{data[3]} << 24) & 0xFFFFF;
    try {
        const std::vector<std::uint8_t> out = vorel::assets::decompressRefPack(data + 4, size - 4, expected);
        if (out.size() > expected) __builtin_trap();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
