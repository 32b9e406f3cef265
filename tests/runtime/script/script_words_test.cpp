// The natives the runner carries out itself and the dispatch of the native words.
#include "runtime/script/script_runner.hpp"

#include "tests/runtime/script/script_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vorel::assets;
using namespace vorel::runtime;
using namespace vorel::testsupport;

// Runs script words from a level with a script "s" and checks what each call leaves behind. A test
// starts "s" in a ScriptWorld, then reads variables, runner fields, drained queues or the calls
// noted by a recording set. Recording sets are moved into the runner before the start, and the
// test keeps a raw pointer that stays good only while the runner owns the set. A final assignment
// to a variable such as "done" shows whether a word blocked: it is unset while the thread is held,
// and update() lets the thread try again.
Level oneScript(std::vector<ScriptCall> calls, std::vector<LevelParam> params = {}) {
    Level level;
    level.scripts.push_back(levelScript("s", std::move(calls)));
    level.params = std::move(params);
    return level;
}

TEST(ScriptWords, ObjectSwitchesIgnoreLetterCase) {
    struct Case {
        const char* command;
        const char* object;
        const char* value;
        bool hidden;
    };
    // An object is hidden exactly when its value reads as 0: -0.5 shows it, and a variable that
    // was never set reads as 0 and hides it.
    const Case cases[] = {
        {"enableobject", "Door_A", "0", true},
        {"EnableObject", "DOOR_A", "0", true},
        {"ENABLEOBJECT", "door_a", "0", true},
        {"enableobject", "Door_A", "1", false},
        {"enableobject", "Door_A", "-0.5", false},
        {"enableobject", "Door_A", "nan", false},  // NaN is not 0
        {"enableobject", "Door_A", "unsetvariable", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.object + " " + c.value);
        // The text "nan" is read as a variable name, so the script first has to make a NaN by
        // dividing 0 by 0 and store it under that name.
        ScriptWorld world(oneScript({scriptCall("=+", {"nan", "0", "/", "0"}), scriptCall(c.command, {c.object, c.value})}));
        // The object starts out hidden, so the showing cases must really remove it. The size check
        // below also catches a second entry stored under another spelling.
        world.objects.hidden.insert("door_a");
        world.runner.start("s");
        EXPECT_EQ(world.objects.hidden.count("door_a") == 1, c.hidden);
        EXPECT_EQ(world.objects.hidden.size(), c.hidden ? 1u : 0u);
    }

    // Names are stored in lower case and 2 counts as on. The call for Alone lacks its value and
    // records no switch.
    ScriptWorld world(oneScript({scriptCall("enablecollision", {"Crate", "0"}), scriptCall("EnableCollision", {"Gate", "2"}),
                                 scriptCall("enablecollision", {"Alone"})}));
    world.runner.start("s");
    EXPECT_EQ(world.objects.collisionSwitches, (std::map<std::string, bool>{{"crate", false}, {"gate", true}}));
}

TEST(ScriptWords, InformationBoxOpensWithItsKeyAndClosesOnConfirm) {
    struct Case {
        const char* argument;
        std::uint32_t key;
    };
    // A literal key keeps its low 32 bits: 4294967297 is 2^32 + 1 and gives 1. Reading it as a
    // float first would round it to 2^32 and give 0, so digits must be parsed as an integer. A
    // variable's value is cut to a whole number instead, 77.9 to 77, and -1 wraps to the highest
    // key.
    const Case cases[] = {{"123", 123}, {"key", 77}, {"4294967297", 1}, {"minus", 0xFFFFFFFFu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        ScriptWorld world(oneScript({scriptCall("informationbox", {c.argument}), scriptCall("=", {"done", "1"})},
                                    {levelFloatParam("key", 77.9f), levelFloatParam("minus", -1.0f)}));
        world.runner.start("s");
        EXPECT_TRUE(world.runner.dialogOpen);
        EXPECT_EQ(world.runner.dialogText, c.key);
        EXPECT_EQ(world.runner.dialogTitle, 0xd12f028bu);
        EXPECT_EQ(world.runner.dialogKind, 0xdf3cad3bu);

        world.runner.answerDialog(1);  // back does not close an information box
        world.runner.update(0.1f);
        EXPECT_TRUE(world.runner.dialogOpen);
        EXPECT_FALSE(world.runner.variable("done").has_value());

        world.runner.answerDialog(2);
        EXPECT_TRUE(world.runner.dialogOpen);  // closed by the waiting call's next run
        world.runner.update(0.1f);
        EXPECT_FALSE(world.runner.dialogOpen);
        EXPECT_EQ(world.value("done"), 1.0f);
    }

    // Without an argument the box does not open; a key beyond 64 bits stops the thread.
    ScriptWorld world(oneScript({scriptCall("informationbox"), scriptCall("informationbox", {std::string(25, '9')}),
                                 scriptCall("=", {"done", "1"})}));
    // The first call is passed over and the second ends the thread, so the assignment is not
    // reached. The exception that textKeyOf throws does not leave start(); it arrives as a fault
    // text.
    world.runner.start("s");
    EXPECT_FALSE(world.runner.dialogOpen);
    EXPECT_EQ(world.runner.takeFaults(),
              std::vector<std::string>{"informationbox: text key out of range: " + std::string(25, '9')});
    EXPECT_FALSE(world.runner.variable("done").has_value());
    EXPECT_TRUE(world.runner.threads.empty());
    EXPECT_THROW(world.runner.textKeyOf(std::string(25, '9')), std::out_of_range);
}

TEST(ScriptWords, WarningDialogStoresTheAnswerWhenItCloses) {
    const int answers[] = {1, 2};
    for (int answer : answers) {
        SCOPED_TRACE(answer);
        ScriptWorld world(oneScript({scriptCall("warningdialogbox", {"Choice"}), scriptCall("=", {"done", "1"})}));
        // An early answer must not be kept, or the dialog would open already answered and close at
        // the first update.
        world.runner.answerDialog(answer);  // nothing is open yet
        world.runner.start("s");
        EXPECT_TRUE(world.runner.dialogOpen);
        EXPECT_FALSE(world.runner.dialogAnswered);
        EXPECT_EQ(world.runner.dialogKind, 0x994b0cc9u);
        EXPECT_EQ(world.runner.dialogText, 0xfd849176u);
        world.runner.update(0.1f);
        EXPECT_TRUE(world.runner.dialogOpen);

        world.runner.answerDialog(answer);
        // 3 - answer gives the other of the two answers, so a second answer that replaced the
        // first would show up in both rounds.
        world.runner.answerDialog(3 - answer);  // only the first answer counts
        EXPECT_EQ(world.runner.dialogAnswer, answer);
        world.runner.update(0.1f);
        EXPECT_FALSE(world.runner.dialogOpen);
        // Unlike the information box, this dialog closes on either answer. The answer is stored
        // under the variable named by the call's argument.
        EXPECT_EQ(world.value("choice"), float(answer));
        EXPECT_EQ(world.value("done"), 1.0f);
    }
}

TEST(ScriptWords, ProgressQueriesReadTheSessionFields) {
    // Each query writes 1 or 0 to the variable named by its last argument. The index is cut to a
    // whole number, so 2.9 asks for level 2. The last call names no variable to store into.
    ScriptWorld world(oneScript({
        scriptCall("islevelunlocked", {"2", "l2"}),
        scriptCall("islevelunlocked", {"9", "l9"}),
        scriptCall("islevelunlocked", {"-1", "lneg"}),
        scriptCall("islevelunlocked", {"2.9", "l2b"}),
        scriptCall("isredbrickextraactive", {"31", "e31"}),
        scriptCall("isredbrickextraactive", {"32", "e32"}),
        scriptCall("isredbrickextraactive", {"3", "e3"}),
        scriptCall("getgamecomplete", {"complete"}),
        scriptCall("islevelunlocked", {"2"}),
    }));
    // Bit 9 is set on purpose: level 9 must still read as locked, which shows that the range is
    // checked apart from the bits. Or-ing it in keeps the starting bits that level 2 depends on.
    world.runner.levelsUnlocked |= 1u << 9;
    // This sets bit 31 alone, the highest index that can answer 1; 32 is out of range and 3 is a
    // clear bit.
    world.runner.activeExtras = 0x80000000u;
    world.runner.gameComplete = true;
    world.runner.start("s");
    EXPECT_EQ(world.value("l2"), 1.0f);  // bit 2 is set from the start
    EXPECT_EQ(world.value("l9"), 0.0f);  // levels beyond 8 are never unlocked
    EXPECT_EQ(world.value("lneg"), 0.0f);
    EXPECT_EQ(world.value("l2b"), 1.0f);
    EXPECT_EQ(world.value("e31"), 1.0f);
    EXPECT_EQ(world.value("e32"), 0.0f);
    EXPECT_EQ(world.value("e3"), 0.0f);
    EXPECT_EQ(world.value("complete"), 1.0f);
}

TEST(ScriptWords, FadeScreenBlocksForTheFade) {
    struct Case {
        const char* value;
        float veilAtStart;
        float veilAtHalf;
        float brightnessAtEnd;
    };
    // Value 1 starts under a full veil and ends bright, and value 0 does the reverse. Halfway, the
    // veil is 127 of 255 steps in both directions, because half of 255 is 127.5 and the fraction
    // is dropped.
    const Case cases[] = {{"1", 1.0f, 127.0f / 255, 1.0f}, {"0", 0.0f, 127.0f / 255, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ScriptWorld world(oneScript({scriptCall("fadescreen", {c.value}), scriptCall("=", {"done", "1"})}));
        world.runner.start("s");
        EXPECT_EQ(world.runner.screenFade.opacityOn(DisplayScreen::Top), c.veilAtStart);
        EXPECT_EQ(world.runner.screenFade.opacityOn(DisplayScreen::Bottom), c.veilAtStart);
        // Four updates of 0.125 make the 0.5 seconds of the fade. These steps are exact in binary,
        // so the sum meets the end without rounding and the thread goes on in the fourth update,
        // not one later.
        for (int update = 1; update <= 4; ++update) {
            world.runner.update(0.125f);
            if (update == 2) {
                EXPECT_EQ(world.runner.screenFade.opacityOn(DisplayScreen::Top), c.veilAtHalf);
            }
            EXPECT_EQ(world.runner.variable("done").has_value(), update == 4) << "update " << update;
        }
        EXPECT_EQ(world.runner.screenFade.brightness(), c.brightnessAtEnd);
    }
    // Without a value no fade starts, so there is nothing to wait for.
    ScriptWorld bare(oneScript({scriptCall("fadescreen"), scriptCall("=", {"done", "1"})}));
    bare.runner.start("s");
    EXPECT_EQ(bare.value("done"), 1.0f);
    EXPECT_FALSE(bare.runner.screenFade.running);
}

TEST(ScriptWords, TriggerObjectMessagesTheObjectAndFiresItsEvent) {
    // A value other than 0 sends message 255 and 0 sends 254. The third call has no value and
    // sends nothing, hence two messages in all.
    Level level = oneScript({scriptCall("triggerobject", {"Lift", "1"}), scriptCall("TriggerObject", {"LIFT", "0"}),
                             scriptCall("triggerobject", {"lift"})});
    level.scripts.push_back(levelScript("onLift", {scriptCall("=+", {"lifted", "lifted", "+", "1"})}));
    level.scripts.push_back(levelScript("offLift", {scriptCall("=+", {"lowered", "lowered", "+", "1"})}));
    level.triggers = {levelTrigger("t0", "lift", "offLift", "objecttriggered", ""),
                      levelTrigger("t1", "Lift", "onLift", "ObjectTriggered", ""),
                      levelTrigger("t2", "lift", "offLift", "objectuntriggered", "")};
    ScriptWorld world(level);
    // States share their index with the level's triggers, so this turns off t0. It listens for the
    // same event as t1; were it enabled, offLift would run twice and "lowered" would be 2.
    world.runner.triggerStates[0].enabled = 0;
    auto platforms = std::make_unique<RecordingPlatforms>();
    RecordingPlatforms* seen = platforms.get();
    world.runner.setPlatformSet(std::move(platforms));
    world.runner.start("s");

    const auto messages = world.runner.takeObjectMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].object, "lift");
    EXPECT_EQ(messages[0].message, 255);
    EXPECT_EQ(messages[1].object, "lift");
    EXPECT_EQ(messages[1].message, 254);
    // The same messages also go straight to the platform set, without waiting for the queue to be
    // taken.
    EXPECT_EQ(seen->calls, (std::vector<std::string>{"message lift 255", "message lift 254"}));
    // The events wait for the next trigger check, whose threads run in the following update.
    EXPECT_EQ(world.runner.pendingTriggers, (std::vector<std::size_t>{1, 2}));
    world.runner.checkTriggers({0, 0, 0}, false);
    world.runner.update(0.1f);
    EXPECT_EQ(world.value("lifted"), 1.0f);
    EXPECT_EQ(world.value("lowered"), 1.0f);
}

TEST(ScriptWords, PlacementsQueueAndMoveAiCharactersThatCanBeFound) {
    // Each start queues two placements and one scene change, since the calls that lack an argument
    // add nothing. Two starts therefore give four placements and two scene changes. Object names
    // are lower-cased, while the scene name keeps its letter case.
    ScriptWorld world(oneScript({scriptCall("positionobject", {"Guard", "Marker"}),
                                 scriptCall("PositionPlayer", {"Player1", "Nowhere"}),
                                 scriptCall("positionobject", {"Guard"}), scriptCall("scenechange", {"Levels/Hub"}),
                                 scriptCall("scenechange")}));
    auto ai = std::make_unique<RecordingAi>();
    RecordingAi* seen = ai.get();
    world.runner.setAiCore(std::move(ai));
    world.runner.start("s");  // no position hook yet: the placements still queue
    world.runner.objectPosition = positionsOf({{"marker", {1, 2, 3}}});
    world.runner.start("s");

    const auto placements = world.runner.takePlacements();
    ASSERT_EQ(placements.size(), 4u);
    EXPECT_EQ(placements[0].object, "guard");
    EXPECT_EQ(placements[0].target, "marker");
    EXPECT_EQ(placements[1].object, "player1");
    EXPECT_EQ(placements[1].target, "nowhere");
    // Only the second start could find Marker, and Nowhere has no position in either, so a single
    // move reaches the AI.
    ASSERT_EQ(seen->positions.size(), 1u);
    EXPECT_EQ(seen->positions[0].first, "guard");
    EXPECT_EQ(seen->positions[0].second, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(world.runner.takeSceneChanges(), (std::vector<std::string>{"Levels/Hub", "Levels/Hub"}));
    EXPECT_TRUE(world.runner.takePlacements().empty());
}

TEST(ScriptWords, VehicleNativesShapeTheirArgumentsAndRetryUntilAccepted) {
    struct Case {
        ScriptCall call;
        bool applied;
        VehicleNativeKind kind;
        const char* name;
        float value;
        const char* text;
    };
    // In the rows marked false an argument is missing, and the call never reaches the vehicle set.
    // A jump puts its second name in text, stopping the player's vehicle takes a number and no
    // name, and the unshovable call drops its extra argument.
    const Case cases[] = {
        {scriptCall("VehicleSetLocked", {"Car01", "0.5"}), true, VehicleNativeKind::SetLocked, "car01", 0.5f, ""},
        {scriptCall("vehiclesetlocked", {"Car01"}), false, {}, "", 0, ""},
        {scriptCall("vehiclejumpin", {"Player1", "Car02"}), true, VehicleNativeKind::JumpIn, "player1", 0, "car02"},
        {scriptCall("vehiclejumpin", {"Player1"}), false, {}, "", 0, ""},
        {scriptCall("stopplayervehicle", {"1"}), true, VehicleNativeKind::StopPlayerVehicle, "", 1, ""},
        {scriptCall("vehiclesetunshovable", {"Truck", "ignored"}), true, VehicleNativeKind::SetUnshovable, "truck", 0, ""},
        {scriptCall("vehiclesetunshovable"), false, {}, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call.command);
        ScriptWorld world(oneScript({c.call}));
        auto vehicles = std::make_unique<RecordingVehicles>();
        RecordingVehicles* seen = vehicles.get();
        world.runner.setVehicleSet(std::move(vehicles));
        world.runner.start("s");
        // Must be an ASSERT, as the lines below read element 0.
        ASSERT_EQ(seen->applied.size(), c.applied ? 1u : 0u);
        if (!c.applied) continue;
        EXPECT_EQ(seen->applied[0].kind, c.kind);
        EXPECT_EQ(seen->applied[0].name, c.name);
        EXPECT_EQ(seen->applied[0].value, c.value);
        EXPECT_EQ(seen->applied[0].text, c.text);
    }

    ScriptWorld world(oneScript({scriptCall("vehiclesetunshovable", {"Truck"}), scriptCall("=", {"done", "1"})}));
    auto vehicles = std::make_unique<RecordingVehicles>();
    RecordingVehicles* seen = vehicles.get();
    // A refused call holds its thread and is made again in each update.
    seen->accept = false;
    world.runner.setVehicleSet(std::move(vehicles));
    world.runner.start("s");
    world.runner.update(0.1f);
    EXPECT_FALSE(world.runner.variable("done").has_value());
    seen->accept = true;
    world.runner.update(0.1f);
    EXPECT_EQ(world.value("done"), 1.0f);
    // One attempt at the start and one in each of the two updates; the recorder notes refused
    // attempts too.
    EXPECT_EQ(seen->applied.size(), 3u);
}

TEST(ScriptWords, AiNativesSplitNamesFromNumbers) {
    ScriptWorld world(oneScript({
        scriptCall("aimove", {"Guard", "Door"}),
        scriptCall("AiMove", {"Guard", "Door", "2.5"}),
        scriptCall("aienable", {"Guard", "1", "speed"}),
        scriptCall("airunaway"),
    }, {levelFloatParam("speed", 3.0f)}));
    auto ai = std::make_unique<RecordingAi>();
    RecordingAi* seen = ai.get();
    world.runner.setAiCore(std::move(ai));
    world.runner.start("s");
    // The first aimove lacks its number and airunaway has no arguments, so neither reaches the AI.
    // For the others, names arrive in lower case and numbers are already read, with the variable
    // speed turned into 3.
    ASSERT_EQ(seen->runs.size(), 2u);
    EXPECT_EQ(seen->runs[0].kind, AiNativeKind::AiMove);
    EXPECT_EQ(seen->runs[0].names, (std::vector<std::string>{"guard", "door"}));
    EXPECT_EQ(seen->runs[0].numbers, (std::vector<float>{2.5f}));
    EXPECT_EQ(seen->runs[1].kind, AiNativeKind::AiEnable);
    EXPECT_EQ(seen->runs[1].names, (std::vector<std::string>{"guard"}));
    EXPECT_EQ(seen->runs[1].numbers, (std::vector<float>{1.0f, 3.0f}));
}

TEST(ScriptWords, PlatformWordsReachNamedPlatforms) {
    ScriptWorld world(oneScript({
        scriptCall("setplatformspeed", {"Lift", "0"}),
        scriptCall("setplatformspeed", {"Ghost", "5"}),
        scriptCall("moveplatform", {"Lift", "1"}),
        scriptCall("MovePlatform", {"Lift", "-1", "2"}),
        scriptCall("setplatformorigin", {"Lift", "Nowhere"}),
        scriptCall("SetPlatformOrigin", {"Lift", "Top"}),
        scriptCall("setplatformtarget", {"Lift", "top"}),
        scriptCall("setproprocking", {"Boat", "1"}),
        scriptCall("setproprocking", {"Boat"}),
        scriptCall("waitforplatform", {"Ghost"}),
        scriptCall("waitforplatform"),
        scriptCall("waitforplatform", {"LIFT"}),
        scriptCall("=", {"arrived", "1"}),
    }));
    // Needed before the start, because origin and target names are looked up when the call runs.
    world.runner.objectPosition = positionsOf({{"top", {0, 9, 0}}});
    auto platforms = std::make_unique<RecordingPlatforms>();
    RecordingPlatforms* seen = platforms.get();
    // The map holds the platforms that exist, and the value tells whether each has arrived. Lift
    // is known and still under way.
    seen->platforms["lift"] = false;
    world.runner.setPlatformSet(std::move(platforms));
    world.runner.start("s");
    // Missing from this list are the calls to the unknown Ghost, the origin at a place that cannot
    // be found, and the calls short of an argument. Boat is not among the platforms, yet its
    // rocking is passed on.
    EXPECT_EQ(seen->calls, (std::vector<std::string>{
                               "speed lift 0.000000",
                               "move lift -1.000000 on",
                               "origin lift 0.000000 9.000000 0.000000",
                               "target lift 0.000000 9.000000 0.000000",
                               "rock boat 1.000000",
                           }));
    // An unknown platform and a call without one go on at once; the known one holds the
    // thread until it arrives.
    world.runner.update(0.1f);
    EXPECT_FALSE(world.runner.variable("arrived").has_value());
    seen->platforms["lift"] = true;
    world.runner.update(0.1f);
    EXPECT_EQ(world.value("arrived"), 1.0f);
}

TEST(ScriptWords, GroupsAcceptCallsWithEnoughArgumentsWithoutBlocking) {
    ScriptWorld world(oneScript({
        scriptCall("playsound", {"1"}),
        scriptCall("PlaySound", {"1", "2"}),
        scriptCall("showtally", {"1", "2", "3", "4"}),
        scriptCall("showtally", {"1", "2", "3", "4", "5"}),
        scriptCall("waitforcurrentanim", {"Guard"}),
        scriptCall("streamroomin", {"room3"}),
        scriptCall("waitfordcam"),
        scriptCall("dcamcutscenewait", {"intro"}),
        scriptCall("toggleuseable", {"Lever"}),
        scriptCall("resetobject", {"Lever"}),
        scriptCall("set3dfocusobject", {"x"}),
        scriptCall("camerafollow"),
        scriptCall("awardviewer"),
        scriptCall("=", {"done", "1"}),
    }));
    // The first playsound and the first showtally are each one argument short. They are passed
    // over without a trace, which is why the counts below are 1, not 2.
    world.runner.start("s");
    EXPECT_EQ(world.value("done"), 1.0f);  // none of them blocks
    // Without an animation driver the wait is counted and finishes at once; with nothing
    // playing neither cutscene wait holds the thread.
    EXPECT_EQ(world.runner.animation.waitCalls, 1u);
    EXPECT_FALSE(world.runner.cutscenes.busy(""));
    // The sound and text groups' own states took theirs.
    EXPECT_EQ(world.runner.sound.takeRequests().size(), 1u);
    EXPECT_EQ(world.runner.textState.recordedCalls(TextNativeKind::ShowTally), 1u);
    // A known word with too few arguments does not count as unhandled.
    EXPECT_TRUE(world.runner.unhandledNames.empty());
    // Taking the request clears it, so the second take finds none.
    EXPECT_TRUE(world.runner.takeAwardViewerRequest());
    EXPECT_FALSE(world.runner.takeAwardViewerRequest());
}

}  // namespace
