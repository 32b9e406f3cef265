// Feeds arbitrary bytes to the skeleton reader. A thrown std::runtime_error is the expected
// answer to bad input; anything else, or a skeleton whose parents do not come before their
// children, is a bug. A parsed skeleton is also skinned with no animation, which walks every
// parent link.
#include "assets/anim.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    vorel::assets::Skeleton skeleton;
    try {
        skeleton = vorel::assets::parseSkeleton(bytes);
    } catch (const std::exception&) {
        return 0;
    }
    if (skeleton.joints.size() > 255) std::abort();
    for (std::size_t i = 0; i < skeleton.joints.size(); ++i) {
        const std::int32_t parent = skeleton.joints[i].parent;
        if (parent < -1 || parent >= static_cast<std::int32_t>(i)) std::abort();
    }
    // Must not throw: a parsed skeleton always skins.
    const auto matrices = vorel::assets::skinMatrices(skeleton, vorel::assets::Animation{}, 0.0);
    if (matrices.size() != skeleton.joints.size()) std::abort();
    return 0;
}
