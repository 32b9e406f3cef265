// Levels and class levels are written by the level writer and read back before they run.
#include "runtime/world/scene_start.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/level_fixture.hpp"
#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace vorel;
using namespace vorel::runtime;
using namespace vorel::testsupport;
using assets::Level;

// A script that ends in the update after `updates` - 1 further ones: one "wait 0" per update.
std::vector<assets::ScriptCall> waits(int updates, std::vector<assets::ScriptCall> before = {}) {
    // The calls in `before` stay ahead of the waits, so they run when the script starts. With
    // `updates` 1 the script then stops at its single wait and ends in the first update; with 0 it
    // has no wait and ends as soon as it is started.
    for (int i = 0; i < updates; ++i) before.push_back(scriptCall("wait", {"0"}));
    return before;
}

// The payload is two 32-bit words, a zero and then the hash of the target's name, so the written
// level holds no readable target text. The default `flags` of 2 carries the override bit, which a
// class parameter needs before an object's own value counts.
assets::LevelParam reference(const std::string& name, const std::string& target, std::uint16_t flags = 2) {
    Bytes b;
    putU32(b, 0);
    putU32(b, assets::nameHash(target));
    return levelParam(name, assets::kParamReference, 1, flags, {b});
}

// Class levels by class name, each written and read back.
struct Classes {
    // `lookup` hands out pointers into this map. A `std::map` does not move its nodes, so a class
    // added later leaves the earlier pointers valid; adding the same name again replaces the level
    // behind its pointer.
    std::map<std::string, Level> levels;
    void add(const std::string& name, const Level& level) { levels[name] = writtenLevel(level); }
    assets::ClassLookup lookup() const {
        // The returned function keeps `this`, so the `Classes` object has to outlive every scene
        // start that uses the lookup. An unknown class gives a null pointer, which is how the
        // tests model an object whose class level is absent.
        return [this](const std::string& name) -> const Level* {
            const auto found = levels.find(name);
            return found == levels.end() ? nullptr : &found->second;
        };
    }
};

Level classWithStartup(int updates, std::vector<assets::ScriptCall> before = {}) {
    Level c;
    c.scripts.push_back(levelScript("startup", waits(updates, std::move(before))));
    return c;
}

// `stop` keeps its default here and is set only by the test that needs it. The default limit of
// 3000 lies far above the longest script in these tests, so it ends a run only where a case passes
// a smaller one.
SceneStartOptions options(int sceneEnter, bool waitAll, int frameLimit = 3000) {
    SceneStartOptions o;
    o.sceneEnter = sceneEnter;
    o.dt = 0.034f;
    o.frameLimit = frameLimit;
    o.waitAll = waitAll;
    return o;
}

// The number is appended as plain signed decimal, without padding. The lowest int is spelled as a
// subtraction because the literal 2147483648 does not fit an int.
TEST(SceneStart, SceneEnterScriptNames) {
    const struct {
        int n;
        const char* name;
    } cases[] = {{3, "OnSceneEnter3"}, {0, "OnSceneEnter0"}, {-1, "OnSceneEnter-1"}, {120, "OnSceneEnter120"},
                 {-2147483647 - 1, "OnSceneEnter-2147483648"}};
    for (const auto& c : cases) EXPECT_EQ(sceneEnterScriptName(c.n), c.name);
}

// The start itself runs each script up to its first wait. The assignments placed before the waits
// are therefore visible although `run` made 0 updates, while both the class script and the
// scene-enter script still hold a waiting thread.
TEST(SceneStart, WithoutAStartupScriptRunReturnsAtOnce) {
    Classes classes;
    classes.add("crate", classWithStartup(2, {scriptCall("=", {"classStarted", "1"})}));
    Level source;
    source.objects = {levelObject("Crate1", "crate")};
    source.scripts = {levelScript("OnSceneEnter2", waits(1, {scriptCall("=", {"entered", "1"})})),
                      levelScript("OnSceneEnter-1", {scriptCall("=", {"negative", "1"})})};
    ScriptWorld world(source);
    SceneStart start(world.level, classes.lookup(), world.runner);
    ASSERT_EQ(start.owners.size(), 1u);
    EXPECT_EQ(start.run(options(2, false)), 0);
    EXPECT_EQ(start.owners[0]->runner->variable("classStarted"), 1.0f);
    EXPECT_EQ(world.value("entered"), 1.0f);
    EXPECT_EQ(world.runner.threads.size(), 1u);  // the scene-enter script waits: no update ran
    EXPECT_EQ(start.classThreadCount(), 1u);

    // A negative scene-enter number starts nothing, even when a script has that name.
    ScriptWorld other(source);
    SceneStart second(other.level, classes.lookup(), other.runner);
    EXPECT_EQ(second.run(options(-1, false)), 0);
    EXPECT_FALSE(other.runner.variable("negative").has_value());
    EXPECT_TRUE(other.runner.threads.empty());
}

// The expected number is what `run` returns, the updates it made. Without `waitAll` the level's
// startup alone decides: 2 level updates against 6 class updates give 2. With `waitAll` the longer
// script decides and the same pair gives 6.
TEST(SceneStart, UpdateCounts) {
    const struct {
        const char* what;
        int levelUpdates;  // -1: the level has no "startup"
        int classUpdates;  // -1: no class object
        bool waitAll;
        int frameLimit;
        int stopAfter;  // 0: no stop hook
        int expected;
    } cases[] = {
        {"startup done in its first update", 1, -1, false, 3000, 0, 1},
        {"startup of four updates", 4, -1, false, 3000, 0, 4},
        {"without waitAll a longer class script is not waited for", 2, 6, false, 3000, 0, 2},
        {"with waitAll only the class runner still has threads", 2, 6, true, 3000, 0, 6},
        {"with waitAll and no level startup", -1, 5, true, 3000, 0, 5},
        {"with waitAll and nothing to run", -1, -1, true, 3000, 0, 0},
        {"frame limit", 10, -1, false, 3, 0, 3},
        {"negative frame limit", 10, -1, false, -5, 0, 0},
        {"stop hook", 10, 10, true, 3000, 4, 4},
        {"stop hook after the last update", 2, -1, false, 3000, 2, 2},
    };
    for (const auto& c : cases) {
        Classes classes;
        Level source;
        // With -1 neither the class nor the object exists, so no owner is built. This differs from
        // 0, which would give a startup script that ends without waiting.
        if (c.classUpdates >= 0) {
            classes.add("lamp", classWithStartup(c.classUpdates));
            source.objects = {levelObject("Lamp", "lamp")};
        }
        if (c.levelUpdates >= 0) source.scripts = {levelScript("startup", waits(c.levelUpdates))};
        ScriptWorld world(source);
        SceneStart start(world.level, classes.lookup(), world.runner);
        SceneStartOptions o = options(-1, c.waitAll, c.frameLimit);
        int asked = 0;
        // The hook is asked once after each update and ends the run when it returns true. In the
        // last case it is asked a second time after update 2, although the startup has just
        // finished, which is why `asked` must equal `stopAfter` there too.
        if (c.stopAfter > 0) o.stop = [&] { return ++asked == c.stopAfter; };
        EXPECT_EQ(start.run(o), c.expected) << c.what;
        if (c.stopAfter > 0) {
            EXPECT_EQ(asked, c.stopAfter) << c.what;
        }
    }
}

// Four objects give two owners. "Plain" has a class level without a "startup" script and "Ghost"
// has no class level at all, so both are passed over, yet they still count in `objectIndex`:
// "LiftB" keeps index 3.
TEST(SceneStart, OwnersAndTheirStartOrder) {
    Classes classes;
    classes.add("door", classWithStartup(1, {scriptCall("=", {"door", "1"})}));
    classes.add("lift", classWithStartup(1, {scriptCall("=", {"lift", "1"})}));
    Level plain;
    plain.scripts = {levelScript("other", {})};
    classes.add("plain", plain);
    Level source;
    source.objects = {levelObject("DoorA", "door"), levelObject("Plain", "plain"), levelObject("Ghost", "missing"),
                      levelObject("LiftB", "lift")};
    source.scripts = {levelScript("startup", waits(1))};
    ScriptWorld world(source);
    SceneStart start(world.level, classes.lookup(), world.runner);
    ASSERT_EQ(start.owners.size(), 2u);
    // The later object comes first.
    EXPECT_EQ(start.owners[0]->objectIndex, 3u);
    EXPECT_EQ(start.owners[0]->objectName, "LiftB");
    EXPECT_EQ(start.owners[0]->className, "lift");
    EXPECT_EQ(start.owners[1]->objectIndex, 0u);
    EXPECT_EQ(start.owners[1]->objectName, "DoorA");
    for (const auto& owner : start.owners) {
        EXPECT_TRUE(owner->state.hidden.empty());
        // The addresses are compared, not the contents: each class runner must work on the state
        // stored in its own owner, so that what a class script hides does not land in another
        // object's state.
        EXPECT_EQ(&owner->runner->objects, &owner->state);
    }

    // One wait in the level's startup gives one update. The class scripts set their variables
    // before their own wait, so these are present whichever runner is stepped first.
    EXPECT_EQ(start.run(options(-1, false)), 1);
    EXPECT_EQ(start.owners[0]->runner->variable("lift"), 1.0f);
    EXPECT_EQ(start.owners[1]->runner->variable("door"), 1.0f);
    // Variables belong to a single runner, so a name set by the door's script stays unknown to the
    // lift's.
    EXPECT_FALSE(start.owners[0]->runner->variable("door").has_value());

    // update steps the class runners only.
    classes.add("slow", classWithStartup(3));
    Level slow;
    slow.objects = {levelObject("S", "slow")};
    slow.scripts = {levelScript("startup", waits(5))};
    ScriptWorld second(slow);
    SceneStart s(second.level, classes.lookup(), second.runner);
    // The limit of 1 stops both scripts midway. The class script has used 1 of its 3 updates and
    // the level script 1 of its 5; the two `update` calls below finish the class script and leave
    // the level's thread waiting.
    EXPECT_EQ(s.run(options(-1, false, 1)), 1);
    EXPECT_EQ(s.classThreadCount(), 1u);
    s.update(0.034f);
    s.update(0.034f);
    EXPECT_EQ(s.classThreadCount(), 0u);
    EXPECT_EQ(second.runner.threads.size(), 1u);
}

// Trigger owners are looked up by name without regard to letter case, among the objects of the
// level that holds the trigger. "inner" therefore matches the class level's own "Inner", while
// "Outer" matches nothing there.
TEST(SceneStart, OwnerlessTriggersAreDisarmed) {
    Level classLevel;
    classLevel.objects = {levelObject("Inner", "x")};
    classLevel.triggers = {levelTrigger("t0", "inner", "s", "entered", ""), levelTrigger("t1", "Outer", "s", "entered", "")};
    classLevel.scripts = {levelScript("startup", {})};
    Classes classes;
    classes.add("box", classLevel);

    Level source;
    source.objects = {levelObject("Switch_A", "box"), levelObject("", "")};
    source.triggers = {
        levelTrigger("a", "switch_a", "s", "entered", ""),  // differs in letter case only
        levelTrigger("b", "Nobody", "s", "entered", ""),
        levelTrigger("c", "", "s", "entered", ""),          // no owner: never ownerless
        levelTrigger("d", "SWITCH_B", "s", "entered", ""),
    };
    const Level level = writtenLevel(source);
    // The result holds trigger indices in level order: 1 for "Nobody" and 3 for "SWITCH_B", since
    // the only named object is "Switch_A".
    EXPECT_EQ(triggersWithoutObject(level), (std::vector<std::uint64_t>{1, 3}));

    assets::PlacedObjectState state;
    // The runner has to exist before the scene start, because constructing `SceneStart` changes
    // the runner's trigger states. No `run` is needed for the switches checked below.
    ScriptRunner runner(level, state);
    SceneStart start(level, classes.lookup(), runner);
    const std::uint8_t expected[] = {1, 0, 1, 0};
    ASSERT_EQ(runner.triggerStates.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(runner.triggerStates[i].enabled, expected[i]) << i;
    ASSERT_EQ(start.owners.size(), 1u);
    // The class runner gets the same treatment from its own level: "t0" stays enabled and "t1" is
    // switched off.
    const auto& inner = start.owners[0]->runner->triggerStates;
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_EQ(inner[0].enabled, 1);
    EXPECT_EQ(inner[1].enabled, 0);
}

// A bound is chosen by a text parameter that the class declares; an object's value replaces the
// class's only where the declaration carries flag 2. The classes below differ in that flag, in the
// parameter's name and list, and in its type, so each shows one rule on its own.
TEST(SceneStart, CameraBoundsSwitchedOffAtStart) {
    Level camera;  // a class whose objects may name their own camera bound
    camera.params = {levelTextParam("CameraBound", "", 2)};
    Level fixed;  // a class that does not let objects override its bound
    fixed.params = {levelTextParam("CameraBound", "BoundC", 0)};
    // This parameter sits in `extraParams`, so the second parameter list must be searched as well
    // as the first.
    Level useable;
    useable.extraParams = {levelTextParam("UseableCameraBound", "", 2)};
    // The name matches but the value is an integer, so it names no bound.
    Level numeric;
    numeric.params = {levelIntParam("CameraBound", 1, 2)};
    Classes classes;
    classes.add("camera", camera);
    classes.add("fixed", fixed);
    classes.add("useable", useable);
    classes.add("numeric", numeric);

    Level source;
    source.bounds = {levelBound("BoundA", 2, {0, 0, 0}, {1, 1, 1}), levelBound("BoundB", 2, {0, 0, 0}, {1, 1, 1}),
                     levelBound("BoundC", 2, {0, 0, 0}, {1, 1, 1}), levelBound("boundd", 2, {0, 0, 0}, {1, 1, 1}),
                     levelBound("BoundE", 2, {0, 0, 0}, {1, 1, 1})};
    source.objects = {
        levelObject("U", "useable", {levelTextParam("UseableCameraBound", "BOUNDD")}),
        levelObject("C1", "camera", {levelTextParam("CameraBound", "boundb")}),
        levelObject("C2", "camera", {levelTextParam("CameraBound", "BoundB")}),  // the same bound again
        levelObject("F", "fixed", {levelTextParam("CameraBound", "BoundE")}),    // ignored: no override allowed
        levelObject("Empty", "camera"),                                          // the class's empty text
        levelObject("Unknown", "camera", {levelTextParam("CameraBound", "BoundZ")}),
        levelObject("N", "numeric", {levelIntParam("CameraBound", 0)}),
        levelObject("Orphan", "nothing", {levelTextParam("CameraBound", "BoundA")}),
    };
    source.scripts = {levelScript("startup", {})};
    const Level level = writtenLevel(source);
    const auto off = cameraBoundsSwitchedOffAtStart(level, classes.lookup());
    // The objects reach the bounds in the order 3, 1, 1, 2: "BOUNDD", "boundb", "BoundB", and then
    // the class's own "BoundC". The result is ascending and holds each index once. "BoundA" stays
    // out because the orphan's class is not found, and "BoundE" because its class refuses the
    // override.
    EXPECT_EQ(off, (std::vector<std::uint64_t>{1, 2, 3}));

    assets::PlacedObjectState state;
    ScriptRunner runner(level, state);
    SceneStart start(level, classes.lookup(), runner);
    EXPECT_EQ(start.boundsOffAtStart, off);
    // A copy is taken so that the switches as they stand after construction are checked apart from
    // those after the run. The list is worked out by the constructor but applied by `run`.
    const std::vector<std::uint8_t> before(runner.boundSwitches);
    EXPECT_EQ(before, (std::vector<std::uint8_t>{1, 1, 1, 1, 1}));  // construction leaves them alone
    start.run(options(-1, false));
    EXPECT_EQ(runner.boundSwitches, (std::vector<std::uint8_t>{1, 0, 0, 0, 1}));
}

TEST(SceneStart, ScriptsRunBeforeTheBoundsGoOffAndTheSceneEnterAfter) {
    Classes classes;
    Level camera;
    // Flag 0 leaves the class's own "Cam" in force, and the object supplies nothing of its own.
    camera.params = {levelTextParam("CameraBound", "Cam", 0)};
    classes.add("camera", camera);
    Level source;
    source.bounds = {levelBound("Cam", 2, {0, 0, 0}, {1, 1, 1}, 0)};
    source.objects = {levelObject("C", "camera")};
    // "startup" switches the bound on in its first call; the scene-enter script switches it
    // on again after the scene start switched it off.
    source.scripts = {levelScript("startup", {scriptCall("enablebound", {"cam", "1"}), scriptCall("=", {"seen", "1"})}),
                      levelScript("OnSceneEnter0", {scriptCall("enablebound", {"cam", "1"})}),
                      levelScript("OnSceneEnter1", {})};
    // Both rounds start with "startup" switching the bound on, after which the scene start
    // switches it off. Scene 0 then ends with 1, because its script runs last, and scene 1 ends
    // with 0, because its script is empty. A different order of the three steps would change one
    // of these results.
    for (const int enter : {0, 1}) {
        ScriptWorld world(source);
        SceneStart start(world.level, classes.lookup(), world.runner);
        start.run(options(enter, false));
        // This assignment follows `enablebound` in the same script, so it shows that the startup
        // got past that call and that a final 0 does not come from a script that never ran.
        EXPECT_EQ(world.value("seen"), 1.0f);
        EXPECT_EQ(world.runner.boundSwitches[0], enter == 0 ? 1 : 0) << enter;
    }
}

// A request is a flag that the caller sets and `startRequested` takes back. The script is not
// started by construction, and when it is started it runs to its first wait within the call, so
// "checked" is readable at once.
TEST(SceneStart, ExtrasCheckRequest) {
    Classes classes;
    Level source;
    source.scripts = {levelScript("ScriptCheckExtras", waits(1, {scriptCall("=", {"checked", "1"})}))};
    ScriptWorld world(source);
    SceneStart start(world.level, classes.lookup(), world.runner);
    EXPECT_FALSE(start.startRequested());
    EXPECT_TRUE(world.runner.threads.empty());
    start.extrasCheckRequested = true;
    EXPECT_TRUE(start.startRequested());
    EXPECT_FALSE(start.extrasCheckRequested);
    EXPECT_EQ(world.value("checked"), 1.0f);
    // The flag was cleared by the call that used it, so asking again starts no second thread.
    EXPECT_FALSE(start.startRequested());

    // A level without the script still uses up the request: the call reports false and the flag
    // does not stay set for a later call.
    ScriptWorld bare{Level{}};
    SceneStart none(bare.level, classes.lookup(), bare.runner);
    none.extrasCheckRequested = true;
    EXPECT_FALSE(none.startRequested());
    EXPECT_FALSE(none.extrasCheckRequested);
}

// The lookup is called only when there is an object whose class has to be found. An empty
// `std::function` is therefore harmless for a level without objects and throws
// `std::bad_function_call` for the first one.
TEST(SceneStart, EmptyLookupThrowsOnlyWithObjects) {
    ScriptWorld empty{Level{}};
    EXPECT_NO_THROW(SceneStart(empty.level, assets::ClassLookup{}, empty.runner));
    Level source;
    source.objects = {levelObject("X", "x")};
    ScriptWorld world(source);
    EXPECT_THROW(SceneStart(world.level, assets::ClassLookup{}, world.runner), std::bad_function_call);
}

// A class that reveals an object by each of the reveal parameters, declared with the
// override bit so that each object names its own target.
Level revealerClass(bool placer, bool placerInFirstList = false) {
    Level c;
    // A target given by one of these four names counts for any class that declares it.
    // "PlacedObject", added after the loop, counts only under the further condition that `placer`
    // sets up.
    for (const char* name : {"BuilditFinalProp", "PropToReveal", "RevealObject", "RevealSwitch"}) {
        c.params.push_back(reference(name, "nothing"));
    }
    c.params.push_back(reference("PlacedObject", "nothing"));
    // The "ObjectType" parameter makes "PlacedObject" count only when it stands in `extraParams`.
    // The same parameter in the first list has no effect, which the "firstlist" class checks.
    if (placer) (placerInFirstList ? c.params : c.extraParams).push_back(levelIntParam("ObjectType", 123));
    return c;
}

TEST(LevelInitialState, HidesWhatOthersReveal) {
    Classes classes;
    classes.add("buildit", revealerClass(false));
    classes.add("placer", revealerClass(true));
    classes.add("firstlist", revealerClass(true, true));
    Level locked = revealerClass(false);
    // With the flags cleared, the "Fence" that an object names below is ignored and the class's
    // target stays in force.
    for (auto& p : locked.params) p.flags = 0;  // objects may not override: the class targets "nothing"
    classes.add("locked", locked);

    Level source;
    source.objects = {
        levelObject("Builder", "buildit",
                    {reference("BuilditFinalProp", "Statue"), reference("PlacedObject", "Bench")}),
        levelObject("Revealer", "buildit",
                    {reference("PropToReveal", "Chest"), reference("RevealObject", "MISSING"),
                     reference("RevealSwitch", "lever")}),
        levelObject("Placer", "placer", {reference("PlacedObject", "Crate")}),
        levelObject("Other", "firstlist", {reference("PlacedObject", "Barrel")}),
        levelObject("Locked", "locked", {reference("RevealObject", "Fence")}),
        levelObject("NoClass", "absent", {reference("RevealObject", "Gate")}),
        levelObject("STATUE", "prop"),
        levelObject("Chest", "prop"),
        levelObject("Lever", "prop"),
        levelObject("Crate", "prop"),
        levelObject("Bench", "prop"),
        levelObject("Barrel", "prop"),
        levelObject("Fence", "prop"),
        levelObject("Gate", "prop"),
        levelObject("Nothing", "prop"),
    };
    const Level level = writtenLevel(source);
    const assets::PlacedObjectState state = levelInitialState(level, classes.lookup());
    // Names are stored in lower case. "nothing" is hidden because the builders leave some
    // parameters to the class's default target. "Bench" and "Barrel" stay visible for want of a
    // matching "ObjectType", "Fence" because overriding is refused, and "Gate" because its class
    // is absent. The target "MISSING" names no object and adds no entry.
    EXPECT_EQ(state.hidden, (std::set<std::string>{"statue", "chest", "lever", "crate", "nothing"}));
    EXPECT_TRUE(state.disabled.empty());
    EXPECT_TRUE(state.collisionSwitches.empty());
}

// The statue begins hidden, as the builder reveals it, and the tree begins visible. The scripts
// then reverse both, so the final set shows the initial state and the script effects together.
TEST(LevelStartState, RunsTheStartUpToItsEnd) {
    Classes classes;
    classes.add("buildit", revealerClass(false));
    Level source;
    source.objects = {
        levelObject("Builder", "buildit", {reference("BuilditFinalProp", "Statue")}),
        levelObject("Statue", "prop"),
        levelObject("Tree", "prop"),
        levelObject("Player1Start", "start", {}, "Room3"),
    };
    source.scripts = {
        levelScript("startup", waits(5, {scriptCall("enableobject", {"Tree", "0"})})),
        levelScript("OnSceneEnter3", waits(40)),
    };
    // The call is appended after the 40 waits, so it is reached only once they have passed. A
    // start-up that ended with the 5 updates of "startup" would leave the statue hidden.
    source.scripts[1].calls.push_back(scriptCall("enableobject", {"Statue", "1"}));
    const Level level = writtenLevel(source);
    // The scene-enter script outlasts "startup": the start-up waits for it too.
    const assets::PlacedObjectState state = levelStartState(level, classes.lookup());
    EXPECT_EQ(state.hidden, (std::set<std::string>{"tree"}));

    // Without a player start no scene-enter script runs.
    Level noStart = source;
    // The player start must remain the last object in the list for this to remove the right one.
    // Its "Room3" is what selects "OnSceneEnter3" above.
    noStart.objects.pop_back();
    EXPECT_EQ(levelStartState(writtenLevel(noStart), classes.lookup()).hidden,
              (std::set<std::string>{"statue", "tree"}));
}

// The return value counts updates and the limit caps it: 3 waits under a limit of 2 give 2, and a
// limit of 0 gives 0. A startup without waits has ended before the first update, so it gives 0
// just like a level that has none.
TEST(RunLevelStartup, UpdatesUntilNoThreadsOrTheLimit) {
    const struct {
        int updates;  // -1: no "startup"
        unsigned limit;
        unsigned expected;
    } cases[] = {{-1, 10, 0}, {0, 10, 0}, {3, 10, 3}, {3, 2, 2}, {3, 0, 0}};
    for (const auto& c : cases) {
        Level source;
        if (c.updates >= 0) source.scripts = {levelScript("startup", waits(c.updates))};
        // This script is there to stay unstarted. If its 20 waits were running, the cases with
        // limit 10 would all return 10.
        source.scripts.push_back(levelScript("other", waits(20)));
        ScriptWorld world(source);
        EXPECT_EQ(runLevelStartup(world.runner, 1.0f / 30, c.limit), c.expected) << c.updates << " " << c.limit;
    }
}

}  // namespace
