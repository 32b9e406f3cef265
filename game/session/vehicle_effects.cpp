// What boardable vehicles show when they hit, break and burn: brick bursts of hard contacts,
// the debris burst of a break, damage smoke, and the hit flash tint of the body and wheels.
#include "game/session/level_session.hpp"

#include "assets/printable_text.hpp"
#include "runtime/props/prop_destroy_effects.hpp"

#include <iostream>

namespace game_level {
namespace {

// The functions here take a row, the index shared by boardingVehicles, vehicleDrives and
// boardingRecordIndices; the last of these leads on to the record in the vehicle set. The record
// gives colours and amounts, while the boarding vehicle gives the box and matrix that place an
// effect in the world. Bursts do nothing until the effects are loaded, and smoke needs a live
// particle system. Bursts and smoke serve one row per call, whereas the flash step walks every
// row.
constexpr std::int32_t kBrickBurstAmount = 6;
constexpr float kSmokeStopFade = 0.5f;

}  // namespace

// Unpacks the lowest byte first and ignores the top one: 0x00FF8000 gives {0, 0.502, 1}.
std::array<float, 3> vehicleFlashTint(std::uint32_t colour) {
    return {static_cast<float>(colour & 0xFFu) / 255.0f, static_cast<float>((colour >> 8) & 0xFFu) / 255.0f,
            static_cast<float>((colour >> 16) & 0xFFu) / 255.0f};
}

// A hard contact bursts bricks, as many of them super bricks as the impact is worth.
void LevelSession::vehicleBrickBurst(std::size_t row, const vorel::runtime::VehicleVec3& point,
                                     std::int32_t superBrickValue) {
    if (!effects.loaded) return;
    const vorel::runtime::VehicleRecord& record = vehicles->set().records[boardingRecordIndices[row]];
    vorel::runtime::DebrisBurst burst;
    burst.position = point;
    burst.amount = kBrickBurstAmount;
    burst.colour = record.debrisColour;
    burst.colour2 = record.debrisColour2;
    burst.ratio = 1.0f;
    burst.super = contactSuperBlock(row, superBrickValue);
    const vorel::runtime::DebrisLineQuery line = debrisLineStandIn();
    // The burst returns a brick count, which goes into the log line below.
    const int bricks = effects.debris.burst(burst, line, line);
    std::cout << "vehicle " << vorel::assets::printableText(record.name) << ": " << bricks
              << " super bricks in the brick burst\n";
}

void LevelSession::vehicleBreakBurst(std::size_t row) {
    if (!effects.loaded) return;
    const vorel::runtime::VehicleRecord& record = vehicles->set().records[boardingRecordIndices[row]];
    const vorel::runtime::BoardingVehicle& vehicle = boardingVehicles[row];
    vorel::runtime::PropDestroyEffects destroy;
    destroy.explosionParticle = -1;
    destroy.debrisAmount = record.debrisAmount;
    destroy.colour = record.debrisColour;
    destroy.colour2 = record.debrisColour2;
    destroy.ratio = record.debrisRatio;
    // Worked out from the box and the current matrix, so the debris appears where the vehicle
    // stands now.
    const vorel::runtime::DebrisVector position =
        vorel::runtime::propDebrisPosition(vehicle.boxCentre, vehicle.boxHalfSize, vehicle.matrix);
    const vorel::runtime::DebrisLineQuery line = debrisLineStandIn();
    effects.debris.burst(vorel::runtime::propDebrisBurst(destroy, position, std::nullopt), line, line);
}

void LevelSession::vehicleDamageEffects(std::size_t row, const vorel::runtime::DamageOutcome& outcome) {
    if (!particles || !particles->system) return;
    const vorel::runtime::BoardingVehicle& vehicle = boardingVehicles[row];
    // Code 0 starts no smoke. An outcome with both a code and a wreck starts it here and stops it
    // below, so the stop has to come last.
    if (outcome.code != 0) {
        const vorel::runtime::VehicleVec3 at =
            vorel::runtime::vehicleSmokePosition(vehicle.boxCentre, vehicle.boxHalfSize[2], vehicle.matrix);
        effects.startSmoke(row, *particles->system, outcome.code, at);
    }
    if (outcome.wrecked) effects.stopSmoke(row, *particles->system, kSmokeStopFade);
}

// The flash tints the body and its wheels while it runs; the white switch follows the record.
void LevelSession::stepVehicleFlashes() {
    vorel::runtime::VehicleSet& set = vehicles->set();
    for (std::size_t row = 0; row < boardingRecordIndices.size(); ++row) {
        vorel::runtime::VehicleRecord& record = set.records[boardingRecordIndices[row]];
        // The step is given the record itself, and flashStarted is read from it further down, so
        // step each row before touching its instances.
        const vorel::runtime::VehicleFlash flash = vorel::runtime::stepVehicleFlash(record);
        const std::uint64_t drawable = vehicleDrives[row].drawableIndex;
        // The body's instance comes first, then each part instance filed under the same drawable
        // index, so all of them get the same tint and switch.
        std::vector<std::uint64_t> instances{propInstances[drawable]};
        for (const auto& [index, instance] : vehicleParts) {
            if (index == drawable) instances.push_back(instance);
        }
        for (const std::uint64_t instance : instances) {
            if (flash.active) scene->setInstanceTint(instance, vehicleFlashTint(flash.colour));
            scene->setInstanceWhiteMaterials(instance, record.flashStarted);
        }
    }
}

}  // namespace game_level
