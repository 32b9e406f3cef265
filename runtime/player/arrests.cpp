/*
 * Runs an arrest from the choice of target to the removal of the arrested character.
 * chooseArrestTarget() finds one enemy and checks it against facts supplied by the caller;
 * CrashArrestTargets can supply such facts for characters that left crashed vehicles. PlayerArrest
 * then keeps the player busy for a set number of updates while turning. CharacterArrestStates
 * separately moves the character from being arrested to cuffed and, after a second, marks it
 * removed.
 */
#include "runtime/player/arrests.hpp"

#include "runtime/player/angles.hpp"

#include <algorithm>
#include <cstdlib>

namespace vorel::runtime {

bool arrestTargetPasses(const ArrestCandidate& candidate) {
    return stunnedTakedownState(candidate.state) && candidate.arrestable != 0 && candidate.held == 0 &&
           candidate.excluded == 0;
}

// States 163 and 164 count only with attack kinds 4 to 10, so 163 with kind 3 is not paired. The
// other states listed count whatever the kind.
bool characterPaired(std::uint16_t state, std::int8_t attackKind) {
    if (state == 163 || state == 164) return attackKind >= 4 && attackKind <= 10;
    return (state >= 227 && state <= 231) || (state >= 254 && state <= 260) || (state >= 262 && state <= 273) ||
           state == 419 || state == 420;
}

std::optional<std::size_t> chooseArrestTarget(
    const AttackBody& player, const AttackEntity& self, std::int16_t heading,
    const std::vector<AttackCandidate>& candidates,
    const std::function<std::optional<ArrestCandidate>(const std::string&)>& facts) {
    AttackSearch search;
    search.range = 2.2f;
    search.halfAngle = 45.0f;
    search.filter = kFilterEnemies;
    search.allRound = 1;
    search.charactersOnly = 1;
    const float radians = headingRadians(heading);
    const float dir[3] = {gameSin(radians), 0.0f, gameCos(radians)};
    const std::optional<std::size_t> found = findAttackTarget(search, self, player, dir, candidates);
    if (!found || !facts) return std::nullopt;
    const std::optional<ArrestCandidate> candidate = facts(candidates[*found].name);
    // Only the target the search returned is checked. If it fails, no other candidate is tried.
    if (!candidate || !arrestTargetPasses(*candidate)) return std::nullopt;
    return found;
}

std::int16_t turnHeadingToward(int step, std::int16_t from, std::int16_t to) {
    // The cast wraps the difference to the short way round: from 32000 to -32000 it is 1536, not
    // -64000. With a step of 1000 the sum 33000 then wraps to -32536. The sign of step is ignored.
    const int d = static_cast<std::int16_t>(to - from);
    const int turn = std::clamp(d, -std::abs(step), std::abs(step));
    return static_cast<std::int16_t>(wrapHeading(from + turn));
}

void PlayerArrest::start(const std::string& name, std::uint32_t length) {
    active = 1;
    frames = length;
    // The count starts at 1, so a length of 3 finishes on the third update, and lengths 0 and 1
    // both finish on the first.
    count = 1;
    target = name;
}

PlayerArrestStep PlayerArrest::update(LocomotionState& locomotion, std::optional<std::int16_t> heading) {
    PlayerArrestStep step;
    if (active == 0) return step;
    // The turn is at most 6000 units an update, about 33 degrees. Without a heading the player
    // keeps the current facing. Both heading fields are set to the same value, so no turn is left
    // between them.
    if (heading) {
        const std::int16_t facing =
            turnHeadingToward(6000, static_cast<std::int16_t>(locomotion.heading), *heading);
        locomotion.heading = static_cast<std::uint16_t>(facing);
        locomotion.targetHeading = facing;
    }
    step.busy = 1;
    if (count < frames) {
        ++count;
        return step;
    }
    active = 0;
    // The update that finishes still reports busy, but the target name is already gone, so a
    // caller that needs it must read it before this call.
    target.clear();
    step.finished = 1;
    return step;
}

// One request is held at a time, and a newer one replaces it.
void CharacterArrestStates::request(std::uint16_t next) {
    requested = next;
    requestPending = 1;
}

ArrestStep CharacterArrestStates::update(TakedownCharacter& character, CharacterHitTarget& target,
                                         const TakedownTables& tables, ArrestableList& list,
                                         CharacterTakedownStates& takedown, const std::string& name, bool clipDone,
                                         float dt) {
    ArrestStep step;
    // Once the character has been removed, further updates return an empty step.
    if (done != 0) return step;
    std::optional<std::uint16_t> next;
    if (state == kStateBeingArrested) {
        if (clipDone) {
            next = kStateCuffed;
            // Requests made while the arrest clip plays wait until it is done and are then
            // dropped, so they cannot interrupt the move to cuffed.
            requestPending = 0;
        }
    } else if (state == kStateCuffed) {
        character.timer += dt;
        // enter() zeroed the timer, so this measures seconds spent cuffed. It is tested before any
        // pending request, so removal wins when both fall in the same update.
        if (character.timer > 1.0f) {
            done = 1;
            character.removed = 1;
            target.defeated = 1;
            step.removed = 1;
            return step;
        }
        if (requestPending != 0) next = requested;
    } else if (requestPending != 0) {
        next = requested;
        if (state == kStateIdle) {
            const TakedownStep left = takedown.handOver(requested, character, target, list, name);
            step.leftArrestableList = left.leftArrestableList;
        }
    }
    if (!next) return step;
    requestPending = 0;
    character.restoreMode();
    const TakedownStep left = takedown.handOver(*next, character, target, list, name);
    // Raises the flag without ever clearing it, so a 1 already recorded above survives.
    if (left.leftArrestableList != 0) step.leftArrestableList = 1;
    // Must be set before enter(), which chooses its branch by state. The hit target's copy is kept
    // in step.
    state = *next;
    target.state = *next;
    enter(character, tables, list, name, step);
    return step;
}

void CharacterArrestStates::enter(TakedownCharacter& character, const TakedownTables& tables, ArrestableList& list,
                                  const std::string& name, ArrestStep& step) {
    character.timer = 0;
    // Without a timing row no clip is reported and clipValid stays 0, but the mode change still
    // happens.
    const TakedownTimingRow* row = character.timing(tables);
    if (state == kStateBeingArrested) {
        if (row != nullptr) {
            step.clip = row->arrestClip;
            step.clipValid = 1;
        }
        character.setMode(4);
        return;
    }
    if (row != nullptr) {
        step.clip = row->cuffedClip;
        step.clipValid = 1;
        step.loopClip = 1;
    }
    // The check makes the flag report a real removal, not a name that had already left the list.
    if (list.contains(name)) {
        list.remove(name);
        step.leftArrestableList = 1;
    }
    step.cuffed = 1;
    character.setMode(1);
}

// The names form a set, so a character reported twice is held once.
void CrashArrestTargets::characterLeft(const CharacterLeftVehicle& left) { names.insert(left.character); }

bool CrashArrestTargets::contains(const std::string& name) const { return names.count(name) != 0; }

void CrashArrestTargets::remove(const std::string& name) { names.erase(name); }

// Builds the facts from the name alone: the state is fixed to put down, and held keeps its default
// of 0. A name not in the set gives no candidate, which chooseArrestTarget() treats as no target.
std::optional<ArrestCandidate> CrashArrestTargets::candidate(const std::string& name, bool excluded) const {
    if (!contains(name)) return std::nullopt;
    ArrestCandidate candidate;
    candidate.state = kStatePutDown;
    candidate.excluded = excluded ? 1 : 0;
    candidate.arrestable = 1;
    return candidate;
}

}  // namespace vorel::runtime
