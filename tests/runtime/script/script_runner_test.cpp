// Threads, control words, variables and the faults a script can meet. Every level is written
// by the level writer and read back by the reader before a runner runs it.
#include "runtime/script/script_runner.hpp"

#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {

using namespace vorel::assets;
using namespace vorel::runtime;
using namespace vorel::testsupport;

Level levelWith(std::vector<LevelScript> scripts, std::vector<LevelParam> params = {}) {
    Level level;
    level.scripts = std::move(scripts);
    level.params = std::move(params);
    return level;
}

TEST(ScriptRunner, ArithmeticFollowsIeeeAndKeepsTheFirstOperandForOtherOperators) {
    ScriptWorld world(levelWith({levelScript("startup", {
        scriptCall("=", {"x", "7"}),
        scriptCall("=+", {"y", "x", "/", "0"}),
        scriptCall("=+", {"z", "x", "\"%\"", "2"}),
        scriptCall("=+", {"sum", "x", "+", "2.5"}),
        scriptCall("=+", {"diff", "x", "\"-\"", "10"}),
        scriptCall("=+", {"prod", "x", "*", "-2"}),
        scriptCall("=+", {"quot", "-1", "/", "0"}),
        scriptCall("=+", {"nan", "0", "/", "0"}),
        scriptCall("=+", {"short", "x", "+"}),
        scriptCall("=", {"lonely"}),
    })}));
    ASSERT_TRUE(world.runner.start("startup"));
    EXPECT_EQ(world.value("y"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(world.value("z"), 7.0f);
    EXPECT_EQ(world.value("sum"), 9.5f);
    EXPECT_EQ(world.value("diff"), -3.0f);
    EXPECT_EQ(world.value("prod"), -14.0f);
    EXPECT_EQ(world.value("quot"), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(world.value("nan")));
    // Too few arguments: nothing is stored.
    EXPECT_FALSE(world.runner.variable("short").has_value());
    EXPECT_FALSE(world.runner.variable("lonely").has_value());
}

TEST(ScriptRunner, ReadTellsNumbersFromVariableNames) {
    ScriptWorld world(levelWith({}, {levelFloatParam("Speed", 4.5f), levelFloatParam("+3", 8.0f),
                                     levelFloatParam(".5", 9.0f), levelFloatParam("1e3", 10.0f)}));
    struct Case {
        const char* text;
        float expect;
    };
    const Case cases[] = {
        {"12.5", 12.5f},  {"-3", -3.0f},  {"-", 0.0f},     {"12.5.1", 12.5f}, {"007", 7.0f},
        {"-.25", -0.25f}, {"speed", 4.5f}, {"SPEED", 4.5f}, {"+3", 8.0f},      {".5", 9.0f},
        {"1e3", 10.0f},   {"unset", 0.0f}, {"", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(world.runner.read(c.text), c.expect);
    }
    EXPECT_EQ(world.runner.read(std::string(60, '9')), std::numeric_limits<float>::infinity());
    EXPECT_EQ(world.runner.read("0." + std::string(80, '0') + "1"), 0.0f);
}

TEST(ScriptRunner, LevelParametersPresetTheVariables) {
    ScriptWorld world(levelWith({}, {levelParam("Count", 5, 3), levelFloatParam("Half", 2.5f),
                                     levelParam("Big", 7, 4000000000u), levelTextParam("Name", "text"),
                                     levelParam("Twice", 5, 1), levelParam("twice", 7, 2)}));
    EXPECT_EQ(world.value("count"), 3.0f);
    EXPECT_EQ(world.value("half"), 2.5f);
    EXPECT_EQ(world.value("big"), 4000000000.0f);
    EXPECT_FALSE(world.runner.variable("name").has_value());
    EXPECT_EQ(world.value("twice"), 2.0f);  // the later parameter of a name wins
}

TEST(ScriptRunner, ConditionsCompareAsFloats) {
    struct Case {
        const char* a;
        const char* op;
        const char* b;
        bool holds;
    };
    const Case cases[] = {
        {"1", "<", "2", true},    {"2", "<", "2", false},  {"2", "<=", "2", true}, {"2", "==", "2", true},
        {"2", "!=", "2", false},  {"3", ">=", "2", true},  {"2", ">", "3", false}, {"2", "\"<\"", "3", true},
        {"2", "=>", "1", false},  {"nan", "!=", "1", true}, {"nan", "==", "nan", false},
        {"nan", "<", "1", false}, {"nan", ">=", "nan", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.op + " " + c.b);
        ScriptWorld world(levelWith({levelScript("s", {
            scriptCall("=+", {"nan", "0", "/", "0"}),
            scriptCall("?", {c.a, c.op, c.b}),
            scriptCall("=", {"taken", "1"}),
            scriptCall("??"),
        })}));
        world.runner.start("s");
        EXPECT_EQ(world.runner.variable("taken").has_value(), c.holds);
    }
}

TEST(ScriptRunner, BranchesSkipToTheirOwnElseElseIfAndEnd) {
    // ? a == 1 / r 1 / ?! a == 2 / (nested ? ... ??) r 2 / ?! a == 3 / r 3 / !? / r 9 / ?? / after
    const Level level = levelWith({levelScript("s", {
        scriptCall("?", {"a", "==", "1"}),
        scriptCall("=", {"r", "1"}),
        scriptCall("?!", {"a", "==", "2"}),
        scriptCall("?", {"a", "==", "1"}),
        scriptCall("=", {"r", "100"}),
        scriptCall("!?"),
        scriptCall("=", {"r", "2"}),
        scriptCall("??"),
        scriptCall("?!", {"a", "==", "3"}),
        scriptCall("=", {"r", "3"}),
        scriptCall("!?"),
        scriptCall("=", {"r", "9"}),
        scriptCall("??"),
        scriptCall("=", {"after", "1"}),
    })});
    const std::pair<float, float> cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 9}};
    for (const auto& [a, r] : cases) {
        SCOPED_TRACE(a);
        ScriptWorld world(level);
        world.runner.variables[nameHash("a")] = a;
        world.runner.start("s");
        EXPECT_EQ(world.value("r"), r);
        EXPECT_EQ(world.value("after"), 1.0f);
    }
}

TEST(ScriptRunner, AFailedIfJumpsOverNestedBlocksAndEndsWithoutAnEnd) {
    ScriptWorld world(levelWith({
        levelScript("nested", {
            scriptCall("?", {"a", "==", "1"}),
            scriptCall("?", {"c", "==", "0"}),
            scriptCall("=", {"x", "1"}),
            scriptCall("!?"),
            scriptCall("=", {"x", "2"}),
            scriptCall("??"),
            scriptCall("!?"),
            scriptCall("=", {"y", "1"}),
            scriptCall("??"),
            scriptCall("=", {"z", "1"}),
        }),
        levelScript("open", {scriptCall("?", {"a", "==", "1"}), scriptCall("=", {"b", "1"}), scriptCall("=", {"b2", "1"})}),
        levelScript("short", {scriptCall("?", {"a", "=="}), scriptCall("=", {"s", "1"}), scriptCall("??"),
                              scriptCall("=", {"s2", "1"})}),
    }));
    world.runner.start("nested");
    EXPECT_FALSE(world.runner.variable("x").has_value());
    EXPECT_EQ(world.value("y"), 1.0f);
    EXPECT_EQ(world.value("z"), 1.0f);

    world.runner.start("open");
    EXPECT_FALSE(world.runner.variable("b").has_value());
    EXPECT_FALSE(world.runner.variable("b2").has_value());

    // A condition with too few arguments is false.
    world.runner.start("short");
    EXPECT_FALSE(world.runner.variable("s").has_value());
    EXPECT_EQ(world.value("s2"), 1.0f);
    EXPECT_TRUE(world.runner.threads.empty());
}

TEST(ScriptRunner, AScriptThatNeverBlocksRunsWithinItsStart) {
    ScriptWorld world(levelWith({levelScript("startup", {scriptCall("=", {"a", "1"}), scriptCall("=", {"b", "2"})})}));
    EXPECT_FALSE(world.runner.start("missing"));
    EXPECT_TRUE(world.runner.takeThreadEvents().empty());
    ASSERT_TRUE(world.runner.start("StartUp"));
    EXPECT_EQ(world.value("b"), 2.0f);
    EXPECT_TRUE(world.runner.threads.empty());
    EXPECT_EQ(eventsOf(world.runner.takeThreadEvents()), events({{"startup", true}, {"startup", false}}));
}

TEST(ScriptRunner, WaitsBlockUntilTheirTimeIsUsedUp) {
    ScriptWorld world(levelWith({levelScript("s", {
        scriptCall("wait", {"0"}),
        scriptCall("=", {"after0", "1"}),
        scriptCall("wait", {"pause"}),
        scriptCall("=", {"afterPause", "1"}),
        scriptCall("wait"),
        scriptCall("=", {"afterBare", "1"}),
    })}, {levelFloatParam("pause", 0.5f)}));
    world.runner.start("s");
    EXPECT_FALSE(world.runner.variable("after0").has_value());  // "wait 0" holds the rest for one update

    world.runner.update(0.25f);
    EXPECT_EQ(world.value("after0"), 1.0f);
    EXPECT_FALSE(world.runner.variable("afterPause").has_value());
    world.runner.update(0.25f);  // 0.25 left
    EXPECT_FALSE(world.runner.variable("afterPause").has_value());
    world.runner.update(0.25f);  // the wait reaches zero and the thread goes on in this update
    EXPECT_EQ(world.value("afterPause"), 1.0f);
    EXPECT_FALSE(world.runner.variable("afterBare").has_value());
    world.runner.update(0.25f);
    EXPECT_EQ(world.value("afterBare"), 1.0f);
    EXPECT_TRUE(world.runner.threads.empty());
}

TEST(ScriptRunner, ACalledScriptHoldsItsCallerUntilItEnds) {
    ScriptWorld world(levelWith({
        levelScript("quick", {scriptCall("=+", {"order", "order", "*", "10"}), scriptCall("=+", {"order", "order", "+", "1"})}),
        levelScript("slow", {scriptCall("wait", {"0"}), scriptCall("=", {"slowDone", "1"})}),
        levelScript("caller", {
            scriptCall("callscript", {"quick"}),
            scriptCall("=+", {"order", "order", "*", "10"}),
            scriptCall("=+", {"order", "order", "+", "2"}),
            scriptCall("callscript", {"slow"}),
            scriptCall("=", {"callerDone", "1"}),
        }),
    }));
    world.runner.start("caller");
    // The quick script ended inside its call and the caller went on in the same start.
    EXPECT_EQ(world.value("order"), 12.0f);
    EXPECT_FALSE(world.runner.variable("callerDone").has_value());
    ASSERT_EQ(world.runner.threads.size(), 2u);
    EXPECT_TRUE(world.runner.threads.back().flags & kThreadWaiting);
    EXPECT_FALSE(world.runner.running("caller", true));
    EXPECT_TRUE(world.runner.running("caller", false));

    // The called script ends in this update and, coming first in the list, lets its caller
    // go on right after it.
    world.runner.update(1.0f / 30);
    EXPECT_EQ(world.value("slowDone"), 1.0f);
    EXPECT_EQ(world.value("callerDone"), 1.0f);
    EXPECT_TRUE(world.runner.threads.empty());
    EXPECT_EQ(eventsOf(world.runner.takeThreadEvents()),
              events({{"caller", true}, {"quick", true}, {"quick", false}, {"slow", true}, {"slow", false},
                      {"caller", false}}));
}

TEST(ScriptRunner, SpawnedThreadsAreIndependentAndRunningLooksAtTheNewest) {
    ScriptWorld world(levelWith({
        levelScript("child", {scriptCall("wait", {"10"})}),
        levelScript("s", {scriptCall("?", {"phase", "==", "0"}), scriptCall("callscript", {"child"}), scriptCall("??"),
                          scriptCall("wait", {"10"})}),
        levelScript("main", {scriptCall("=", {"phase", "1"}), scriptCall("spawnscript", {"s"}),
                             scriptCall("=", {"phase", "0"}), scriptCall("spawnscript", {"s"})}),
    }));
    world.runner.start("main");
    // Newest first: child, the second s (waiting for child), the first s (waiting 10 s).
    ASSERT_EQ(world.runner.threads.size(), 3u);
    EXPECT_FALSE(world.runner.running("s", true));
    EXPECT_TRUE(world.runner.running("s", false));
    EXPECT_FALSE(world.runner.running("main", false));
    EXPECT_FALSE(world.runner.scriptActive(*world.runner.find("s")));
    EXPECT_TRUE(world.runner.scriptActive(*world.runner.find("child")));
}

TEST(ScriptRunner, KillScriptEndsOtherThreadsOfTheScriptButNotItsCaller) {
    ScriptWorld world(levelWith({
        levelScript("loop", {scriptCall("wait", {"10"}), scriptCall("=", {"loopDone", "1"})}),
        levelScript("selfkill", {scriptCall("killscript", {"selfkill"}), scriptCall("=", {"selfDone", "1"})}),
        levelScript("killer", {scriptCall("wait", {"0"}), scriptCall("killscript", {"LOOP"}),
                               scriptCall("killscript", {"nowhere"}), scriptCall("=", {"killerDone", "1"})}),
    }));
    world.runner.start("loop");
    world.runner.start("loop");
    world.runner.start("killer");
    world.runner.start("selfkill");
    EXPECT_EQ(world.value("selfDone"), 1.0f);
    world.runner.takeThreadEvents();
    world.runner.update(0.1f);  // the killer runs first and ends both loops before they run
    EXPECT_EQ(world.value("killerDone"), 1.0f);
    EXPECT_FALSE(world.runner.variable("loopDone").has_value());
    EXPECT_TRUE(world.runner.threads.empty());
    EXPECT_EQ(eventsOf(world.runner.takeThreadEvents()), events({{"killer", false}, {"loop", false}, {"loop", false}}));
}

TEST(ScriptRunner, ACallOfAMissingScriptStopsOnlyThatThread) {
    struct Case {
        std::vector<std::string> args;
        const char* command;
        const char* fault;
    };
    const Case cases[] = {
        {{"Nowhere"}, "callscript", "callscript of a script the level does not have: Nowhere"},
        {{"Nowhere"}, "SpawnScript", "SpawnScript of a script the level does not have: Nowhere"},
        {{}, "CallScript", "CallScript of a script the level does not have: (no argument)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        ScriptWorld world(levelWith({
            levelScript("other", {scriptCall("wait", {"0"}), scriptCall("=", {"otherDone", "1"})}),
            levelScript("broken", {scriptCall("=", {"before", "1"}), scriptCall(c.command, c.args),
                                   scriptCall("=", {"after", "1"})}),
            levelScript("parent", {scriptCall("callscript", {"broken"}), scriptCall("=", {"parentDone", "1"})}),
        }));
        world.runner.start("other");
        EXPECT_TRUE(world.runner.start("parent"));
        EXPECT_EQ(world.runner.takeFaults(), std::vector<std::string>{c.fault});
        EXPECT_EQ(world.value("before"), 1.0f);
        EXPECT_FALSE(world.runner.variable("after").has_value());
        // The caller of the stopped script goes on; the level keeps running.
        EXPECT_EQ(world.value("parentDone"), 1.0f);
        EXPECT_NO_THROW(world.runner.update(0.1f));
        EXPECT_EQ(world.value("otherDone"), 1.0f);
        EXPECT_TRUE(world.runner.threads.empty());
        EXPECT_TRUE(world.runner.takeFaults().empty());
    }
}

TEST(ScriptRunner, ScriptsThatStartThemselvesAtOnceEndInAFault) {
    struct Case {
        std::vector<ScriptCall> calls;
        const char* fault;
    };
    const Case cases[] = {
        {{scriptCall("=+", {"n", "n", "+", "1"}), scriptCall("callscript", {"again"})},
         "callscript nests scripts too deeply: again"},
        {{scriptCall("=+", {"n", "n", "+", "1"}), scriptCall("spawnscript", {"again"})},
         "spawnscript nests scripts too deeply: again"},
        // Two starts per thread would double the work with each level of nesting.
        {{scriptCall("=+", {"n", "n", "+", "1"}), scriptCall("spawnscript", {"again"}), scriptCall("spawnscript", {"again"})},
         "spawnscript starts too many scripts in one update: again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        ScriptWorld world(levelWith({levelScript("again", c.calls)}));
        world.runner.start("again");
        const std::vector<std::string> faults = world.runner.takeFaults();
        EXPECT_NE(std::find(faults.begin(), faults.end(), c.fault), faults.end());
        EXPECT_TRUE(world.runner.threads.empty());
        EXPECT_LE(world.value("n"), float(kMaxScriptStartsPerUpdate + 1));
        EXPECT_GE(world.value("n"), float(kMaxScriptNesting));
    }
}

TEST(ScriptRunner, NestingBelowTheLimitRunsAsWritten) {
    // A chain of calls as deep as the limit allows: each level calls the next.
    std::vector<LevelScript> scripts;
    for (int i = 0; i < kMaxScriptNesting; ++i) {
        std::vector<ScriptCall> calls{scriptCall("=+", {"depth", "depth", "+", "1"})};
        if (i + 1 < kMaxScriptNesting) calls.push_back(scriptCall("callscript", {"level" + std::to_string(i + 1)}));
        scripts.push_back(levelScript("level" + std::to_string(i), calls));
    }
    ScriptWorld world(levelWith(scripts));
    world.runner.start("level0");
    EXPECT_TRUE(world.runner.takeFaults().empty());
    EXPECT_EQ(world.value("depth"), float(kMaxScriptNesting));
}

TEST(ScriptRunner, AThreadIndexNeverWrapsRound) {
    // Too many calls to count: the thread stops with a fault instead of starting over.
    Level tooLong;
    const ScriptCall count = scriptCall("=+", {"n", "n", "+", "1"});
    tooLong.scripts.push_back(levelScript("long", std::vector<ScriptCall>(kMaxScriptCalls + 1, count)));
    ScriptWorld big(tooLong, true);
    big.runner.start("long");
    EXPECT_EQ(big.runner.takeFaults(), std::vector<std::string>{"script has too many calls: 65536"});
    EXPECT_FALSE(big.runner.variable("n").has_value());
    EXPECT_TRUE(big.runner.threads.empty());

    // The longest script a thread can count, killed by the script it calls first: its index
    // is past the end and must not be stepped on round to the first call.
    Level longest;
    std::vector<ScriptCall> calls{scriptCall("callscript", {"killer"})};
    calls.resize(kMaxScriptCalls, count);
    longest.scripts.push_back(levelScript("long", calls));
    longest.scripts.push_back(levelScript("killer", {scriptCall("killscript", {"long"})}));
    ScriptWorld world(longest, true);
    world.runner.start("long");
    EXPECT_TRUE(world.runner.takeFaults().empty());
    EXPECT_FALSE(world.runner.variable("n").has_value());
    EXPECT_TRUE(world.runner.threads.empty());
}

TEST(ScriptRunner, UnknownCallsAreCountedAndSkipped) {
    ScriptWorld world(levelWith({levelScript("s", {
        scriptCall("DoMagic", {"1"}),
        scriptCall("domagic"),
        scriptCall("juggle"),
        scriptCall("=", {"done", "1"}),
    })}));
    world.runner.start("s");
    world.runner.start("s");
    EXPECT_EQ(world.value("done"), 1.0f);
    EXPECT_EQ(world.runner.unhandledCalls("domagic"), 4u);
    EXPECT_EQ(world.runner.unhandledCalls("juggle"), 2u);
    EXPECT_EQ(world.runner.unhandledCalls("DoMagic"), 0u);
    EXPECT_EQ(world.runner.unhandledNames, (std::vector<std::string>{"domagic", "juggle"}));
}

TEST(ScriptRunner, UpdateStepsTheOwnedSetsAroundTheThreads) {
    ScriptWorld world(levelWith({}));
    auto ai = std::make_unique<RecordingAi>();
    auto platforms = std::make_unique<RecordingPlatforms>();
    RecordingAi* aiSeen = ai.get();
    RecordingPlatforms* platformsSeen = platforms.get();
    world.runner.setAiCore(std::move(ai));
    world.runner.setPlatformSet(std::move(platforms));
    world.runner.update(0.5f);
    world.runner.update(0.25f);
    EXPECT_EQ(world.runner.dt, 0.25f);
    EXPECT_EQ(aiSeen->steps, (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(platformsSeen->steps, (std::vector<float>{0.5f, 0.25f}));
}

}  // namespace
