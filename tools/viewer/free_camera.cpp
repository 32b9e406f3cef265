/*
 * Turns elapsed ticks, mouse drags and held actions into changes of one camera's angles and eye
 * position. The caller takes the seconds from frameSeconds and hands them to flyCamera once a
 * frame; dragCamera works in pixels and needs no time.
 */
#include "tools/viewer/free_camera.hpp"

#include "render/render_math.hpp"

#include <algorithm>

namespace viewer {

namespace {

constexpr float kTurnRate = 1.5f;        // radians a second
constexpr float kDragRadians = 0.005f;   // per pixel
constexpr float kPitchLimit = 1.5f;
constexpr float kLongestFrame = 0.1f;    // seconds

float held(const vorel::InputState& input, vorel::Action action) { return input.active(action) ? 1.0f : 0.0f; }

}  // namespace

float frameSeconds(std::uint32_t now, std::uint32_t previous) {
    // Unsigned subtraction stays right across the wrap: previous 4294967290 and now 10 give 16 ms.
    const std::uint32_t elapsed = now - previous;
    return std::min(static_cast<float>(elapsed) / 1000.0f, kLongestFrame);
}

void dragCamera(FreeCamera& camera, int dx, int dy) {
    camera.yaw += static_cast<float>(dx) * kDragRadians;
    // The limit stops just short of straight up or down, about 1.571. Yaw has no limit.
    camera.pitch = std::clamp(camera.pitch - static_cast<float>(dy) * kDragRadians, -kPitchLimit, kPitchLimit);
}

void flyCamera(FreeCamera& camera, const vorel::InputState& input, float seconds, float radius) {
    const float step = 0.5f * radius * seconds;
    // Turning comes before cameraAxes, so the movement below follows this frame's heading.
    // Opposite actions held together cancel.
    camera.yaw += kTurnRate * seconds * (held(input, vorel::Action::Y) - held(input, vorel::Action::X));
    float forward[3];
    float right[3];
    vorel::render::cameraAxes(camera.yaw, camera.pitch, forward, right);
    const auto across = static_cast<float>(input.horizontal());
    // vertical() counts Down as positive; Up flies towards where the camera looks.
    const auto ahead = -static_cast<float>(input.vertical());
    for (int i = 0; i < 3; ++i) camera.eye[i] += step * (across * right[i] + ahead * forward[i]);
    camera.eye[1] += step * (held(input, vorel::Action::R) - held(input, vorel::Action::L));
}

}  // namespace viewer
