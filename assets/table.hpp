#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorel::assets {

// One column of a sheet: where its cell sits in a row and how wide it is. Optional
// columns (types 8, 9, 10) that the sheet does not store take no bytes in the row.
struct TableColumn {
    std::uint8_t type = 0;
    bool present = false;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;  // 0, 1, 2 or 4
};

struct TableSheet {
    std::int32_t rows = 0;
    std::uint64_t stride = 0;
    std::vector<TableColumn> columns;
    std::vector<std::uint8_t> rowData;  // rows x stride bytes
    std::vector<std::uint8_t> strings;  // the string pool; empty when the sheet has none
};

struct Table {
    std::vector<TableSheet> sheets;
};

// One cell. What a 32-bit word means (signed, unsigned, float) is the caller's choice.
struct TableValue {
    std::uint8_t type = 0;
    bool present = false;
    std::uint32_t raw = 0;
    std::string text;  // the pool string of a text cell (types 5 and 6)

    float asFloat() const;
};

// Checks a .bxls data table completely; throws std::runtime_error on any fault.
Table parseTable(const std::vector<std::uint8_t>& bytes);

TableValue tableValue(const TableSheet& sheet, std::uint64_t row, std::uint64_t column);

}  // namespace vorel::assets
