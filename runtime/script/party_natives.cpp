/*
 * Carries out the script commands about the party, weapons, vehicles, boss fights and similar
 * character state. The runner checks and converts the arguments, and PartyNativeState::run then
 * updates its own maps and flags or queues a request. Commands that lock, unlock or choose a
 * character go to the party manager instead, after its unlock bits have been refreshed from the
 * progress image. Only the downtown intro query returns a value, which the runner stores in the
 * script variable named by the call.
 */
#include "runtime/script/party_natives.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/script/script_arguments.hpp"
#include "runtime/script/script_runner.hpp"
#include "save/slot_layout.hpp"

#include <cmath>
#include <utility>

namespace vorel::runtime {

namespace {

// The story counter of level 8's block: from 2 on the downtown intro has been seen.
constexpr std::size_t kLevelEightStory = save::slot::kLevelBlocks + (8 - 2) * save::block::kSize + save::block::kStory;
// The unlock pair of level 8 among the level bits.
constexpr std::size_t kDowntownIntroBit = 2 * 8;

save::SlotView viewOf(std::span<const std::uint8_t> progress) { return {progress.data(), progress.size()}; }

// A script value as a character number: the low 16 bits of its integer part, signed; NaN
// and values at or below -2^31 give 0, values at or above 2^31 give -1.
int characterNumber(float value) {
    // These tests must come before the cast, because converting NaN or an out-of-range float to an
    // integer is undefined.
    if (std::isnan(value) || value <= -2147483648.0f) return 0;
    if (value >= 2147483648.0f) return -1;
    // Only 16 bits survive, read as signed: 65545 becomes 9 and 40000 becomes -25536.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int32_t>(value)));
}

// Whether the integer part of a value is not 0 (NaN is 0, huge magnitudes are not).
bool integerPartSet(float value) { return saturatedInt32(value) != 0; }

}  // namespace

// The comparisons are exact, so 1, 1.9 and NaN all give 2.
std::uint32_t weaponHandOf(float value) {
    if (value == 0.0f) return 0;
    if (value == 2.0f) return 1;
    return 2;
}

// Missing arguments read as an empty name and 0. An empty result means the command has no value to
// hand back, which is different from returning 0.
std::optional<float> PartyNativeState::run(PartyNativeKind kind, std::span<const std::string> strings,
                                           std::span<const float> numbers, std::span<const std::uint8_t> progress) {
    static const std::string kNone;
    const std::string& object = strings.empty() ? kNone : strings[0];
    const float v = numbers.empty() ? 0.0f : numbers[0];
    auto boss = [&](std::uint8_t code) {
        BossRequest request;
        request.object = object;
        request.code = code;
        bossRequests.push_back(request);
    };
    switch (kind) {
    case PartyNativeKind::SwapAllegiance: ++allegianceSwapCounts[object]; break;
    case PartyNativeKind::SetWeaponEnabled: {
        const bool player = object == "player1";
        // For the player the hand is 0 whatever the value; other objects get it from weaponHandOf.
        weaponRequests.push_back({object, v, player ? 0u : weaponHandOf(v)});
        // A zero leaves the player's flags as they were. A nonzero value sets flags 0, 1 and 3,
        // while flag 2 follows the value: 2 clears it and 3 sets it.
        if (player && v != 0) {
            playerWeaponFlags[0] = true;
            playerWeaponFlags[1] = true;
            playerWeaponFlags[2] = v > 2.0f;
            playerWeaponFlags[3] = true;
        }
        break;
    }
    case PartyNativeKind::CharSetAllowVehicleEntry: vehicleEntry[object] = integerPartSet(v); break;
    case PartyNativeKind::SuperFreePlaySwap:
        // There is one pending swap, so a newer call replaces an older one. Only calls for player1
        // are counted.
        freePlaySwap = FreePlaySwap{object, static_cast<std::uint16_t>(saturatedLowBits(v, 16))};
        if (object == "player1") ++freePlaySwapCalls;
        break;
    case PartyNativeKind::RelockVorelPlainClothes:
        ++relockCalls;
        // The swap to character 9 is requested only while character 16 leads; the call is counted
        // either way.
        if (manager.leader == 16) freePlaySwap = FreePlaySwap{"player1", 9};
        break;
    case PartyNativeKind::WalnutsHit: boss(5); break;
    case PartyNativeKind::RejoinFight: boss(6); break;
    case PartyNativeKind::RexAxeSmashDone: boss(6); break;
    case PartyNativeKind::RexGrapplePullDone: boss(8); break;
    case PartyNativeKind::WalnutsStartPhase2: boss(2); break;
    case PartyNativeKind::RunFromArrest:
        boss(2);
        runFromArrest.push_back(object);
        break;
    case PartyNativeKind::GetInMech: pilots[object] = strings.size() > 1 ? strings[1] : std::string(); break;
    // Clears the name but keeps the entry; pilotOf reports an empty name as no pilot.
    case PartyNativeKind::GetOutMech: pilots[object].clear(); break;
    case PartyNativeKind::CharSetSkydiveMode: {
        const bool enabled = integerPartSet(v);
        skydiveRequests.push_back({object, enabled, static_cast<std::uint8_t>(enabled ? 0x81 : 0x01)});
        // Each call overwrites this one factor, whichever object it names, so the last call
        // decides.
        skydiveFactor = enabled ? 0.202f : 0.707047f;
        break;
    }
    case PartyNativeKind::FireBeamWeapon:
        beamShots.push_back({object, static_cast<std::uint8_t>(saturatedLowBits(v, 8)),
                             numbers.size() > 1 ? numbers[1] : 0.0f, numbers.size() > 2 ? numbers[2] : 0.0f});
        break;
    case PartyNativeKind::HackPlayDowntownIntro: {
        const save::SlotView view = viewOf(progress);
        // An unreadable story counter counts as 0, so the decision then falls to the unlock bit
        // below.
        if (view.u16(kLevelEightStory).value_or(0) >= 2) return 0.0f;
        // Answers 1 a single time: introPlayed makes later calls return 0 even while the story
        // counter is still below 2.
        if (view.bit(save::slot::kLevelBits, kDowntownIntroBit).value_or(false) && !introPlayed) {
            introPlayed = true;
            return 1.0f;
        }
        return 0.0f;
    }
    case PartyNativeKind::UsePet: break;
    }
    return std::nullopt;
}

std::uint32_t PartyNativeState::allegianceSwaps(const std::string& object) const {
    const auto found = allegianceSwapCounts.find(object);
    return found == allegianceSwapCounts.end() ? 0 : found->second;
}

// Empty means no script has set this object, so the caller can tell that apart from an explicit
// no.
std::optional<bool> PartyNativeState::vehicleEntryAllowed(const std::string& object) const {
    const auto found = vehicleEntry.find(object);
    if (found == vehicleEntry.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> PartyNativeState::pilotOf(const std::string& object) const {
    const auto found = pilots.find(object);
    if (found == pilots.end() || found->second.empty()) return std::nullopt;
    return found->second;
}

// Joins two progress bytes into the manager's bits: the group byte gives bits 0 to 7 and the
// character byte bits 8 to 15. Bytes 0x05 and 0x01 give 0x0105, which opens positions 0, 2 and 8.
// A byte that cannot be read counts as 0.
void PartyNativeState::takeGroupBytes(std::span<const std::uint8_t> progress) {
    const save::SlotView view = viewOf(progress);
    manager.unlockBits = static_cast<std::uint16_t>(view.u8(save::slot::kPartyGroup).value_or(0) +
                                                    256u * view.u8(save::slot::kCharacterBits).value_or(0));
}

void PartyNativeState::characterUnlocked(float value, std::span<const std::uint8_t> progress) {
    takeGroupBytes(progress);
    manager.unlockCharacter(characterNumber(value));
}

void PartyNativeState::characterLocked(float value, std::span<const std::uint8_t> progress) {
    // Refreshed first because locking the leader starts a cycle, which reads the bit for slot 7.
    takeGroupBytes(progress);
    manager.lockCharacter(characterNumber(value));
}

void PartyNativeState::setPartyCharacter(PartyRequest& request, std::span<const std::uint8_t> progress) {
    takeGroupBytes(progress);
    const bool ok = manager.setPartyCharacter(request.player, request.character, request.suppressEffects, request.swap);
    // 0 means the character is in no walked slot, 1 that no swap was needed, and 2 that a swap was
    // queued.
    request.result = ok ? (request.swap ? 2u : 1u) : 0u;
}

// ---- The runner's party group and its request queue.

void ScriptRunner::partyNative(const assets::ScriptCall& call) {
    const auto kind = partyNativeKind(assets::lowerAscii(call.command));
    if (!kind) return;
    const PartyArgumentShape shape = partyNativeShape(*kind);
    // The name of the result variable counts as an argument too, so a call without it is ignored
    // as a whole.
    if (call.args.size() < static_cast<std::size_t>(shape.strings) + shape.numbers + shape.results) return;
    std::array<std::string, 2> strings;
    std::array<float, 3> numbers{};
    for (std::size_t i = 0; i < shape.strings && i < strings.size(); ++i) strings[i] = assets::lowerAscii(call.args[i]);
    // Numbers follow directly after the strings: with one string, the first number is argument 1.
    for (std::size_t i = 0; i < shape.numbers && i < numbers.size(); ++i) numbers[i] = read(call.args[shape.strings + i]);
    // The shape must not exceed two strings and three numbers, since first() may not ask for more
    // than the arrays hold.
    const std::optional<float> value =
        party.run(*kind, std::span(strings).first(shape.strings), std::span(numbers).first(shape.numbers),
                  progressImage());
    // The result name comes after the strings and numbers. When run returns nothing, the variable
    // keeps its old value.
    if (shape.results > 0 && value) variables[assets::nameHash(call.args[shape.strings + shape.numbers])] = *value;
}

std::vector<PartyRequest> ScriptRunner::takePartyRequests() { return std::exchange(partyRequests, {}); }

// "setpartycharacter": a character for the slot "player1" or "player2", as the party takes it.
void ScriptRunner::setPartyCharacterNative(const assets::ScriptCall& call) {
    const std::vector<std::string>& a = call.args;
    if (a.size() < 3) return;
    const std::string slot = assets::lowerAscii(a[0]);
    if (slot != "player1" && slot != "player2") return;
    PartyRequest request;
    request.player = slot == "player1" ? 0 : 1;
    request.character = static_cast<std::uint16_t>(saturatedLowBits(read(a[1]), 16));
    request.suppressEffects = saturatedInt32(read(a[2])) != 0;
    // The choice is applied at once and the request queued afterwards, so the taken request
    // already holds its result and swap. Refused choices are queued as well, with result 0.
    party.setPartyCharacter(request, progressImage());
    partyRequests.push_back(std::move(request));
}

// Passes character locks and unlocks on to the party; other progress kinds have no effect here.
void ScriptRunner::progressCharacterChanged(ProgressNativeKind kind, float character) {
    if (kind == ProgressNativeKind::UnlockCharacter) {
        party.characterUnlocked(character, progressImage());
    } else if (kind == ProgressNativeKind::LockCharacter) {
        party.characterLocked(character, progressImage());
    }
}

}  // namespace vorel::runtime
