#pragma once

#include <array>
#include <cstdint>

namespace vorel::runtime {

// The one random generator of the game rules: an 11-word lagged additive
// generator. Every rule that needs chance draws from an instance it is handed,
// so a run replays exactly from its seeds. Copying it copies the state.
struct GameRandom {
    static constexpr std::uint32_t kWordCount = 11;

    std::array<std::uint32_t, kWordCount> words{};
    std::uint32_t slot = 0;     // word the next draw adds and overwrites
    std::uint32_t partner = 7;  // the other word of the sum

    // Seeds the words by a xorshift walk from the seed (0 stands for 0xFFFFFFFF,
    // since xorshift never leaves 0).
    explicit GameRandom(std::uint32_t seed);

    // Restores a saved state; the indexes are taken mod 11.
    GameRandom(const std::array<std::uint32_t, kWordCount>& state, std::uint32_t slotIndex,
               std::uint32_t partnerIndex);

    std::uint32_t next() {
        const std::uint32_t sum = words[slot] + words[partner];
        const std::uint32_t r = (sum << 3) | (sum >> 29);
        words[slot] = r;
        slot = slot == 0 ? kWordCount - 1 : slot - 1;
        partner = partner == 0 ? kWordCount - 1 : partner - 1;
        return r;
    }
};

}  // namespace vorel::runtime
