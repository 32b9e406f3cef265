/*
 * Turns a cutscene time into a camera animation frame, and a lens into a field of view; no state
 * is kept.
 */
#include "runtime/player/cutscene_camera.hpp"

#include "runtime/player/follow_camera.hpp"

#include <algorithm>
#include <cmath>

namespace vorel::runtime {

double cutsceneCameraFrame(const assets::Animation& camera, double seconds) {
    if (camera.frames < 2) return 0;
    const double last = static_cast<double>(camera.frames) - 1;
    // max puts a NaN time at 0.
    return std::min(last, static_cast<double>(assets::animationFramesPerSecond(camera)) * std::max(0.0, seconds));
}

float cutscenePoseFieldOfView(const assets::CutsceneCamera& camera, float aspect) {
    constexpr double kMillimetresPerInch = 25.4;
    const double half = std::atan(kMillimetresPerInch * camera.horizontalAperture * 0.5 / camera.focalLength);
    const double degrees = 2 * half * 180 / 3.14159265358979323846;
    // Scales the angle itself, not its tangent: the factor is 1 at 4:3 and 0.8 at 5:3, so 50
    // degrees becomes 40.
    return static_cast<float>(degrees * 4 / (3 * static_cast<double>(aspect)));
}

float cutsceneVerticalFieldOfView(const assets::CutsceneCamera& camera) {
    return FollowCamera::verticalFieldOfView(cutscenePoseFieldOfView(camera, 5.0f / 3.0f));
}

}  // namespace vorel::runtime
