/*
 * Stateless rules from controls and a vehicle state number to drive commands and state requests;
 * the stuck timer's memory is the float its caller passes in.
 */
#include "runtime/vehicles/vehicle_drive.hpp"

#include <cmath>

namespace vorel::runtime {

DriveInput readDriveInput(const DriveControls& controls) {
    DriveInput out;
    out.steer = controls.steer;
    // A nonzero steerLeft replaces the steer value, and steerRight, tested last, wins when both
    // are set.
    if (controls.steerLeft != 0) out.steer = -1;
    if (controls.steerRight != 0) out.steer = 1;
    out.accelerate = controls.accelerate > 0;
    out.brake = controls.brake > 0;
    return out;
}

DriveCommand commandForState(std::uint16_t state, const DriveInput& input, bool forcedStop, float speed) {
    if (forcedStop) return {input.steer, false, std::fabs(speed) > 0.1f, true};
    return {input.steer, input.accelerate, input.brake, state == 3 || state == 4 || state == 11};
}

std::optional<std::uint16_t> requestedStateOnPlayerEntered(std::uint16_t state) {
    if (state == 6 || state == 7) return std::nullopt;
    return std::uint16_t{5};
}

std::optional<std::uint16_t> requestedStateOnPlayerExited(std::uint16_t state) {
    if (state == 10 || state == 4) return std::nullopt;
    return std::uint16_t{3};
}

bool updateStuckTimer(float& timer, float movement, bool reset, float hold, float dt) {
    if (movement >= 0.2f || reset) {
        timer = 0;
        return false;
    }
    // From a hold of 2 on the timer freezes: it keeps its value and reports false.
    if (hold >= 2) return false;
    timer += dt;
    return timer > 2;
}

}  // namespace vorel::runtime
