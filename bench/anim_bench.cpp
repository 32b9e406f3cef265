// Skinning speed: the matrices of a 40-joint skeleton posed by a 60-frame clip whose every
// joint animates rotation, scale and translation, at a time between two frames (the usual
// case: two decodes and a blend per joint). The goal is under 5 µs per call on one core.
#include "assets/anim.hpp"

#include "tests/support/anim_writer.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace vorel::testsupport;

constexpr std::uint32_t kJoints = 40;
constexpr std::uint32_t kFrames = 60;

struct Rig {
    vorel::assets::Skeleton skeleton;
    vorel::assets::Animation animation;
};

Rig benchRig() {
    Rig rig;
    vorel::assets::Animation clip;
    clip.frames = kFrames;
    clip.hasJointTable = true;
    clip.jointFlags = jointFlagsWord(kJoints, 1, 0, false, true);
    for (std::uint32_t j = 0; j < kJoints; ++j) {
        rig.skeleton.joints.push_back(translatedJoint("joint" + std::to_string(j), static_cast<std::int32_t>(j) - 1,
                                                      {0, static_cast<float>(j), 0}, {0, 1, 0}));
        rig.skeleton.joints.back().orientation = vorel::assets::eulerToQuaternion(0.1f, 0.2f * j, 0.3f);
        std::vector<vorel::assets::JointChannels> frames(kFrames + (j == 0 ? 1 : 0));
        for (std::size_t f = 0; f < frames.size(); ++f) {
            auto& c = frames[f];
            c.mask = 0xE3F;  // rotation, scale, translation
            c.rotation = {std::sin(0.1f * f + j), std::cos(0.07f * f), 0.02f * j};
            c.scale = {1.0f + 0.01f * f, 1.0f, 1.0f - 0.005f * f};
            c.translation = {0.05f * f, 1.0f, -0.03f * f};
        }
        clip.jointBlocks.push_back(packedBlock(frames));
    }
    rig.animation = vorel::assets::parseAnimation(animationFile(clip));
    return rig;
}

void BM_SkinMatrices40Joints(benchmark::State& state) {
    const Rig rig = benchRig();
    double time = 0.37;
    for (auto _ : state) {
        auto matrices = vorel::assets::skinMatrices(rig.skeleton, rig.animation, time);
        benchmark::DoNotOptimize(matrices.data());
        benchmark::ClobberMemory();
        time += 1.0;
    }
}

void BM_SkinMatrices40JointsWholeFrame(benchmark::State& state) {
    const Rig rig = benchRig();
    double time = 0;
    for (auto _ : state) {
        auto matrices = vorel::assets::skinMatrices(rig.skeleton, rig.animation, time);
        benchmark::DoNotOptimize(matrices.data());
        benchmark::ClobberMemory();
        time += 1.0;
    }
}

}  // namespace

BENCHMARK(BM_SkinMatrices40Joints)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinMatrices40JointsWholeFrame)->Unit(benchmark::kMicrosecond);
