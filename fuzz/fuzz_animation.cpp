// Feeds arbitrary bytes to the animation reader. A thrown std::runtime_error is the expected
// answer to bad input. Once a file is read, playing it must never fail: every joint and
// object block is decoded at every frame skinning asks for, root motion and the curve tracks
// are evaluated, and any exception from those is a bug (the reader let an undecodable block
// through).
#include "assets/anim.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    vorel::assets::Animation animation;
    try {
        animation = vorel::assets::parseAnimation(bytes);
    } catch (const std::exception&) {
        return 0;
    }
    check(animation.frames <= 0x3FFF);
    check(animation.objectNames.size() == animation.objectBlocks.size());
    check(animation.subTracks.size() == animation.subBlocks.size());
    check(animation.subTracks.size() == animation.subTargets.size());
    check(animation.subAspects.size() == animation.subTracks.size());
    // The block with one frame more is none (-1) or one of the blocks; a looping clip without
    // blocks names block 0, which is never decoded.
    check(animation.extraFrameBlock >= -1);
    check(animation.extraFrameBlock < static_cast<std::int64_t>(animation.jointBlocks.size()) ||
          (animation.jointBlocks.empty() && animation.extraFrameBlock == 0));

    try {
        // Skinning over a flat skeleton with one joint per block, at whole and split frames.
        vorel::assets::Skeleton skeleton;
        skeleton.joints.resize(std::min<std::size_t>(animation.jointBlocks.size(), 64));
        for (std::size_t i = 0; i < skeleton.joints.size(); ++i) {
            skeleton.joints[i].parent = static_cast<std::int32_t>(i) - 1;
            skeleton.joints[i].orientation = {0.1f, 0.2f, 0.3f, 0.9f};
        }
        const std::uint32_t frames = std::min<std::uint32_t>(std::max<std::uint32_t>(animation.frames, 1), 64);
        for (std::uint32_t f = 0; f < frames; ++f) {
            check(vorel::assets::skinMatrices(skeleton, animation, f + 0.5).size() == skeleton.joints.size());
        }
        for (std::size_t o = 0; o < animation.objectBlocks.size() && o < 16; ++o) {
            vorel::assets::objectAnimationMatrix(animation, o, 0);
            vorel::assets::objectAnimationMatrix(animation, o, std::max<std::uint32_t>(animation.frames, 1) - 1);
        }
        const vorel::assets::RootMotion motion = vorel::assets::rootMotion(animation);
        check(!motion.valid || !motion.offsets.empty());
        for (const auto& track : animation.tracks) {
            for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f}) vorel::assets::evaluateTrack(track, t);
        }
        vorel::assets::animationLength(animation);
        vorel::assets::animationDuration(animation);
    } catch (...) {
        std::abort();
    }
    return 0;
}
