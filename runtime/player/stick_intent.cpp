/*
 * Turns the pad's stick and the camera yaw into a world heading and a walk or run flag, with a
 * locked stick giving only the lock values.
 */
#include "runtime/player/stick_intent.hpp"

#include "runtime/player/angles.hpp"

#include <cmath>

namespace vorel::runtime {

namespace {

// States whose stick is read straight, without the finer control near the centre.
bool linearStickState(std::int16_t state) {
    return state == 331 || state == 393;
}

}  // namespace

StickIntent stickIntent(const StickIntentInput& input) {
    StickIntent out;
    const bool pushed = std::fabs(input.x) > input.thresholdX || std::fabs(input.y) > input.thresholdY;
    if (input.locked) {
        out.lockA = 3;
        out.lockB = 3;
        return out;
    }
    if (!pushed) return out;
    out.active = 1;
    out.moveFlags = kMoveBit;
    float x = input.x, y = input.y;
    if (!linearStickState(input.state)) {
        // Raises each axis to the power 1.5 and keeps its sign: 0.25 becomes 0.125, so a slight
        // sideways tilt turns the heading less.
        x *= std::sqrt(std::fabs(x));
        y *= std::sqrt(std::fabs(y));
    }
    const std::uint16_t asked = radiansHeading(gameAtan2(x, y));
    if (input.x * input.x + input.y * input.y < 0.5f) out.moveFlags = kMoveBit | kWalkBit;
    out.heading = wrapHeading(asked + radiansHeading(input.cameraYaw));
    return out;
}

}  // namespace vorel::runtime
