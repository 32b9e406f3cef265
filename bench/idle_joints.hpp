#pragma once

// The character benchmarks' skeleton and idle clip: a chain of 40 joints and a 30-frame clip
// in which every joint turns a little about x and y.

#include "assets/anim.hpp"
#include "tests/support/anim_writer.hpp"
#include "tests/support/bytes.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vorel::bench {

inline constexpr int kIdleJoints = 40;
inline constexpr std::uint32_t kIdleFrames = 30;

// The chain of joints, each `spacing` above its parent.
inline std::vector<assets::Joint> idleJoints(float spacing) {
    std::vector<assets::Joint> joints;
    for (int j = 0; j < kIdleJoints; ++j) {
        joints.push_back(testsupport::translatedJoint("j" + std::to_string(j), j - 1,
                                                      {0, spacing * static_cast<float>(j), 0},
                                                      {0, j == 0 ? 0.0f : spacing, 0}));
    }
    return joints;
}

// The idle clip of the chain.
inline testsupport::Bytes idleClip() {
    assets::Animation a;
    for (int j = 0; j < kIdleJoints; ++j) {
        testsupport::PackedBlockSpec block;
        for (std::uint32_t f = 0; f < kIdleFrames; ++f) {
            block.channels[0].quanta.push_back(static_cast<std::int64_t>((f * 7 + j) % 40));
            block.channels[1].quanta.push_back(static_cast<std::int64_t>((f * 3 + j) % 25));
        }
        a.jointBlocks.push_back(testsupport::packedBlock(block, kIdleFrames));
    }
    a.frames = kIdleFrames;
    a.hasJointTable = true;
    a.jointFlags = testsupport::jointFlagsWord(kIdleJoints, 1, 0, false, true);
    return testsupport::animationFile(a);
}

}  // namespace vorel::bench
