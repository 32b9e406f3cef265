#pragma once

#include "assets/level.hpp"
#include "assets/model.hpp"
#include "assets/nav.hpp"

// What the development viewer draws over a level: its navigation cells as coloured squares.
namespace viewer {

// Four vertices (position and colour only, vertex flags 128) and six 16-bit indices per cell
// of every grid, rows outer and columns inner, each square inset by 0.05 cells on every side
// and lifted 0.25 over the grid's height. Cells whose flag bit 0 is set are orange, the others
// light blue. It stops before the cell that would take the vertex count past 65535, so every
// index fits in 16 bits.
vorel::assets::ModelPart navOverlay(const vorel::assets::NavRoom& room, const vorel::assets::NavMesh& mesh);

}  // namespace viewer
