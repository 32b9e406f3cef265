// The traffic cars' bodies in the session: one body per car slot from its vehicle's record,
// stepped in the vehicle-physics step before the boardable vehicles, the wheels of kinematic
// cars posed, the drivers' copies of the vehicle records, the body the drivers ask about,
// and the traffic cars a player's vehicle meets in the vehicle world, whose contacts reach
// the car's driver.
#include "game/session/level_session.hpp"

#include "assets/printable_text.hpp"
#include "runtime/traffic/traffic_car_bodies.hpp"
#include "runtime/vehicles/vehicle_box_contact.hpp"
#include "runtime/vehicles/vehicle_wheel_pose.hpp"
#include "runtime/world/room_layers.hpp"

#include <cmath>
#include <iostream>

namespace game_level {
namespace {

// Goes into the bodies at load and again into a flagged hit that turns a car dynamic at once, so
// both paths give a body the same gravity.
constexpr float kTrafficGravity = -39.0f;
// Length of one physics step in seconds. trafficClock counts an update as the same thirtieth.
constexpr float kTrafficStep = 1.0f / 30.0f;

float length(const std::array<float, 3>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Picks the cars whose wheels are posed after the step: the kinematic flag must be set and the
// out-of-world flag clear.
bool kinematicInWorld(const vorel::runtime::TrafficBodyState& body) {
    return (body.motionFlags & vorel::runtime::kTrafficBodyKinematicKind) != 0 &&
           (body.motionFlags & vorel::runtime::kTrafficBodyOutOfWorld) == 0;
}

}  // namespace

// Builds the body list with one entry for each car slot, so a slot number indexes the cars,
// trafficVehicle and trafficBodies alike. The boarding vehicles and their record indices must be
// filled in before this runs.
void LevelSession::loadTrafficBodies() {
    const std::size_t cars = traffic.system.cars.size();
    std::vector<vorel::runtime::TrafficCarBodies::Car> bodies(cars);
    for (std::size_t slot = 0; slot < cars; ++slot) {
        const std::optional<std::size_t> row = trafficVehicle[slot];
        // A slot without a vehicle keeps its default entry with no wheels. Dropping it would shift
        // the bodies of the slots behind it.
        if (!row) continue;
        // Two lookups lead to the record: the slot gives a row of boardingVehicles, and
        // boardingRecordIndices turns that row into an index in the record set.
        const vorel::runtime::VehicleRecord& record = vehicles->set().records[boardingRecordIndices[*row]];
        bodies[slot].centreOffset = record.centreOfMass;
        for (const vorel::runtime::VehicleWheel& wheel : record.wheels) {
            vorel::runtime::TrafficBodyWheel entry;
            entry.radius = wheel.suspension.radius;
            entry.side = wheel.suspension.attach[0];
            entry.heightA = wheel.suspension.attach[1];
            bodies[slot].wheels.push_back(entry);
        }
    }
    // Reads the vehicle's matrix at the time of the call, not a copy from load, so the pose
    // follows wherever the vehicle has been moved since.
    trafficBodyWorld.nodePose = [this](std::uint64_t slot) -> vorel::runtime::AiPose {
        const std::optional<std::size_t> row = trafficVehicle.at(slot);
        if (!row) return {};
        return game_traffic::matrixPose(boardingVehicles[*row].matrix);
    };
    // Nothing hands a knocked car drive inputs: it coasts.
    trafficBodyWorld.inputCopy = [](std::uint64_t) {};
    std::vector<vorel::runtime::AiPose> starts;
    starts.reserve(cars);
    // The start poses come through the nodePose hook, so the hook has to be set before this loop.
    for (std::size_t slot = 0; slot < cars; ++slot) starts.push_back(trafficBodyWorld.nodePose(slot));
    trafficBodies.load(bodies, starts, kTrafficGravity);
}

// Resets what the contact step keeps per car and builds the reverse lookup from vehicle row to
// slot. It runs after boardingVehicles is filled, because that list sets the size of the lookup.
void LevelSession::loadTrafficContact() {
    const std::size_t cars = traffic.system.cars.size();
    trafficContacts = std::vector<game_traffic::ContactBody>(cars);
    vorel::runtime::BodyInputs coasting;
    coasting.driven = true;
    trafficBodyInputs.assign(cars, coasting);
    trafficSlotOfRow.assign(boardingVehicles.size(), std::nullopt);
    for (std::size_t slot = 0; slot < cars; ++slot) {
        // Inverts trafficVehicle: if slot 2 holds row 5, entry 5 becomes 2. Rows that are no
        // traffic car stay empty.
        if (trafficVehicle[slot]) trafficSlotOfRow[*trafficVehicle[slot]] = slot;
    }
}

// Rebuilds the floor from the collision world at each call. The mesh is kept in a member so that
// the returned pointer outlives the call; the next call replaces what it points at. Null means the
// collision gives no floor mesh.
const vorel::runtime::FloorMesh* LevelSession::trafficBodyFloor() {
    trafficFloor = vorel::runtime::floorMeshOf(collision);
    return trafficFloor ? &*trafficFloor : nullptr;
}

// Seconds counted in updates rather than read from a real clock: 90 updates give 3.0.
float LevelSession::trafficClock() const { return static_cast<float>(updates) * (1.0f / 30.0f); }

// A row past the end of the lookup counts as no traffic car, which also covers calls made before
// loadTrafficContact has sized it.
std::optional<std::size_t> LevelSession::trafficCarOf(std::size_t row) const {
    return row < trafficSlotOfRow.size() ? trafficSlotOfRow[row] : std::nullopt;
}

// Dynamic needs three things from two flag words: neither kinematic nor out of the world in
// motionFlags, and the in-world bit set in worldFlags.
bool LevelSession::trafficBodyDynamic(std::size_t slot) const {
    const vorel::runtime::TrafficBodyState& body = trafficBodies.bodies.at(slot);
    if ((body.motionFlags & (vorel::runtime::kTrafficBodyKinematicKind | vorel::runtime::kTrafficBodyOutOfWorld)) != 0) {
        return false;
    }
    return (body.worldFlags & vorel::runtime::kTrafficBodyInWorld) != 0;
}

// The order matters: the floor is refreshed, bodies join or leave the world, the pre-step work
// runs, the bodies are stepped, and the wheels are posed last from the result. With zero steps all
// but the stepping still happens.
void LevelSession::stepTrafficCarBodies(int steps) {
    if (trafficBodies.bodies.empty()) return;
    static const vorel::runtime::RoomLayers layers = vorel::runtime::startupRoomLayers();
    trafficBodyWorld.floor = trafficBodyFloor();
    for (std::size_t slot = 0; slot < trafficVehicle.size(); ++slot) {
        const std::optional<std::size_t> row = trafficVehicle[slot];
        if (!row) continue;
        vorel::runtime::UpdateListEntity entity;
        entity.disabled = objectState.isDisabled(boardingVehicles[*row].name);
        const bool belongs = vorel::runtime::entityBelongsOnUpdateList(entity, 0, layers);
        vorel::runtime::TrafficBodyState& body = trafficBodies.bodies.at(slot);
        // Acts only when the wanted state differs from the body's in-world bit, so the flag change
        // and the log line come once per switch and not at every update.
        if (belongs == ((body.worldFlags & vorel::runtime::kTrafficBodyInWorld) != 0)) continue;
        vorel::runtime::setTrafficBodyInWorld(body, belongs);
        std::cout << "traffic car " << vorel::assets::printableText(traffic.logName(slot)) << ": body "
                  << (belongs ? "joins" : "leaves") << " the physics world at update " << updates << '\n';
    }
    trafficBodies.beforeWorldStep(trafficBodyWorld, [this](std::uint64_t slot) {
        const std::optional<std::size_t> row = trafficVehicle.at(slot);
        // A slot with no vehicle answers the same as one whose vehicle is disabled.
        return !row || objectState.isDisabled(boardingVehicles[*row].name);
    });
    // The whole set of bodies takes one step before the next begins, so two steps move them all by
    // 2/30 of a second in lockstep.
    for (int k = 0; k < steps; ++k) {
        for (vorel::runtime::TrafficBodyState& body : trafficBodies.bodies) {
            if ((body.motionFlags & vorel::runtime::kTrafficBodyOutOfWorld) != 0) continue;
            vorel::runtime::stepTrafficBody(body, kTrafficStep, trafficBodyWorld.floor);
        }
    }
    // Once after the last step is enough, since only the final wheel angles are shown.
    for (std::size_t slot = 0; slot < trafficVehicle.size(); ++slot) {
        if (trafficVehicle[slot] && kinematicInWorld(trafficBodies.bodies[slot])) poseVehicleWheels(*trafficVehicle[slot]);
    }
}

// Copies the shared fields one way per call: from the records to the drivers when toDrivers is
// true, otherwise back. A change made on one side is lost if the copy from the other side runs
// first.
void LevelSession::syncTrafficDriverFields(bool toDrivers) {
    vorel::runtime::VehicleSet& set = vehicles->set();
    for (std::size_t slot = 0; slot < trafficVehicle.size(); ++slot) {
        const std::optional<std::size_t> row = trafficVehicle[slot];
        if (!row) continue;
        const std::uint64_t index = boardingRecordIndices[*row];
        // An index past the record set becomes a null record, which is handed on to the copy
        // function rather than skipped here.
        vorel::runtime::VehicleRecord* record = index < set.records.size() ? &set.records[index] : nullptr;
        vorel::runtime::AiDriverVehicle& driver = traffic.system.drivers.entries.at(slot).vehicle;
        if (toDrivers) {
            vorel::runtime::driverFieldsFromRecord(driver, record);
        } else {
            vorel::runtime::recordFieldsFromDriver(record, driver);
        }
    }
}

// Called from the onImpact hook that addTrafficContactBodies sets. The message tells the driver
// whether the other body is a vehicle, and the driver's answer comes back through the two hooks.
void LevelSession::trafficCarContact(std::size_t slot, const vorel::runtime::ContactOther& other) {
    vorel::runtime::TrafficBodyState& body = trafficBodies.bodies.at(slot);
    vorel::runtime::TrafficCarContactMessage message;
    message.touching = other.vehicle ? 1 : 0;
    message.time = trafficClock();
    message.flagged = 0;
    vorel::runtime::TrafficCarContactHooks hooks;
    // A flagged hit changes the body on the spot, while a plain hit only queues a command on it.
    // Both hooks hold a reference into trafficBodies.bodies, so that vector must not be resized
    // while they are in use.
    hooks.onFlaggedHit = [&body] { vorel::runtime::makeTrafficBodyDynamicNow(body, kTrafficGravity); };
    hooks.onHit = [&body] { body.commands.push_back(vorel::runtime::kTrafficBodyMakeDynamic); };
    const vorel::runtime::AiDriverRecord& driver = traffic.system.drivers.entries.at(slot).record;
    // A copy, because driver is a reference and shows the new state after carContact. Comparing
    // the two logs the change once; further hits on a car already knocked print nothing.
    const std::uint8_t before = driver.requestedState;
    traffic.system.carContact(slot, vorel::runtime::isTrafficBodyKinematic(body), message, hooks);
    if (before != vorel::runtime::kDriverKnocked && driver.requestedState == vorel::runtime::kDriverKnocked) {
        std::cout << "traffic car " << vorel::assets::printableText(traffic.logName(slot))
                  << ": hit, driver requests state 4 at update " << updates << '\n';
    }
}

// Gathers the answer from three places: pose and box from the boarding vehicle, speed cap from its
// record, and motion from readTrafficBody. A slot without a vehicle gives no body.
std::optional<vorel::runtime::TrafficCarBody> LevelSession::trafficCarBody(std::size_t slot) const {
    const std::optional<std::size_t> row = trafficVehicle.at(slot);
    if (!row) return std::nullopt;
    const vorel::runtime::BoardingVehicle& vehicle = boardingVehicles[*row];
    const vorel::runtime::VehicleRecord& record = vehicles->set().records[boardingRecordIndices[*row]];
    vorel::runtime::TrafficCarBody body;
    body.pose = game_traffic::matrixPose(vehicle.matrix);
    body.halfWidth = vehicle.boxHalfSize[0];
    body.halfHeight = vehicle.boxHalfSize[1];
    body.halfLength = vehicle.boxHalfSize[2];
    // Half the box's diagonal, so a sphere of this radius about its centre holds the whole box:
    // half sizes 1, 2 and 2 give 3.
    body.reach = length(vehicle.boxHalfSize);
    body.speedCap = record.topSpeed;
    readTrafficBody(slot, body);
    return body;
}

// Chooses the source of the motion: the vehicle drive once it has built a rigid body for the car,
// otherwise the traffic body. The wheel count comes from the traffic body in both cases.
void LevelSession::readTrafficBody(std::size_t slot, vorel::runtime::TrafficCarBody& out) const {
    const vorel::runtime::TrafficBodyState& body = trafficBodies.bodies.at(slot);
    out.wheels = static_cast<std::uint32_t>(body.wheels.size());
    const std::optional<std::size_t> row = trafficVehicle.at(slot);
    if (row && vehicleDrives[*row].bodyBuilt) {
        // Driven as a rigid body of the vehicle world: its own motion.
        const VehicleDrive& drive = vehicleDrives[*row];
        out.forwardSpeed = vorel::runtime::forwardSpeed(drive.body);
        out.angularSpeed = length(drive.body.velocity);
        out.bodyMode = drive.awake ? vorel::runtime::kTrafficBodyActive : vorel::runtime::kTrafficBodySleeping;
        std::uint32_t grounded = 0;
        for (const vorel::runtime::WheelState& wheel : drive.wheels) grounded += wheel.onGround ? 1 : 0;
        out.wheelsOnGround = grounded;
        // Without this return the traffic body's values would overwrite the ones just read from
        // the drive.
        return;
    }
    out.forwardSpeed = body.forwardSpeed;
    out.angularSpeed = length(body.velocity);
    out.bodyMode = body.activation;
    out.wheelsOnGround = static_cast<std::uint32_t>(body.groundedWheels);
}

// The result tells the caller whether the wheel is dealt with here. It is false for a row that is
// no traffic car or that has a rigid body of its own, and true even when the wheel number is past
// the body's wheels and nothing moves.
bool LevelSession::poseTrafficWheel(std::size_t row, std::size_t part) {
    const std::optional<std::size_t> slot = trafficCarOf(row);
    if (!slot || vehicleDrives[row].bodyBuilt) return false;
    const vorel::runtime::TrafficBodyState& body = trafficBodies.bodies.at(*slot);
    const std::size_t w = vehiclePartIndex[part];
    if (w < body.wheels.size()) {
        const std::array<float, 3>& at = vehiclePartPlacements[part].position;
        scene->setTransform(vehicleParts[part].second,
                            vorel::runtime::kinematicWheelPoseMatrix(body.wheels[w].spinAngle, body.wheels[w].side,
                                                                     {at[0], at[1], at[2]},
                                                                     boardingVehicles[row].matrix));
    }
    return true;
}

// Appends the kinematic traffic cars to the bodies of the vehicle world. The entries point into
// trafficContacts, so that vector must keep its size for as long as the list is used.
void LevelSession::addTrafficContactBodies(std::vector<vorel::runtime::VehicleWorldBody>& bodies) {
    // An empty list means there is no vehicle for the cars to meet.
    if (bodies.empty() || trafficBodies.bodies.empty()) return;
    const std::optional<vorel::runtime::FloorMesh> floor = vorel::runtime::floorMeshOf(collision);
    if (!floor) return;
    for (std::size_t slot = 0; slot < trafficVehicle.size(); ++slot) {
        const std::optional<std::size_t> row = trafficVehicle[slot];
        // A car with a built drive already moves as a rigid body there; adding it again would give
        // it a second one.
        if (!row || vehicleDrives[*row].bodyBuilt) continue;
        const vorel::runtime::TrafficBodyState& body = trafficBodies.bodies.at(slot);
        if (!vorel::runtime::isTrafficBodyKinematic(body)) continue;
        const vorel::runtime::BoardingVehicle& vehicle = boardingVehicles[*row];
        if (objectState.isDisabled(vehicle.name)) continue;
        const vorel::runtime::VehicleRecord& record = vehicles->set().records[boardingRecordIndices[*row]];
        game_traffic::ContactBody& contact = trafficContacts.at(slot);
        // The boxes depend on the record and the vehicle's box alone, so they are made once per
        // slot. Body, record and floor below are renewed at each call.
        if (!contact.shapeMade) {
            const auto boxes = vorel::runtime::vehicleShapeBoxes(record, vehicle.boxCentre.data(), vehicle.boxHalfSize.data());
            contact.bodyBox = {boxes[0], boxes[1]};
            contact.contactBox = {boxes[2], boxes[3]};
            contact.boxes = vorel::runtime::vehicleBoxContacts(boxes[2], boxes[3], &vehicleBoxes);
            contact.shapeMade = true;
        }
        contact.body = vorel::runtime::trafficKinematicRigidBody(body);
        contact.awake = true;
        contact.record = vorel::runtime::vehicleRecordAtMassScale(record, 1.0f);
        contact.floor = {};
        contact.floor.mesh = *floor;
        // Set after the floor is cleared, which would otherwise wipe it. The collision body that
        // follows reads contact.record, so the record has to be assigned before it.
        contact.floor.tracker.cell = body.tracker.cell;
        contact.floor.collision =
            vorel::runtime::vehicleCollisionBody(contact.record, contact.contactBox[0], contact.contactBox[1], 1.0f);
        contact.floor.boxContacts = &contact.boxes;
        vorel::runtime::VehicleWorldBody entry;
        // The id is the vehicle row, not the car slot; the impact hook carries the slot
        // separately, captured by value because it outlives this pass of the loop.
        entry.id = *row;
        entry.body = &contact.body;
        entry.drivetrain = &contact.drivetrain;
        entry.awake = &contact.awake;
        entry.record = &contact.record;
        entry.floor = &contact.floor;
        entry.wheelStates = &contact.wheels;
        entry.drivenElsewhere = true;
        entry.onImpact = [this, slot](float, const vorel::runtime::ContactOther& other, const vorel::runtime::VehicleVec3&) {
            trafficCarContact(slot, other);
        };
        bodies.push_back(std::move(entry));
    }
}

}  // namespace game_level
