/*
 * Decodes a table packed as consecutive blocks into sheets, then reads single cells out of them.
 * parseTable takes the header and the sheet records, and readSheet goes on drawing each sheet's
 * blocks from the same reader, so blocks must be taken in exactly their stored order. Column
 * offsets are not in the data: they are rebuilt from the type codes and checked against the
 * recorded row stride. tableValue later relies on those offsets, and faults on either path throw
 * std::runtime_error.
 */
#include "assets/table.hpp"

#include "assets/archive.hpp"
#include "assets/pooled.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <limits>
#include <stdexcept>

namespace vorel::assets {

namespace {

constexpr std::uint64_t kSheetRecordSize = 28;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// Sets a lower bound only, so a longer block passes; the row block gets an exact size check in
// readSheet.
void requireSize(const std::vector<std::uint8_t>& block, std::uint64_t size, const std::string& what) {
    if (block.size() < size) fail("table block too small: " + what);
}

struct ColumnShape {
    std::uint64_t size = 0;
    std::uint64_t align = 1;
    std::uint64_t rowAlign = 1;  // the least row alignment the column imposes
};

// The stored flag matters only for types 8, 9 and 10. Size 0 means the column takes no bytes,
// which readSheet turns into present = false.
ColumnShape shapeOf(std::uint8_t type, bool stored) {
    switch (type) {
    case 0: return {0, 1, 1};
    case 1:
    case 4:
    case 5:
    case 6:
    case 7: return {4, 4, 4};
    case 2: return {2, 2, 2};
    case 3: return {1, 1, 1};
    case 8: return {stored ? 1u : 0u, 1, 1};
    // Stored optional words align their own offset but leave the row alignment alone.
    case 9: return stored ? ColumnShape{2, 2, 1} : ColumnShape{0, 1, 1};
    case 10: return stored ? ColumnShape{4, 4, 1} : ColumnShape{0, 1, 1};
    default: fail("unknown table column type " + std::to_string(type));
    }
}

// Rounds up to a multiple of align, which must not be 0: 5 with align 4 gives (5 + 3) / 4 * 4 = 8.
std::uint64_t alignUp(std::uint64_t value, std::uint64_t align) { return (value + align - 1) / align * align; }

TableSheet readSheet(detail::BlockReader& reader, const std::vector<std::uint8_t>& records, std::uint64_t index) {
    const std::uint64_t base = index * kSheetRecordSize;
    const std::uint16_t columnCount = readU16(records, base);
    const std::uint16_t rowCount = readU16(records, base + 2);
    const std::uint16_t recordStride = readU16(records, base + 4);
    // This word and the next are only tested against zero, to tell whether the sheet has a string
    // pool block and a stored-column block.
    const std::uint32_t poolWord = readU32(records, base + 16);
    const std::uint32_t storedWord = readU32(records, base + 20);
    const std::uint8_t listLength = records.at(base + 24);

    // The order is types, rows, stored list, strings. Taking an optional block that is absent, or
    // skipping one that is there, would shift all later blocks, including those of the following
    // sheets.
    const std::vector<std::uint8_t> types = reader.next();
    std::vector<std::uint8_t> rowBlock = reader.next();
    std::vector<std::uint8_t> stored;
    if (storedWord != 0) {
        stored = reader.next();
        requireSize(stored, listLength, "table stored-column list");
    }
    std::vector<std::uint8_t> strings;
    if (poolWord != 0) strings = reader.next();
    requireSize(types, columnCount, "table column types");

    TableSheet sheet;
    sheet.columns.reserve(columnCount);
    std::uint64_t offset = 0;
    std::uint64_t rowAlign = 1;
    // The stored list is walked in step with the columns, so it must name optional columns in
    // ascending order, without repeats. Its entries are single bytes and can only name columns 0
    // to 255.
    std::uint64_t listPos = 0;
    for (std::uint64_t i = 0; i < columnCount; ++i) {
        const std::uint8_t type = types[i];
        bool isStored = false;
        // A record may give a list length without a list block; such a list names no column.
        if ((type == 8 || type == 9 || type == 10) && listPos < listLength && listPos < stored.size() &&
            stored[listPos] == i) {
            isStored = true;
            ++listPos;
        }
        const ColumnShape shape = shapeOf(type, isStored);
        // Types 1, 3, 2 get offsets 0, 4 and 6, and the row ends at 8. A stored type 10 followed
        // by type 3 ends at 5 with row alignment 1, so the stride is 5 and row 1 starts at an odd
        // byte.
        offset = alignUp(offset, shape.align);
        TableColumn column;
        column.type = type;
        column.present = shape.size != 0;
        column.offset = offset;
        column.size = shape.size;
        sheet.columns.push_back(column);
        offset += shape.size;
        rowAlign = std::max(rowAlign, shape.rowAlign);
    }
    // An entry left over was out of order, repeated, past the last column or naming a column that
    // is not optional.
    if (listPos != listLength) fail("table stored-column list does not match the types");
    const std::uint64_t stride = alignUp(offset, rowAlign);
    // The computed stride is 64-bit; matching the 16-bit record field is what bounds the product
    // below.
    if (stride != recordStride) fail("table row stride differs from the column layout");
    const std::uint64_t expected = stride * rowCount;  // both below 2^16, no overflow
    if (rowBlock.size() != expected && !(columnCount == 0 && rowBlock.empty())) {
        fail("table row block size mismatch");
    }

    sheet.rows = rowCount;
    sheet.stride = recordStride;
    sheet.rowData = std::move(rowBlock);
    sheet.strings = std::move(strings);
    return sheet;
}

}  // namespace

// Reinterprets the bits without converting the number: raw 0x3F800000 gives 1.0. The cell's type
// is not checked.
float TableValue::asFloat() const { return std::bit_cast<float>(raw); }

Table parseTable(const std::vector<std::uint8_t>& bytes) {
    detail::BlockReader reader(bytes);
    reader.push(Pool::Extra);
    const std::vector<std::uint8_t> header = reader.next();
    requireSize(header, 4, "table header");
    const std::uint16_t sheetCount = readU16(header, 0);

    Table table;
    if (sheetCount != 0) {
        const std::vector<std::uint8_t> records = reader.next();
        requireSize(records, kSheetRecordSize * sheetCount, "table sheet records");
        table.sheets.reserve(sheetCount);
        // Each sheet starts reading where the previous one stopped, so the sheets cannot be read
        // out of order.
        for (std::uint64_t i = 0; i < sheetCount; ++i) table.sheets.push_back(readSheet(reader, records, i));
    }
    reader.pop();
    reader.finish("table");
    return table;
}

// A column without stored bytes is no error: its cell comes back with present false and raw 0.
TableValue tableValue(const TableSheet& sheet, std::uint64_t row, std::uint64_t column) {
    if (sheet.rows < 0 || row >= static_cast<std::uint64_t>(sheet.rows) || column >= sheet.columns.size()) {
        fail("table cell out of range");
    }
    const TableColumn& col = sheet.columns[column];
    TableValue value;
    value.type = col.type;
    value.present = col.present;
    if (col.present) {
        // A sheet from parseTable always holds its cells; a hand-made one may not, so the
        // position is checked rather than trusted.
        constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
        // Dividing tests the product for overflow before it is formed, and row 0 is let through
        // first to avoid dividing by zero. A size above 4 would shift past the 32-bit raw value.
        if (col.size > 4 || (row != 0 && sheet.stride > kMax / row)) fail("table cell out of range");
        const std::uint64_t rowStart = row * sheet.stride;
        if (col.offset > kMax - rowStart) fail("table cell out of range");
        const std::uint64_t at = rowStart + col.offset;
        if (at > sheet.rowData.size() || sheet.rowData.size() - at < col.size) fail("table cell out of range");
        // Little-endian, byte by byte, because a cell may be unaligned. Narrow cells are
        // zero-extended: bytes 34 12 give 0x1234, and a 2-byte FF FF gives 65535, not -1.
        for (std::uint64_t i = 0; i < col.size; ++i) {
            value.raw |= static_cast<std::uint32_t>(sheet.rowData[at + i]) << (8 * i);
        }
    }
    if (col.type == 5 || col.type == 6) {
        const std::vector<std::uint8_t>& pool = sheet.strings;
        // Without a pool, offset 0 stands for empty text; other offsets fail the next check.
        if (pool.empty() && value.raw == 0) return value;
        if (value.raw >= pool.size()) fail("table string offset outside the string pool");
        // The text ends at a zero byte or at the end of the pool, whichever comes first.
        std::uint64_t end = value.raw;
        while (end < pool.size() && pool[end] != 0) ++end;
        value.text.assign(pool.begin() + static_cast<std::ptrdiff_t>(value.raw),
                          pool.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return value;
}

}  // namespace vorel::assets
