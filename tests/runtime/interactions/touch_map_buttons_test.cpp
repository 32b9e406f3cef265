/*
 * Checks the touch-driven map screen: how a touch becomes a phase, the fixed button and level
 * tables, and the MapButtons state behind taps, the characters panel and the fast travel map. Each
 * update takes one input and returns the events it raised in order, each a kind and an argument;
 * kind 0 carries a sound number. The helpers build on each other: setup places the buttons, touch
 * makes the input for one update, and tap plays a whole press and release and gathers the events.
 * Tests compare those events and read the public fields, often relying on state left by the step
 * before.
 */
#include "runtime/interactions/touch_map_buttons.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vorel::runtime {
namespace {

// Covers all four phases with and without a touch. Pressed and released each last one update, and
// a touch arriving right after a release counts as a new press.
TEST(TouchPhaseTest, EveryPreviousPhaseWithAndWithoutATouch) {
    struct Case {
        TouchPhase previous;
        bool touching;
        TouchPhase next;
    };
    const Case cases[] = {
        {TouchPhase::none, true, TouchPhase::pressed},      {TouchPhase::pressed, true, TouchPhase::held},
        {TouchPhase::held, true, TouchPhase::held},         {TouchPhase::released, true, TouchPhase::pressed},
        {TouchPhase::none, false, TouchPhase::none},        {TouchPhase::pressed, false, TouchPhase::released},
        {TouchPhase::held, false, TouchPhase::released},    {TouchPhase::released, false, TouchPhase::none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nextTouchPhase(c.previous, c.touching), c.next)
            << int(c.previous) << (c.touching ? " touching" : " not touching");
    }
}

// The rows must stay in MapButton order, because the enum value is used as the index into this
// table and into the buttons and boxes.
TEST(MapButtonInfoTest, FourteenRowsInButtonOrderWithAreaTouchSizes) {
    const char* names[] = {"buttonScan", "buttonExit", "buttonChars", "buttonAudio", "buttonRedBricks",
                           "buttonFreeplay", "buttonHint", "area_0", "area_1", "area_2", "area_3", "area_4",
                           "area_5", "area_exit"};
    const char* icons[] = {"buttonIcon_scan", "buttonIcon_exit", "buttonIcon_chars", "buttonIcon_audio",
                           "buttonIcon_redbricks", "buttonIcon_freeplay", "buttonIcon_hint",
                           "icon_RizivaDoreZidov", "icon_ZirizuzodOvudez", "icon_Auburn", "icon_ZeveVuzuzod",
                           "icon_RoruviRizaro", "icon_DuradiriDudUvur", "icon_AreaExit"};
    const MapButtonInfo* info = mapButtonInfo();
    // Two calls must return the same pointer, so callers can keep it and index into one shared
    // table.
    ASSERT_EQ(info, mapButtonInfo());
    for (std::size_t i = 0; i < kMapButtonCount; ++i) {
        const bool area = i >= static_cast<std::size_t>(MapButton::area0);
        EXPECT_STREQ(info[i].layout, names[i]) << i;
        EXPECT_STREQ(info[i].icon, icons[i]) << i;
        EXPECT_EQ(info[i].diameter, area ? 64.0f : 0.0f) << i;
        EXPECT_EQ(info[i].area, area ? 1u : 0u) << i;
    }
    EXPECT_STREQ(info[static_cast<std::size_t>(MapButton::areaExit)].layout, "area_exit");
}

// 255 stands for no level and -1 for no button or slot. A default object plays no storyboards,
// unlike one built from a setup, which starts with a full list.
TEST(MapButtonsTest, StartsWithNoLevelShownAndNothingPressed) {
    const MapButtons buttons;
    EXPECT_EQ(buttons.mapLevel, 255);
    EXPECT_EQ(buttons.pendingLevel, 255);
    EXPECT_EQ(buttons.pressedButton, -1);
    EXPECT_EQ(buttons.chosenSlot, -1);
    EXPECT_TRUE(buttons.storyboards.empty());
}

// Row i holds level id i + 2. Row numbers matter elsewhere: they are the bits of the mask given to
// openFastTravel and the values kept in areaLevel. Pad numbers do not follow the ids throughout,
// since id 6 uses pad 06 and id 7 uses pad 05.
TEST(FastTravelLevelsTest, SevenRowsAsTheDataPairsThem) {
    struct Row {
        std::uint64_t id;
        const char* pad;
        const char* icon;
    };
    const Row rows[] = {{2, "FastTravel_01_RizivaDoreZidov", "icon_RizivaDoreZidov"},
                        {3, "FastTravel_02_ZirizuzodOvudez", "icon_ZirizuzodOvudez"},
                        {4, "FastTravel_03_Auburn", "icon_Auburn"},
                        {5, "FastTravel_04_ZeveVuzuzod", "icon_ZeveVuzuzod"},
                        {6, "FastTravel_06_RoruviRizaro", "icon_RoruviRizaro"},
                        {7, "FastTravel_05_ZerazeveDedud", "icon_DuradiriDudUvur"},
                        {8, "FastTravel_07_Downtown", "icon_Downtown"}};
    const FastTravelLevel* levels = fastTravelLevels();
    for (std::size_t i = 0; i < kFastTravelLevelCount; ++i) {
        EXPECT_EQ(levels[i].id, rows[i].id);
        EXPECT_STREQ(levels[i].padObject, rows[i].pad);
        EXPECT_STREQ(levels[i].icon, rows[i].icon);
    }
}

using Events = std::vector<MapButtonsEvent>;
constexpr std::size_t kChars = static_cast<std::size_t>(MapButton::chars);

// Boxes: scan at (0, 0), chars at (100, 100), hint at (200, 100), freeplay at (250, 100), all
// 40 wide; the area buttons along y 180 every 50 pixels; areaExit at (300, 0), 20 wide.
MapButtonsSetup setup(std::uint8_t home = 3) {
    MapButtonsSetup s;
    s.boxes[0] = {0, 0, 40, 40};
    s.boxes[kChars] = {100, 100, 40, 40};
    s.boxes[static_cast<std::size_t>(MapButton::freeplay)] = {250, 100, 40, 40};
    s.boxes[static_cast<std::size_t>(MapButton::hint)] = {200, 100, 40, 40};
    // Area slot t is button 7 + t, so its centre is (50t + 20, 200). Slot 1, for example, is
    // touched at (70, 200).
    for (std::size_t t = 0; t < 6; ++t) s.boxes[7 + t] = {50.0f * static_cast<float>(t), 180, 40, 40};
    s.boxes[static_cast<std::size_t>(MapButton::areaExit)] = {300, 0, 20, 20};
    s.scanShown = true;
    s.hintShown = true;
    s.homeLevel = home;
    return s;
}

// The default point (-100, -100) lies outside every box placed by setup, and all permissions are
// granted, so a test withdraws just the one it is about.
MapButtonsInput touch(TouchPhase phase, float x = -100, float y = -100) {
    MapButtonsInput in;
    // An eighth of a second is exact in binary, so four updates add up to exactly 0.5 and the long
    // press limit can be tested on its boundary.
    in.dt = 0.125f;
    in.phase = phase;
    in.x = x;
    in.y = y;
    in.charactersUsable = true;
    in.actionsUsable = true;
    in.charactersMayOpen = true;
    in.mapReady = true;
    return in;
}

// Presses at a point, holds for `held` updates, releases, then one update untouched; the events
// of all of it.
Events tap(MapButtons& b, float x, float y, int held = 0, MapButtonsInput base = touch(TouchPhase::none)) {
    Events all;
    // Each step starts from a copy of base, so flags such as characterKey or answer hold for the
    // whole gesture and just the phase and position change.
    const auto step = [&](TouchPhase phase) {
        MapButtonsInput in = base;
        in.phase = phase;
        in.x = x;
        in.y = y;
        const Events e = b.update(in);
        all.insert(all.end(), e.begin(), e.end());
    };
    step(TouchPhase::pressed);
    for (int i = 0; i < held; ++i) step(TouchPhase::held);
    step(TouchPhase::released);
    step(TouchPhase::none);
    return all;
}

// The constructor first puts the closing storyboards at their end, then starts the delayed
// slide-ins for the buttons that are shown. Turning red bricks on adds the eleventh entry.
TEST(MapButtonsTest, ConstructorStepsInOrder) {
    MapButtonsSetup s = setup();
    s.redBricksShown = true;
    s.storyboardLengths = {{"x", 1.0f}};
    const MapButtons b(s);
    EXPECT_EQ(b.boxes, s.boxes);
    EXPECT_EQ(b.storyboardLengths, s.storyboardLengths);
    EXPECT_EQ(b.homeLevel, 3);
    for (std::size_t i = 0; i < kMapButtonCount; ++i) {
        EXPECT_EQ(b.buttons[i].icon, mapButtonInfo()[i].icon);
        EXPECT_FALSE(b.buttons[i].on);
        const bool off = i == static_cast<std::size_t>(MapButton::audio) || i == kChars;
        EXPECT_EQ(b.buttons[i].disabled, off) << i;
        EXPECT_EQ(b.buttons[i].visual, off ? "disabled" : "") << i;
    }
    // The largest float marks a storyboard as already finished. Adding a frame's time to it leaves
    // it unchanged, so the marker survives later updates.
    const float end = std::numeric_limits<float>::max();
    const std::vector<std::pair<std::string, float>> expected = {
        {"fastTravelOff", end}, {"charsClose", end}, {"ScanOff", end},   {"RedBricksOff", end},
        {"FreeplayOff", end},   {"AudioOff", end},   {"ExitOff", end},   {"HintOff", end},
        {"CharsOnDelay", 8.0f / 30.0f}, {"ScanOnDelay", 8.0f / 30.0f}, {"RedBricksOnDelay", 8.0f / 30.0f}};
    ASSERT_EQ(b.storyboards.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(b.storyboards[i].name, expected[i].first);
        EXPECT_FLOAT_EQ(b.storyboards[i].time, expected[i].second);
    }
    EXPECT_EQ(b.mode, 0);
    EXPECT_EQ(b.mapLevel, 255);
    EXPECT_EQ(b.areaLevel, (std::array<std::int32_t, 6>{}));
}

TEST(MapButtonsTest, StoryboardsPlayEndAndTimers) {
    MapButtons b(setup());
    b.storyboardLengths = {{"a", 0.5f}};
    b.play("a", 3.0f);
    b.play("b", 0.0f);
    // Times are given in frames at 30 per second, so 6 becomes 0.2 seconds. The plain setup starts
    // 10 storyboards; b takes index 10, and a, played again, moves to the end at index 11, for 12
    // in all.
    b.play("a", 6.0f);  // replaces the earlier one, at the end
    ASSERT_EQ(b.storyboards.size(), 12u);
    EXPECT_EQ(b.storyboards[10].name, "b");
    EXPECT_FLOAT_EQ(b.storyboards[11].time, 0.2f);
    EXPECT_FALSE(b.ended("a"));
    EXPECT_TRUE(b.ended("b"));        // no length known
    EXPECT_TRUE(b.ended("missing"));  // not playing
    MapButtonsInput paused = touch(TouchPhase::pressed, 20, 20);
    paused.paused = true;
    // Adds 0.3 to the 0.2 already played and so reaches the length of 0.5 exactly, which counts as
    // ended. The press on the scan button is ignored and pressTime stays 0.
    paused.dt = 0.3f;
    EXPECT_EQ(b.update(paused), Events{});  // only the timers run
    EXPECT_TRUE(b.ended("a"));
    EXPECT_EQ(b.storyboards[0].time, std::numeric_limits<float>::max());  // the end marker stays
    EXPECT_FLOAT_EQ(b.buttons[kChars].visualTime, 0.3f);
    EXPECT_EQ(b.pressTime, 0.0f);
}

TEST(MapButtonsTest, TapsActOnATouchsFirstUpdate) {
    MapButtons b(setup());
    // The action comes with the pressed update, and the three held updates that follow add
    // nothing.
    EXPECT_EQ(tap(b, 20, 20, 3), (Events{{0, kMapButtonSoundToggleOn}, {1, 0}}));  // scan, once
    EXPECT_EQ(b.buttons[0].visual, "toggleOn");
    EXPECT_EQ(tap(b, 220, 120), (Events{{0, kMapButtonSoundToggleOff}, {7, 0}}));
    // The same button raises event 6 with sound 17 in place of event 7 while hintAlternative is
    // set.
    MapButtonsInput alternative = touch(TouchPhase::none);
    alternative.hintAlternative = true;
    EXPECT_EQ(tap(b, 220, 120, 0, alternative), (Events{{0, 17}, {6, 0}}));
    MapButtonsInput idle = touch(TouchPhase::none);
    idle.actionsUsable = false;
    EXPECT_EQ(tap(b, 20, 20, 0, idle), Events{});
    // The edge of the circle counts; beyond it nothing.
    EXPECT_EQ(tap(b, 200, 120).size(), 2u);
    EXPECT_EQ(tap(b, 199.9f, 120), Events{});
    // Released in its first update: no tap.
    EXPECT_EQ(b.update(touch(TouchPhase::released, 120, 120)), Events{});
    // Sliding from empty space onto a button presses nothing.
    EXPECT_EQ(b.update(touch(TouchPhase::pressed, 180, 120)), Events{});
    EXPECT_EQ(b.update(touch(TouchPhase::held, 220, 120)), Events{});
    EXPECT_EQ(b.pressedButton, -1);
    EXPECT_EQ(b.update(touch(TouchPhase::released, 220, 120)), Events{});
}

// The characters button acts late, unlike the others: on release for a short tap, or during the
// hold for a long press. Sound 20 comes with the accepted action and not with the press itself.
TEST(MapButtonsTest, CharactersPanelLongPressAndShortTap) {
    MapButtons b(setup());
    EXPECT_EQ(tap(b, 120, 120), (Events{{0, 20}, {8, 0}}));  // a short tap with the panel closed
    EXPECT_EQ(b.buttons[kChars].visual, "pressed");

    // Time counts from the press update, so the fifth held update reads 5 x 0.125 = 0.625 seconds
    // and opens the panel. The remaining held updates and the release raise nothing more.
    Events held = tap(b, 120, 120, 10);
    EXPECT_EQ(held, (Events{{0, 20}, {9, 0}}));  // opens once, after more than 0.5 s
    EXPECT_TRUE(b.charactersOpen);
    EXPECT_TRUE(b.buttons[kChars].on);
    // While it is open every button action is ignored.
    EXPECT_EQ(tap(b, 20, 20), Events{});
    EXPECT_EQ(tap(b, 120, 120, 1), (Events{{0, 20}, {0, 17}, {10, 0}}));  // a short tap closes it
    EXPECT_FALSE(b.charactersOpen);
    EXPECT_EQ(b.storyboards.back().name, "ScanOnDelay");  // slid in without "CharsOnDelay"

    // Held exactly 0.5 s on release is no short tap; the long press needs more than 0.5 s.
    EXPECT_EQ(tap(b, 120, 120, 3), Events{});
    MapButtonsInput denied = touch(TouchPhase::none);
    denied.charactersMayOpen = false;
    // With six held updates, the fifth and sixth read 0.625 and 0.75 seconds. Both are past the
    // limit, so the refusal sound 19 comes twice.
    const Events refused = tap(b, 120, 120, 6, denied);
    EXPECT_EQ(refused, (Events{{0, 19}, {0, 19}}));  // queued every update the press lasts
    EXPECT_FALSE(b.charactersOpen);
}

TEST(MapButtonsTest, CharactersPanelClosesOnAKeyChangeAndBlocksWhileOpening) {
    MapButtons b(setup());
    // Giving "charsOpen" a length makes the opening take time. In the other tests it has no known
    // length and counts as ended at once.
    b.storyboardLengths["charsOpen"] = 1.0f;
    MapButtonsInput keyed = touch(TouchPhase::none);
    keyed.characterKey = 4;
    EXPECT_EQ(tap(b, 120, 120, 5, keyed), (Events{{0, 20}, {9, 0}}));  // opens at 0.625 s
    ASSERT_TRUE(b.charactersOpen);
    // The key in use at opening is remembered, and a later input with a different key closes the
    // panel.
    EXPECT_EQ(b.charactersKey, 4u);
    EXPECT_EQ(tap(b, 120, 120, 1, keyed), Events{});  // "charsOpen" still playing: no hit counts
    EXPECT_TRUE(b.charactersOpen);
    // One long update carries "charsOpen" past its 1 second length before the key changes.
    keyed.dt = 1.0f;
    b.update(keyed);
    keyed.dt = 0.125f;
    keyed.characterKey = 5;
    // Closing this way needs no touch, so the events hold sound 17 and event 10 without the tap
    // sound 20.
    EXPECT_EQ(b.update(keyed), (Events{{0, 17}, {10, 0}}));
    EXPECT_FALSE(b.charactersOpen);
}

// Event 11 is raised once, on the first update that finds freeplay usable and unlocked;
// freeplayShown then keeps it from repeating. Losing usable later disables the button again.
TEST(MapButtonsTest, FreeplayRevealedOnce) {
    MapButtons b(setup());
    MapButtonsInput in = touch(TouchPhase::none);
    in.freeplayUsable = true;
    in.freeplayUnlocked = true;
    EXPECT_EQ(b.update(in), (Events{{11, 0}}));
    EXPECT_TRUE(b.freeplayShown);
    EXPECT_EQ(b.update(in), Events{});
    EXPECT_EQ(tap(b, 270, 120, 0, in), (Events{{0, 17}, {5, 0}}));
    in.freeplayUsable = false;
    b.update(in);
    EXPECT_TRUE(b.buttons[static_cast<std::size_t>(MapButton::freeplay)].disabled);
    EXPECT_EQ(tap(b, 270, 120, 0, in), Events{});
}

TEST(MapButtonsTest, FastTravelMapLockedAreasAndExit) {
    MapButtons b(setup(3));
    // A mask of 0 makes no level reachable, so all six slots are locked. The area buttons are
    // still enabled, which means the taps below fail because of the lock.
    b.openFastTravel(0);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_TRUE(b.buttons[i].disabled) << i;
    for (std::size_t i = 7; i < kMapButtonCount; ++i) EXPECT_FALSE(b.buttons[i].disabled) << i;
    for (std::size_t t = 0; t < 6; ++t) EXPECT_EQ(b.buttons[7 + t].icon, "icon_Locked");
    // Mode 3 means a level change is waiting in pendingLevel. The next update copies it to
    // mapLevel and goes to mode 1, the open map.
    EXPECT_EQ(b.mode, 3);
    EXPECT_EQ(b.pendingLevel, 3);
    EXPECT_EQ(b.update(touch(TouchPhase::none)), Events{});
    EXPECT_EQ(b.mode, 1);
    EXPECT_EQ(b.mapLevel, 3);
    for (std::size_t t = 0; t < 6; ++t) EXPECT_EQ(tap(b, 50.0f * static_cast<float>(t) + 20, 200), Events{});
    EXPECT_EQ(tap(b, 20, 20), Events{});  // scan disabled while the map is open
    // areaExit on the home map closes it, once the pads say the map may close.
    MapButtonsInput notReady = touch(TouchPhase::none);
    notReady.mapReady = false;
    EXPECT_EQ(tap(b, 310, 10, 0, notReady), Events{});
    EXPECT_EQ(b.mode, 1);
    EXPECT_EQ(tap(b, 310, 10), (Events{{12, 0}}));
    EXPECT_EQ(b.mode, 0);
    for (std::size_t i = 0; i < 7; ++i) {
        // Freeplay follows its own input again once the map is closed.
        EXPECT_EQ(b.buttons[i].disabled, i == static_cast<std::size_t>(MapButton::freeplay)) << i;
    }
    for (std::size_t i = 7; i < kMapButtonCount; ++i) EXPECT_TRUE(b.buttons[i].disabled) << i;
}

TEST(MapButtonsTest, FastTravelMapChoosesLevelsAndAreas) {
    MapButtons b(setup(3));
    // Bits 0 to 6 stand for the seven rows. Home level 3 is row 1, so the six slots receive rows
    // 0, 2, 3, 4, 5 and 6.
    b.openFastTravel(0x7F);  // every level reachable; the home level is left out
    const std::array<std::int32_t, 6> rows{0, 2, 3, 4, 5, 6};
    EXPECT_EQ(b.areaLevel, rows);
    EXPECT_EQ(b.areaLocked, (std::array<bool, 6>{}));
    EXPECT_EQ(b.buttons[8].icon, "icon_Auburn");
    EXPECT_EQ(b.buttons[12].icon, "icon_Downtown");
    b.update(touch(TouchPhase::none));
    // Slot 1 holds row 2, which is level 4. The map still shows level 3, so the first touch
    // switches the map instead of asking to travel.
    EXPECT_EQ(b.update(touch(TouchPhase::pressed, 70, 200)), (Events{{15, 4}}));  // slot 1 shows level 4
    EXPECT_EQ(b.mode, 3);
    b.update(touch(TouchPhase::released, 70, 200));  // the switch happens at the next update
    b.update(touch(TouchPhase::none));
    EXPECT_EQ(b.mode, 1);
    EXPECT_EQ(b.mapLevel, 4);
    // Touching the slot of the level already shown raises event 13 with the slot number and enters
    // mode 2, where the map waits for an answer.
    EXPECT_EQ(tap(b, 70, 200), (Events{{13, 1}}));  // now the shown level: ask
    EXPECT_EQ(b.mode, 2);
    MapButtonsInput no = touch(TouchPhase::none);
    no.answer = 1;
    no.mapReady = false;
    EXPECT_EQ(b.update(no), Events{});  // the question stays when the map may not close
    EXPECT_EQ(b.mode, 2);
    MapButtonsInput yes = touch(TouchPhase::none);
    yes.answer = 2;
    // Unlike answer 1, answer 2 goes through even though mapReady is false: event 14 names the
    // slot, then event 12 closes the map.
    yes.mapReady = false;
    EXPECT_EQ(b.update(yes), (Events{{14, 1}, {12, 0}}));
    EXPECT_EQ(b.mode, 0);

    // areaExit away from home shows the home map again.
    b.openFastTravel(0x7F);
    b.update(touch(TouchPhase::none));
    tap(b, 70, 200);
    b.update(touch(TouchPhase::none));
    EXPECT_EQ(tap(b, 310, 10), (Events{{15, 3}}));

    // A home level outside 2..8 opens on no level and every row can fill a slot.
    MapButtons away(setup(9));
    away.openFastTravel(0x7F);
    EXPECT_EQ(away.mode, 1);
    EXPECT_EQ(away.mapLevel, 255);
    EXPECT_EQ(away.areaLevel, (std::array<std::int32_t, 6>{0, 1, 2, 3, 4, 5}));
    MapButtons some(setup(0));
    // Bits 2 and 6 are set. Reachable rows fill the slots from the front without gaps, so levels 4
    // and 8 take slots 0 and 1 and the other four are locked.
    some.openFastTravel(0x44);  // ids 4 and 8
    EXPECT_EQ(some.areaLocked, (std::array<bool, 6>{false, false, true, true, true, true}));
    EXPECT_EQ(some.buttons[7].icon, "icon_Auburn");
    EXPECT_EQ(some.buttons[8].icon, "icon_Downtown");
    EXPECT_EQ(some.buttons[9].icon, "icon_Locked");
}

}  // namespace
}  // namespace vorel::runtime
