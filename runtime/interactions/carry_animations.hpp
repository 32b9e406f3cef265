#pragma once

// The character animation table: every character clip's name by id, and the clip that stands
// in for a clip while the player carries something.

#include "assets/table.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorel::runtime {

class CarryAnimations {
public:
    static constexpr std::int32_t kNoReplacement = 625;

    // Clip names from the second sheet, carry rows from the third; a table of fewer than
    // three sheets gives an empty table. A cell outside its sheet throws the table's error.
    explicit CarryAnimations(const assets::Table& table);

    // The clip to play instead of `id` in carrying mode `mode` (0 none, 2 large, any other
    // non-zero small); `id` itself when there is no replacement.
    int clip(int id, int mode) const;
    // Every replacement of modes 1 and 2, row by row, duplicates kept.
    std::vector<int> carriedClips() const;
    // The clip's file-name stem; empty for an id without a name.
    std::string name(int id) const;

    // Columns 1 to 7 of a row of the third sheet: 0 the clip, 3 its mode-1 replacement, 5 its
    // mode-2 replacement, 6 its detective replacement.
    using Row = std::array<std::int32_t, 7>;
    const std::vector<Row>& rows() const { return rows_; }
    const std::vector<std::string>& names() const { return names_; }

private:
    std::vector<Row> rows_;
    std::vector<std::string> names_;
};

// The third sheet's rows as CarryAnimations keeps them (low 16 bits of each cell, sign-extended);
// none when the table has fewer than three sheets. Detective roles read the same rows.
std::vector<CarryAnimations::Row> characterClipRows(const assets::Table& table);

}  // namespace vorel::runtime
