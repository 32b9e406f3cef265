/*
 * Fills the generator's eleven words from one seed, or restores them from a saved state, before
 * next() starts drawing from them.
 */
#include "runtime/world/game_random.hpp"

namespace vorel::runtime {

GameRandom::GameRandom(std::uint32_t seed) {
    std::uint32_t x = seed == 0 ? 0xFFFFFFFFu : seed;
    for (std::uint32_t& word : words) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        word = x;
    }
}

// Taking the indexes mod 11 keeps next() inside words: a slotIndex of 12 becomes 1.
GameRandom::GameRandom(const std::array<std::uint32_t, kWordCount>& state, std::uint32_t slotIndex,
                       std::uint32_t partnerIndex)
    : words(state), slot(slotIndex % kWordCount), partner(partnerIndex % kWordCount) {}

}  // namespace vorel::runtime
