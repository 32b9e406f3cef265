// The session's side of the level scripts' requests: the hooks the runner calls back through
// (an object's position, an object destroyed by script), the natives' queues drained once per
// update, bullet time with the step clock's scale, the camera shake and the script fades of
// placed objects. The runner never calls the session otherwise, so every request it cannot
// carry out here is written to the log and dropped.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/printable_text.hpp"
#include "runtime/world/room_number.hpp"

#include <iostream>
#include <mutex>

namespace game_level {

using vorel::assets::lowerAscii;

void LevelSession::installScriptHooks() {
    runner.destroyHook = [this](const std::string& name, std::uint8_t how) { scriptDestroyed(name, how); };
}

void LevelSession::installObjectPositionHook() {
    runner.objectPosition = [this](const std::string& name, float* out) {
        return carry.position(name, out) || objectNodePosition(name, out);
    };
}

// A vehicle breaks in this update's native step; anything else is a character's death or,
// failing that, a prop's destruction.
void LevelSession::scriptDestroyed(const std::string& name, std::uint8_t how) {
    if (how != 1) return;
    const std::vector<std::string> boardable = boardableVehicleNames();
    for (std::size_t i = 0; i < boardable.size(); ++i) {
        if (lowerAscii(boardable[i]) != name) continue;
        scriptDestroyedVehicles.push_back(i);
        return;
    }
    if (!characterDeathMessage(name)) propDestroyMessage(name);
}

void LevelSession::applyScriptNatives() {
    const std::uint32_t u = logUpdate;
    // Party changes are not carried out: the player's character stays what it is.
    for (const vorel::runtime::PartyRequest& request : runner.takePartyRequests()) {
        if (request.result != 0) continue;
        std::cout << "party character " << request.character << " for Player" << request.player + 1 << " at update "
                  << u << ": not in the party\n";
    }
    for (const vorel::runtime::PartySwap& swap : runner.party.manager.takeSwaps()) {
        std::cout << "party swap to slot " << unsigned{swap.slot} << " (" << vorel::assets::printableText(swap.name)
                  << ", character "
                  << unsigned{swap.character} << (swap.effects ? ", effects 7 and 241" : "") << ") at update " << u
                  << (swap.memberFound ? ": swapping the player entity is not supported" : ": member missing, player kept")
                  << '\n';
    }
    for (const vorel::runtime::ScriptParticleRequest& request : runner.takeParticleRequests()) {
        vorel::runtime::ParticleStart start;
        start.position = request.position;
        const bool started = request.definition >= 0 && startScriptParticles(request.definition, start) != 0;
        std::cout << "particles " << request.definition << " at " << vorel::assets::printableText(request.object)
                  << (started ? " started" : " refused") << " at update " << u << '\n';
    }
    if (const std::optional<std::string> vehicle = runner.vehicleAi.takeTargetHeartsRequest()) showTargetHearts(*vehicle);
    for (const vorel::runtime::ScriptDebrisRequest& request : runner.takeDebrisRequests()) {
        burstScriptDebris(request.burst);
        std::cout << "debris burst at " << vorel::assets::printableText(request.object) << ": " << request.burst.amount
                  << " bricks at update " << u << '\n';
    }
    const std::uint16_t owner = runner.sound.ownerOf("player1");
    if (const auto mode = vorel::runtime::bulletTimeRequestedMode(runner.bulletTime.takeModeCall())) {
        cameraModes.requested = *mode;
        std::cout << "bullet time camera mode " << vorel::runtime::cameraModeName(*mode) << " requested at update " << u
                  << '\n';
    }
    playBulletTimeSounds(owner);
    requestedRooms.clear();
    for (const std::string& room : runner.takeRoomRequests()) requestedRooms.insert(vorel::runtime::roomNumber(room));
    for (const std::uint64_t index : scriptDestroyedVehicles) {
        if (!vehicleDriveBroken(index)) breakVehicleNode(index);
    }
    scriptDestroyedVehicles.clear();
}

// Bullet time's sound commands, for the player's voice owner. The looping slow-motion sound is
// asked for again every update it is not heard, so it leaves a trace only when it really plays.
void LevelSession::playBulletTimeSounds(std::uint16_t owner) {
    const std::uint32_t u = logUpdate;
    const bool open = audio && audio->device != 0 && audio->sounds;
    for (const vorel::runtime::BulletTimeSound& sound : runner.bulletTime.takeSounds()) {
        if (sound.voices != 0) {
            const bool pause = sound.voices == 1;
            std::cout << "bullet time sound voices " << (pause ? "paused" : "resumed") << " at update " << u << '\n';
            if (!open) continue;
            const std::lock_guard<std::mutex> lock(audio->mutex);
            if (pause) {
                audio->mixer.pauseAll();
            } else {
                audio->mixer.resumeAll();
            }
            continue;
        }
        if (sound.stop) {
            std::cout << "bullet time sound " << sound.soundId << " stopped over " << sound.fadeSeconds
                      << " s at update " << u << '\n';
            if (!open) continue;
            const std::lock_guard<std::mutex> lock(audio->mutex);
            audio->sounds->stop(sound.soundId, owner, sound.fadeSeconds);
            continue;
        }
        if (open && player) {
            const vorel::audio::Vec3 at = player->position();
            const std::lock_guard<std::mutex> lock(audio->mutex);
            audio->sounds->play(sound.soundId, &at, owner);
        }
        if (sound.soundId == vorel::runtime::kBulletTimeLoopSound) {
            if (!open) continue;
            const std::lock_guard<std::mutex> lock(audio->mutex);
            if (audio->sounds->effectVoices.find(sound.soundId, owner) < 0) continue;
        }
        std::cout << "bullet time sound " << sound.soundId << " at update " << u << '\n';
        soundLog.emplace_back(updates, sound.soundId);
    }
}

// The scale written here sets the length of the next update: this one's is already fixed.
void LevelSession::updateBulletTime(float step) {
    bool soundFree = false;
    if (audio && audio->device != 0 && audio->sounds) {
        const std::uint16_t owner = runner.sound.ownerOf("player1");
        const std::lock_guard<std::mutex> lock(audio->mutex);
        vorel::audio::EffectVoices& voices = audio->sounds->effectVoices;
        soundFree = voices.find(vorel::runtime::kBulletTimeStartSound, owner) < 0 &&
                    voices.find(vorel::runtime::kBulletTimeLoopSound, owner) < 0;
    }
    const bool changed = runner.bulletTime.update(step, soundFree);
    if (scheduler) scheduler->config.scale = runner.bulletTime.scale;
    // Runs before the update it scales, whose number is the update count.
    if (changed) std::cout << "time scale " << runner.bulletTime.scale << " at update " << updates << '\n';
}

void LevelSession::updateCameraModes() {
    const vorel::runtime::CameraManagerModes::Change change = cameraModes.update();
    if (!change.changed) return;
    std::cout << "camera mode " << vorel::runtime::cameraModeName(change.from) << " -> "
              << vorel::runtime::cameraModeName(change.to) << " at update " << logUpdate << '\n';
}

// A script's shake amplitude is counted in whole tenths, the same in all three axes; the shake
// draws from the generator vehicle break-up pieces use.
void LevelSession::applyScreenShake(float dt) {
    vorel::runtime::DirectorCamera& director = runner.director;
    if (director.shakeRequested) {
        director.shakeRequested = false;
        const std::uint32_t a = vorel::runtime::shakeTenths(director.shakeAmplitude);
        screenShake.start(a, a, a, director.shakeFade, false, director.shakeSeconds);
    }
    screenShake.update(dt, wreckRandom, screenShakeOffset.data());
}

void LevelSession::applyObjectFades(std::vector<bool>& drawn) {
    if (runner.effects.fades.empty()) return;
    for (std::size_t i = 0; i < placedProps.size() && i < drawn.size(); ++i) {
        const std::optional<vorel::runtime::ObjectFade> fade = runner.effects.fade(lowerAscii(placedProps[i].name));
        if (!fade) continue;
        scene->setInstanceFade(propInstances[i], fade->opacity);
        fadeNestedObjects(i, fade->opacity);
        if (fade->faded) drawn[i] = false;
    }
}

}  // namespace game_level
