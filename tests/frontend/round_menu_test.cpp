/*
 * Runs a RoundMenu through whole sessions, feeding it time steps and inputs, then checks its
 * state, storyboards, texts, sounds and scene. In these cases update returns 1 when the current
 * item is chosen, -1 for back and 0 otherwise. A turn changes current at once, but the buttons
 * keep their old arrangement until the move storyboard has run, so a test has to step past that
 * 0.1 s before it looks at the slots again. Sounds pile up inside the menu until takeSounds
 * collects them.
 */
#include "frontend/round_menu.hpp"

#include "tests/support/layout_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vorel::frontend {
namespace {

using testsupport::linearTrack;
using testsupport::uiElement;

// Every storyboard a tenth of a second, the loop one second.
RoundMenuTimings quickTimings() { return {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 1.0f}; }
// Left, middle and right buttons as the tests tap them.
const std::array<MenuPoint, 3> kCentres{MenuPoint{80, 120}, MenuPoint{160, 120}, MenuPoint{240, 120}};

// Text and picture carry the index, so a test can tell from either which item it got. For n = 0
// the list is empty.
std::vector<RoundMenuItem> items(int n) {
    std::vector<RoundMenuItem> list;
    for (int i = 0; i < n; ++i) list.push_back({"item" + std::to_string(i), "P" + std::to_string(i) + ".PNG", true, false});
    return list;
}

// A menu that has run until Open.
RoundMenu openMenu(int n, int selected = 0) {
    RoundMenu menu(quickTimings(), kCentres);
    menu.create();
    menu.open("Sprites", items(n), selected);
    // Opening takes three of these steps with the quick timings; the limit of ten ends the loop if
    // the menu never opens, and the check below then reports it.
    for (int i = 0; i < 10 && menu.state != RoundMenuState::Open; ++i) menu.update(0.05f, {});
    EXPECT_EQ(menu.state, RoundMenuState::Open);
    // Drops the sounds of the opening, so that a test sees only those its own actions cause.
    menu.takeSounds();
    return menu;
}

// The result points into menu.playing, or is null if no storyboard has that name. Look it up again
// after each update instead of keeping it, since the list may have changed.
const RoundMenu::Playing* entry(const RoundMenu& menu, const std::string& name) {
    for (const auto& p : menu.playing) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

TEST(RoundMenu, TimingsAndCentresFromTheLayout) {
    assets::UiLayout layout;
    layout.root = uiElement(1, "Root", 10, 5, 320, 240, "",
                            {uiElement(1, "Ring", 20, 30, 200, 100, "",
                                       {uiElement(2, "Button_2", 4, 6, 40, 20, "b.png"),
                                        uiElement(2, "Button_3", 100, 0, 60, 60, "b.png")})});
    assets::UiTrack repeated = linearTrack("Ring", 6, 0, 1);
    repeated.duration = 0.5f;
    repeated.repeat = 3;
    assets::UiTrack plain = linearTrack("Ring", 6, 0, 1);
    plain.duration = 0.25f;
    assets::UiTrack negative = linearTrack("Ring", 6, 0, 1);
    negative.duration = 2.0f;
    negative.repeat = -1;
    // The longest track of Loop counts with its repeats: 0.5 x 3 = 1.5 against 0.25. Left_Move
    // occurs twice, and the second one, at 2.0 x -1 = -2, must not disturb the 0.25 of the first.
    // TransitionOn has no tracks and Right_Move is absent, so both give 0.
    layout.storyboards = {{"Loop", {plain, repeated}}, {"Left_Move", {plain}}, {"Left_Move", {negative}},
                          {"TransitionOn", {}}};
    const RoundMenuTimings t = roundMenuTimings(layout);
    EXPECT_FLOAT_EQ(t.loop, 1.5f);
    EXPECT_FLOAT_EQ(t.leftMove, 0.25f);  // a negative repeat product never wins over 0
    EXPECT_FLOAT_EQ(t.transitionOn, 0.0f);
    EXPECT_FLOAT_EQ(t.rightMove, 0.0f);

    const auto centres = roundMenuButtonCentres(layout);
    // Root (10, 5) + Ring (20, 30) + own offset + half the size.
    EXPECT_FLOAT_EQ(centres[0][0], 10 + 20 + 4 + 20);
    EXPECT_FLOAT_EQ(centres[0][1], 5 + 30 + 6 + 10);
    EXPECT_FLOAT_EQ(centres[1][0], 10 + 20 + 100 + 30);
    EXPECT_FLOAT_EQ(centres[1][1], 5 + 30 + 0 + 30);
    EXPECT_FLOAT_EQ(centres[2][0], 0.0f);  // Button_4 is missing
    EXPECT_FLOAT_EQ(centres[2][1], 0.0f);
}

TEST(RoundMenu, OpensThroughItsStoryboards) {
    RoundMenu menu(quickTimings(), kCentres);
    menu.create();
    ASSERT_NE(entry(menu, "TransitionOn"), nullptr);
    EXPECT_FLOAT_EQ(entry(menu, "TransitionOn")->time, 0.1f);  // shown at its end
    menu.open("Sprites", items(4), 7);
    EXPECT_EQ(menu.current, 0);  // a selection outside the items starts at 0
    EXPECT_EQ(menu.state, RoundMenuState::Opening);
    menu.update(0.05f, {});
    ASSERT_NE(entry(menu, "TransitionOn_Round"), nullptr);
    EXPECT_EQ(menu.state, RoundMenuState::Opening);
    menu.update(0.05f, {});
    menu.update(0.05f, {});
    EXPECT_EQ(menu.state, RoundMenuState::Open);
    ASSERT_NE(entry(menu, "Loop"), nullptr);
    EXPECT_TRUE(entry(menu, "Loop")->loop);
    // The loop wraps.
    for (int i = 0; i < 30; ++i) menu.update(0.05f, {});
    // Thirty steps of 0.05 s make 1.5 s, so a time that did not wrap at 1.0 s would be past the
    // end here.
    EXPECT_LT(entry(menu, "Loop")->time, 1.0f);
}

TEST(RoundMenu, PadTurnsTheRing) {
    struct Case {
        int from;
        bool left;
        bool right;
        int to;
        const char* board;
    };
    // The first two cases cross the ends of the four items, 3 to 0 and 0 to 3. The third presses
    // both directions and expects right to win. Going to the next item plays Left_Move, going back
    // plays Right_Move.
    for (const Case c : {Case{3, false, true, 0, "Left_Move"}, Case{0, true, false, 3, "Right_Move"},
                         Case{1, true, true, 2, "Left_Move"}}) {
        RoundMenu menu = openMenu(4, c.from);
        RoundMenuInput in;
        in.left = c.left;
        in.right = c.right;
        EXPECT_EQ(menu.update(0.01f, in), 0);
        EXPECT_EQ(menu.current, c.to);
        EXPECT_EQ(menu.takeSounds(), std::vector<int>{18});
        ASSERT_NE(entry(menu, c.board), nullptr) << c.board;
        EXPECT_EQ(menu.playing.back().name, c.board);
        EXPECT_EQ(menu.currentText, "item" + std::to_string(c.to));
        EXPECT_EQ(menu.previousText, "item" + std::to_string(c.from));
        // The buttons keep the old arrangement until the turn ends.
        EXPECT_EQ(menu.itemAt(2), c.from);
        // Five steps make 0.25 s, enough to finish the 0.1 s move; only then does the middle slot,
        // 2, show the new item.
        for (int i = 0; i < 5; ++i) menu.update(0.05f, {});
        EXPECT_EQ(menu.moving, 0);
        EXPECT_EQ(menu.itemAt(2), c.to);
    }
}

// A touch held for `frames` updates at the point, then released.
int tap(RoundMenu& menu, float x, float y, int frames, bool selectOnRelease = false) {
    RoundMenuInput in;
    in.touch = {true, x, y};
    // A held touch must return 0 each time, because the tap is decided on release; the value of
    // the release update is the result.
    for (int i = 0; i < frames; ++i) EXPECT_EQ(menu.update(0.01f, in), 0);
    RoundMenuInput up;
    up.select = selectOnRelease;
    return menu.update(0.01f, up);
}

TEST(RoundMenu, TapsOnTheButtons) {
    {
        RoundMenu menu = openMenu(4, 1);
        // Nine held updates still count as a tap, while ten in the next block do not. A result of
        // 1 with current unchanged means the middle item was chosen.
        EXPECT_EQ(tap(menu, 160, 120, 9), 1);
        EXPECT_EQ(menu.current, 1);
    }
    {
        RoundMenu menu = openMenu(4, 1);
        EXPECT_EQ(tap(menu, 160, 120, 10), 0);
    }
    {
        // 32 pixels away still counts; a little more does not.
        RoundMenu menu = openMenu(4, 1);
        EXPECT_EQ(tap(menu, 160, 152, 1), 1);
        RoundMenu far = openMenu(4, 1);
        EXPECT_EQ(tap(far, 160, 152.5f, 1), 0);
        EXPECT_EQ(far.current, 1);
    }
    {
        RoundMenu menu = openMenu(4, 1);
        // Both touches land a few pixels off their button's centre and turn the ring to that side.
        // The steps in between let the first move end before the second tap.
        tap(menu, 245, 118, 3);
        EXPECT_EQ(menu.current, 2);
        for (int i = 0; i < 5; ++i) menu.update(0.05f, {});
        tap(menu, 75, 122, 3);
        EXPECT_EQ(menu.current, 1);
    }
    {
        // Select pressed with the release blocks the tap; select alone chooses.
        RoundMenu menu = openMenu(4, 1);
        // This release is on the right button, which by itself would turn to item 2. Staying at 1
        // with a result of 1 shows that select took precedence.
        EXPECT_EQ(tap(menu, 240, 120, 3, true), 1);
        EXPECT_EQ(menu.current, 1);
    }
}

TEST(RoundMenu, SwipesTurnOncePerSixteenUpdates) {
    RoundMenu menu = openMenu(5, 2);
    RoundMenuInput in;
    int turns = 0;
    int lastDirection = 0;
    // The finger moves 8 pixels right per update: 40 pixels over five updates.
    for (int i = 0; i < 40; ++i) {
        // Row 200 is 80 pixels below the buttons, so the touch never lands on one. Sixteen updates
        // of 0.01 s last longer than the 0.1 s move, so each turn is over before the next swipe is
        // due.
        in.touch = {true, 40.0f + 8.0f * static_cast<float>(i), 200};
        const int before = menu.current;
        menu.update(0.01f, in);
        if (menu.current != before) {
            ++turns;
            // The modulo handles the ring's end: 2 to 1 gives (1 - 2 + 5) % 5 = 4 and 0 to 4 gives
            // 9 % 5 = 4, both one step back, while a step forward gives 1.
            lastDirection = (menu.current - before + 5) % 5 == 4 ? -1 : 1;
            if (turns == 1) {
                EXPECT_EQ(menu.touchFrames, 6u);
            }
        }
    }
    EXPECT_EQ(lastDirection, -1);  // a finger moving right turns the ring back
    // Swipes at 5, 21 and 37 touch updates.
    EXPECT_EQ(turns, 3);
    // A release after a swipe is no tap.
    EXPECT_EQ(menu.update(0.01f, {}), 0);
}

TEST(RoundMenu, ClosingAndTheSounds) {
    {
        RoundMenu menu = openMenu(3);
        menu.close(false);
        EXPECT_EQ(menu.takeSounds(), std::vector<int>{17});
        EXPECT_NE(entry(menu, "TransitionOff_Round"), nullptr);
        EXPECT_EQ(entry(menu, "TransitionOff"), nullptr);
        // The loop's entry stays in the list when the menu closes and is only stopped, so the flag
        // is checked and not its absence.
        EXPECT_FALSE(entry(menu, "Loop")->running);
        for (int i = 0; i < 3; ++i) menu.update(0.05f, {});
        EXPECT_EQ(menu.state, RoundMenuState::Closed);
    }
    {
        RoundMenu menu = openMenu(3);
        menu.close(true);
        EXPECT_NE(entry(menu, "TransitionOff"), nullptr);
    }
    {
        RoundMenu menu(quickTimings(), kCentres);
        menu.create();
        menu.close(false);
        EXPECT_TRUE(menu.takeSounds().empty());
        menu.update(0.01f, {});
        EXPECT_EQ(menu.state, RoundMenuState::Closed);
    }
}

TEST(RoundMenu, WithoutItemsNothingTurnsButSelectChooses) {
    RoundMenu menu = openMenu(0);
    // An empty ring has nothing to turn to, so there is no sound and the middle slot reads -1.
    // Choosing still returns 1, so a caller must check for an empty list before it uses current as
    // an index.
    RoundMenuInput right;
    right.right = true;
    EXPECT_EQ(menu.update(0.01f, right), 0);
    EXPECT_TRUE(menu.takeSounds().empty());
    EXPECT_EQ(menu.itemAt(2), -1);
    RoundMenuInput select;
    select.select = true;
    EXPECT_EQ(menu.update(0.01f, select), 1);
    EXPECT_EQ(tap(menu, 160, 120, 2), 1);
    RoundMenuInput back;
    back.back = true;
    EXPECT_EQ(menu.update(0.01f, back), -1);
}

TEST(RoundMenu, SceneOfTheButtonsAndTexts) {
    RoundMenu menu = openMenu(5, 0);
    menu.items[1].isNew = true;
    menu.items[4].picture.clear();
    menu.title = "Title";
    menu.subtitle = "Sub";
    const LayoutScene scene = menu.scene();
    EXPECT_EQ(scene.storyboard, menu.playing.front().name);
    EXPECT_EQ(scene.playing.size(), menu.playing.size() - 1);
    EXPECT_TRUE(scene.hidden.count("backButton") && scene.hidden.count("selectButton"));
    // Slots show current - 2 .. current + 2: items 3, 4, 0, 1, 2.
    EXPECT_EQ(scene.pictures.at("Button_1_Image"), "sprites/p3.bpng");
    EXPECT_TRUE(scene.hidden.count("Button_2_Image"));  // item 4 without picture
    EXPECT_EQ(scene.pictures.at("Button_3_Image"), "sprites/p0.bpng");
    // Item 1 is in slot 3, and slots count from 0 but buttons from 1, so its mark belongs to
    // Button_4.
    EXPECT_FALSE(scene.hidden.count("Button_4_New"));
    EXPECT_TRUE(scene.hidden.count("Button_3_New"));
    EXPECT_EQ(scene.texts.at("TEXT_Title").text, "Title");
    EXPECT_EQ(scene.texts.at("TEXT_Subtitle").text, "Sub");
    EXPECT_EQ(scene.texts.at("TEXT_Icon").text, "item0");
    EXPECT_EQ(scene.texts.at("TEXT_Icon").align, Align::Centre);
    EXPECT_EQ(scene.texts.at("TEXT_Icon_In").text, "item0");

    // Two items repeat around the ring.
    RoundMenu two = openMenu(2, 1);
    // Slot i holds item current - 2 + i, wrapped to the item count. With current 1 and two items,
    // slot 0 is -1, which wraps to 1.
    const std::vector<int> shown{two.itemAt(0), two.itemAt(1), two.itemAt(2), two.itemAt(3), two.itemAt(4)};
    EXPECT_EQ(shown, (std::vector<int>{1, 0, 1, 0, 1}));
}

TEST(RoundMenu, PicturePaths) {
    // Paths are lower-cased, and a .png ending becomes .bpng only when a name stands before it;
    // other endings stay as they are.
    EXPECT_EQ(menuPicturePath("Sprites/UI/Flag.PNG"), "sprites/ui/flag.bpng");
    EXPECT_EQ(menuPicturePath(".PNG"), ".png");
    EXPECT_EQ(menuPicturePath("A.TGA"), "a.tga");
}

TEST(RoundMenu, SetItemTextIgnoresBadIndexes) {
    RoundMenu menu = openMenu(3, 1);
    // The indexes -1 and 3 lie just outside the three items. Changing the current item also
    // refreshes currentText, while previousText keeps the older text.
    menu.setItemText(-1, "x");
    menu.setItemText(3, "x");
    menu.setItemText(1, "new");
    EXPECT_EQ(menu.currentText, "new");
    EXPECT_EQ(menu.previousText, "item1");
}

}  // namespace
}  // namespace vorel::frontend
