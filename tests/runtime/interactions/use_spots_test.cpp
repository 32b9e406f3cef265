/*
 * Checks how use spots are read from a level and when they fire. The fixture builds a small level
 * with its classes, loads the set through a class lookup and offers a helper that presses use at a
 * point. Loading merges the class defaults with each object's own parameters and resolves the
 * trigger name; update then tests the player's position against each zone. Firing spends a spot
 * until it is reactivated, so the order of presses within a test matters.
 */
#include "runtime/interactions/use_spots.hpp"

#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

using vorel::testsupport::levelObject;

using vorel::assets::Level;
using vorel::assets::LevelObject;
using vorel::assets::LevelParam;
using vorel::runtime::UseSpotSet;
using vorel::testsupport::levelIntParam;
using vorel::testsupport::levelReferenceParam;
using vorel::testsupport::levelVec3Param;

const std::string kSpotClass = "props/prop_simpleuse";

LevelObject spot(const std::string& name, std::array<float, 3> at, const std::string& trigger,
                 std::vector<LevelParam> more = {}) {
    more.push_back(levelVec3Param("initialposition", at));
    more.push_back(levelReferenceParam("TriggerObject", trigger));
    return levelObject(name, kSpotClass, std::move(more));
}

struct SpotLevel {
    std::map<std::string, Level> classes;
    Level level;
    UseSpotSet set;
    vorel::assets::PlacedObjectState state;

    SpotLevel() {
        // Adding the second class below does not invalidate this reference, because std::map keeps
        // its elements in place.
        Level& c = classes[kSpotClass];
        // These are defaults for objects that do not set the parameter themselves: Second starts
        // active through them, while Asleep overrides UseStartActive with 0.
        c.params = {levelReferenceParam("TriggerObject", ""), levelIntParam("SendPlayerObject", 0),
                    levelIntParam("UseStartActive", 1)};
        // The first bound is a decoy whose size of 9 would give it away if the loader took the
        // first one instead of searching by name.
        c.bounds = {vorel::testsupport::levelBound("Other", {0, 0, 0}, {9, 9, 9}),
                    vorel::testsupport::levelBound("UseBound", {0, 1, 0}, {1, 2, 1})};
        classes["Props/Prop_SimpleUse"] = c;  // the class name counts byte for byte
        classes["Props/Prop_SimpleUse"].params = c.params;
        // The order counts: of overlapping spots the earlier one fires first. Lost names a trigger
        // that is not in the level, and lies in the same place as First.
        level.objects = {
            spot("First", {0, 0, 0}, "GateA", {levelIntParam("SendPlayerObject", 3)}),
            spot("Second", {0.5f, 0, 0}, "GateB"),
            spot("Lost", {0, 0, 0}, "Nowhere"),
            spot("Asleep", {10, 0, 0}, "GateA", {levelIntParam("UseStartActive", 0)}),
            levelObject("Cased", "Props/Prop_SimpleUse",
                   {levelVec3Param("initialposition", {0, 0, 0}), levelReferenceParam("TriggerObject", "GateA")}),
            levelObject("GateA", "prop", {}),
            levelObject("GateB", "prop", {}),
        };
        set.load(level, [this](const std::string& n) -> const Level* {
            const auto it = classes.find(n);
            return it == classes.end() ? nullptr : &it->second;
        });
    }

    std::string press(std::array<float, 3> at) {
        // The last two arguments are the use press and whether the player is free; both must be
        // true for a spot to fire.
        const auto actions = set.update(state, at.data(), true, true);
        EXPECT_LE(actions.size(), 1u);
        return actions.empty() ? "" : actions[0].name + ">" + actions[0].trigger;
    }
};

TEST(UseSpotSet, Loads) {
    SpotLevel f;
    ASSERT_EQ(f.set.spots.size(), 4u) << "a class name in other letter case is no spot";
    EXPECT_EQ(f.set.spots[0].name, "first");
    EXPECT_EQ(f.set.spots[0].trigger, "gatea");
    EXPECT_TRUE(f.set.spots[0].sendPlayer);
    EXPECT_EQ(f.set.spots[0].zoneHalfSize, (std::array<float, 3>{1, 2, 1})) << "the usebound, not the first bound";
    // A spot with an unresolved trigger stays in the list with no trigger, so the spots after it
    // keep their positions.
    EXPECT_TRUE(f.set.spots[2].trigger.empty());
    EXPECT_FALSE(f.set.spots[3].active);
    EXPECT_EQ(f.set.spots[3].objectIndex, 3u);

    Level noBound;
    noBound.objects = {spot("Bare", {0, 0, 0}, "Bare")};
    Level bare;
    UseSpotSet other;
    // The lookup does find a class here, so only the absent bound can be the reason for leaving
    // the spot out.
    other.load(noBound, [&bare](const std::string&) { return &bare; });
    EXPECT_TRUE(other.spots.empty()) << "a class without a usebound";
}

TEST(UseSpotSet, FiresOnceFirstOfOverlappingThenTheNext) {
    SpotLevel f;
    // The zones of First and Second are centred at X 0 and 0.5 with a half width of 1, so X 0.25
    // is inside both.
    const std::array<float, 3> both{0.25f, 0.5f, 0};
    // A refused update must not spend the spot; the presses below still find First ready.
    EXPECT_TRUE(f.set.update(f.state, both.data(), true, false).empty()) << "not free";
    EXPECT_TRUE(f.set.update(f.state, both.data(), false, true).empty()) << "not pressed";
    EXPECT_EQ(f.press(both), "first>gatea");
    EXPECT_EQ(f.press(both), "second>gateb");
    EXPECT_EQ(f.press(both), "") << "both spent; the lost spot never fires";
    f.set.reactivate("first");
    EXPECT_EQ(f.press(both), "first>gatea");
    f.set.reactivate("asleep");
    // Disabling blocks a spot without spending it: once the entry is gone, the same press fires.
    f.state.disabled.insert("asleep");
    EXPECT_EQ(f.press({10, 0.5f, 0}), "") << "disabled suspends";
    f.state.disabled.clear();
    EXPECT_EQ(f.press({10, 0.5f, 0}), "asleep>gatea");
}

TEST(UseSpotSet, ZoneFaceIsOutside) {
    SpotLevel f;
    const auto& s = f.set.spots[0];
    // The zone is centred at (0, 1, 0) with half sizes (1, 2, 1), so its faces lie at X 1 and Y 1
    // + 2 = 3. The comparison is strict: 2.999 is in, 3 is out.
    const float face[3] = {1, 1, 0};
    const float inside[3] = {0.999f, 2.999f, 0};
    const float top[3] = {0, 3, 0};
    EXPECT_FALSE(UseSpotSet::inZone(s, face));
    EXPECT_TRUE(UseSpotSet::inZone(s, inside));
    EXPECT_FALSE(UseSpotSet::inZone(s, top));
}

}  // namespace
