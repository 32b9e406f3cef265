#pragma once

// The party of playable characters of one level: up to ten members, each a character id
// under a member name such as "Player1.Player01"; the character the player leads; members
// locked away; and the queue of party swaps the level session takes once per update.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

// The only characters that can be locked or unlocked.
inline constexpr std::array<std::uint8_t, 7> kGroupCharacters{9, 19, 29, 39, 49, 59, 69};
// The party used when every character is asked for.
inline constexpr std::array<std::uint8_t, 8> kCheatPartyIds{9, 19, 29, 39, 49, 59, 69, 80};
inline constexpr std::size_t kPartySlots = 10;
// The level in which the party is fixed: nothing joins and swaps keep the leader.
inline constexpr std::int8_t kFixedPartyLevel = 9;

struct PartyMember {
    std::uint8_t character = 0;  // 0: empty slot
    std::uint8_t standFor = 0;   // the character this member stands in for, 0 none
    bool removed = false;        // locked away, kept in its slot
    bool excluded = false;       // never chosen by cycle
    std::string name;            // empty once removed
};

struct PartyList {
    std::array<std::uint8_t, kPartySlots> ids{};  // 0: empty
    std::uint16_t count = 0;                      // how many leading slots cycle walks
};

struct SwapOptions {
    bool suppressEffects = false;
    bool recordStandFor = false;
    bool suppressSecondary = false;
};

struct PartySwap {
    std::uint32_t player = 0;  // 0 the first player
    std::uint8_t slot = 0;
    std::string name;            // member name of the slot
    std::uint8_t character = 0;  // the character now led
    bool memberFound = false;    // the leader changed to the slot's member
    bool effects = false;        // the swap effects are due
    bool primary = false;
    bool secondary = false;
};

// "Player" + player + ".Player" + index with at least two digits.
std::string memberName(unsigned player, unsigned index);

// The party of a level: the all-characters list, the saved ids or the level's ids, then the
// pair in the first empty places; `count` covers the pair.
PartyList partyList(const std::array<std::uint8_t, 8>& levelIds, const std::array<std::uint8_t, 2>& pair,
                    const std::array<std::uint8_t, 8>& savedIds, bool useSaved, bool allCharacters);

struct PartyManager {
    std::array<PartyMember, kPartySlots> members{};
    std::uint16_t usableCount = 0;  // members present and not removed
    std::uint16_t walkCount = 0;
    std::int8_t level = 0;
    std::int8_t levelFromNine = 0;  // the level when 9 or more, else 0
    std::uint16_t unlockBits = 0;   // bit k: slot k unlocked (two progress bytes)
    bool allUnlocked = false;
    bool alwaysCycle = false;
    std::uint32_t currentUpdate = 0;  // written by the level session every update
    std::uint32_t nextEffectUpdate = 0;
    std::uint8_t leader = 9;
    std::string leaderName = "Player1.Player01";
    std::uint8_t currentCharacter = 0;
    std::uint8_t secondCharacter = 0;
    std::map<std::string, std::uint8_t> memberCharacters;  // added and overwritten, never removed
    std::vector<PartySwap> swaps;

    void setLevel(std::int8_t value);
    void setUp(const PartyList& list);
    void reset();
    void add(const std::string& name, std::uint8_t character);
    bool remove(std::uint8_t character);
    // Only group characters; `character` may be any converted script value.
    void lockCharacter(int character);
    void unlockCharacter(int character);

    // The first slot holding the character; -1 when none or for character 0.
    int slotOf(unsigned character) const;
    std::uint8_t memberCharacter(const std::string& name) const;

    std::optional<PartySwap> swap(std::uint32_t player, unsigned slot, const SwapOptions& options);
    // The player moves to the next usable member of the walked slots.
    std::optional<PartySwap> cycle(bool backward, bool force);
    // False when the character is in no walked slot; `result` is the queued swap, empty when
    // the character already leads.
    bool setPartyCharacter(std::uint32_t player, unsigned character, bool suppressEffects,
                           std::optional<PartySwap>& result);
    void updateStandFor(unsigned slot, int previousSlot);
    std::vector<PartySwap> takeSwaps();

private:
    std::uint8_t characterAt(unsigned slot) const;
    bool candidate(unsigned slot) const;
};

}  // namespace vorel::runtime
