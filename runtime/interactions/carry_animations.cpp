/*
 * Copies clip names and carry replacements out of an animation table once, at construction, and
 * answers lookups from those two lists. A name is found by position, so a clip's id is its row in
 * the names sheet. A replacement is found by searching the carry rows for the id.
 */
#include "runtime/interactions/carry_animations.hpp"

#include <cstddef>

namespace vorel::runtime {

std::vector<CarryAnimations::Row> characterClipRows(const assets::Table& table) {
    std::vector<CarryAnimations::Row> rows;
    if (table.sheets.size() < 3) return rows;
    const assets::TableSheet& carry = table.sheets[2];
    for (std::int32_t r = 0; r < carry.rows; ++r) {
        CarryAnimations::Row row{};
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::uint32_t raw = assets::tableValue(carry, static_cast<std::uint64_t>(r), c + 1).raw;
            // Sheet column 0 is passed over, so row[0] holds column 1. The 16-bit casts bring back
            // negative cells: a low half of 0xFFFF becomes -1, not 65535.
            row[c] = static_cast<std::int16_t>(static_cast<std::uint16_t>(raw & 0xFFFFu));
        }
        rows.push_back(row);
    }
    return rows;
}

CarryAnimations::CarryAnimations(const assets::Table& table) {
    if (table.sheets.size() < 3) return;
    const assets::TableSheet& names = table.sheets[1];
    for (std::int32_t r = 0; r < names.rows; ++r) {
        names_.push_back(assets::tableValue(names, static_cast<std::uint64_t>(r), 1).text);
    }
    rows_ = characterClipRows(table);
}

int CarryAnimations::clip(int id, int mode) const {
    if (mode == 0) return id;
    for (const Row& row : rows_) {
        if (row[0] != id) continue;
        // The first row for the id settles the answer; a later duplicate is not tried, even when
        // this one has no replacement.
        const std::int32_t replacement = mode == 2 ? row[5] : row[3];
        return replacement == kNoReplacement ? id : replacement;
    }
    return id;
}

std::vector<int> CarryAnimations::carriedClips() const {
    std::vector<int> clips;
    for (const Row& row : rows_) {
        if (row[3] != kNoReplacement) clips.push_back(row[3]);
        if (row[5] != kNoReplacement) clips.push_back(row[5]);
    }
    return clips;
}

std::string CarryAnimations::name(int id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= names_.size()) return {};
    return names_[static_cast<std::size_t>(id)];
}

}  // namespace vorel::runtime
