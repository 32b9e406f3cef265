/*
 * Turns the navigation rooms of a level into worlds: each room's file is named, found in the
 * archive, parsed and cleaned, and the meshes are then grouped together with their rooms.
 */
#include "runtime/ai/nav_load.hpp"

#include "assets/path_name_hash.hpp"

#include <stdexcept>

namespace vorel::runtime {

// Level "maps/a.blvl" with room "Hall" gives "maps/a_hall.bfnnav"; the level part keeps its case.
std::string navFilePath(const std::string& levelPath, const std::string& navName) {
    const std::string suffix = ".blvl";
    std::string base = levelPath;
    if (base.size() >= suffix.size() && base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0) {
        base.erase(base.size() - suffix.size());
    }
    return base + "_" + assets::lowerAscii(navName) + ".bfnnav";
}

void navNormalizeLoaded(assets::NavMesh& mesh) {
    for (assets::NavGrid& grid : mesh.grids) {
        grid.flags = static_cast<std::uint16_t>(grid.flags & ~kNavGridGated);
        // Cell byte 0x0F becomes 0x0C: the kind is cleared while the portal bit and gate entry
        // number survive.
        for (std::uint8_t& cell : grid.cells) {
            if (navCellKind(cell) == kNavCellSpecial) cell = static_cast<std::uint8_t>(cell & ~kNavCellKindMask);
        }
    }
}

std::vector<NavWorld> loadNavWorlds(assets::VaskArchive& archive, const std::string& levelPath,
                                    const assets::Level& level) {
    std::vector<assets::NavMesh> meshes;
    for (const assets::NavRoom& room : level.navRooms) {
        const std::string path = navFilePath(levelPath, room.name);
        const assets::VaskEntry* entry = archive.find(path);
        if (!entry) throw std::runtime_error("nav file not in archive: " + path);
        assets::NavMesh mesh = archive.parse(*entry, assets::parseNav);
        navNormalizeLoaded(mesh);
        // Meshes must stay in room order, because the grouping pairs them with rooms by index.
        meshes.push_back(std::move(mesh));
    }
    return navWorldsFromLevel(level.navRooms, meshes);
}

}  // namespace vorel::runtime
