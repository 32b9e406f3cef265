/*
 * Turns the line from a pose's eye to its target into yaw and pitch in radians, pitch being
 * positive when the target is above the eye.
 */
#include "runtime/player/camera_pose.hpp"

#include <cmath>

namespace vorel::runtime {

float poseYaw(const RecordPose& pose) {
    const float dx = pose.target[0] - pose.eye[0];
    const float dz = pose.target[2] - pose.eye[2];
    return dx == 0 && dz == 0 ? 0 : std::atan2(dx, dz);
}

float posePitch(const RecordPose& pose) {
    const float dx = pose.target[0] - pose.eye[0];
    const float dz = pose.target[2] - pose.eye[2];
    return std::atan2(pose.target[1] - pose.eye[1], std::sqrt(dx * dx + dz * dz));
}

}  // namespace vorel::runtime
