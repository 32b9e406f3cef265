/*
 * Checks how switches and levers read their level parameters, move through numbered states, drive
 * the references they own and decide whether a lever can be used. SwitchLevel builds one small
 * level per test, registers its references, creates a script world and loads the set. From there a
 * test calls link, sends messages by lower-case object name and calls update once per 1/30 second
 * step. A message mostly leaves a request on the record, so its effects show in the events of
 * later updates. The last test skips the set and calls the base functions on a bare record.
 */
#include "runtime/interactions/switches.hpp"

#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/level_fixture.hpp"
#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

using vorel::testsupport::levelObject;

namespace ts = vorel::testsupport;

// The class declares Value as 0 while the caller's fallback is 9, so the result tells which source
// was used. A text value gives 9: it is not parsed as 12, and the class value does not step in for
// it.
TEST(SwitchIntParam, TypesAndLimits) {
    vorel::assets::Level classLevel;
    classLevel.params = {ts::levelIntParam("Value", 0)};
    struct Case {
        const char* what;
        vorel::assets::LevelParam param;
        int expected;
    };
    // Type 5 holds raw bits, so 0xFFFFFFFE reads as -2. Floats drop their fraction towards zero,
    // NaN becomes 0, and 3e9 is held at the largest int because it does not fit in 32 bits.
    const Case cases[] = {
        {"integer", ts::levelIntParam("Value", -7), -7},
        {"type 5", ts::levelParam("Value", 5, 0xFFFFFFFEu), -2},
        {"float truncated", ts::levelFloatParam("Value", -2.9f), -2},
        {"NaN", ts::levelFloatParam("Value", std::nanf("")), 0},
        {"huge", ts::levelFloatParam("Value", 3e9f), 2147483647},
        {"huge negative", ts::levelFloatParam("Value", -3e9f), -2147483647 - 1},
        {"text", ts::levelTextParam("Value", "12"), 9},
    };
    for (const Case& c : cases) {
        vorel::assets::LevelObject object;
        object.params = {c.param};
        EXPECT_EQ(vorel::runtime::switchIntParam(object, classLevel, "Value", 9), c.expected) << c.what;
    }
    // Neither the object nor the class declares "Missing", so the caller's fallback comes back.
    vorel::assets::LevelObject object;
    EXPECT_EQ(vorel::runtime::switchIntParam(object, classLevel, "Missing", 4), 4);
}


// ---------------------------------------------------------------------------------------------
// The switch set

using vorel::assets::Level;
using vorel::assets::LevelObject;
using vorel::assets::LevelParam;
using vorel::runtime::SwitchEvent;
using vorel::runtime::SwitchSet;
using Kinds = std::vector<std::uint32_t>;

// Switches and levers over a level whose class levels declare every parameter the tests set.
struct SwitchLevel {
    std::map<std::string, Level> classes;
    Level level;
    vorel::runtime::ReferenceTriggers references;
    // Held by pointer because the world is built from the level, which the constructor body has to
    // fill first.
    std::unique_ptr<vorel::testsupport::ScriptWorld> world;
    SwitchSet set;
    static constexpr float kStep = 1.0f / 30.0f;

    explicit SwitchLevel(std::vector<LevelObject> objects) {
        // Class defaults for both switches and levers, so a test object lists just the parameters
        // it changes.
        const std::vector<LevelParam> common = {
            ts::levelFloatParam("ResetTime", 0), ts::levelIntParam("StartOn", 0), ts::levelIntParam("AlwaysReset", 0),
            ts::levelIntParam("ATTR_SFX_USE", 0), ts::levelFloatParam("USE_SoundDelay", 0),
            ts::levelReferenceParam("TriggerObject", ""), ts::levelIntParam("LeverType", 0),
            ts::levelIntParam("LeverAbility", 0), ts::levelIntParam("Strong", 0)};
        classes["switch"].params = common;
        classes["switch"].params.push_back(ts::levelIntParam("ObjectType", 38, 0));
        classes["lever"].params = common;
        classes["lever"].params.push_back(ts::levelIntParam("ObjectType", 58, 0));
        classes["lever"].bounds = {ts::levelBound("UseBound", {0, 0.5f, 1}, {1, 1, 1})};
        classes["prop"].params = {ts::levelIntParam("ObjectType", 13)};
        level.objects = std::move(objects);
        // Appended after the test's own objects, so those keep indices 0, 1 and so on. It gives
        // TriggerObject something real to name.
        level.objects.push_back(levelObject("Gate", "prop", {}));
        const vorel::assets::ClassLookup lookup = vorel::testsupport::classLookupOf(classes);
        vorel::runtime::registerLevelReferences(references, level, lookup);
        world = std::make_unique<vorel::testsupport::ScriptWorld>(level, true);
        // Loading takes no references. A test that needs each switch tied to its reference entry
        // calls set.link afterwards.
        set.load(level, lookup, {});
    }

    std::vector<SwitchEvent> update() { return set.update(world->objects, kStep, references, world->runner); }
    // Returns the events the message itself raised, which are separate from those of the next
    // update. It also fails the test if no object in the set has that name.
    std::vector<SwitchEvent> send(const std::string& name, std::uint8_t message) {
        std::vector<SwitchEvent> events;
        EXPECT_TRUE(set.message(name, message, references, world->runner, events, false, 1.0f));
        return events;
    }
};

// Keeps the order and any duplicates, so a comparison checks the sequence of effects as well as
// their presence.
Kinds kinds(const std::vector<SwitchEvent>& events) {
    Kinds out;
    for (const auto& e : events) out.push_back(e.effect.kind);
    return out;
}

// One on message is sent, then the state is sampled after every update. State 1 comes first, 2 is
// the timed on state, 3 stays on, and 5 leads back to 0.
TEST(SwitchSet, TurnsOnAndOffThroughTheStates) {
    struct Case {
        const char* what;
        float resetTime;
        bool ownsGate;
        std::vector<int> states;  // after each update following the on message
        Kinds effects;
        int trigger;  // the owned entry's state at the end
    };
    // With steps of 1/30 second, a reset time of 0.1 lasts three updates, hence 2, 2, 2 before 5.
    // Reset time 0 spends a single update in state 2, and -1 goes from 1 straight to 3.
    const Case cases[] = {
        {"reset time 0 turns off at once", 0, false, {1, 2, 5, 0, 0}, {6, 10, 7}, 0},
        {"reset time -1 stays on", -1, false, {1, 3, 3, 3, 3}, {6, 10}, 1},
        {"a tenth of a second is three updates on", 0.1f, false, {1, 2, 2, 2, 5, 0, 0}, {6, 10, 7}, 0},
        // Completing its reference sends every owner the on message, which keeps it on.
        {"a completed reference keeps it on", 0, true, {1, 2, 3, 3, 3}, {6, 10, 6, 10}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<LevelParam> params{ts::levelFloatParam("ResetTime", c.resetTime)};
        if (c.ownsGate) params.push_back(ts::levelReferenceParam("TriggerObject", "Gate"));
        SwitchLevel f({levelObject("S", "switch", params)});
        // StartOn is 0 here, so linking reports the off effect, 7, before anything is sent. It is
        // left out of the effects collected below.
        EXPECT_EQ(kinds(f.set.link(f.references)), Kinds{7});
        EXPECT_TRUE(f.send("s", 255).empty());
        std::vector<int> states;
        Kinds all;
        for (std::size_t u = 0; u < c.states.size(); ++u) {
            for (auto k : kinds(f.update())) all.push_back(k);
            states.push_back(f.set.objects[0].record.state);
        }
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(all, c.effects);
        // Entry 0 belongs to the switch even when TriggerObject is the empty class default. It
        // ends at 0 when off, 1 when on and 2 once the reference has completed.
        EXPECT_EQ(f.references.entries[0].state, c.trigger) << "the owned trigger follows";
    }
}

// A second on message during state 2 either makes the switch stay on (state 3) or, with
// AlwaysReset, sends it to state 4 and restarts the timer. The reset time of 10 seconds keeps the
// timer from running out during the test.
TEST(SwitchSet, RepeatedOnMessageInStateTwo) {
    for (const bool alwaysReset : {false, true}) {
        SwitchLevel f({levelObject("S", "switch",
                              {ts::levelFloatParam("ResetTime", 10), ts::levelIntParam("AlwaysReset", alwaysReset)})});
        f.send("s", 255);
        f.update();
        f.update();
        ASSERT_EQ(f.set.objects[0].record.state, 2);
        f.update();
        f.send("s", 255);
        f.update();
        EXPECT_EQ(f.set.objects[0].record.state, alwaysReset ? 4 : 3);
        if (alwaysReset) {
            // Several updates have already used up part of the 10 seconds, so a value just one
            // step below 10, about 9.967, shows that the timer was restarted.
            EXPECT_NEAR(f.set.objects[0].record.resetTimer, 10 - SwitchLevel::kStep, 1e-5);
        }
        std::vector<SwitchEvent> events;
        // An unknown name returns false, while message 25 to a known switch is accepted but raises
        // no event.
        EXPECT_FALSE(f.set.message("nobody", 255, f.references, f.world->runner, events, false, 1));
        EXPECT_EQ(f.send("s", 25).size(), 0u);
    }
}

TEST(SwitchSet, DelayedUseSound) {
    SwitchLevel f({levelObject("S", "switch",
                          {ts::levelFloatParam("ResetTime", -1), ts::levelIntParam("ATTR_SFX_USE", 33),
                           ts::levelFloatParam("USE_SoundDelay", 0.5f)})});
    // Animated with a long use clip, so the switch stays in state 1 while it plays.
    f.set.objects[0].params.animated = true;
    f.set.setUseAnimation(0, vorel::runtime::AnimationClipInfo{1, 100, 15, false});
    f.send("s", 255);
    f.update();  // asks for state 1
    int soundAt = -1;
    // The delay of 0.5 seconds is 15 steps of 1/30. The limit of 30 ends the loop if no sound
    // comes, leaving soundAt at -1 so the check below fails.
    for (int u = 1; u <= 30 && soundAt < 0; ++u) {
        for (const auto& e : f.update()) {
            if (e.effect.kind == 5) {
                EXPECT_EQ(e.effect.sound, 33);
                soundAt = u;
            }
        }
        EXPECT_EQ(f.set.objects[0].record.state, 1);
    }
    EXPECT_EQ(soundAt, 15) << "counting the update that entered state 1";
}

// The reported start state depends on the owned reference as well as on StartOn. Owner reports 6
// and sets its entry to 1, while Lone reports 7 despite StartOn 1 because its entry was removed.
TEST(SwitchSet, LinkReportsTheStartState) {
    SwitchLevel f({levelObject("Plain", "switch", {}), levelObject("Owner", "switch", {ts::levelReferenceParam("TriggerObject", "Gate"),
                                                                          ts::levelIntParam("StartOn", 1)}),
                   levelObject("Lone", "switch", {ts::levelIntParam("StartOn", 1)})});
    f.references.entries.pop_back();  // "lone" owns no reference
    const auto events = f.set.link(f.references);
    std::vector<std::pair<std::size_t, std::uint32_t>> got;
    for (const auto& e : events) got.emplace_back(e.index, e.effect.kind);
    EXPECT_EQ(got, (std::vector<std::pair<std::size_t, std::uint32_t>>{{0, 7}, {1, 6}, {2, 7}}));
    ASSERT_TRUE(f.set.objects[1].reference.has_value());
    EXPECT_EQ(f.references.entries[*f.set.objects[1].reference].state, 1);
}

TEST(SwitchSet, AReferenceRunAimedAtAnotherSwitchActsInTheSameUpdate) {
    SwitchLevel f({levelObject("A", "switch", {ts::levelReferenceParam("TriggerObject", "B"), ts::levelFloatParam("ResetTime", -1)}),
                   levelObject("B", "switch", {ts::levelFloatParam("ResetTime", -1)})});
    f.set.link(f.references);
    f.send("a", 255);
    f.update();
    // Empties the queue, so the check at the end sees just the messages of the second update.
    f.world->runner.takeObjectMessages();
    const auto events = f.update();  // A turns on and its reference messages B
    EXPECT_EQ(f.set.objects[0].record.state, 3);
    EXPECT_EQ(f.set.objects[1].record.state, 1) << "B asked for and entered state 1 in the same update";
    for (const auto& m : f.world->runner.takeObjectMessages()) EXPECT_NE(m.object, "b") << "handled inside the set";
}

TEST(SwitchSet, LeverUseAbilitiesAndMarker) {
    // Five stands 9 units away along x, so the use position below can reach just the first lever.
    SwitchLevel f({levelObject("L", "lever", {ts::levelIntParam("LeverAbility", 12), ts::levelIntParam("Strong", 1)}),
                   levelObject("Five", "lever", {ts::levelIntParam("LeverType", 37), ts::levelVec3Param("initialposition", {9, 0, 0})})});
    f.set.link(f.references);
    EXPECT_EQ(f.set.objects[1].leverType, 5u) << "37 & 31";
    vorel::runtime::SwitchUseInput in;
    in.position = {0, 0.5f, 1};
    in.pressed = in.allowed = true;
    // Without an ability hook the result is code 255 and no use begins, which is why the later
    // call with a hook can still succeed.
    auto used = f.set.useLever(f.world->objects, in, f.references);
    ASSERT_TRUE(used.has_value());
    EXPECT_EQ(used->code, 255) << "an empty ability hook";
    std::vector<int> asked;
    // Grants everything and records the order of the questions: 1 first, then the lever's own
    // ability 12, then 7 because Strong is set.
    in.hasAbility = [&asked](int a) {
        asked.push_back(a);
        return true;
    };
    EXPECT_TRUE(f.set.markerShown(0, f.references));
    EXPECT_FALSE(f.set.markerShown(1, f.references)) << "lever type 5";
    used = f.set.useLever(f.world->objects, in, f.references);
    ASSERT_TRUE(used.has_value());
    EXPECT_EQ(used->index, 0u);
    EXPECT_EQ(used->code, 1);
    EXPECT_EQ(asked, (std::vector<int>{1, 12, 7}));
    EXPECT_FALSE(f.set.useLever(f.world->objects, in, f.references).has_value()) << "a use is running";
    f.set.use.phase = vorel::runtime::PlayerLeverUse::kPulling;
    EXPECT_FALSE(f.set.markerShown(0, f.references)) << "in use";
    f.set.use.phase = vorel::runtime::PlayerLeverUse::kWalking;
    EXPECT_TRUE(f.set.markerShown(0, f.references)) << "still walking to it";

    // Outside the use bound, or the bound's face: nothing to use.
    SwitchLevel g({levelObject("L", "lever", {})});
    in.position = {0, 0.5f, 2};
    EXPECT_FALSE(g.set.useLever(g.world->objects, in, g.references).has_value());
    in.position = {0, 0.5f, 1.5f};
    g.world->objects.disabled.insert("l");
    EXPECT_FALSE(g.set.useLever(g.world->objects, in, g.references).has_value()) << "disabled";
}

TEST(SwitchBase, MessagesAndAbilities) {
    vorel::runtime::SwitchParams p;
    p.animated = true;
    vorel::runtime::SwitchRecord r;
    // Starts in state 2 with nothing pending, so a change in next can come from the messages
    // alone.
    r.state = r.next = 2;
    EXPECT_EQ(kinds({}), Kinds{});
    auto res = vorel::runtime::switchBaseMessage(r, p, 6, false, 1, 0);
    ASSERT_EQ(res.effects.size(), 1u);
    EXPECT_EQ(res.effects[0].kind, 4u);
    vorel::runtime::switchBaseMessage(r, p, 8, false, 1, 0);
    EXPECT_EQ(r.next, 2) << "message 8 needs an active trigger";
    // The last argument is the trigger's state. With 0 the message was ignored; with 2 it requests
    // state 5.
    vorel::runtime::switchBaseMessage(r, p, 8, false, 1, 2);
    EXPECT_EQ(r.next, 5);
    // Message 54 sets the state directly instead of going through next, and message 25 then
    // returns that 3.
    res = vorel::runtime::switchBaseMessage(r, p, 54, false, 1, 0);
    EXPECT_TRUE(res.markTriggerActive);
    EXPECT_EQ(r.state, 3);
    EXPECT_EQ(vorel::runtime::switchBaseMessage(r, p, 25, false, 1, 0).value, 3u);
    // Cleared so that requested starts out false for the exact-value check.
    r = {};
    vorel::runtime::switchBaseMessage(r, p, 11, false, 0.5f, 0);
    EXPECT_FALSE(r.requested) << "value must be exactly 1";
    vorel::runtime::switchBaseMessage(r, p, 11, false, 1, 0);
    EXPECT_TRUE(r.requested);

    vorel::runtime::LeverPart lever;
    // A default lever asks for 1 and then its own ability, 0. No 7 follows because Strong is not
    // set.
    EXPECT_EQ(vorel::runtime::leverAbilities(lever), (std::vector<int>{1, 0}));
}

}  // namespace
