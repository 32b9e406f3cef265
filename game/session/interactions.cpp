// Build-its, carrying, use spots and the scanner: the level's sets, loaded with the world
// objects, and the interaction steps that run while the player is present.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/printable_text.hpp"
#include "runtime/player/angles.hpp"

#include <cmath>
#include <iostream>

namespace game_level {

namespace {

// The build-its' sound calls carry this owner plus the build-it's index.
constexpr std::uint16_t kBuilditSoundOwner = 16384;

bool aPressed(const vorel::runtime::PadDevice& pad) { return pad.slot(vorel::runtime::kPadA).pressEdge > 0; }
bool aHeld(const vorel::runtime::PadDevice& pad) { return pad.slot(vorel::runtime::kPadA).value > 0; }

}  // namespace

void LevelSession::loadBuildits() {
    buildits.load(archive, level, classLookup);
    std::cout << "build-its: " << buildits.objects.size() << "\n";
}

void LevelSession::loadCarry() {
    carry.load(archive, level, classLookup);
    // The carry phases keep their default timings unless the player rig hands over its
    // pick-up and put-down clips.
    if (player) applyCarryClipTimings();
    std::cout << "carry objects: " << carry.objects.size() << ", carry targets: " << carry.targets.size() << "\n";
}

void LevelSession::loadInteractionSets() {
    loadDetective(archive);
    loadHandItems(archive);
    useSpots.load(level, classLookup);
    loadUseMarkers(archive);
    loadSwitches(archive);
    for (const std::string& line : scanner.load(archive, level, classLookup)) {
        std::cout << vorel::assets::printableText(line) << '\n';
    }
    std::cout << "scanner zones: " << scanner.zones.size() << ", scannable objects: " << scanner.targets.size()
              << "\n";
}

bool LevelSession::playerFree() const {
    return carry.carryingMode() == 0 && carry.phase == 0 && !builditPlayer.building && !buildits.use.inZone;
}

// Phase 4. Each step may move or hold the player, so each reads the player where it stands
// now, and "free" is asked afresh.
void LevelSession::updateInteractions(float dt, const vorel::runtime::PadState& input) {
    if (!player) return;
    for (const vorel::runtime::SoundCall& call : updateBuildits(player->position().data())) playSoundCall(call);
    updateSuperBuildits(player->position().data(), dt);
    updateFastTravel(dt, input);
    updateCarry(player->position().data());
    updateDetective(dt, playerFree(), [this](const vorel::runtime::SoundCall& call) { playSoundCall(call); });
}

// Phase 5.
void LevelSession::useSpotsStep(const vorel::runtime::PadState& input, float dt) {
    if (!player) return;
    updateUseSpots(playerFree());
    useSwitches(playerFree());
    updateUseMarkers(dt);
    updateScanner(input);
    updateSuperBricks(dt);
}

std::vector<vorel::runtime::SoundCall> LevelSession::updateBuildits(const float* position) {
    // Carrying, or picking up or putting down, keeps the hands busy for building.
    const bool carrying = carry.carryingMode() != 0 || carry.phase != 0;
    const std::vector<vorel::runtime::BuilditAction> actions =
        buildits.update(objectState, position, aHeld(pad), carrying);
    vorel::runtime::applyBuilditActions(buildits, actions, objectState, runner);
    for (const vorel::runtime::BuilditAction& action : actions) {
        if (action.kind != 3 || action.index >= buildits.objects.size()) continue;
        const vorel::runtime::BuilditObject& finished = buildits.objects[action.index];
        if (const auto mode = dropStuds(vorel::runtime::builditFinishStuds(finished))) {
            std::cout << "buildit " << vorel::assets::printableText(finished.name) << ": stud drop mode "
                      << static_cast<int>(*mode) << '\n';
        }
    }
    const bool allowed = !runnerHoldsPlayer() && !runner.director.active && !runner.cutscenes.playing && !carrying &&
                         player->vertical.mode == vorel::runtime::kGroundMode;
    builditPlayer.update(buildits.use, aPressed(pad), aHeld(pad), allowed);
    return vorel::runtime::builditSounds(buildits, actions, kBuilditSoundOwner);
}

void LevelSession::updateCarry(const float* position) {
    vorel::runtime::CarryInput input;
    input.position = {position[0], position[1], position[2]};
    const float heading = vorel::runtime::headingRadians(static_cast<std::int16_t>(player->locomotion.heading));
    input.facing = {std::sin(heading), 0.0f, std::cos(heading)};
    input.usePressed = aPressed(pad);
    input.canUse = !runnerHoldsPlayer() && !runner.director.active && !runner.cutscenes.playing;
    if (carry.carried >= 0 && static_cast<std::size_t>(carry.carried) < carry.objects.size()) {
        const vorel::runtime::CarryObject& object = carry.objects[static_cast<std::size_t>(carry.carried)];
        for (const vorel::assets::Placement& placement : placedProps) {
            if (!object.carried || vorel::assets::lowerAscii(placement.name) != object.name) continue;
            const std::optional<std::array<float, 16>> hand = heldObjectWorld(placement, object.small);
            if (!hand) continue;
            const std::array<float, 16>& m = *hand;
            input.handValid = true;
            input.hand = {m[12], m[13], m[14]};
            input.heading = std::atan2(m[8], m[10]) * 57.29578f;
            // Where the object would land if let go: ground within 3 units below the hand.
            vorel::runtime::GroundProbe probe;
            probe.position = {m[12], m[13], m[14]};
            probe.dirZ = 1.0f;
            probe.fixedDrop = 3.0f;
            probe.useFixedDrop = true;
            if (const std::optional<float> ground =
                    vorel::runtime::groundHeight(collision, probe, vorel::runtime::kPlayerGroundBox)) {
                input.groundValid = true;
                input.groundHeight = *ground;
            }
        }
    }
    const std::vector<vorel::runtime::CarryAction> actions = carry.update(objectState, input);
    vorel::runtime::applyCarryActions(carry, actions, objectState, runner);
    updateCarryArrows(actions, input.canUse, position);
    float point[3] = {};
    if (carry.turnTarget(point)) {
        if (const std::optional<std::uint16_t> towards = headingTowards(point)) {
            player->locomotion.targetHeading = static_cast<std::int16_t>(*towards);
        }
    }
    drawCarriedObjects();
}

// A held object sits in the player's hand; any other carriable stands at its placement moved
// to where it is now, turned by its own yaw once it was set down.
void LevelSession::drawCarriedObjects() {
    for (const vorel::runtime::CarryObject& object : carry.objects) {
        for (std::size_t i = 0; i < placedProps.size() && i < propInstances.size(); ++i) {
            const vorel::assets::Placement& placement = placedProps[i];
            if (vorel::assets::lowerAscii(placement.name) != object.name) continue;
            if (object.carried) {
                if (const std::optional<std::array<float, 16>> hand = heldObjectWorld(placement, object.small)) {
                    scene->setTransform(propInstances[i], *hand);
                    continue;
                }
            }
            vorel::assets::Placement moved = placement;
            moved.position = object.position;
            if (object.placed) moved.rotation = {0.0f, object.heading, 0.0f};
            scene->setTransform(propInstances[i], vorel::assets::placementMatrix(moved));
        }
    }
}

}  // namespace game_level
