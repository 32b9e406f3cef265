// The character animation table: clip names by id and carry replacements by mode.
#include "runtime/interactions/carry_animations.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/table_writer.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using vorel::runtime::CarryAnimations;
namespace ts = vorel::testsupport;

// Fills the first sheet's place. The names are read from the second sheet and the replacements
// from the third, so position matters and the content here does not.
ts::TableSheetSpec filler() {
    ts::TableSheetSpec s;
    s.types = {1};
    s.rows = {{0}};
    return s;
}

// The default column types are a number and a text. A caller can pass fewer types to build a sheet
// that lacks the text column.
ts::TableSheetSpec names(std::vector<std::vector<ts::TableCell>> rows, std::vector<std::uint8_t> types = {1, 5}) {
    ts::TableSheetSpec s;
    s.types = std::move(types);
    s.rows = std::move(rows);
    return s;
}

// Rows of (clip, mode-1, mode-2, detective) in columns 1, 4, 6 and 7; the others hold noise.
ts::TableSheetSpec carry(const std::vector<std::array<int, 4>>& rows) {
    ts::TableSheetSpec s;
    s.types = std::vector<std::uint8_t>(8, 1);
    // The 99 and the 7s fill the columns between, so reading a neighbouring column gives a wrong
    // number instead of passing by luck.
    for (const auto& r : rows) s.rows.push_back({99, r[0], 7, 7, r[1], 7, r[2], r[3]});
    return s;
}

// Writes the sheets and parses them back, so the class receives a table in the form the asset
// reader produces.
CarryAnimations table(const std::vector<ts::TableSheetSpec>& sheets) {
    return CarryAnimations(vorel::assets::parseTable(ts::writeTable(sheets)));
}

TEST(CarryAnimations, NamesAndReplacements) {
    const CarryAnimations t = table({filler(), names({{0, "idle"}, {1, "Walk_Fast"}, {2, ""}}),
                                     carry({{10, 20, 625, 30}, {11, 20, 21, 31}, {10, 40, 41, 0}, {12, 625, 22, 0},
                                            {13, 65535, 625, 0}})});
    EXPECT_EQ(t.name(0), "idle");
    EXPECT_EQ(t.name(1), "Walk_Fast");  // as the table writes it
    EXPECT_EQ(t.name(2), "");
    EXPECT_EQ(t.name(3), "");
    EXPECT_EQ(t.name(-1), "");
    struct Case {
        int id, mode, expected;
    };
    const Case cases[] = {
        {10, 0, 10},  {10, 1, 20}, {10, 3, 20},  // any other non-zero mode is mode 1
        {10, 2, 10},                              // 625: no replacement; the first row decides
        {11, 2, 21},  {12, 1, 12}, {12, 2, 22},  {99, 1, 99}, {13, 1, -1},  // 65535 reads as -1
    };
    // Clip 10 has two rows. For mode 2 the first one says 625, so the id stays 10 and the 41 of
    // the later row is not used.
    for (const Case& c : cases) EXPECT_EQ(t.clip(c.id, c.mode), c.expected) << c.id << " mode " << c.mode;
    // The list goes row by row, mode 1 before mode 2, and leaves out 625. Repeats stay, and so do
    // 40 and 41 from the second row for clip 10, although clip() does not reach them.
    EXPECT_EQ(t.carriedClips(), (std::vector<int>{20, 20, 21, 40, 41, 22, -1}));
    // A kept row starts at table column 1, so column 7 is found at index 6.
    EXPECT_EQ(t.rows().at(0)[6], 30);  // the detective column is kept
}

TEST(CarryAnimations, StatedCarriedClips) {
    const CarryAnimations t = table({filler(), names({}), carry({{10, 20, 625, 0}, {11, 20, 21, 0}})});
    EXPECT_EQ(t.carriedClips(), (std::vector<int>{20, 20, 21}));
}

TEST(CarryAnimations, FewerThanThreeSheetsIsEmpty) {
    for (std::size_t count : {1u, 2u}) {
        std::vector<ts::TableSheetSpec> sheets{filler(), names({{0, "idle"}})};
        // Two sheets would be enough to hold the names, yet name(0) is still empty: the table is
        // taken whole or not at all, and clip() then hands back the id it was given.
        sheets.resize(count);
        const CarryAnimations t = table(sheets);
        EXPECT_EQ(t.name(0), "") << count;
        EXPECT_EQ(t.clip(10, 1), 10) << count;
        EXPECT_TRUE(t.carriedClips().empty()) << count;
    }
}

TEST(CarryAnimations, CellsOutsideTheirSheetThrow) {
    EXPECT_EQ(ts::errorText([] { table({filler(), names({{0}}, {1}), carry({})}); }), "table cell out of range");
    // Seven columns end at index 6, so the detective cell in column 7 is missing. A short row is
    // an error here, even though every other needed column exists.
    ts::TableSheetSpec narrow;
    narrow.types = std::vector<std::uint8_t>(7, 1);
    narrow.rows = {{0, 1, 2, 3, 4, 5, 6}};
    EXPECT_EQ(ts::errorText([&] { table({filler(), names({}), narrow}); }), "table cell out of range");
}

}  // namespace
