// Moving boardable vehicles where scripts put them (directly, or with the player seated in
// one), the vehicle the waypoints see, and the follow camera's subject: each vehicle's own
// while the player sits in it, the on-foot one otherwise.
#include "game/session/level_session.hpp"

#include "assets/model.hpp"
#include "runtime/player/follow_camera.hpp"
#include "runtime/vehicles/vehicle_camera.hpp"

#include <algorithm>

namespace game_level {
namespace {

// The rig's player and vertical states for which the stick turns no camera while driving.
constexpr std::uint16_t kDrivingStickState = 284;
constexpr std::uint8_t kDrivingStickMode = 183;

}  // namespace

// Moves everything that holds the vehicle's place together: the boarding matrix, the rigid body,
// the scene instance and the wheels. The translation sits in matrix elements 12 to 14.
void LevelSession::placeVehicleAt(std::size_t row, const std::array<float, 16>& matrix) {
    vorel::runtime::BoardingVehicle& vehicle = boardingVehicles[row];
    VehicleDrive& drive = vehicleDrives[row];
    const vorel::runtime::VehicleRecord& record = vehicles->set().records[boardingRecordIndices[row]];
    // Stored first because the heading below is taken from the vehicle, as are the boxes when they
    // are still to be made.
    vehicle.matrix = matrix;
    // A body already built keeps its boxes. Otherwise the first two results become the body box
    // and the last two the contact box.
    if (!drive.bodyBuilt) {
        const auto boxes = vorel::runtime::vehicleShapeBoxes(record, vehicle.boxCentre.data(), vehicle.boxHalfSize.data());
        drive.bodyBox = {boxes[0], boxes[1]};
        drive.contactBox = {boxes[2], boxes[3]};
    }
    // The body is replaced whole and the old one is not passed in, so speed from before the move
    // does not carry over.
    drive.body = vorel::runtime::vehicleRigidBody(record, {matrix[12], matrix[13], matrix[14]},
                                                  vorel::runtime::vehicleHeading(vehicle), drive.bodyBox[0],
                                                  drive.bodyBox[1], drive.massScale);
    scene->setTransform(propInstances[drive.drawableIndex], matrix);
    // Wheel entries from the old spot are dropped before posing, which runs last so that it finds
    // the new matrix and body.
    drive.wheels.clear();
    poseVehicleWheels(row);
}

// Moves the first row whose name matches exactly; with no match it returns false and nothing
// changes.
bool LevelSession::placeVehicle(const std::string& name, const vorel::assets::Placement& placement) {
    for (std::size_t row = 0; row < boardingVehicles.size(); ++row) {
        if (boardingVehicles[row].name != name) continue;
        placeVehicleAt(row, vorel::assets::placementMatrix(placement));
        return true;
    }
    return false;
}

// Returns false, with nothing moved, when the player is not seated or no placed prop carries the
// record's name.
bool LevelSession::placeSeatedVehicle(const float* position, std::optional<float> facing) {
    if (!playerSeated()) return false;
    const std::size_t row = boarding->vehicle;
    const std::string& recordName = vehicles->set().records[boardingRecordIndices[row]].name;
    const auto found = std::find_if(placedProps.begin(), placedProps.end(),
                                    [&](const vorel::assets::Placement& p) { return p.name == recordName; });
    if (found == placedProps.end()) return false;
    // Works on a copy, so the stored placement keeps its own position. Without a facing the copy
    // also keeps the stored rotation; with one, only rotation[1] changes.
    vorel::assets::Placement moved = *found;
    moved.position = {position[0], position[1], position[2]};
    if (facing) moved.rotation[1] = *facing;
    // Cleared because what was tracked about the floor belongs to the place the vehicle is
    // leaving.
    vehicleDrives[row].floorTracker = {};
    return placeVehicle(boardingVehicles[row].name, moved);
}

std::optional<vorel::runtime::WaypointVehicle> LevelSession::waypointVehicle() const {
    // Any phase other than OnFoot reports the vehicle, so this test is separate from playerSeated.
    if (!boarding || boarding->phase == vorel::runtime::BoardingPhase::OnFoot) return std::nullopt;
    const std::size_t row = boarding->vehicle;
    const vorel::runtime::BoardingVehicle& vehicle = boardingVehicles.at(row);
    vorel::runtime::WaypointVehicle out;
    out.name = vehicle.name;
    out.type = static_cast<std::uint8_t>(vehicles->set().records[boardingRecordIndices[row]].vehicleType);
    out.matrix = vehicle.matrix;
    out.boxCentre = vehicle.boxCentre;
    out.boxHalfExtents = vehicle.boxHalfSize;
    return out;
}

// Builds one subject per row in row order, because selectCameraSubject indexes the list by row. It
// must therefore have run before the player is seated; a repeated call replaces the list.
void LevelSession::loadVehicleCameras() {
    vehicleCameraSubjects.clear();
    for (std::size_t row = 0; row < boardingVehicles.size(); ++row) {
        const vorel::runtime::VehicleRecord& record = vehicles->set().records[boardingRecordIndices[row]];
        const vorel::assets::Placement& placement = placedProps[vehicleDrives[row].drawableIndex];
        const vorel::assets::Model model =
            archive.parseRequired(vorel::assets::meshModelPath(placement.meshName), vorel::assets::parseModel);
        vehicleCameraSubjects.push_back(vorel::runtime::vehicleCameraSubject(model, record));
    }
}

// Position, heading and stick turn are refreshed on each seated call, but the camera's subject is
// set only when the vehicle changes. cameraVehicleRow remembers whose subject is in use and is
// empty on foot.
void LevelSession::selectCameraSubject(vorel::runtime::FollowCameraInput& input) {
    if (!cameraRig) return;
    if (playerSeated()) {
        const std::size_t row = boarding->vehicle;
        const vorel::runtime::BoardingVehicle& vehicle = boardingVehicles[row];
        input.position = {vehicle.matrix[12], vehicle.matrix[13], vehicle.matrix[14]};
        input.heading = vorel::runtime::vehicleHeading(vehicle);
        input.stickTurn = vorel::runtime::stickTurnInput(pad.slot(vorel::runtime::kPadStickX).value,
                                                         kDrivingStickState, kDrivingStickMode);
        // An empty cameraVehicleRow equals no row, so the first seated call goes on to set the
        // subject.
        if (cameraVehicleRow == row) return;
        cameraVehicleRow = row;
        const vorel::runtime::FollowCameraPreset& preset = vehicleCameraSubjects[row];
        cameraRig->follow.setSubject(preset, preset.subjectHeight, preset.subjectHalfHeight);
        cameraSubjectName = vehicle.name;
        return;
    }
    // On foot the input is left as the caller filled it. The on-foot subject is restored once, on
    // the first call after leaving a vehicle.
    if (!cameraVehicleRow) return;
    cameraVehicleRow.reset();
    const vorel::runtime::FollowCameraPreset preset = vorel::runtime::onFootCameraSubject();
    cameraRig->follow.setSubject(preset, preset.subjectHeight, preset.subjectHalfHeight);
    cameraSubjectName.clear();
}

}  // namespace game_level
