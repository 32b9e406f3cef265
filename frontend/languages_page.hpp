#pragma once

#include "frontend/flow.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vorel::runtime {

// The language id of each tile, in tile order: the same order as the front end's list.
inline constexpr std::array<int, 9> kLanguageTable = frontend::kLanguageOfRow;

inline constexpr int kLanguagesSoundBack = 17;
inline constexpr int kLanguagesSoundSelect = 20;

// What one call of the Languages page asks its owner to do; empty, false or 0 is "nothing".
struct LanguagesPageActions {
    std::vector<std::int32_t> sounds;
    bool closeGrid = false;
    std::optional<bool> backPrompt;
    std::optional<bool> selectPrompt;
    bool toOptions = false;
    bool save = false;
    std::optional<std::uint8_t> language;  // just written into byte 1
};

// The model behind the pause menu's language tiles. A chosen language waits in `pending`
// until the tile grid has closed, then goes into byte 1 of the options block.
class LanguagesPage {
public:
    LanguagesPageActions enter();
    // tile: the grid's selection, -1 for none.
    LanguagesPageActions selectionChanged(int tile);
    // gridBusy: the tile grid is opening or closing.
    LanguagesPageActions update(bool gridBusy, std::uint8_t* options);
    // Throws std::out_of_range "language row out of range: <row>" outside 0..8, changing nothing.
    LanguagesPageActions a(int row);
    LanguagesPageActions b();
    LanguagesPageActions leaveRequest();

    std::uint8_t pending = 0;
};

}  // namespace vorel::runtime
