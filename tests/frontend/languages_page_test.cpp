/*
 * Follows a chosen language row from the moment it is picked until it reaches the options block. A
 * choice only sets pending; update then writes that number to byte 1 of the block on the first
 * call where its busy argument is false, reports the language and a save, and clears pending. The
 * returned actions carry sounds, prompt changes and page moves for the caller to carry out. Each
 * test builds its own page, so no choice leaks between them.
 */
#include "frontend/languages_page.hpp"


#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace vorel::runtime {
namespace {

using Options = std::array<std::uint8_t, 540>;

// Rows count from 0 and languages from 1, and the last four rows are out of numeric order: row 5
// gives 7 and row 6 gives 6.
TEST(LanguagesPage, TileRowsGiveTheirLanguages) {
    // Tile order 1, 2, 3, 4, 5, 7, 6, 9, 8: Danish before Dutch, Russian before Portuguese.
    const std::array<int, 9> expected{1, 2, 3, 4, 5, 7, 6, 9, 8};
    for (int row = 0; row < 9; ++row) {
        LanguagesPage page;
        const LanguagesPageActions act = page.a(row);
        EXPECT_EQ(page.pending, expected[static_cast<std::size_t>(row)]) << row;
        EXPECT_EQ(act.sounds, (std::vector<std::int32_t>{20}));
        EXPECT_TRUE(act.closeGrid);
        EXPECT_EQ(act.backPrompt, std::optional<bool>(false));
        EXPECT_EQ(act.selectPrompt, std::optional<bool>(false));
    }
}

TEST(LanguagesPage, BadRowThrowsAndChangesNothing) {
    // The value 9 is the first row past the end and -1 the last one before the start.
    for (const int row : {9, -1, 100}) {
        LanguagesPage page;
        // A valid choice comes first, so pending holds 7 and a failed call that cleared or
        // replaced it would show.
        page.a(5);
        try {
            page.a(row);
            ADD_FAILURE() << row;
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(std::string(e.what()), "language row out of range: " + std::to_string(row));
        }
        EXPECT_EQ(page.pending, 7);
    }
}

TEST(LanguagesPage, WritesOnceTheGridIsNoLongerBusy) {
    LanguagesPage page;
    Options o{};
    // Starts at a language other than the waiting 7, so a write during the busy updates would be
    // seen.
    o[1] = 1;
    page.a(5);
    for (int i = 0; i < 50; ++i) {
        const LanguagesPageActions busy = page.update(true, o.data());
        EXPECT_FALSE(busy.save || busy.language);
    }
    EXPECT_EQ(o[1], 1);
    const LanguagesPageActions act = page.update(false, o.data());
    EXPECT_EQ(o[1], 7);
    EXPECT_EQ(act.language, std::optional<std::uint8_t>(7));
    EXPECT_TRUE(act.save);
    EXPECT_EQ(page.pending, 0);
    // Changes the byte by hand: a second write of the old choice would turn this 3 back into 7.
    o[1] = 3;
    const LanguagesPageActions again = page.update(false, o.data());
    EXPECT_FALSE(again.save || again.language);
    EXPECT_EQ(o[1], 3);
}

TEST(LanguagesPage, PromptsFollowTheSelectionUntilALanguageWaits) {
    LanguagesPage page;
    const LanguagesPageActions enter = page.enter();
    EXPECT_EQ(enter.backPrompt, std::optional<bool>(true));
    // An empty optional leaves the prompt as it is, which differs from an optional holding false,
    // which turns it off.
    EXPECT_FALSE(enter.selectPrompt);
    EXPECT_EQ(page.selectionChanged(-1).selectPrompt, std::optional<bool>(false));
    EXPECT_EQ(page.selectionChanged(0).selectPrompt, std::optional<bool>(true));
    page.a(8);
    EXPECT_EQ(page.pending, 8);
    EXPECT_FALSE(page.selectionChanged(3).selectPrompt);
    // A fresh enter drops the waiting language unwritten.
    page.enter();
    EXPECT_EQ(page.pending, 0);
}

TEST(LanguagesPage, BackAndLeave) {
    LanguagesPage page;
    Options o{};
    page.a(2);
    const LanguagesPageActions back = page.b();
    EXPECT_EQ(back.sounds, (std::vector<std::int32_t>{17}));
    EXPECT_TRUE(back.toOptions);
    EXPECT_FALSE(back.save || back.closeGrid);
    const LanguagesPageActions leave = page.leaveRequest();
    EXPECT_TRUE(leave.closeGrid);
    EXPECT_EQ(leave.backPrompt, std::optional<bool>(false));
    EXPECT_EQ(leave.selectPrompt, std::optional<bool>(false));
    EXPECT_TRUE(leave.sounds.empty());
    EXPECT_EQ(page.pending, 3);  // kept by the leave, written by nobody yet
    EXPECT_EQ(o[1], 0);
}

}  // namespace
}  // namespace vorel::runtime
