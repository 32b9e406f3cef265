// The pooled container and its cursor: list the blocks, then take every pool to the end.
#include "assets/pooled.hpp"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    try {
        vorel::assets::detail::BlockReader reader(bytes);
        for (vorel::assets::Pool pool : {vorel::assets::Pool::Static, vorel::assets::Pool::Main,
                                         vorel::assets::Pool::Extra}) {
            reader.push(pool);
            for (;;) {
                const std::vector<std::uint8_t> block = reader.next();
                (void)vorel::assets::detail::cString(block);
            }
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
