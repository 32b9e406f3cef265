#pragma once

#include "assets/anim.hpp"
#include "runtime/script/animation_slots.hpp"

#include <cstdint>

namespace vorel::runtime {

// The clip facts the animation slots need, read from a loaded animation: its end frame, its
// whole frames per second and whether it loops. A rate that reads below one frame per second
// counts as 15, so such a clip still ends.
AnimationClipInfo animationClipInfo(const assets::Animation& animation, std::uint32_t id);

}  // namespace vorel::runtime
