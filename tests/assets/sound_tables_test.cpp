/*
 * Checks how sound data is read out of parsed tables: effect records from sheet 0, music names,
 * music sets and character sounds from sheets 1 to 3, and single cells of other tables. Sheets are
 * described as specs, written to bytes and parsed back before the functions under test see them.
 * Cells hold values computed from their row and column, so a value taken from the wrong column
 * stands out. Fault cases compare the whole error message.
 */
#include "assets/sound_tables.hpp"

#include "tests/support/table_writer.hpp"

#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorel::assets {
namespace {

using testsupport::TableCell;
using testsupport::TableSheetSpec;
using testsupport::writeTable;

// A sheet of `columns` plain word columns, with column `textColumn` (if any) holding texts.
// Cell (r, c) holds cellValue(r, c) unless the test sets it.
std::uint32_t cellValue(std::uint32_t row, std::uint32_t column) { return 0x10000u * (row + 1) + 100u * column + 7u; }

// With the default textColumn of -1 no column matches, so the sheet holds plain words throughout.
// Type 5 marks the text column and type 1 a word column; the cells of each row have to follow the
// same choice.
TableSheetSpec wordSheet(std::size_t columns, std::size_t rows, int textColumn = -1) {
    TableSheetSpec sheet;
    for (std::size_t c = 0; c < columns; ++c) sheet.types.push_back(static_cast<int>(c) == textColumn ? 5 : 1);
    for (std::size_t r = 0; r < rows; ++r) {
        std::vector<TableCell> row;
        for (std::size_t c = 0; c < columns; ++c) {
            if (static_cast<int>(c) == textColumn) row.push_back(TableCell("name" + std::to_string(r)));
            else row.push_back(TableCell(cellValue(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c))));
        }
        sheet.rows.push_back(row);
    }
    return sheet;
}

// Goes through bytes and back, so the tests work on a table as the parser delivers it.
Table tableOf(const std::vector<TableSheetSpec>& sheets) { return parseTable(writeTable(sheets)); }

using vorel::testsupport::errorText;

// ---------------------------------------------------------------------------------------
// Sound-effect records of sheet 0.

TEST(SoundEffects, RecordsTakeTheirColumns) {
    // The 18th column is one more than the records need, so the last value must come from column
    // 16 and not simply from the last column.
    TableSheetSpec effects = wordSheet(18, 3, 1);
    effects.rows[2][1] = TableCell("");
    const std::vector<SoundEffect> list = parseSoundEffects(tableOf({effects}));
    ASSERT_EQ(list.size(), 3u);
    // Source columns of the eight values, in record order. Columns 4 to 10 are skipped.
    const std::uint32_t columns[8] = {2, 3, 11, 12, 13, 14, 15, 16};
    for (std::uint32_t r = 0; r < 3; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        // The id is the row number and not the content of column 0, which holds 65543 in row 0.
        EXPECT_EQ(list[r].id, static_cast<std::int32_t>(r));
        for (int i = 0; i < 8; ++i) EXPECT_EQ(list[r].values[i], cellValue(r, columns[i])) << "value " << i;
    }
    EXPECT_EQ(list[0].name, "name0");
    EXPECT_EQ(list[1].name, "name1");
    EXPECT_EQ(list[2].name, "");

    EXPECT_EQ(soundEffectPath(list[0]), "sounds/name0.bwav");
    EXPECT_EQ(soundEffectPath(list[2]), "");  // no sound, not "sounds/.bwav"

    // The result points into the list itself, so it is valid only as long as the list is. Ids past
    // the end, the largest 32-bit value and an empty list give null.
    EXPECT_EQ(findSoundEffect(list, 0), &list[0]);
    EXPECT_EQ(findSoundEffect(list, 2), &list[2]);
    EXPECT_EQ(findSoundEffect(list, 3), nullptr);
    EXPECT_EQ(findSoundEffect(list, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(findSoundEffect({}, 0), nullptr);
}

// The highest column read is 16, so 17 columns are the minimum. The width is checked even when
// there are no rows.
TEST(SoundEffects, SheetShapes) {
    // 17 columns and no rows: no effects.
    EXPECT_TRUE(parseSoundEffects(tableOf({wordSheet(17, 0, 1)})).empty());
    // A name column that holds no text gives effects without a sound.
    const std::vector<SoundEffect> unnamed = parseSoundEffects(tableOf({wordSheet(17, 1)}));
    ASSERT_EQ(unnamed.size(), 1u);
    EXPECT_EQ(unnamed[0].name, "");

    const struct {
        const char* name;
        std::vector<TableSheetSpec> sheets;
        const char* message;
    } failures[] = {
        {"no sheets", {}, "sound effect table has no sheets"},
        {"16 columns", {wordSheet(16, 2, 1)}, "sound effect sheet has too few columns"},
        {"16 columns and no rows", {wordSheet(16, 0, 1)}, "sound effect sheet has too few columns"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        // Built outside errorText, so an error raised while building the table cannot pass for the
        // one expected from parseSoundEffects.
        const Table table = tableOf(c.sheets);
        EXPECT_EQ(errorText([&] { parseSoundEffects(table); }), c.message);
    }
}

// ---------------------------------------------------------------------------------------
// Music names, music sets and character sounds of sheets 1 to 3.

TEST(SoundTablesSheets, ReadsNamesSetsAndCharacterSounds) {
    TableSheetSpec names = wordSheet(2, 2, 1);
    TableSheetSpec sets = wordSheet(3, 2);
    // Music sets keep the low byte of columns 1 and 2: 0x1FF becomes 0xFF and 0x12345680 becomes
    // 0x80.
    sets.rows[0][1] = 0x1FF;
    sets.rows[0][2] = 0x12345680;
    // One column wider than needed, to show that reading stops after the 34 sounds in columns 1 to
    // 34.
    TableSheetSpec characters = wordSheet(36, 2);
    // Sheet 0 is not read here: a sheet too small to be an effect sheet is fine.
    const SoundTables tables = parseSoundTables(tableOf({wordSheet(1, 0), names, sets, characters}));

    EXPECT_EQ(tables.musicNames, (std::vector<std::string>{"name0", "name1"}));
    ASSERT_EQ(tables.musicSets.size(), 2u);
    EXPECT_EQ(tables.musicSets[0].first, 0xFF);
    EXPECT_EQ(tables.musicSets[0].second, 0x80);
    EXPECT_EQ(tables.musicSets[1].first, cellValue(1, 1) & 0xFF);
    EXPECT_EQ(tables.musicSets[1].second, cellValue(1, 2) & 0xFF);

    ASSERT_EQ(tables.characterSounds.size(), 2u);
    for (std::uint32_t r = 0; r < 2; ++r) {
        for (std::uint32_t i = 0; i < 34; ++i) {
            // Column 0 is skipped; column 35 lies beyond the 34 sounds.
            EXPECT_EQ(tables.characterSounds[r][i], cellValue(r, i + 1) & 0xFFFF) << "row " << r << " sound " << i;
        }
    }
}

TEST(SoundTablesSheets, ShapeFaults) {
    // Fills the place of sheet 0, whose shape does not matter to parseSoundTables; the sheet still
    // has to be there for the count of four.
    const TableSheetSpec any = wordSheet(1, 0);
    const TableSheetSpec names = wordSheet(2, 1, 1);
    const TableSheetSpec sets = wordSheet(3, 1);
    const TableSheetSpec characters = wordSheet(35, 1);
    // A music-name sheet whose pool is cut short, so its second name points outside it.
    TableSheetSpec badNames = wordSheet(2, 2, 1);
    badNames.pool = testsupport::Bytes{'a', 0};
    const struct {
        const char* name;
        std::vector<TableSheetSpec> sheets;
        const char* message;
    } cases[] = {
        {"no sheets", {}, "sound effect table has fewer than four sheets"},
        {"three sheets", {any, names, sets}, "sound effect table has fewer than four sheets"},
        {"music names with one column", {any, wordSheet(1, 1), sets, characters}, "music name sheet has too few columns"},
        {"music sets with two columns", {any, names, wordSheet(2, 1), characters}, "music set sheet has too few columns"},
        {"character sounds with 34 columns", {any, names, sets, wordSheet(34, 1)},
         "character sound sheet has too few columns"},
        {"name offset outside its pool", {any, badNames, sets, characters}, "table string offset outside the string pool"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The table with the bad name offset must still parse here, outside errorText. The offset
        // is checked when parseSoundTables reads the name, not when the table is loaded.
        const Table table = tableOf(c.sheets);
        EXPECT_EQ(errorText([&] { parseSoundTables(table); }), c.message);
    }
    // Exactly the needed columns and no rows at all are fine.
    const SoundTables empty = parseSoundTables(tableOf({any, wordSheet(2, 0), wordSheet(3, 0), wordSheet(35, 0)}));
    EXPECT_TRUE(empty.musicNames.empty());
    EXPECT_TRUE(empty.musicSets.empty());
    EXPECT_TRUE(empty.characterSounds.empty());
}

// ---------------------------------------------------------------------------------------
// Single cells of the level, character and weapon tables.

TEST(SoundColumns, CellsOfLevelsCharactersAndWeapons) {
    TableSheetSpec levels = wordSheet(25, 2);
    // The music set is column 24, returned as the full 32 bits: the top bit must survive, with no
    // masking.
    levels.rows[1][24] = 0x80000003u;
    EXPECT_EQ(levelMusicSet(tableOf({levels}), 1), 0x80000003u);
    EXPECT_EQ(levelMusicSet(tableOf({levels}), 0), cellValue(0, 24));

    TableSheetSpec characters = wordSheet(96, 2);
    // The category in column 95 is read as signed, so 0xFFFFFFFF becomes -1. The melee weapon in
    // column 71 stays unsigned.
    characters.rows[0][95] = 0xFFFFFFFFu;
    characters.rows[0][71] = 42;
    const Table characterTable = tableOf({characters});
    EXPECT_EQ(characterSoundCategory(characterTable, 0), -1);
    EXPECT_EQ(characterSoundCategory(characterTable, 1), static_cast<std::int32_t>(cellValue(1, 95)));
    EXPECT_EQ(characterMeleeWeapon(characterTable, 0), 42u);

    TableSheetSpec weapons = wordSheet(7, 1);
    // Weapon sounds come from columns 5 and 6 and keep 16 bits, so 0x10012 gives 0x12.
    weapons.rows[0][5] = 0x10012;
    weapons.rows[0][6] = 7;
    EXPECT_EQ(weaponSounds(tableOf({weapons}), 0), (std::array<std::uint16_t, 2>{0x12, 7}));
}

TEST(SoundColumns, MissingSheetsRowsAndColumns) {
    const Table none = tableOf({});
    // Five columns end at index 4, below the first column that any of the four functions reads.
    // The wide table has 96 columns but one row, so there a failure can come only from row 1.
    const Table narrow = tableOf({wordSheet(5, 1)});
    const Table wide = tableOf({wordSheet(96, 1)});
    // The calls capture the tables by reference, which is fine because the tables live until the
    // end of the test. The case with six columns has column 5 but not column 6, so one missing
    // cell is enough to fail the pair.
    const struct {
        const char* name;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"level, no sheets", [&] { levelMusicSet(none, 0); }, "level table has no sheets"},
        {"category, no sheets", [&] { characterSoundCategory(none, 0); }, "character table has no sheets"},
        {"melee, no sheets", [&] { characterMeleeWeapon(none, 0); }, "character table has no sheets"},
        {"weapon, no sheets", [&] { weaponSounds(none, 0); }, "weapon table has no sheets"},
        {"level, narrow sheet", [&] { levelMusicSet(narrow, 0); }, "table cell out of range"},
        {"category, narrow sheet", [&] { characterSoundCategory(narrow, 0); }, "table cell out of range"},
        {"melee, narrow sheet", [&] { characterMeleeWeapon(narrow, 0); }, "table cell out of range"},
        {"weapon, column 6 missing", [&] { weaponSounds(tableOf({wordSheet(6, 1)}), 0); }, "table cell out of range"},
        {"level, row past the end", [&] { levelMusicSet(wide, 1); }, "table cell out of range"},
        {"category, row past the end", [&] { characterSoundCategory(wide, 1); }, "table cell out of range"},
        {"melee, row past the end", [&] { characterMeleeWeapon(wide, 1); }, "table cell out of range"},
        {"weapon, row past the end", [&] { weaponSounds(wide, 1); }, "table cell out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorText(c.call), c.message);
    }
}

}  // namespace
}  // namespace vorel::assets
