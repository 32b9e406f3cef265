/*
 * Turns the state of an item grid into entries of a LayoutScene, and measures the round-menu and
 * tile layouts so that the grid can be timed and touched. Both directions name a tile's element
 * through itemGridTileElement, so the circle of a slot and the picture drawn for it refer to the
 * same layout element. Nothing is drawn here: the scene takes effect when drawLayout runs on the
 * round-menu layout.
 */
#include "frontend/item_grid_view.hpp"

#include "frontend/layout_geometry.hpp"
#include "frontend/round_menu.hpp"

#include <algorithm>

namespace vorel::frontend {

namespace {

// The box gives the unscaled position and width, so a box at x 100 with width 64 has its centre at
// 132, and a factor of 0.5 makes the radius 32. An element that is not found gives a circle of
// radius 0 at the origin.
runtime::ItemGridCircle centreOf(Resources& resources, const std::string& path, float factor) {
    const auto box = layoutElementBox(resources, kRoundMenuLayout, path);
    if (!box) return {0, 0, 0};
    const auto& [x, y, w, h] = *box;
    return {x + w / 2, y + h / 2, w * factor};
}

void addTile(LayoutScene& scene, const runtime::ItemGridTile& tile, const std::string& element) {
    for (std::size_t i = 0; i < tile.boards.size(); ++i) {
        // The scene has room for one main storyboard per nested layout, so the first board goes
        // there and the later ones are applied after it, in their order. The list is appended to,
        // so a scene filled twice would hold these boards twice.
        if (i == 0) {
            scene.childStoryboards[element] = tile.boards[i].name;
            scene.childTimes[element] = tile.boards[i].time;
        } else {
            scene.childPlaying[element].push_back({tile.boards[i].name, tile.boards[i].time});
        }
    }
    const std::string portrait = element + "/itemSmallPortrait";
    if (!tile.picture.empty()) {
        scene.pictures[portrait] = menuPicturePath(tile.picture);
    } else {
        // Without an entry in pictures an image element draws the source named in its layout, so
        // an empty tile has to hide its portrait.
        scene.hidden.insert(portrait);
    }
    // These test whether a value is set, so an opacity of 0 is still written; an unset one leaves
    // the storyboard or the layout in charge.
    if (tile.lockedOpacity) scene.opacities[element + "/itemSmallIconLocked"] = *tile.lockedOpacity;
    if (tile.newOpacity) scene.opacities[element + "/newItemSmall"] = *tile.newOpacity;
    if (tile.giftOpacity) scene.opacities[element + "/giftItemSmall"] = *tile.giftOpacity;
    if (tile.backOpacity) scene.opacities[element + "/itemSmallBG"] = *tile.backOpacity;
}

TextSlot textSlot(const std::string& text, Align align) {
    TextSlot slot;
    slot.text = text;
    slot.align = align;
    return slot;
}

}  // namespace

runtime::ItemGridTimings itemGridTimings(const assets::UiLayout& menu, const assets::UiLayout& tile) {
    runtime::ItemGridTimings t;
    t.blockbusterOn = longestTrack(menu, "Blockbuster_On");
    t.transitionOn = longestTrack(menu, "TransitionOn");
    t.blockbusterLeftMove = longestTrack(menu, "Blockbuster_LeftMove");
    t.blockbusterRightMove = longestTrack(menu, "Blockbuster_RightMove");
    t.show = longestTrack(tile, "Show");
    t.hide = longestTrack(tile, "Hide");
    t.pressed = longestTrack(tile, "pressed");
    t.outlined = longestTrack(tile, "outlined");
    t.defaultLook = longestTrack(tile, "default");
    return t;
}

runtime::ItemGridGeometry itemGridGeometry(Resources& resources) {
    runtime::ItemGridGeometry g;
    for (int slot = 0; slot < 10; ++slot) {
        g.tiles[static_cast<std::size_t>(slot)] =
            centreOf(resources, itemGridTileElement(slot, false) + "/itemSmallPortrait", 0.5f);
    }
    g.leftArrow = centreOf(resources, "Left_Arrow", 1.0f);
    g.rightArrow = centreOf(resources, "Right_Arrow", 1.0f);
    const assets::UiLayout& layout = resources.layout(kRoundMenuLayout);
    // An arrow that the layout lacks keeps the default opacity of ItemGridGeometry.
    if (const assets::UiElement* left = findLayoutElement(layout.root, "Left_Arrow")) g.leftArrowOpacity = left->opacity;
    if (const assets::UiElement* right = findLayoutElement(layout.root, "Right_Arrow")) g.rightArrowOpacity = right->opacity;
    return g;
}

std::string itemGridTileElement(int slot, bool old) {
    return "itemSmall_" + std::to_string(slot) + (old ? "_Old" : "");
}

void addItemGridScene(LayoutScene& scene, const runtime::ItemGrid& grid) {
    for (int slot = 0; slot < 10; ++slot) {
        addTile(scene, grid.tiles[static_cast<std::size_t>(slot)], itemGridTileElement(slot, false));
        addTile(scene, grid.oldTiles[static_cast<std::size_t>(slot)], itemGridTileElement(slot, true));
    }
    scene.opacities["Left_Arrow"] = grid.leftArrow;
    scene.opacities["Right_Arrow"] = grid.rightArrow;
    scene.texts["TEXT_ItemName"] = textSlot(grid.selectedText, Align::Centre);
    scene.texts["PageNumber"] = textSlot(grid.pageText, Align::Left);
}

}  // namespace vorel::frontend
