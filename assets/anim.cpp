#include "assets/anim.hpp"

#include <stdexcept>

namespace vorel::assets {

namespace {
[[noreturn]] void notYet() { throw std::runtime_error("animation support not built yet"); }
}  // namespace

Skeleton parseSkeleton(const std::vector<std::uint8_t>&) { notYet(); }
Animation parseAnimation(const std::vector<std::uint8_t>&) { notYet(); }
JointChannels decodeChannels(const std::vector<std::uint8_t>&, std::uint32_t, std::uint32_t) { notYet(); }
std::array<float, 16> multiply(const std::array<float, 16>&, const std::array<float, 16>&) { notYet(); }
std::array<float, 3> matrixEulerAngles(const std::array<float, 16>&) { notYet(); }
float animationFramesPerSecond(const Animation&) { notYet(); }
bool animationLoops(const Animation&) { notYet(); }
std::uint16_t animationLength(const Animation&) { notYet(); }
float animationDuration(const Animation&) { notYet(); }
RootMotion rootMotion(const Animation&) { notYet(); }
std::array<float, 4> eulerToQuaternion(float, float, float) { notYet(); }
JointPose jointPose(const JointChannels&) { notYet(); }
JointPose orientedPose(const JointChannels&, const Joint&) { notYet(); }
JointPose blendPoses(const std::vector<std::pair<JointPose, float>>&) { notYet(); }
std::array<float, 16> poseMatrix(const JointPose&) { notYet(); }
std::array<float, 16> localMatrix(const JointChannels&) { notYet(); }
std::array<float, 16> objectAnimationMatrix(const Animation&, std::uint64_t, std::uint32_t) { notYet(); }
float evaluateTrack(const AnimTrack&, float) { notYet(); }
std::vector<std::array<float, 16>> skinMatrices(const Skeleton&, const Animation&, double) { notYet(); }
std::vector<std::array<float, 16>> skinMatrices(const std::vector<Joint>&, const Animation&, double) { notYet(); }
void skinVertex(const Vertex&, const std::vector<std::array<float, 16>>&, std::array<float, 3>&,
                std::array<float, 3>&) {
    notYet();
}
std::array<float, 16> jointAttachment(const Joint&, const std::array<float, 16>&) { notYet(); }

}  // namespace vorel::assets
