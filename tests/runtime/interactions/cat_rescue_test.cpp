// Cat rescue: spots of the one class with their cats, the clips each entered state plays and
// the names a finished rescue queues for disabling.
#include "runtime/interactions/cat_rescue.hpp"

#include "tests/support/level_fixture.hpp"
#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::Level;
using vorel::assets::LevelObject;

// A level with three usable spots and one near miss. Between them they cover a cat that exists,
// one that is missing and one written in another letter case.
struct CatLevel {
    Level spotClass;
    Level level;
    std::map<std::string, const Level*> classes;

    CatLevel() {
        spotClass.params = {ts::levelReferenceParam("Cat", "")};
        Level source;
        source.objects = {
            ts::levelObject("Roof_Spot", kCatRescueClass, {ts::levelReferenceParam("Cat", "Kitty")}),
            ts::levelObject("Kitty", "props/cat"),
            ts::levelObject("Lonely_Spot", kCatRescueClass, {ts::levelReferenceParam("Cat", "Nobody")}),
            ts::levelObject("Case_Variant", "Props/Ability_Freeplay_Fireman_Cat_UseSpot",
                            {ts::levelReferenceParam("Cat", "Kitty")}),
            ts::levelObject("Tree_Spot", kCatRescueClass, {ts::levelReferenceParam("Cat", "Tom")}),
            ts::levelObject("TOM", "props/cat"),
        };
        // Writing and parsing the level brings its names into the form the reader gives them,
        // which is why Tom and TOM meet as tom.
        level = vorel::assets::parseLevel(ts::levelFile(source));
        classes[kCatRescueClass] = &spotClass;
        // The variant spelling can be looked up as well, so its spot is refused by the exact
        // comparison of class names and not for want of a class.
        classes["Props/Ability_Freeplay_Fireman_Cat_UseSpot"] = &spotClass;
    }
    std::function<const Level*(const std::string&)> lookup() const {
        return vorel::testsupport::classLookupOf(classes);
    }
};

TEST(CatRescue, LoadsSpotsOfTheExactClassWithTheirCats) {
    CatLevel f;
    CatRescueSet set;
    // A leftover name shows that load clears the queue as well as replacing the spots.
    set.disabled = {"stale"};
    set.load(f.level, f.lookup());
    ASSERT_EQ(set.spots.size(), 3u);
    EXPECT_EQ(set.spots[0].spot, "roof_spot");
    EXPECT_EQ(set.spots[0].cat, "kitty");
    EXPECT_EQ(set.spots[1].cat, "");  // names no object of the level
    EXPECT_EQ(set.spots[2].cat, "tom");
    for (const CatRescueSpot& s : set.spots) {
        // State 0 with 1 waiting means that nothing is entered at load; the first update enters
        // state 1 and plays its clip.
        EXPECT_EQ(s.state, 0);
        EXPECT_EQ(s.next, 1);
        EXPECT_EQ(s.time, 0.0f);
    }
    EXPECT_TRUE(set.disabled.empty());
    // The spot without a cat adds nothing here, so the list is shorter than the list of spots.
    EXPECT_EQ(set.cats(), (std::vector<std::string>{"kitty", "tom"}));

    CatRescueSet none;
    none.load(f.level, [](const std::string&) -> const Level* { return nullptr; });
    EXPECT_TRUE(none.spots.empty());
    EXPECT_TRUE(none.update(0.1f).empty());
    EXPECT_TRUE(none.cats().empty());
    // An empty lookup throws on use, unlike the one above that answers with null and merely leaves
    // the set empty.
    EXPECT_THROW(none.load(f.level, {}), std::bad_function_call);
}

TEST(CatRescue, EnteredStatesPlayTheirClipsAndTheRescueQueuesNames) {
    CatLevel f;
    CatRescueSet set;
    set.load(f.level, f.lookup());

    const std::vector<AnimationPlay> first = set.update(0.5f);
    ASSERT_EQ(first.size(), 2u);  // the spot without a cat plays nothing
    EXPECT_EQ(first[0].object, "kitty");
    EXPECT_EQ(first[1].object, "tom");
    for (const AnimationPlay& p : first) {
        EXPECT_EQ(p.request.clip, "idle_sat");
        EXPECT_TRUE(p.request.loop);
        EXPECT_EQ(p.request.mode, 1u);
        EXPECT_EQ(p.request.folder, "");
        EXPECT_FALSE(p.request.character);
        EXPECT_EQ(p.request.offset, 0u);
        EXPECT_EQ(p.request.speed, 1.0f);
        EXPECT_EQ(p.request.transitionSeconds, 0.0f);
    }
    // The update that enters a state sets its time to 0 and does not add its own step. After 0.5
    // and then 0.25 the time is therefore 0.25, and no clip is started again.
    EXPECT_TRUE(set.update(0.25f).empty());
    EXPECT_FLOAT_EQ(set.spots[0].time, 0.25f);

    // Requesting the state it is in keeps its time running.
    set.request("roof_spot", 1);
    EXPECT_TRUE(set.update(0.25f).empty());
    EXPECT_FLOAT_EQ(set.spots[0].time, 0.5f);

    struct Step {
        std::uint32_t state;
        const char* clip;  // nullptr: no play
        bool loop;
    };
    // The order is not numeric, since a request may lead from one state to another freely. State 5
    // is entered like the others but has no clip.
    const Step steps[] = {{4, "rescuecat_jump", false}, {6, "rescuecat_jump_idle", true},
                          {7, "rescuecat_rescue", false}, {5, nullptr, false}};
    for (const Step& s : steps) {
        set.request("roof_spot", s.state);
        // This comes after the valid request, so if the name matched, 8 would replace the wanted
        // state and the next check would fail.
        set.request("Roof_Spot", 8);  // names compare byte for byte: no effect
        const std::vector<AnimationPlay> plays = set.update(0.1f);
        EXPECT_EQ(set.spots[0].state, static_cast<std::int32_t>(s.state));
        // Zero although the update was given 0.1, because entering a state restarts its time.
        EXPECT_EQ(set.spots[0].time, 0.0f);
        if (s.clip == nullptr) {
            EXPECT_TRUE(plays.empty()) << s.state;
            continue;
        }
        ASSERT_EQ(plays.size(), 1u) << s.state;
        EXPECT_EQ(plays[0].request.clip, s.clip);
        EXPECT_EQ(plays[0].request.loop, s.loop);
        // The play mode follows the loop flag: 1 when looping and 0 when played once.
        EXPECT_EQ(plays[0].request.mode, s.loop ? 1u : 0u);
    }

    // Two requests before one update: only the last is entered.
    set.request("roof_spot", 7);
    set.request("roof_spot", 8);
    set.request("lonely_spot", 8);
    EXPECT_TRUE(set.update(0.1f).empty());
    // The cat comes before its spot, and the spot without a cat queues just its own name. State 7,
    // replaced before the update, played nothing.
    EXPECT_EQ(set.takeDisabled(), (std::vector<std::string>{"kitty", "roof_spot", "lonely_spot"}));
    EXPECT_TRUE(set.takeDisabled().empty());
    set.request("nowhere", 8);
    // The spots still in state 8 do not enter it again, so their names are not queued a second
    // time.
    EXPECT_TRUE(set.update(0.1f).empty());
    EXPECT_TRUE(set.disabled.empty());
}

TEST(CatRescue, RequestReachesEverySpotOfTheName) {
    CatRescueSet set;
    // State and next are both 1, so no spot has an entry waiting and the plays below come from the
    // request alone.
    set.spots = {{"a", "c1", 1, 1, 0.0f}, {"b", "c2", 1, 1, 0.0f}, {"a", "c3", 1, 1, 0.0f}};
    set.request("a", 4);
    // A step of 0 still enters the requested state; entering does not depend on time passing.
    const std::vector<AnimationPlay> plays = set.update(0.0f);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].object, "c1");
    EXPECT_EQ(plays[1].object, "c3");
}

}  // namespace
