/*
 * Samples keyframed tracks into an element's pose and measures how long storyboards run.
 * applyStoryboard picks tracks by board and element name and assigns what evaluateTrack returns,
 * so several calls on one pose layer their results in call order. The length functions use only
 * durations and repeat counts. Sampling does not wrap time by the repeat count: past its last key
 * a track holds its last value.
 */
#include "frontend/storyboard.hpp"

#include <algorithm>
#include <cstddef>

namespace vorel::frontend {
namespace {

// One coordinate of the cubic Bezier from 0 to 1 with inner control values c1 and c2.
inline float bezier(float s, float c1, float c2) {
    // The end points are fixed at 0 and 1, so only the inner terms need control values. With c1 =
    // 1/3 and c2 = 2/3 the result is s itself, a straight line.
    const float r = 1.0f - s;
    return 3.0f * r * r * s * c1 + 3.0f * r * s * s * c2 + s * s * s;
}

}  // namespace

float evaluateTrack(const assets::UiTrack& track, float time) {
    const auto& keys = track.keyframes;
    if (keys.empty()) return 0.0f;
    if (time <= keys.front().time) return keys.front().value;
    // The first key is already ruled out, so k - 1 stays valid. A NaN time fails every comparison
    // and ends at the last value.
    std::size_t k = 1;
    while (k < keys.size() && !(time <= keys[k].time)) ++k;
    if (k == keys.size()) return keys.back().value;
    // k is the first key at or after the time and the previous key lies before it, so the
    // span is positive whatever order the file keeps its keys in.
    const assets::UiKeyframe& previous = keys[k - 1];
    const assets::UiKeyframe& key = keys[k];
    const float span = key.time - previous.time;
    const float target = (time - previous.time) / span;
    float lo = 0.0f;
    float hi = 1.0f;
    // The x curve gives the time fraction for s, and bisection finds the s that yields the target.
    // Forty halvings go past float precision. With keys at 1 and 3 seconds holding 10 and 20, time
    // 1.5 gives target 0.25; control values of 1/3 and 2/3 on both axes then give 12.5.
    for (int i = 0; i < 40; ++i) {
        const float mid = (lo + hi) / 2.0f;
        if (target > bezier(mid, key.x1, key.x2)) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    const float s = (lo + hi) / 2.0f;
    return previous.value + bezier(s, key.y1, key.y2) * (key.value - previous.value);
}

void applyStoryboard(Pose& pose, const assets::UiLayout& layout, const std::string& storyboard, float time,
                     const std::string& element) {
    for (const assets::UiStoryboard& board : layout.storyboards) {
        if (board.name != storyboard) continue;
        for (const assets::UiTrack& track : board.tracks) {
            if (track.name != element) continue;
            const float v = evaluateTrack(track, time);
            switch (track.property) {
            // Position has no flag, so the pose cannot tell an x or y that was set from the
            // default.
            case 1: pose.x = v; break;
            case 2: pose.y = v; break;
            case 3:
                pose.scaleX = v;
                pose.hasScaleX = true;
                break;
            case 4:
                pose.scaleY = v;
                pose.hasScaleY = true;
                break;
            case 5:
                pose.rotation = v;
                pose.hasRotation = true;
                break;
            case 6:
                pose.opacity = v;
                pose.hasOpacity = true;
                break;
            default: break;
            }
        }
    }
}

float longestTrack(const assets::UiStoryboard& board) {
    float length = 0.0f;
    for (const assets::UiTrack& track : board.tracks) {
        // A duration of 2 counts as 6 with repeat 3 and as 2 with repeat 0; with repeat -1 it
        // becomes -2, which the starting 0 outweighs.
        const float one = track.repeat != 0 ? track.duration * static_cast<float>(track.repeat) : track.duration;
        length = std::max(length, one);
    }
    return length;
}

float longestTrack(const assets::UiLayout& layout, const std::string& storyboard) {
    float length = 0.0f;
    for (const assets::UiStoryboard& board : layout.storyboards) {
        if (board.name == storyboard) length = std::max(length, longestTrack(board));
    }
    return length;
}

float longestTrackPlayedAtLeastOnce(const assets::UiLayout& layout, const std::string& storyboard) {
    float length = 0.0f;
    for (const assets::UiStoryboard& board : layout.storyboards) {
        if (board.name != storyboard) continue;
        for (const assets::UiTrack& track : board.tracks) {
            length = std::max(length, track.duration * static_cast<float>(std::max<int>(1, track.repeat)));
        }
    }
    return length;
}

}  // namespace vorel::frontend
