// Arrests: the player's arrest clip, the first link of the move chain that runs an arrest or
// starts one on an arrestable character, and the arrested characters' states until they are
// taken out of the level.
#include "game/session/level_session.hpp"

#include "assets/anim.hpp"
#include "assets/printable_text.hpp"
#include "runtime/player/angles.hpp"

#include <iostream>

namespace game_level {

namespace {

// Runs an arrest from the button tap to the character's removal. arrestMovePlayer continues an
// arrest in progress; otherwise it lets attackMovePlayer move the player and then looks for
// someone to arrest. Starting one sets playerArrest and leaves a request in the target's entry in
// takedownEntries. updateCharacterArrests picks that request up in a later update and steps the
// target's states until the arrest is done. No arrest can start until loadCharacterArrest has set
// arrestClip.
constexpr int kArrestClip = 314;
constexpr std::uint16_t kPlayerArresting = 322;

const char* arrestStateName(std::uint16_t state) {
    if (state == vorel::runtime::kStateBeingArrested) return "ARREST";
    if (state == vorel::runtime::kStateCuffed) return "ARRESTED";
    return "arrest state";
}

}  // namespace

void LevelSession::loadCharacterArrest(vorel::assets::VaskArchive& files) {
    if (!player || !player->carryAnimations) return;
    game_player::PlayerRig& rig = *player;
    const std::string path =
        "models/char_pelmin/class_generic/" + rig.carryAnimations->name(kArrestClip) + "_pelmin.bfnanm";
    // Leaving here keeps arrestClip unset, which turns arrests off without stopping the level from
    // loading.
    if (files.find(path) == nullptr) return;
    if (rig.clips.count(kArrestClip) == 0) {
        rig.clips.emplace(kArrestClip, files.parseRequired(path, vorel::assets::parseAnimation));
    }
    arrestClip = vorel::runtime::makeAttackClip(kArrestClip, rig.clips.at(kArrestClip));
    std::cout << "arrest: clip " << kArrestClip << ", " << arrestClip->length << " updates\n";
}

std::optional<vorel::runtime::ArrestCandidate> LevelSession::arrestCandidate(const std::string& name) const {
    const auto takedown = takedownEntries.find(name);
    const auto hit = hitEntries.find(name);
    if (takedown == takedownEntries.end() || hit == hitEntries.end()) return std::nullopt;
    const CharacterTakedownEntry& entry = takedown->second;
    // A character whose arrest is running or already requested is no candidate, so a second tap
    // cannot request the same arrest twice.
    if (entry.arrest.state != vorel::runtime::kStateIdle || entry.arrest.requestPending != 0) return std::nullopt;
    const bool avoid = enabledObjectTrigger("characteravoidarrest", name);
    // An answer from the crash targets takes precedence over the one built from the takedown and
    // hit records below.
    if (const std::optional<vorel::runtime::ArrestCandidate> crashed = crashArrestTargets.candidate(name, avoid)) {
        return crashed;
    }
    vorel::runtime::ArrestCandidate candidate;
    candidate.state = entry.takedown.state;
    candidate.attackKind = 0;
    candidate.held = hit->second.target.arrestHealth;
    candidate.excluded = avoid ? 1 : 0;
    const vorel::runtime::TakedownTimingRow* row = entry.character.timing(takedownTables);
    // Without a timing row the value is 0.
    candidate.arrestable = row != nullptr ? row->arrestDamage : 0;
    return candidate;
}

std::pair<int, float> LevelSession::arrestMovePlayer(const vorel::runtime::StickIntent& intent, bool jump,
                                                     bool action, bool attackHeld, bool arrestHeld,
                                                     bool attackAllowed, float dt) {
    // Fed on each call before any return, so the tap tracker also sees the button change during an
    // arrest.
    const bool tapped = arrestTap.update(arrestHeld);
    if (player && playerArrest.active != 0) {
        attackTap.update(attackHeld);  // a press during the arrest is not kept for later
        game_player::PlayerRig& rig = *player;
        // Stays empty when the target has no world matrix, and the arrest step then gets no
        // direction to turn to.
        std::optional<std::int16_t> heading;
        if (characters) {
            if (const std::optional<std::array<float, 16>> world = characters->world(playerArrest.target)) {
                const std::array<float, 3> at = rig.position();
                const float angle = vorel::runtime::gameAtan2((*world)[12] - at[0], (*world)[14] - at[2]);
                // Through the guarded heading conversion: a position that is not a number
                // (a damaged placement) faces heading 0.
                heading = static_cast<std::int16_t>(vorel::runtime::radiansHeading(angle));
            }
        }
        const vorel::runtime::PlayerArrestStep step = playerArrest.update(rig.locomotion, heading);
        if (step.finished == 0) return {kArrestClip, 1.0f};
        std::cout << "arrest: player state 1 IDLE at update " << updates << '\n';
        return {0, 1.0f};
    }
    // The ordinary move comes first, so the target search below uses the position it leaves. If no
    // arrest starts, its result is returned unchanged.
    std::pair<int, float> result = attackMovePlayer(intent, jump, action, attackHeld, attackAllowed, dt);
    // An arrest starts only from the ground, with no attack animation running, and when the move
    // chose clip 281 or one of clips 0 to 2. A move that returned clip 6, for example, starts
    // none.
    if (!player || !tapped || !arrestClip || !attackAllowed || player->vertical.mode != vorel::runtime::kGroundMode ||
        playerAttack.animSlot != 0 || !(result.first == 281 || (result.first >= 0 && result.first <= 2))) {
        return result;
    }
    game_player::PlayerRig& rig = *player;
    std::vector<vorel::runtime::AttackCandidate> candidates;
    appendAttackCharacters(candidates);
    const std::array<float, 3> at = rig.position();
    vorel::runtime::markAttackNearList(candidates, at);
    const auto facing = static_cast<std::int16_t>(rig.locomotion.heading);
    const vorel::runtime::AttackBody body = vorel::runtime::playerAttackBody(at[0], at[1], at[2], facing);
    // An active stick picks the search direction, and without one the player's facing does. The
    // attack body above keeps the facing in both cases.
    const std::int16_t heading = intent.active != 0 ? static_cast<std::int16_t>(intent.heading) : facing;
    const std::optional<std::size_t> chosen = vorel::runtime::chooseArrestTarget(
        body, playerEntity, heading, candidates, [this](const std::string& name) { return arrestCandidate(name); });
    if (!chosen) return result;
    const std::string& name = candidates[*chosen].name;
    const auto entry = takedownEntries.find(name);
    // Checked before playerArrest starts, so the player is never left arresting a character that
    // has no entry to carry the request.
    if (entry == takedownEntries.end()) return result;
    playerArrest.start(name, arrestClip->length);
    entry->second.arrest.request(vorel::runtime::kStateBeingArrested);
    // Lets updateCharacterArrests tell a request made in this update from an older one.
    entry->second.arrestRequestUpdate = updates;
    std::cout << "arrest: player state " << kPlayerArresting << " ARRESTING on character "
              << vorel::assets::printableText(name) << " at update " << updates << '\n';
    return {kArrestClip, 1.0f};
}

void LevelSession::updateCharacterArrests(float dt) {
    if (!characters || !player) return;
    for (auto& [name, entry] : takedownEntries) {
        vorel::runtime::CharacterArrestStates& arrest = entry.arrest;
        if (arrest.done != 0) continue;
        const bool requestedNow = arrest.requestPending != 0 && entry.arrestRequestUpdate == updates;
        // An idle character is stepped only for a request from an earlier update: one made at
        // update 100 is skipped at 100 and taken up at 101. A character already in an arrest state
        // is skipped only if a new request came in during this update.
        if (arrest.state == vorel::runtime::kStateIdle ? arrest.requestPending == 0 || requestedNow : requestedNow) {
            continue;
        }
        const auto hit = hitEntries.find(name);
        if (hit == hitEntries.end()) continue;
        const std::uint16_t before = arrest.state;
        // A character with no clip to report on counts as finished, so its state does not wait for
        // a clip that never ends.
        const bool finished = characters->clipFinished(name).value_or(true);
        const vorel::runtime::ArrestStep step = arrest.update(entry.character, hit->second.target, takedownTables,
                                                              arrestable, entry.takedown, name, finished, dt);
        characters->holdIdle(name, true);
        if (step.leftArrestableList != 0) {
            std::cout << "character " << vorel::assets::printableText(name) << ": not arrestable any more at update "
                      << updates << '\n';
        }
        // Compared with the state from before the step, so each state is logged once, on entry,
        // and not on each update spent in it.
        if (arrest.state != before) {
            std::cout << "character " << vorel::assets::printableText(name) << ": state " << arrest.state << ' '
                      << arrestStateName(arrest.state) << " at update " << updates << '\n';
        }
        if (step.clipValid != 0 && player->carryAnimations) {
            characters->startStateClip(name, player->carryAnimations->name(step.clip));
        }
        if (step.cuffed != 0 && characterEventHook) characterEventHook("CharacterArrested", name);
        if (step.removed != 0) {
            // The entry itself stays in takedownEntries, which this loop is walking; only other
            // collections change here.
            objectState.disabled.insert(name);
            objectState.hidden.insert(name);
            crashArrestTargets.remove(name);
            std::cout << "character " << vorel::assets::printableText(name)
                      << ": arrested (destroyed, disabled) at update " << updates << '\n';
        }
    }
}

}  // namespace game_level
