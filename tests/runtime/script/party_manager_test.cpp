// The party manager: party lists, set-up with locked members, locking and unlocking, swaps
// with their effect spacing, cycling and the stand-in records.
#include "runtime/script/party_manager.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vorel::runtime;

using Ids8 = std::array<std::uint8_t, 8>;

std::vector<int> idsOf(const PartyList& list) { return {list.ids.begin(), list.ids.end()}; }

TEST(PartyManager, MemberNamesHaveTwoDigitIndexes) {
    EXPECT_EQ(memberName(1, 3), "Player1.Player03");
    EXPECT_EQ(memberName(2, 10), "Player2.Player10");
    EXPECT_EQ(memberName(1, 123), "Player1.Player123");
}

TEST(PartyManager, PartyLists) {
    const Ids8 level{9, 19, 0, 0, 0, 0, 0, 0};
    const Ids8 saved{9, 19, 0, 0, 0, 0, 0, 0};
    const Ids8 full{1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        const char* label;
        Ids8 levelIds;
        std::array<std::uint8_t, 2> pair;
        Ids8 savedIds;
        bool useSaved;
        bool all;
        std::vector<int> ids;
        int count;
    };
    const Case cases[] = {
        {"pair of one", level, {80, 0}, {}, false, false, {9, 19, 80, 0, 0, 0, 0, 0, 0, 0}, 3},
        {"no pair", level, {0, 0}, {}, false, false, {9, 19, 0, 0, 0, 0, 0, 0, 0, 0}, 2},
        {"pair of two", level, {80, 81}, {}, false, false, {9, 19, 80, 81, 0, 0, 0, 0, 0, 0}, 4},
        {"saved ids cover the pair", {}, {80, 0}, saved, true, false, {9, 19, 0, 0, 0, 0, 0, 0, 0, 0}, 3},
        {"full list takes the pair behind", full, {80, 81}, {}, false, false, {1, 2, 3, 4, 5, 6, 7, 8, 80, 81}, 10},
        {"all characters", level, {0, 0}, {}, false, true, {9, 19, 29, 39, 49, 59, 69, 80, 0, 0}, 8},
        {"saved ids replace all characters", level, {0, 0}, saved, true, true, {9, 19, 0, 0, 0, 0, 0, 0, 0, 0}, 8},
    };
    for (const Case& c : cases) {
        const PartyList list = partyList(c.levelIds, c.pair, c.savedIds, c.useSaved, c.all);
        EXPECT_EQ(idsOf(list), c.ids) << c.label;
        EXPECT_EQ(list.count, c.count) << c.label;
    }
}

PartyList listOf(std::vector<std::uint8_t> ids, std::uint16_t count) {
    PartyList list;
    std::copy(ids.begin(), ids.end(), list.ids.begin());
    list.count = count;
    return list;
}

TEST(PartyManager, SetUpNamesMembersAndLocksThoseWithoutUnlockBits) {
    PartyManager party;
    party.unlockBits = 0b001;
    party.setUp(listOf({9, 19, 29}, 3));
    EXPECT_EQ(party.leader, 9);
    EXPECT_EQ(party.usableCount, 1);
    EXPECT_EQ(party.walkCount, 3);
    EXPECT_EQ(party.members[0].name, "Player1.Player01");
    EXPECT_TRUE(party.members[1].removed && party.members[2].removed);
    EXPECT_EQ(party.members[1].name, "");
    EXPECT_EQ(party.memberCharacter("Player1.Player02"), 19);
    EXPECT_EQ(party.memberCharacter("Player1.Player03"), 29);
    EXPECT_EQ(party.currentCharacter, 9);
    EXPECT_EQ(party.secondCharacter, 19);
    EXPECT_TRUE(party.takeSwaps().empty());

    // Names count the non-empty ids; unlock bits go by list position.
    PartyManager gaps;
    gaps.unlockBits = 0b1000;
    gaps.setUp(listOf({9, 0, 0, 19}, 4));
    EXPECT_EQ(gaps.memberCharacter("Player1.Player02"), 19);
    EXPECT_EQ(gaps.usableCount, 2);
    EXPECT_EQ(gaps.slotOf(19), 1);

    // In the fixed level nobody joins, but the leader is still set.
    PartyManager fixed;
    fixed.setLevel(9);
    fixed.setUp(listOf({12, 19}, 2));
    EXPECT_EQ(fixed.leader, 12);
    EXPECT_EQ(fixed.usableCount, 0);
    EXPECT_EQ(fixed.slotOf(12), -1);
}

TEST(PartyManager, LockingAndUnlocking) {
    PartyManager party;
    party.unlockBits = 0xFF;
    party.setUp(listOf({9, 19, 29}, 3));
    ASSERT_EQ(party.usableCount, 3);
    party.lockCharacter(16);  // not a group character
    EXPECT_EQ(party.usableCount, 3);
    party.lockCharacter(19);
    EXPECT_TRUE(party.members[1].removed);
    EXPECT_EQ(party.usableCount, 2);
    party.unlockCharacter(19);
    EXPECT_FALSE(party.members[1].removed);
    EXPECT_EQ(party.members[1].name, "Player1.Player02");
    EXPECT_EQ(party.usableCount, 3);

    // Locking the leader away first moves the player on to the next usable member.
    party.lockCharacter(9);
    const auto swaps = party.takeSwaps();
    ASSERT_EQ(swaps.size(), 1u);
    EXPECT_EQ(swaps[0].slot, 1);
    EXPECT_EQ(swaps[0].character, 19);
    EXPECT_EQ(party.leader, 19);
    EXPECT_TRUE(party.members[0].removed);

    // A group character outside the party joins the first empty slot.
    party.unlockCharacter(39);
    EXPECT_EQ(party.slotOf(39), 3);
    EXPECT_EQ(party.members[3].name, "");
}

TEST(PartyManager, SwapEffectsAreSpacedSixteenUpdatesApart) {
    PartyManager party;
    party.unlockBits = 0xFF;
    party.setUp(listOf({9, 19, 29}, 3));
    const std::pair<std::uint32_t, bool> steps[] = {{100, true}, {110, false}, {116, true}};
    unsigned slot = 1;
    for (const auto& [update, effects] : steps) {
        party.currentUpdate = update;
        const auto swap = party.swap(0, slot, {});
        ASSERT_TRUE(swap.has_value()) << update;
        EXPECT_EQ(swap->effects, effects) << update;
        slot = slot == 1 ? 2 : 1;
    }
    EXPECT_EQ(party.takeSwaps().size(), 3u);
}

TEST(PartyManager, SwapRecords) {
    PartyManager party;
    party.unlockBits = 0xFF;
    party.setUp(listOf({9, 19, 29}, 3));
    party.currentUpdate = 5;

    EXPECT_FALSE(party.swap(0, 0, {}).has_value());     // the leader's own slot
    EXPECT_FALSE(party.swap(0, 0xFF, {}).has_value());  // no slot
    const auto quiet = party.swap(1, 2, SwapOptions{true, false, false});
    ASSERT_TRUE(quiet.has_value());
    EXPECT_EQ(quiet->player, 1u);
    EXPECT_EQ(quiet->name, "Player1.Player03");
    EXPECT_EQ(quiet->character, 29);
    EXPECT_TRUE(quiet->memberFound);
    EXPECT_FALSE(quiet->effects || quiet->primary || quiet->secondary);
    const auto loud = party.swap(0, 0, SwapOptions{false, false, true});
    ASSERT_TRUE(loud.has_value());
    EXPECT_TRUE(loud->effects && loud->primary);
    EXPECT_FALSE(loud->secondary);
    EXPECT_EQ(party.leaderName, "Player1.Player01");
    EXPECT_EQ(party.currentCharacter, 9);

    // In the fixed level a swap keeps the leader.
    PartyManager fixed;
    fixed.unlockBits = 0xFF;
    fixed.setUp(listOf({9, 19}, 2));
    fixed.setLevel(9);
    const auto kept = fixed.swap(0, 1, {});
    ASSERT_TRUE(kept.has_value());
    EXPECT_FALSE(kept->memberFound || kept->effects);
    EXPECT_EQ(kept->character, 9);
    EXPECT_EQ(fixed.leader, 9);
}

TEST(PartyManager, CycleWalksUsableMembers) {
    PartyManager party;
    party.unlockBits = 0b101;
    party.setUp(listOf({9, 19, 29}, 3));
    const auto forward = party.cycle(false, false);
    ASSERT_TRUE(forward.has_value());
    EXPECT_EQ(forward->character, 29);  // 19 is locked away
    const auto back = party.cycle(true, false);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->character, 9);

    // A lone member cycles nowhere, forced or not; no walk gives no swap.
    PartyManager alone;
    alone.setUp(listOf({9, 19}, 2));
    EXPECT_FALSE(alone.cycle(false, false).has_value());
    EXPECT_FALSE(alone.cycle(false, true).has_value());
    PartyManager none;
    none.setUp(listOf({9}, 0));
    EXPECT_FALSE(none.cycle(false, false).has_value());

    // Slot 7 is open once its unlock bit is set, whatever its member.
    PartyManager seventh;
    seventh.unlockBits = 1u | (1u << 7);
    seventh.setUp(listOf({9, 19, 29, 39, 49, 59, 69, 80}, 8));
    const auto toSeven = seventh.cycle(false, false);
    ASSERT_TRUE(toSeven.has_value());
    EXPECT_EQ(toSeven->slot, 7);
    EXPECT_EQ(toSeven->character, 80);
}

TEST(PartyManager, SetPartyCharacterOnlyForWalkedMembers) {
    PartyManager party;
    party.unlockBits = 0xFF;
    party.setUp(listOf({9, 19, 29, 39}, 3));
    std::optional<PartySwap> result;
    EXPECT_FALSE(party.setPartyCharacter(0, 39, false, result));  // slot 3 lies beyond the walk
    EXPECT_FALSE(party.setPartyCharacter(0, 12, false, result));
    EXPECT_FALSE(party.setPartyCharacter(0, 0, false, result));
    EXPECT_FALSE(party.setPartyCharacter(0, 9 + 256, false, result));  // not character 9 cut to a byte
    EXPECT_TRUE(party.setPartyCharacter(0, 9, false, result));
    EXPECT_FALSE(result.has_value());  // already leads
    EXPECT_TRUE(party.setPartyCharacter(1, 19, true, result));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->player, 1u);
    EXPECT_EQ(party.leader, 19);
}

TEST(PartyManager, StandInRecords) {
    PartyManager party;
    party.unlockBits = 0xFF;
    party.setUp(listOf({9, 19, 29, 39}, 4));
    party.members[2].standFor = 5;
    const auto before = party.members;

    // Without a previous slot nothing changes (member 9 is not given slot 6's character).
    party.members[6].character = 77;
    party.updateStandFor(2, -1);
    party.updateStandFor(6, -1);
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(party.members[i].standFor, before[i].standFor) << i;
    EXPECT_EQ(party.members[9].character, 0);

    party.updateStandFor(2, 0);  // a usable slot stands for nobody
    EXPECT_EQ(party.members[2].standFor, 0);
    party.usableCount = 2;
    party.updateStandFor(3, 1);  // the previous slot now stands for the new slot's character
    EXPECT_EQ(party.members[1].standFor, 39);
    party.members[0].standFor = 29;
    party.updateStandFor(3, 2);  // walked members standing for 29 move on to 39
    EXPECT_EQ(party.members[0].standFor, 39);

    // A swap that records stand-ins writes them through the same rule.
    PartyManager swapped;
    swapped.unlockBits = 0xFF;
    swapped.setUp(listOf({9, 19, 29}, 3));
    swapped.usableCount = 1;
    ASSERT_TRUE(swapped.swap(0, 2, SwapOptions{false, true, false}).has_value());
    EXPECT_EQ(swapped.members[0].standFor, 29);
}

}  // namespace
