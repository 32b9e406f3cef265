#pragma once
// Arresting a character that a takedown left arrestable, or one that just climbed out of a
// crashed vehicle: the choice of target, the player held and turned for the arrest, and the
// arrested character's two states, 323 (being arrested) and 324 (cuffed), before it is taken away.
#include "runtime/player/attack_targets.hpp"
#include "runtime/player/character_hits.hpp"
#include "runtime/player/locomotion.hpp"
#include "runtime/player/takedowns.hpp"
#include "runtime/vehicles/character_vehicle_entry.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vorel::runtime {

inline constexpr std::uint16_t kStateBeingArrested = 323;
inline constexpr std::uint16_t kStateCuffed = 324;

struct ArrestCandidate {
    std::uint16_t state = 0;
    std::uint8_t attackKind = 0;
    std::uint8_t held = 0;
    std::uint8_t excluded = 0;
    std::uint8_t arrestable = 0;
};

struct PlayerArrestStep {
    std::uint8_t busy = 0;
    std::uint8_t finished = 0;
};

struct PlayerArrest {
    std::uint8_t active = 0;
    std::uint32_t frames = 0;  // the arrest's length in updates
    std::uint32_t count = 0;
    std::string target;

    void start(const std::string& name, std::uint32_t length);
    PlayerArrestStep update(LocomotionState& locomotion, std::optional<std::int16_t> heading);
};

struct ArrestStep {
    std::uint16_t clip = 0;
    std::uint8_t clipValid = 0;
    std::uint8_t loopClip = 0;
    std::uint8_t leftArrestableList = 0;
    std::uint8_t cuffed = 0;
    std::uint8_t removed = 0;
};

struct CharacterArrestStates {
    std::uint16_t state = kStateIdle;
    std::uint16_t requested = 0;
    std::uint8_t requestPending = 0;
    std::uint8_t done = 0;

    void request(std::uint16_t next);
    ArrestStep update(TakedownCharacter& character, CharacterHitTarget& target, const TakedownTables& tables,
                      ArrestableList& list, CharacterTakedownStates& takedown, const std::string& name,
                      bool clipDone, float dt);
    void enter(TakedownCharacter& character, const TakedownTables& tables, ArrestableList& list,
               const std::string& name, ArrestStep& step);
};

// The characters that left crashed vehicles; they count as arrestable in put-down state 309.
struct CrashArrestTargets {
    std::set<std::string> names;

    void characterLeft(const CharacterLeftVehicle& left);
    bool contains(const std::string& name) const;
    void remove(const std::string& name);
    std::optional<ArrestCandidate> candidate(const std::string& name, bool excluded) const;
};

bool arrestTargetPasses(const ArrestCandidate& candidate);
// Whether the character is tied up with another and cannot be taken.
bool characterPaired(std::uint16_t state, std::int8_t attackKind);
std::optional<std::size_t> chooseArrestTarget(
    const AttackBody& player, const AttackEntity& self, std::int16_t heading,
    const std::vector<AttackCandidate>& candidates,
    const std::function<std::optional<ArrestCandidate>(const std::string&)>& facts);
// `from` turned the short way toward `to` by at most `step`.
std::int16_t turnHeadingToward(int step, std::int16_t from, std::int16_t to);

}  // namespace vorel::runtime
