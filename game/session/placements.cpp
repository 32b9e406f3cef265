// Moving the player and other objects when something other than the player's own movement
// asks for it: the "at" steps and pads of a scripted run, the placements scripts queue, the
// entries that move the player within the level, and the requests that start a change of
// scene. Also the one-time reports of what the scripts asked that nothing serves.
#include "game/session/level_session.hpp"

#include "assets/printable_text.hpp"
#include "runtime/player/placement_effects.hpp"
#include "runtime/player/player_motion.hpp"

#include <iostream>
#include <sstream>
#include <stdexcept>

namespace game_level {

namespace {

// The object name scripts give the player.
constexpr const char* kPlayerObject = "player1";

// Names in these lines come from the level's data and may hold any byte.
std::string shown(const std::string& name) { return vorel::assets::printableText(name); }

// The low 16 bits as the pad's signed value.
std::int16_t cut16(std::int32_t value) { return static_cast<std::int16_t>(value); }

}  // namespace

vorel::runtime::PadState LevelSession::scriptedPad(std::uint32_t n) const {
    std::uint32_t k = n;
    for (const game_options::ScriptStep& step : scriptSteps) {
        if (k < step.count) {
            vorel::runtime::PadState out;
            out.buttons = step.buttons;
            out.stickX = cut16(step.stickX);
            out.stickY = cut16(step.stickY);
            out.touching = step.touch ? 1 : 0;
            out.touchX = cut16(step.touchX);
            out.touchY = cut16(step.touchY);
            return out;
        }
        k -= step.count;
    }
    return {};
}

void LevelSession::applyScriptTeleports(std::uint32_t n) {
    // Counted wide: the steps' lengths may add up to more than 32 bits hold.
    std::uint64_t begins = 0;
    for (const game_options::ScriptStep& step : scriptSteps) {
        if (step.at && begins == n && player) {
            std::ostringstream line;
            line << "script teleport to " << step.position[0] << ' ' << step.position[1] << ' ' << step.position[2]
                 << " at update " << updates << '\n';
            if (placeSeatedVehicle(step.position.data(), step.facing)) {
                std::cout << "script teleport of the seated vehicle: " << line.str();
            } else {
                placePlayer(step.position.data(), step.facing);
                std::cout << line.str();
            }
        }
        begins += step.count;
        if (n < begins) break;
    }
}

void LevelSession::placePlayer(const float* position, std::optional<float> headingDegrees) {
    if (!player) return;
    game_player::PlayerRig& rig = *player;
    rig.locomotion.position = {position[0], position[2]};
    rig.vertical.y = position[1];
    if (headingDegrees) {
        const std::uint16_t heading = game_player::headingFromDegrees(*headingDegrees);
        rig.locomotion.heading = heading;
        rig.locomotion.targetHeading = static_cast<std::int16_t>(heading);
    }
    vorel::runtime::resetControllerAfterPlacement(rig.vertical, false);
    cancelBoardingByPlacement();
    rig.pose(*scene);
}

void LevelSession::applyPlacement(const vorel::runtime::ScriptPlacement& placement) {
    const std::optional<vorel::assets::Placement> start = vorel::assets::objectStart(level, placement.target);
    const auto notApplied = [&] {
        std::cout << "PositionObject not applied (only the player, vehicles, level characters and placed props are "
                     "moved): "
                  << shown(placement.object) << " to " << shown(placement.target) << '\n';
    };
    if (placement.object == kPlayerObject && player) {
        if (!start) return notApplied();
        if (playerSeated() && placeSeatedVehicle(start->position.data(), start->rotation[1])) {
            vorel::runtime::resetControllerAfterPlacement(player->vertical, true);
            std::cout << "PositionPlayer: the seated vehicle to " << shown(placement.target) << " at update " << updates
                      << '\n';
            return;
        }
        // The player always has a controller, so the placement resets it and leaves the
        // node-show flag that brings back a player a cutscene or a vehicle hid.
        placePlayer(start->position.data(), start->rotation[1]);
        if (vorel::runtime::takeNodeShow(player->vertical.effects) != 0 && !runner.cutscenes.playing) {
            player->setVisible(*scene, true);
        }
        return;
    }
    if (!start) return notApplied();
    if (placeVehicle(placement.object, *start)) return;
    if (placeLevelCharacter(placement.object, vorel::assets::placementMatrix(*start)) ||
        placeProp(placement.object, *start)) {
        std::cout << "PositionObject: " << shown(placement.object) << " to " << shown(placement.target) << " at update " << updates
                  << '\n';
        return;
    }
    notApplied();
}

void LevelSession::requestSameLevelEntry(const vorel::runtime::SameLevelEntry* entry) {
    if (entry == nullptr || !sameLevelFlow.request(*entry)) return;
    std::cout << "same-level entry requested by " << shown(entry->objectName) << " at update " << logUpdate << '\n';
}

void LevelSession::applySameLevelEntry(const vorel::runtime::SameLevelEntry& entry) {
    vorel::runtime::SceneChangeDestination destination;
    destination.entryHash = entry.entryHash;
    const std::optional<vorel::assets::Placement> point = vorel::runtime::destinationPoint(level, destination);
    if (!point) throw std::runtime_error("same-level entry destination point missing for " + shown(entry.objectName));
    placePlayer(point->position.data(), point->rotation[1]);
    std::cout << "same-level entry " << shown(entry.objectName) << " to " << shown(point->name) << " at update " << updates << '\n';
}

void LevelSession::requestSceneChange(const vorel::runtime::SceneChangeObject* object) {
    // A destination inside the loaded level is a same-level entry's, not a scene change.
    if (object == nullptr || !object->destination ||
        vorel::runtime::destinationInLoadedLevel(*object->destination, worldLevel) ||
        !sceneChangeFlow.request(*object->destination)) {
        return;
    }
    std::cout << "scene change requested by " << shown(object->objectName) << " at update " << logUpdate << '\n';
}

void LevelSession::reportUnhandled() {
    for (; reportedUnhandledCalls < runner.unhandledNames.size(); ++reportedUnhandledCalls) {
        std::cout << "script function without handler (continues at once): "
                  << shown(runner.unhandledNames[reportedUnhandledCalls]) << '\n';
    }
    for (; reportedUncheckedEvents < runner.unknownTriggerEvents.size(); ++reportedUncheckedEvents) {
        std::cout << "script trigger event without check (never fires): "
                  << shown(runner.unknownTriggerEvents[reportedUncheckedEvents]) << '\n';
    }
}

void LevelSession::updateSameLevelEntry() {
    sameLevelFlow.update();
    if (const std::optional<vorel::runtime::SameLevelEntry> entry = sameLevelFlow.takeEntry()) {
        applySameLevelEntry(*entry);
    }
}

bool LevelSession::sceneChangeUnderWay() {
    if (!sceneChangeFlow.pending) return false;
    sceneChangeFlow.update(pad.slot(vorel::runtime::kPadA).pressEdge > 0);
    if (std::optional<vorel::runtime::SceneChangeDestination> released = sceneChangeFlow.takeSwitch()) {
        pendingSwitch = std::move(released);
    }
    return true;
}

void LevelSession::applyScriptSceneChanges() {
    for (const std::string& name : runner.takeSceneChanges()) {
        if (const vorel::runtime::SameLevelEntry* entry = vorel::runtime::findSameLevelEntry(sameLevelEntries, name)) {
            requestSameLevelEntry(entry);
        } else {
            requestSceneChange(vorel::runtime::findSceneChange(sceneChangeObjects, worldLevel, name));
        }
    }
}

void LevelSession::walkInSceneChanges() {
    if (!player) return;
    const std::array<float, 3> at = player->position();
    for (const vorel::runtime::SceneChangeObject& object : sceneChangeObjects) {
        if (!object.bound.empty() && object.scene == worldLevel && runner.playerInNamedBound(object.bound, at)) {
            requestSceneChange(&object);
        }
    }
    for (const vorel::runtime::SameLevelEntry& entry : sameLevelEntries) {
        if (runner.playerInNamedBound(entry.name, at)) requestSameLevelEntry(&entry);
    }
}

void LevelSession::applyScriptPlacements() {
    for (const vorel::runtime::ScriptPlacement& placement : runner.takePlacements()) applyPlacement(placement);
}

// The startup scripts' placements are served the same way, once, at load.
void LevelSession::applyStartupPlacements() { applyScriptPlacements(); }

}  // namespace game_level
