/*
 * Checks the path and position arithmetic for layouts without drawing anything. The path tests
 * turn the names written in a layout into archive paths. The box tests add up corners from the
 * root down: layoutChildBox looks at direct children and takes storyboards into account, while
 * layoutElementBox ignores storyboards but can follow a path into nested layouts. A name that is
 * not found gives an empty result, whereas a layout file that is not in the archive gives an
 * error.
 */
#include "frontend/layout_geometry.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/layout_writer.hpp"
#include "tests/support/ui_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorel::frontend {
namespace {

using testsupport::errorText;
using testsupport::uiElement;

TEST(LayoutPaths, FolderPictureAndNestedLayout) {
    struct Case {
        std::string layout, picture, want;
    };
    // The picture name is put in lower case, its backslashes become slashes, and a final .png or
    // .tga gains a b. Other endings stay as they are, and so does a name with no dot. Only the
    // last ending counts: x.png.tga becomes x.png.btga.
    const Case pictures[] = {
        {"sprites/blend/ui_frontend/shortcuts.bxaml", "Buttons\\A.PNG", "sprites/blend/ui_frontend/buttons/a.bpng"},
        {"ui/hud.bxaml", "Bar.tga", "ui/bar.btga"},
        {"ui/hud.bxaml", "Bar.dds", "ui/bar.dds"},
        {"ui/hud.bxaml", "png", "ui/png"},
        {"ui/hud.bxaml", "x.png.tga", "ui/x.png.btga"},
        {"hud.bxaml", "Icon.png", "icon.bpng"},
        {"UI/Hud.bxaml", "I.png", "UI/i.bpng"},  // the layout's own folder is kept as given
    };
    for (const Case& c : pictures) EXPECT_EQ(layoutTexturePath(c.layout, c.picture), c.want) << c.picture;

    EXPECT_EQ(layoutFolder("sprites/blend/ui_frontend/shortcuts.bxaml"), "sprites/blend/ui_frontend/");
    EXPECT_EQ(layoutFolder("shortcuts.bxaml"), "");
    // The folder keeps its closing slash, so a file name can be appended to it directly.
    EXPECT_EQ(layoutFolder("a/"), "a/");
    EXPECT_EQ(nestedLayoutPath("ui/menu/main.bxaml", "Heart_Icon"), "ui/menu/heart_icon.bxaml");
    EXPECT_EQ(nestedLayoutPath("main.bxaml", "Sub"), "sub.bxaml");
}

TEST(LayoutElements, FirstOfTheNameDepthFirst) {
    assets::UiElement root = uiElement(1, "Root", 0, 0, 400, 240);
    assets::UiElement panel = uiElement(2, "Panel", 1, 0, 10, 10);
    // The two Labels differ in x, 2 here and 3 in the later sibling, but the check below compares
    // addresses, so a copy of the right element would fail too.
    panel.children.push_back(uiElement(2, "Label", 2, 0, 10, 10));
    root.children.push_back(panel);
    root.children.push_back(uiElement(2, "Label", 3, 0, 10, 10));

    EXPECT_EQ(findLayoutElement(root, "Root"), &root);
    const assets::UiElement* label = findLayoutElement(root, "Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label, &root.children[0].children[0]);  // inside the first child, before the later sibling
    // Names are matched with their case, unlike file names, which are put in lower case.
    EXPECT_EQ(findLayoutElement(root, "label"), nullptr);
    EXPECT_EQ(findLayoutElement(root, "Missing"), nullptr);
}

TEST(LayoutBoxes, ChildBoxWithStoryboards) {
    assets::UiLayout layout;
    assets::UiElement child = uiElement(2, "Panel", 10, 20, 100, 40, "", {uiElement(1, "Deep", 1, 1, 5, 5)});
    // Scaling moves the corner but is not applied to the reported size: the box stays 100 x 40 in
    // both checks below.
    child.scaleX = 0.5f;
    child.scaleY = 1.0f;
    child.originX = 0.5f;
    child.originY = 0.5f;
    layout.root = uiElement(1, "Root", 3, 4, 400, 240, "", {uiElement(1, "First", 0, 0, 1, 1), child});
    // At 0.5 seconds the first track gives 4 and the second gives 2, halfway between 1 and 3.
    layout.storyboards = {{"Move", {testsupport::linearTrack("Panel", 1, 0, 8), testsupport::linearTrack("Panel", 4, 1, 3)}}};

    // Scale 0.5 about the middle of 100 pixels moves the corner right by 25.
    EXPECT_EQ(layoutChildBox(layout, {}, "Panel"), (LayoutBox{3 + 10 + 25, 4 + 20, 100, 40}));
    // Move at 0.5 s: x + 4, and scale y 2 about the middle of 40 moves the top up by 20.
    EXPECT_EQ(layoutChildBox(layout, {{"Move", 0.5f}}, "Panel"), (LayoutBox{3 + 10 + 25 + 4, 4 + 20 - 20, 100, 40}));
    EXPECT_EQ(layoutChildBox(layout, {}, "Deep"), std::nullopt);  // a grandchild
    EXPECT_EQ(layoutChildBox(layout, {}, "Root"), std::nullopt);
    // A storyboard name that the layout does not have is passed over, and the plain box comes
    // back.
    EXPECT_EQ(layoutChildBox(layout, {{"Nothing", 1}}, "First"), (LayoutBox{3, 4, 1, 1}));
}

class NestedBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        assets::UiLayout main;
        // Root's offset of (1, 2) shows up once for each time this layout is entered, which makes
        // the repeated nesting countable.
        main.root =
            uiElement(1, "Root", 1, 2, 400, 240, "",
                    {uiElement(1, "Box", 10, 20, 50, 50, "", {uiElement(2, "Label", 3, 4, 30, 8, "l.png")}),
                     uiElement(3, "Card", 100, 50, 80, 60, "Card"), uiElement(3, "Loop", 0, 0, 10, 10, "Main")});
        assets::UiLayout card;
        card.root = uiElement(1, "CardRoot", 5, 6, 80, 60, "", {uiElement(1, "Title", 7, 8, 60, 12)});
        main.storyboards = {{"Away", {testsupport::linearTrack("Label", 1, 500, 500)}}};  // ignored by the search
        archive.add("ui/main.bxaml", testsupport::layoutFile(main)).add("ui/card.bxaml", testsupport::layoutFile(card));
        resources = std::make_unique<Resources>(archive.open());
    }
    testsupport::UiArchive archive;
    std::unique_ptr<Resources> resources;
};

TEST_F(NestedBoxes, ElementBoxFollowsPathsThroughNestedLayouts) {
    struct Case {
        const char* what;
        std::string path;
        std::optional<LayoutBox> box;
    };
    // A slash is followed only through an element that refers to a layout, and the rest of the
    // path is then looked up there. In the Loop case the main layout is entered four times, so
    // Root's offset counts four times: x is 4 * 1 + 10 = 14 and y is 4 * 2 + 20 = 28.
    const Case cases[] = {
        {"the root", "Root", LayoutBox{1, 2, 400, 240}},
        {"a name at any depth", "Label", LayoutBox{1 + 10 + 3, 2 + 20 + 4, 30, 8}},
        {"a reference element", "Card", LayoutBox{101, 52, 80, 60}},
        {"into the nested layout", "Card/Title", LayoutBox{1 + 100 + 5 + 7, 2 + 50 + 6 + 8, 60, 12}},
        {"the nested root by its name", "Card/CardRoot", LayoutBox{106, 58, 80, 60}},
        {"a box does not lead further", "Box/Label", std::nullopt},
        {"a name inside the nested layout alone", "Title", std::nullopt},
        {"an unknown name", "Nope", std::nullopt},
        {"an unknown name in the nested layout", "Card/Nope", std::nullopt},
        {"an empty path", "", std::nullopt},
        // Main refers to itself: each step uses up a name, so the search ends.
        {"a layout that refers to itself", "Loop/Loop/Loop/Box",
         LayoutBox{1 + 1 + 1 + 1 + 10, 2 + 2 + 2 + 2 + 20, 50, 50}},
    };
    for (const Case& c : cases) EXPECT_EQ(layoutElementBox(*resources, "ui/main.bxaml", c.path), c.box) << c.what;
    EXPECT_EQ(errorText([&] { layoutElementBox(*resources, "ui/none.bxaml", "Root"); }),
              "not in archive: ui/none.bxaml");
}

TEST(LayoutBoxesMissing, AMissingNestedLayoutIsAnError) {
    assets::UiLayout main;
    main.root = uiElement(1, "Root", 0, 0, 10, 10, "", {uiElement(3, "Ref", 0, 0, 1, 1, "Gone")});
    testsupport::UiArchive archive;
    archive.add("ui/main.bxaml", testsupport::layoutFile(main));
    Resources resources(archive.open());
    // A path that ends on the reference takes the box from the outer layout, so the nested file is
    // not needed yet.
    EXPECT_EQ(layoutElementBox(resources, "ui/main.bxaml", "Ref"), (LayoutBox{0, 0, 1, 1}));
    // One more name forces the nested file to be opened, and its absence is reported as an error
    // and not as an empty result.
    EXPECT_EQ(errorText([&] { layoutElementBox(resources, "ui/main.bxaml", "Ref/X"); }),
              "not in archive: ui/gone.bxaml");
}

}  // namespace
}  // namespace vorel::frontend
