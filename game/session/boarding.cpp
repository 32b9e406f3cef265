// The player getting into and out of boardable vehicles: one boarding input a update, its
// events as log lines, vehicle-set notices, script events and the vehicle's portrait and
// hearts on the HUD; the step applied to the player rig; script requests to board or leave;
// boarding ended by a script placement; and the board icon over the player's head.
#include "game/session/level_session.hpp"

#include "assets/printable_text.hpp"
#include "runtime/player/camera_pose.hpp"
#include "runtime/player/head_icon.hpp"

#include <cmath>
#include <iostream>

namespace game_level {
namespace {

using vorel::runtime::BoardingEventKind;

constexpr int kIdleClip = 0;
// Played while a boarding step is airborne. The length of this same clip also sets the jump's
// ticks when the boardable vehicles are loaded.
constexpr int kJumpClip = 3;
constexpr float kPlayerReach = 1.15f;
// Used twice: in the boarding input as the player's height, and to place the icon over the head.
constexpr float kPlayerHeight = 0.85f;
constexpr const char* kHeadIconImage = "sprites/buttons/dsbuttonx.btga";

const char* eventName(BoardingEventKind kind) {
    switch (kind) {
    case BoardingEventKind::JumpInStarted: return "jump in started";
    case BoardingEventKind::Entered: return "entered";
    case BoardingEventKind::Exiting: return "exiting";
    case BoardingEventKind::Left: return "left";
    }
    // Reached only by a value outside the listed kinds, and keeps the log line printable.
    return "?";
}

}  // namespace

// Pending vehicle changes are promoted and the vehicles driven even when there is no player or
// boarding state; only the boarding update needs both. The returned step is not applied here:
// applyBoarding does that.
vorel::runtime::BoardingStep LevelSession::stepBoarding(float dt) {
    vehicles->set().promotePending();
    driveVehicles(dt);
    if (!boarding || !player) return {};
    vorel::runtime::BoardingStep step = boarding->update(boardingVehicles, boardingInput(dt));
    handleBoardingEvents(step.events);
    return step;
}

// Besides building the input, this refreshes the disabled, locked and canExit fields of each
// boardable row, so even a call with dt 0 changes state. It dereferences the player, so callers
// must check for one first.
vorel::runtime::BoardingInput LevelSession::boardingInput(float dt) {
    const std::vector<vorel::runtime::VehicleRecord>& records = vehicles->set().records;
    for (std::size_t row = 0; row < boardingVehicles.size(); ++row) {
        vorel::runtime::BoardingVehicle& vehicle = boardingVehicles[row];
        // Not every vehicle record has a boardable row, so the row number cannot index the records
        // directly.
        const vorel::runtime::VehicleRecord& record = records[boardingRecordIndices[row]];
        vehicle.disabled = objectState.isDisabled(vehicle.name);
        vehicle.locked = (record.flags & vorel::runtime::kVehicleLocked) != 0;
        // Leaving takes three things at once: no jump-out block, a stuck timer that has run out,
        // and a vehicle that is not wrecked.
        vehicle.canExit = (record.flags & vorel::runtime::kVehicleJumpOutBlocked) == 0 && !(record.stuckTimer > 0) &&
                          !record.wrecked;
    }
    vorel::runtime::BoardingInput input;
    const game_player::PlayerRig& rig = *player;
    const bool grounded = rig.vertical.mode == vorel::runtime::kGroundMode;
    // No control lock takes the player's controls here; an object held in the hand does.
    input.pressed = pad.slot(vorel::runtime::kPadX).pressEdge > 0;
    // A negative carried index means empty hands. Boarding needs that and firm ground, while ready
    // asks for the ground alone.
    input.canBoard = carry.carried < 0 && grounded;
    input.ready = grounded;
    input.player.position = rig.position();
    input.player.reach = kPlayerReach;
    input.player.height = kPlayerHeight;
    input.player.carryMode = carry.carryingMode();
    input.heading = rig.locomotion.heading;
    // Time is counted at 3000 ticks a second: a dt of 1/60 gives 50, and a dt of 0 gives 0.
    input.ticks = static_cast<std::uint32_t>(std::lroundf(3000.0f * dt));
    // Gives the ground height under a point, searching down by the caller's range instead of a
    // drop derived from motion, or nothing when no ground is met. It captures the session, so it
    // must not outlive it.
    input.groundHeight = [this, dt](float x, float y, float z, float range) -> std::optional<float> {
        vorel::runtime::GroundProbe probe;
        probe.position = {x, y, z};
        probe.dt = dt;
        probe.fixedDrop = range;
        probe.useFixedDrop = true;
        const auto contact = vorel::runtime::groundContact(collision, probe, vorel::runtime::kPlayerGroundBox);
        if (!contact) return std::nullopt;
        return contact->height;
    };
    return input;
}

void LevelSession::handleBoardingEvents(const std::vector<vorel::runtime::BoardingEvent>& events) {
    for (const vorel::runtime::BoardingEvent& event : events) {
        // The checked at() throws on a bad vehicle index, which also covers the unchecked read of
        // boardingRecordIndices next.
        const std::string& name = boardingVehicles.at(event.vehicle).name;
        const std::uint64_t index = boardingRecordIndices[event.vehicle];
        std::cout << "vehicle " << vorel::assets::printableText(name) << ": " << eventName(event.kind) << " at update "
                  << updates << '\n';
        if (event.kind == BoardingEventKind::Entered) {
            enterVehicleHud(vehicles->set().records[index]);
            // The vehicle set learns of the entry before the script events fire, so handlers run
            // from them come after its change.
            vehicles->set().playerEntered(index);
            runner.fireObjectEvent("playervehicleentered", name);
            runner.fireObjectEvent("playervehicleentered", "");
        }
        if (event.kind == BoardingEventKind::Exiting) {
            vehicles->set().playerExited(index);
            runner.fireObjectEvent("playervehicleexiting", name);
            runner.fireObjectEvent("playervehicleexiting", "");
        }
        // Both kinds end the vehicle's HUD, so a departure that reports only Left still restores
        // the hearts.
        if (event.kind == BoardingEventKind::Exiting || event.kind == BoardingEventKind::Left) leaveVehicleHud();
    }
}

// Writes the step's pose into the rig and returns the clip to play. The position is split: x and z
// go to locomotion, y to the vertical state.
std::pair<int, float> LevelSession::applyBoarding(const vorel::runtime::BoardingStep& step) {
    game_player::PlayerRig& rig = *player;
    rig.locomotion.position = {step.position[0], step.position[2]};
    rig.vertical.y = step.position[1];
    rig.locomotion.heading = step.heading;
    // The target heading is set along with the heading, so no older target remains to turn the rig
    // away.
    rig.locomotion.targetHeading = static_cast<std::int16_t>(step.heading);
    rig.setVisible(*scene, step.visible);
    return {step.airborne ? kJumpClip : kIdleClip, 1.0f};
}

// Runs one extra boarding update on behalf of a script, with no time passing. A vehicle name that
// matches no row sets no request, but the update still runs.
void LevelSession::scriptBoardingRequest(vorel::runtime::BoardingRequestKind kind, const std::string& vehicle) {
    if (!boarding || !player) return;
    vorel::runtime::BoardingInput input = boardingInput(0);
    // Without this, a button press in the same update would count as boarding input here too.
    input.pressed = false;
    input.ticks = 0;
    if (kind == vorel::runtime::BoardingRequestKind::Board) {
        for (std::size_t row = 0; row < boardingVehicles.size(); ++row) {
            if (boardingVehicles[row].name != vehicle) continue;
            input.requestedVehicle = row;
            input.hasRequest = true;
            break;
        }
    } else {
        input.leaveRequest = true;
    }
    const vorel::runtime::BoardingStep step = boarding->update(boardingVehicles, input);
    handleBoardingEvents(step.events);
    // The pose is applied only while boarding holds the player; the clip that applyBoarding
    // returns is dropped.
    if (step.held) applyBoarding(step);
}

// Does nothing on foot. The step's position is not applied, so the player stays where the script
// put them.
void LevelSession::cancelBoardingByPlacement() {
    if (!boarding || !player || boarding->phase == vorel::runtime::BoardingPhase::OnFoot) return;
    const vorel::runtime::BoardingStep step = boarding->placed(boardingInput(0));
    handleBoardingEvents(step.events);
    // A boarding step may have hidden the rig, and no later one would show it again once boarding
    // has ended.
    player->setVisible(*scene, true);
}

std::string LevelSession::vehiclePortrait(const vorel::runtime::VehicleRecord& record) const {
    // A vehicle type past the name list gives an empty portrait name.
    return record.vehicleType < vehicleNames.size() ? vehicleNames[record.vehicleType] : std::string();
}

void LevelSession::enterVehicleHud(const vorel::runtime::VehicleRecord& record) {
    if (!hud) return;
    // The HUD's current hearts are handed over before setHearts overwrites them below.
    const vorel::runtime::HudHearts hearts = vehicleHud.begin(
        record.hearts, vehiclePortrait(record), hud->hearts,
        [this](const std::string& path) { return resources.has(path); });
    hud->setHearts(hearts.count, hearts.vehicle);
}

void LevelSession::leaveVehicleHud() {
    if (!hud) return;
    // The hearts change only when end() returns a set, so a call that yields none leaves the HUD
    // alone.
    if (const std::optional<vorel::runtime::HudHearts> hearts = vehicleHud.end()) {
        hud->setHearts(hearts->count, hearts->vehicle);
    }
}

void LevelSession::syncVehicleHud() {
    if (!hud || !boarding) return;
    // A phase without a portrait clears the path, so the last vehicle's picture does not linger.
    hud->portraitPath = vehicleHud.portrait(boarding->phase).value_or(std::string());
}

void LevelSession::updateHeadIcon(float dt) {
    // Runs before the phase check, so the icon's timing goes on while the player is boarding or
    // seated.
    headIcon.update(dt);
    if (!boarding || !player || boarding->phase != vorel::runtime::BoardingPhase::OnFoot) return;
    // Triggered again on each update in which a vehicle can be entered. boardingInput also brings
    // the rows' locked and disabled fields up to date before the search.
    if (vorel::runtime::findVehicleToEnter(boardingVehicles, boardingInput(0).player)) headIcon.trigger();
}

// The board icon: over the player's head, fading with the camera's distance. A level whose
// archive lacks the button picture shows no icon.
void LevelSession::drawHeadIcon(vorel::frontend::Canvas& top) {
    if (!player || !cameraRig || !resources.has(kHeadIconImage)) return;
    const std::array<float, 3> point = vorel::runtime::headIconPosition(player->position(), kPlayerHeight);
    const std::array<float, 3>& eye = refreshDrawnEye();
    const float distance =
        std::sqrt((point[0] - eye[0]) * (point[0] - eye[0]) + (point[1] - eye[1]) * (point[1] - eye[1]) +
                  (point[2] - eye[2]) * (point[2] - eye[2]));
    const std::uint8_t alpha = vorel::runtime::headIconAlphaByte(headIcon.alpha(), distance);
    // The alpha is a whole byte, so this skips exactly the value 0, before any projection or image
    // lookup.
    if (alpha < 1) return;
    const vorel::runtime::HeadIconProjection at =
        vorel::runtime::projectHeadIcon(point, eye, vorel::runtime::poseYaw(cameraRig->pose),
                                        vorel::runtime::posePitch(cameraRig->pose), cameraRig->verticalFieldOfView());
    if (!at.visible) return;
    const vorel::assets::Image& image = resources.image(kHeadIconImage);
    // The projected point is the icon's centre, so half the size is taken off each side: a centre
    // x of 200 and a width of 32 start at 184. An alpha byte of 51 becomes 0.2.
    top.drawScaled(image, {0, 0, image.width, image.height}, at.screenX - at.scaleX / 2, at.screenY - at.scaleY / 2,
                   at.scaleX, at.scaleY, {1, 1, 1, static_cast<float>(alpha) / 255.0f});
}

}  // namespace game_level
