/*
 * Serialises sheet descriptions into a pooled table file. `tableCellPlaces` works out where each
 * column sits in a row, `buildSheet` uses that to fill the rows and a shared text pool and then
 * writes the sheet's record, and `writeTable` emits the blocks in order. Optional fields in the
 * specs replace single values or whole blocks after the regular ones are computed, so a test can
 * make one piece disagree with the rest.
 */
#include "tests/support/table_writer.hpp"

#include "tests/support/pooled_writer.hpp"

#include <algorithm>
#include <bit>
#include <map>
#include <stdexcept>

namespace vorel::testsupport {

TableCell TableCell::real(float value) { return TableCell(std::bit_cast<std::uint32_t>(value)); }

// Gives each column an aligned offset and a size, and sets `stride` to the padded row length.
// Types {3, 1, 8} with stored {2} give offsets 0, 4 and 8, ending at 9, and a stride of 12. Types
// 8 to 10 take space only when listed in `stored`, which must be in ascending order because it is
// matched in one forward pass.
std::vector<TableCellPlace> tableCellPlaces(const std::vector<std::uint8_t>& types,
                                            const std::vector<std::uint8_t>& stored, std::uint64_t& stride) {
    std::vector<TableCellPlace> places;
    std::uint64_t at = 0;
    std::uint64_t rowAlign = 1;
    std::size_t next = 0;
    for (std::size_t i = 0; i < types.size(); ++i) {
        const std::uint8_t type = types[i];
        const bool optional = type >= 8 && type <= 10;
        const bool isStored = optional && next < stored.size() && stored[next] == i;
        if (isStored) ++next;
        std::uint64_t size = 0;
        bool widensRow = true;
        if (type == 1 || type == 4 || type == 5 || type == 6 || type == 7) size = 4;
        else if (type == 2) size = 2;
        else if (type == 3) size = 1;
        else if (isStored) {
            size = type == 8 ? 1 : type == 9 ? 2 : 4;
            // A stored optional column aligns its own offset but not the row: types {10, 3} with
            // stored {0} give a stride of 5, not 8.
            widensRow = false;
        }
        // Unknown types lay out as empty columns so that the reader sees them and refuses.
        const std::uint64_t align = size == 0 ? 1 : size;
        at = (at + align - 1) / align * align;
        places.push_back({at, size});
        at += size;
        if (widensRow) rowAlign = std::max(rowAlign, align);
    }
    stride = (at + rowAlign - 1) / rowAlign * rowAlign;
    return places;
}

namespace {

// An absent `stored` or `pool` means that no block is written, which differs from an empty block.
struct SheetBytes {
    Bytes record;
    Bytes types;
    Bytes rows;
    std::optional<Bytes> stored;
    std::optional<Bytes> pool;
};

SheetBytes buildSheet(const TableSheetSpec& sheet) {
    std::uint64_t stride = 0;
    const std::vector<TableCellPlace> places = tableCellPlaces(sheet.types, sheet.stored, stride);

    Bytes pool;
    std::map<std::string, std::uint32_t> poolOffsets;
    // Rows start zeroed, so padding and columns without a cell read as 0.
    Bytes rows(stride * sheet.rows.size(), 0);
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        const std::vector<TableCell>& cells = sheet.rows[r];
        if (cells.size() > places.size()) throw std::logic_error("table writer: more cells than columns");
        for (std::size_t c = 0; c < cells.size(); ++c) {
            std::uint32_t value = cells[c].number;
            if (cells[c].text) {
                // The pool's current size is the offset a new text will get. A text seen before
                // keeps its first offset and adds nothing to the pool.
                auto [it, added] = poolOffsets.emplace(*cells[c].text, static_cast<std::uint32_t>(pool.size()));
                if (added) putText(pool, *cells[c].text);
                value = it->second;
            }
            const TableCellPlace& place = places[c];
            // Low byte first, cut to the column's width: 0x1234 in a one-byte column leaves 0x34.
            // Columns of size 0 write nothing.
            for (std::uint64_t b = 0; b < place.size; ++b) {
                rows[r * stride + place.offset + b] = static_cast<std::uint8_t>(value >> (8 * b));
            }
        }
    }

    SheetBytes out;
    out.types = sheet.typeBlock ? *sheet.typeBlock : Bytes(sheet.types.begin(), sheet.types.end());
    out.rows = sheet.rowBlock ? *sheet.rowBlock : rows;
    // The list block follows whether `stored` has entries unless `storedListBlock` forces it in or
    // out.
    if (sheet.storedListBlock.value_or(!sheet.stored.empty())) out.stored = Bytes(sheet.stored.begin(), sheet.stored.end());
    // A replacement pool changes just the pool block; text cells keep the offsets worked out for
    // the built pool.
    if (sheet.pool) out.pool = *sheet.pool;
    else if (!pool.empty()) out.pool = pool;

    Bytes& rec = out.record;
    putU16(rec, sheet.columnCount.value_or(static_cast<std::uint16_t>(sheet.types.size())));
    putU16(rec, sheet.rowCount.value_or(static_cast<std::uint16_t>(sheet.rows.size())));
    putU16(rec, sheet.stride.value_or(static_cast<std::uint16_t>(stride)));
    // Fields the format leaves unread are filled with noise, so a reader that relied on
    // them would show it.
    for (int i = 0; i < 10; ++i) putU8(rec, 0xA5);
    // These two fields are nonzero exactly when the pool and stored-list blocks are written.
    putU32(rec, out.pool ? 0x00C0FFEEu : 0u);
    putU32(rec, out.stored ? 0x5EEDu : 0u);
    putU8(rec, sheet.listLength.value_or(static_cast<std::uint8_t>(sheet.stored.size())));
    for (int i = 0; i < 3; ++i) putU8(rec, 0x5A);
    return out;
}

}  // namespace

Bytes writeTable(const TableSpec& spec) {
    std::vector<SheetBytes> sheets;
    for (const TableSheetSpec& sheet : spec.sheets) sheets.push_back(buildSheet(sheet));

    // An overridden count changes the header and, when 0, drops the default records block; the
    // blocks of all given sheets are still written.
    const std::uint16_t count = spec.sheetCount.value_or(static_cast<std::uint16_t>(spec.sheets.size()));
    Bytes header;
    putU16(header, count);
    putU16(header, 0xBEEF);  // unread
    Bytes records;
    for (const SheetBytes& sheet : sheets) putBytes(records, sheet.record);

    PooledWriter writer;
    writer.block(assets::Pool::Extra, spec.header ? *spec.header : header);
    if (spec.records) writer.block(assets::Pool::Extra, *spec.records);
    else if (count != 0) writer.block(assets::Pool::Extra, records);
    // Blocks carry no labels here, so their order matters: types, rows, then the stored list and
    // the pool where present, sheet by sheet.
    for (const SheetBytes& sheet : sheets) {
        writer.block(assets::Pool::Extra, sheet.types);
        writer.block(assets::Pool::Extra, sheet.rows);
        if (sheet.stored) writer.block(assets::Pool::Extra, *sheet.stored);
        if (sheet.pool) writer.block(assets::Pool::Extra, *sheet.pool);
    }
    for (const auto& [pool, bytes] : spec.extraBlocks) writer.block(pool, bytes);
    return writer.finish();
}

Bytes writeTable(const std::vector<TableSheetSpec>& sheets) {
    TableSpec spec;
    spec.sheets = sheets;
    return writeTable(spec);
}

// Makes every byte its own one-byte column, so there is no padding and each row's bytes come out
// unchanged. No rows gives a sheet of one column and no rows; rows of unequal length throw.
Bytes writeRawRowTable(const std::vector<Bytes>& rows) {
    TableSheetSpec sheet;
    const std::size_t width = rows.empty() ? 1 : rows.front().size();
    sheet.types.assign(width, 3);
    for (const Bytes& row : rows) {
        if (row.size() != width) throw std::logic_error("table writer: raw rows of different lengths");
        sheet.rows.emplace_back(row.begin(), row.end());
    }
    return writeTable(std::vector<TableSheetSpec>{sheet});
}

}  // namespace vorel::testsupport
