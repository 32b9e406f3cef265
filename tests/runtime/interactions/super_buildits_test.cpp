// Super build-its: loading from a written level with instances and a fixture archive, the
// update's prompt and dialog, the state machine, applying builds, script messages and the
// save records.
#include "runtime/interactions/super_buildits.hpp"

#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/level_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/scene_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::Level;
using vorel::assets::LevelObject;
using vorel::assets::LevelParam;
using vorel::assets::PlacedObjectState;
using Actions = std::vector<SuperBuilditAction>;

// These fill the first field of each SuperBuilditAction the tests compare. The second field is an
// index into the set's objects, and the third is true only on a kBuilt that came from building in
// play, which is what decides whether bricks are paid.
constexpr std::uint32_t kShown = 0, kHidden = 1, kDialog = 2, kAccepted = 3, kBuilt = 4;

LevelParam at(float x, float y, float z) { return ts::levelVec3Param("initialposition", {x, y, z}); }

// A model whose mesh box is centred at (0, 1, 0) with the given half sizes.
ts::Bytes boxModel(std::array<float, 3> half) {
    vorel::assets::Model model = ts::meshModel({{ts::quadPart(ts::plainTextureMaterial(), {"t"})}});
    model.meshes[0].offset = {0, 1, 0};
    // The loader derives the prompt zone from this box: the centre is the mesh offset, and the
    // half sizes grow by 0.5 in x and z and by 0.2 in y. A half size of (2, 1, 2) gives a zone of
    // (2.5, 1.2, 2.5).
    model.meshes[0].extent = half;
    return ts::modelFile(model);
}

// A small world for the load tests: class levels, a level placing objects of those classes, and an
// archive with two models. The classes map points at this object's own members, so a copy's map
// would still point into the original; keep one in place for as long as its lookup is used.
struct SuperLevel {
    ts::FixtureArchive archive;
    Level superClass;
    Level houseClass;  // holds SB1 and its sibling Door
    Level shopClass;   // ObjectType 253, holds SB2
    Level plain;
    Level level;
    std::map<std::string, const Level*> classes;

    // Static because it runs in the constructor's initialiser list, before the level members
    // exist.
    static ts::ArchiveWriter writer() {
        ts::ArchiveWriter w;
        w.add("models/sb/sb.bfnmdl", boxModel({2, 1, 2}));
        w.add("models/small/small.bfnmdl", boxModel({1.5f, 1, 1.5f}));
        return w;
    }

    SuperLevel() : archive(writer()) {
        // The class level of the super build-it itself, with a value for each parameter the tests
        // vary. An empty meshname means no model, and SaveState 1 has bit 0 set, so an object that
        // gives no usable SaveState of its own is saved.
        superClass.params = {ts::levelTextParam("meshname", ""), at(0, 0, 0),
                             ts::levelIntParam("SuperBuildType", 0),
                             ts::levelIntParam("SuperBuildValue", 0),
                             ts::levelTextParam("FMVToPlay", ""),
                             ts::levelIntParam("ATTR_SFXBuilt", 0),
                             ts::levelIntParam("SaveState", 1),
                             ts::levelReferenceParam("PropToReveal", ""),
                             ts::levelReferenceParam("UseObject", ""),
                             ts::levelReferenceParam("HideObject", ""),
                             ts::levelReferenceParam("BuildCompleteTriggerObject", "")};
        houseClass.params = {ts::levelReferenceParam("TriggerObject", ""), ts::levelIntParam("StartBuilt", 0),
                             ts::levelIntParam("SuperBuildValue", 0)};
        // PropToReveal and HideObject resolve differently on purpose: Door is a sibling inside the
        // class, so each house must reveal its own door, while Tree exists only in the outer
        // level.
        houseClass.objects = {
            ts::levelObject(
                "SB1", kSuperBuilditClass,
                {ts::levelTextParam("meshname", "sb"), at(1, 0, 0), ts::levelIntParam("SuperBuildValue", 7),
                 ts::levelReferenceParam("PropToReveal", "Door"), ts::levelReferenceParam("HideObject", "Tree"),
                 ts::levelTextParam("FMVToPlay", "Movie_A"), ts::levelIntParam("ATTR_SFXBuilt", 0x12345)}),
            ts::levelObject("Door", "props/door"),
        };
        // Only the low byte of ObjectType is the kind: 0x1FD is 509, and 509 & 0xFF is 253. The
        // extra high bit makes the shop tests fail if the whole number is compared.
        shopClass.params = {ts::levelIntParam("ObjectType", 0x1FD), ts::levelIntParam("SuperBuildValue", 0)};
        shopClass.objects = {ts::levelObject("SB2", kSuperBuilditClass, {ts::levelIntParam("SuperBuildValue", 9)})};

        // The order matters: the set keeps its objects in level order, and the load test checks
        // the name list and an index against it. Tree, Gate and Ghost contribute no super
        // build-it, Ghost because its class has no level in the map.
        Level source;
        source.objects = {
            ts::levelObject("HouseA", "props/house", {at(10, 0, 0), ts::levelReferenceParam("TriggerObject", "Gate")}),
            ts::levelObject("HouseB", "props/house", {at(20, 0, 0), ts::levelIntParam("StartBuilt", 1)}),
            ts::levelObject("Tree", "props/plain"),
            ts::levelObject("Gate", "props/plain"),
            ts::levelObject(
                "Direct1", kSuperBuilditClass,
                {ts::levelTextParam("meshname", "sb"), at(0, 0, 50), ts::levelFloatParam("SuperBuildValue", 12.9f),
                 ts::levelIntParam("StartBuilt", 1), ts::levelReferenceParam("PropToReveal", "Nobody")}),
            ts::levelObject("Neg", kSuperBuilditClass,
                            {ts::levelIntParam("SuperBuildValue", -5), ts::levelTextParam("SaveState", "0")}),
            ts::levelObject("Variant", "Props/Prop_SuperBuildIt"),
            ts::levelObject("ShopA", "props/shop"),
            ts::levelObject("ShopB", "props/shop", {ts::levelIntParam("SuperBuildValue", -1)}),
            ts::levelObject("ShopC", "props/shop", {ts::levelFloatParam("SuperBuildValue", 30.5f)}),
            ts::levelObject("Small", kSuperBuilditClass,
                            {ts::levelTextParam("meshname", "small"), ts::levelIntParam("SuperBuildType", 12),
                             ts::levelIntParam("SaveState", 2)}),
            ts::levelObject("Ghost", "props/unknown"),
        };
        // Writing the level out and parsing it again puts the parameters through the real file
        // format, so load sees what it would get from a level on disk.
        level = vorel::assets::parseLevel(ts::levelFile(source));
        // Filled last, with addresses of the members above. The differently cased class name maps
        // to the house class, so an object of that class yields an inner SB1 instead of being a
        // super build-it itself.
        classes = {{kSuperBuilditClass, &superClass}, {"props/house", &houseClass}, {"props/shop", &shopClass},
                   {"props/plain", &plain}, {"Props/Prop_SuperBuildIt", &houseClass}};
    }
    std::function<const Level*(const std::string&)> lookup() const {
        return vorel::testsupport::classLookupOf(classes);
    }
};

TEST(SuperBuilditLoad, DirectAndInstancedRecordsWithTheirParameters) {
    SuperLevel f;
    SuperBuilditSet set;
    // Leftovers from an earlier level: load must clear the prompt and the given answer, or an old
    // yes could count for a new dialog.
    set.prompt = SuperBuilditPrompt{};
    set.givenAnswer = 2;
    set.load(f.archive.archive(), f.level, f.lookup());
    EXPECT_FALSE(set.prompt);
    EXPECT_EQ(set.givenAnswer, 0);

    std::vector<std::string> names;
    for (const SuperBuilditObject& o : set.objects) names.push_back(o.name);
    // The case variant of the class name is no super build-it itself: its class level is
    // searched like an instance's.
    EXPECT_EQ(names, (std::vector<std::string>{"housea.sb1", "houseb.sb1", "direct1", "neg", "variant.sb1",
                                               "shopa.sb2", "shopb.sb2", "shopc.sb2", "small"}));

    // Names are lower-cased, and one found inside an instance is called instance.object, so
    // HouseA's SB1 becomes housea.sb1.
    const SuperBuilditObject& a = *set.find("housea.sb1");
    EXPECT_EQ(a.instanceName, "housea");
    EXPECT_EQ(a.value, 7u);
    EXPECT_EQ(a.revealProp, "housea.door");  // the sibling inside the same instance
    EXPECT_EQ(a.hideObject, "tree");         // a level object
    EXPECT_EQ(a.instanceTrigger, "gate");
    EXPECT_EQ(a.movie, "Movie_A");
    // The sound is kept in 16 bits: 0x12345 loses its top digit and becomes 0x2345.
    EXPECT_EQ(a.builtSound, 0x2345);
    EXPECT_EQ(a.textKey, -1);
    // State 2 is ready to build. appliedState 0 means no update has acted on it yet, so the first
    // update still has to apply it.
    EXPECT_EQ(a.state, 2);
    EXPECT_EQ(a.appliedState, 0);
    EXPECT_EQ(a.meshName, "sb");
    // Elements 12 to 14 of the matrix hold the translation: the house at x = 10 plus SB1 at x = 1
    // inside it gives 11.
    EXPECT_FLOAT_EQ(a.matrix[12], 11.0f);  // the inner placement in the instance's frame
    ASSERT_TRUE(a.hasZone);
    // The centre stays in model space; the object's matrix places it in the world when the zone is
    // tested.
    EXPECT_EQ(a.zoneCentre, (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(a.zoneHalfExtents, (std::array<float, 3>{2.5f, 1.2f, 2.5f}));

    const SuperBuilditObject& b = *set.find("houseb.sb1");
    EXPECT_EQ(b.revealProp, "houseb.door");
    EXPECT_EQ(b.instanceTrigger, "");
    // State 3 is built, but appliedState is left for the first update, which then reports the
    // build.
    EXPECT_EQ(b.state, 3);  // StartBuilt on the instance
    EXPECT_FLOAT_EQ(b.matrix[12], 21.0f);

    const SuperBuilditObject& d = *set.find("direct1");
    EXPECT_EQ(d.value, 12u);         // 12.9 truncated
    EXPECT_EQ(d.state, 2);           // StartBuilt means nothing to one placed directly
    // Compare housea.sb1, whose references resolve: a name that matches no object is dropped at
    // load, so later code can take an empty string to mean there is nothing to reveal.
    EXPECT_EQ(d.revealProp, "");     // names no object
    EXPECT_EQ(d.instanceName, "");
    EXPECT_FLOAT_EQ(d.matrix[14], 50.0f);

    const SuperBuilditObject& n = *set.find("neg");
    // A negative cost is clamped to 0 before it becomes unsigned; otherwise -5 would wrap to a
    // price of over four billion.
    EXPECT_EQ(n.value, 0u);  // -5
    EXPECT_TRUE(n.saved);    // a text SaveState reads as absent
    EXPECT_FALSE(n.hasZone);  // no model
    EXPECT_FALSE(set.find("small")->saved);  // SaveState 2: bit 0 clear

    // Kind 253 on the instance: 0 keeps the inner value, below 0 clears it, above 0 replaces it.
    EXPECT_EQ(set.find("shopa.sb2")->value, 9u);
    // ShopB gives -1, which makes the build free, and ShopC's 30.5 is truncated to 30 like a
    // directly placed value.
    EXPECT_EQ(set.find("shopb.sb2")->value, 0u);
    EXPECT_EQ(set.find("shopc.sb2")->value, 30u);
    EXPECT_FALSE(set.find("shopa.sb2")->hasZone);  // no placement inside the class: instance matrix, no zone

    EXPECT_EQ(set.find("HouseA.SB1"), nullptr);  // callers pass lower-cased names
    // The pointer leads into the objects vector itself, so a change through it changes the set,
    // and resizing the vector invalidates it. Neg is the fourth super build-it in level order.
    EXPECT_EQ(set.findMutable("neg"), &set.objects[3]);
}

TEST(SuperBuilditLoad, ZoneTestIsStrictAndTypeTwelveShrinks) {
    SuperLevel f;
    SuperBuilditSet set;
    set.load(f.archive.archive(), f.level, f.lookup());
    const SuperBuilditObject& d = *set.find("direct1");
    struct Case {
        std::array<float, 3> point;
        bool inside;
    };
    // Direct1 stands at z = 50, so its zone spans -2.5 to 2.5 in x, -0.2 to 2.2 in y and 47.5 to
    // 52.5 in z. The points come in pairs just inside a face and on it, and those on a face count
    // as outside.
    const Case cases[] = {{{0, 1, 50}, true},      {{2.49f, 1, 50}, true},  {{2.5f, 1, 50}, false},
                          {{0, 2.19f, 50}, true},  {{0, 2.2f, 50}, false},  {{0, 1, 47.6f}, true},
                          {{0, 1, 47.5f}, false},  {{0, -0.3f, 50}, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(SuperBuilditSet::inZone(d, c.point.data()), c.inside) << c.point[0] << " " << c.point[1] << " " << c.point[2];
    }
    // Kept as the data has it: a type-12 zone of a model no wider than 1.5 holds nothing.
    const SuperBuilditObject& small = *set.find("small");
    ASSERT_TRUE(small.hasZone);
    // Type 12 takes 1.5 off the x and z half sizes where other types add 0.5: 1.5 - 1.5 = 0. Since
    // the zone test is strict, a distance of 0 is not below 0 and even the centre fails.
    EXPECT_EQ(small.zoneHalfExtents, (std::array<float, 3>{0.0f, 1.2f, 0.0f}));
    const float centre[3] = {0, 1, 0};
    EXPECT_FALSE(SuperBuilditSet::inZone(small, centre));
}

TEST(SuperBuilditLoad, NoSuperBuilditClassLeavesTheSetEmpty) {
    SuperLevel f;
    SuperBuilditSet set;
    // Two stale objects, to show that load empties the set before it gives up for want of the
    // class.
    set.objects.resize(2);
    int asked = 0;
    set.load(f.archive.archive(), f.level, [&](const std::string&) -> const Level* {
        ++asked;
        return nullptr;
    });
    EXPECT_TRUE(set.objects.empty());
    // The super build-it class is looked up first, and without it the level's objects are not
    // searched, so there is exactly one call.
    EXPECT_EQ(asked, 1);
    // An empty lookup is not the same as one that finds nothing: load calls it without a check,
    // and std::function throws.
    EXPECT_THROW(set.load(f.archive.archive(), f.level, {}), std::bad_function_call);
}

// A ready super build-it at `x` whose zone is the unit box around its origin.
SuperBuilditObject zoned(const std::string& name, float x, std::uint32_t value) {
    // The defaults do the rest: state 2 but not yet applied, usable, saved and not built. A test
    // therefore needs one update to apply the state before a prompt can appear.
    SuperBuilditObject o;
    o.name = name;
    o.value = value;
    // The identity with x in element 12, so the zone reaches from x - 1 to x + 1, with both ends
    // outside.
    o.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, 0, 1};
    o.zoneHalfExtents = {1, 1, 1};
    o.hasZone = true;
    return o;
}

// The defaults describe a player who may interact, is not pressing use and can afford every
// build-it in these tests.
SuperBuilditInput standAt(float x, bool use = false, std::uint32_t bricks = 100) {
    SuperBuilditInput in;
    in.position = {x, 0, 0};
    in.enabled = true;
    in.usePressed = use;
    in.bricks = bricks;
    return in;
}

// Walks one object through its whole life, one update per step: ready, prompt, dialog, accepted,
// built. Each step is reported once, in the update where it happens.
TEST(SuperBuilditUpdate, PromptDialogAndBuildInPlay) {
    SuperBuilditSet set;
    set.objects = {zoned("a", 0, 10)};
    PlacedObjectState state;
    // The zone is tested before the state is applied, and a prompt needs appliedState 2, so the
    // player is already in the zone here and still sees nothing until the next update.
    EXPECT_EQ(set.update(state, standAt(0)), Actions{});  // applies state 2 first
    EXPECT_EQ(set.objects[0].appliedState, 2);
    EXPECT_EQ(set.update(state, standAt(0)), (Actions{{kShown, 0, false}}));
    ASSERT_TRUE(set.prompt);
    EXPECT_EQ(set.prompt->value, 10u);
    EXPECT_TRUE(set.prompt->affordable);
    // Standing still reports nothing more: a prompt is announced when it appears, not in every
    // update.
    EXPECT_EQ(set.update(state, standAt(0)), Actions{});

    // Too few bricks or busy: nothing opens and the prompt stays.
    EXPECT_EQ(set.update(state, standAt(0, true, 9)), Actions{});
    // The prompt's contents are refreshed even when no action is returned: 9 bricks against a cost
    // of 10 turns affordable off.
    EXPECT_FALSE(set.prompt->affordable);
    SuperBuilditInput busy = standAt(0, true);
    busy.busy = true;
    EXPECT_EQ(set.update(state, busy), Actions{});

    // Exactly the cost is enough, 10 for 10. The dialog is reported before the prompt is taken
    // away, and state 4 means waiting for the answer.
    EXPECT_EQ(set.update(state, standAt(0, true, 10)), (Actions{{kDialog, 0, false}, {kHidden, 0, false}}));
    EXPECT_TRUE(set.questionPending);
    EXPECT_EQ(set.objects[0].state, 4);
    // Answer 2 is yes. It is only stored here and the pending flag cleared; the next update acts
    // on it.
    set.answer(2);
    EXPECT_FALSE(set.questionPending);
    EXPECT_EQ(set.update(state, standAt(0)), (Actions{{kAccepted, 0, false}}));
    EXPECT_TRUE(set.objects[0].built);
    EXPECT_FALSE(set.objects[0].usable);
    // The built state is applied one update after the acceptance. Its flag is true because the
    // player built it now, so the bricks are charged at this step and not when the yes was given.
    const Actions built = set.update(state, standAt(0));
    EXPECT_EQ(built, (Actions{{kBuilt, 0, true}}));
    EXPECT_EQ(set.update(state, standAt(0)), Actions{});
}

TEST(SuperBuilditUpdate, AnswersNoneNoAndOthers) {
    struct Case {
        const char* what;
        std::vector<int> answers;  // one per update after the dialog opened
        std::uint16_t state;       // after them
    };
    // 0 (no answer yet) waits; anything but 2 declines: nothing strands the dialog in state 4.
    const Case cases[] = {{"no", {1}, 2}, {"none yet, then no", {0, 0, 1}, 2}, {"out of range", {5}, 2},
                          {"negative", {-1}, 2}, {"none yet", {0}, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SuperBuilditSet set;
        set.objects = {zoned("a", 0, 0)};  // costs nothing: always affordable
        PlacedObjectState state;
        // Three updates reach the dialog: the first applies state 2, the second shows the prompt,
        // the third presses use. With a cost of 0, having 0 bricks is enough.
        set.update(state, standAt(0));
        set.update(state, standAt(0));
        set.update(state, standAt(0, true, 0));
        ASSERT_EQ(set.objects[0].state, 4);
        for (int a : c.answers) {
            set.answer(a);
            // Neither waiting nor declining reports an action; a no shows only in the state, which
            // is back at 2 and already applied.
            EXPECT_EQ(set.update(state, standAt(0)), Actions{});
        }
        EXPECT_EQ(set.objects[0].state, c.state);
        if (c.state == 2) {
            EXPECT_EQ(set.objects[0].appliedState, 2);
            EXPECT_EQ(set.update(state, standAt(0)), (Actions{{kShown, 0, false}}));  // offered again
        }
    }
}

TEST(SuperBuilditUpdate, LeavingHidingAndOverlappingZones) {
    SuperBuilditSet set;
    // The zones of a and b overlap: a covers -1 to 1 and b covers -0.5 to 1.5, so a player at 0 is
    // in both. c is far away at 10.
    set.objects = {zoned("a", 0, 1), zoned("b", 0.5f, 1), zoned("c", 10, 1)};
    set.objects[1].instanceName = "shop";
    PlacedObjectState state;
    // Applies state 2 to all three, including those the player is not near, which is why c can
    // show its prompt at once further down.
    set.update(state, standAt(0));
    EXPECT_EQ(set.update(state, standAt(0)), (Actions{{kShown, 0, false}}));  // the first one gains it
    EXPECT_EQ(set.prompt->index, 1u);  // the prompt describes the last one in its zone
    EXPECT_EQ(set.update(state, standAt(5)), (Actions{{kHidden, 0, false}}));
    EXPECT_EQ(set.update(state, standAt(5)), Actions{});
    EXPECT_EQ(set.update(state, standAt(0)), (Actions{{kShown, 0, false}}));

    // Hidden while its prompt shows: the prompt goes with it, so another can show its own.
    state.hidden.insert("a");
    // Losing a prompt and gaining one fit in the same update, with the hide first, so a display
    // that handles the actions in order ends with b's prompt visible.
    EXPECT_EQ(set.update(state, standAt(0)), (Actions{{kHidden, 0, false}, {kShown, 1, false}}));
    EXPECT_EQ(set.shownPrompt, 1u);
    // Its instance disabled: skipped likewise.
    state.disabled.insert("shop");
    EXPECT_EQ(set.update(state, standAt(0)), (Actions{{kHidden, 1, false}}));
    EXPECT_FALSE(set.shownPrompt);
    EXPECT_EQ(set.update(state, standAt(10)), (Actions{{kShown, 2, false}}));
    // Not enabled: no zone counts.
    SuperBuilditInput off = standAt(10);
    off.enabled = false;
    EXPECT_EQ(set.update(state, off), (Actions{{kHidden, 2, false}}));
}

// An object built from the start waits while it or its instance is hidden, and its build is
// applied in the first update that does not skip it.
TEST(SuperBuilditUpdate, StartBuiltAppliesWhenFirstNotSkipped) {
    SuperBuilditSet set;
    set.objects = {zoned("a", 0, 5)};
    set.objects[0].instanceName = "house";
    set.objects[0].state = 3;
    PlacedObjectState state;
    state.hidden.insert("house");
    EXPECT_EQ(set.update(state, standAt(50)), Actions{});
    state.hidden.clear();
    // The player at 50 is far outside the zone, so applying a state does not depend on the zone.
    // The flag is false because nothing was bought, and so no bricks are charged.
    EXPECT_EQ(set.update(state, standAt(50)), (Actions{{kBuilt, 0, false}}));
    EXPECT_EQ(set.update(state, standAt(50)), Actions{});
}

TEST(SuperBuilditActions, ApplyHidesRevealsTriggersAndCountsBuildsInPlay) {
    SuperBuilditSet set;
    set.objects = {zoned("a", 0, 10), zoned("b", 0, 20), zoned("c", 0, 40)};
    set.objects[0].hideObject = "wall";
    set.objects[0].revealProp = "bridge";
    set.objects[0].useObject = "lever";
    set.objects[0].completeTrigger = "done";
    set.objects[0].instanceTrigger = "house_trigger";
    set.objects[2].instanceTrigger = "never";
    ts::ScriptWorld world(Level{});
    // Linking hides what a build will later bring out, the prop to reveal and the object to use.
    // The wall stays visible, since it is to vanish only when the build is done.
    applySuperBuilditLink(set, world.objects);
    EXPECT_EQ(world.objects.hidden, (std::set<std::string>{"bridge", "lever"}));

    // A mix in which only the two kBuilt actions with a true flag may cost anything: 10 for a and
    // 20 for b make 30 bricks and 2 builds. c is worth 40 but was not built in play, and the other
    // kinds are ignored.
    const Actions actions = {{kShown, 0, false}, {kBuilt, 0, true}, {kAccepted, 1, false},
                             {kBuilt, 1, true},  {kBuilt, 2, false}};
    const SuperBuilditSpend spend = applySuperBuilditActions(set, actions, world.objects, world.runner);
    EXPECT_EQ(spend, (SuperBuilditSpend{30, 2}));
    // Each built object hides itself, flag or not, and a also hides its wall and reveals the
    // bridge and the lever.
    EXPECT_EQ(world.objects.hidden, (std::set<std::string>{"wall", "a", "b", "c"}));
    std::vector<std::string> triggered;
    for (const auto& m : world.runner.takeObjectMessages()) triggered.push_back(m.object + ":" + std::to_string(m.message));
    // Message 255 goes to the complete trigger first and then to the instance's trigger. c's
    // instance trigger stays silent because c was not built in play.
    EXPECT_EQ(triggered, (std::vector<std::string>{"done:255", "house_trigger:255"}));
}

// The index counts from 0 and the picture name comes back in lower case. An index below 0 or past
// the end gives an empty name, so a bad number is never used to read the list.
TEST(SuperBuilditActions, PictureByIndex) {
    const std::vector<std::string> pictures{"Cake", "Tower", "Rocket"};
    EXPECT_EQ(superBuilditPicture(pictures, 2), "rocket");
    EXPECT_EQ(superBuilditPicture(pictures, 0), "cake");
    EXPECT_EQ(superBuilditPicture(pictures, -1), "");
    EXPECT_EQ(superBuilditPicture(pictures, 3), "");
    EXPECT_EQ(superBuilditPicture({}, 0), "");
}

TEST(SuperBuilditMessages, EightRestoresReadyAndTwoFiftyFourSwitchesOff) {
    SuperBuilditObject o = zoned("a", 0, 5);
    o.revealProp = "bridge";
    o.hideObject = "wall";
    o.useObject = "lever";
    o.built = true;
    o.usable = false;
    o.state = 3;
    o.appliedState = 3;
    PlacedObjectState state;
    state.hidden = {"a", "wall"};
    const auto none = [](const std::string&) -> std::optional<float> { return std::nullopt; };
    EXPECT_TRUE(superBuilditMessage(o, 8, state, none).handled);
    // Message 8 shows the object again and hides the prop it reveals, but it does not undo
    // everything: the wall stays hidden and the lever stays visible.
    EXPECT_EQ(state.hidden, (std::set<std::string>{"bridge", "wall"}));
    EXPECT_TRUE(o.usable);
    // The built flag survives the reset, so the object can be built again while its save record
    // still counts it as built.
    EXPECT_TRUE(o.built);
    EXPECT_EQ(o.state, 2);
    // An appliedState that differs from state makes the next update apply the ready state afresh;
    // the prompt needs that to happen first.
    EXPECT_EQ(o.appliedState, 1);

    EXPECT_TRUE(superBuilditMessage(o, 254, state, none).handled);
    EXPECT_EQ(o.state, 2);  // tests appliedState, still 1
    o.appliedState = 2;
    EXPECT_TRUE(superBuilditMessage(o, 254, state, none).handled);
    EXPECT_EQ(o.state, 1);
    // 252 is accepted without effect. It is handled, yet the state is still 1 at the end of the
    // test.
    EXPECT_TRUE(superBuilditMessage(o, 252, state, none).handled);
    // 255 is what a finished build sends to its triggers; a super build-it that receives it does
    // not react.
    for (std::uint8_t other : {0, 5, 7, 9, 253, 255}) EXPECT_FALSE(superBuilditMessage(o, other, state, none).handled);
    EXPECT_EQ(o.state, 1);
}

TEST(SuperBuilditMessages, TwoFiftyFourDuringTheDialogDropsTheAnswer) {
    SuperBuilditSet set;
    set.objects = {zoned("a", 0, 0)};
    PlacedObjectState state;
    set.update(state, standAt(0));
    set.update(state, standAt(0));
    set.update(state, standAt(0, true));
    ASSERT_EQ(set.objects[0].state, 4);
    const auto none = [](const std::string&) -> std::optional<float> { return std::nullopt; };
    // The message changes the state from 4 to 1 while the question is open, so the update that
    // would have read the answer no longer finds the object waiting for one.
    superBuilditMessage(set.objects[0], 254, state, none);
    set.answer(2);
    // Kept: the yes is lost. The off state shows the prompt once more (appliedState is still 2
    // when the zone is tested) and takes it away at the next update.
    EXPECT_EQ(set.update(state, standAt(0)), (Actions{{kShown, 0, false}}));
    EXPECT_EQ(set.update(state, standAt(0)), (Actions{{kHidden, 0, false}}));
    EXPECT_EQ(set.objects[0].state, 1);
    EXPECT_EQ(set.objects[0].appliedState, 1);
    EXPECT_FALSE(set.objects[0].built);
}

TEST(SuperBuilditMessages, SixFreesOnlyTheHelipadPlate) {
    struct Case {
        const char* name;
        std::optional<float> progress;
        std::optional<float> helipad;
        std::uint32_t value;
    };
    // Both script values are truncated before they are compared: a progress of 3.7 counts as 3 and
    // frees the plate, 2.9 counts as 2 and does not. The helipad value must be nonzero after that,
    // so 0.5 fails and -2 passes. A missing value, NaN or a number too large for an integer leaves
    // the cost at 15.
    const Case cases[] = {
        {"1-3_helipad.sbplate", 3.7f, 1.0f, 0},  {"1-3_helipad.sbplate", 2.9f, 1.0f, 15},
        {"1-3_helipad.sbplate", 3.0f, 0.5f, 15}, {"1-3_helipad.sbplate", std::nullopt, 1.0f, 15},
        {"1-3_helipad.sbplate", 3.0f, std::nullopt, 15}, {"1-3_helipad.sbplate", 3.0f, -2.0f, 0},
        {"1-3_HELIPAD.SBPlate", 3.2f, 7.0f, 0},  {"other.sbplate", 3.7f, 1.0f, 15},
        {"1-3_helipad.sbplate", std::nanf(""), 1.0f, 15}, {"1-3_helipad.sbplate", 3.0f, 1e30f, 15},
    };
    for (const Case& c : cases) {
        SuperBuilditObject o = zoned(c.name, 0, 15);
        PlacedObjectState state;
        const auto lookup = [&](const std::string& name) -> std::optional<float> {
            if (name == "StoryProgress") return c.progress;
            if (name == "1-3_HelipadBuilt") return c.helipad;
            return std::nullopt;
        };
        // Message 6 counts as handled even when the cost does not change, so the return value does
        // not tell whether the plate became free.
        EXPECT_TRUE(superBuilditMessage(o, 6, state, lookup).handled) << c.name;
        EXPECT_EQ(o.value, c.value) << c.name << " " << c.progress.value_or(-1) << " " << c.helipad.value_or(-1);
    }
    SuperBuilditObject plate = zoned("1-3_helipad.sbplate", 0, 15);
    PlacedObjectState state;
    // With the plate's name the lookup is really called, and an empty one throws.
    EXPECT_THROW(superBuilditMessage(plate, 6, state, {}), std::bad_function_call);
    SuperBuilditObject other = zoned("x", 0, 15);
    EXPECT_TRUE(superBuilditMessage(other, 6, state, {}).handled);  // never reaches the lookup
}

TEST(SuperBuilditSave, RecordsAndSaveSwitch) {
    SuperBuilditSet set;
    set.objects = {zoned("a", 0, 1), zoned("b", 0, 1), zoned("c", 0, 1)};
    set.objects[0].built = true;
    set.objects[1].saved = false;
    set.objects[1].built = true;
    using vorel::assets::nameHash;
    // One record per saved object, in set order: the name's hash and a byte that is 1 when built.
    // b is left out although it is built, because it is not saved.
    EXPECT_EQ(superBuilditRecords(set),
              (std::vector<SuperBuilditRecord>{{nameHash("a"), 1}, {nameHash("c"), 0}}));
    // The switch forces the byte to 0 but leaves the built flag alone, which is why switching it
    // back gives 1 again without another build.
    disableSuperBuilditSave(set.objects[0], true);
    EXPECT_EQ(superBuilditSaveByte(set.objects[0]), 0);
    EXPECT_EQ(superBuilditRecords(set)[0].saveByte, 0);
    disableSuperBuilditSave(set.objects[0], false);
    EXPECT_EQ(superBuilditSaveByte(set.objects[0]), 1);
}

TEST(SuperBuilditSave, RestoreAppliesEachMatchedSavedOneOnce) {
    using vorel::assets::nameHash;
    SuperBuilditSet set;
    // Two records of one name: an unsaved one first, the saved one after it.
    set.objects = {zoned("twin", 0, 1), zoned("twin", 0, 1), zoned("solo", 0, 1), zoned("unsaved", 0, 1)};
    set.objects[0].saved = false;
    set.objects[1].completeTrigger = "twin_done";
    set.objects[1].hideObject = "wall";
    set.objects[1].revealProp = "bridge";
    set.objects[1].useObject = "lever";
    set.objects[1].instanceTrigger = "never";
    set.objects[2].completeTrigger = "solo_done";
    set.objects[3].saved = false;
    ts::ScriptWorld world(Level{});
    // The state linking would leave behind: what the build reveals is still hidden, so the restore
    // has something to show.
    world.objects.hidden = {"bridge", "lever"};
    // Bit 0 of the byte decides: 2 leaves solo alone and 3 builds it. That last record also
    // matches although its name was hashed in capitals, so the hash ignores case. The second twin
    // record finds its object already built and adds nothing, and the count is 2.
    const std::vector<SuperBuilditRecord> records = {{nameHash("twin"), 1}, {nameHash("twin"), 1},
                                                     {nameHash("solo"), 2}, {nameHash("unsaved"), 1},
                                                     {nameHash("nobody"), 1}, {nameHash("SOLO"), 3}};
    EXPECT_EQ(restoreSuperBuildits(set, records, world.objects, world.runner), 2u);
    EXPECT_FALSE(set.objects[0].built);
    EXPECT_TRUE(set.objects[1].built);
    EXPECT_TRUE(set.objects[2].built);
    EXPECT_FALSE(set.objects[3].built);
    // The restore works on the built flag and the hidden objects directly and does not go through
    // the state machine, so no build is reported or charged.
    EXPECT_EQ(set.objects[1].state, 2);  // state, appliedState and usable untouched
    EXPECT_TRUE(set.objects[1].usable);
    EXPECT_EQ(world.objects.hidden, (std::set<std::string>{"twin", "wall", "solo"}));
    std::vector<std::string> triggered;
    for (const auto& m : world.runner.takeObjectMessages()) triggered.push_back(m.object);
    // A restore repeats the complete triggers but not the instance trigger, which belongs to
    // building in play.
    EXPECT_EQ(triggered, (std::vector<std::string>{"twin_done", "solo_done"}));

    SuperBuilditSet again;
    again.objects = {zoned("a", 0, 1)};
    // Byte 2 on its own, without a later record that could hide a mistake: bit 0 is clear, so
    // nothing is built.
    EXPECT_EQ(restoreSuperBuildits(again, {{nameHash("a"), 2}}, world.objects, world.runner), 0u);
    EXPECT_FALSE(again.objects[0].built);
}

}  // namespace
