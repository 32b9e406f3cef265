// The player step of each update (phase 3) and the player moved by script AI after the
// update sequence: input, holds, the move chain, the clip shown, studs and the player's sounds.
#include "game/session/level_session.hpp"

#include "runtime/player/angles.hpp"
#include "runtime/script/character_sounds.hpp"

#include <iostream>
#include <mutex>

namespace game_level {

namespace {

using vorel::runtime::kPadA;
using vorel::runtime::kPadAHeld;
using vorel::runtime::kPadB;
using vorel::runtime::kPadStickX;
using vorel::runtime::kPadStickY;
using vorel::runtime::kPadY;

// The ids of the clips that take the player's body.
constexpr int kBuildClip = 183;
constexpr std::int32_t kSuperBuilditWatchState = 387;
constexpr int kSuperBuilditWatchClip = 678;
constexpr int kSuperBuilditClip = 582;
constexpr std::int32_t kLeverPullState = 76;

}  // namespace

int playerBodyClip(const PlayerBodyClipInput& input) {
    if (input.carryPhaseClip != 0) return input.carryPhaseClip;
    if (input.building) return kBuildClip;
    if (input.superBuilditState == kSuperBuilditWatchState) return kSuperBuilditWatchClip;
    if (input.superBuilditState != 0) return kSuperBuilditClip;
    if (input.switchUseState == kLeverPullState && input.switchUseClip != 0) return input.switchUseClip;
    return input.scannerClip;
}

void LevelSession::playerStep(float dt) {
    if (!player || runner.cutscenes.playing) return;
    game_player::PlayerRig& rig = *player;
    rig.soundCalls.clear();
    rig.soundStops.clear();
    vorel::runtime::StickIntentInput stick;
    stick.x = pad.slot(kPadStickX).value;
    stick.thresholdX = pad.slot(kPadStickX).deadZone;
    stick.y = pad.slot(kPadStickY).value;
    stick.thresholdY = pad.slot(kPadStickY).deadZone;
    const std::uint8_t scriptState = playerScriptAnimation ? playerScriptAnimation->update(dt) : 0;
    const bool held = playerHeld(scriptState);
    if (held) stick.x = stick.y = 0;
    stick.state = 3;
    stick.cameraYaw = cameraPoseYaw();
    updatePlayerHud(dt);
    setRigFlags();
    feedTraversalMovers(stick.cameraYaw, !held && pad.slot(kPadA).pressEdge > 0, !held && pad.slot(kPadA).value > 0);
    const vorel::runtime::BoardingStep boardingStep = stepBoarding(dt);
    // The landing bounce compares with the player as it was before the move.
    const std::int32_t postureBefore = rig.vertical.mode;
    const float fallSpeedBefore = rig.vertical.fallSpeed;
    std::pair<int, float> move = movePlayerStep(scriptState, held, boardingStep, stick, dt);
    linkGroundEntity();
    deliverAttackHits();
    bounceOnLanding(postureBefore, fallSpeedBefore);
    if (aiCore != nullptr && aiCore->core().moving("player1")) {
        if (const vorel::runtime::AiCharacter* character = aiCore->core().character("player1")) {
            game_player::applyAiPosition(rig, *character);
            move = game_player::aiMoveAnimation(*character);
        }
    }
    if (playerScriptAnimation && playerScriptAnimation->entered) {
        vorel::runtime::applyScriptStateEnter(playerScriptAnimation->enteredState, rig.vertical);
        std::cout << "player state " << playerScriptAnimation->enteredState << " entered at update " << updates
                  << '\n';
    }
    PlayerBodyClipInput body;
    body.carryPhaseClip = carry.phaseClip();
    body.building = builditPlayer.building;
    body.superBuilditState = superBuilditPlayerState();
    body.switchUseState = switchUseState();
    body.switchUseClip = switchUseClip();
    body.scannerClip = static_cast<std::int32_t>(scanner.playerClip());
    const int shown = detectiveClip(rig.carriedRole(move.first, carry.carryingMode(), playerBodyClip(body)));
    rig.animate(*scene, dt, shown, move.second);
    if (playerScriptAnimation && playerScriptAnimation->state == vorel::runtime::kPlayerScriptedState) {
        if (const vorel::assets::Animation* clip = playerScriptAnimation->animation()) {
            rig.poseClip(*scene, *clip, playerScriptAnimation->frame());
        }
    }
    updateHandItems();
    if (scripted()) heightLog.push_back(rig.vertical.y);
    collectStuds(dt);
    updateEffects(dt);
    playPlayerSounds();
    bankStudsOnHud();
}

// The scripts hold the player while a waypoint keeps the player's vehicle in place.
bool LevelSession::runnerHoldsPlayer() const { return runner.waypoints.vehicleHeld; }

// A scripted clip, the script, a director shot, a carry phase, building, detective mode
// switching, the scanner, a super build-it or a lever pull takes the stick from the player.
bool LevelSession::playerHeld(std::uint8_t scriptState) const {
    return scriptState != 0 || runnerHoldsPlayer() || runner.director.active || carry.phase != 0 ||
           builditPlayer.building || detective.playerState != vorel::runtime::DetectivePlayerState::Idle ||
           scanner.phase != vorel::runtime::ScannerPhase::Idle || superBuilditPlayerState() != 0 ||
           switchUseState() != 0 || switchUseStep() != 0;
}

// Carrying something large slows the player; the run clip follows what is carried, and in
// detective mode the detective role of running.
void LevelSession::setRigFlags() {
    vorel::runtime::LocomotionState& locomotion = player->locomotion;
    const int mode = carry.carryingMode();
    locomotion.carryPace = mode == 2 ? 1 : 0;
    locomotion.runClip = player->carryAnimations ? player->carryAnimations->clip(vorel::runtime::kRunClip, mode)
                                                 : vorel::runtime::kRunClip;
    locomotion.slowPace = detective.inDetectiveMode ? 1 : 0;
    if (detective.inDetectiveMode && detectiveRoles) locomotion.runClip = detectiveRoles->clip(vorel::runtime::kRunClip);
}

// A scripted clip moves the player by its root motion (or not at all); boarding owns the
// player while it runs; then the cop whistle; otherwise the move chain with the pad.
std::pair<int, float> LevelSession::movePlayerStep(std::uint8_t scriptState, bool held,
                                                   const vorel::runtime::BoardingStep& boardingStep,
                                                   const vorel::runtime::StickIntentInput& stick, float dt) {
    game_player::PlayerRig& rig = *player;
    const std::pair<int, float> standing{0, 1.0f};
    if (scriptState == 2) {
        if (const auto step = playerScriptAnimation->rootMotion(static_cast<std::int16_t>(rig.locomotion.heading))) {
            vorel::runtime::applyScriptRootStep(*step, rig.locomotion, rig.vertical, collision, dt);
        }
    }
    rideGroundEntity();
    if (boardingStep.held) return applyBoarding(boardingStep);
    if (scriptState != 0) return standing;
    if (const std::optional<std::pair<int, float>> whistle = updateCopWhistle(!held)) return *whistle;
    const bool carrying = carry.carryingMode() != 0;
    const bool jump = pad.slot(kPadB).pressEdge > 0 && !held && carry.carryingMode() != 2 && !detective.inDetectiveMode;
    const bool action = pad.slot(kPadA).pressEdge > 0 && !held;
    const bool attackHeld = pad.slot(kPadY).value > 0;
    const bool arrestHeld = pad.slot(kPadAHeld).value > 0;
    const bool free = !held && !carrying && !detective.inDetectiveMode;
    return arrestMovePlayer(vorel::runtime::stickIntent(stick), jump, action, attackHeld, arrestHeld, free, dt);
}

// Studs, dropped studs and super debris are collected at a point just ahead of the player.
void LevelSession::collectStuds(float dt) {
    game_player::PlayerRig& rig = *player;
    const std::array<float, 3> position = rig.position();
    const std::array<float, 3> point = vorel::runtime::studPickupPoint(
        position[0], position[1], position[2],
        vorel::runtime::headingRadians(static_cast<std::int16_t>(rig.locomotion.heading)));
    for (const vorel::runtime::SoundCall& call : updateStudDrops(dt, point)) rig.soundCalls.push_back(call);
    for (const vorel::runtime::StudCollected& collected : studs.update(dt, point)) {
        if (collected.index >= studs.studs.size()) continue;
        rig.soundCalls.push_back(vorel::runtime::studCollectCall(collected, studs.studs[collected.index].position));
    }
    for (const vorel::runtime::SoundCall& call : updateDebrisPickup(dt, point)) rig.soundCalls.push_back(call);
}

void LevelSession::playPlayerSounds() {
    for (const vorel::runtime::SoundCall& call : player->soundCalls) playSoundCall(call);
    if (!audio || audio->device == 0 || !audio->sounds) return;
    for (const vorel::runtime::SoundStop& stop : player->soundStops) {
        const std::lock_guard<std::mutex> lock(audio->mutex);
        audio->sounds->stop(stop.sound, stop.handle, -1.0f);
    }
}

// After the in-engine cutscenes: the AI's move of the player lands on the rig, with its
// super-jump height and the move log. The rig must have its running jump (clip 4).
void LevelSession::followScriptAiPlayer() {
    if (!player || aiCore == nullptr) return;
    const vorel::runtime::AiCore& core = aiCore->core();
    const bool moved = core.movedLastUpdate("player1");
    const vorel::runtime::AiCharacter* character = core.character("player1");
    if (moved && character != nullptr) game_player::applyAiPosition(*player, *character);
    aiSuperJump.update(character, moved, player->clips.at(4), player->vertical);
    if (const std::optional<std::string> line = aiMoveWatch.observe(moved, player->position().data(), updates)) {
        std::cout << *line << '\n';
    }
}

}  // namespace game_level
