#pragma once
// A takedown table with its six sheets: fight-move timing rows in sheet 0, clips and arrest
// damage in sheet 2 and state times in sheet 5; the others are filler.
#include "assets/table.hpp"
#include "runtime/player/takedowns.hpp"
#include "tests/support/table_writer.hpp"

#include <vector>

namespace vorel::testsupport {

// The table cut to its first `sheets` sheets.
inline assets::Table takedownTable(std::size_t sheets = 6) {
    TableSheetSpec moves;
    moves.types = {1, 1, 1, 1, 3, 3};
    moves.rows = {{0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 1, 0}};
    TableSheetSpec filler;
    filler.types = {1};
    filler.rows = {{0}};
    TableSheetSpec timing;
    timing.types = {1, 2, 2, 2, 2, 2, 3, 3};
    timing.rows = {{0, 500, 501, 502, 503, 504, 1, 0}, {0, 510, 511, 512, 513, 514, 0, 7}};
    TableSheetSpec times;
    times.types = std::vector<std::uint8_t>(13, 1);
    // Row 0 (stun): 308 0.8; random range 0.5..1.5; 291 1.5, 297 2, 293 1, 299 2.5, 303 3, 295 3.5, 301 4.
    // Row 1 (arrestable): 308 5; random range 2..4; the rest 6.
    const auto row = [](std::vector<float> values) {
        std::vector<TableCell> cells{0};
        for (float v : values) cells.push_back(TableCell::real(v));
        return cells;
    };
    times.rows = {row({0.8f, 0.5f, 1.5f, 1.5f, 2.0f, 1.0f, 2.5f, 3.0f, 3.5f, 4.0f, 0, 0}),
                  row({5.0f, 2.0f, 4.0f, 6, 6, 6, 6, 6, 6, 6, 0, 0})};
    std::vector<TableSheetSpec> all{moves, filler, timing, filler, filler, times};
    all.resize(sheets);
    return assets::parseTable(writeTable(all));
}

inline runtime::TakedownTables takedownTablesFixture() { return runtime::takedownTables(takedownTable()); }

}  // namespace vorel::testsupport
