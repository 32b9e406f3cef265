/*
 * Drives a Hud built on a small archive made in memory and checks its heart states, stud panel,
 * storyboard lengths and drawing. Most tests call build, change the HUD through setHearts or
 * studsBanked, advance it with update, then read its public fields or sample pixels from a canvas.
 * Time moves only through update, so the step sizes in each test decide which state is reached.
 * Expected pixels are either fixture colours or come from drawing the same image by hand with
 * drawScaled.
 */
#include "frontend/hud.hpp"

#include "tests/support/canvas_pixels.hpp"
#include "tests/support/layout_writer.hpp"
#include "tests/support/overlay_fixture.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/text_writer.hpp"
#include "tests/support/ui_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <string>

namespace vorel::frontend {
namespace {

using testsupport::blankCanvas;
using testsupport::canvasPixel;
using testsupport::Rgba;

using namespace testsupport::hudcolour;

// Turns a pixel into text, so that a failed comparison prints its four channels.
std::string show(Rgba p) {
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ", " +
           std::to_string(p.a) + ")";
}

// Storyboards whose tracks repeat: "Thrice" (0.5 s x 3 beside 0.4 s once), two storyboards
// named "Twice" (0.25 s x 2, then 0.75 s x -1), and "Empty" without tracks.
assets::UiLayout lengthsLayout() {
    assets::UiLayout layout;
    layout.root = testsupport::uiElement(1, "Root", 0, 0, 8, 8);
    // Only duration and repeat differ between these tracks, because the test that uses them reads
    // nothing but lengths.
    const auto track = [](float duration, int repeat) {
        assets::UiTrack t = testsupport::linearTrack("Root", 1, 0, 1);
        t.duration = duration;
        t.repeat = static_cast<std::int16_t>(repeat);
        return t;
    };
    layout.storyboards = {{"Thrice", {track(0.5f, 3), track(0.4f, 0)}},
                          {"Twice", {track(0.25f, 2)}},
                          {"Twice", {track(0.75f, -1)}},
                          {"Empty", {}}};
    return layout;
}

// Each test must call build before it touches hud, since both pointers start out null. The members
// are destroyed in reverse order, so hud goes before the resources it was built on.
class HudTest : public ::testing::Test {
protected:
    // The archive has to be filled before it is opened for Resources. The loop duration is a
    // parameter so that one test can ask for a beat storyboard of length 0.
    void build(float loopDuration = 0.4f) {
        testsupport::addHudEntries(archive, loopDuration);
        archive.add("ui/lengths.bxaml", testsupport::layoutFile(lengthsLayout()));
        resources = std::make_unique<Resources>(archive.open());
        hud = std::make_unique<Hud>(*resources, HudConfig{"police", "cop", 4});
    }

    testsupport::UiArchive archive;
    std::unique_ptr<Resources> resources;
    std::unique_ptr<Hud> hud;
};

// An element is hidden when the bit of its part is clear. Bit 1 keeps UI_HUD_3DS, bit 2 the hearts
// and bit 4 the three stud elements, so 3 hides just the stud ones. Bits 8 and 16 keep none of
// these elements, which is why they hide as much as 0 does.
TEST(HudPartsTest, HiddenElementsOfEachPartSet) {
    const std::set<std::string> all{"UI_HUD_3DS", "UI_Hearts", "Stud_Count", "CombatStud_Count", "UI_Stud"};
    struct Case {
        HudPartSet parts;
        std::set<std::string> hidden;
    };
    const Case cases[] = {
        {31, {}},
        {0, all},
        {8, all},
        {16, all},
        {4, {"UI_HUD_3DS", "UI_Hearts"}},
        {1, {"UI_Hearts", "Stud_Count", "CombatStud_Count", "UI_Stud"}},
        {3, {"Stud_Count", "CombatStud_Count", "UI_Stud"}},
        {0xE0, all},  // bits above the five parts hide nothing of their own
    };
    for (const Case& c : cases) EXPECT_EQ(hudHiddenLayoutElements(c.parts), c.hidden) << int(c.parts);
}

// Comparing addresses shows that the function returns a reference to a stored set and does not
// build a new one per call. A part without layout elements and a value outside the enum both give
// an empty set.
TEST(HudPartsTest, OnePartsSetIsTheSameObjectOnEveryCall) {
    EXPECT_EQ(&hudPartLayoutElements(HudPart::Studs), &hudPartLayoutElements(HudPart::Studs));
    EXPECT_TRUE(hudPartLayoutElements(HudPart::SuperBricks).empty());
    EXPECT_TRUE(hudPartLayoutElements(static_cast<HudPart>(9)).empty());
}

TEST_F(HudTest, HeartsAboveTheConfiguredCountStartEmptyingAndTheTopOneBeats) {
    build();
    EXPECT_EQ(hud->hearts, 4u);
    EXPECT_EQ(hud->updates, 1000u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(hud->heartStates[i].state, HeartState::Still) << i;
    EXPECT_EQ(hud->heartStates[4].state, HeartState::Losing);
    EXPECT_EQ(hud->heartStates[5].state, HeartState::Losing);

    // The beat starts in update, not on construction: the top heart is index hearts - 1 = 3, and
    // those below it stay still.
    hud->update(1.0f / 30);
    EXPECT_EQ(hud->heartStates[3].state, HeartState::Beating);
    EXPECT_EQ(hud->heartStates[2].state, HeartState::Still);
    EXPECT_EQ(hud->heartStates[4].state, HeartState::Losing);

    // A count of 9 is clamped to the six hearts there are. Hearts 5 and 6 were still emptying, so
    // they turn round to Gaining with their time back at 0.
    hud->setHearts(9, false);
    EXPECT_EQ(hud->hearts, 6u);
    EXPECT_EQ(hud->heartStates[4].state, HeartState::Gaining);
    EXPECT_EQ(hud->heartStates[5].state, HeartState::Gaining);
    EXPECT_EQ(hud->heartStates[5].time, 0.0f);

    hud->setHearts(0, false);
    // Two seconds are enough for the hearts to empty; with a count of 0 there is no top heart that
    // could beat.
    for (int k = 0; k < 20; ++k) hud->update(0.1f);
    for (int i = 0; i < 6; ++i) EXPECT_NE(hud->heartStates[i].state, HeartState::Beating) << i;
}

TEST_F(HudTest, GainedHeartsBeatOnlyAtTheTopOnceTheirStoryboardEnds) {
    build();
    hud->setHearts(2, false);
    hud->update(0.5f);  // heart 2 (index 1) beats, 3 and 4 emptied
    ASSERT_EQ(hud->heartStates[1].state, HeartState::Beating);
    hud->setHearts(4, false);
    EXPECT_EQ(hud->heartStates[2].state, HeartState::Gaining);
    EXPECT_EQ(hud->heartStates[3].state, HeartState::Gaining);
    hud->update(0.125f);  // the gain storyboard lasts 0.25 s
    EXPECT_EQ(hud->heartStates[3].state, HeartState::Gaining);
    // The old top heart stops beating as soon as it is no longer the top one, without waiting for
    // the new top heart to fill.
    EXPECT_EQ(hud->heartStates[1].state, HeartState::Still);
    hud->update(0.125f);
    // At 0.125 + 0.125 = 0.25 s the gain storyboard has ended. Only the top heart moves on to
    // Beating; the one below has run just as long and remains Gaining.
    EXPECT_EQ(hud->heartStates[3].state, HeartState::Beating);
    EXPECT_EQ(hud->heartStates[2].state, HeartState::Gaining);
}

TEST_F(HudTest, BounceRisesOverFiveUpdatesAfterABank) {
    build();
    EXPECT_EQ(hud->bounce(), 0.0f);  // updates 1000 against bankedAt 0
    hud->studsBanked(1, 120);
    EXPECT_EQ(hud->bankedAt, 1000u);
    // The height is 8 sin(k pi / 5), with k the updates since the bank: k = 1 gives 8 x 0.588 =
    // 4.70 and k = 2 gives 8 x 0.951 = 7.61. It counts updates, not seconds, and is 0 from k = 5
    // on.
    const double expected[] = {0.0, 4.70, 7.61, 7.61, 4.70, 0.0, 0.0};
    for (int k = 0; k < 7; ++k) {
        const double oracle = k < 5 ? 8.0 * std::sin(k * std::numbers::pi / 5.0) : 0.0;
        EXPECT_NEAR(hud->bounce(), oracle, 1e-4) << k;
        EXPECT_NEAR(hud->bounce(), expected[k], 0.005) << k;
        hud->update(1.0f / 30);
    }
}

// A storyboard lasts as long as its longest track, and a repeat of 0 counts as one run: "Thrice"
// is the larger of 0.5 x 3 = 1.5 and 0.4. Storyboards that share a name are taken together, so
// "Twice" is the larger of 0.25 x 2 = 0.5 and 0.75 x -1 = -0.75. An empty or missing storyboard
// has length 0.
TEST_F(HudTest, StoryboardLengthMultipliesByAnyNonZeroRepeat) {
    build();
    EXPECT_FLOAT_EQ(hud->boardLength("ui/lengths.bxaml", "Thrice"), 1.5f);
    EXPECT_FLOAT_EQ(hud->boardLength("ui/lengths.bxaml", "Twice"), 0.5f);  // -0.75 is the shorter
    EXPECT_EQ(hud->boardLength("ui/lengths.bxaml", "Empty"), 0.0f);
    EXPECT_EQ(hud->boardLength("ui/lengths.bxaml", "Missing"), 0.0f);
}

TEST_F(HudTest, StudTypeAboveThreeKeepsThePreviousType) {
    build();
    hud->studsBanked(2, 10);
    hud->studsBanked(5, 120);
    EXPECT_EQ(hud->studType, 2u);
    // The second argument is the new total, not an amount to add: the result is 120, not 130. It
    // is taken over even when the type is refused.
    EXPECT_EQ(hud->studTotal, 120u);
}

TEST_F(HudTest, StudBoxAndSinkComeFromTheNestedStudsCountElement) {
    build();
    EXPECT_EQ(hud->studBox, (std::array<float, 4>{220, 10, 60, 20}));
    // In this layout the sink is also the centre of the box: 220 + 60 / 2 = 250 and 10 + 20 / 2 =
    // 20.
    EXPECT_EQ(hud->studSink, (std::array<float, 2>{250, 20}));
    EXPECT_EQ(hud->barOnLength, testsupport::kHudStudsOn);
    EXPECT_EQ(hud->barOffLength, testsupport::kHudStudsOff);
}

// Steps of 0.125 s are exact in binary, so their sums hit the ends of the storyboards without
// rounding. Showing takes 8 steps, or 1 s, while the offset climbs evenly from -40 to 0. The hold
// is over after at most 16 more, and hiding takes 4.
TEST_F(HudTest, StudPanelRunsThroughItsStatesAndSlides) {
    build();
    EXPECT_EQ(hud->pageOffsetY(), -40.0f);  // hidden: the end of "Studs_OFF"
    hud->studsBanked(0, 5);
    EXPECT_EQ(hud->barState, StudBarState::Showing);
    for (int k = 0; k < 4; ++k) hud->update(0.125f);
    EXPECT_NEAR(hud->pageOffsetY(), -20.0f, 1e-4);  // half way through "Studs_ON"
    for (int k = 0; k < 4; ++k) hud->update(0.125f);
    EXPECT_EQ(hud->barState, StudBarState::Shown);
    EXPECT_EQ(hud->pageOffsetY(), 0.0f);
    for (int k = 0; k < 16; ++k) hud->update(0.125f);
    EXPECT_EQ(hud->barState, StudBarState::Hiding);
    for (int k = 0; k < 4; ++k) hud->update(0.125f);
    EXPECT_EQ(hud->barState, StudBarState::Hidden);
}

TEST_F(HudTest, BankingWhileHidingRestartsTheShowingStoryboardFromTheMatchingPoint) {
    build();
    hud->studsBanked(0, 5);
    while (hud->barState != StudBarState::Hiding) hud->update(0.125f);
    hud->update(0.125f);
    hud->update(0.125f);  // 0.25 s of the 0.5 s "Studs_OFF": p = 0.5
    hud->studsBanked(0, 6);
    EXPECT_EQ(hud->barState, StudBarState::Showing);
    // barSince is set back in time, so that the panel goes on from where it is instead of jumping.
    // Half hidden means half shown, hence a start at 0.5 of the "Studs_ON" length.
    EXPECT_FLOAT_EQ(hud->clock - hud->barSince, 0.5f * testsupport::kHudStudsOn);

    // While shown only the hold starts again; while showing nothing but the total changes.
    while (hud->barState != StudBarState::Shown) hud->update(0.125f);
    hud->update(0.5f);
    hud->studsBanked(0, 7);
    // The hold is measured from barSince, so moving it to the current clock gives the panel its
    // full hold again.
    EXPECT_EQ(hud->barSince, hud->clock);
    EXPECT_EQ(hud->barState, StudBarState::Shown);
}

TEST_F(HudTest, StudIconFrameFollowsTheLevelTime) {
    build();
    hud->studsBanked(0, 5);
    for (int k = 0; k < 8; ++k) hud->update(0.125f);  // shown, no bounce
    const StudBarLayout l = hud->barLayout();
    struct Case {
        double time;
        IntRect region;
    };
    // The cases fit a sheet of 16 frames, four to a row, run at 15 frames a second: 0.2 s is frame
    // 3, 1.0 s is frame 15, and 2.0 s is 30 mod 16 = 14, at column 2 of row 3. A negative time
    // shows frame 0 and does not wrap.
    const Case cases[] = {{1.0, {96, 96, 32, 32}}, {0.0, {0, 0, 32, 32}}, {-3.0, {0, 0, 32, 32}}, {0.2, {96, 0, 32, 32}},
                          {2.0, {64, 96, 32, 32}}};
    for (const Case& c : cases) {
        Canvas got = blankCanvas();
        hud->drawStudBar(got, c.time);
        Canvas want = blankCanvas();
        // The expected icon goes through the same scaling and tint, so the centre pixels differ
        // only if the chosen frame does.
        want.drawScaled(resources->image("sprites/commonkolv/pickups_commonstud.btga"), c.region, l.iconX, l.iconY,
                        l.iconSize, l.iconSize, Colour{238.0f / 255, 238.0f / 255, 238.0f / 255, 1.0f});
        const int cx = static_cast<int>(l.iconX + l.iconSize / 2);
        const int cy = static_cast<int>(l.iconY + l.iconSize / 2);
        EXPECT_EQ(show(canvasPixel(got, cx, cy)), show(canvasPixel(want, cx, cy))) << c.time;
    }
    EXPECT_EQ(hud->studSink, (std::array<float, 2>{l.iconX + 11, l.iconY + 11}));
}

// With a total of 0 the call must leave the canvas exactly as it was, so the whole pixel buffer is
// compared.
TEST_F(HudTest, ZeroTotalDrawsNoStudCounter) {
    build();
    hud->studsBanked(0, 0);
    Canvas canvas = blankCanvas();
    hud->drawStudBar(canvas, 1.0);
    EXPECT_EQ(canvas.pixels, blankCanvas().pixels);
}

TEST_F(HudTest, DrawShowsPortraitHeartsAndHidesPartsLeftOut) {
    build();
    hud->update(1.0f);  // hearts 5 and 6 emptied, heart 4 beats
    Canvas all = blankCanvas();
    hud->draw(all, 0.0, kAllHudParts);
    EXPECT_EQ(show(canvasPixel(all, 4, 4)), show(kBackground));
    EXPECT_EQ(show(canvasPixel(all, 20, 4)), show(kPortrait));
    // Hearts are 8 pixels wide and 16 apart from (8, 40), so (10 + 16 i, 42) lies inside the heart
    // with index i.
    EXPECT_EQ(show(canvasPixel(all, 10, 42)), show(kHeart));  // heart 1, still
    EXPECT_EQ(canvasPixel(all, 10 + 16 * 5, 42).a, 0);        // heart 6 emptied
    EXPECT_EQ(canvasPixel(all, 300, 100).a, 0);               // userControl is always hidden

    Canvas studsOnly = blankCanvas();
    // Part set 4 holds the stud elements alone, so the portrait background and the hearts must
    // leave their pixels untouched.
    hud->draw(studsOnly, 0.0, 4);
    EXPECT_EQ(canvasPixel(studsOnly, 4, 4).a, 0);
    EXPECT_EQ(canvasPixel(studsOnly, 10, 42).a, 0);

    hud->portraitPath = "sprites/portraits/car.bpng";
    // The count stays at 4; the flag is what switches the hearts and the portrait to their vehicle
    // look.
    hud->setHearts(4, true);
    Canvas vehicle = blankCanvas();
    hud->draw(vehicle, 0.0, kAllHudParts);
    EXPECT_EQ(show(canvasPixel(vehicle, 4, 4)), show(kGeneric));
    EXPECT_EQ(show(canvasPixel(vehicle, 20, 4)), show(kVehiclePortrait));
    EXPECT_EQ(show(canvasPixel(vehicle, 10, 42)), show(kVehicleHeart));
}

TEST_F(HudTest, ABeatStoryboardOfNoLengthRestsAtItsStart) {
    build(0.0f);
    for (int k = 0; k < 10; ++k) hud->update(0.1f);
    ASSERT_EQ(hud->heartStates[3].state, HeartState::Beating);
    // The heart's own time has moved on, so the pose drawn below is due to the zero length and not
    // to a clock still at 0. There is no loop to wrap the time into, so the first key is used.
    ASSERT_GT(hud->heartStates[3].time, 0.5f);
    Canvas got = blankCanvas();
    hud->draw(got, 0.0, kAllHudParts);
    // The loop's first key: opacity 0.25.
    Canvas want = blankCanvas();
    want.drawScaled(resources->image("sprites/ui_hud/blend/images/heart.bpng"), {0, 0, 8, 8}, 8 + 16 * 3, 40, 8, 8,
                    Colour{1, 1, 1, 0.25f});
    EXPECT_EQ(show(canvasPixel(got, 10 + 16 * 3, 42)), show(canvasPixel(want, 10 + 16 * 3, 42)));
}

// The icon needs both an opacity above 0 and part bit 16. Set 15 holds the other four parts and
// leaves it out even at full opacity.
TEST_F(HudTest, CameraLockIconOnlyWithOpacity) {
    build();
    Canvas none = blankCanvas();
    hud->draw(none, 0.0, 16);
    EXPECT_EQ(canvasPixel(none, 12, 220).a, 0);
    hud->cameraLockAlpha = 1.0f;
    Canvas shown = blankCanvas();
    hud->draw(shown, 0.0, 16);
    // Row 206 is the icon's top edge; the row above must be empty, which pins its position to the
    // pixel.
    EXPECT_EQ(show(canvasPixel(shown, 10, 206)), show(kLock));  // 230 - 24
    EXPECT_EQ(canvasPixel(shown, 10, 205).a, 0);
    Canvas other = blankCanvas();
    hud->draw(other, 0.0, 15);
    EXPECT_EQ(canvasPixel(other, 10, 206).a, 0);
}

}  // namespace
}  // namespace vorel::frontend
