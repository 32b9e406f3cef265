// Damage to boardable vehicles, their wrecks and returns: a lost heart shows on the HUD and
// may start smoke; the last one breaks the vehicle, whose body vanishes while up to four
// wheels fly off for two seconds; then it comes back, repaired, at the oldest of its seven
// latest good places.
#include "game/session/level_session.hpp"

#include "assets/printable_text.hpp"
#include "runtime/vehicles/vehicle_wheel_pose.hpp"

#include <algorithm>
#include <iostream>

namespace game_level {
namespace {

// Takes a vehicle from a lost heart through its wreck and back. The last heart makes
// applyVehicleDamage call breakVehicleNode, which stores the wheels' poses in the drive's wreck;
// from then on driveVehicles calls stepVehicleWreck for that row instead of driving it. Once the
// wreck is done, returnVehicle resets the record, the wreck and the body at the oldest place in
// the history. One row number indexes both vehicleDrives and boardingVehicles, while
// boardingRecordIndices leads from it to the record.
constexpr std::uint16_t kBrokenState = 6;
constexpr std::uint16_t kWreckedState = 7;
// Wheels with part index 0 to 3 fly off and stay drawn; wreckHides hides one with index 4 or more
// along with the body.
constexpr std::size_t kWreckPieces = 4;

}  // namespace

void LevelSession::applyVehicleDamage(std::size_t row, const vorel::runtime::DamageMessage& message, float speed) {
    vorel::runtime::VehicleRecord& record = vehicles->set().records[boardingRecordIndices[row]];
    const vorel::runtime::DamageOutcome outcome = vorel::runtime::vehicleDamage(record, message, true);
    // A message that costs no heart ends here, without effects, HUD change or log line. The record
    // is a reference, so the hearts read below are those left after the damage.
    if (!outcome.heartLost) return;
    vehicleDamageEffects(row, outcome);
    std::cout << "vehicle " << vorel::assets::printableText(record.name) << ": heart lost (type "
              << unsigned{message.kind} << ", " << speed
              << " m/s), " << unsigned{record.hearts} << " left" << (outcome.wrecked ? ", destroyed" : "") << '\n';
    if (hud) hud->setHearts(record.hearts, true);
    if (outcome.wrecked) breakVehicleNode(row);
}

void LevelSession::breakVehicleNode(std::uint64_t row) {
    if (row >= vehicleDrives.size()) return;
    VehicleDrive& drive = vehicleDrives[row];
    std::vector<std::size_t> pieces;
    for (std::size_t k = 0; k < vehicleParts.size(); ++k) {
        if (vehicleParts[k].first == drive.drawableIndex && vehiclePartIndex[k] < kWreckPieces) pieces.push_back(k);
    }
    std::vector<vorel::runtime::VehicleMatrix> wheels(pieces.size());
    for (const std::size_t k : pieces) {
        // Each wheel is stored under its own part index, not in the order found, because
        // stepVehicleWreck uses that index to find the matrix and velocity again: part 2 is
        // matrices[2]. The check keeps the write inside the vector.
        if (vehiclePartIndex[k] < wheels.size()) wheels[vehiclePartIndex[k]] = wheelWorldMatrix(k);
    }
    drive.wreck = vorel::runtime::breakVehicle(boardingVehicles[row].matrix, wheels, wreckRandom);
    // Cleared so that time spent stuck before the break does not count against the vehicle after
    // its return.
    drive.stuckTimer = {};
    vehicles->set().requestState(boardingRecordIndices[row], kBrokenState);
    vehicleBreakBurst(row);
    std::cout << "vehicle " << vorel::assets::printableText(boardingVehicles[row].name) << ": broken at update "
              << updates
              << " (no break sound; the wheels do not fade out; a wheel ray stands for the pieces' ground test)\n";
}

// True means the wreck still holds the vehicle and driveVehicles skips the row. False means it has
// just returned, and the same update goes on to treat it as a live vehicle.
bool LevelSession::stepVehicleWreck(std::size_t row, float dt) {
    VehicleDrive& drive = vehicleDrives[row];
    // Tested before the timer is stepped, so the call in which the time runs out still moves the
    // wheels and the return comes with the next call.
    if (drive.wreck.done) {
        returnVehicle(row);
        return false;
    }
    vorel::runtime::stepWreckTimer(drive.wreck, dt);
    const vorel::runtime::WheelRay ray = vehicleWheelRay();
    const vorel::runtime::WheelPieceGround ground =
        [&ray](const vorel::runtime::VehicleVec3& from,
               const vorel::runtime::VehicleVec3& to) -> std::optional<vorel::runtime::WheelPieceHit> {
        const auto hit = ray(from, to);
        if (!hit) return std::nullopt;
        return vorel::runtime::WheelPieceHit{hit->point, hit->normal};
    };
    for (std::size_t k = 0; k < vehicleParts.size(); ++k) {
        const std::uint64_t w = vehiclePartIndex[k];
        if (vehicleParts[k].first != drive.drawableIndex || w >= static_cast<std::uint64_t>(drive.wreck.count)) continue;
        if (vorel::runtime::wheelPieceMoving(drive.wreck.velocities[w])) {
            const std::array<float, 6>& bounds = vehiclePartBounds[k];
            // The largest of the last three bounds serves as the radius: 0.15, 0.4 and 0.4 give
            // 0.4.
            const float radius = std::max({bounds[3], bounds[4], bounds[5]});
            vorel::runtime::stepWheelPiece(drive.wreck.matrices[w], {bounds[0], bounds[1], bounds[2]}, radius,
                                           drive.wreck.velocities[w], ground, wreckRandom);
        }
        // Also done for a wheel at rest, which keeps its last matrix.
        scene->setTransform(vehicleParts[k].second, drive.wreck.matrices[w]);
    }
    return true;
}

void LevelSession::returnVehicle(std::size_t row) {
    VehicleDrive& drive = vehicleDrives[row];
    vorel::runtime::BoardingVehicle& vehicle = boardingVehicles[row];
    vorel::runtime::VehicleRecord& record = vehicles->set().records[boardingRecordIndices[row]];
    // Comes first, because the new body is built from the restored record and the HUD reads its
    // hearts.
    vorel::runtime::restoreVehicleRecord(record);
    drive.wreck = {};
    // Set before the body is built, which takes its position from elements 12 to 14 and its
    // heading from the vehicle.
    vehicle.matrix = drive.history.oldest;
    drive.body = vorel::runtime::vehicleRigidBody(record, {vehicle.matrix[12], vehicle.matrix[13], vehicle.matrix[14]},
                                                  vorel::runtime::vehicleHeading(vehicle), drive.bodyBox[0],
                                                  drive.bodyBox[1], drive.massScale);
    drive.awake = true;
    // Wheel states and floor tracking belong to the place of the wreck and would be wrong at the
    // return place.
    drive.wheels.clear();
    drive.floorTracker = {};
    scene->setTransform(propInstances[drive.drawableIndex], vehicle.matrix);
    poseVehicleWheels(row);
    const bool seated = playerSeated() && boarding->vehicle == row;
    if (seated) {
        if (hud) hud->setHearts(record.hearts, true);
        cameraSnap = true;
    }
    std::optional<std::uint8_t> driverState;
    if (const vorel::runtime::VehicleAiRecord* ai = runner.vehicleAi.find(vehicle.name)) driverState = ai->driver.state;
    if (vorel::runtime::vehicleReturnShowsTarget(seated, driverState)) showTargetHearts(vehicle.name);
    std::cout << "vehicle " << vorel::assets::printableText(vehicle.name) << ": back with " << unsigned{record.hearts}
              << " hearts at update "
              << updates << " (no fade-in; other vehicles are not pushed away; the body is rebuilt at the heading only)\n";
}

void LevelSession::recordVehicleReturnPlace(std::size_t row) {
    const vorel::runtime::VehicleRecord& record = vehicles->set().records[boardingRecordIndices[row]];
    // Keeps the places of a wreck out of the history, so a vehicle does not come back where it
    // broke.
    if (record.state == kBrokenState || record.state == kWreckedState) return;
    // The flag and the matrix were both written at the end of an earlier driveVehicles pass, so
    // they describe the same moment.
    if (vehicleDrives[row].returnPlaceGood) vehicleDrives[row].history.record(boardingVehicles[row].matrix);
}

bool LevelSession::wreckHides(std::uint64_t drawable, std::optional<std::uint64_t> wheel) const {
    for (const VehicleDrive& drive : vehicleDrives) {
        if (drive.drawableIndex != drawable || !drive.wreck.active) continue;
        // No wheel given means the body, which is hidden for as long as the wreck is active.
        return !wheel || *wheel >= kWreckPieces;
    }
    return false;
}

}  // namespace game_level
