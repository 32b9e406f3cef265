#include "tests/support/anim_writer.hpp"

#include <stdexcept>

namespace vorel::testsupport {

namespace {
[[noreturn]] void notYet() { throw std::runtime_error("animation writer not built yet"); }
}  // namespace

Bytes skeletonFile(const std::vector<assets::Joint>&, const SkeletonFileOptions&) { notYet(); }
assets::Joint translatedJoint(const std::string&, std::int32_t, std::array<float, 3>, std::array<float, 3>) {
    notYet();
}
Bytes packedBlock(const PackedBlockSpec&, std::uint32_t) { notYet(); }
Bytes packedBlock(const std::vector<assets::JointChannels>&, std::uint32_t) { notYet(); }
Bytes rawMatrixBlock(const std::vector<std::array<float, 16>>&) { notYet(); }
std::uint32_t jointFlagsWord(std::uint32_t, std::uint32_t, std::uint32_t, bool, bool) { notYet(); }
AnimationBlocks animationBlocks(const assets::Animation&, const AnimationFileOptions&) { notYet(); }
Bytes animationFile(const AnimationBlocks&) { notYet(); }
Bytes animationFile(const assets::Animation&, const AnimationFileOptions&) { notYet(); }

}  // namespace vorel::testsupport
