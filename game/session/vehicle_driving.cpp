// Driving the boardable vehicles one update at a time: which vehicles get a live body, each
// one's drive command, all bodies stepped together in fixed 1/30 s steps, and the results
// written back (matrices, wheels, stuck timers, return places, the level collision of moved
// vehicles); the player's vehicle's impacts and the props the vehicles smash.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/printable_text.hpp"
#include "runtime/vehicles/vehicle_drive.hpp"
#include "runtime/vehicles/vehicle_wheel_pose.hpp"

#include <cmath>
#include <iostream>

namespace game_level {
namespace {

// Steps the live bodies of the boardable vehicles. driveVehicles walks the rows, moves wrecks,
// decides which vehicles take part, builds missing bodies and collects an entry for each; the
// entries are then stepped together, and the results go back to matrices, wheels and timers. The
// lists it fills are parallel, but their index is not the row: stepped[j] gives the row of entry
// j. Contacts come back during the step through callbacks, which for the player's vehicle lead to
// vehicleImpact and from there to damage.
constexpr std::uint16_t kStateDriven = 5;
constexpr std::uint16_t kStuckState = 8;
constexpr float kStuckMovement = 1.0f;
// A script car's body weighs this many times its record's mass, so a pursuer hardly moves it.
constexpr float kScriptCarMassScale = 6.0f;

}  // namespace

// The rays of wheels, wheel pieces and debris skip every boardable vehicle: they move, and
// must not catch what lies on them.
vorel::runtime::WheelRay LevelSession::vehicleWheelRay() const {
    const vorel::runtime::DebrisLineQuery line = game_effects::debrisLineQuery(collision, boardableVehicleNames());
    // The query is captured by value, because the returned ray outlives this function's local.
    return [line](const vorel::runtime::VehicleVec3& from,
                  const vorel::runtime::VehicleVec3& to) -> std::optional<vorel::runtime::WheelHit> {
        const auto hit = line(from, to);
        if (!hit) return std::nullopt;
        return vorel::runtime::WheelHit{hit->point, hit->normal};
    };
}

void LevelSession::driveVehicles(float dt) {
    vorel::runtime::VehicleSet& set = vehicles->set();
    std::optional<std::size_t> boardingRow;
    bool seated = false;
    if (boarding && (boarding->phase == vorel::runtime::BoardingPhase::Seated ||
                     boarding->phase == vorel::runtime::BoardingPhase::JumpingIn)) {
        // The row is known from the jump in on, and already picks the mass scale then, but the
        // vehicle counts as driven only once the player is seated.
        boardingRow = boarding->vehicle;
        seated = boarding->phase == vorel::runtime::BoardingPhase::Seated;
    }
    // No control lock takes the controls here; an object in the hand does.
    vorel::runtime::DriveInput driveInput;
    // A negative carried index means empty hands. Otherwise driveInput keeps its default, and the
    // vehicle is still stepped.
    if (carry.carried < 0) {
        vorel::runtime::DriveControls controls;
        controls.steer = pad.slot(vorel::runtime::kPadStickX).value;
        controls.steerLeft = pad.slots[vorel::runtime::kSlotLeft].value;
        controls.steerRight = pad.slots[vorel::runtime::kSlotRight].value;
        controls.accelerate = pad.slots[vorel::runtime::kSlotA].value;
        controls.brake = pad.slots[vorel::runtime::kSlotB].value;
        driveInput = vorel::runtime::readDriveInput(controls);
    }
    // Worked out once, from dt and the remainder kept between updates, and used for the traffic
    // bodies and the vehicles alike, so both advance by the same time.
    const int steps = vorel::runtime::vehicleWorldSteps(vehiclePhysicsRemainder, dt);
    stepTrafficCarBodies(steps);
    const std::optional<vorel::runtime::FloorMesh> floor = vorel::runtime::floorMeshOf(collision);

    const std::size_t rows = boardingVehicles.size();
    std::vector<vorel::runtime::VehicleWorldBody> bodies;
    std::vector<vorel::runtime::VehicleRecord> recordCopies;
    std::vector<vorel::runtime::VehicleFloor> floors;
    std::vector<bool> floorUsed;
    std::vector<std::size_t> stepped;
    // A row adds at most one entry to each list, so after these reserves the loop causes no
    // reallocation.
    bodies.reserve(rows);
    recordCopies.reserve(rows);
    floors.reserve(rows);
    floorUsed.reserve(rows);
    stepped.reserve(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        VehicleDrive& drive = vehicleDrives[row];
        const vorel::runtime::BoardingVehicle& vehicle = boardingVehicles[row];
        vorel::runtime::VehicleRecord& record = set.records[boardingRecordIndices[row]];
        // A vehicle that returns in this very update gives false here and goes on below with its
        // new body.
        if (drive.wreck.active && stepVehicleWreck(row, dt)) continue;
        bool driven = seated && boardingRow == row;
        if (driven) {
            // Done before anything moves the vehicle, while the matrix still matches the
            // returnPlaceGood found in the last write-back.
            recordVehicleReturnPlace(row);
            if (record.state == kStateDriven) {
                if (drive.bodyBuilt) {
                    if (const auto message = vorel::runtime::stuckDestroyMessage(drive.stuckTimer, record.forcedStop)) {
                        applyVehicleDamage(row, *message, 0);
                        // The damage may have taken the last heart. The vehicle is then a wreck
                        // and must not enter the step.
                        if (drive.wreck.active) continue;
                    }
                }
            } else {
                // A seated player does not drive in any state but kStateDriven: the pad input is
                // withheld and the body is not marked as the player's.
                driven = false;
            }
        }
        const vorel::runtime::VehicleAiRecord* ai = runner.vehicleAi.find(vehicle.name);
        const bool aiActive = ai != nullptr && (ai->driver.flags & vorel::runtime::kDriverActive) != 0;
        // A kinematic AI vehicle is no script car, so it gets neither the heavier mass nor a body
        // on that ground. If it has a body, its impacts still go to voreldCarImpact, which asks
        // only for aiActive.
        const bool scriptCar = aiActive && ai->kinematic == 0;
        // A row standing for a traffic car: the vehicle world takes the car over while its
        // traffic body is dynamic, or while the player or a script drives it; otherwise the
        // traffic moves it and it has no body here.
        const std::optional<std::size_t> trafficSlot = trafficCarOf(row);
        bool takeover = false;
        if (trafficSlot) {
            takeover = trafficBodyDynamic(*trafficSlot);
            if (!takeover && !driven && !scriptCar) {
                // Forgetting the body makes a later takeover build a new one from the matrix
                // current by then. Clearing movedByContact also stops
                // suppressDrivenVehicleCollision from switching off the car's level collision.
                drive.bodyBuilt = false;
                drive.awake = false;
                drive.posedAsleep = false;
                drive.movedByContact = false;
                continue;
            }
            takeover = true;
        }
        const bool disabled = objectState.isDisabled(vehicle.name);
        // A body already built counts as a reason to keep it, so a vehicle the player has left
        // goes on being stepped. The record and the disabled state are also weighed here.
        if (!vorel::runtime::vehicleHasDynamicBody(record, driven || drive.bodyBuilt || scriptCar || takeover,
                                                   disabled)) {
            continue;
        }
        // The script car's scale comes first, even for the vehicle the player is boarding.
        const float scale =
            scriptCar ? kScriptCarMassScale : vorel::runtime::vehicleMassScale(boardingRow == row);
        if (!drive.bodyBuilt) {
            drive.bodyBuilt = true;
            drive.awake = true;
            const auto boxes =
                vorel::runtime::vehicleShapeBoxes(record, vehicle.boxCentre.data(), vehicle.boxHalfSize.data());
            // The first two boxes shape the body and its mass; the last two are used for contacts.
            drive.bodyBox = {boxes[0], boxes[1]};
            drive.contactBox = {boxes[2], boxes[3]};
            drive.massScale = scale;
            drive.body = vorel::runtime::vehicleRigidBody(
                record, {vehicle.matrix[12], vehicle.matrix[13], vehicle.matrix[14]},
                vorel::runtime::vehicleHeading(vehicle), drive.bodyBox[0], drive.bodyBox[1], scale);
            // A car taken over from the traffic keeps its speed; without this line the new body
            // would not get the velocity of its traffic body.
            if (takeover) drive.body.velocity = trafficBodies.bodies.at(*trafficSlot).velocity;
            drive.drivetrain = vorel::runtime::vehicleDrivetrain(record);
            drive.boxContacts =
                vorel::runtime::vehicleBoxContacts(drive.contactBox[0], drive.contactBox[1], &vehicleBoxes);
            std::cout << "vehicle " << vorel::assets::printableText(vehicle.name) << ": Bullet body, mass scale "
                      << scale << " at update " << updates << '\n';
        } else if (scale != drive.massScale) {
            // The scale can change when the player gets in or out or a script takes the car. The
            // live body is adjusted instead of rebuilt, so the drive's wheel states and floor
            // tracker stay in use.
            drive.massScale = scale;
            vorel::runtime::setVehicleMassScale(drive.body, record, drive.bodyBox[0], drive.bodyBox[1], scale);
        }
        // A speed limit is a single request: it is applied once and its flag cleared. It comes
        // before the drive command, which reads the forward speed.
        if (record.speedLimited) {
            vorel::runtime::limitForwardSpeed(drive.body, record.speedLimit);
            record.speedLimited = false;
        }
        // A vehicle that is not driven gets an empty input, but its state and forced stop still
        // shape the command.
        const vorel::runtime::DriveCommand command = vorel::runtime::commandForState(
            record.state, driven ? driveInput : vorel::runtime::DriveInput{}, record.forcedStop,
            vorel::runtime::forwardSpeed(drive.body));
        // The step works on a copy scaled to the body's mass, so the set's own record keeps its
        // unscaled values.
        recordCopies.push_back(vorel::runtime::vehicleRecordAtMassScale(record, scale));
        // An entry is added even when the level has no floor mesh, which keeps the index equal to
        // that of bodies.
        floors.emplace_back();
        floorUsed.push_back(floor.has_value());
        if (floor) {
            vorel::runtime::VehicleFloor& context = floors.back();
            context.mesh = *floor;
            // The tracker goes in as a copy and is copied back after the step; without the copy
            // back, each update would start from the old tracking.
            context.tracker = drive.floorTracker;
            context.collision = vorel::runtime::vehicleCollisionBody(recordCopies.back(), drive.contactBox[0],
                                                                     drive.contactBox[1], scale);
            context.boxContacts = &drive.boxContacts;
        }
        vorel::runtime::VehicleWorldBody body;
        body.id = row;
        body.body = &drive.body;
        body.drivetrain = &drive.drivetrain;
        body.awake = &drive.awake;
        body.inputs = vorel::runtime::bodyInputs(command);
        body.reducedContactSpin = driven;
        // The last writer wins: first the command from above, then the script car's inputs, then
        // the traffic's. A taken-over car therefore runs on the traffic inputs even if a script
        // gave some.
        if (const std::optional<vorel::runtime::BodyInputs> inputs = runScriptCar(row, dt, false)) {
            body.inputs = *inputs;
            body.reducedContactSpin = inputs->driven;
        }
        if (takeover) {
            body.inputs = trafficBodyInputs.at(*trafficSlot);
            body.reducedContactSpin = body.inputs.driven;
        }
        body.wrecked = record.wrecked;
        body.isPlayer = driven;
        // The first match decides who hears of contacts: the player's vehicle, then an active AI
        // driver, then the traffic. Other vehicles get no callback. The row or slot is captured by
        // value, since the loop variables are gone when the step calls back.
        if (driven) {
            body.onImpact = [this, row](float speed, const vorel::runtime::ContactOther& other,
                                        const vorel::runtime::VehicleVec3& point) {
                vehicleImpact(row, speed, other, point);
            };
        } else if (aiActive) {
            body.onImpact = [this, row](float speed, const vorel::runtime::ContactOther& other,
                                        const vorel::runtime::VehicleVec3&) { voreldCarImpact(row, speed, other); };
        } else if (takeover) {
            body.onImpact = [this, slot = *trafficSlot](float, const vorel::runtime::ContactOther& other,
                                                        const vorel::runtime::VehicleVec3&) {
                trafficCarContact(slot, other);
            };
        }
        // Ticks the set's record, not the copy made above, which is lost at the end of this call.
        vorel::runtime::tickVehicleDamage(record, dt);
        body.wheelStates = &drive.wheels;
        bodies.push_back(std::move(body));
        stepped.push_back(row);
    }
    // The record copies and floors are complete: the bodies may point into them now.
    for (std::size_t j = 0; j < bodies.size(); ++j) {
        bodies[j].record = &recordCopies[j];
        bodies[j].floor = floorUsed[j] ? &floors[j] : nullptr;
    }
    // Runs before the step, with the matrix of the last write-back, so a smashed prop is dealt
    // with before the bodies move on.
    for (const std::size_t row : stepped) smashProps(row);
    addTrafficContactBodies(bodies);
    vorel::runtime::stepVehicleBodies(bodies, vehiclePairs, vehicleWheelRay(), steps);

    // Counts by stepped, not by bodies, because the traffic's contact bodies have no row here.
    for (std::size_t j = 0; j < stepped.size(); ++j) {
        const std::size_t row = stepped[j];
        VehicleDrive& drive = vehicleDrives[row];
        // An impact during the step may have broken the vehicle. Its transforms belong to the
        // wreck now, and writing a pose would overwrite them.
        if (drive.wreck.active) continue;
        vorel::runtime::BoardingVehicle& vehicle = boardingVehicles[row];
        vorel::runtime::VehicleRecord& record = set.records[boardingRecordIndices[row]];
        if (floorUsed[j]) drive.floorTracker = floors[j].tracker;
        // The stuck check of a vehicle pushed off its place is kept as the game has it: fed the
        // movement 1.0, above the threshold under which it counts, it never fires.
        if (drive.movedByContact && trafficCarOf(row) == std::nullopt &&
            vorel::runtime::updateStuckTimer(record.stuckTimer, kStuckMovement, false,
                                             std::fabs(vorel::runtime::forwardSpeed(drive.body)), dt)) {
            set.requestState(boardingRecordIndices[row], kStuckState);
        }
        if (bodies[j].isPlayer && drive.awake) {
            // Ticks once for each fixed step, so the timer follows physics time: two steps add two
            // thirtieths of a second, none adds nothing. Each tick sees the speed reached after
            // the last step.
            for (int k = 0; k < steps; ++k) {
                vorel::runtime::stepDrivenStuckTimer(drive.stuckTimer, vorel::runtime::forwardSpeed(drive.body),
                                                     bodies[j].inputs.throttle, bodies[j].inputs.brake,
                                                     drive.body.angularVelocity[1], vorel::runtime::kVehicleStep);
            }
        }
        // Decides whether the body's place is written back. A new body starts awake and is posed
        // while it settles, then once more when it falls asleep, which sets posedAsleep; after
        // that it is left alone. If it wakes again, something must have touched it, so
        // movedByContact is set and logged once. A driven vehicle is always posed and counts as
        // moved.
        bool pose = false;
        if (seated && boardingRow == row && record.state == kStateDriven) {
            drive.movedByContact = true;
            if (!drive.awake) drive.posedAsleep = true;
            pose = true;
        } else if (drive.awake) {
            if (drive.posedAsleep && !drive.movedByContact) {
                std::cout << "vehicle " << vorel::assets::printableText(vehicle.name)
                          << ": moved by a contact at update " << updates << '\n';
                drive.movedByContact = true;
            }
            pose = true;
        } else if (!drive.posedAsleep) {
            drive.posedAsleep = true;
            pose = true;
        }
        if (!pose) continue;
        vehicle.matrix = vorel::runtime::vehicleNodeMatrix(drive.body, record.centreOfMass);
        std::uint32_t grounded = 0;
        // The wheels touching the ground are counted against the record's number, together with
        // element 5 of the matrix (1 when upright, 0 on its side) and the vertical speed.
        // recordVehicleReturnPlace reads the answer at the start of a later update.
        for (const vorel::runtime::WheelState& wheel : drive.wheels) grounded += wheel.onGround ? 1 : 0;
        drive.returnPlaceGood = vorel::runtime::vehicleReturnPlaceGood(grounded, record.numWheels, vehicle.matrix[5],
                                                                      drive.body.velocity[1], record.wrecked);
        scene->setTransform(propInstances[drive.drawableIndex], vehicle.matrix);
        poseVehicleWheels(row);
    }
    // The second call for these rows, made after the new matrices are in place; the first one,
    // before the step, supplied the inputs.
    for (const std::size_t row : stepped) runScriptCar(row, dt, true);
    suppressDrivenVehicleCollision();
}

// Switches off the level collision of vehicles that have left their place, so that nothing
// collides with the spot where they stood. Entries are found by owner name and never switched on
// here. scriptStep repeats the call, because applying the object state may undo it.
void LevelSession::suppressDrivenVehicleCollision() {
    for (std::size_t row = 0; row < vehicleDrives.size(); ++row) {
        if (!vehicleDrives[row].movedByContact) continue;
        for (vorel::runtime::CollisionWorld::Entry& entry : collision.entries) {
            if (entry.owner == boardingVehicles[row].name) entry.enabled = false;
        }
    }
}

void LevelSession::vehicleImpact(std::size_t row, float speed, const vorel::runtime::ContactOther& other,
                                 const vorel::runtime::VehicleVec3& point) {
    vorel::runtime::VehicleRecord& record = vehicles->set().records[boardingRecordIndices[row]];
    // The reply can hold a burst, a damage message, both or neither, and the two are handled
    // independently.
    const vorel::runtime::ContactReply reply = vorel::runtime::vehicleContactReply(record, speed, other);
    if (reply.impact) {
        std::cout << "vehicle " << vorel::assets::printableText(boardingVehicles[row].name) << ": contact at " << speed
                  << " m/s, brick burst (super brick value " << reply.impactLevel << ") at update " << updates << '\n';
        vehicleBrickBurst(row, point, reply.impactLevel);
    }
    // May break the vehicle while the bodies are still being stepped, which is why driveVehicles
    // tests for an active wreck before writing results back.
    if (reply.message) applyVehicleDamage(row, *reply.message, speed);
}

void LevelSession::smashProps(std::size_t row) {
    const VehicleDrive& drive = vehicleDrives[row];
    const vorel::runtime::BoardingVehicle& vehicle = boardingVehicles[row];
    vorel::runtime::SmashingVehicle smashing;
    smashing.matrix = vehicle.matrix;
    smashing.coarseBox = {{drive.modelBounds[0], drive.modelBounds[1], drive.modelBounds[2]},
                          {drive.modelBounds[3], drive.modelBounds[4], drive.modelBounds[5]}};
    smashing.fineBox = {vehicle.boxCentre, vehicle.boxHalfSize};
    smashing.velocity = drive.body.velocity;
    // Set for each vehicle in the step, whether or not anyone is at the wheel.
    smashing.driving = true;
    for (const vorel::runtime::SmashedProp& prop : propSmasher.smash(smashing, objectState)) {
        // The line names the prop as the level writes it; the runner knows its entities by
        // their lower-cased names.
        std::cout << "prop " << vorel::assets::printableText(prop.name) << ": smashed by "
                  << vorel::assets::printableText(vehicle.name) << " at update " << updates << '\n';
        runner.destroyEntity(vorel::assets::lowerAscii(prop.name));
    }
}

}  // namespace game_level
