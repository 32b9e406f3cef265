/*
 * Drives the award viewer from setup to drawing without a real screen. awardViewerSetup reads
 * texts and the levels table from fixture data, and the viewer built from it is opened with level
 * data and then stepped frame by frame. Input goes in through update; the tests read back the
 * ring's state, the count texts, the queued sounds and the drawn pixels. Opening and closing take
 * several updates, so the tests step until the wanted state is reached, with a limit on the number
 * of steps.
 */
#include "frontend/award_viewer.hpp"

#include "tests/frontend/front_end_harness.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/pause_menu_fixture.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/table_writer.hpp"

#include <gtest/gtest.h>

namespace vorel::frontend {
namespace {

using testing::FrontData;
using testsupport::errorText;

constexpr float kDt = 1.0f / 30.0f;
const char* const kGame = "localisation/gametext_uk.loc";
const char* const kSystem = "localisation/systemtext_uk.loc";

// Only two levels hold data, so the sums can be checked by hand: silver 3 of 4 plus 5 of 5 is
// "8/9", and gold is 1 of 7 levels.
std::array<runtime::LevelAwardData, 7> sampleLevels() {
    std::array<runtime::LevelAwardData, 7> levels{};
    levels[0].levelTotal = 5;
    levels[0].levelCollected = 3;
    levels[1].levelTotal = 6;
    levels[1].levelCollected = 6;
    levels[0].counters[7] = 2;
    levels[0].totals[7] = 4;
    levels[0].counters[12] = 9;  // never counted
    return levels;
}

TEST(AwardViewer, SetupNamesEveryLevel) {
    FrontData data(testsupport::pauseMenuFixture());
    const AwardViewerSetup setup = awardViewerSetup(data.resources(), kGame, kSystem);
    EXPECT_EQ(setup.title, "Awards");
    EXPECT_EQ(setup.items[0].text, "All levels");
    EXPECT_EQ(setup.items[0].picture, "UI_AwardViewer/UI_AwardViewer_General.png");
    EXPECT_EQ(setup.items[1].text, "Level two");
    EXPECT_EQ(setup.items[1].picture, "UI_LevelSelect/Portraits/level2.png");
    EXPECT_EQ(setup.items[7].text, "Level eight");
    EXPECT_EQ(setup.texts.backLabel, "Back");
}

TEST(AwardViewer, SetupFailures) {
    {
        testsupport::FrontEndFixture f = testsupport::pauseMenuFixture();
        f.without("tables/tableslevels.bxls");
        FrontData data(f);
        EXPECT_EQ(errorText([&] { awardViewerSetup(data.resources(), kGame, kSystem); }),
                  "award viewer: tables/tableslevels.bxls missing");
    }
    {
        testsupport::FrontEndFixture f = testsupport::pauseMenuFixture();
        // Eight rows are too few for the setup, which must report this instead of reading beyond
        // the sheet.
        std::vector<testsupport::LevelsTableRow> rows(8);
        f.with("tables/tableslevels.bxls", testsupport::writeTable({testsupport::levelsSheet(rows)}));
        FrontData data(f);
        EXPECT_EQ(errorText([&] { awardViewerSetup(data.resources(), kGame, kSystem); }),
                  "award viewer: TablesLevels sheet 0 is too short");
    }
}

struct Viewer {
    Viewer() : data(testsupport::pauseMenuFixture()), viewer(awardViewerSetup(data.resources(), kGame, kSystem)) {}
    void step(const AwardViewerInput& in = {}) { viewer.update(kDt, in); }
    // Thirty steps are one second of viewer time. A failed ASSERT leaves only this helper, so the
    // calling test still carries on.
    void openAndShow() {
        viewer.open(sampleLevels());
        for (int i = 0; i < 30 && viewer.roundMenu.state != RoundMenuState::Open; ++i) step();
        ASSERT_EQ(viewer.roundMenu.state, RoundMenuState::Open);
    }
    // Must stay declared before viewer: members are built in declaration order, and the viewer's
    // setup reads these resources.
    FrontData data;
    AwardViewer viewer;
};

TEST(AwardViewer, CountsFollowTheItemUnderTheCursor) {
    Viewer v;
    v.openAndShow();
    EXPECT_TRUE(v.viewer.pageShown);
    EXPECT_EQ(v.viewer.countTexts(), (std::array<std::string, 3>{"2/4", "8/9", "1/7"}));
    AwardViewerInput right;
    right.right = true;
    v.step(right);
    EXPECT_EQ(v.viewer.roundMenu.current, 1);
    // Ring position 1 shows levels[0], because position 0 is taken by the sum of all levels.
    EXPECT_EQ(v.viewer.countTexts(), (std::array<std::string, 3>{"2/4", "3/4", "0/1"}));
    // The list holds the move's sound alone, so opening queued none.
    EXPECT_EQ(v.viewer.takeSounds(), std::vector<int>{18});
}

TEST(AwardViewer, BackClosesOnceAndReopensOnTheChosenItem) {
    Viewer v;
    v.openAndShow();
    AwardViewerInput right;
    right.right = true;
    v.step(right);
    v.step(right);
    for (int i = 0; i < 10; ++i) v.step();
    AwardViewerInput select;
    select.select = true;
    v.step(select);
    EXPECT_EQ(v.viewer.lastItem, 2u);
    // Empties the queue of the move and select sounds, so that the next check sees only those of
    // closing.
    v.viewer.takeSounds();
    AwardViewerInput back;
    back.back = true;
    v.step(back);
    EXPECT_EQ(v.viewer.takeSounds(), (std::vector<int>{17, 17}));  // the viewer's, then the ring's
    EXPECT_TRUE(v.viewer.closing);
    int updates = 0;
    while (!v.viewer.finished && updates < 60) {
        // Back stays pressed during the whole closing, and the empty queue afterwards proves that
        // it is acted on once. The limit of 60 updates keeps a viewer that never finishes from
        // hanging the test.
        v.step(back);
        ++updates;
    }
    EXPECT_TRUE(v.viewer.finished);
    EXPECT_EQ(v.viewer.roundMenu.state, RoundMenuState::Closed);
    EXPECT_TRUE(v.viewer.takeSounds().empty());
    v.openAndShow();
    // The position chosen before closing, kept in lastItem, is where the ring starts again.
    EXPECT_EQ(v.viewer.roundMenu.current, 2);
}

TEST(AwardViewer, CloseBeforeThePageWasShown) {
    Viewer v;
    v.viewer.open(sampleLevels());
    // No update has run since open, so the page was never shown: closing is silent and finishes on
    // the next update.
    v.viewer.requestClose();
    EXPECT_TRUE(v.viewer.takeSounds().empty());
    v.step();
    EXPECT_TRUE(v.viewer.finished);
    EXPECT_FALSE(v.viewer.pageShown);
}

TEST(AwardViewer, DrawsTheCountsOnTheTopScreen) {
    Viewer v;
    v.openAndShow();
    Canvas top(400, 240);
    v.viewer.drawTop(top, v.data.resources());
    // "8/9" centred at x 200, y 190: three 3-pixel glyphs with 1-pixel gaps.
    auto at = [&](int x, int y) { return &top.pixels[(static_cast<std::size_t>(y) * 400 + x) * 4]; };
    // The text is 11 pixels wide and starts near x 194.5, so column 200 falls inside the middle
    // glyph.
    EXPECT_EQ(at(200, 190)[0], 255);
    EXPECT_EQ(at(10, 10)[0], testsupport::pausecolour::kAwardTop.r);
    EXPECT_EQ(at(10, 10)[2], testsupport::pausecolour::kAwardTop.b);
    Canvas bottom(320, 240);
    // No pixels are compared here; the call only has to finish without throwing.
    v.viewer.drawBottom(bottom, v.data.resources());
}

}  // namespace
}  // namespace vorel::frontend
