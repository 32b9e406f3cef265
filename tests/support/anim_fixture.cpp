/*
 * Makes small animation values for tests by writing them to file bytes and parsing those bytes
 * again. Tests therefore get what the reader produces, including any rounding by the packed
 * format, rather than the values they passed in.
 */
#include "tests/support/anim_fixture.hpp"

#include "tests/support/anim_writer.hpp"

namespace vorel::testsupport {

assets::AnimTrack stepTrack(std::uint32_t id, const std::vector<std::pair<float, float>>& keys) {
    assets::AnimTrack track;
    track.id = id;
    for (const auto& [time, value] : keys) {
        assets::CurveKey key;
        key.time = time;
        key.value = value;
        track.keys.push_back(key);
    }
    return track;
}

assets::Animation clipWithSubAnimations(std::uint32_t frames, std::uint32_t rateIndex,
                                        const std::vector<SubAnimationSpec>& subs) {
    assets::Animation animation;
    animation.frames = frames;
    animation.rateIndex = rateIndex;
    // The four lists run in parallel: entry s of each belongs to sub-animation s, so they must
    // grow together, even when a payload or aspect list is empty.
    for (const SubAnimationSpec& sub : subs) {
        animation.subTracks.push_back(sub.tracks);
        animation.subAspects.push_back(sub.name);
        animation.subBlocks.push_back(sub.payload);
        animation.subTargets.push_back(sub.aspects);
    }
    return assets::parseAnimation(animationFile(animation));
}

assets::RootMotion writtenRootMotion(const std::vector<std::array<double, 3>>& positions, std::uint32_t rateIndex) {
    return assets::rootMotion(assets::parseAnimation(animationFile(rootMotionAnimation(positions, rateIndex))));
}

}  // namespace vorel::testsupport
