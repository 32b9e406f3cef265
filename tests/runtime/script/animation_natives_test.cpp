/*
 * Runs small scripts through a ScriptWorld and checks both results of each animation call: the
 * record kept in the runner's animation state and the request passed to a recording driver or
 * platform set. Starting a script runs its calls at once up to one that blocks, so drivers and
 * offsets are put in place before the start; a blocked call is tried again by each update. Object
 * names are lower-cased before they are stored or sent. The last test calls the start rules
 * directly on animation slots, without a runner.
 */
#include "runtime/script/animation_natives.hpp"

#include "tests/runtime/script/script_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vorel;
using namespace vorel::testsupport;
using runtime::AnimationClipInfo;
using runtime::AnimationSlots;

TEST(AnimationNatives, CharacterPlayRecordsAndSendsTheRequest) {
    ScriptWorld world(singleScriptLevel({
        scriptCall("playcharanim", {"Player1", "Wave", "Emotes", "1"}),
        scriptCall("playcharanim", {"Player1", "Wave", "Emotes"}),  // too few: nothing
    }));
    RecordingAnimationDriver driver;
    world.runner.animationDriver = &driver;
    world.runner.start("s");
    ASSERT_EQ(driver.plays.size(), 1u);
    const runtime::AnimationPlay& sent = driver.plays[0];
    EXPECT_EQ(sent.object, "player1");
    // The clip keeps the script's spelling, while the object and folder names are lower-cased.
    EXPECT_EQ(sent.request.clip, "Wave");
    EXPECT_EQ(sent.request.folder, "emotes");
    EXPECT_TRUE(sent.request.character);
    EXPECT_TRUE(sent.request.loop);
    // The fourth argument supplies both the mode and the loop flag. Speed 1 and the 0.1 s
    // transition are not in the call; character plays get them by default.
    EXPECT_EQ(sent.request.mode, 1u);
    EXPECT_EQ(sent.request.speed, 1.0f);
    EXPECT_FLOAT_EQ(sent.request.transitionSeconds, 0.1f);
    EXPECT_EQ(sent.request.plays, 1u);
    const runtime::AnimationRequest* recorded = world.runner.animation.request("player1");
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded->clip, "Wave");
    EXPECT_EQ(recorded->plays, 1u);
}

TEST(AnimationNatives, ObjectPlaysNeedALoadedClipAndTakeModeByte) {
    struct Case {
        const char* mode;
        std::uint32_t expected;
        bool loop;
    };
    // The number is cut to an integer and only its low byte is kept: 3.9 gives 3, 257 gives 1 and
    // -1 gives 255. The loop flag follows the byte, not the number, so 256 becomes 0 and does not
    // loop.
    const Case cases[] = {{"3.9", 3, true}, {"257", 1, true}, {"256", 0, false}, {"-1", 255, true}, {"0", 0, false}};
    for (const Case& c : cases) {
        ScriptWorld world(singleScriptLevel({
            scriptCall("playanimation", {"Gate", "Open", "2", "1", "0.3"}),  // not loaded yet
            scriptCall("loadanimation", {"Gate", "OPEN", "Props/Gate", "x"}),
            scriptCall("loadanimation", {"Gate", "open", "other", "x"}),  // the first folder stays
            scriptCall("playanimation", {"Gate", "Open", "2", c.mode, "0.3"}),
        }));
        // Offsets are keyed by the lower-cased object name and copied into the request when the
        // play is sent.
        world.runner.animation.animationOffsets["gate"] = 7;
        RecordingAnimationDriver driver;
        world.runner.animationDriver = &driver;
        world.runner.start("s");
        // Only the second play is sent. It asks for "Open" although "OPEN" was loaded, so clip
        // names match without regard to case.
        ASSERT_EQ(driver.plays.size(), 1u) << c.mode;
        const runtime::AnimationRequest& r = driver.plays[0].request;
        EXPECT_EQ(r.mode, c.expected) << c.mode;
        EXPECT_EQ(r.loop, c.loop) << c.mode;
        EXPECT_EQ(r.folder, "props/gate");
        EXPECT_EQ(r.speed, 2.0f);
        EXPECT_FLOAT_EQ(r.transitionSeconds, 0.3f);
        EXPECT_EQ(r.offset, 7u);
        EXPECT_FALSE(r.character);
    }
}

TEST(AnimationNatives, StopsCountAndResetThePlayCount) {
    ScriptWorld world(singleScriptLevel({
        scriptCall("playcharanim", {"Guard", "Run", "x", "0"}),
        scriptCall("playcharanim", {"Guard", "Run", "x", "0"}),
        scriptCall("=", {"after2", "1"}),
        scriptCall("stopcharanim", {"Guard"}),
        scriptCall("playcharanim", {"Guard", "Run", "x", "0"}),
        scriptCall("unloadanimation", {"Guard", "Run"}),
    }));
    RecordingAnimationDriver driver;
    world.runner.animationDriver = &driver;
    world.runner.start("s");
    ASSERT_EQ(driver.plays.size(), 3u);
    // The count goes 1, 2 for the repeated clip; the stop clears it, so the third play counts as 1
    // again.
    EXPECT_EQ(driver.plays[1].request.plays, 2u);
    EXPECT_EQ(driver.plays[2].request.plays, 1u);
    // Only stopcharanim reaches the driver as a stop; unloading the clip afterwards adds none.
    EXPECT_EQ(driver.stops, std::vector<std::string>{"guard"});
    EXPECT_EQ(world.runner.animation.stopRequests("guard"), 1u);
    EXPECT_EQ(world.runner.animation.stopRequests("other"), 0u);
}

TEST(AnimationNatives, WaitBlocksWhileTheDriverSaysNotNearEnd) {
    ScriptWorld world(singleScriptLevel({
        scriptCall("waitforcurrentanim", {"nobody"}),  // no driver knows it: goes on
        scriptCall("waitforcurrentanim", {"G"}),
        scriptCall("=", {"done", "1"}),
    }));
    RecordingAnimationDriver driver;
    // The key is lower case because the driver is asked about "g", although the script writes "G".
    driver.nearEnd["g"] = false;
    world.runner.animationDriver = &driver;
    world.runner.start("s");
    world.runner.update(1.0f / 30);
    // The assignment after the wait has not run, so the variable does not exist yet.
    EXPECT_FALSE(world.runner.variable("done").has_value());
    driver.nearEnd["g"] = true;
    world.runner.update(1.0f / 30);
    EXPECT_EQ(world.value("done"), 1.0f);
    // The four are one for "nobody" and one blocked try for "G" during the start, one blocked try
    // in the first update and the try that passes in the second.
    EXPECT_EQ(world.runner.animation.waitCalls, 4u);  // blocked runs count too
}

TEST(AnimationNatives, AttachmentsRecordSerialsAndReachThePlatformSet) {
    ScriptWorld world(singleScriptLevel({
        scriptCall("attachobject", {"Lift", "Crate"}),
        scriptCall("attachtobone", {"Hero", "Hat", "Head", "Extra"}),
        scriptCall("attachtobonerot", {"Hero", "Sword", "Hand", "1", "2", "3"}),
        scriptCall("attachtoworldroot", {"A"}),
        scriptCall("attachtoroom", {"B"}),
        scriptCall("attachobject", {"Lift", "Box"}),
        scriptCall("attachtobone", {"Hero", "Hat", "Head"}),  // too few: nothing
    }));
    auto platforms = std::make_unique<RecordingPlatforms>();
    // The runner takes ownership of the set, so a plain pointer is kept to read the recorded calls
    // later.
    RecordingPlatforms* seen = platforms.get();
    world.runner.setPlatformSet(std::move(platforms));
    world.runner.start("s");
    const runtime::AnimationNativeState& state = world.runner.animation;
    ASSERT_NE(state.attachment("crate"), nullptr);
    EXPECT_EQ(state.attachment("crate")->kind, 0);
    EXPECT_EQ(state.attachment("crate")->parent, "lift");
    EXPECT_EQ(state.attachment("crate")->serial, 1u);
    EXPECT_EQ(state.attachment("hat")->bone, "head");
    // The last call names the same hat with too few arguments; it leaves this record, with its
    // extra name, as it was.
    EXPECT_EQ(state.attachment("hat")->extraName, "extra");
    EXPECT_EQ(state.attachment("sword")->kind, 2);
    EXPECT_EQ(state.attachment("sword")->rotation, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(state.attachment("a")->kind, 3);
    EXPECT_EQ(state.attachment("a")->serial, 0u);  // the world root does not advance the serial
    EXPECT_EQ(state.attachment("b")->kind, 4);
    // The crate has 1 and the box 4, so just two of the four calls between them advanced the
    // serial.
    EXPECT_EQ(state.attachment("box")->serial, 4u);
    // attachobject is passed on as parent then child, the other calls as child then parent. The
    // world root and a room have no parent object, which leaves the name after the blank empty.
    EXPECT_EQ(seen->calls, (std::vector<std::string>{"attach lift crate", "carry hat hero", "carry sword hero",
                                                     "carry a ", "carry b ", "attach lift box"}));
}

TEST(AnimationNatives, OffsetsComeFromEachObjectsEffectiveParameter) {
    assets::Level classLevel;
    classLevel.params.push_back(levelIntParam("AnimationOffset", 4));  // objects may replace it
    assets::Level fixed;
    fixed.params.push_back(levelIntParam("AnimationOffset", 9, 0));  // they may not
    assets::Level level;
    const auto object = [](std::string name, std::string cls, std::vector<assets::LevelParam> params) {
        assets::LevelObject o;
        o.name = std::move(name);
        o.className = std::move(cls);
        o.params = std::move(params);
        return o;
    };
    level.objects = {object("Door", "props/door", {}),
                     object("Fan", "props/door", {levelIntParam("AnimationOffset", 12)}),
                     object("Bell", "props/fixed", {levelIntParam("AnimationOffset", 12)}),
                     object("Ghost", "props/unknown", {})};
    ScriptWorld world(level);
    // The callback finds the level that holds a class's parameters; null means the class is
    // unknown, and an object of it, such as Ghost, gets no entry at all.
    world.runner.loadAnimationOffsets([&](const std::string& name) -> const assets::Level* {
        if (name == "props/door") return &classLevel;
        if (name == "props/fixed") return &fixed;
        return nullptr;
    });
    // Door takes its class's 4, Fan replaces it with 12, and Bell keeps 9 because its class does
    // not allow the replacement.
    EXPECT_EQ(world.runner.animation.animationOffsets,
              (std::map<std::string, std::uint32_t>{{"bell", 9}, {"door", 4}, {"fan", 12}}));
}

TEST(AnimationStartRules, CharacterPlaysRestartTheOwnedClipInPlace) {
    AnimationSlots slots;
    bool owned = false;
    // Clip 5 has 20 frames at 30 frames a second and does not loop by itself.
    const AnimationClipInfo wave{5, 20, 30, false};
    // The flags are reuse, then loop, and the last argument is the start tick. A play without
    // reuse makes the clip script-owned.
    runtime::playCharacterAnimation(slots, owned, wave, false, true, 0);
    EXPECT_TRUE(owned);
    EXPECT_EQ(slots.count, 1u);
    EXPECT_EQ(slots.slots[0].mode, 1u);
    // The same clip, script-owned, reused: restarts at frame 0 without a new slot.
    runtime::playCharacterAnimation(slots, owned, wave, true, false, 900);
    EXPECT_EQ(slots.count, 1u);
    // The restart also takes the new mode: the loop of the first play becomes a one-shot.
    EXPECT_EQ(slots.slots[0].mode, 0u);
    EXPECT_FLOAT_EQ(slots.position(0, 900, 0).frame, 0.0f);
    // Reuse of a clip the script does not own starts a slot and leaves it unowned.
    owned = false;
    runtime::playCharacterAnimation(slots, owned, wave, true, false, 1000);
    EXPECT_EQ(slots.count, 2u);
    EXPECT_FALSE(owned);

    runtime::AnimationRequest request;
    request.mode = 0;
    request.speed = 2.0f;
    request.offset = 6;
    AnimationSlots object;
    runtime::playObjectAnimation(object, wave, request, 3000);
    EXPECT_FLOAT_EQ(object.position(0, 3000, 0).frame, 6.0f);
    // At 3000 ticks a second, 300 ticks are 0.1 s, and speed 2 doubles the 30 frames a second. Six
    // frames are added to the offset of 6.
    EXPECT_FLOAT_EQ(object.position(0, 3300, 0).frame, 12.0f);  // 0.1 s at 60 frames a second
}

}  // namespace
