/*
 * Checks a random generator that keeps eleven 32-bit words and two indexes into them. A seed is
 * spread over the words by an xorshift walk, and each draw adds two words, rotates the sum, stores
 * it back and steps both indexes down. The tests compare it with fixed numbers and with a
 * separately written model, then show that words and indexes together are the whole state, so a
 * restored generator carries on the same sequence.
 */
#include "runtime/world/game_random.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using vorel::runtime::GameRandom;

// An independent model of the generator: the xorshift walk done in 64-bit arithmetic masked to
// 32 bits, and the draws written as the lagged recurrence r[n] = rotl(r[n-11] + r[n-7], 3), where
// r[-11..-1] are the seeded words read from the draw slot's side (r[-11] = word 0, r[-k] = word k).
class LaggedModel {
public:
    explicit LaggedModel(std::uint32_t seed) {
        // Shifts and XORs of 0 give 0 for ever, so seed 0 has to be replaced before the walk
        // starts.
        std::uint64_t x = seed == 0 ? 0xFFFFFFFFull : seed;
        std::array<std::uint32_t, 11> words{};
        for (auto& w : words) {
            // The left shift can push bits above bit 31, and the right shift in the next step
            // would bring them back down, so they are masked off first.
            x = (x ^ (x << 13)) & 0xFFFFFFFFull;
            x = x ^ (x >> 17);
            x = (x ^ (x << 5)) & 0xFFFFFFFFull;
            w = static_cast<std::uint32_t>(x);
        }
        history_.push_back(words[0]);  // r[-11]
        // The slot steps downwards from 0 to 10, 9 and so on, so the words are stored in that
        // order. The first draw then finds word 0 eleven back and word 7 seven back.
        for (int k = 10; k >= 1; --k) history_.push_back(words[k]);  // r[-10] .. r[-1]
    }

    std::uint32_t next() {
        const std::size_t n = history_.size();
        const std::uint64_t sum = (std::uint64_t{history_[n - 11]} + history_[n - 7]) % 0x100000000ull;
        const std::uint64_t rotated = ((sum * 8) | (sum >> 29)) & 0xFFFFFFFFull;
        history_.push_back(static_cast<std::uint32_t>(rotated));
        return static_cast<std::uint32_t>(rotated);
    }

private:
    std::vector<std::uint32_t> history_;
};

TEST(GameRandom, SeedOneGivesTheKnownWordsAndDraws) {
    GameRandom random(1);
    // From seed 1, the first shift gives 0x2001, the second changes nothing, and the third gives
    // 0x42021, which is 270369.
    EXPECT_EQ(random.words[0], 270369u);
    EXPECT_EQ(random.words[1], 67634689u);
    EXPECT_EQ(random.words[2], 2647435461u);
    EXPECT_EQ(random.slot, 0u);
    EXPECT_EQ(random.partner, 7u);
    EXPECT_EQ(random.next(), 3488212632u);
    EXPECT_EQ(random.next(), 546418478u);
    EXPECT_EQ(random.next(), 3522951718u);
}

TEST(GameRandom, FollowsTheLaggedModelForManySeeds) {
    const std::uint32_t seeds[] = {0, 1, 2, 7, 795581761, 1563333063, 2757024, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (const std::uint32_t seed : seeds) {
        GameRandom random(seed);
        LaggedModel model(seed);
        // A thousand draws go round the eleven words about ninety times, so words made from
        // earlier draws are covered as well as seeded ones.
        for (int i = 0; i < 1000; ++i) {
            ASSERT_EQ(random.next(), model.next()) << "seed " << seed << " draw " << i;
        }
    }
}

TEST(GameRandom, SeedZeroStandsForAllOnes) {
    GameRandom zero(0);
    GameRandom ones(0xFFFFFFFFu);
    EXPECT_EQ(zero.words, ones.words);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(zero.next(), ones.next()) << "draw " << i;
}

TEST(GameRandom, IndexesStepDownAndWrapEveryElevenDraws) {
    GameRandom random(42);
    const std::uint32_t expectedSlot[] = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    // The partner stays seven places ahead of the slot, modulo 11: slot 10 goes with (10 + 7) mod
    // 11 = 6.
    const std::uint32_t expectedPartner[] = {6, 5, 4, 3, 2, 1, 0, 10, 9, 8, 7};
    for (int i = 0; i < 11; ++i) {
        random.next();
        EXPECT_EQ(random.slot, expectedSlot[i]) << "after draw " << i + 1;
        EXPECT_EQ(random.partner, expectedPartner[i]) << "after draw " << i + 1;
    }
}

TEST(GameRandom, RestoringTakesIndexesModEleven) {
    struct Case {
        std::uint32_t slot, partner, wantSlot, wantPartner;
    };
    // The largest 32-bit value leaves 3 when divided by 11. Without the reduction such an index
    // would read outside the words.
    const Case cases[] = {{12, 18, 1, 7}, {0, 7, 0, 7}, {10, 10, 10, 10}, {11, 22, 0, 0}, {0xFFFFFFFFu, 33, 3, 0}};
    const std::array<std::uint32_t, 11> words{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    for (const Case& c : cases) {
        GameRandom restored(words, c.slot, c.partner);
        EXPECT_EQ(restored.words, words);
        EXPECT_EQ(restored.slot, c.wantSlot) << c.slot;
        EXPECT_EQ(restored.partner, c.wantPartner) << c.partner;
    }
    // Slot 1 and partner 7: the first draw adds words 1 and 7 (2 + 8 = 10, rotated: 80).
    GameRandom restored(words, 12, 18);
    EXPECT_EQ(restored.next(), 80u);
    EXPECT_EQ(restored.words[1], 80u);
}

TEST(GameRandom, RestoredStateAndCopiesContinueTheSequence) {
    GameRandom original(795581761);
    for (int i = 0; i < 17; ++i) original.next();  // leave the indexes mid-cycle
    // Indexes shifted by whole cycles of 11 restore the same state.
    GameRandom restored(original.words, original.slot + 22, original.partner + 11);
    GameRandom copy = original;
    for (int i = 0; i < 100; ++i) {
        const std::uint32_t expected = original.next();
        ASSERT_EQ(restored.next(), expected) << "draw " << i;
        ASSERT_EQ(copy.next(), expected) << "draw " << i;
    }
}

}  // namespace
