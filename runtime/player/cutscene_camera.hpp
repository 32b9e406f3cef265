#pragma once

// The field of view and the frame of an in-engine cutscene's camera.

#include "assets/anim.hpp"
#include "assets/cutscene.hpp"

namespace vorel::runtime {

// The camera animation's frame at a time: frames per second times the time (0 when
// negative), at most the last frame; 0 for an animation of fewer than 2 frames.
double cutsceneCameraFrame(const assets::Animation& camera, double seconds);
// Degrees, from the lens's focal length and horizontal aperture, for a screen aspect.
float cutscenePoseFieldOfView(const assets::CutsceneCamera& camera, float aspect);
// Radians, for the 5:3 top screen.
float cutsceneVerticalFieldOfView(const assets::CutsceneCamera& camera);

}  // namespace vorel::runtime
