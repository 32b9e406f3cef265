// Fast travel and the touch map's buttons: the pads with a skinned helicopter each, the
// arrival of a scene change that names a pad, and once per update the pads and the map fed
// with the player and the touch screen, the player moved where the pads say, the helicopters
// shown and posed, and every change written out. Choosing a destination changes no level.
#include "game/session/level_session.hpp"

#include "assets/printable_text.hpp"
#include "frontend/map_buttons_view.hpp"
#include "runtime/props/prop_animations.hpp"

#include <iostream>

namespace game_level {
namespace {

// A null result for a kind above 6 makes the caller skip that event entirely, not merely its text.
const char* fastTravelEventText(std::uint32_t kind) {
    switch (kind) {
    case 0: return ": state 0x180 entered";
    case 1: return ": state 0x181 entered";
    case 2: return ": helicopter landed, map ready";
    case 3: return ": helicopter hidden";
    case 4: return ": helicopter takeoff";
    case 5: return ": state 0x183 entered";
    case 6: return ": player state 1 entered";
    default: return nullptr;
    }
}

// The map's level button shows the scan button from level 3 on, and in level 2 once its story
// has passed 2.
bool scanButtonShown(std::uint32_t level, std::int16_t story) { return level > 2 || (level == 2 && story > 2); }

}  // namespace

// The order matters: pads are loaded first, then their helicopters, and the arrival comes last,
// once pads whose model failed have lost their helicopter.
void LevelSession::loadFastTravel() {
    fastTravel.load(level, classLookup);
    helicopters.clear();
    // The pad index is stored with each helicopter and later used to look up both the pad and its
    // state, so the pads must keep their order after this.
    for (std::uint64_t i = 0; i < fastTravel.pads.size(); ++i) {
        const vorel::runtime::FastTravelPad& travelPad = fastTravel.pads[i];
        if (travelPad.helicopter.empty()) continue;
        std::optional<vorel::runtime::FastTravelHelicopterModel> model =
            vorel::runtime::loadFastTravelHelicopter(archive, travelPad.helicopterMesh);
        // A helicopter that cannot be shown is none: its pad's map is ready at once and no
        // arrival is addressed to it.
        if (!model) {
            fastTravel.pads[i].helicopter.clear();
            continue;
        }
        fastTravel.setHelicopterClips(i, model->clips);
        // Each helicopter is skinned on its own copy of the model.
        const std::string key = vorel::runtime::propSceneKey(model->model, travelPad.helicopter);
        // The count before adding serves as the new instance's index, so it has to be read ahead
        // of addModel.
        const std::uint64_t id = scene->instances();
        if (!scene->addModel(model->model, travelPad.helicopterMatrix, {}, key, -1)) {
            fastTravel.pads[i].helicopter.clear();
            continue;
        }
        scene->setInstanceVisible(id, false);
        // The model is moved away here, so this must follow the uses of it for the clips, the
        // scene key and addModel.
        helicopters.push_back({i, key, id, std::move(model)});
    }
    std::cout << "fast travel pads: " << fastTravel.pads.size() << '\n';

    vorel::runtime::MapButtonsSetup setup = vorel::frontend::mapButtonsSetup(resources);
    setup.homeLevel = static_cast<std::uint8_t>(levelNumber);
    setup.scanShown = scanButtonShown(levelNumber, storyValue);
    mapButtons.emplace(setup);

    // A pad reference of 0 means the scene change named none, and arrive() is then not tried. A
    // reference that finds no usable pad is logged and the level carries on loading.
    if (options.arrivalPad != 0 && !fastTravel.arrive(options.arrivalPad)) {
        std::cout << "fast travel arrival: no pad with a Helicopter for the scene change's FastTravel reference\n";
    }
}

// Works in three steps: gather the player's state, let the pads run and report in `moved` what
// should change on the player, then write those changes back and refresh the helicopters.
void LevelSession::updateFastTravel(float dt, const vorel::runtime::PadState& input) {
    vorel::runtime::FastTravelInput in;
    in.dt = dt;
    in.position = player->position();
    // The stored heading is unsigned and the pads take it signed, so 49152 is passed as -16384.
    // The cast further down turns it back.
    in.heading = static_cast<std::int16_t>(player->locomotion.heading);
    // The player counts as free when on the ground and not building, carrying or seated, with
    // world objects open for use. The same answer also gates the character and free-play buttons.
    in.free = worldObjectUseOpen() && !builditPlayer.building && player->vertical.mode == vorel::runtime::kGroundMode &&
              carry.phase == 0 && carry.carryingMode() == 0 && !playerSeated();
    in.usePressed = pad.slot(vorel::runtime::kPadA).pressEdge > 0;
    // The map runs before the pads, so an exit touched in this update reaches them in the same
    // update. The map-ready flag it reads is therefore the one left by the previous update.
    updateMapButtons(dt, input, in.free);

    vorel::runtime::FastTravelPlayer moved;
    for (const vorel::runtime::FastTravelEvent& event : fastTravel.update(objectState, in, moved)) {
        const char* text = fastTravelEventText(event.kind);
        // The pad index is checked before its name is read for the log.
        if (text == nullptr || event.pad >= fastTravel.pads.size()) continue;
        std::cout << "fast travel " << vorel::assets::printableText(fastTravel.pads[event.pad].name) << text
                  << " at update " << updates << '\n';
        // The list opens with no destination unlocked: every slot shows the lock.
        if (event.kind == 0 && mapButtons) mapButtons->openFastTravel(0);
    }
    // Each field has its own flag, so the pads can turn the player without moving them, for
    // example. The position is split because locomotion holds x and z while the height lives in
    // the vertical state: (10, 2, -5) becomes {10, -5} and y = 2.
    if (moved.setPosition) {
        player->locomotion.position = {moved.position[0], moved.position[2]};
        player->vertical.y = moved.position[1];
    }
    if (moved.setHeading) player->locomotion.heading = static_cast<std::uint16_t>(moved.heading);
    if (moved.resetRun) player->locomotion.runTimer = 0;
    if (moved.setTargetHeading) player->locomotion.targetHeading = moved.targetHeading;

    for (const game_fast_travel::Helicopter& helicopter : helicopters) {
        const vorel::runtime::FastTravelHelicopter& state = fastTravel.helicopters.at(helicopter.pad);
        const bool enabled = !objectState.isDisabled(fastTravel.pads.at(helicopter.pad).name);
        // A disabled pad hides its helicopter whatever state the helicopter is in.
        scene->setInstanceVisible(helicopter.instance, state.shown && enabled);
        // Hidden helicopters skip the posing work. One that is shown but whose pad is disabled is
        // still posed.
        if (!state.shown || !helicopter.model) continue;
        const std::vector<std::array<float, 16>> joints =
            vorel::runtime::fastTravelHelicopterPose(*helicopter.model, state, fastTravel.clock);
        if (!joints.empty()) scene->pose(helicopter.sceneKey, joints);
    }
}

void LevelSession::updateMapButtons(float dt, const vorel::runtime::PadState& input, bool allowed) {
    // The touch phase advances even when there are no map buttons, so it keeps following the
    // screen on every call.
    mapTouchPhase = vorel::runtime::nextTouchPhase(mapTouchPhase, input.touching != 0);
    if (!mapButtons) return;
    // The boxes are rebuilt from the current button state before the touch is handed over, so the
    // update works with this state's layout.
    mapButtons->boxes = vorel::frontend::mapButtonBoxes(resources, *mapButtons);
    const bool scanning = scanner.phase == vorel::runtime::ScannerPhase::Active;
    vorel::runtime::MapButtonsInput in;
    in.dt = dt;
    in.phase = mapTouchPhase;
    in.x = static_cast<float>(input.touchX);
    in.y = static_cast<float>(input.touchY);
    // Exit is usable exactly while the scanner is active, and characters and free play exactly
    // while it is not and the player is free. During a scan that leaves exit alone; with a seated
    // player and no scan, none of the three.
    in.exitUsable = scanning;
    in.charactersUsable = allowed && !scanning;
    in.freeplayUsable = allowed && !scanning;
    in.charactersMayOpen = true;
    in.mapReady = fastTravel.mapReady();

    for (const vorel::runtime::MapButtonsEvent& event : mapButtons->update(in)) {
        switch (event.kind) {
        case 0:
            if (audio && audio->device != 0 && audio->sounds) {
                // The sounds are shared under the audio mutex, so it is held for the play call and
                // released with this block.
                const std::lock_guard<std::mutex> lock(audio->mutex);
                // The null position means the button sound is played without a place in the world.
                audio->sounds->play(static_cast<unsigned>(event.value), nullptr, 0);
            }
            break;
        case 8:
            std::cout << "map buttons: characters tapped at update " << updates
                      << " (character change not carried out)\n";
            break;
        case 9: std::cout << "map buttons: characters panel opened at update " << updates << '\n'; break;
        case 10: std::cout << "map buttons: characters panel closed at update " << updates << '\n'; break;
        case 12:
            std::cout << "map buttons: fast travel map closed at update " << updates << '\n';
            // Closing the map only asks the pads to leave; the line is logged if they accept the
            // request.
            if (fastTravel.requestExit(true)) std::cout << "fast travel: exit touched at update " << updates << '\n';
            break;
        case 13:
        case 14:
            std::cout << "map buttons: fast travel slot " << event.value << " at update " << updates
                      << " (confirming question not carried out)\n";
            break;
        case 15: std::cout << "map buttons: map of level " << event.value << " at update " << updates << '\n'; break;
        default:
            // Kinds 8, 9 and 10 have their own cases above, so this logs 1 to 7 and 11. Anything
            // else is dropped silently.
            if (event.kind >= 1 && event.kind <= 11) {
                std::cout << "map buttons: button event " << event.kind << " at update " << updates
                          << " (button action not carried out)\n";
            }
            break;
        }
    }
}

}  // namespace game_level
