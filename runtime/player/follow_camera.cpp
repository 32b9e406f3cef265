#include "runtime/player/follow_camera.hpp"

namespace vorel::runtime {

FollowCameraPreset FollowCameraPreset::inVehicle() {
    FollowCameraPreset preset;
    preset.distance = {4.5f, 5.5f, 6.5f};
    preset.height = {0.2f, 0.35f, 0.5f};
    preset.liftOffset = 0.25f;
    preset.lookHeight = {-0.5f, -0.5f, -0.5f};
    preset.lookAhead = {1.5f, 1.5f, 1.5f};
    preset.turnRate = 0.6f;
    preset.eyeSmoothing = 0.7f;
    preset.targetSmoothing = 0;
    preset.lowerSlope = 0.25f;
    preset.upperSlope = 0.2f;
    preset.autoTurn = 1;
    preset.vehicleLayout = true;
    return preset;
}

FollowCameraPreset FollowCameraPreset::withVehicleOverrides(float newHeight, float newDistance,
                                                            float newLookHeight,
                                                            float newLookAhead) const {
    FollowCameraPreset preset = *this;
    preset.height[1] = newHeight;
    preset.distance[1] = newDistance;
    preset.lookHeight[1] = newLookHeight;
    preset.lookAhead[1] = newLookAhead;
    return preset;
}

}  // namespace vorel::runtime
