/*
 * Builds follow camera presets, taking the subject's heights from the model's collision shapes
 * when driving and using fixed values on foot.
 */
#include "runtime/vehicles/vehicle_camera.hpp"

#include <algorithm>

namespace vorel::runtime {

bool vehicleTypeKeepsCameraAhead(std::uint16_t vehicleType) {
    return vehicleType == 43 || vehicleType == 45 || vehicleType == 46 || vehicleType == 47;
}

FollowCameraPreset vehicleCameraSubject(const assets::Model& model, const VehicleRecord& record) {
    FollowCameraPreset preset = FollowCameraPreset::inVehicle();
    // These zeros remain when the model has no collision nodes or no boxes.
    preset.subjectHeight = 0;
    preset.subjectHalfHeight = 0;
    if ((record.flags & kVehicleCameraOverride) != 0) {
        preset = preset.withVehicleOverrides(record.cameraPosY, record.cameraPosZ, record.cameraLookY,
                                             record.cameraLookZ);
    }
    // Comes after the overrides, so autoTurn ends at 0 whether or not the record replaced the
    // layout.
    if (vehicleTypeKeepsCameraAhead(record.vehicleType)) preset.autoTurn = 0;
    const auto withNodes = std::find_if(model.collisionItems.begin(), model.collisionItems.end(),
                                        [](const assets::CollisionItem& item) { return !item.nodes.empty(); });
    if (withNodes != model.collisionItems.end()) {
        const assets::CollisionNode& root = withNodes->nodes.front();
        // The top of the first node in the first item that has nodes.
        preset.subjectHeight = root.centre[1] + root.halfExtent[1];
    }
    if (!model.collisionBoxes.empty()) {
        float top = -1e30f;
        float bottom = 1e30f;
        for (const assets::CollisionBox& box : model.collisionBoxes) {
            top = std::max(top, box.centre[1] + box.halfExtent[1]);
            bottom = std::min(bottom, box.centre[1] - box.halfExtent[1]);
        }
        // Half the span over all boxes together: boxes covering heights 0 to 2 and 1 to 3 give
        // 1.5.
        preset.subjectHalfHeight = (top - bottom) * 0.5f;
    }
    return preset;
}

FollowCameraPreset onFootCameraSubject() {
    FollowCameraPreset preset;
    preset.autoTurn = 0;
    preset.vehicleLayout = false;
    preset.subjectHeight = 2;
    preset.subjectHalfHeight = 0;
    return preset;
}

}  // namespace vorel::runtime
