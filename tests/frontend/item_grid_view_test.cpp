/*
 * Covers the bridge between ItemGrid and the layout system in both directions. Storyboard lengths
 * and circles are read out of layouts to set up a grid, and addItemGridScene writes a grid's
 * tiles, arrows and texts into a LayoutScene. Elements inside a tile are addressed as "tile/part",
 * and the scene may already hold entries from elsewhere, which are either added to or replaced.
 */
#include "frontend/item_grid_view.hpp"

#include "tests/frontend/front_end_harness.hpp"
#include "tests/support/layout_writer.hpp"
#include "tests/support/pause_menu_fixture.hpp"

#include <gtest/gtest.h>

namespace vorel::frontend {
namespace {

using testing::FrontData;

// The length is duration times repeat, 0.5 x 3 = 1.5. The host storyboards are looked up in the
// menu layout and the looks in the tile layout. A missing storyboard, such as TransitionOn here,
// and one without tracks both give 0.
TEST(ItemGridView, TimingsCountRepeats) {
    assets::UiLayout menu;
    menu.root = testsupport::uiElement(1, "Root", 0, 0, 10, 10);
    assets::UiTrack repeated = testsupport::linearTrack("Root", 6, 0, 1);
    repeated.duration = 0.5f;
    repeated.repeat = 3;
    menu.storyboards = {{"Blockbuster_On", {repeated}}};
    assets::UiLayout tile = menu;
    tile.storyboards = {{"default", {repeated}}, {"Show", {}}};
    const runtime::ItemGridTimings t = itemGridTimings(menu, tile);
    EXPECT_FLOAT_EQ(t.blockbusterOn, 1.5f);
    EXPECT_FLOAT_EQ(t.transitionOn, 0.0f);
    EXPECT_FLOAT_EQ(t.defaultLook, 1.5f);
    EXPECT_FLOAT_EQ(t.show, 0.0f);
}

TEST(ItemGridView, GeometryFromTheRoundMenuLayout) {
    FrontData data(testsupport::pauseMenuFixture());
    const runtime::ItemGridGeometry g = itemGridGeometry(data.resources());
    for (int slot = 0; slot < 10; ++slot) {
        // The portrait (4, 4, 40 x 40) inside the tile at (20 + 56 (i % 5), 30 + 60 (i / 5)).
        const auto& c = g.tiles[static_cast<std::size_t>(slot)];
        // The portrait's centre is 4 + 40 / 2 = 24 into the tile, and the radius is half its
        // width. Slot 7 is thus at x = 20 + 112 + 24 = 156 and y = 30 + 60 + 24 = 114.
        EXPECT_FLOAT_EQ(c.x, 20.0f + 56.0f * static_cast<float>(slot % 5) + 24.0f) << slot;
        EXPECT_FLOAT_EQ(c.y, 30.0f + 60.0f * static_cast<float>(slot / 5) + 24.0f) << slot;
        EXPECT_FLOAT_EQ(c.radius, 20.0f);
    }
    EXPECT_FLOAT_EQ(g.leftArrow.x, 8.0f);
    EXPECT_FLOAT_EQ(g.leftArrow.y, 76.0f);
    EXPECT_FLOAT_EQ(g.leftArrow.radius, 16.0f);
    EXPECT_FLOAT_EQ(g.rightArrow.x, 312.0f);
    EXPECT_FLOAT_EQ(g.leftArrowOpacity, testsupport::kFixtureArrowOpacity);
    EXPECT_FLOAT_EQ(g.rightArrowOpacity, testsupport::kFixtureArrowOpacity);
    EXPECT_EQ(itemGridTileElement(3, false), "itemSmall_3");
    // The tiles of the outgoing page are separate elements with the suffix _Old.
    EXPECT_EQ(itemGridTileElement(3, true), "itemSmall_3_Old");
}

TEST(ItemGridView, SceneOfTilesArrowsAndTexts) {
    runtime::ItemGrid grid({}, {}, 13);
    grid.tiles[0].item = 0;
    grid.tiles[0].picture = "Sprites/UI/Flag.PNG";
    // The first board becomes the tile's base storyboard, held at its time of 0.3; the others go
    // to the list of playing ones in the same order.
    grid.tiles[0].boards = {{"Show", 0.3f, 0.1f, false}, {"default", 0.02f, 0.05f, true}, {"pressed", 0.1f, 0.1f, true}};
    grid.tiles[1].item = 1;
    grid.tiles[1].picture = "abcd";
    grid.leftArrow = 0.25f;
    grid.rightArrow = 0.75f;
    grid.selectedText = " ";
    LayoutScene scene;
    // This value must be replaced by the grid's own 0.25, while the playing entry set next must
    // survive in front of the new ones.
    scene.opacities["Left_Arrow"] = 0.1f;
    scene.childPlaying["itemSmall_0"] = {{"earlier", 1.0f}};
    addItemGridScene(scene, grid);
    EXPECT_EQ(scene.childStoryboards.at("itemSmall_0"), "Show");
    EXPECT_FLOAT_EQ(scene.childTimes.at("itemSmall_0"), 0.3f);
    // Appended to what was there.
    ASSERT_EQ(scene.childPlaying.at("itemSmall_0").size(), 3u);
    EXPECT_EQ(scene.childPlaying.at("itemSmall_0")[1].name, "default");
    EXPECT_EQ(scene.childPlaying.at("itemSmall_0")[2].name, "pressed");
    // A picture path is put in lower case and its .png ending becomes .bpng; a name without that
    // ending passes through unchanged.
    EXPECT_EQ(scene.pictures.at("itemSmall_0/itemSmallPortrait"), "sprites/ui/flag.bpng");
    EXPECT_EQ(scene.pictures.at("itemSmall_1/itemSmallPortrait"), "abcd");
    // A slot without a picture hides its portrait, on the current page and on the old one alike.
    EXPECT_TRUE(scene.hidden.count("itemSmall_2/itemSmallPortrait"));
    EXPECT_TRUE(scene.hidden.count("itemSmall_0_Old/itemSmallPortrait"));
    // Never updated: no part opacities.
    EXPECT_FALSE(scene.opacities.count("itemSmall_2/itemSmallBG"));
    EXPECT_FLOAT_EQ(scene.opacities.at("Left_Arrow"), 0.25f);
    EXPECT_FLOAT_EQ(scene.opacities.at("Right_Arrow"), 0.75f);
    EXPECT_EQ(scene.texts.at("TEXT_ItemName").text, " ");
    EXPECT_EQ(scene.texts.at("TEXT_ItemName").align, Align::Centre);
    EXPECT_EQ(scene.texts.at("PageNumber").text, "");
    EXPECT_EQ(scene.texts.at("PageNumber").align, Align::Left);

    grid.setLooks();
    grid.items[1].locked = true;
    // Looks are worked out when setLooks runs, so the lock set after the first call shows only
    // because of this second one.
    grid.setLooks();
    LayoutScene looks;
    addItemGridScene(looks, grid);
    // Slot 2 holds no item, so its back is half opaque; slot 0 holds one and is at 1.
    EXPECT_FLOAT_EQ(looks.opacities.at("itemSmall_2/itemSmallBG"), 0.5f);
    EXPECT_FLOAT_EQ(looks.opacities.at("itemSmall_1/itemSmallIconLocked"), 1.0f);
    EXPECT_FLOAT_EQ(looks.opacities.at("itemSmall_0/itemSmallIconLocked"), 0.0f);
    EXPECT_FLOAT_EQ(looks.opacities.at("itemSmall_0/itemSmallBG"), 1.0f);
}

}  // namespace
}  // namespace vorel::frontend
