// Spawn files of both kinds from arbitrary bytes, with cell lookups over whatever parses.
#include "assets/pregen_traffic.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

// Each input is tried as both spawn kinds, with the try inside the loop so that a refusal as
// Traffic still lets Pedestrians run. Every parsed cell then supplies its own probe points for the
// lookup.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    for (const auto kind : {vorel::assets::PregenSpawnKind::Traffic, vorel::assets::PregenSpawnKind::Pedestrians}) {
        try {
            const vorel::assets::PregenSpawns spawns = vorel::assets::parsePregenSpawns(bytes, kind);
            for (const auto& cell : spawns.cells) {
                // Two opposite corners and an inner point: a cell at 10, 20 with size 8 gives (10,
                // 20), (18, 28) and (14, 22).
                const float probes[][2] = {{cell.minX, cell.minZ},
                                           {cell.minX + cell.size, cell.minZ + cell.size},
                                           {cell.minX + cell.size * 0.5f, cell.minZ + cell.size * 0.25f}};
                for (const auto& p : probes) {
                    const std::int32_t found = vorel::assets::findPregenSpawnCell(spawns, p[0], p[1]);
                    // A negative result must be ruled out first, as the cast would turn it into a
                    // huge index.
                    if (found >= 0 && spawns.cells.at(static_cast<std::size_t>(found)).pointIndices.empty()) {
                        __builtin_trap();  // the search only ever reports a cell that lists points
                    }
                }
            }
        } catch (const std::exception&) {
        }
    }
    return 0;
}
