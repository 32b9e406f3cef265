#pragma once

namespace vorel::runtime {

// The frame rate a traversal clip runs at: a clip whose rate field reads 0 fps counts as 15,
// as the player-motion code counts it, so a clamber or a vault driven by it still ends.
inline float traversalClipRate(float rate) { return rate == 0.0f ? 15.0f : rate; }

}  // namespace vorel::runtime
