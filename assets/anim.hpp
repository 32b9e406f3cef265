#pragma once

#include "assets/model.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vorel::assets {

// ---------------------------------------------------------------------------------------------
// Skeletons (.bfnskl)

struct Joint {
    std::string name;
    std::int32_t parent = -1;            // -1 for a root, else an earlier joint's index
    std::array<float, 16> bindModel{};   // model-space bind matrix, column-major
    std::array<float, 16> bindLocal{};   // rest matrix relative to the parent, column-major
    std::array<float, 4> orientation{};  // quaternion x, y, z, w
};

// Joints in file order; every parent comes before its children.
struct Skeleton {
    std::vector<Joint> joints;
};

// ---------------------------------------------------------------------------------------------
// Animations (.bfnanm)

// One key of a curve track.
struct CurveKey {
    float time = 0;
    float inLength = 0;
    float inValue = 0;
    float value = 0;
    float outLength = 0;
    float outValue = 0;
};

struct AnimTrack {
    std::uint32_t id = 0;
    std::vector<CurveKey> keys;  // file order
};

struct AnimationTarget {
    std::uint32_t fixup = 0;
    std::string name;
};

// Joint channel data stays packed; decodeChannels reads one frame of one block on demand.
namespace detail {
struct PoseTable;
// The joint poses skinning has decoded from an animation's frames, kept so that a later call
// needing the same frame finds it. It is no part of the animation's value: a copy or an
// assignment starts without it, and a block whose bytes or frame count are no longer those
// its poses were made from has them made again.
class FramePoseCache {
public:
    FramePoseCache();
    FramePoseCache(const FramePoseCache&);
    FramePoseCache& operator=(const FramePoseCache&);
    ~FramePoseCache();

    std::mutex mutex;
    std::unique_ptr<PoseTable> table;
};
}  // namespace detail

struct Animation {
    std::uint32_t frames = 0;
    std::vector<std::vector<std::uint8_t>> jointBlocks;
    // The joint block that stores one frame more than `frames`, or -1.
    std::int32_t extraFrameBlock = -1;
    bool hasJointTable = false;
    std::uint32_t jointFlags = 0;
    std::uint32_t rateIndex = 0;
    std::vector<std::string> objectNames;
    // Per animated object: its packed channel block, then its second block.
    std::vector<std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>> objectBlocks;
    std::vector<AnimTrack> tracks;
    std::vector<std::vector<AnimTrack>> subTracks;
    std::vector<std::uint32_t> subAspects;
    std::vector<std::vector<std::uint8_t>> subBlocks;
    std::vector<std::vector<AnimationTarget>> subTargets;
    mutable detail::FramePoseCache poseCache;
};

// Bits of the channel mask (JointChannels::mask, JointPose::mask), channel k = 3 x group + axis.
inline constexpr std::uint32_t kRotationBits = 0x007;
inline constexpr std::uint32_t kScaleBits = 0x038;
inline constexpr std::uint32_t kShearBits = 0x1C0;
inline constexpr std::uint32_t kTranslationBits = 0xE00;

// The decoded channels of one joint at one frame; a channel whose mask bit is clear holds
// its default.
struct JointChannels {
    std::array<float, 3> rotation{};             // Euler x, y, z in radians
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
    std::array<float, 3> shear{};
    std::array<float, 3> translation{};
    std::uint32_t mask = 0;
    bool raw = false;  // decomposed from a stored matrix
};

// Bits, base and quantum of one channel of a packed block before the precision shift.
struct ChannelFormat {
    std::uint32_t baseBits;
    std::uint32_t widthBits;
    double quantum;
};

inline constexpr std::array<ChannelFormat, 12> channelFormats{{
    {12, 4, 0.02}, {12, 4, 0.02}, {12, 4, 0.02},  // rotation x, y, z (radians)
    {12, 4, 0.01}, {12, 4, 0.01}, {12, 4, 0.01},  // scale x, y, z
    {12, 4, 0.01}, {12, 4, 0.01}, {12, 4, 0.01},  // shear 0, 1, 2
    {16, 5, 0.01}, {16, 5, 0.01}, {16, 5, 0.01},  // translation x, y, z
}};

// The descriptor byte that marks a block of stored 4x4 matrices, one per frame.
inline constexpr std::uint8_t kRawMatrixBlock = 250;

Skeleton parseSkeleton(const std::vector<std::uint8_t>& bytes);
Animation parseAnimation(const std::vector<std::uint8_t>& bytes);

// One frame of one packed (or raw matrix) block; `frameCount` is the number of frames the
// block stores. Throws only "raw matrix frame out of range".
JointChannels decodeChannels(const std::vector<std::uint8_t>& block, std::uint32_t frame,
                             std::uint32_t frameCount);

namespace detail {
// decodeChannels for `count` frames of one block, two at a time in one walk over its fields;
// out[i] is frame frames[i].
void decodeFrames(const std::vector<std::uint8_t>& block, const std::uint32_t* frames, std::size_t count,
                  std::uint32_t frameCount, JointChannels* out);
}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Evaluation. Matrices are 16 floats, column-major, acting on column vectors.

struct JointPose {
    std::array<float, 4> rotation{0.0f, 0.0f, 0.0f, 1.0f};  // quaternion x, y, z, w
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
    std::array<float, 3> shear{};
    std::array<float, 3> translation{};
    std::uint32_t mask = 0;
};

struct RootMotion {
    std::vector<std::array<float, 3>> offsets;  // per root-motion frame, relative to frame 0
    std::array<float, 3> minimum{};
    std::array<float, 3> maximum{};
    bool valid = false;
};

// The asset side's product: b · a, so a point goes through a first, then through b. (The
// renderer's product is the other way round.)
std::array<float, 16> multiply(const std::array<float, 16>& a, const std::array<float, 16>& b);

// Euler angles x, y, z of the rotation Rx · Ry · Rz in the matrix.
std::array<float, 3> matrixEulerAngles(const std::array<float, 16>& m);

float animationFramesPerSecond(const Animation& animation);
bool animationLoops(const Animation& animation);
std::uint16_t animationLength(const Animation& animation);
float animationDuration(const Animation& animation);
RootMotion rootMotion(const Animation& animation);

std::array<float, 4> eulerToQuaternion(float x, float y, float z);
// The rotation of a quaternion (x, y, z, w), used as given without normalising, in the upper
// 3x3 of an otherwise identity matrix laid out as the game's data lays it out.
inline std::array<float, 16> quaternionMatrix(const std::array<float, 4>& q) {
    const auto [x, y, z, w] = q;
    return {1 - 2 * (y * y + z * z), 2 * (x * y - w * z),     2 * (x * z + w * y),     0,
            2 * (x * y + w * z),     1 - 2 * (x * x + z * z), 2 * (y * z - w * x),     0,
            2 * (x * z - w * y),     2 * (y * z + w * x),     1 - 2 * (x * x + y * y), 0,
            0,                       0,                       0,                       1};
}
JointPose jointPose(const JointChannels& channels);
JointPose orientedPose(const JointChannels& channels, const Joint& joint);
JointPose blendPoses(const std::vector<std::pair<JointPose, float>>& poses);
std::array<float, 16> poseMatrix(const JointPose& pose);
std::array<float, 16> localMatrix(const JointChannels& channels);

// Throws std::out_of_range for an object index past the end.
std::array<float, 16> objectAnimationMatrix(const Animation& animation, std::uint64_t object,
                                            std::uint32_t frame);

float evaluateTrack(const AnimTrack& track, float time);

// One skinning matrix per joint at a time in frames; the time wraps into the frame count.
std::vector<std::array<float, 16>> skinMatrices(const Skeleton& skeleton, const Animation& animation,
                                                double time);
// The same for a bare joint list (a cutscene cast keeps its joints without a Skeleton).
std::vector<std::array<float, 16>> skinMatrices(const std::vector<Joint>& joints, const Animation& animation,
                                                double time);

void skinVertex(const Vertex& vertex, const std::vector<std::array<float, 16>>& matrices,
                std::array<float, 3>& position, std::array<float, 3>& normal);

// M · T, T being the translation by the joint's bind position.
std::array<float, 16> jointAttachment(const Joint& joint, const std::array<float, 16>& m);

}  // namespace vorel::assets
