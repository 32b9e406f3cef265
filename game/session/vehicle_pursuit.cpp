// Script pursuit cars: boardable vehicles a script hands to an AI driver and sends along level
// paths for the player to chase. The driver's decisions are the traffic rules'; this feeds
// them each update, applies their inputs, placements, state changes and events, turns the
// pursued car's contacts into damage and speed loss, and keeps the target hearts (not drawn).
#include "game/session/level_session.hpp"

#include "assets/printable_text.hpp"
#include "runtime/script/vehicle_ai_natives.hpp"
#include "runtime/traffic/traffic_car_bodies.hpp"
#include "runtime/traffic/traffic_ground.hpp"

#include <cmath>
#include <iostream>

namespace game_level {
namespace {

// Runs a driver pass for one car and carries its results into the session. The pass works on a
// copy of the record's fields, which is written back before any placement or event is applied, so
// event damage lands on the updated record. Contacts come in separately through voreldCarImpact
// and change the same record and body. Both paths ignore a vehicle that has no AI record or whose
// driver is not active. The hearts display reads its numbers from that record when asked.
constexpr std::uint32_t kThrowEvent = 3;
constexpr std::uint32_t kPursuitEndedEvent = 1;
constexpr std::uint32_t kDestroyedEvent = 2;
constexpr std::uint8_t kTargetHeartsShown = 2;

float length(const vorel::runtime::VehicleVec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

}  // namespace

// Builds the same frame for both passes; postStep only picks which driver function runs. Inputs
// are returned from the first pass alone, and an empty result also means that no active driver
// holds this vehicle.
std::optional<vorel::runtime::BodyInputs> LevelSession::runScriptCar(std::size_t row, float dt, bool postStep) {
    const vorel::runtime::BoardingVehicle& vehicle = boardingVehicles[row];
    vorel::runtime::VehicleAiRecord* ai = runner.vehicleAi.mutableRecord(vehicle.name);
    if (ai == nullptr || (ai->driver.flags & vorel::runtime::kDriverActive) == 0) return std::nullopt;
    VehicleDrive& drive = vehicleDrives[row];
    vorel::runtime::VehicleRecord& record = vehicles->set().records[boardingRecordIndices[row]];
    const std::string name = vehicle.name;
    const vorel::runtime::TrafficGroundWorld ground = vorel::runtime::trafficGroundWorld(collision, [](unsigned) {});

    vorel::runtime::ScriptCarFrame frame;
    frame.pose = *scriptCarNodeMatrix(name);
    frame.halfWidth = vehicle.boxHalfSize[0];
    frame.halfHeight = vehicle.boxHalfSize[1];
    frame.halfLength = vehicle.boxHalfSize[2];
    // Half the box's diagonal: half sizes of 3, 4 and 12 give a reach of 13.
    frame.reach = length(vehicle.boxHalfSize);
    frame.dt = dt;
    frame.pursuerSpeed = record.topSpeed;
    // The length of the velocity, so it is zero or more whichever way the car moves.
    frame.forwardSpeed = length(drive.body.velocity);
    frame.stateCode = record.state;
    frame.inputFlag = static_cast<std::uint32_t>(drive.drivetrain.gear);
    frame.matchSpeed = playerSeated();
    frame.pursuitEndFlag = 1;
    frame.routes = aiRoutes ? &*aiRoutes : nullptr;
    // Holds ground by reference and the AI record by pointer, so the frame must not outlive this
    // call.
    frame.snapTarget = [ai, &ground] { vorel::runtime::snapTrafficTarget(ai->driver, ground); };
    frame.setListed = [this, name](bool on) { runner.setVorelMarkers(name, on); };
    // Copies the record's fields to the driver's side. They are copied back right after the run,
    // so a change made to those fields in the record in between would be lost.
    vorel::runtime::driverFieldsFromRecord(ai->vehicle, &record);

    const std::uint8_t stateBefore = ai->driver.state;
    const vorel::runtime::ScriptCarDriver driver = vorel::runtime::scriptCarDriver(*ai);
    const vorel::runtime::ScriptCarResult result = postStep
                                                       ? vorel::runtime::runScriptCarPostStep(driver, frame, pursuitRandom)
                                                       : vorel::runtime::runScriptCarDriver(driver, frame, pursuitRandom);
    vorel::runtime::recordFieldsFromDriver(&record, ai->vehicle);
    if (ai->driver.state != stateBefore) {
        std::cout << "vehicle " << vorel::assets::printableText(name) << ": driver state " << unsigned{ai->driver.state}
                  << " at update " << updates << '\n';
    }
    // The node has four columns of three values, while the matrix has four of four. Column 3, row
    // 1 lands at index 13, the y position; indices 3, 7 and 11 stay 0 and index 15 is set to 1.
    if (result.node) {
        std::array<float, 16> matrix{};
        for (std::size_t c = 0; c < 4; ++c) {
            for (std::size_t r = 0; r < 3; ++r) matrix[4 * c + r] = (*result.node)[c][r];
        }
        matrix[15] = 1;
        placeVehicleAt(row, matrix);
    }
    for (const vorel::runtime::TrafficStateEvent& event : result.events) {
        if (event.kind == kThrowEvent) {
            std::cout << "vehicle " << vorel::assets::printableText(name) << ": throw at " << event.point[0] << ' '
                      << event.point[1] << ' ' << event.point[2] << " at update " << updates << " (no throw objects)\n";
        } else if (event.kind == kPursuitEndedEvent) {
            ai->kinematic = 0;
            // This outcome only carries the script's number as a smoke code, so that the shared
            // effects function can start the smoke; a number of 0 starts none.
            vorel::runtime::DamageOutcome outcome;
            outcome.code = event.script.number;
            vehicleDamageEffects(row, outcome);
            std::cout << "vehicle " << vorel::assets::printableText(name) << ": vorel ended at update " << updates
                      << '\n';
            // The event is fired for this car by name, and a second time with an empty object name
            // when the script's flag is set.
            runner.fireObjectEvent(event.script.name, name);
            if (event.script.flag != 0) runner.fireObjectEvent(event.script.name, "");
        } else if (event.kind == kDestroyedEvent) {
            // The pursuit rule gets the damage first. If it reports the pursuit as ended, ordinary
            // damage and the break are skipped and the loop moves on to the next event.
            if (vorel::runtime::voreldCarDamage(ai->driver, record, event.damage).ended) continue;
            const vorel::runtime::DamageOutcome outcome = vorel::runtime::vehicleDamage(record, event.damage, false);
            std::cout << "vehicle " << vorel::assets::printableText(name) << ": destroyed by its driver at update "
                      << updates << '\n';
            if (outcome.wrecked) breakVehicleNode(row);
        }
    }
    // Placements and events above are applied in both passes; only the inputs are held back here.
    if (postStep) return std::nullopt;
    return ai->inputs;
}

// Passes a contact through the pursuit rule, then slows the car, and only then takes ordinary
// damage. Each stage can stop the ones after it.
void LevelSession::voreldCarImpact(std::size_t row, float speed, const vorel::runtime::ContactOther& other) {
    const std::string& name = boardingVehicles[row].name;
    vorel::runtime::VehicleAiRecord* ai = runner.vehicleAi.mutableRecord(name);
    if (ai == nullptr || (ai->driver.flags & vorel::runtime::kDriverActive) == 0) return;
    vorel::runtime::VehicleRecord& record = vehicles->set().records[boardingRecordIndices[row]];
    vorel::runtime::VoreldCarContact contact;
    contact.touching = other.vehicle ? 1 : 0;
    contact.excluded = other.harmless ? 1 : 0;
    contact.speed = speed;
    const std::optional<vorel::runtime::VoreldContactHit> hit = vorel::runtime::voreldCarContact(ai->driver, record, contact);
    // Without a hit the car keeps its speed and its record gets no ordinary damage.
    if (!hit) return;
    VehicleDrive& drive = vehicleDrives[row];
    // Scaled before the ended check, so a contact that ends the pursuit slows the car too. A scale
    // of 0.5 turns a velocity of (8, 0, 6) into (4, 0, 3), which halves the speed and keeps the
    // direction.
    for (float& v : drive.body.velocity) v *= hit->velocityScale;
    // An ended pursuit takes no ordinary damage; endedNow limits the log line to the contact that
    // brought the end.
    if (hit->outcome.ended) {
        if (hit->outcome.endedNow) {
            std::cout << "vehicle " << vorel::assets::printableText(name) << ": driver state 6 requested at update "
                      << updates << '\n';
        }
        return;
    }
    const vorel::runtime::DamageOutcome outcome = vorel::runtime::vehicleDamage(record, hit->message, false);
    // The damage has already been applied to the record at this point; smoke and the log line
    // follow only when it cost a heart.
    if (!outcome.heartLost) return;
    vehicleDamageEffects(row, outcome);
    std::cout << "vehicle " << vorel::assets::printableText(name) << ": heart lost (" << speed << " m/s), "
              << unsigned{record.hearts} << " left at update " << updates << '\n';
}

// Looks the vehicle up by exact name and hands its hearts and portrait to the display state. If no
// row matches, the source goes on with just the kind and name filled in.
void LevelSession::showTargetHearts(const std::string& vehicle) {
    vorel::runtime::TargetHeartsSource source;
    source.kind = kTargetHeartsShown;
    source.vehicleName = vehicle;
    for (std::size_t row = 0; row < boardingVehicles.size(); ++row) {
        if (boardingVehicles[row].name != vehicle) continue;
        const vorel::runtime::VehicleRecord& record = vehicles->set().records[boardingRecordIndices[row]];
        source.hearts = record.hearts;
        source.maxHearts = record.maxHearts;
        source.portrait = vehiclePortrait(record);
    }
    // Has to come before the log line, which prints the resulting display state and not the
    // source.
    vorel::runtime::setTargetHearts(targetHearts, source);
    std::cout << "target hearts " << vorel::assets::printableText(vehicle) << ": " << targetHearts.hearts << " of "
              << targetHearts.maxHearts << (targetHearts.visible ? " shown" : " off") << ", portrait "
              << vorel::assets::printableText(targetHearts.portraitPath)
              << " at update " << updates << " (the target hearts are not drawn)\n";
}

}  // namespace game_level
