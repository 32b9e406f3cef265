/*
 * Checks how keyframe tracks turn into values and how storyboards turn those values into a pose.
 * Tracks and layouts are built in memory, so no asset is read. evaluateTrack is checked on its own
 * first, for clamping, interpolation and easing; applyStoryboard is then checked for which pose
 * field each track sets and which track wins. The two longest-track functions run over one shared
 * table, so that a row shows where their rules agree and where they part.
 */
#include "frontend/storyboard.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorel::frontend {
namespace {

// The default control points (0, 0) and (1, 1) give the curve's X and Y the same polynomial, 3s² -
// 2s³, so the eased value equals the elapsed fraction. Keys made without a spline are therefore
// linear, which the plain interpolation cases rely on.
assets::UiKeyframe key(float time, float value, float x1 = 0, float y1 = 0, float x2 = 1, float y2 = 1) {
    assets::UiKeyframe k;
    k.time = time;
    k.value = value;
    k.x1 = x1;
    k.y1 = y1;
    k.x2 = x2;
    k.y2 = y2;
    return k;
}

// Leaves duration and repeat at the defaults of UiTrack; a test that depends on them sets them on
// the finished track.
assets::UiTrack track(const std::string& target, int property, std::vector<assets::UiKeyframe> keys) {
    assets::UiTrack t;
    t.name = target;
    t.property = static_cast<std::uint8_t>(property);
    t.keyframes = std::move(keys);
    return t;
}

// The eased value computed another way: Newton's method on X(s) in double.
double easedOracle(double x1, double y1, double x2, double y2, double target) {
    // One coordinate of a cubic Bezier curve whose end points are 0 and 1. The (1 - s)³ term is
    // missing because the start point it would weigh is 0.
    auto coordinate = [](double s, double c1, double c2) {
        return 3 * (1 - s) * (1 - s) * s * c1 + 3 * (1 - s) * s * s * c2 + s * s * s;
    };
    double s = target;
    for (int i = 0; i < 50; ++i) {
        const double h = 1e-7;
        // The slope at s = 0 is 3 * x1, which vanishes for x1 = 0, so the target has to lie inside
        // the segment. The times used below give targets from 0.1 to 0.95.
        const double slope = (coordinate(s + h, x1, x2) - coordinate(s - h, x1, x2)) / (2 * h);
        s -= (coordinate(s, x1, x2) - target) / slope;
    }
    return coordinate(s, y1, y2);
}

TEST(Storyboard, TrackValuesOverTime) {
    struct Case {
        const char* what;
        std::vector<assets::UiKeyframe> keys;
        float time;
        float value;
    };
    // Time 2 in the second segment is halfway from key 1 (value 10) to key 3 (value -10), hence 0.
    // Outside the keys the nearest key's value holds, and a track without keys yields 0.
    const Case cases[] = {
        {"no keys", {}, 0.3f, 0.0f},
        {"one key before", {key(1, 7)}, -5, 7},
        {"one key at", {key(1, 7)}, 1, 7},
        {"one key after", {key(1, 7)}, 9, 7},
        {"linear half way", {key(0, 0), key(1, 10)}, 0.5f, 5},
        {"linear past the end", {key(0, 0), key(1, 10)}, 2, 10},
        {"linear before the start", {key(0, 0), key(1, 10)}, -1, 0},
        {"at the first key", {key(0, 0), key(1, 10)}, 0, 0},
        {"at the last key", {key(0, 0), key(1, 10)}, 1, 10},
        {"second segment", {key(0, 0), key(1, 10), key(3, -10)}, 2, 0},
        {"at an inner key", {key(0, 0), key(1, 10), key(3, -10)}, 1, 10},
        {"a delayed start holds the first value", {key(2, 4), key(4, 8)}, 1, 4},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(evaluateTrack(track("E", 1, c.keys), c.time), c.value, 1e-4) << c.what;
    }
}

TEST(Storyboard, EasingFollowsTheEndingKeysSpline) {
    struct Spline {
        float x1, y1, x2, y2;
    };
    for (const Spline sp : {Spline{0.42f, 0, 1, 1}, Spline{0, 0, 0.58f, 1}, Spline{0.25f, 0.1f, 0.25f, 1},
                            Spline{0.7f, -0.4f, 0.3f, 1.4f}}) {
        // The first key's spline must not matter: only the key that ends the segment eases it.
        const auto t = track("E", 1, {key(1, 2, 0.9f, 0.9f, 0.1f, 0.1f), key(3, 12, sp.x1, sp.y1, sp.x2, sp.y2)});
        for (float time : {1.2f, 1.5f, 2.0f, 2.5f, 2.9f}) {
            // The segment runs from time 1 to 3 and from value 2 to 12: time 1.2 is the fraction
            // 0.1. The last spline has y values below 0 and above 1, so its result may leave the
            // range 2 to 12 and must not be clamped.
            const double want = 2 + 10 * easedOracle(sp.x1, sp.y1, sp.x2, sp.y2, (time - 1) / 2.0);
            EXPECT_NEAR(evaluateTrack(t, time), want, 1e-4) << sp.x1 << " " << time;
        }
    }
}

TEST(Storyboard, ApplySetsTheAnimatedProperties) {
    assets::UiLayout layout;
    // Properties 1 to 6 land in x, y, scaleX, scaleY, rotation and opacity. The tracks for
    // property 7 and for "Other" carry values, 99 and 50, that would stand out if they leaked into
    // the pose.
    assets::UiStoryboard show{
        "Show",
        {track("Icon", 1, {key(0, 3)}), track("Icon", 2, {key(0, 4)}), track("Icon", 3, {key(0, 0.5f)}),
         track("Icon", 4, {key(0, 2)}), track("Icon", 5, {key(0, 1.5f)}), track("Icon", 6, {key(0, 0.25f)}),
         track("Icon", 7, {key(0, 99)}), track("Other", 1, {key(0, 50)})}};
    // A second storyboard of the same name: applied after the first, its x wins.
    assets::UiStoryboard again{"Show", {track("Icon", 1, {key(0, 0), key(1, 10)})}};
    assets::UiStoryboard hide{"Hide", {track("Icon", 6, {key(0, 0)})}};
    // Layout order decides who wins: "Show" first sets x to 3, then its second board sets it to 5,
    // halfway from 0 to 10 at time 0.5. "Hide" lies between them and must be skipped by name.
    layout.storyboards = {show, hide, again};

    Pose pose;
    applyStoryboard(pose, layout, "Show", 0.5f, "Icon");
    EXPECT_FLOAT_EQ(pose.x, 5);
    EXPECT_FLOAT_EQ(pose.y, 4);
    EXPECT_FLOAT_EQ(pose.scaleX, 0.5f);
    EXPECT_FLOAT_EQ(pose.scaleY, 2);
    EXPECT_FLOAT_EQ(pose.rotation, 1.5f);
    EXPECT_FLOAT_EQ(pose.opacity, 0.25f);
    EXPECT_TRUE(pose.hasScaleX && pose.hasScaleY && pose.hasRotation && pose.hasOpacity);

    struct Case {
        const char* what;
        std::string storyboard;
        std::string element;
    };
    for (const Case& c : {Case{"unknown storyboard", "Spin", "Icon"}, Case{"unknown element", "Show", "Missing"},
                          Case{"names compare exactly", "show", "Icon"}, Case{"element case", "Show", "icon"}}) {
        Pose untouched;
        applyStoryboard(untouched, layout, c.storyboard, 0.5f, c.element);
        EXPECT_TRUE(untouched.x == 0 && untouched.y == 0 && untouched.scaleX == 1 && untouched.scaleY == 1 &&
                    untouched.rotation == 0 && untouched.opacity == 1 && !untouched.hasOpacity &&
                    !untouched.hasScaleX && !untouched.hasScaleY && !untouched.hasRotation)
            << c.what;
    }

    // Values are assigned: a later storyboard overwrites, an unrelated one keeps the rest.
    Pose layered;
    // At time 0 "Show" leaves y at 4 and opacity at 0.25; "Hide" then replaces the opacity alone.
    applyStoryboard(layered, layout, "Show", 0, "Icon");
    applyStoryboard(layered, layout, "Hide", 0, "Icon");
    EXPECT_FLOAT_EQ(layered.opacity, 0);
    EXPECT_FLOAT_EQ(layered.y, 4);
}

TEST(Storyboard, LongestTrackCountsRepeats) {
    // A negative repeat count is what sets the two rules apart: multiplied it makes the track
    // negative (so it never wins over 0), counted once it plays its duration.
    struct Case {
        const char* what;
        std::vector<std::vector<std::pair<float, int>>> boards;  // per "Open" board: duration, repeat
        float multiplied, atLeastOnce;
    };
    // A repeat of 0 counts as one play under both rules. For {3, -2} and {1, 0} the products are
    // -6 and 1, so the first rule gives 1, while playing at least once gives 3 and 1, so the
    // second gives 3.
    const Case cases[] = {
        {"no storyboard of that name", {}, 0, 0},
        {"a storyboard without tracks", {{}}, 0, 0},
        {"no repeat plays once", {{{2, 0}}}, 2, 2},
        {"a repeat multiplies", {{{2, 3}}}, 6, 6},
        {"a negative repeat", {{{2, -1}}}, 0, 2},
        {"the longest track wins", {{{3, -2}, {1, 0}}}, 1, 3},
        {"over every storyboard of the name", {{{1, 0}}, {{0.5f, 4}}}, 2, 2},
    };
    for (const Case& c : cases) {
        assets::UiLayout layout;
        // This board's track of 50 is longer than any expected result, so a search that ignored
        // the name would show up in every row.
        layout.storyboards.push_back({"Close", {}});
        layout.storyboards.back().tracks.push_back(track("Icon", 1, {}));
        layout.storyboards.back().tracks.back().duration = 50;
        for (const auto& tracks : c.boards) {
            assets::UiStoryboard board{"Open", {}};
            for (const auto& [duration, repeat] : tracks) {
                board.tracks.push_back(track("Icon", 1, {}));
                board.tracks.back().duration = duration;
                board.tracks.back().repeat = static_cast<std::int16_t>(repeat);
            }
            layout.storyboards.push_back(board);
        }
        EXPECT_FLOAT_EQ(longestTrack(layout, "Open"), c.multiplied) << c.what;
        EXPECT_FLOAT_EQ(longestTrackPlayedAtLeastOnce(layout, "Open"), c.atLeastOnce) << c.what;
        // The overload for a single board can be compared only when exactly one "Open" board
        // exists. With none, back() would be "Close"; with two, it would cover just part of the
        // expected maximum.
        if (c.boards.size() == 1) {
            EXPECT_FLOAT_EQ(longestTrack(layout.storyboards.back()), c.multiplied) << c.what;
        }
    }
}

}  // namespace
}  // namespace vorel::frontend
