#pragma once
// Attack clips as the archive would hold them: a root track along Z and the hit and combo
// tracks, written with the animation writer and read back.
#include "assets/anim.hpp"
#include "runtime/player/player_attack.hpp"
#include "tests/support/anim_writer.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace vorel::testsupport {

struct AttackClipSpec {
    std::uint32_t frames = 11;
    std::uint32_t rateIndex = 0;           // 0 15 fps, 1 30, 2 60, 3 a rate field that reads none
    std::vector<float> hitTimes{0.5f};     // 0..1 over the clip
    std::vector<float> comboTimes{};
    float forwardPerFrame = 0.1f;          // root Z gained per animation frame
};

inline assets::Animation attackAnimation(const AttackClipSpec& spec) {
    std::vector<std::array<double, 3>> root;
    for (std::uint32_t f = 0; f < spec.frames; ++f) root.push_back({0, 0, spec.forwardPerFrame * f});
    assets::Animation animation = rootMotionAnimation(root, spec.rateIndex);
    const auto track = [](std::uint32_t id, const std::vector<float>& times) {
        assets::AnimTrack t;
        t.id = id;
        // A key below 0.5 first, so that only the marked times count.
        t.keys.push_back({0.0f, 0, 0, 0.0f, 0, 0});
        for (float time : times) t.keys.push_back({time, 0, 0, 1.0f, 0, 0});
        return t;
    };
    animation.tracks = {track(runtime::kHitTrack, spec.hitTimes), track(runtime::kComboTrack, spec.comboTimes)};
    return assets::parseAnimation(animationFile(animation));
}

inline runtime::AttackClip attackClip(int id, const AttackClipSpec& spec = {}) {
    return runtime::makeAttackClip(id, attackAnimation(spec));
}

}  // namespace vorel::testsupport
