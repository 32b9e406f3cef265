#include "runtime/interactions/touch_map_buttons.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vorel::runtime {
namespace {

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

TEST(MapButtonInfoTest, FourteenRowsInButtonOrderWithAreaTouchSizes) {
    const char* names[] = {"buttonScan", "buttonExit", "buttonChars", "buttonAudio", "buttonRedBricks",
                           "buttonFreeplay", "buttonHint", "area_0", "area_1", "area_2", "area_3", "area_4",
                           "area_5", "area_exit"};
    const char* icons[] = {"buttonIcon_scan", "buttonIcon_exit", "buttonIcon_chars", "buttonIcon_audio",
                           "buttonIcon_redbricks", "buttonIcon_freeplay", "buttonIcon_hint",
                           "icon_RizivaDoreZidov", "icon_ZirizuzodOvudez", "icon_Auburn", "icon_ZeveVuzuzod",
                           "icon_RoruviRizaro", "icon_DuradiriDudUvur", "icon_AreaExit"};
    const MapButtonInfo* info = mapButtonInfo();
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

TEST(MapButtonsTest, StartsWithNoLevelShownAndNothingPressed) {
    const MapButtons buttons;
    EXPECT_EQ(buttons.mapLevel, 255);
    EXPECT_EQ(buttons.pendingLevel, 255);
    EXPECT_EQ(buttons.pressedButton, -1);
    EXPECT_EQ(buttons.chosenSlot, -1);
    EXPECT_TRUE(buttons.storyboards.empty());
}

}  // namespace
}  // namespace vorel::runtime
