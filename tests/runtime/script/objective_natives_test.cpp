/*
 * Checks the objective markers: arrows kept in three slots, and sub-objective groups identified by
 * name and kind. Setter calls register names, and update then asks the callbacks of a
 * SubObjectiveWorld about positions and hidden objects, advances the fades and drops what is no
 * longer wanted. The first tests drive an ObjectiveState directly; the last two reach the same
 * state through the script runner, which supplies queries from its own hooks and object sets.
 */
#include "runtime/script/objective_natives.hpp"

#include "tests/runtime/script/script_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vorel;
using namespace vorel::testsupport;
using runtime::ObjectiveState;
using runtime::SubObjectiveWorld;

std::vector<std::string> arrowNames(const std::vector<runtime::ObjectiveArrow>& list) {
    std::vector<std::string> out;
    for (const auto& a : list) out.push_back(a.object);
    return out;
}

// A full slot refuses the 33rd arrow, so "o31" stays last. Removal puts the last arrow into the
// gap, so positions in the list are not stable.
TEST(ObjectiveArrows, ThirtyTwoPerSlotAndRemovalMovesTheLast) {
    std::vector<assets::ScriptCall> calls;
    for (int i = 0; i < 33; ++i) {
        calls.push_back(scriptCall("subobjectivearrowgotoenable", {"O" + std::to_string(i), "1"}));
    }
    calls.push_back(scriptCall("subobjectivearrowgotoenable", {"o0", "1"}));  // already there
    ScriptWorld world(singleScriptLevel(calls));
    world.runner.start("s");
    ObjectiveState& st = world.runner.objectives;
    ASSERT_EQ(st.arrows[0].size(), 32u);
    EXPECT_EQ(st.arrows[0].back().object, "o31");
    st.setArrow(0, "o1", false);
    EXPECT_EQ(st.arrows[0][1].object, "o31");
    // The removal left one place free, so the name refused earlier now fits.
    st.setArrow(0, "o32", true);
    EXPECT_EQ(st.arrows[0].back().object, "o32");
    st.setArrow(3, "x", true);  // no such slot
    EXPECT_TRUE(st.arrows[1].empty() && st.arrows[2].empty());
    // A new arrow starts with the whole 0.5 s of its fade in still to run; fadeTime counts down.
    EXPECT_FLOAT_EQ(st.arrows[0][0].fadeTime, 0.5f);
}

// The limit of four units is inclusive: 4.0 starts the fade out and 4.01 does not.
TEST(ObjectiveArrows, UseMarkerWithinFourUnitsFadesOutAndFadesTurnRound) {
    for (const float distance : {4.0f, 4.01f}) {
        ObjectiveState st;
        st.setArrow(2, "lever", true);
        SubObjectiveWorld world;
        world.playerPosition = {1, 0, 0};
        // The marker shares x and z with the player at (1, 0, 0), so the distance between them is
        // exactly the loop value.
        world.useMarker = [&](const std::string&, float* p, float& opacity) {
            p[0] = 1;
            p[1] = distance;
            p[2] = 0;
            opacity = 1;
            return true;
        };
        st.update(0.1f, world);
        EXPECT_EQ(st.arrows[2][0].fadingOut, distance == 4.0f) << distance;
    }
    // Fading in with 0.2 s left, asked to fade out: 0.3 s left of the fade out.
    ObjectiveState st;
    st.setArrow(0, "a", true);
    st.update(0.3f, {});
    EXPECT_FLOAT_EQ(st.arrows[0][0].fadeTime, 0.2f);
    // The request only marks the arrow. The next update acts on it, and its zero time step leaves
    // the turn itself visible: 0.5 - 0.2 = 0.3, which keeps the opacity from jumping.
    st.requestArrowHide("a");
    st.update(0.0f, {});
    EXPECT_TRUE(st.arrows[0][0].fadingOut);
    EXPECT_FLOAT_EQ(st.arrows[0][0].fadeTime, 0.3f);
    // The request is used up by the turn, so a later update does not apply it again.
    EXPECT_FALSE(st.arrows[0][0].hideRequested);
    // A hidden object loses its arrow.
    SubObjectiveWorld hiding;
    // Hiding removes the arrow within one update, although 0.1 s is less than the fade out has
    // left.
    hiding.hidden = [](const std::string& n) { return n == "a"; };
    st.update(0.1f, hiding);
    EXPECT_TRUE(st.arrows[0].empty());
}

TEST(ObjectiveArrows, AlphaAnchorsAndQuad) {
    // With 0.1 s of 0.5 s left, a fade in stands at 1 - 0.2 = 0.8 and a fade out at 0.2. Both
    // scale 255; the 200 passed in applies once the fade in is over.
    runtime::ObjectiveArrow arrow{"x", 0.1f, false, false};
    EXPECT_EQ(runtime::objectiveArrowAlphaByte(arrow, 200), 204);  // 255 x 0.8
    arrow.fadingOut = true;
    EXPECT_EQ(runtime::objectiveArrowAlphaByte(arrow, 200), 51);  // 255 x 0.2
    arrow.fadeTime = 0;
    EXPECT_EQ(runtime::objectiveArrowAlphaByte(arrow, 200), 0);
    arrow.fadingOut = false;
    EXPECT_EQ(runtime::objectiveArrowAlphaByte(arrow, 200), 200);

    const float point[3] = {1, 2, 3};
    // asin(1) is a quarter turn, so a sine of time / 0.2 is at its peak and adds the full 0.2. The
    // rest is the point's y of 2, the height of 2 and a fixed 1.2.
    const auto anchor = runtime::objectiveArrowAnchor(point, 2, 0, 0.2f * std::asin(1.0f));
    EXPECT_FLOAT_EQ(anchor[1], 2 + 2 + 1.2f + 0.2f);
    // At time 0 the wave adds nothing, and this variant takes no height: 2 + 1.2 = 3.2.
    EXPECT_FLOAT_EQ(runtime::objectiveArrowUseMarkerAnchor(point, 0)[1], 3.2f);
    const float right[3] = {2, 0, 0};
    const float up[3] = {0, 4, 0};
    // Corners lie half of each axis vector from the centre, so right (2, 0, 0) gives x of 1 either
    // way and up (0, 4, 0) gives y of 2. They run round the quad, starting at minus right, plus
    // up.
    const auto quad = runtime::objectiveArrowQuad({0, 0, 0}, right, up);
    EXPECT_EQ(quad[0], (std::array<float, 3>{-1, 2, 0}));
    EXPECT_EQ(quad[1], (std::array<float, 3>{1, 2, 0}));
    EXPECT_EQ(quad[2], (std::array<float, 3>{1, -2, 0}));
    EXPECT_EQ(quad[3], (std::array<float, 3>{-1, -2, 0}));
}

// The group's own object counts as one more point unless plainCentre says otherwise or its
// position is unknown: (0 + 2 + 4) / 3 = 2 against (0 + 2) / 2 = 1.
TEST(SubObjectives, CentreMeansTheMembersAndTheGroupsObject) {
    struct Case {
        const char* what;
        bool plain;
        bool objectKnown;
        std::array<float, 3> centre;
    };
    // Members (0,0,0) and (2,0,0); the group's own object at (4,0,0).
    const Case cases[] = {
        {"with the object", false, true, {2, 0, 0}},
        {"plain centre", true, true, {1, 0, 0}},
        {"object without a position", false, false, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        ObjectiveState st;
        st.setSubObjective("grp", "a", 0, true, true);
        st.setSubObjective("grp", "b", 0, true, true);
        std::map<std::string, std::array<float, 3>> positions{{"a", {0, 0, 0}}, {"b", {2, 0, 0}}};
        if (c.objectKnown) positions["grp"] = {4, 0, 0};
        SubObjectiveWorld world;
        world.targetPosition = positionsOf(positions);
        world.plainCentre = [&](const std::string&) { return c.plain; };
        // Centres are worked out in update, not when members are added.
        st.update(0.1f, world);
        ASSERT_EQ(st.groups.size(), 1u);
        EXPECT_EQ(st.groups[0].centre, c.centre) << c.what;
    }
}

// A member is dropped for being hidden only after an update has seen it visible. This keeps
// objects that are listed before they appear.
TEST(SubObjectives, MembersComeAndGo) {
    ObjectiveState st;
    st.setSubObjective("g", "m", 0, true, false);  // hidden when added
    st.setSubObjective("g", "m", 0, true, true);   // already listed: flag unchanged
    st.setSubObjective("g", "m", 1, true, true);   // same name, other kind
    bool hidden = true;
    SubObjectiveWorld world;
    // Captures the local flag by reference, so changing hidden between updates changes the answer.
    world.hidden = [&](const std::string&) { return hidden; };
    world.onMap = [](const float*) { return false; };
    world.targetPosition = positionsOf({{"m", {1, 1, 1}}});
    st.update(0.25f, world);
    ASSERT_NE(st.group("g", 0), nullptr);
    EXPECT_EQ(st.group("g", 0)->members.size(), 1u);  // hidden, never seen: kept
    EXPECT_TRUE(st.group("g", 0)->shown);            // off the map: the indicator fades in
    EXPECT_FLOAT_EQ(st.group("g", 0)->fade, 0.25f);
    hidden = false;
    st.update(0.1f, world);  // now seen
    hidden = true;
    st.update(0.1f, world);  // seen and hidden: removed, and the group goes
    EXPECT_EQ(st.group("g", 0), nullptr);
    EXPECT_EQ(st.group("g", 1), nullptr);  // also hidden and seen before

    // Off names another group of the kind that lists the member.
    ObjectiveState other;
    other.setSubObjective("a", "x", 0, true, true);
    other.setSubObjective("b", "y", 0, true, true);
    // No group "zzz" exists, so switching off falls back to the group of the same kind that holds
    // "x".
    other.setSubObjective("zzz", "x", 0, false, true);
    EXPECT_TRUE(other.group("a", 0)->members.empty());
    // The emptied group stays until the next update removes it.
    other.update(0, {});
    EXPECT_EQ(other.group("a", 0), nullptr);
    EXPECT_NE(other.group("b", 0), nullptr);
    // "y" already takes one of the 32 places, so 31 of these 33 names get in.
    for (int i = 0; i < 33; ++i) other.setSubObjective("b", "m" + std::to_string(i), 0, true, true);
    EXPECT_EQ(other.group("b", 0)->members.size(), 32u);
}

TEST(ObjectiveNatives, RunnerEntriesCountAndSwitch) {
    ScriptWorld world(singleScriptLevel({
        scriptCall("setactivewaypoint", {"WP", "1"}),
        scriptCall("subobjectivegotoenable", {"Grp", "Crate", "1"}),
        scriptCall("subobjectiveenemyenable", {"Grp", "Crate", "1"}),
        scriptCall("subobjectivearrowenemyenable", {"Thief", "1"}),
        scriptCall("enablescanner", {"1"}),
        scriptCall("blackoutmap", {"1"}),
        scriptCall("panmaptoobject", {"Tower", "1", "2", "3"}),
        scriptCall("setmapdummylocobj", {"Dummy"}),
        scriptCall("clearmapdummylocobj"),
        scriptCall("enableminimapwipe"),  // too few: nothing, not counted
    }));
    // Must come before start: the visible flag is taken from the hidden set when the member is
    // added.
    world.objects.hidden.insert("crate");
    world.runner.start("s");
    const ObjectiveState& st = world.runner.objectives;
    EXPECT_EQ(st.activeWaypoints, std::vector<std::string>{"wp"});  // no such waypoint: on as asked
    // Two calls name "Grp" and "Crate", yet one group with one member is the result.
    ASSERT_EQ(st.groups.size(), 1u);
    EXPECT_EQ(st.groups[0].members, std::vector<std::string>{"crate"});
    EXPECT_FALSE(st.groups[0].visible[0]);
    EXPECT_EQ(arrowNames(st.arrows[1]), std::vector<std::string>{"thief"});
    EXPECT_TRUE(st.scannerEnabled);
    EXPECT_TRUE(st.mapBlackout);
    EXPECT_EQ(st.panTarget, "tower");
    EXPECT_TRUE(st.mapDummyObject.empty());
    EXPECT_EQ(st.calls[6], 1u);
    EXPECT_EQ(st.calls[10], 1u);
    EXPECT_EQ(st.calls[5], 0u);
    EXPECT_EQ(st.calls[2], 0u);
    // The blacked-out map holds the dialog background up on the text state's next step.
    world.runner.update(0.1f);
    // The background gains 0.2 in a step of 0.1 s.
    EXPECT_FLOAT_EQ(world.runner.textState.backgroundFade.alpha, 0.2f);
}

// The carry waypoint's name serves as the group name. Carry targets go to kind 2 and arrow slot 2,
// the other markers to kind 1 and arrow slot 1.
TEST(ObjectiveNatives, RunnerMarkersUseTheCarryGroupAndFillEmptyQueries) {
    ScriptWorld world(singleScriptLevel({}));
    world.runner.waypoints.carryItWaypoint = "bits.waypointforcarryit";
    world.objects.hidden.insert("hidden");
    world.runner.setCarryGroupTarget("box", true);
    world.runner.setCarryGroupTarget("hidden", true);
    world.runner.setVorelMarkers("Van", true);
    ObjectiveState& st = world.runner.objectives;
    ASSERT_NE(st.group("bits.waypointforcarryit", 2), nullptr);
    EXPECT_EQ(st.group("bits.waypointforcarryit", 2)->members, (std::vector<std::string>{"box", "hidden"}));
    EXPECT_FALSE(st.group("bits.waypointforcarryit", 2)->visible[1]);
    EXPECT_EQ(arrowNames(st.arrows[2]), (std::vector<std::string>{"box", "hidden"}));
    EXPECT_EQ(st.group("bits.waypointforcarryit", 1)->members, std::vector<std::string>{"van"});
    EXPECT_EQ(arrowNames(st.arrows[1]), std::vector<std::string>{"van"});

    // The runner's own queries: the position hook, the hidden set and the disabled set.
    world.runner.objectPosition = positionsOf({{"box", {2, 0, 0}}, {"van", {4, 0, 0}}});
    world.objects.disabled.insert("box");
    // The empty world leaves its callbacks unset, and the runner fills them in. Otherwise neither
    // the arrows nor the centre below would change.
    world.runner.updateObjectiveMarkers(0.1f, {});
    EXPECT_TRUE(arrowNames(st.arrows[2]).empty());  // hidden and disabled objects lose their arrows
    // The group's name has no position in the hook, so the centre is that of its one member.
    EXPECT_EQ(st.group("bits.waypointforcarryit", 1)->centre, (std::array<float, 3>{4, 0, 0}));
    world.runner.setCarryGroupTarget("box", false);
    world.runner.setVorelMarkers("van", false);
    EXPECT_TRUE(st.arrows[1].empty());
}

}  // namespace
