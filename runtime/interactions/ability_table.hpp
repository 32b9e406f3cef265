#pragma once

// Which abilities each character has (64 bits per character row) and which abilities start
// locked, from the characters data table.

#include "assets/table.hpp"

#include <cstdint>
#include <vector>

namespace vorel::runtime {

struct AbilityTable {
    std::vector<std::uint64_t> characters;  // one ability mask per character row
    std::vector<bool> locked;               // one per ability row

    void load(const assets::Table& table);
    bool characterHas(std::uint32_t character, int ability) const;
    bool startsLocked(int ability) const;
};

}  // namespace vorel::runtime
