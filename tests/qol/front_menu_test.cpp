/*
 * Checks the extra bar below the save slots that opens the settings menu. Key presses go through
 * SlotPageEntry, which moves the focus between the slots and the bar and says which input the
 * front end must not see; clicks are mapped from the window to the bottom screen and tested
 * against the bar's box, shifted by its slide. FrontMenu joins both paths, opens the menu window
 * and draws the bar, as long as the slot page is not confirmed. The box, texts and slide come from
 * the game's own layout resources.
 */
#include "qol/draw/front_menu.hpp"

#include "tests/frontend/front_end_harness.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/layout_writer.hpp"
#include "tests/support/menu_ports.hpp"
#include "tests/support/qol_settings.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vorel::testsupport {
namespace {

using frontend::FrontEnd;
using frontend::Screen;
using frontend::testing::config;
using frontend::testing::FrontData;
using qol::SlotPageEntry;
using qol::StepResult;

// The steps run on one entry, so each row starts from the focus the row before it left. The first
// result flag means the input is kept from the front end, the second that the menu opens.
TEST(SlotPageEntry, DownFromTheLastSlotTakesTheFocusAndKeepsTheKeysItUses) {
    struct Step {
        SlotPageEntry::Keys keys;
        unsigned selected;
        bool onPage;
        StepResult result;
        bool focused;
    };
    // The keys are in the order up, down, A, touch.
    const SlotPageEntry::Keys down{false, true, false, false};
    const SlotPageEntry::Keys up{true, false, false, false};
    const SlotPageEntry::Keys a{false, false, true, false};
    const SlotPageEntry::Keys touch{false, true, false, true};
    const SlotPageEntry::Keys none{};
    const Step steps[] = {
        {down, 1, true, {false, false}, false},  // the front end moves its own selection
        {down, 2, true, {false, false}, true},   // the last of three: the bar takes the focus
        {down, 2, true, {true, false}, true},    // swallowed
        {a, 2, true, {true, true}, true},
        {none, 2, true, {true, false}, true},
        {up, 2, true, {true, false}, false},
        {down, 2, true, {false, false}, true},
        {touch, 2, true, {false, false}, false},
        {down, 2, true, {false, false}, true},
        {none, 2, false, {false, false}, false},
    };
    // Once focused, the bar keeps input even when no key is down, and opening the menu leaves the
    // focus in place. Up gives the focus back but is itself kept, or the front end would move its
    // selection too. A touch or leaving the page drops the focus and keeps nothing.
    SlotPageEntry entry;
    int i = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(entry.step(s.keys, 3, s.selected, s.onPage, 0.1f), s.result) << i;
        EXPECT_EQ(entry.focused, s.focused) << i;
        ++i;
    }
    // With no slots there is no last one to move down from, so the bar cannot take the focus.
    SlotPageEntry empty;
    EXPECT_EQ(empty.step(down, 0, 0, true, 0.1f), StepResult{});
    EXPECT_FALSE(empty.focused);
}

TEST(FrontBottomScreen, StackedScreensOrThePagePanelWithTheWidenedView) {
    ActiveSettingsReset reset;
    // Stacked, a 400 x 240 screen over a 320 x 240 one fits 800 x 960 at scale 2. The bottom one
    // is then 640 wide, centred at x = (800 - 640) / 2 = 80, and starts at y = 480.
    const qol::PageRect r = qol::frontBottomScreen(800, 960);
    EXPECT_FLOAT_EQ(r.x, 80);
    EXPECT_FLOAT_EQ(r.y, 480);
    EXPECT_FLOAT_EQ(r.w, 640);
    EXPECT_FLOAT_EQ(r.h, 480);
    EXPECT_FLOAT_EQ(r.scale, 2);
    const auto p = qol::frontBottomPoint(800, 960, 80 + 2 * 100, 480 + 2 * 50);
    ASSERT_TRUE(p);
    EXPECT_FLOAT_EQ((*p)[0], 100);
    EXPECT_FLOAT_EQ((*p)[1], 50);
    // One pixel left of the screen, then the first row below it (480 + 480), then a window without
    // a size.
    EXPECT_FALSE(qol::frontBottomPoint(800, 960, 79, 500));
    EXPECT_FALSE(qol::frontBottomPoint(800, 960, 300, 960));
    EXPECT_FALSE(qol::frontBottomPoint(0, 0, 0, 0));
    activateImproved();
    // The page now has the window to itself: the scale is min(800 / 320, 960 / 240) = 2.5, so
    // clicks must be mapped with this rectangle and no longer with the stacked one.
    const qol::FrontPanels panels = qol::frontPanels(800, 960, 400, 240);
    ASSERT_TRUE(panels.shown);
    const qol::PageRect page = qol::frontBottomScreen(800, 960);
    EXPECT_FLOAT_EQ(page.x, panels.page.x);
    EXPECT_FLOAT_EQ(page.y, panels.page.y);
    EXPECT_FLOAT_EQ(page.scale, panels.page.scale);
}

// The fixture's bar: the item's button picture (8, 8, 256 x 48) and the Button_ALL box
// (4, 4, 264 x 56), the item drawn at (81, 179) and clipped at the canvas' right edge.
TEST(FrontButton, BoxIsTheDrawnPartOfButtonAll) {
    FrontData data;
    const qol::Box box = qol::frontButtonBox(data.resources());
    EXPECT_FLOAT_EQ(box.x, 81 + 8);
    // The 256-pixel picture would end at 345; the canvas ends at 320, which leaves 231.
    EXPECT_FLOAT_EQ(box.w, 320 - (81 + 8));
    // The hint text, moved 4 pixels below the item's top, reaches above the button picture but
    // not above Button_ALL; the bottom is the picture's.
    EXPECT_GE(box.y, 179 + 4);
    EXPECT_LT(box.y, 179 + 8);
    EXPECT_FLOAT_EQ(box.y + box.h, 179 + 8 + 48);
    // The slide follows the fixture's linear TransitionOn of ListItem2, 300 to 0 in 0.5 s.
    EXPECT_FLOAT_EQ(qol::frontButtonSlide(data.resources(), 0.25f), 150);
    // The transition ended at 0.5 s, and its last value holds from then on.
    EXPECT_FLOAT_EQ(qol::frontButtonSlide(data.resources(), 1.0f), 0);
    // The bar is a slot item with its fields reused: the text for an empty slot carries the title,
    // the time field the hint, and the percentage is hidden.
    const auto scene = qol::frontButtonScene(data.resources(), 0.1f);
    EXPECT_EQ(scene.texts.at("ListItem3/Text_NoData").text, "PC Settings");
    EXPECT_EQ(scene.texts.at("ListItem3/Text_Time").text, "Select or click");
    EXPECT_EQ(scene.childTimes.at("ListItem3"), 0.1f);
    EXPECT_TRUE(scene.hidden.count("ListItem3/Text_Percent"));
}

// The slot item with only the named fields, as the fixture draws them.
Bytes slotItemWith(const std::vector<std::string>& names) {
    // The children share one box, because the callers only care which names are present.
    assets::UiLayout layout;
    std::vector<assets::UiElement> children;
    for (const std::string& name : names) children.push_back(uiElement(1, name, 4, 4, 200, 40));
    layout.root = uiElement(1, "Root", 0, 0, 272, 64, "", children);
    return layoutFile(layout);
}

TEST(FrontButton, MissingElementsNameTheFault) {
    struct Case {
        std::vector<std::string> names;
        std::string message;
    };
    // Each case leaves out one of the three required elements, and the message must name that one.
    const Case cases[] = {
        {{"Button", "Button_ALL"}, "settings menu: the slot page bar ListItem3 has no Text_Time"},
        {{"Text_Time", "Button_ALL"}, "settings menu: the slot page bar ListItem3 has no Button"},
        {{"Text_Time", "Button"}, "settings menu: the slot page bar ListItem3 has no Button_ALL"},
    };
    for (const Case& c : cases) {
        FrontData data(frontEndFixture().with("sprites/blend/savegameflow/slotitem.bxaml", slotItemWith(c.names)));
        EXPECT_EQ(errorText([&] { qol::frontButtonBox(data.resources()); }), c.message);
    }
}

// The member order matters: front is built from data's resources, so data has to be declared first
// and is destroyed after it.
struct FrontFixture {
    ActiveSettingsReset reset;
    FrontData data;
    FrontEnd front{data.resources(), nullptr, config(false)};

    FrontFixture() {
        // Sets the flow directly to a slot page at rest: the last of three slots is selected, so
        // one Down reaches the bar, and 5 seconds are well past the 0.5 s slide.
        front.flow.screen = Screen::Slot;
        front.flow.slotCount = 3;
        front.flow.slotRow = 2;
        front.flow.screenTime = 5;
    }
};

SDL_Event leftClick(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

TEST(FrontMenu, SteeringFocusesTheBarAndOpensTheMenuOnA) {
    FrontFixture f;
    qol::FrontMenu menu(f.data.resources(), qol::StoresPorts{});
    frontend::FrontInput input;
    input.buttons = 0x80;
    // Down (0x80) moves the focus but is passed on, as in the SlotPageEntry steps.
    EXPECT_FALSE(menu.steer(f.front, 0.1f, input));
    EXPECT_EQ(input.buttons, 0x80u);  // not consumed
    EXPECT_TRUE(f.front.extraEntryFocused);
    // With the bar focused, Down and 0x400 are removed from 0x482 and only 0x02 is left.
    input.buttons = 0x80 | 0x02 | 0x400;
    menu.steer(f.front, 0.1f, input);
    EXPECT_EQ(input.buttons, 0x02u);  // B stays for the front end
    input.buttons = 0x01;
    EXPECT_TRUE(menu.steer(f.front, 0.1f, input));
    EXPECT_TRUE(menu.isOpen());
    qol::UiMenuWindow* first = &menu.window();
    EXPECT_EQ(menu.menu(), &first->menu());
    // A confirmed slot page is already on its way out, so the menu may no longer open from it.
    f.front.flow.confirmed = true;
    EXPECT_FALSE(qol::opensMenu(f.front.flow));
}

TEST(FrontMenu, AClickOnTheMovedBarOpensTheMenu) {
    FrontFixture f;
    qol::FrontMenu menu(f.data.resources(), qol::StoresPorts{});
    // A 400x480 window stacks the screens at scale 1: the bottom screen starts at (40, 240).
    EXPECT_FALSE(menu.consume(leftClick(40 + 100, 240 + 100), 400, 480, f.front.flow));
    EXPECT_FALSE(menu.hasWindow());
    f.front.flow.screenTime = 0.25f;  // the bars are 150 pixels to the right
    // At rest the bar starts at x = 89 and (100, 200) would hit it; moved by 150 it starts at 239,
    // so this misses and x = 250 hits.
    EXPECT_FALSE(menu.consume(leftClick(40 + 100, 240 + 200), 400, 480, f.front.flow));
    f.front.flow.confirmed = true;
    EXPECT_FALSE(menu.consume(leftClick(40 + 250, 240 + 200), 400, 480, f.front.flow));
    f.front.flow.confirmed = false;
    EXPECT_TRUE(menu.consume(leftClick(40 + 250, 240 + 200), 400, 480, f.front.flow));
    EXPECT_TRUE(menu.isOpen());
}

TEST(FrontMenu, TheGamePageShowsTheLanguageNamesFromTheGameTexts) {
    FrontFixture f;
    qol::StoresPorts ports;
    ports.settingsPath = "unused-qol.cfg";
    ports.desktop = {1280, 720};
    // Language 6 is the one whose texts the fixture stores as uk, so the expected row value below
    // comes from that table.
    ports.makeGamePort = [] {
        auto port = std::make_unique<FakeGamePort>();
        port->lang = 6;
        return port;
    };
    qol::FrontMenu menu(f.data.resources(), std::move(ports));
    menu.open();
    ASSERT_TRUE(menu.isOpen());
    const auto rows = menu.menu()->screen().rows;
    EXPECT_EQ(rows[3].value, fixtureText("gametext", 0x363C0017, "uk"));
    EXPECT_EQ(menu.menu()->helpText(), "Volume of the sound effects. Default: 100");
}

TEST(FrontMenu, DrawsTheBarOnlyWhileTheSlotPageWaits) {
    FrontFixture f;
    qol::FrontMenu menu(f.data.resources(), qol::StoresPorts{});
    frontend::Canvas bottom(320, 240);
    menu.drawButton(bottom, f.front.flow);
    // Canvas pixels are four bytes each, row by row; alpha is left out of the comparison.
    auto at = [&](int x, int y) {
        const std::uint8_t* p = &bottom.pixels[(static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_NE(at(300, 230), (std::array<int, 3>{0, 0, 0}));
    // (85, 183) is the top left corner of Button_ALL, at 81 + 4 and 179 + 4. The picture starts at
    // x = 89, so this point stays black.
    EXPECT_EQ(at(85, 183), (std::array<int, 3>{0, 0, 0}));
    frontend::Canvas untouched(320, 240);
    f.front.flow.confirmed = true;
    menu.drawButton(untouched, f.front.flow);
    EXPECT_EQ(untouched.pixels, frontend::Canvas(320, 240).pixels);
}

}  // namespace
}  // namespace vorel::testsupport
