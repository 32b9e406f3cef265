#pragma once

// The matrices by which a vehicle's model and its wheel nodes are drawn.

#include "runtime/vehicles/vehicle_body.hpp"
#include "runtime/vehicles/vehicle_drivetrain.hpp"
#include "runtime/vehicles/vehicle_specs.hpp"

#include <array>
#include <cstddef>

namespace vorel::runtime {

// The body axes and position, without the model offset.
std::array<float, 16> bodyOriginMatrix(const VehicleRigidBody& body);
// A dynamic vehicle's wheel, turned by its spin and steering and moved by its suspension
// (`length` from the wheel's last WheelState).
std::array<float, 16> wheelPoseMatrix(const WheelSuspension& suspension, const WheelSpinState& spin,
                                      std::size_t wheelIndex, float length, const std::array<float, 16>& nodeMatrix);
// A kinematic car's wheel, which neither steers nor springs.
std::array<float, 16> kinematicWheelPoseMatrix(float spinAngle, float sideX, const VehicleVec3& position,
                                               const std::array<float, 16>& nodeMatrix);

}  // namespace vorel::runtime
