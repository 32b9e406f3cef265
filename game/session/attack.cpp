// The player's attacks: the props they can hit, the attack clips, and the link of the move
// chain that runs an attack or hands the update on to the climbing movers.
#include "game/session/level_session.hpp"

#include "assets/anim.hpp"
#include "assets/path_name_hash.hpp"
#include "assets/printable_text.hpp"
#include "runtime/player/player_motion.hpp"

#include <iostream>

namespace game_level {

namespace {

// Runs the player's attacks as one link in the chain of movers. loadAttack collects the targets
// and clips; without a player or clips, attackMovePlayer passes the update straight to
// climbBarMovePlayer. Otherwise it rebuilds the candidates, steps the attack, delivers the hits
// and sounds, and returns a pair that starts with the clip number. The next mover runs at most
// once per update, and its result is kept in chain for the later exits.
constexpr const char* kClipFolder = "models/char_pelmin/class_generic/";

// The clips an attack may start from: idle, walk, run and sprint.
bool attackStartClip(int clip) { return clip == 0 || clip == 1 || clip == 2 || clip == 281; }

}  // namespace

void LevelSession::loadAttack(vorel::assets::VaskArchive& files,
                              const std::vector<vorel::assets::ObjectCollision>& collisions) {
    // Targets are collected and old clips cleared before the player check, so a load without a
    // player leaves no clips from an earlier level.
    attackTargets = vorel::runtime::attackTargetObjects(collisions);
    attackClips.clips.clear();
    if (!player || !player->carryAnimations) return;
    game_player::PlayerRig& rig = *player;
    for (int id = vorel::runtime::kFirstComboClip; id <= vorel::runtime::kLungeClip; ++id) {
        // A clip the rig already has is reused. A newly read one is stored in the rig as well, so
        // the lookup by id below finds it in both cases.
        if (rig.clips.count(id) == 0) {
            const std::string path = std::string(kClipFolder) + rig.carryAnimations->name(id) + "_pelmin.bfnanm";
            if (files.find(path) == nullptr) continue;  // an attack without its clip never starts
            rig.clips.emplace(id, files.parseRequired(path, vorel::assets::parseAnimation));
        }
        attackClips.clips.push_back(vorel::runtime::makeAttackClip(id, rig.clips.at(id)));
    }
    std::cout << "attack: " << attackClips.clips.size() << " clips, " << attackTargets.size() << " targets\n";
    loadAttackCharacters(files);
}

std::pair<int, float> LevelSession::attackMovePlayer(const vorel::runtime::StickIntent& intent, bool jump,
                                                     bool action, bool attackHeld, bool attackAllowed, float dt) {
    // The tap state is updated before any return, so a press made while attacks are unavailable is
    // not taken for a new one later.
    const bool tapped = attackTap.update(attackHeld);
    attackHits.clear();
    if (!player || attackClips.clips.empty()) return climbBarMovePlayer(intent, jump, action, dt);
    game_player::PlayerRig& rig = *player;

    // Hits refer to candidates by their index in this list, props first and characters after them,
    // so its order must not change once the attack has been stepped.
    std::vector<vorel::runtime::AttackCandidate> candidates;
    for (const vorel::runtime::AttackTargetObject& target : attackTargets) {
        vorel::runtime::AttackCandidate candidate;
        candidate.body.matrix = target.matrix;
        candidate.body.centre = target.centre;
        candidate.body.halfExtents = target.halfExtents;
        candidate.body.radius = target.radius;
        candidate.entity.kind = 119;
        candidate.entity.attackFlags = 0x200;
        candidate.name = vorel::assets::lowerAscii(target.name);
        // A disabled prop, or one whose collision is off, stays in the list without a box, so the
        // list still has one entry per target.
        candidate.hasBox = !objectState.isDisabled(candidate.name) &&
                           objectState.collisionEnabled(candidate.name, target.collisionEnabled);
        candidates.push_back(std::move(candidate));
    }
    appendAttackCharacters(candidates);
    // Runs after the characters are appended so that they are considered along with the props.
    vorel::runtime::markAttackNearList(candidates, rig.position());

    std::optional<std::pair<int, float>> chain;
    bool mayStart = false;
    bool running = false;
    // With no attack running, normal movement goes first and its clip decides whether a tap may
    // start one. On the ground, when attacks are allowed, clip 2 with the stick in use gives a
    // running start, and clip 0 a standing one.
    if (playerAttack.animSlot == 0) {
        chain = climbBarMovePlayer(intent, jump, action, dt);
        if (!tapped) return *chain;
        mayStart = attackAllowed && rig.vertical.mode == vorel::runtime::kGroundMode && attackStartClip(chain->first);
        running = intent.active != 0 && (chain->first == 2 || chain->first == 281);
    }

    vorel::runtime::AttackInput input;
    input.tapped = tapped ? 1 : 0;
    input.mayStart = mayStart ? 1 : 0;
    input.runningStart = running ? 1 : 0;
    input.intent = intent;
    input.position = rig.position();
    // Points at the local list, so the attack must not keep it beyond this call.
    input.candidates = &candidates;
    input.self = playerEntity;
    input.self.grounded = rig.vertical.mode == vorel::runtime::kGroundMode ? 1 : 0;
    input.self.y = rig.vertical.y;
    input.abilities = playerEntity.abilities;
    input.tables = &attackTables;
    input.random = particles ? &particles->random : nullptr;
    const vorel::runtime::AttackStep step = playerAttack.update(input, rig.locomotion, attackClips);

    deliverAttackCharacterMessages(step, candidates);
    for (const vorel::runtime::AttackHit& hit : step.hits) {
        if (hit.candidate >= candidates.size()) continue;
        const vorel::runtime::AttackCandidate& candidate = candidates[hit.candidate];
        const bool character = vorel::runtime::isAttackCharacter(candidate.entity);
        if (!character) {
            // Only props go into attackHits. Characters are dealt with by
            // deliverAttackCharacterMessages above.
            attackHits.emplace_back(candidate.name, hit);
            if (hit.code == 0) {
                std::cout << "attack: hit " << vorel::assets::printableText(candidate.name) << " (message 0, damage "
                          << hit.struck << ") at update " << updates << '\n';
            }
        }
        if (hit.code != 0) {
            std::cout << "attack: message " << hit.code << " to " << vorel::assets::printableText(candidate.name)
                      << " at update " << updates << '\n';
        }
    }
    for (const vorel::runtime::SoundCall& call : rig.attackSounds.calls(step, rig.position())) {
        rig.soundCalls.push_back(call);
        std::cout << "attack: sound " << call.sound << " at update " << updates << '\n';
    }
    if (step.started != 0) {
        std::cout << "attack: state " << step.animSlot << " clip " << step.clipId << " at update " << updates << '\n';
    }

    if (step.ended != 0) {
        std::cout << "attack: ended at update " << updates << '\n';
        // If the attack was already running when this update began, no other mover has run yet, so
        // the next one takes over at once. Otherwise its earlier result is returned.
        return chain ? *chain : climbBarMovePlayer(intent, jump, action, dt);
    }
    if (playerAttack.animSlot != 0) {
        // When the attack starts in this update, the next mover has already moved the player, so
        // the attack's own step is left out to avoid moving twice. From the following update on,
        // chain is empty and the step applies.
        if (!chain) {
            vorel::runtime::playerRootStepUpdate(rig.locomotion, rig.vertical, collision, step.moveX, step.moveZ, dt,
                                                 0);
        }
        return {static_cast<int>(step.clipId), 1.0f};
    }
    // The tap started no attack, so the movement already made this update stands.
    if (chain) return *chain;
    return climbBarMovePlayer(intent, jump, action, dt);
}

}  // namespace game_level
