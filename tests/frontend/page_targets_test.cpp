/*
 * Checks the boxes that front end pages offer as targets on the bottom screen: list items, and
 * buttons that carry a bit mask. The first tests call the target functions for single pages with a
 * fixture's layouts and compare positions, also while items slide in. One test draws the slot page
 * and looks for the item's colour inside its target, which ties the boxes to the picture. The last
 * drives a whole FrontEnd by script and checks which targets each screen gives.
 */
#include "frontend/page_targets.hpp"

#include "frontend/front_script.hpp"
#include "tests/frontend/front_end_harness.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/layout_writer.hpp"

#include <gtest/gtest.h>

#include <array>

namespace vorel::frontend {
namespace {

using testing::config;
using testing::FrontData;
using testsupport::errorText;

using Box = std::array<float, 4>;

Box boxOf(const TargetBox& b) { return {b.x, b.y, b.width, b.height}; }
// The mask is dropped here, so tests that care about it compare the buttons member separately.
Box boxOf(const ButtonTarget& b) { return {b.x, b.y, b.width, b.height}; }

// The fixture's boxes on the bottom screen: the shortcuts layout lies at (-80, -16) and its
// buttons' "Button" at their origin; the alert icons sit inside their option boxes; each slot
// item's "Button" lies 8 pixels into the item.
constexpr Box kSelect{220, 206, 100, 30};
constexpr Box kExtra{110, 206, 100, 30};
constexpr Box kIcon1{116, 188, 32, 32};
constexpr Box kIcon2{172, 188, 32, 32};
// The items themselves start at (24, 48) and (24, 124), so 8 pixels further in gives (32, 56) and
// (32, 132).
constexpr Box kItem1{32, 56, 256, 48};
constexpr Box kItem2{32, 132, 256, 48};

TEST(PageTargets, LanguageListRowsAreFullWidthBands) {
    FrontData data;
    const PageTargets targets = languageListTargets(data.resources(), 9);
    ASSERT_EQ(targets.items.size(), 9u);
    // Row i starts at y 8 + 24 * i, so the ninth covers 200 to 223. That overlaps the select
    // button, which starts at y 206, so the two targets share some pixels.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(boxOf(targets.items[i]), (Box{0, 8.0f + 24 * i, 320, 24})) << i;
    EXPECT_EQ(boxOf(targets.items[8]), (Box{0, 200, 320, 24}));
    ASSERT_EQ(targets.buttons.size(), 1u);
    EXPECT_EQ(boxOf(targets.buttons[0]), kSelect);
    EXPECT_EQ(targets.buttons[0].buttons, 0x1u);
}

TEST(PageTargets, AlertOptionsBecomeButtons) {
    FrontData data;
    struct Case {
        std::vector<PageButton> options;
        std::vector<std::pair<Box, std::uint32_t>> buttons;
    };
    // Code 0 gives mask 0x1, and the other codes tried, 1 and 7, give 0x2. The icon box depends on
    // the option's place in the list and not on its code. There are only two boxes, so a third
    // option gets no button.
    const Case cases[] = {
        {{}, {}},
        {{{"no", 1}}, {{kIcon1, 0x2}}},
        {{{"yes", 0}}, {{kIcon1, 0x1}}},
        {{{"yes", 0}, {"no", 7}}, {{kIcon1, 0x1}, {kIcon2, 0x2}}},
        {{{"yes", 0}, {"no", 1}, {"maybe", 0}}, {{kIcon1, 0x1}, {kIcon2, 0x2}}},
    };
    for (const Case& c : cases) {
        AlertPage page;
        page.options = c.options;
        const PageTargets targets = alertPageTargets(data.resources(), page);
        EXPECT_TRUE(targets.items.empty());
        ASSERT_EQ(targets.buttons.size(), c.buttons.size()) << c.options.size();
        for (std::size_t k = 0; k < c.buttons.size(); ++k) {
            EXPECT_EQ(boxOf(targets.buttons[k]), c.buttons[k].first);
            EXPECT_EQ(targets.buttons[k].buttons, c.buttons[k].second);
        }
    }
}

TEST(PageTargets, SlotItemsFollowTheSlideIn) {
    FrontData data;
    // "TransitionOn" moves item 1 from x -300 and item 2 from x +300 to rest in 0.5 s.
    struct Case {
        float time;
        float slide;
    };
    // The slide is linear: at 0.25 s, half of the 0.5 s, 150 of the 300 pixels are left. After the
    // end the items stay at rest, as at 3 s.
    const Case cases[] = {{0, 300}, {0.25f, 150}, {0.5f, 0}, {3, 0}};
    for (const Case& c : cases) {
        const PageTargets targets = slotPageTargets(data.resources(), 2, false, c.time);
        ASSERT_EQ(targets.items.size(), 2u);
        // Item 1 comes from the left and item 2 from the right, hence the opposite signs. At time
        // 0 item 1 starts at 32 - 300 = -268 and ends at -12, fully off screen.
        EXPECT_EQ(boxOf(targets.items[0]), (Box{kItem1[0] - c.slide, kItem1[1], kItem1[2], kItem1[3]})) << c.time;
        EXPECT_EQ(boxOf(targets.items[1]), (Box{kItem2[0] + c.slide, kItem2[1], kItem2[2], kItem2[3]})) << c.time;
        ASSERT_EQ(targets.buttons.size(), 1u);
        EXPECT_EQ(boxOf(targets.buttons[0]), kSelect);
    }
    // Without rows there are no items, but the buttons remain. The flag adds a second button with
    // mask 0x800.
    const PageTargets none = slotPageTargets(data.resources(), 0, true, 0);
    EXPECT_TRUE(none.items.empty());
    ASSERT_EQ(none.buttons.size(), 2u);
    EXPECT_EQ(boxOf(none.buttons[1]), kExtra);
    EXPECT_EQ(none.buttons[1].buttons, 0x800u);
    // The layout has two list items, so asking for five still gives two.
    EXPECT_EQ(slotPageTargets(data.resources(), 5, false, 1).items.size(), 2u);
}

TEST(PageTargets, ItemsLieWhereTheSlotPageDrawsItsItems) {
    FrontData data;
    using namespace testsupport::frontcolour;
    for (float time : {0.1f, 0.3f, 0.45f, 1.0f}) {
        Canvas canvas(320, 240);
        // The only row is selected with its highlight at 0.267 and no slot is chosen (-1), so the
        // item is drawn in its full colour and can be compared exactly.
        drawSlotPage(canvas, data.resources(), "info", "ok", "", {{1, "none", false, "", "", ""}}, 0, time, 0.267f, -1);
        const PageTargets targets = slotPageTargets(data.resources(), 1, false, time);
        const TargetBox& item = targets.items[0];
        // Two probes, just inside the top left and the bottom right corner, catch a box that is
        // shifted or has the wrong size.
        for (const auto& [dx, dy] : {std::pair{2.0f, 2.0f}, {item.width - 3, item.height - 3}}) {
            const int x = static_cast<int>(item.x + dx);
            const int y = static_cast<int>(item.y + dy);
            // A sliding item may lie partly off screen. At 0.1 s it starts at x -208, so only the
            // right probe at x 45 can be read. The slide is horizontal, so y needs no such check.
            if (x < 0 || x >= 320) continue;
            const std::uint8_t* p = &canvas.pixels[(static_cast<std::size_t>(y) * 320 + x) * 4];
            EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}),
                      (std::array<int, 3>{kSlotButton.r, kSlotButton.g, kSlotButton.b}))
                << time << " at " << x << "," << y;
        }
    }
}

TEST(PageTargets, MissingElementsAreNamed) {
    // This layout has a root and nothing else. The list item is looked up only when there is a row
    // for it, so one row throws and zero rows do not.
    FrontData data(testsupport::frontEndFixture().with(
        "sprites/blend/savegameflow/page_selectslot.bxaml",
        testsupport::layoutFile({testsupport::uiElement(1, "Root", 0, 0, 320, 240), {}})));
    EXPECT_EQ(errorText([&] { slotPageTargets(data.resources(), 1, false, 0); }),
              "front end page targets: sprites/blend/savegameflow/page_selectslot.bxaml has no element ListItem1");
    EXPECT_TRUE(slotPageTargets(data.resources(), 0, false, 0).items.empty());

    // A layout that is missing altogether gives the archive's own message, without the prefix of
    // the page targets.
    FrontData noShortcuts(testsupport::frontEndFixture().without("sprites/blend/ui_frontend/shortcuts.bxaml"));
    EXPECT_EQ(errorText([&] { languageListTargets(noShortcuts.resources(), 9); }),
              "not in archive: sprites/blend/ui_frontend/shortcuts.bxaml");
}

TEST(FrontEndTargets, EachScreenOffersItsPage) {
    FrontData data;
    // The first slot is empty and the second holds a game, which decides below when the extra
    // button appears.
    FrontEnd front(data.resources(), nullptr, config(true, {{false, "", "", 0}, {true, "00:01", "0.1%", 0}}));
    EXPECT_TRUE(front.targets().buttons.empty()) << "boot";
    runScript(front, "until language", {});
    EXPECT_TRUE(front.targets().items.empty()) << "swallowed updates offer nothing";
    runScript(front, "run 0.1", {});
    EXPECT_EQ(front.targets().items.size(), 9u);
    // A on a language opens a question with two answers, masks 0x1 and 0x2.
    runScript(front, "press A", {});
    PageTargets prompt = front.targets();
    ASSERT_EQ(prompt.buttons.size(), 2u);
    EXPECT_EQ(prompt.buttons[0].buttons, 0x1u);
    EXPECT_EQ(prompt.buttons[1].buttons, 0x2u);
    runScript(front, "press A; press A; press A", {});
    ASSERT_EQ(front.flow.screen, Screen::Autosave);
    ASSERT_EQ(front.targets().buttons.size(), 1u);
    runScript(front, "press A; until slot; run 0.2", {});
    PageTargets slot = front.targets();
    EXPECT_EQ(slot.items.size(), 2u);
    EXPECT_EQ(slot.buttons.size(), 1u) << "row 0 holds no game: no extra button";
    // After 0.2 s the items may still be sliding, so the expected box is computed from the flow's
    // own screen time instead of the rest position.
    EXPECT_EQ(boxOf(slot.items[0]), boxOf(slotPageTargets(data.resources(), 2, false, front.flow.screenTime).items[0]));
    // Down moves to the second row, which holds a game, and the 0x800 button joins the select
    // button.
    runScript(front, "press DOWN", {});
    slot = front.targets();
    ASSERT_EQ(slot.buttons.size(), 2u);
    EXPECT_EQ(slot.buttons[1].buttons, 0x800u);
    // Once a slot is chosen the screen takes no more input through targets, so both lists are
    // empty.
    runScript(front, "press A", {});
    EXPECT_TRUE(front.targets().items.empty());
    EXPECT_TRUE(front.targets().buttons.empty());
}

}  // namespace
}  // namespace vorel::frontend
