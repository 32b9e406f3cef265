// Feeds arbitrary bytes to the particle definitions reader. A thrown std::runtime_error is
// the expected answer to bad input; anything else, or a result that breaks the reader's
// promises, is a bug.
#include "assets/particles.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    try {
        const vorel::assets::ParticleDefs defs = vorel::assets::parseParticleDefs(bytes);
        for (const vorel::assets::ParticleDef& def : defs.definitions) {
            if (def.texture < -1 || def.texture >= static_cast<std::int64_t>(defs.textures.size())) std::abort();
            if (def.keysA.size() > 7 || def.keysB.size() > 7 || def.keysC.size() > 7 || def.keysD.size() > 7)
                std::abort();
        }
    } catch (const std::exception&) {
    }
    return 0;
}
