#pragma once

#include "frontend/item_grid.hpp"
#include "frontend/layout_draw.hpp"
#include "frontend/resources.hpp"

#include <string>

namespace vorel::frontend {

inline constexpr const char* kItemTileLayout = "sprites/ui_roundaboutmenu/itemsmall.bxaml";

// Storyboard lengths of the host (round-menu) layout and the tile layout.
runtime::ItemGridTimings itemGridTimings(const assets::UiLayout& menu, const assets::UiLayout& tile);
// Touch circles of the ten tiles and the two arrows, and the arrows' stored opacities, from
// the round-menu layout.
runtime::ItemGridGeometry itemGridGeometry(Resources& resources);
// "itemSmall_<slot>", with "_Old" for the tile of the page being left.
std::string itemGridTileElement(int slot, bool old);
// Adds the grid's tiles, arrows and texts to a scene of the round-menu layout.
void addItemGridScene(LayoutScene& scene, const runtime::ItemGrid& grid);

}  // namespace vorel::frontend
