// Drives fuzzed particle definitions through the particle system: starts, stops, updates,
// callbacks that change the system while it runs, and draw lists. Any crash, sanitizer report
// or broken promise of the draw list is a bug. Sizes are bounded here so each input runs fast.
#include "runtime/props/particle_system.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Reads the input front to back. Past the end it yields zeros, so the decoders below need no
// length checks and even an empty input gives complete definitions.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    // Little-endian: bytes 00 00 80 3F give 0x3F800000, which real() turns into 1.0f.
    std::uint32_t word() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= std::uint32_t{byte()} << (8 * i);
        return value;
    }
    // Copies the bits unchanged, so NaN, infinities and denormals reach the particle system too.
    float real() {
        const std::uint32_t bits = word();
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
};

// At most seven keys, with times in whatever order the bytes give, not sorted.
std::vector<vorel::assets::ParticleKey> keys(Input& in) {
    std::vector<vorel::assets::ParticleKey> out(in.byte() % 8);
    for (auto& key : out) {
        key.time = in.real();
        for (auto& value : key.values) value = in.byte();
    }
    return out;
}

// The order of these reads is the input layout: moving, adding or dropping one changes what
// existing corpus inputs mean.
vorel::assets::ParticleDef definition(Input& in) {
    vorel::assets::ParticleDef d;
    d.texture = static_cast<std::int32_t>(in.byte() % 3) - 1;
    d.flags = in.word();
    d.seed = in.word();
    d.rec373 = in.byte();
    d.rec376 = in.byte() % 9;
    d.rec377 = in.byte() % 9;
    d.rec374 = in.byte() % 5;
    d.rec379 = in.byte();
    d.rec378 = in.byte();
    for (float* f : {&d.rec40, &d.rec56, &d.rec124, &d.rec128, &d.rec12, &d.rec16, &d.rec28, &d.rec32, &d.rec60,
                     &d.rec36, &d.rec116, &d.rec20, &d.rec120, &d.rec24, &d.rec64, &d.rec68, &d.rec72, &d.rec76,
                     &d.rec80, &d.rec96, &d.rec100, &d.rec104, &d.rec108, &d.rec112}) {
        *f = in.real();
    }
    for (auto* v : {&d.rec0, &d.rec84}) {
        for (float& f : *v) f = in.real();
    }
    d.rec140 = in.byte();
    d.rec367 = in.byte();
    d.rec372 = in.byte() % 7;
    d.rec375 = in.byte();
    d.keysA = keys(in);
    d.keysB = keys(in);
    d.keysC = keys(in);
    d.keysD = keys(in);
    return d;
}

}  // namespace

// There is no try block, so an exception that escapes the system also ends the run as a failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    vorel::assets::ParticleDefs defs;
    defs.particleLimit = in.byte() % 65;
    defs.headerWord4 = in.word();
    defs.headerFloat = in.real();
    const int count = 1 + in.byte() % 3;
    for (int i = 0; i < count; ++i) defs.definitions.push_back(definition(in));

    vorel::runtime::GameRandom random(in.word());
    vorel::runtime::ParticleSystem system(defs, random, 1 + in.byte() % 8);
    // Ids stay listed after their emitter is stopped, so later operations also use stale ones.
    std::vector<std::uint32_t> ids;
    for (int op = 0; op < 48 && in.at < in.size; ++op) {
        // Until a start has succeeded the id is 0, and no byte is spent on choosing one.
        const std::uint32_t id = ids.empty() ? 0 : ids[in.byte() % ids.size()];
        switch (in.byte() % 6) {
        case 0: {
            vorel::runtime::ParticleStart start;
            start.position = {in.real(), in.real(), in.real()};
            start.useDirection = in.byte() & 1;
            start.direction = {in.real(), in.real(), in.real()};
            // The index runs from 0 to 3 but there are at most three definitions, so 3 is past the
            // list every time. A zero result is not kept as an id.
            if (const std::uint32_t made = system.start(in.byte() % 4, start)) ids.push_back(made);
            break;
        }
        case 1:
            system.stop(id, in.real());
            break;
        case 2:
            system.update(in.real(), in.byte() % 4);
            break;
        case 3: {
            const auto batches = system.buildDraw(system.camera);
            for (const auto& batch : batches) {
                if (batch.vertices.empty() || batch.vertices.size() % 4 != 0) std::abort();
                for (const auto& vertex : batch.vertices) {
                    for (float uv : vertex.uv) {
                        // Written as a negated range test so that NaN, which fails both
                        // comparisons, aborts as well.
                        if (!(uv >= 0 && uv <= 1)) std::abort();
                    }
                }
            }
            break;
        }
        case 4: {
            // A callback that starts and stops emitters and replaces itself while it runs.
            const std::uint8_t mode = in.byte();
            // The mode is captured by value because it is gone once this case ends; the system and
            // the ids are shared, so emitters started here can be picked by later operations.
            system.setCallback(id, [&system, &ids, mode](std::uint32_t self, int) {
                if (mode & 1) {
                    if (const std::uint32_t made = system.start(mode % 4, {})) ids.push_back(made);
                }
                if (mode & 2) system.stop(self, 0);
                // Kept last because replacing the callback may destroy this closure and its
                // captures. Mode 7 takes all three steps: it starts index 7 % 4 = 3, stops its own
                // emitter, then clears itself.
                if (mode & 4) system.setCallback(self, nullptr);
            });
            break;
        }
        default:
            system.updateEmitter(id, in.real(), in.byte() % 4);
            break;
        }
    }
    return 0;
}
