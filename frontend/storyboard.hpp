#pragma once

#include "assets/xaml.hpp"

#include <string>

namespace vorel::frontend {

// A storyboard of a layout and the seconds since it started. Lists of these are applied in
// order, later entries overriding earlier ones on what they animate.
struct PlayingStoryboard {
    std::string name;
    float time = 0.0f;
};

// What the storyboards say about one element. Values are assigned, so the last track that
// animates a property wins; the flags tell which properties a track set.
struct Pose {
    float x = 0.0f;
    float y = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotation = 0.0f;  // radians
    float opacity = 1.0f;
    bool hasOpacity = false;
    bool hasScaleX = false;
    bool hasScaleY = false;
    bool hasRotation = false;
};

// The track's value at `time`: the first value before the first key, the last after the
// last one, and between two keys the ending key's spline easing. 0 without keys.
float evaluateTrack(const assets::UiTrack& track, float time);

// Every track of every storyboard named `storyboard` that targets `element`, in order.
void applyStoryboard(Pose& pose, const assets::UiLayout& layout, const std::string& storyboard, float time,
                     const std::string& element);

// The longest track of the storyboard, a non-zero repeat count multiplying its duration;
// never below 0, so a board without tracks (or with only negative ones) lasts 0.
float longestTrack(const assets::UiStoryboard& board);
// The same over every storyboard of that name; 0 when none matches.
float longestTrack(const assets::UiLayout& layout, const std::string& storyboard);
// As longestTrack, but a repeat count below 1 (none, or a negative one) plays the track once.
float longestTrackPlayedAtLeastOnce(const assets::UiLayout& layout, const std::string& storyboard);

}  // namespace vorel::frontend
