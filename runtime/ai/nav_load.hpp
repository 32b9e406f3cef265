#pragma once

// Loading a level's navigation files into its navigation worlds.

#include "assets/archive.hpp"
#include "assets/level.hpp"
#include "assets/nav.hpp"
#include "runtime/ai/nav_grid.hpp"

#include <string>
#include <vector>

namespace vorel::runtime {

// The level path without a trailing ".blvl", "_", the room name lower-cased, ".bfnnav".
std::string navFilePath(const std::string& levelPath, const std::string& navName);

// Loaded meshes carry no special cells and no gated grids: kind 3 becomes kind 0 (other
// bits kept) and every grid loses its gated bit.
void navNormalizeLoaded(assets::NavMesh& mesh);

// One mesh per navigation room of the level, read from the archive and cleaned, grouped
// into worlds. A missing file throws std::runtime_error naming it.
std::vector<NavWorld> loadNavWorlds(assets::VaskArchive& archive, const std::string& levelPath,
                                    const assets::Level& level);

}  // namespace vorel::runtime
