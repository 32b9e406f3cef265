// One level update: the clock, the holds, the six phases of the update sequence and the tail.
#include "game/session/level_session.hpp"

#include "assets/printable_text.hpp"
#include "game/level_clock.hpp"
#include "runtime/world/update_sequence.hpp"

#include <SDL.h>

#include <iostream>

namespace game_level {

using vorel::runtime::UpdatePhase;

// Runs the level one update at a time. While script steps are queued, a call of advance simulates
// at most one update of 0.033 s, scaled, with a scripted pad; otherwise the scheduler turns a
// virtual clock into calls of simulate. There the holds may end the update early; if none does,
// callbacks sorted by phase run first, and a fixed tail of steps then acts on what the scripts and
// objects left behind. The update number used in the log lines rises at the very end, so lines
// written during an update carry the same number.
void LevelSession::advance(const vorel::runtime::PadState& input) {
    if (!scriptSteps.empty()) {
        // Scripted steps are numbered across runs: with 100 updates before and 20 done here, this
        // is step 120. From scriptEnd on the call returns without simulating.
        const std::uint32_t n = updatesBefore + updates;
        if (n >= scriptEnd) return;
        applyScriptTeleports(n);
        applyScriptVehicleExits(n);
        // The scale is read before updateBulletTime runs, so a change made there would first count
        // in the next update.
        const float dt = vorel::runtime::scaledStepDt(0.033f, scheduler->config.scale);
        updateBulletTime(0.033f);
        simulate(dt, scriptedPad(n));
        return;
    }
    const unsigned now = clockTicks(SDL_GetPerformanceCounter() - counterStart, counterFrequency);
    deadline = nextDeadline(deadlineValid, deadline, now);
    deadlineValid = true;
    // The scheduler is fed this clock, not the measured time: at 2 frames per update it gains 100
    // per call however long the last one took. The measured time goes into the deadline alone.
    virtualClock += framesPerUpdate * 50;
    scheduler->advance(virtualClock, [&](float dt) {
        updateBulletTime(scheduler->lastRealDt);
        simulate(dt, input);
    });
}

void LevelSession::simulate(float dt, const vorel::runtime::PadState& input) {
    const auto count = [this] {
        ++updates;
        ++updatesThisSecond;
    };
    pad.poll(input);
    logUpdate = updates;
    updateSameLevelEntry();
    // The early exits differ: a scene change, a dialog step and a movie still count as updates,
    // while the super buildit, the award viewer and the pause leave the counters alone.
    if (sceneChangeUnderWay()) return count();
    if (dialogStep()) return count();
    logCutsceneChange();
    if (holdForMovie(dt)) return count();
    if (holdForSuperBuildit(dt)) return;
    if (holdForAwardViewer(dt, input)) return;
    if (holdForPause(dt, input)) return;
    updateParticles(dt);
    stepVehicleFlashes();

    // The sequence lives for this update only. Two callbacks hold input by reference, which is
    // valid because the sequence ends with this call.
    vorel::runtime::UpdateSequence sequence;
    sequence.at(UpdatePhase::Systems, [this] { updatePedestrianSystem(); });
    sequence.at(UpdatePhase::Systems, [this] { updateTrafficSystem(); });
    sequence.at(UpdatePhase::Script, [this, dt] { scriptStep(dt); });
    sequence.atObjectKind(197, [this, dt] { updatePedestrianCharacters(dt); });
    sequence.at(UpdatePhase::Objects, [this, dt] { updateTrafficJunctions(dt); });
    sequence.at(UpdatePhase::Objects, [this, dt] { driveTrafficCars(dt); });
    sequence.at(UpdatePhase::Objects, [this, dt] { updateWorldObjects(dt); });
    sequence.at(UpdatePhase::Characters, [this, dt] { playerStep(dt); });
    sequence.at(UpdatePhase::Provisional, [this, dt, &input] { updateInteractions(dt, input); });
    sequence.at(UpdatePhase::UseSpots, [this, dt, &input] { useSpotsStep(input, dt); });
    sequence.run();

    stepPropParts(dt);
    advanceMapMarkers(dt);
    updateObjectiveMarkers(dt);
    updateInEngineCutscene();
    followScriptAiPlayer();
    takeScriptStuds();
    enableStudGroups();
    applyMusicRequests();
    applySoundRequests();
    updateSaveProgress();
    sceneStart.update(dt);
    checkTriggersAndWaypoints(dt);
    reportUnhandled();
    applyScriptSceneChanges();
    walkInSceneChanges();
    applyScriptPlacements();
    deliverObjectMessages();
    updateParticleObjects(dt);
    updateFallArrest();
    // Steps above see the level time of the previous update, those below the new one. A held
    // update returns earlier and adds nothing here.
    levelTime += dt;
    updateLevelCharacters(dt);
    followPlacedChildren();
    updateFallApart();
    updateCameraModes();
    if (cameraRig) {
        updateFollowCamera(dt);
    } else {
        placeholderCamera.update(dt, pad);
    }
    updateNearCameraFades();
    updateRoomStreaming();
    // A second check at the end, so a cutscene change made during this update need not wait for
    // the check at the top of the next.
    logCutsceneChange();
    threadLogStep();
    count();
}

void LevelSession::scriptStep(float dt) {
    sceneStart.startRequested();
    // The AI core keeps its own idea of where the player stands unless it moves the player.
    if (player && aiCore != nullptr && !aiCore->core().moving("player1")) {
        aiCore->setPosition("player1", player->position().data());
    }
    runner.update(dt);
    carryPlatformProps();
    applyScriptNatives();
    vorel::runtime::applyObjectCollisionState(collision, objectState);
    // Must follow the line above: applying the object state could switch the collision of a moved
    // vehicle back on.
    suppressDrivenVehicleCollision();
    reportScriptFaults();
}

void LevelSession::threadLogStep() {
    for (const std::string& line : threadLog->lines(runner.takeThreadEvents(), updates)) {
        std::cout << vorel::assets::printableText(line) << '\n';
    }
}

void LevelSession::updateSaveProgress() {
    game_save::update(progress, runner.progress, handledSaveRequests, studs.total, superBrickCount,
                      [this](std::vector<std::uint8_t>& slot) {
                          game_save::refreshLevelState(slot, level, levelNumber, levelState);
                      },
                      updates);
}

// Each object message of the update reaches every kind of object that may carry its name, in
// the order the scripts sent them; an "on" message also counts as a detective reveal trigger.
void LevelSession::deliverObjectMessages() {
    for (const vorel::runtime::ScriptObjectMessage& message : runner.takeObjectMessages()) {
        if (message.message == 255) detective.triggerMessage(message.object);
        deliverSwitchMessage(message);
        deliverAiSpawnerMessage(message);
        deliverParticleObjectMessage(message);
        deliverSuperBuilditMessage(message.object, message.message);
        if (const auto door = vorel::runtime::doorMessageFor(message.message)) messageDoors(message.object, *door);
    }
}

// Triggers and waypoints follow the player; a waypoint that starts a script names it in the
// thread log from then on.
void LevelSession::checkTriggersAndWaypoints(float dt) {
    if (!player) return;
    const std::array<float, 3> position = player->position();
    runner.checkTriggers(position, playerSeated());
    // The runner gets the vehicle stored at the end of the previous call, or null if there was
    // none. The pointer leads into lastWaypointVehicle, so that member may be replaced only after
    // the loop.
    const vorel::runtime::WaypointVehicle* vehicle = lastWaypointVehicle ? &*lastWaypointVehicle : nullptr;
    for (const std::string& name : runner.updateWaypoints(dt, position.data(), vehicle)) {
        threadLog->learn(name);
        std::cout << "waypoint started script " << vorel::assets::printableText(name) << " at update " << updates
                  << '\n';
    }
    lastWaypointVehicle = waypointVehicle();
}

}  // namespace game_level
