/*
 * Fills four table sheets from plain rows and hands them to the general table writer. Each sheet
 * starts as all-word columns, and the few text and float columns are then retyped before rows are
 * added.
 */
#include "tests/support/sound_table_writer.hpp"

#include "tests/support/table_writer.hpp"

namespace vorel::testsupport {

namespace {

// Column type codes as `tableCellPlaces` understands them; these three each take four bytes in a
// row.
constexpr std::uint8_t kWord = 1;
constexpr std::uint8_t kFloat = 4;
constexpr std::uint8_t kText = 5;

TableSheetSpec wordSheet(std::size_t columns) {
    TableSheetSpec sheet;
    sheet.types.assign(columns, kWord);
    return sheet;
}

}  // namespace

Bytes soundEffectTable(const std::vector<SoundEffectRow>& effects, const std::vector<std::string>& musicNames,
                       const std::vector<std::array<std::uint16_t, 34>>& characterSounds) {
    TableSheetSpec sheet0 = wordSheet(17);
    sheet0.types[1] = kText;
    sheet0.types[16] = kFloat;
    for (std::size_t i = 0; i < effects.size(); ++i) {
        const SoundEffectRow& effect = effects[i];
        // Columns not assigned below stay 0. Column 0 repeats the row's index, as it does in the
        // other filled sheets.
        std::vector<TableCell> row(17, TableCell(0));
        row[0] = TableCell(static_cast<std::uint32_t>(i));
        row[1] = TableCell(effect.name);
        row[3] = TableCell(effect.flags);
        row[13] = TableCell(effect.volume);
        row[14] = TableCell(effect.inner);
        row[15] = TableCell(effect.outer);
        // `real` keeps the float's bits; a plain number cell would hold an integer instead.
        row[16] = TableCell::real(effect.stopFade);
        sheet0.rows.push_back(row);
    }

    TableSheetSpec sheet1 = wordSheet(2);
    sheet1.types[1] = kText;
    for (std::size_t i = 0; i < musicNames.size(); ++i) {
        sheet1.rows.push_back({TableCell(static_cast<std::uint32_t>(i)), TableCell(musicNames[i])});
    }
    TableSheetSpec sheet3 = wordSheet(35);
    for (std::size_t i = 0; i < characterSounds.size(); ++i) {
        // The index plus 34 ids fills the sheet's 35 columns exactly.
        std::vector<TableCell> row{TableCell(static_cast<std::uint32_t>(i))};
        for (std::uint16_t id : characterSounds[i]) row.push_back(TableCell(std::uint32_t{id}));
        sheet3.rows.push_back(row);
    }
    // A sheet's number is its position in this list, so the rowless three-column sheet must stay
    // to keep the character sounds at sheet 3.
    return writeTable({sheet0, sheet1, wordSheet(3), sheet3});
}

}  // namespace vorel::testsupport
