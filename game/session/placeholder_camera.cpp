/*
 * Flies a free camera: frameScene backs it away from a given centre along the current view
 * direction and derives its speed from the radius, then each update turns it by yaw and moves it
 * from pad input. Both take their axes from the same yaw and pitch.
 */
#include "game/session/level_session.hpp"

#include "render/render_math.hpp"

namespace game_level {

using vorel::runtime::kPadL;
using vorel::runtime::kPadR;
using vorel::runtime::kPadStickX;
using vorel::runtime::kPadStickY;
using vorel::runtime::kPadX;
using vorel::runtime::kPadY;

void PlaceholderCamera::frameScene(const float* centre, float radius) {
    float forward[3];
    float right[3];
    vorel::render::cameraAxes(yaw, pitch, forward, right);
    for (int k = 0; k < 3; ++k) position[static_cast<std::size_t>(k)] = centre[k] - 2.2f * radius * forward[k];
    speed = 0.5f * radius;
}

void PlaceholderCamera::update(float dt, const vorel::runtime::PadDevice& pad) {
    yaw += 1.5f * dt * (pad.slot(kPadY).value - pad.slot(kPadX).value);
    float forward[3];
    float right[3];
    // The axes are taken after the yaw change, so this update's movement already follows the new
    // direction.
    vorel::render::cameraAxes(yaw, pitch, forward, right);
    const float stickX = vorel::runtime::deadzoneAxis(pad.slot(kPadStickX).value, pad.slot(kPadStickX).deadZone);
    const float stickY = vorel::runtime::deadzoneAxis(pad.slot(kPadStickY).value, pad.slot(kPadStickY).deadZone);
    for (int k = 0; k < 3; ++k) {
        position[static_cast<std::size_t>(k)] += dt * speed * (stickY * forward[k] + stickX * right[k]);
    }
    position[1] += dt * speed * (pad.slot(kPadR).value - pad.slot(kPadL).value);
}

}  // namespace game_level
