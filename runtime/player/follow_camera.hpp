#pragma once

#include "runtime/player/camera_sweep.hpp"

#include <array>

namespace vorel::runtime {

// The follow camera's settings for one subject. A three-value curve holds the value at zoom
// 0, 1 and 2. A default-constructed preset is the on-foot camera.
struct FollowCameraPreset {
    std::array<float, 3> distance{3, 10, 15};  // eye behind the pivot, horizontally
    std::array<float, 3> height{-1.6f, 1.7f, 6.4f};  // eye above the look height
    float liftOffset = 0.25f;  // subtracted from the subject height to give the pivot lift
    std::array<float, 3> lookHeight{0.3f, 0.2f, -0.2f};  // look-at point above the pivot
    std::array<float, 3> lookAhead{0.5f, 0, 0.5f};       // look-at point ahead of the subject
    float turnRate = 0.6f;         // radians per second per unit of turn input
    float eyeSmoothing = 0.75f;    // share of the eye's gap left after 1/30 s
    float targetSmoothing = 0.75f; // the same for the pivot and look offset
    CameraSweepSettings sweepSettings;
    float lowerSlope = 0.25f;
    float upperSlope = 0.25f;
    float autoTurn = 0;  // strength of the swing behind the heading; 0 is off
    bool vehicleLayout = false;
    float subjectHeight = 0;  // the on-foot subject sets 2
    float subjectHalfHeight = 0;

    // The vehicle column: every field but the two subject fields.
    static FollowCameraPreset inVehicle();
    // Replaces the zoom-1 value of the height, distance, look height and look ahead curves.
    FollowCameraPreset withVehicleOverrides(float newHeight, float newDistance, float newLookHeight,
                                            float newLookAhead) const;
};

}  // namespace vorel::runtime
