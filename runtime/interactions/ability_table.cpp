/*
 * Reads two sheets of a table into per-row lookups, the first into 64-bit ability masks and the
 * second into locked flags, which the two queries index by row number, answering false outside the
 * loaded rows.
 */
#include "runtime/interactions/ability_table.hpp"

namespace vorel::runtime {
namespace {

constexpr std::uint64_t kMaskOffset = 15;   // the 8-byte little-endian mask of a character row
constexpr std::uint64_t kLockedOffset = 6;  // the locked byte of an ability row

}  // namespace

void AbilityTable::load(const assets::Table& table) {
    characters.clear();
    locked.clear();
    if (!table.sheets.empty()) {
        const assets::TableSheet& sheet = table.sheets[0];
        // The mask takes bytes 15 to 22 of a row, so a stride of 23 is the smallest that holds it.
        if (sheet.stride > kMaskOffset + 7 && sheet.rows > 0) {
            for (std::uint64_t row = 0; row < static_cast<std::uint64_t>(sheet.rows); ++row) {
                const std::uint64_t at = row * sheet.stride + kMaskOffset;
                // Stopping at cut-off data, rather than skipping a row, keeps each index equal to
                // its row number.
                if (at + 8 > sheet.rowData.size()) break;
                std::uint64_t mask = 0;
                for (std::uint64_t i = 0; i < 8; ++i) mask |= std::uint64_t{sheet.rowData[at + i]} << (8 * i);
                characters.push_back(mask);
            }
        }
    }
    if (table.sheets.size() > 1) {
        const assets::TableSheet& sheet = table.sheets[1];
        if (sheet.stride > kLockedOffset && sheet.rows > 0) {
            for (std::uint64_t row = 0; row < static_cast<std::uint64_t>(sheet.rows); ++row) {
                const std::uint64_t at = row * sheet.stride + kLockedOffset;
                if (at >= sheet.rowData.size()) break;
                locked.push_back(sheet.rowData[at] != 0);
            }
        }
    }
}

bool AbilityTable::characterHas(std::uint32_t character, int ability) const {
    // Shifting a 64-bit value by 64 or more is undefined, so this check must precede the shift.
    if (character >= characters.size() || ability < 0 || ability >= 64) return false;
    return (characters[character] >> ability & 1u) != 0;
}

bool AbilityTable::startsLocked(int ability) const {
    if (ability < 0 || static_cast<std::size_t>(ability) >= locked.size()) return false;
    return locked[static_cast<std::size_t>(ability)];
}

}  // namespace vorel::runtime
