/*
 * Keeps the playable party of a level: who is in which slot, who is locked away and whom the
 * player leads. partyList merges the id sources into one list, and setUp fills the slots from it,
 * so the level and unlock bits must be set before setUp runs. Changes of leader go through swap,
 * whether they come from cycle, from a direct choice or from locking away the led member, and each
 * accepted swap is queued until takeSwaps. Slots, the name map and the leader name are tied
 * together by member names, where slot k belongs to index k + 1.
 */
#include "runtime/script/party_manager.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace vorel::runtime {

namespace {

bool isGroupCharacter(int character) {
    return std::find(kGroupCharacters.begin(), kGroupCharacters.end(), character) != kGroupCharacters.end();
}

}  // namespace

std::string memberName(unsigned player, unsigned index) {
    char text[32];
    std::snprintf(text, sizeof text, "Player%u.Player%02u", player, index);
    return text;
}

PartyList partyList(const std::array<std::uint8_t, 8>& levelIds, const std::array<std::uint8_t, 2>& pair,
                    const std::array<std::uint8_t, 8>& savedIds, bool useSaved, bool allCharacters) {
    PartyList list;
    const std::array<std::uint8_t, 8>& first = allCharacters ? kCheatPartyIds : (useSaved ? savedIds : levelIds);
    std::copy(first.begin(), first.end(), list.ids.begin());
    // Only eight ids were copied into ten places, so an empty place is found at index 8 at the
    // latest and the pair fits. Level ids 1, 2 with pair 5, 6 give 1, 2, 5, 6 and a count of 4.
    const auto empty = std::find(list.ids.begin(), list.ids.end(), 0);
    if (empty == list.ids.end()) {
        list.count = kPartySlots;
    } else {
        const auto p = static_cast<std::size_t>(empty - list.ids.begin());
        if (pair[0] == 0) {
            list.count = static_cast<std::uint16_t>(p);
        } else {
            list.ids[p] = pair[0];
            if (pair[1] == 0) {
                list.count = static_cast<std::uint16_t>(p + 1);
            } else {
                list.ids[p + 1] = pair[1];
                list.count = static_cast<std::uint16_t>(p + 2);
            }
        }
    }
    // The saved ids win over a pair placed among the first eight; the count still covers it.
    if (useSaved) std::copy(savedIds.begin(), savedIds.end(), list.ids.begin());
    return list;
}

// Both fields must change together, because add tests level while swap tests levelFromNine. Level
// 3 gives 0 in the second field, level 12 gives 12.
void PartyManager::setLevel(std::int8_t value) {
    level = value;
    levelFromNine = value > 8 ? value : 0;
}

// Rebuilds the party from a list. Empty places are skipped without using up a number, so the names
// run on without gaps. In the fixed level add stores nothing, but the name map and the leader are
// still set.
void PartyManager::setUp(const PartyList& list) {
    leaderName = memberName(1, 1);
    reset();
    walkCount = list.count;
    currentCharacter = list.ids[0];
    secondCharacter = list.ids[1];
    unsigned n = 1;
    for (std::size_t p = 0; p < list.ids.size(); ++p) {
        const std::uint8_t c = list.ids[p];
        if (c == 0) continue;
        const std::string name = memberName(1, n);
        add(name, c);
        memberCharacters[name] = c;
        if (name == leaderName) leader = c;
        // The unlock bit goes by list position; the first position is never locked away.
        if (p > 0 && !allUnlocked && ((unlockBits >> p) & 1u) == 0) remove(c);
        ++n;
    }
}

void PartyManager::reset() {
    usableCount = 0;
    for (PartyMember& member : members) {
        member.character = 0;
        member.standFor = 0;
        member.removed = false;
        member.excluded = false;
    }
    // With 0 here, the first swap at a nonzero update may show its effects at once.
    nextEffectUpdate = 0;
}

// Puts a character into the party or brings a removed one back. A character already present is
// renamed in its slot instead of taking a second one, and a new one is dropped silently when the
// first eight slots are full. Character 0 means the one last recorded under the name.
void PartyManager::add(const std::string& name, std::uint8_t character) {
    if (level == kFixedPartyLevel) return;
    if (character == 0) character = memberCharacter(name);
    for (PartyMember& member : members) {
        if (member.character != character) continue;
        member.name = name;
        // Only a member that was removed counts again, so adding the same character twice leaves
        // the count right.
        if (member.removed) ++usableCount;
        member.removed = false;
        member.excluded = false;
        return;
    }
    // Only the first eight slots take new members.
    for (std::size_t slot = 0; slot < 8; ++slot) {
        PartyMember& member = members[slot];
        if (member.character != 0) continue;
        member.character = character;
        member.name = name;
        member.removed = false;
        ++usableCount;
        return;
    }
}

bool PartyManager::remove(std::uint8_t character) {
    const int slot = slotOf(character);
    if (slot < 0) return false;
    // The player leaves a member that is locked away.
    if (leader != 0 && slotOf(leader) == slot) cycle(false, false);
    PartyMember& member = members[static_cast<std::size_t>(slot)];
    if (!member.removed && usableCount > 0) --usableCount;
    // The character stays in the slot, so a later unlock finds it there and revives it in place.
    member.removed = true;
    member.name.clear();
    return true;
}

void PartyManager::lockCharacter(int character) {
    // The group test comes before the narrowing cast: 265 would become 9 as a byte, but is refused
    // here first.
    if (isGroupCharacter(character)) remove(static_cast<std::uint8_t>(character));
}

void PartyManager::unlockCharacter(int character) {
    if (!isGroupCharacter(character)) return;
    const int slot = slotOf(static_cast<unsigned>(character));
    // Removal cleared the name, so it is rebuilt from the slot: slot 2 becomes "Player1.Player03".
    // A character not yet in the party joins under an empty name.
    add(slot >= 0 ? memberName(1, static_cast<unsigned>(slot) + 1) : std::string(), static_cast<std::uint8_t>(character));
}

int PartyManager::slotOf(unsigned character) const {
    if (character == 0) return -1;
    for (std::size_t slot = 0; slot < members.size(); ++slot) {
        if (members[slot].character == character) return static_cast<int>(slot);
    }
    return -1;
}

std::uint8_t PartyManager::memberCharacter(const std::string& name) const {
    const auto found = memberCharacters.find(name);
    return found == memberCharacters.end() ? 0 : found->second;
}

// Makes the member in a slot the leader and queues a record of it. Nothing is queued for slot 0xFF
// or for the slot already led. In the fixed level the record is still queued, but it carries the
// unchanged leader.
std::optional<PartySwap> PartyManager::swap(std::uint32_t player, unsigned slot, const SwapOptions& options) {
    if (slot == 0xFF) return std::nullopt;
    // Must be read before the leader changes below, since updateStandFor needs the old slot.
    const int previous = leader != 0 ? slotOf(leader) : -1;
    if (previous == static_cast<int>(slot)) return std::nullopt;
    const bool fixed = levelFromNine == kFixedPartyLevel;

    PartySwap record;
    record.player = player;
    record.slot = static_cast<std::uint8_t>(slot);
    // Swap effects at most once in 16 updates.
    if (!fixed && !options.suppressEffects && nextEffectUpdate < currentUpdate) {
        record.effects = true;
        // A swap with effects at update 100 stores 115, so the next effects can come at update
        // 116.
        nextEffectUpdate = currentUpdate + 15;
    }
    const unsigned playerIndex = leaderName.rfind("Player1.", 0) == 0 ? 1 : 2;
    record.name = memberName(playerIndex, slot + 1);
    if (slot < kPartySlots && !fixed && playerIndex == 1) {
        leaderName = record.name;
        // Looked up by the built name, not by the slot's stored name, which is empty for a removed
        // member.
        record.character = memberCharacter(record.name);
        record.memberFound = true;
        leader = record.character;
        record.primary = !options.suppressEffects;
        record.secondary = record.primary && !options.suppressSecondary;
    } else {
        record.character = leader;
    }
    currentCharacter = record.character;
    if (options.recordStandFor) updateStandFor(slot, previous);
    swaps.push_back(record);
    return record;
}

// Walks the slots below walkCount from the leader, wrapping at the ends, and swaps to the first
// open one. It tries at most walkCount slots, so it ends even when none is open.
std::optional<PartySwap> PartyManager::cycle(bool backward, bool force) {
    const unsigned walk = walkCount;
    if (walk == 0) return std::nullopt;
    force = force || alwaysCycle;

    int start = slotOf(leader);
    if (start >= static_cast<int>(walk)) {
        // The leader stands outside the walk: start from the walked member standing in for it.
        for (unsigned j = 0; j < walk && j < kPartySlots; ++j) {
            if (members[j].standFor == leader && leader != 0) {
                start = static_cast<int>(j);
                break;
            }
        }
    }
    // A leader in no slot gives start -1. Stepping forward from there reaches slot 0, but stepping
    // back would give a negative slot.
    if (start < 0 && backward) return std::nullopt;

    // With four walked slots, forward from 3 goes to 0 and backward from 0 goes to 3.
    auto step = [&](int from) {
        if (backward) return from == 0 ? static_cast<int>(walk) - 1 : from - 1;
        return from + 1 > static_cast<int>(walk) - 1 ? 0 : from + 1;
    };
    int k = step(start);
    for (unsigned tries = 0; tries < walk; ++tries, k = step(k)) {
        const auto slot = static_cast<unsigned>(k);
        if (!candidate(slot)) continue;
        if (k == start && !force) continue;
        unsigned target = slot;
        // A walked member can stand in for a character outside the walk, and the swap then goes to
        // that character's slot. If slot 1 stands for the character in slot 6, the target is 6. If
        // that character has no slot, the walked member itself is used.
        if (slot < kPartySlots && members[slot].standFor != 0) {
            const int holder = slotOf(members[slot].standFor);
            if (holder == start) continue;
            if (holder >= 0) target = static_cast<unsigned>(holder);
        }
        return swap(0, target, SwapOptions{});
    }
    return std::nullopt;
}

bool PartyManager::setPartyCharacter(std::uint32_t player, unsigned character, bool suppressEffects,
                                     std::optional<PartySwap>& result) {
    // Only the slot range is checked here, not the removed and excluded marks that cycle respects.
    const int slot = slotOf(character);
    if (slot < 0 || slot >= static_cast<int>(walkCount)) return false;
    result = swap(player, static_cast<unsigned>(slot), SwapOptions{suppressEffects, false, false});
    return true;
}

// Remembers which low slot represents a leader from a higher one, taking usableCount as the
// border. With a count of 4, a swap from slot 1 to 6 makes member 1 stand for the character in 6.
// Going on from 6 to 7 changes that to the character in 7, and returning to slot 1 clears it.
void PartyManager::updateStandFor(unsigned slot, int previousSlot) {
    // Without a previous slot there is nobody to stand in for.
    if (previousSlot < 0) return;
    if (slot < usableCount && slot < kPartySlots) {
        members[slot].standFor = 0;
    } else if (previousSlot < static_cast<int>(usableCount)) {
        members[static_cast<std::size_t>(previousSlot)].standFor = characterAt(slot);
    } else {
        const std::uint8_t before = characterAt(static_cast<unsigned>(previousSlot));
        for (unsigned j = 0; j < walkCount && j < kPartySlots; ++j) {
            if (members[j].standFor == before) members[j].standFor = characterAt(slot);
        }
    }
}

std::vector<PartySwap> PartyManager::takeSwaps() { return std::exchange(swaps, {}); }

std::uint8_t PartyManager::characterAt(unsigned slot) const { return slot < kPartySlots ? members[slot].character : 0; }

// Slot 7 is also open whatever its member once its unlock bit is set.
bool PartyManager::candidate(unsigned slot) const {
    if (slot == 7 && ((unlockBits >> 7) & 1u) != 0) return true;
    if (slot >= kPartySlots) return false;
    const PartyMember& member = members[slot];
    // allUnlocked overrides the removed mark but not the excluded one.
    return member.character != 0 && (!member.removed || allUnlocked) && !member.excluded;
}

}  // namespace vorel::runtime
