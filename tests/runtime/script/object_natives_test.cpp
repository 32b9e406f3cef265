// The object natives: the switches scripts set per object, destroying and resetting objects,
// the kinds loaded from class levels and the destroy reaction tables.
#include "runtime/script/object_natives.hpp"

#include "runtime/props/destroy_reaction.hpp"
#include "runtime/script/script_runner.hpp"
#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/level_fixture.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace {

using namespace vorel::assets;
using namespace vorel::runtime;
using namespace vorel::testsupport;

// A class level (written and read back) whose objects carry the given kind.
Level classLevel(std::int32_t kind, std::vector<LevelObject> objects = {}, std::vector<LevelParam> extra = {}) {
    // Puts "ObjectType" first and the extra parameters after it. extra is taken by value, so its
    // elements can be moved out without touching the caller's list.
    Level level;
    level.params = {levelIntParam("ObjectType", kind)};
    for (LevelParam& p : extra) level.params.push_back(std::move(p));
    level.objects = std::move(objects);
    // The round trip through the file format means the tests work on what parseLevel yields, not
    // on the struct filled in above.
    return parseLevel(levelFile(level));
}

// Variables holding the floats no script number spells, for the saturation cases.
std::vector<ScriptCall> specialValues() {
    // Division by zero makes the values: 0/0 gives NaN, 1/0 and -1/0 the two infinities. A later
    // argument written "nan" then names the variable that holds it.
    return {scriptCall("=+", {"nan", "0", "/", "0"}), scriptCall("=+", {"inf", "1", "/", "0"}),
            scriptCall("=+", {"ninf", "-1", "/", "0"})};
}

// A level with one script of the given calls, its class levels and a runner whose kinds are
// loaded.
struct ObjectWorld {
    // Declared before world and therefore initialised before it. The constructor body needs both,
    // since loadKinds looks the class names of world.level up in this map.
    std::map<std::string, Level> classes;
    ScriptWorld world;
    ObjectWorld(std::vector<ScriptCall> calls, std::vector<LevelObject> objects, std::map<std::string, Level> cls = {},
                std::vector<LevelTrigger> triggers = {})
        : classes(std::move(cls)), world(levelOf(std::move(calls), std::move(objects), std::move(triggers))) {
        // Kinds must be known before a test starts script "s". Without this step the natives would
        // treat each object as an unregistered name, which several of them handle differently from
        // a known kind.
        world.runner.objectNatives.loadKinds(world.level, lookup());
    }
    ClassLookup lookup() const {
        return vorel::testsupport::classLookupOf(classes);
    }
    static Level levelOf(std::vector<ScriptCall> calls, std::vector<LevelObject> objects, std::vector<LevelTrigger> triggers) {
        // The special values lead the script, so the variables exist by the time the calls of a
        // test read them.
        std::vector<ScriptCall> all = specialValues();
        for (ScriptCall& c : calls) all.push_back(std::move(c));
        Level level;
        level.scripts.push_back(levelScript("s", std::move(all)));
        // This script and the next are there for level triggers to name. The tests that use them
        // check which trigger index was queued, not the variables written here.
        level.scripts.push_back(levelScript("ondead", {scriptCall("=+", {"deaths", "deaths", "+", "1"})}));
        level.scripts.push_back(levelScript("onenabled", {scriptCall("=", {"enabled", "1"})}));
        level.objects = std::move(objects);
        level.triggers = std::move(triggers);
        return level;
    }
    // Null means that no native has stored a record for the name. Scripts may write "Lever", but
    // records are kept under the lower-case name, so tests ask for "lever".
    const ObjectNativeFlags* flags(const std::string& name) const { return world.runner.objectNatives.flags(name); }
};

// Runs each row in a new world and checks that one native changes one switch and leaves the other
// five unset. The level has no objects, so "Lever" is an unregistered name here.
TEST(ObjectNatives, ValueNativesStoreTheirSwitchesWithSaturatedConversions) {
    // The order must match the fields array in the loop below, because the loop compares its index
    // with these values.
    enum Field { Usable, Targetable, Indestructible, DuringDcam, Unshovable, UpdateSkipped };
    struct Case {
        const char* native;
        const char* value;
        Field field;
        bool expected;
    };
    // The rows pin three conversions. "toggleuseable" wants a value above zero, so -1 and NaN are
    // off. "enabletargetable" converts to a 32-bit integer with saturation and tests the low byte:
    // 3000000000 becomes 0x7fffffff, whose low byte 0xff is on, while wrapping would give
    // 0xb2d05e00 and a low byte of 0. "setindestructible" takes anything that is not equal to
    // zero, NaN included. "toggleupdateflag" is inverted: 0 makes the object skip updates.
    const Case cases[] = {
        {"toggleuseable", "0.5", Usable, true},
        {"toggleuseable", "0", Usable, false},
        {"toggleuseable", "-1", Usable, false},
        {"toggleuseable", "nan", Usable, false},
        {"enabletargetable", "0.9", Targetable, false},
        {"enabletargetable", "1", Targetable, true},
        {"enabletargetable", "256", Targetable, false},  // cut to a byte
        {"enabletargetable", "-1", Targetable, true},    // 0xff once cut
        {"enabletargetable", "nan", Targetable, false},
        {"enabletargetable", "inf", Targetable, true},   // saturates to 0x7fffffff
        {"enabletargetable", "ninf", Targetable, false}, // saturates to 0x80000000
        {"enabletargetable", "3000000000", Targetable, true},
        {"setindestructible", "nan", Indestructible, true},
        {"setindestructible", "0", Indestructible, false},
        {"activeduringdcam", "0.1", DuringDcam, true},
        {"objectunshovable", "-2", Unshovable, true},
        {"toggleupdateflag", "0", UpdateSkipped, true},
        {"toggleupdateflag", "1", UpdateSkipped, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.native) + " " + c.value);
        // The second call leaves out the value on purpose, to show that a short argument list
        // creates no record at all.
        ObjectWorld w({scriptCall(c.native, {"Lever", c.value}), scriptCall(c.native, {"Other"})}, {});
        w.world.runner.start("s");
        const ObjectNativeFlags* f = w.flags("lever");
        ASSERT_NE(f, nullptr);
        // Each pair holds the value and its "set" mark. The mark tells a stored false from a
        // switch no script touched, a difference the value alone cannot show.
        const std::pair<bool, bool> fields[] = {
            {f->usable, f->usableSet},         {f->targetable, f->targetableSet},
            {f->indestructible, f->indestructibleSet}, {f->activeDuringDcam, f->activeDuringDcamSet},
            {f->unshovable, f->unshovableSet}, {f->updateSkipped, f->updateSkippedSet},
        };
        for (int i = 0; i < 6; ++i) {
            // For the row's own field the value must be the expected one; for the others it must
            // be false. The mark checked next is true for the row's field even when the stored
            // value is false.
            EXPECT_EQ(fields[i].first, i == c.field && c.expected) << i;
            EXPECT_EQ(fields[i].second, i == c.field) << i;
        }
        EXPECT_EQ(w.world.runner.objectNatives.entityUpdateSkipped("lever"), c.field == UpdateSkipped && c.expected);
        EXPECT_EQ(w.flags("other"), nullptr);  // no value, no effect
    }
}

// What "toggleuseable" does depends on the kind: an unregistered name stores the value, kind 71
// passes it on to its members of kind 72, and kind 5 keeps no usable value. "enableswitch" runs on
// the same world to show where the two natives differ.
TEST(ObjectNatives, UsableIsStoredOnlyWhereAUseZoneCanReadIt) {
    std::map<std::string, Level> classes;
    classes["plain"] = classLevel(5);
    classes["button"] = classLevel(72);
    classes["wheel"] = classLevel(15);
    classes["switchbox"] = classLevel(94);
    // Objects inside a class are registered under the owner's name, a dot and their own name, in
    // lower case: "Panel" of this class yields "panel.b1" and "panel.b2".
    classes["panel"] = classLevel(71, {levelObject("B1", "button"), levelObject("B2", "wheel")});
    ObjectWorld w({scriptCall("toggleuseable", {"Crate", "1"}), scriptCall("toggleuseable", {"Stranger", "1"}),
                   scriptCall("toggleuseable", {"Panel", "1"}), scriptCall("enableswitch", {"Wheel", "0"}),
                   scriptCall("enableswitch", {"Box", "0"}), scriptCall("enableswitch", {"Crate", "0"})},
                  {levelObject("Crate", "plain"), levelObject("Panel", "panel"), levelObject("Wheel", "wheel"),
                   levelObject("Box", "switchbox")},
                  classes);
    const ObjectNativeState& state = w.world.runner.objectNatives;
    // The group is built by loadKinds, so it can be checked before the script starts. B2 is
    // registered with its kind but left out of the group.
    EXPECT_EQ(state.useGroups.at("panel"), std::vector<std::string>{"panel.b1"});
    EXPECT_EQ(state.kindOf("panel.b2"), std::uint8_t{15});
    EXPECT_EQ(state.kindOf("nothing"), std::nullopt);
    w.world.runner.start("s");

    EXPECT_EQ(w.flags("stranger")->usable, true);      // an unregistered name stores it
    EXPECT_EQ(w.flags("panel"), nullptr);              // 71 has no use zone, its members do
    EXPECT_TRUE(w.flags("panel.b1")->usableSet);
    EXPECT_TRUE(w.flags("panel.b1")->usable);
    EXPECT_EQ(w.flags("panel.b2"), nullptr);           // not a member: kind 15, not 72
    // "enableswitch" 0: a switch kind gets switch state 3, others only lose usable.
    const ObjectNativeFlags* wheel = w.flags("wheel");
    // Kind 15 shows the plain case: the switch state stays untouched and unmarked, while usable is
    // stored as false.
    EXPECT_EQ(wheel->switchState, 0);
    EXPECT_FALSE(wheel->switchStateSet);
    EXPECT_TRUE(wheel->usableSet);
    EXPECT_FALSE(wheel->usable);
    const ObjectNativeFlags* box = w.flags("box");
    // Kind 94 gets both effects from the one call: state 3 with its mark, and the usable value.
    EXPECT_EQ(box->switchState, 3);
    EXPECT_TRUE(box->switchStateSet);
    EXPECT_TRUE(box->usableSet);
    // The record exists for a known non-use-zone kind, but holds no usable value.
    ASSERT_NE(w.flags("crate"), nullptr);
    EXPECT_FALSE(w.flags("crate")->usableSet);
}

// Kind 149 stores the switch and kind 5 does not. An unregistered name stores nothing either,
// which is the opposite of what "toggleuseable" does with one.
TEST(ObjectNatives, ShadowsSwitchOnlyForShadowKinds) {
    std::map<std::string, Level> classes{{"lamp", classLevel(149)}, {"rock", classLevel(5)}};
    ObjectWorld w({scriptCall("enableshadow", {"Lamp", "1"}), scriptCall("enableshadow", {"Rock", "1"}),
                   scriptCall("enableshadow", {"Nobody", "1"})},
                  {levelObject("Lamp", "lamp"), levelObject("Rock", "rock")}, classes);
    w.world.runner.start("s");
    EXPECT_TRUE(w.flags("lamp")->shadow);
    EXPECT_TRUE(w.flags("lamp")->shadowSet);
    EXPECT_EQ(w.flags("rock"), nullptr);
    EXPECT_EQ(w.flags("nobody"), nullptr);
}

// "destroyprop" and "killobject" share one destroyed state per object, and names match without
// regard to case, so the second call on the guard must have no effect.
TEST(ObjectNatives, DestroyingTwiceQueuesOneMessageAndFiresDeadOnce) {
    std::map<std::string, Level> classes{{"minifig", classLevel(27)}, {"barrel", classLevel(5)}};
    ObjectWorld w({scriptCall("destroyprop", {"Guard"}), scriptCall("killobject", {"GUARD"}),
                   scriptCall("destroyprop", {"Barrel"})},
                  {levelObject("Guard", "minifig"), levelObject("Barrel", "barrel")}, classes,
                  {levelTrigger("t", "Guard", "ondead", "dead", "")});
    std::vector<std::pair<std::string, int>> hooked;
    // Installed before start, because start already runs the calls of the script and the hook
    // would otherwise miss them.
    w.world.runner.destroyHook = [&](const std::string& name, std::uint8_t m) { hooked.emplace_back(name, m); };
    w.world.runner.start("s");
    EXPECT_EQ(hooked, (std::vector<std::pair<std::string, int>>{{"guard", 1}, {"barrel", 1}}));
    // Kind 27 vanishes (reaction 1); kind 5 is only disabled.
    EXPECT_EQ(w.world.objects.hidden, (std::set<std::string>{"guard"}));
    EXPECT_EQ(w.world.objects.disabled, (std::set<std::string>{"barrel", "guard"}));
    // The queue holds indexes into the level's triggers, and 0 is the one trigger given above. A
    // second "dead" event would show up as a second 0.
    EXPECT_EQ(w.world.runner.pendingTriggers, std::vector<std::size_t>{0});  // "dead" once
    // Two messages for three destroy calls: the repeated one on the guard queues nothing.
    const auto messages = w.world.runner.objectNatives.takeMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].object, "guard");
    EXPECT_EQ(messages[0].kind, 1);

    // The state alone: the second destroy answers nothing and calls no hook.
    ObjectNativeState state;
    int calls = 0;
    const auto hook = [&](const std::string&, std::uint8_t) { ++calls; };
    EXPECT_TRUE(state.destroy("crate", false, hook).has_value());
    EXPECT_FALSE(state.destroy("crate", false, hook).has_value());
    // With true as the second argument even a name not destroyed before gets no answer, and the
    // counts below show that neither the hook nor the message queue sees it.
    EXPECT_FALSE(state.destroy("other", true, hook).has_value());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(state.messages.size(), 1u);
}

// Kind 85 runs the prop handler when destroyed. Its "TriggerObject" parameter names another
// object, which is then shown, sent message 255 and reported to "objecttriggered" triggers.
TEST(ObjectNatives, DestroyingAPropHandlerObjectEnablesItsTarget) {
    Bytes reference(8, 0);
    const std::uint32_t gate = nameHash("Gate");
    // The name hash sits in the last four of the eight reference bytes; the first four stay zero.
    std::memcpy(reference.data() + 4, &gate, 4);
    // The class declares the parameter with a zeroed reference. The object below brings its own,
    // so the test also shows that the object's value wins over the class's.
    std::map<std::string, Level> classes{
        {"crate", classLevel(85, {}, {levelParam("TriggerObject", kParamReference, 1, 2, {Bytes(8, 0)})})},
    };
    ObjectWorld w({scriptCall("destroyprop", {"Crate"})},
                  {levelObject("Crate", "crate", {levelParam("TriggerObject", kParamReference, 1, 2, {reference})}),
                   levelObject("Gate", "nothing")},
                  classes, {levelTrigger("t", "Gate", "onenabled", "objecttriggered", "")});
    // The gate starts hidden, so its absence from the set after the run proves that the handler
    // enabled it.
    w.world.objects.hidden.insert("gate");
    // The hash is resolved to a lower-case name while loading, before any script runs. The gate's
    // class is not in the map, and a target needs no kind to be found.
    EXPECT_EQ(w.world.runner.objectNatives.destroyTargets.at("crate"), "gate");
    w.world.runner.start("s");
    EXPECT_EQ(w.world.objects.hidden, (std::set<std::string>{"crate"}));
    // This queue belongs to the runner and is separate from the class messages of objectNatives
    // that the other tests read.
    const auto messages = w.world.runner.takeObjectMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].object, "gate");
    EXPECT_EQ(messages[0].message, 255);
    EXPECT_EQ(w.world.runner.pendingTriggers, std::vector<std::size_t>{0});  // "objecttriggered"
}

// A reset must clear the destroyed state as well as the placement, or the third call would be
// ignored as a repeated destroy. The marker and the unknown name show what a reset does for other
// objects.
TEST(ObjectNatives, ResetRestoresAKind132ObjectSoItCanBeDestroyedAgain) {
    // The class gives both placement values and the object overrides the position alone, so the
    // restored placement has to combine the two: position 4, 5, 6 from the object, orientation 0,
    // 90, 0 from the class.
    std::map<std::string, Level> classes{
        {"statue", classLevel(132, {}, {levelVec3Param("initialposition", {1, 2, 3}),
                                        levelVec3Param("initialorientation", {0, 90, 0})})},
        {"marker", classLevel(64)},
    };
    ObjectWorld w({scriptCall("destroyprop", {"Statue"}), scriptCall("resetobject", {"Statue"}),
                   scriptCall("destroyprop", {"Statue"}), scriptCall("resetobject", {"Marker"}),
                   scriptCall("resetobject", {"Unknown"}), scriptCall("skiptofinalstate", {"Marker"})},
                  {levelObject("Statue", "statue", {levelVec3Param("initialposition", {4, 5, 6})}), levelObject("Marker", "marker")},
                  classes);
    auto platforms = std::make_unique<RecordingPlatforms>();
    // Taken before the move below. Ownership then passes to the runner, and this pointer only
    // borrows the recorder to read its calls.
    RecordingPlatforms* seen = platforms.get();
    w.world.runner.setPlatformSet(std::move(platforms));
    w.world.objects.hidden.insert("marker");
    w.world.objects.disabled.insert("marker");
    w.world.runner.start("s");

    // The placement can still be read after the second destroy, which does not discard it.
    const std::optional<PlacementReset> restored = w.world.runner.objectNatives.restoredPlacement("statue");
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->position, (std::array<float, 3>{4, 5, 6}));  // the object's own value
    EXPECT_EQ(restored->orientation, (std::array<float, 3>{0, 90, 0}));
    EXPECT_TRUE(restored->hasPosition && restored->hasOrientation);
    // Destroyed again after the reset: hidden and disabled once more.
    EXPECT_TRUE(w.world.objects.hidden.count("statue"));
    EXPECT_TRUE(w.world.objects.disabled.count("statue"));
    // Kind 64 is shown again but stays disabled.
    EXPECT_FALSE(w.world.objects.hidden.count("marker"));
    EXPECT_TRUE(w.world.objects.disabled.count("marker"));
    // "resetobject" reaches the platforms for any of the three names, known kind or not. The
    // destroys and "skiptofinalstate" add no entry.
    EXPECT_EQ(seen->calls, (std::vector<std::string>{"reset statue", "reset marker", "reset unknown"}));

    std::vector<std::pair<std::string, int>> kinds;
    for (const ObjectClassMessage& m : w.world.runner.objectNatives.messages) kinds.emplace_back(m.object, m.kind);
    // Messages keep script order: a destroy queues 1, a reset 8 and "skiptofinalstate" 54. The
    // second 1 for the statue exists because the reset came between the two destroys.
    EXPECT_EQ(kinds, (std::vector<std::pair<std::string, int>>{
                         {"statue", 1}, {"statue", 8}, {"statue", 1}, {"marker", 8}, {"unknown", 8}, {"marker", 54}}));
}

// takeMessagesIf splits the queue: accepted messages are returned in order and the rest stay for
// another reader.
TEST(ObjectNatives, TakeMessagesIfKeepsWhatItDoesNotAccept) {
    ObjectNativeState state;
    state.apply(ObjectNativeKind::ResetObject, "a", 0);
    state.apply(ObjectNativeKind::SkipToFinalState, "b", 0);
    // Switching on queues the same kind 8 message as a reset, which is why "c" turns up among the
    // resets below.
    state.apply(ObjectNativeKind::EnableSwitch, "c", 1);
    EXPECT_TRUE(state.takeMessagesIf([](const ObjectClassMessage&) { return false; }).empty());
    EXPECT_EQ(state.messages.size(), 3u);
    const auto resets = state.takeMessagesIf([](const ObjectClassMessage& m) { return m.kind == 8; });
    ASSERT_EQ(resets.size(), 2u);
    EXPECT_EQ(resets[0].object, "a");
    EXPECT_EQ(resets[1].object, "c");
    ASSERT_EQ(state.messages.size(), 1u);
    EXPECT_EQ(state.messages[0].kind, 54);
    EXPECT_EQ(state.takeMessages().size(), 1u);
    EXPECT_TRUE(state.messages.empty());
}

// The value 0 hides the crate and the unregistered ghost, but the hero of kind 27 stays out of the
// hidden set.
TEST(ObjectNatives, EnableObjectFadeActsAsEnableObjectExceptForFadeKinds) {
    std::map<std::string, Level> classes{{"player", classLevel(27)}, {"crate", classLevel(5)}};
    ObjectWorld w({scriptCall("enableobjectfade", {"Hero", "0"}), scriptCall("enableobjectfade", {"Crate", "0"}),
                   scriptCall("enableobjectfade", {"Ghost", "0"}), scriptCall("enableobjectfade", {"Shown", "nan"}),
                   scriptCall("enableobjectfade", {"Lone"})},
                  {levelObject("Hero", "player"), levelObject("Crate", "crate")}, classes);
    // Hidden beforehand to show that NaN counts as on: the call brings the object back. "Lone" has
    // no value and stays as it was.
    w.world.objects.hidden.insert("shown");
    w.world.runner.start("s");
    EXPECT_EQ(w.world.objects.hidden, (std::set<std::string>{"crate", "ghost"}));
}

// Both spellings fold to "twin", so the second entry replaces the first and kind 2 remains. An
// object whose class cannot be found gets no kind, and the load goes on.
TEST(ObjectNatives, LaterObjectOfTheSameNameWins) {
    std::map<std::string, Level> classes{{"one", classLevel(1)}, {"two", classLevel(2)}};
    ObjectWorld w({}, {levelObject("Twin", "one"), levelObject("TWIN", "two"), levelObject("Loose", "missing")}, classes);
    EXPECT_EQ(w.world.runner.objectNatives.kindOf("twin"), std::uint8_t{2});
    EXPECT_EQ(w.world.runner.objectNatives.kindOf("loose"), std::nullopt);
}

// loadKinds walks into the classes of nested objects, so it needs a limit on depth and one on the
// number of objects. Each half of the test trips one of them.
TEST(ObjectNatives, ClassesNestingTooDeeplyOrTooWideFailTheLoad) {
    // A class holding an object of its own class.
    std::map<std::string, Level> classes{{"A", classLevel(1, {levelObject("a", "A")})}};
    // Builds the path the error reports: one "a" and seventeen times ".a", eighteen names in all.
    std::string prefix = "a";
    for (int i = 1; i < 18; ++i) prefix += ".a";
    EXPECT_EQ(errorText([&] { ObjectWorld w({}, {levelObject("a", "A")}, classes); }),
              "object classes nest too deeply at " + prefix);

    // 64 objects of 64 objects of 64 objects: more than the scene's entity ids can tell apart.
    std::vector<LevelObject> wide;
    // A holds 64 B, each B 64 C and each C 64 D. That makes 64 x 64 x 64 = 262144 objects on the
    // last level alone, at a path of only four names, so the count fails and not the depth.
    for (int i = 0; i < 64; ++i) wide.push_back(levelObject("o" + std::to_string(i), "B"));
    std::vector<LevelObject> wider = wide;
    for (LevelObject& o : wider) o.className = "C";
    std::vector<LevelObject> widest = wide;
    for (LevelObject& o : widest) o.className = "D";
    std::map<std::string, Level> wideClasses{
        {"A", classLevel(1, wide)}, {"B", classLevel(1, wider)}, {"C", classLevel(1, widest)}, {"D", classLevel(1)}};
    const std::string error = errorText([&] { ObjectWorld w({}, {levelObject("t", "A")}, wideClasses); });
    // rfind with position 0 tests for a prefix. The message goes on with the exact object where
    // the count ran out, which the test leaves open.
    EXPECT_EQ(error.rfind("object classes hold too many objects at t.o", 0), 0u) << error;
}

// Checks the lookups by kind that the destroy natives build on, one row per kind, and then the two
// kind predicates for use zones and fading.
TEST(ObjectNatives, DestroyReactionTables) {
    struct Case {
        std::uint8_t kind;
        std::int32_t reaction;
        bool propHandler;
        bool read;
        DestroyEffectSet set;
        bool ported;
    };
    // Reaction 0 occurs both with read true (kind 0) and read false (kinds 100 and 243), so the
    // reaction alone does not tell the two apart. An effect set can be assigned and still not be
    // ported, as Set5 and Set6 show.
    const Case cases[] = {
        {183, 2, false, true, DestroyEffectSet::None, false},
        {85, 1, true, true, DestroyEffectSet::Set1, true},
        {214, 1, true, true, DestroyEffectSet::Set1, true},
        {204, 1, false, true, DestroyEffectSet::Set2, true},
        {71, 1, false, true, DestroyEffectSet::Set3, true},
        {132, 1, false, true, DestroyEffectSet::Set4, true},
        {27, 1, false, true, DestroyEffectSet::Set5, false},
        {102, 1, false, true, DestroyEffectSet::Set6, false},
        {138, 1, false, true, DestroyEffectSet::None, false},
        {100, 0, false, false, DestroyEffectSet::None, false},
        {243, 0, false, false, DestroyEffectSet::None, false},
        {0, 0, false, true, DestroyEffectSet::None, false},
    };
    for (const Case& c : cases) {
        // Cast because the trace streams its value, and a std::uint8_t would be printed as a
        // character.
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(destroyReaction(c.kind), c.reaction);
        EXPECT_EQ(destroyRunsPropHandler(c.kind), c.propHandler);
        EXPECT_EQ(destroyReactionRead(c.kind), c.read);
        EXPECT_EQ(destroyEffectSet(c.kind), c.set);
        EXPECT_EQ(destroyEffectsPorted(c.set), c.ported);
    }
    EXPECT_TRUE(objectKindRegistersUseZone(242));
    // Agrees with the panel test above, where the kind 71 object keeps no usable record itself.
    EXPECT_FALSE(objectKindRegistersUseZone(71));
    EXPECT_TRUE(objectKindAnswersFadeMessage(102));
    EXPECT_FALSE(objectKindAnswersFadeMessage(149));
}

}  // namespace
