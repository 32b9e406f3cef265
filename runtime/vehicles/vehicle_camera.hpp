#pragma once

// The follow camera's subject while the player drives a vehicle, and on foot.

#include "assets/model.hpp"
#include "runtime/player/follow_camera.hpp"
#include "runtime/vehicles/vehicle.hpp"

#include <cstdint>

namespace vorel::runtime {

// Vehicle types whose camera does not swing behind the vehicle by itself.
bool vehicleTypeKeepsCameraAhead(std::uint16_t vehicleType);

FollowCameraPreset vehicleCameraSubject(const assets::Model& model, const VehicleRecord& record);
FollowCameraPreset onFootCameraSubject();

}  // namespace vorel::runtime
