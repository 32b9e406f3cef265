/*
 * Checks the binary table reader by describing sheets in a spec, turning them into bytes with the
 * test writer, and reading them back with parseTable and tableValue. A spec can override single
 * parts of the output, such as a count, the stride or a raw block, which is how the malformed
 * tables are made. Faults in the structure must stop parseTable, while a bad row, column or string
 * offset shows only when tableValue reads the cell. The layout tests therefore check the parsed
 * columns first and then the cell values that depend on them.
 */
#include "assets/table.hpp"

#include "tests/support/pooled_writer.hpp"
#include "tests/support/table_writer.hpp"

#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorel::assets {
namespace {

using testsupport::Bytes;
using testsupport::TableCell;
using testsupport::TableSheetSpec;
using testsupport::TableSpec;
using testsupport::writeTable;

// The parsed table is thrown away, since only the message matters to the callers.
std::string errorOf(const Bytes& bytes) {
    return vorel::testsupport::errorText([&] { parseTable(bytes); });
}

// Only std::runtime_error is caught, so an exception of an unrelated type escapes and fails the
// test. A read that succeeds returns "(read)", which differs from the messages the tests expect
// and so shows as a mismatch.
std::string cellErrorOf(const TableSheet& sheet, std::uint64_t row, std::uint64_t column) {
    try {
        tableValue(sheet, row, column);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(read)";
}

// ---------------------------------------------------------------------------------------
// Column layout: the offsets and strides are stated here from the format's alignment rules,
// and each cell's value written through the fixture must come back whole.

struct Expected {
    // False for a column of type 0 and for an optional one that the stored list leaves out. Such a
    // column has size 0 and its cells read as 0.
    bool present;
    // An absent column still has an offset. In the case of types 0, 3, 0 the last column reports
    // 1, the position reached after the byte before it.
    std::uint64_t offset;
    std::uint64_t size;
};

struct LayoutCase {
    const char* name;
    std::vector<std::uint8_t> types;
    // Indices of the optional columns, types 8 to 10, that have bytes in the row. Those not listed
    // take no room.
    std::vector<std::uint8_t> stored;
    std::vector<Expected> columns;
    // Bytes from one row to the next, including any padding at the end.
    std::uint64_t stride;
};

// A column starts at a multiple of its own width, and the row is padded to the largest width among
// the plain columns. Stored optional columns are aligned themselves but do not count for that
// padding. Types 2, 3 thus end at 3 and are padded to 4, while types 9, 3 with the short stored
// also end at 3 and stay there. In the same way 1, 3 gives 8 and 10, 3 gives 5.
const LayoutCase kLayouts[] = {
    {"byte short word", {3, 2, 1}, {}, {{true, 0, 1}, {true, 2, 2}, {true, 4, 4}}, 8},
    {"two bytes", {3, 3}, {}, {{true, 0, 1}, {true, 1, 1}}, 2},
    {"second optional byte stored", {8, 8}, {1}, {{false, 0, 0}, {true, 0, 1}}, 1},
    {"stored short after byte keeps row alignment 1", {3, 9}, {1}, {{true, 0, 1}, {true, 2, 2}}, 4},
    {"stored short then byte: odd stride", {9, 3}, {0}, {{true, 0, 2}, {true, 2, 1}}, 3},
    {"stored word keeps row alignment 1", {10, 3}, {0}, {{true, 0, 4}, {true, 4, 1}}, 5},
    {"plain word sets row alignment 4", {1, 3}, {}, {{true, 0, 4}, {true, 4, 1}}, 8},
    {"short sets row alignment 2", {2, 3}, {}, {{true, 0, 2}, {true, 2, 1}}, 4},
    {"empty column takes nothing", {0, 3, 0}, {}, {{false, 0, 0}, {true, 0, 1}, {false, 1, 0}}, 1},
    {"all word types", {5, 6, 7, 4, 1}, {}, {{true, 0, 4}, {true, 4, 4}, {true, 8, 4}, {true, 12, 4}, {true, 16, 4}}, 20},
    {"optional columns not stored", {8, 9, 10}, {}, {{false, 0, 0}, {false, 0, 0}, {false, 0, 0}}, 0},
    {"every optional stored", {8, 9, 10}, {0, 1, 2}, {{true, 0, 1}, {true, 2, 2}, {true, 4, 4}}, 8},
    {"stored list skips a column", {9, 3, 10}, {2}, {{false, 0, 0}, {true, 0, 1}, {true, 4, 4}}, 8},
};

TEST(TableLayout, ColumnsAndCellsFollowTheAlignmentRules) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        TableSheetSpec spec;
        spec.types = c.types;
        spec.stored = c.stored;
        // Two rows whose cells fill every byte of their width, distinct per row and column.
        for (std::uint32_t r = 0; r < 2; ++r) {
            std::vector<TableCell> row;
            for (std::size_t col = 0; col < c.types.size(); ++col) {
                // The row and column change only the top byte, so row 1, column 2 gets 0xE3E2D3C4.
                // The lower bytes stay the same and none of them is zero, so a byte lost in a
                // narrower column shows.
                row.push_back(TableCell(0xF1E2D3C4u ^ (r << 28) ^ static_cast<std::uint32_t>(col << 24)));
            }
            spec.rows.push_back(row);
        }
        // String columns take texts instead, so their pool offsets are real.
        for (std::size_t col = 0; col < c.types.size(); ++col) {
            // A cell of type 5 or 6 stores an offset into the sheet's string pool. The number set
            // above would point far outside it and make the read fail.
            if (c.types[col] == 5 || c.types[col] == 6) {
                spec.rows[0][col] = TableCell("r0c" + std::to_string(col));
                spec.rows[1][col] = TableCell("r1c" + std::to_string(col));
            }
        }

        const Table table = parseTable(writeTable({spec}));
        ASSERT_EQ(table.sheets.size(), 1u);
        const TableSheet& sheet = table.sheets[0];
        EXPECT_EQ(sheet.rows, 2);
        EXPECT_EQ(sheet.stride, c.stride);
        // The row block holds whole rows including their padding, the last row as well.
        EXPECT_EQ(sheet.rowData.size(), 2 * c.stride);
        ASSERT_EQ(sheet.columns.size(), c.columns.size());
        for (std::size_t col = 0; col < c.columns.size(); ++col) {
            SCOPED_TRACE("column " + std::to_string(col));
            const TableColumn& got = sheet.columns[col];
            EXPECT_EQ(got.type, c.types[col]);
            EXPECT_EQ(got.present, c.columns[col].present);
            EXPECT_EQ(got.offset, c.columns[col].offset);
            EXPECT_EQ(got.size, c.columns[col].size);
            for (std::uint32_t r = 0; r < 2; ++r) {
                const TableValue value = tableValue(sheet, r, col);
                EXPECT_EQ(value.type, c.types[col]);
                EXPECT_EQ(value.present, c.columns[col].present);
                if (c.types[col] == 5 || c.types[col] == 6) {
                    EXPECT_EQ(value.text, "r" + std::to_string(r) + "c" + std::to_string(col));
                    // For a text cell, raw holds the offset the writer chose, which this test does
                    // not know, so only the text is compared.
                    continue;
                }
                const std::uint64_t bits = 8 * c.columns[col].size;
                const std::uint32_t written = 0xF1E2D3C4u ^ (r << 28) ^ static_cast<std::uint32_t>(col << 24);
                // A narrower column keeps just the low bytes of what was written: 0xC4 for a byte
                // and 0xD3C4 for a short. Widths 0 and 32 are handled apart, because an absent
                // column reads as 0 and shifting a 32-bit value by 32 is undefined.
                const std::uint32_t expected =
                    bits == 0 ? 0 : bits == 32 ? written : written & ((1u << bits) - 1);
                EXPECT_EQ(value.raw, expected);
                EXPECT_TRUE(value.text.empty());
            }
        }
    }
}

TEST(TableLayout, SheetsAndTheirPoolsStayApart) {
    TableSheetSpec first;
    first.types = {3, 5};
    // The two text sheets have their columns in opposite order and differ in row count. Reading
    // one with the layout or the pool of the other would give a wrong value.
    first.rows = {{1, "alpha"}, {2, "beta"}};
    TableSheetSpec second;
    second.types = {5, 2};
    second.rows = {{"gamma", 0x1234}};
    TableSheetSpec numbersOnly;
    numbersOnly.types = {1};
    numbersOnly.rows = {{7}};

    const Table table = parseTable(writeTable({first, second, numbersOnly}));
    ASSERT_EQ(table.sheets.size(), 3u);
    EXPECT_EQ(tableValue(table.sheets[0], 0, 1).text, "alpha");
    EXPECT_EQ(tableValue(table.sheets[0], 1, 1).text, "beta");
    EXPECT_EQ(tableValue(table.sheets[0], 1, 0).raw, 2u);
    EXPECT_EQ(tableValue(table.sheets[1], 0, 0).text, "gamma");
    EXPECT_EQ(tableValue(table.sheets[1], 0, 1).raw, 0x1234u);
    // A sheet without text columns must end up with an empty pool, not with the one of a sheet
    // before it.
    EXPECT_TRUE(table.sheets[2].strings.empty());
    EXPECT_EQ(tableValue(table.sheets[2], 0, 0).raw, 7u);
}

TEST(TableLayout, EmptyTablesAndSheets) {
    // No sheets, no further block.
    EXPECT_TRUE(parseTable(writeTable(std::vector<TableSheetSpec>{})).sheets.empty());

    // A sheet without columns keeps its row count; its row block is empty.
    TableSheetSpec noColumns;
    // There are no rows to count here, so the number has to be set directly.
    noColumns.rowCount = 3;
    const Table table = parseTable(writeTable({noColumns}));
    ASSERT_EQ(table.sheets.size(), 1u);
    EXPECT_EQ(table.sheets[0].rows, 3);
    EXPECT_EQ(table.sheets[0].stride, 0u);
    EXPECT_TRUE(table.sheets[0].columns.empty());

    // A stored-list block that lists nothing is taken and accepted.
    TableSheetSpec emptyList;
    emptyList.types = {8};
    // Writes the list block although no column is stored. The reader has to take that block off
    // the pool, or the blocks after it would be read in the wrong role.
    emptyList.storedListBlock = true;
    emptyList.rows = {{0}};
    EXPECT_FALSE(parseTable(writeTable({emptyList})).sheets[0].columns[0].present);

    // Trailing bytes in the type and stored-list blocks are ignored.
    TableSheetSpec longBlocks;
    longBlocks.types = {8, 3};
    longBlocks.stored = {0};
    // The values 200 and 201 are not known types and would be refused if they were read. Only as
    // many types as the sheet has columns count.
    longBlocks.typeBlock = Bytes{8, 3, 200, 201};
    longBlocks.rows = {{9, 4}};
    const Table longTable = parseTable(writeTable({longBlocks}));
    EXPECT_EQ(tableValue(longTable.sheets[0], 0, 0).raw, 9u);
    EXPECT_EQ(tableValue(longTable.sheets[0], 0, 1).raw, 4u);
}

// ---------------------------------------------------------------------------------------
// Malformed tables: each names its fault and yields no table.

struct ErrorCase {
    const char* name;
    // Holds the description and not the bytes, so the tables are written when the test runs.
    TableSpec spec;
    std::string message;
};

// The base for the malformed cases: a byte at offset 0 and a word at 4 give a stride of 8, and two
// rows give a row block of 16 bytes. The row sizes and strides used below are wrong against these
// numbers.
TableSheetSpec simpleSheet() {
    TableSheetSpec sheet;
    sheet.types = {3, 1};
    sheet.rows = {{1, 2}, {3, 4}};
    return sheet;
}

std::vector<ErrorCase> errorCases() {
    std::vector<ErrorCase> cases;
    // Starts from a fresh valid sheet for each case and lets edit change it, so one case cannot
    // affect another. The edit is an auto parameter because each lambda has its own type.
    auto add = [&](const char* name, const std::string& message, auto edit) {
        TableSpec spec;
        spec.sheets = {simpleSheet()};
        edit(spec);
        cases.push_back({name, spec, message});
    };
    add("header of 2 bytes", "table block too small: table header", [](TableSpec& s) { s.header = Bytes{1, 0}; });
    add("empty header block", "table block too small: table header", [](TableSpec& s) { s.header = Bytes{}; });
    // A sheet record takes 28 bytes, so 27 is one short for the single sheet. The zero content
    // plays no part, since the size is checked first.
    add("sheet records one byte short", "table block too small: table sheet records",
        [](TableSpec& s) { s.records = Bytes(27, 0); });
    // The header asks for two records, 56 bytes, but the block holds the one record of the only
    // sheet.
    add("records for one sheet, header says two", "table block too small: table sheet records",
        [](TableSpec& s) { s.sheetCount = 2; });
    // The list block has one entry while the sheet claims three, so trusting the length would read
    // past the block.
    add("stored list shorter than its length", "table block too small: table stored-column list", [](TableSpec& s) {
        s.sheets[0].types = {8, 8, 8};
        s.sheets[0].stored = {0};
        s.sheets[0].listLength = 3;
        s.sheets[0].rows = {};
    });
    // Two types are written for three claimed columns.
    add("type block shorter than the column count", "table block too small: table column types",
        [](TableSpec& s) { s.sheets[0].columnCount = 3; });
    // Types 0 to 10 are known, as the layout cases show, so 11 is the first to refuse and 255 the
    // largest a byte can hold.
    add("column type 11", "unknown table column type 11", [](TableSpec& s) { s.sheets[0].types = {3, 11}; });
    add("column type 255", "unknown table column type 255", [](TableSpec& s) {
        s.sheets[0].types = {255};
        s.sheets[0].rows = {{0}};
    });
    // The list must name optional columns in rising order and without repeats. Both entries here
    // are valid indices of an optional column, and only the repetition is wrong.
    add("stored list names a column twice", "table stored-column list does not match the types", [](TableSpec& s) {
        s.sheets[0].types = {8, 8};
        s.sheets[0].stored = {0, 0};
        s.sheets[0].rows = {};
    });
    // Column 0 has type 3, which always has its bytes in the row and so may not be listed.
    add("stored list names a plain column", "table stored-column list does not match the types", [](TableSpec& s) {
        s.sheets[0].stored = {0};
    });
    add("stored list out of column order", "table stored-column list does not match the types", [](TableSpec& s) {
        s.sheets[0].types = {8, 8};
        s.sheets[0].stored = {1, 0};
        s.sheets[0].rows = {};
    });
    // The sheet still claims one stored column, but there is no block to name it.
    add("list length without a list block", "table stored-column list does not match the types", [](TableSpec& s) {
        s.sheets[0].types = {8, 3};
        s.sheets[0].stored = {0};
        s.sheets[0].storedListBlock = false;
        s.sheets[0].rows = {};
    });
    // The layout needs 8. The stride has to equal it, so 12 is refused although every cell would
    // fit in it.
    add("stride too large", "table row stride differs from the column layout", [](TableSpec& s) { s.sheets[0].stride = 12; });
    add("stride too small", "table row stride differs from the column layout", [](TableSpec& s) { s.sheets[0].stride = 5; });
    // Without columns the only valid stride is 0, even when the sheet has rows.
    add("sheet without columns but with a stride", "table row stride differs from the column layout",
        [](TableSpec& s) { s.sheets[0] = TableSheetSpec{}; s.sheets[0].stride = 4; s.sheets[0].rowCount = 2; });
    // Two rows of 8 bytes need exactly 16, so 15 fails here and 17 fails in the next case.
    add("row block one byte short", "table row block size mismatch",
        [](TableSpec& s) { s.sheets[0].rowBlock = Bytes(15, 0); });
    add("row block one byte long", "table row block size mismatch",
        [](TableSpec& s) { s.sheets[0].rowBlock = Bytes(17, 0); });
    // Three claimed rows would need 24 bytes, and only 16 are written.
    add("row count above the rows written", "table row block size mismatch", [](TableSpec& s) { s.sheets[0].rowCount = 3; });
    add("sheet without columns with row bytes", "table row block size mismatch",
        [](TableSpec& s) { s.sheets[0] = TableSheetSpec{}; s.sheets[0].rowBlock = Bytes{1}; });
    // After the last sheet no block may remain. With no sheets at all, even the first block after
    // the header is one too many.
    add("zero sheets and one more block", "unconsumed table blocks", [](TableSpec& s) {
        s.sheets.clear();
        s.extraBlocks = {{Pool::Extra, Bytes{1, 2, 3}}};
    });
    add("a block left over after the last sheet", "unconsumed table blocks",
        [](TableSpec& s) { s.extraBlocks = {{Pool::Extra, Bytes{0}}}; });
    // Blocks left in the main pool count as well, although the reader takes the table's own blocks
    // from the extra pool.
    add("a block in another pool", "unconsumed table blocks",
        [](TableSpec& s) { s.extraBlocks = {{Pool::Main, Bytes{1}}}; });
    // The records are long enough for two sheets, so the fault appears only when the second sheet
    // asks for blocks that are not there.
    add("header says two sheets, one is written", "pool exhausted", [](TableSpec& s) {
        s.sheetCount = 2;
        s.records = Bytes(56, 0);  // two sheets of nothing: each takes a type and a row block
        s.sheets[0].rows = {};
    });
    return cases;
}

TEST(TableErrors, EachFaultNamesItself) {
    for (const ErrorCase& c : errorCases()) {
        SCOPED_TRACE(c.name);
        // Writing must succeed for a broken spec too, since the comparison is with the message of
        // the parser alone.
        EXPECT_EQ(errorOf(writeTable(c.spec)), c.message);
    }
}

TEST(TableErrors, ContainerWithoutTableBlocks) {
    // Only a pool marker: there is no header block to take.
    Bytes bytes;
    testsupport::putU32(bytes, 0x100);
    testsupport::putU32(bytes, 4);
    testsupport::putU32(bytes, 0xFFFFFFF2u);
    EXPECT_EQ(errorOf(bytes), "pool exhausted");
    // Blocks in the other pools only.
    EXPECT_EQ(errorOf(testsupport::PooledWriter().block(Pool::Main, Bytes{1, 0, 0, 0}).finish()), "pool exhausted");
    // Three bytes are too few even for the container's own header, so the message comes from that
    // layer and not from the table reader.
    EXPECT_EQ(errorOf(Bytes{1, 2, 3}), "truncated resource header");
}

// ---------------------------------------------------------------------------------------
// Reading cells.

TEST(TableCells, RangeAndAbsentCells) {
    TableSheetSpec spec;
    spec.types = {8, 3};
    // The first column is optional and not in a stored list, so 0x55 and 0x66 never reach the row.
    // The second column then sits at offset 0 with a stride of 1.
    spec.rows = {{0x55, 9}, {0x66, 10}};
    const Table table = parseTable(writeTable({spec}));
    const TableSheet& sheet = table.sheets[0];

    // An absent cell is a valid read that returns its type and 0, not an error. The value 0x66
    // given in the spec must not come back.
    const TableValue absent = tableValue(sheet, 1, 0);
    EXPECT_EQ(absent.type, 8);
    EXPECT_FALSE(absent.present);
    EXPECT_EQ(absent.raw, 0u);
    EXPECT_EQ(tableValue(sheet, 1, 1).raw, 10u);

    const struct {
        std::uint64_t row;
        // The first index past the end is tried for rows and for columns, then the largest 64-bit
        // value. Adding 1 to that value wraps to 0, so a check written with such a sum would let
        // it through.
        std::uint64_t column;
    } outside[] = {{2, 0}, {0, 2}, {~0ull, 0}, {0, ~0ull}};
    for (const auto& c : outside) {
        EXPECT_EQ(cellErrorOf(sheet, c.row, c.column), "table cell out of range") << c.row << "," << c.column;
    }
}

TEST(TableCells, StringPoolOffsets) {
    // The pool is given byte for byte: "ab\0cd" with no 0 after the last text.
    const Bytes pool = {'a', 'b', 0, 'c', 'd'};
    // A text runs from its offset to the next 0 byte or to the end of the pool. Offset 0 gives
    // "ab", 1 starts inside that text and gives "b", 2 is the 0 byte itself and gives the empty
    // text, and 3 runs to the end. Offset 5 equals the pool size and is refused. Types 5 and 6
    // take turns, as both are read this way.
    const struct {
        std::uint8_t type;
        std::uint32_t offset;
        bool usePool;
        const char* text;     // null when the read must fail
    } cases[] = {
        {5, 0, true, "ab"},
        {6, 1, true, "b"},
        {5, 2, true, ""},
        {5, 3, true, "cd"},
        {6, 4, true, "d"},  // the pool's last byte, not 0: a text of that one byte
        {5, 5, true, nullptr},
        {6, 0xFFFFFFFFu, true, nullptr},
        {5, 0, false, ""},  // no pool at all and offset 0: the empty text
        {6, 1, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " offset " + std::to_string(c.offset));
        TableSheetSpec spec;
        spec.types = {c.type};
        // A number in a text column is stored as the offset itself, which lets the test point
        // anywhere.
        spec.rows = {{c.offset}};
        if (c.usePool) spec.pool = pool;
        // Parsing succeeds even for the bad offsets, because they are checked only when the cell
        // is read.
        const Table table = parseTable(writeTable({spec}));
        if (c.text) {
            const TableValue value = tableValue(table.sheets[0], 0, 0);
            EXPECT_EQ(value.text, c.text);
            EXPECT_EQ(value.raw, c.offset);
        } else {
            EXPECT_EQ(cellErrorOf(table.sheets[0], 0, 0), "table string offset outside the string pool");
        }
    }
}

TEST(TableCells, FloatReadingOfAWord) {
    const float samples[] = {0.5f, -3.25f, 1e30f, 0.0f};
    for (float f : samples) {
        TableSheetSpec spec;
        spec.types = {4};
        spec.rows = {{TableCell::real(f)}};
        // The table is a temporary and is gone after this statement; the checks below use just the
        // number kept in the value.
        const TableValue value = tableValue(parseTable(writeTable({spec})).sheets[0], 0, 0);
        std::uint32_t bits = 0;
        // Copies the bits without breaking the aliasing rules, giving a word to compare that does
        // not depend on asFloat.
        std::memcpy(&bits, &f, 4);
        EXPECT_EQ(value.raw, bits);
        EXPECT_EQ(value.asFloat(), f);
    }
}

TEST(TableCells, HandMadeSheetShorterThanItsLayoutIsRefused) {
    // A sheet that did not come from parseTable may claim more rows than it holds bytes for.
    TableSheet sheet;
    sheet.rows = 2;
    sheet.stride = 4;
    // One plain word column at offset 0, four bytes wide.
    sheet.columns = {{1, true, 0, 4}};
    sheet.rowData = Bytes(6, 0xFF);
    EXPECT_EQ(tableValue(sheet, 0, 0).raw, 0xFFFFFFFFu);
    // Row 1 would need bytes 4 to 7, but only 6 are held. Row 0 is complete and stays readable.
    EXPECT_EQ(cellErrorOf(sheet, 1, 0), "table cell out of range");
    // Row 1 now starts at 2^64 - 1, and adding the 4 bytes of the cell wraps to 3, which lies
    // inside the 6 bytes. The bounds check must therefore hold without such a sum.
    sheet.stride = ~0ull;
    EXPECT_EQ(cellErrorOf(sheet, 1, 0), "table cell out of range");
}

}  // namespace
}  // namespace vorel::assets
