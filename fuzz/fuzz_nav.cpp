// Feeds arbitrary bytes to the navigation data reader. A thrown std::runtime_error is the
// expected answer to bad input; anything else, or a mesh that breaks the reader's promises,
// is a bug.
#include "assets/nav.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    try {
        const vorel::assets::NavMesh mesh = vorel::assets::parseNav(bytes);
        for (const vorel::assets::NavGrid& grid : mesh.grids) {
            if (grid.cells.size() != std::size_t{grid.width} * grid.depth) std::abort();
            if (grid.gates.size() != (grid.flags & vorel::assets::kNavGateCountMask)) std::abort();
            const auto linked = std::count_if(grid.links.begin(), grid.links.end(),
                                              [](std::uint16_t link) { return link != vorel::assets::kNavNoLink; });
            if (grid.linkedGrids.size() != static_cast<std::size_t>(linked)) std::abort();
        }
        std::size_t stored = 0;
        for (const vorel::assets::NavPath& path : mesh.paths) stored += 2 * path.indices.size();
        if (stored > size) std::abort();
    } catch (const std::exception&) {
    }
    return 0;
}
