/*
 * Checks how mouse presses in the window turn into front end input. A press goes through
 * FrontClicks::consume, which looks up the target under the point and queues an action; apply then
 * moves the queued action into a FrontInput, and FrontEnd::update acts on it. The tests follow
 * that path in this order and look at the screen, language or prompt that results. The active
 * settings are shared state: consume takes clicks only after activateImproved.
 */
#include "qol/draw/front_clicks.hpp"

#include "frontend/front_end.hpp"
#include "tests/frontend/front_end_harness.hpp"
#include "tests/support/qol_settings.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace vorel::testsupport {
namespace {

using frontend::FrontEnd;
using frontend::FrontInput;
using frontend::Screen;
using frontend::testing::config;
using frontend::testing::FrontData;

constexpr float kDt = 1.0f / 30.0f;
// A 1280x720 window: the page lies at (160, 0) with three window pixels to a page pixel.
constexpr int kW = 1280;
constexpr int kH = 720;

// Fills the button fields whatever the type is, so a release or a motion event can carry the same
// position as a real press and differ in its type alone.
SDL_Event press(int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 type = SDL_MOUSEBUTTONDOWN) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// The window point over the centre of a page box.
SDL_Event pressOn(float x, float y, float w, float h) {
    // The page is 320 wide at scale 3, so a box {0, 8, 320, 24} has its centre at page point (160,
    // 20) and is pressed at window point (640, 60). SDL mouse positions are integers, hence the
    // rounding.
    return press(static_cast<int>(std::lround(160 + 3 * (x + w / 2))), static_cast<int>(std::lround(3 * (y + h / 2))));
}

bool emptyInput(const FrontInput& in) { return in.buttons == 0 && !in.pointed && in.row == 0; }

// gtest builds a new fixture object for each test, so the member lives around one test body.
// AClickedLanguageRowIsChosen needs to start without the improved settings, because its first
// click must be refused.
class FrontClicksTest : public ::testing::Test {
    ActiveSettingsReset reset_;
};

TEST_F(FrontClicksTest, TargetsListButtonsFirstThenItems) {
    frontend::PageTargets page;
    page.items = {{0, 8, 320, 24}, {1, 32, 300, 24}};
    // Only a mask that is exactly one of the known bits gets a click code: 0x1, 0x2 and 0x800 give
    // 1, 2 and 3. 0x400, the combination 0x3 and an empty mask give 0, yet they stay in the list.
    page.buttons = {{10, 200, 40, 20, 0x1},   {60, 200, 40, 20, 0x2}, {110, 200, 40, 20, 0x800},
                    {160, 200, 40, 20, 0x400}, {210, 200, 40, 20, 0x3}, {260, 200, 40, 20, 0}};
    const std::vector<qol::ClickTarget> got = qol::clickTargets(page);
    const struct {
        qol::Box box;
        bool isItem;
        std::uint64_t index;
        int button;
    } want[] = {
        {{10, 200, 40, 20}, false, 0, 1},  {{60, 200, 40, 20}, false, 0, 2},  {{110, 200, 40, 20}, false, 0, 3},
        {{160, 200, 40, 20}, false, 0, 0}, {{210, 200, 40, 20}, false, 0, 0}, {{260, 200, 40, 20}, false, 0, 0},
        {{0, 8, 320, 24}, true, 0, 0},     {{1, 32, 300, 24}, true, 1, 0},
    };
    // Must stop the test on a mismatch, since the loop below indexes want by the size of got.
    ASSERT_EQ(got.size(), std::size(want));
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ((std::array<float, 4>{got[i].box.x, got[i].box.y, got[i].box.w, got[i].box.h}),
                  (std::array<float, 4>{want[i].box.x, want[i].box.y, want[i].box.w, want[i].box.h}))
            << i;
        EXPECT_EQ(got[i].isItem, want[i].isItem) << i;
        EXPECT_EQ(got[i].index, want[i].index) << i;
        EXPECT_EQ(got[i].button, want[i].button) << i;
    }
    EXPECT_TRUE(qol::clickTargets({}).empty());
}

TEST_F(FrontClicksTest, AClickedLanguageRowIsChosen) {
    FrontData data;
    FrontEnd front(data.resources(), nullptr, config(true));
    front.flow.start(Screen::Language);
    // at() throws if the page lists fewer than four rows, which fails the test instead of reading
    // past the end.
    const frontend::TargetBox row3 = front.targets().items.at(3);
    qol::FrontClicks clicks;

    // With the bottom screen shown the click is the game's: nothing is taken or queued.
    EXPECT_FALSE(clicks.consume(pressOn(row3.x, row3.y, row3.width, row3.height), kW, kH, front));
    FrontInput input;
    clicks.apply(input);
    EXPECT_TRUE(emptyInput(input));

    // The settings change after the front end and the click handler exist, so the same click now
    // being taken shows that the settings are looked up at the click.
    activateImproved();
    ASSERT_TRUE(clicks.consume(pressOn(row3.x, row3.y, row3.width, row3.height), kW, kH, front));
    clicks.apply(input);
    EXPECT_TRUE(input.pointed);
    EXPECT_EQ(input.row, 3);
    // Choosing a row takes both parts: the row pointed at and an A press to confirm it.
    EXPECT_EQ(input.buttons, frontend::kButtonA);
    front.update(kDt, input);
    EXPECT_EQ(front.flow.screen, Screen::Prompt);
    EXPECT_EQ(front.flow.language, frontend::kLanguageOfRow[3]);

    // The queue was emptied by apply: the next update gets nothing.
    FrontInput after;
    clicks.apply(after);
    EXPECT_TRUE(emptyInput(after));
}

TEST_F(FrontClicksTest, OnlyTheLastClickBeforeAnUpdateCounts) {
    activateImproved();
    FrontData data;
    FrontEnd front(data.resources(), nullptr, config(true));
    front.flow.start(Screen::Language);
    const std::vector<frontend::TargetBox> rows = front.targets().items;
    qol::FrontClicks clicks;
    ASSERT_TRUE(clicks.consume(pressOn(rows[5].x, rows[5].y, rows[5].width, rows[5].height), kW, kH, front));
    // The fixture has texts for rows 0 (uk) and 3 (de) only.
    ASSERT_TRUE(clicks.consume(pressOn(rows[3].x, rows[3].y, rows[3].width, rows[3].height), kW, kH, front));
    // Beside the page (u = 320): still the panel's click, but it leaves the queued one.
    EXPECT_TRUE(clicks.consume(press(1120, 300), kW, kH, front));
    FrontInput input;
    clicks.apply(input);
    // Row 5 was queued first and row 3 replaced it; the miss at x = 1120 did not clear it.
    EXPECT_EQ(input.row, 3);
    front.update(kDt, input);
    EXPECT_EQ(front.flow.language, frontend::kLanguageOfRow[3]);

    FrontInput missed;
    // With nothing queued before it, a miss is still taken from the game but leaves the input
    // empty.
    EXPECT_TRUE(clicks.consume(press(1120, 300), kW, kH, front));
    clicks.apply(missed);
    EXPECT_TRUE(emptyInput(missed));
}

TEST_F(FrontClicksTest, PageButtonsBecomeButtonBits) {
    activateImproved();
    FrontData data;
    FrontEnd front(data.resources(), nullptr, config(false));
    front.flow.start(Screen::Prompt);
    const frontend::PageTargets targets = front.targets();
    // Has to hold before buttons[1] is read.
    ASSERT_EQ(targets.buttons.size(), 2u);
    ASSERT_EQ(targets.buttons[1].buttons, frontend::kButtonB);
    const frontend::ButtonTarget& b = targets.buttons[1];
    qol::FrontClicks clicks;
    ASSERT_TRUE(clicks.consume(pressOn(b.x, b.y, b.width, b.height), kW, kH, front));
    FrontInput input;
    clicks.apply(input);
    EXPECT_EQ(input.buttons, frontend::kButtonB);
    // A page button sends its bit alone; only items set a row.
    EXPECT_FALSE(input.pointed);
    front.update(kDt, input);
    EXPECT_EQ(front.flow.prompt, frontend::Prompt::P7) << "B on the first question";
}

TEST_F(FrontClicksTest, OtherEventsAndPagesWithoutTargetsAreNotTaken) {
    activateImproved();
    FrontData data;
    FrontEnd front(data.resources(), nullptr, config(true));
    front.flow.start(Screen::Language);
    const frontend::TargetBox row = front.targets().items.at(1);
    const SDL_Event onRow = pressOn(row.x, row.y, row.width, row.height);
    qol::FrontClicks clicks;
    // These share the position of a press that would hit row 1, so the button or the event type is
    // the sole reason for refusal.
    const SDL_Event others[] = {
        press(onRow.button.x, onRow.button.y, SDL_BUTTON_RIGHT),
        press(onRow.button.x, onRow.button.y, SDL_BUTTON_MIDDLE),
        press(onRow.button.x, onRow.button.y, SDL_BUTTON_LEFT, SDL_MOUSEBUTTONUP),
        press(onRow.button.x, onRow.button.y, SDL_BUTTON_LEFT, SDL_MOUSEMOTION),
    };
    for (const SDL_Event& e : others) EXPECT_FALSE(clicks.consume(e, kW, kH, front)) << e.type;
    EXPECT_FALSE(clicks.consume(onRow, 0, kH, front)) << "no window, no panel";

    // Swallowed updates after a screen change, and a picture-only screen: no targets.
    front.flow.next(Screen::Language, true);
    EXPECT_FALSE(clicks.consume(onRow, kW, kH, front));
    front.flow.start(Screen::Logos);
    EXPECT_FALSE(clicks.consume(onRow, kW, kH, front));
    FrontInput input;
    // None of the refused events may have left an action behind in the queue.
    clicks.apply(input);
    EXPECT_TRUE(emptyInput(input));
}

TEST_F(FrontClicksTest, ItemsBeyondTheRowRangeNameNoRow) {
    qol::FrontClicks clicks;
    // The action goes straight into the queue because no real page has so many items. Cut to 32
    // bits, 2^40 would become 0 and point at the first row, so the index must be checked before it
    // is narrowed; the A press still goes through.
    clicks.queue.add(qol::ClickAction{std::uint64_t{1} << 40, 1});
    FrontInput input;
    clicks.apply(input);
    EXPECT_FALSE(input.pointed);
    EXPECT_EQ(input.row, 0);
    EXPECT_EQ(input.buttons, frontend::kButtonA);
}

}  // namespace
}  // namespace vorel::testsupport
