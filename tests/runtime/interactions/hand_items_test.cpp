// Hand items: the clip's item and bone, its visibility track, show and hide events and the
// per-item states.
#include "runtime/interactions/hand_items.hpp"

#include "tests/support/anim_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::AnimationTarget;

vorel::assets::Animation itemClip(std::vector<std::pair<float, float>> keys,
                                  std::vector<AnimationTarget> aspects = {{0, "Gun"}, {4, "R_Hand"}}) {
    return ts::clipWithSubAnimations(
        31, 1,
        {{0x1111, {ts::stepTrack(0x2222, {{0, 7}})}, {}, {{0, "decoy"}, {4, "decoy_bone"}}},
         {0x3333, {ts::stepTrack(0x4444, {}), ts::stepTrack(kHandItemTrack, std::move(keys))}, {}, std::move(aspects)}});
}

TEST(HandItems, ItemFromTheAspectsOfTheTracksSubAnimation) {
    struct Case {
        const char* what;
        std::vector<AnimationTarget> aspects;
        std::optional<std::pair<std::string, std::string>> expected;
    };
    const Case cases[] = {
        {"model and bone", {{0, "Gun"}, {4, "R_Hand"}}, std::make_pair("Gun", "R_Hand")},
        {"later entries win", {{4, "a"}, {0, "m1"}, {7, "x"}, {0, "m2"}, {4, "b"}}, std::make_pair("m2", "b")},
        {"no bone", {{0, "Gun"}}, std::nullopt},
        {"no model", {{4, "R_Hand"}}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(handItem(itemClip({{0, 1}}, c.aspects)), c.expected) << c.what;
    EXPECT_FALSE(handItem(ts::clipWithSubAnimations(31, 1, {{0x1, {ts::stepTrack(0x2, {{0, 1}})}, {}, {{0, "m"}, {4, "b"}}}})));
    auto noAspects = itemClip({{0, 1}});
    noAspects.subTargets.resize(1);  // the track's sub-animation has no aspect list
    EXPECT_FALSE(handItem(noAspects));
}

TEST(HandItems, EventsFromTheTrack) {
    const auto clip = itemClip({{0, 0}, {0.3f, 1}, {0.8f, 0}});
    EXPECT_EQ(handItemTrackValue(clip, 0.35f), 1);
    EXPECT_EQ(handItemTrackValue(itemClip({{0.3f, 1}}), 0.1f), 0);  // every key later
    struct Step {
        float time;
        bool suppress;
        int expected;  // -1 none, 0 hide, 1 show
    };
    const std::vector<std::vector<Step>> runs = {
        {{0.1f, false, -1}, {0.35f, false, 1}, {0.5f, false, -1}, {0.9f, false, 0}},
        {{0.1f, false, -1}, {0.35f, true, -1}, {0.5f, false, -1}, {0.9f, false, 0}},
    };
    for (std::size_t r = 0; r < runs.size(); ++r) {
        HandItemTrack track;
        for (const Step& s : runs[r]) {
            const auto event = track.update(clip, s.time, s.suppress);
            EXPECT_EQ(event ? (event->shown ? 1 : 0) : -1, s.expected) << "run " << r << " at " << s.time;
            if (event) {
                EXPECT_EQ(event->model, "Gun");
                EXPECT_EQ(event->bone, "R_Hand");
            }
        }
    }

    // A clip without a hand item resets the value: the next item clip starting at 1 shows
    // at its first update unless that update is suppressed.
    for (bool suppress : {false, true}) {
        HandItemTrack track;
        track.value = 1;
        EXPECT_FALSE(track.update(ts::clipWithSubAnimations(31, 1, {}), 0.5f, false));
        EXPECT_EQ(track.value, 0);
        const auto event = track.update(itemClip({{0, 1}}), 0.0f, suppress);
        EXPECT_EQ(event.has_value(), !suppress);
        EXPECT_EQ(track.value, 1);
    }
}

TEST(HandItems, KeysAndStates) {
    EXPECT_EQ(handItemKey("Gun_\xC3\x84Z"), "gun_\xC3\x84z");  // bytes past ASCII stay
    HandItemSet set;
    auto [added, isNew] = set.apply({true, "Gun", "R_Hand"});
    EXPECT_TRUE(isNew);
    EXPECT_EQ(added->key, "gun");
    EXPECT_EQ(added->bone, "r_hand");
    auto [same, again] = set.apply({false, "gun", "Other"});
    EXPECT_FALSE(again);
    EXPECT_EQ(same, &set.items[0]);
    EXPECT_FALSE(set.items[0].shown);
    EXPECT_EQ(set.items[0].bone, "r_hand");  // a hide keeps the bone
    set.apply({true, "GUN", "L_Hand"});
    EXPECT_EQ(set.items[0].bone, "l_hand");
    ASSERT_EQ(set.items.size(), 1u);
    EXPECT_EQ(set.find("gUn"), &set.items[0]);
    EXPECT_EQ(set.find("knife"), nullptr);

    // A hide of an item never seen adds it hidden, without a bone.
    auto [hidden, hiddenNew] = set.apply({false, "Knife", "R_Hand"});
    EXPECT_TRUE(hiddenNew);
    EXPECT_FALSE(hidden->shown);
    EXPECT_EQ(hidden->bone, "");
    EXPECT_EQ(set.items.size(), 2u);
}

}  // namespace
