#pragma once

// What every camera source hands the camera rig: a pose, and the director camera's begin
// and end requests; with the blend curve they share.

#include <array>
#include <cstdint>

namespace vorel::runtime {

struct RecordPose {
    std::array<float, 3> target{};
    std::array<float, 3> eye{};
    float fieldOfView = 0;  // degrees
    float depthOffset = 0;  // the stereoscopic depth offset handed on with the pose
};

// The direction from the eye to the target: yaw 0 looks along +z; 0 when the two points
// share x and z.
float poseYaw(const RecordPose& pose);
float posePitch(const RecordPose& pose);

// A director shot's request to the rig.
struct DirectorRequest {
    std::int32_t kind = 0;  // 0 begin the shot, 1 end it
    float seconds = 0;      // blend time
    bool cut = false;       // no blend
};

inline constexpr std::int32_t kDirectorBegin = 0;
inline constexpr std::int32_t kDirectorEnd = 1;

// x²(3 - 2x): eases a 0..1 share in and out.
inline float fadeCurve(float x) { return x * x * (3 - 2 * x); }

}  // namespace vorel::runtime
