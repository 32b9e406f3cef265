/*
 * Gathers the facts about one clip into the record that AnimationSlots::start() takes.
 */
#include "runtime/script/animation_clip_info.hpp"

#include "assets/level.hpp"
#include "runtime/player/vertical_motion.hpp"

namespace vorel::runtime {

AnimationClipInfo animationClipInfo(const assets::Animation& animation, std::uint32_t id) {
    AnimationClipInfo info;
    info.id = id;
    info.length = assets::animationLength(animation);
    const auto fps = static_cast<std::uint16_t>(assets::truncatedLowBits(clipFramesPerSecond(animation), 16));
    // The rate is cut to a whole number first, so 0.5 reads as 0 and becomes 15.
    info.framesPerSecond = fps != 0 ? fps : 15;
    info.loops = assets::animationLoops(animation);
    return info;
}

}  // namespace vorel::runtime
