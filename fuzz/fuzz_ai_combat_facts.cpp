// The enemies' combat facts read straight from the raw rows of two data tables: the first
// two bytes split the input into the characters table and the weapons table; every
// character row is then asked for, and each fact must come out 0 or 1.
#include "assets/table.hpp"
#include "runtime/ai/ai_conduct_params.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

vorel::assets::Table parseOrEmpty(const std::uint8_t* begin, const std::uint8_t* end) {
    try {
        return vorel::assets::parseTable(std::vector<std::uint8_t>(begin, end));
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 65536) return 0;
    const std::size_t split = std::min<std::size_t>(size - 2, std::size_t{data[0]} | std::size_t{data[1]} << 8);
    const vorel::assets::Table characters = parseOrEmpty(data + 2, data + 2 + split);
    const vorel::assets::Table weapons = parseOrEmpty(data + 2 + split, data + size);
    for (std::uint32_t row = 0; row < 260; ++row) {
        const vorel::runtime::AiCombatFacts f = vorel::runtime::aiCombatFacts(characters, weapons, row);
        if (f.melee > 1 || f.ranged > 1 || f.windUp > 1 || f.extraFact > 1) std::abort();
    }
    return 0;
}
