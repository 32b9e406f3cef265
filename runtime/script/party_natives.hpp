#pragma once

// The party natives: the party manager of a level's runner and the small records scripts
// leave about characters (allegiance swaps, weapons, vehicle entry, mech pilots, skydive
// mode, beam shots, boss-fight steps, free-play swaps). The progress natives and the world
// native that sets a player's character reach the party manager through this state, each
// first copying the party unlock bits from the progress image.

#include "runtime/script/native_catalogue.hpp"
#include "runtime/script/party_manager.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorel::runtime {

struct WeaponRequest {
    std::string object;
    float value = 0;
    std::uint32_t hand = 0;  // 0, 1 or 2
};

struct BossRequest {
    std::string object;
    std::uint8_t code = 0;
    std::uint8_t byteValue = 0;    // left 0 by the natives
    std::uint16_t wordValue = 0;   // left 0 by the natives
    float floatValue = 0;          // left 0 by the natives
};

struct SkydiveRequest {
    std::string object;
    bool enabled = false;
    std::uint8_t mark = 0;  // 0x81 enabled, 0x01 not
};

struct BeamShot {
    std::string object;
    std::uint8_t count = 0;
    float a = 0;
    float b = 0;
};

struct FreePlaySwap {
    std::string object;
    std::uint16_t character = 0;
};

// A script's request to put a character into a player slot, with what the party made of it.
struct PartyRequest {
    std::uint32_t player = 0;  // 0 "player1", 1 "player2"
    std::uint16_t character = 0;
    bool suppressEffects = false;
    // 0 the character is not a walked member, 1 it already leads, 2 a swap was queued.
    std::uint32_t result = 0;
    std::optional<PartySwap> swap;
};

// 0 for 0.0, 1 for 2.0, 2 for every other value (NaN too).
std::uint32_t weaponHandOf(float value);

struct PartyNativeState {
    PartyManager manager;
    std::map<std::string, std::uint32_t> allegianceSwapCounts;
    std::vector<WeaponRequest> weaponRequests;
    std::array<bool, 4> playerWeaponFlags{};
    std::map<std::string, bool> vehicleEntry;
    std::optional<FreePlaySwap> freePlaySwap;  // the last one asked for
    std::uint32_t freePlaySwapCalls = 0;
    std::uint32_t relockCalls = 0;
    std::vector<BossRequest> bossRequests;
    std::vector<std::string> runFromArrest;
    std::map<std::string, std::string> pilots;
    std::vector<SkydiveRequest> skydiveRequests;
    std::optional<float> skydiveFactor;
    std::vector<BeamShot> beamShots;
    bool introPlayed = false;

    // One party native: its lower-cased names and its numbers in argument order, at least as
    // many as the native's shape asks for. `progress` is the progress image; bytes beyond
    // its end read 0. Only the downtown-intro query answers a value.
    std::optional<float> run(PartyNativeKind kind, std::span<const std::string> strings, std::span<const float> numbers,
                             std::span<const std::uint8_t> progress);

    std::uint32_t allegianceSwaps(const std::string& object) const;
    std::optional<bool> vehicleEntryAllowed(const std::string& object) const;
    // Empty when unset or set to the empty name.
    std::optional<std::string> pilotOf(const std::string& object) const;

    // The progress-driven operations; each first copies the unlock bits from the image.
    void takeGroupBytes(std::span<const std::uint8_t> progress);
    void characterUnlocked(float value, std::span<const std::uint8_t> progress);
    void characterLocked(float value, std::span<const std::uint8_t> progress);
    // Fills in the request's result and swap.
    void setPartyCharacter(PartyRequest& request, std::span<const std::uint8_t> progress);
};

}  // namespace vorel::runtime
