// Data tables: the parse, every cell of every sheet, and the sound readers over the result.
#include "assets/sound_tables.hpp"
#include "assets/table.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

// A table that parses is read in three independent passes: cell by cell, as sound tables, and as
// sound effects with their paths. Only a failed parse stops the run early.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    vorel::assets::Table table;
    try {
        table = vorel::assets::parseTable(bytes);
    } catch (const std::exception&) {
        return 0;
    }
    for (const vorel::assets::TableSheet& sheet : table.sheets) {
        // A zero or negative row count skips the sheet, so the unsigned cast below never sees a
        // negative row.
        for (std::int64_t row = 0; row < sheet.rows; ++row) {
            for (std::size_t column = 0; column < sheet.columns.size(); ++column) {
                // Caught per cell, so one unreadable value does not hide the cells after it.
                try {
                    const vorel::assets::TableValue value =
                        vorel::assets::tableValue(sheet, static_cast<std::uint64_t>(row), column);
                    static_cast<void>(value.asFloat());
                } catch (const std::exception&) {
                }
            }
        }
    }
    try {
        static_cast<void>(vorel::assets::parseSoundTables(table));
    } catch (const std::exception&) {
    }
    // Kept apart from parseSoundTables so that a refusal there still leaves the effects to be
    // read.
    try {
        const std::vector<vorel::assets::SoundEffect> effects = vorel::assets::parseSoundEffects(table);
        for (const vorel::assets::SoundEffect& effect : effects) static_cast<void>(vorel::assets::soundEffectPath(effect));
    } catch (const std::exception&) {
    }
    return 0;
}
