#pragma once

#include "assets/pooled.hpp"
#include "tests/support/bytes.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorel::testsupport {

// One cell as the test states it: a number stored with the column's width, or a text that
// goes into the sheet's string pool (the cell then holds the text's pool offset).
struct TableCell {
    TableCell(std::uint32_t value) : number(value) {}
    TableCell(int value) : number(static_cast<std::uint32_t>(value)) {}
    TableCell(const char* value) : text(value) {}
    TableCell(std::string value) : text(std::move(value)) {}
    static TableCell real(float value);

    std::uint32_t number = 0;
    std::optional<std::string> text;
};

// A sheet described by values. The writer lays the columns out, builds the string pool
// from the texts (each distinct text once, 0-terminated, in order of first use) and fills
// the sheet record. The optional fields replace what the writer would compute, so that
// tests can build deliberately wrong sheets.
struct TableSheetSpec {
    std::vector<std::uint8_t> types;
    std::vector<std::uint8_t> stored;             // the stored-column list
    std::vector<std::vector<TableCell>> rows;     // missing trailing cells are 0

    std::optional<std::uint16_t> columnCount;
    std::optional<std::uint16_t> rowCount;
    std::optional<std::uint16_t> stride;
    std::optional<std::uint8_t> listLength;
    std::optional<bool> storedListBlock;           // default: when the list is not empty
    std::optional<Bytes> typeBlock;
    std::optional<Bytes> rowBlock;
    std::optional<Bytes> pool;                     // replaces the built pool and forces a pool block
};

struct TableSpec {
    std::vector<TableSheetSpec> sheets;
    std::optional<std::uint16_t> sheetCount;
    std::optional<Bytes> header;
    std::optional<Bytes> records;
    std::vector<std::pair<assets::Pool, Bytes>> extraBlocks;  // written after the table's own
};

struct TableCellPlace {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;  // 0 when the column takes no bytes
};

// Where each column's cell sits and the row stride, as the format lays them out.
std::vector<TableCellPlace> tableCellPlaces(const std::vector<std::uint8_t>& types,
                                            const std::vector<std::uint8_t>& stored, std::uint64_t& stride);

Bytes writeTable(const TableSpec& spec);
// A one-sheet table whose rows hold exactly the given bytes (one 1-byte column per byte), for
// readers that take rows as raw bytes. Every row must have the same length.
Bytes writeRawRowTable(const std::vector<Bytes>& rows);
Bytes writeTable(const std::vector<TableSheetSpec>& sheets);

}  // namespace vorel::testsupport
