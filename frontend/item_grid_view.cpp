#include "frontend/item_grid_view.hpp"

#include "frontend/layout_geometry.hpp"
#include "frontend/round_menu.hpp"

#include <algorithm>

namespace vorel::frontend {

namespace {

// The longest track of the storyboards of that name, a repeating track counted with its
// repeats; 0 when none matches.
float storyboardLength(const assets::UiLayout& layout, const std::string& name) {
    float length = 0;
    for (const assets::UiStoryboard& board : layout.storyboards) {
        if (board.name != name) continue;
        for (const assets::UiTrack& track : board.tracks) {
            const float one = track.repeat != 0 ? track.duration * static_cast<float>(track.repeat) : track.duration;
            length = std::max(length, one);
        }
    }
    return length;
}

const assets::UiElement* findElement(const assets::UiElement& element, const std::string& name) {
    if (element.name == name) return &element;
    for (const assets::UiElement& child : element.children) {
        if (const assets::UiElement* found = findElement(child, name)) return found;
    }
    return nullptr;
}

runtime::ItemGridCircle centreOf(Resources& resources, const std::string& path, float factor) {
    const auto box = layoutElementBox(resources, kRoundMenuLayout, path);
    if (!box) return {0, 0, 0};
    const auto& [x, y, w, h] = *box;
    return {x + w / 2, y + h / 2, w * factor};
}

void addTile(LayoutScene& scene, const runtime::ItemGridTile& tile, const std::string& element) {
    for (std::size_t i = 0; i < tile.boards.size(); ++i) {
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
        scene.hidden.insert(portrait);
    }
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
    t.blockbusterOn = storyboardLength(menu, "Blockbuster_On");
    t.transitionOn = storyboardLength(menu, "TransitionOn");
    t.blockbusterLeftMove = storyboardLength(menu, "Blockbuster_LeftMove");
    t.blockbusterRightMove = storyboardLength(menu, "Blockbuster_RightMove");
    t.show = storyboardLength(tile, "Show");
    t.hide = storyboardLength(tile, "Hide");
    t.pressed = storyboardLength(tile, "pressed");
    t.outlined = storyboardLength(tile, "outlined");
    t.defaultLook = storyboardLength(tile, "default");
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
    if (const assets::UiElement* left = findElement(layout.root, "Left_Arrow")) g.leftArrowOpacity = left->opacity;
    if (const assets::UiElement* right = findElement(layout.root, "Right_Arrow")) g.rightArrowOpacity = right->opacity;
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
