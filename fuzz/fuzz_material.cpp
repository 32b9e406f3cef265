// Feeds arbitrary material records, texture records and overrides to the material state
// builder. It never fails; a crash, a sanitizer report or a state that breaks its promises
// (more than six stages, a texture unit outside the record's slots) is a bug.
#include "assets/material.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

void check(const vorel::assets::MaterialState& state, const std::vector<std::uint8_t>& material) {
    if (state.stages.size() > 6) std::abort();
    if (state.bufferBits >> 6 != 0) std::abort();
    const int slots = material.size() > 10 ? (material[10] >> 3) & 7 : 0;
    for (const std::int32_t unit : state.units) {
        if (unit < -1 || unit >= slots) std::abort();
    }
    if (material.size() < 96 && !(state == vorel::assets::MaterialState{})) std::abort();
}

}  // namespace

// Input: override (10 bytes: flags, mode, lighting, texture, alpha, bits, colour), the
// texture-record length (1 byte), the texture records, then the material record.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        vorel::assets::MaterialOverride forced;
        vorel::assets::ModelPart part;
        if (size >= 11) {
            forced.flags = data[0];
            forced.mode = data[1];
            forced.lighting = data[2];
            forced.texture = data[3];
            forced.alpha = data[4];
            forced.bits = data[5];
            forced.colour = static_cast<std::uint32_t>(data[6]) | static_cast<std::uint32_t>(data[7]) << 8 |
                            static_cast<std::uint32_t>(data[8]) << 16 | static_cast<std::uint32_t>(data[9]) << 24;
            std::size_t extra = data[10];
            data += 11;
            size -= 11;
            if (extra > size) extra = size;
            part.textureExtra.assign(data, data + extra);
            data += extra;
            size -= extra;
        }
        part.material.assign(data, data + size);

        check(vorel::assets::materialState(part), part.material);
        check(vorel::assets::materialState(part, forced), part.material);
        const vorel::assets::ModelPart white = vorel::assets::whiteMaterialPart(part);
        if (white.material.size() != part.material.size()) std::abort();
        check(vorel::assets::materialState(white, forced), white.material);
    } catch (const std::exception&) {
    }
    return 0;
}
