/*
 * Checks build-its from the single brick up to a whole level. The first tests step one
 * BuilditState by hand, with builditUse asking for a build and builditUpdate advancing it and
 * returning events. The BuilditSet tests load a small level from a temporary archive and then run
 * update, applyBuilditActions and builditSounds in that order. The last ones take the flight path
 * and the wobble separately. Expected random values come from a second generator with the same
 * seed, so the number and order of draws are part of what is checked.
 */
#include "runtime/interactions/buildits.hpp"

#include "assets/archive.hpp"
#include "assets/object_collision.hpp"
#include "assets/path_name_hash.hpp"
#include "runtime/interactions/buildit_bricks.hpp"
#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/level_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>

namespace {

using vorel::testsupport::levelObject;

using vorel::assets::Level;
using vorel::assets::LevelObject;
using vorel::assets::LevelParam;
using vorel::assets::Model;
using vorel::assets::ModelMesh;
using vorel::runtime::BuilditAction;
using vorel::runtime::BuilditBricks;
using vorel::runtime::BuilditEvent;
using vorel::runtime::BuilditSet;
using vorel::runtime::BuilditState;
using vorel::runtime::BuilditWobble;
using vorel::runtime::GameRandom;
using vorel::testsupport::ArchiveWriter;
using vorel::testsupport::levelFloatParam;
using vorel::testsupport::levelIntParam;
using vorel::testsupport::levelReferenceParam;
using vorel::testsupport::levelTextParam;
using vorel::testsupport::levelVec3Param;
using vorel::testsupport::modelFile;
using vorel::testsupport::TempDir;
using Events = std::vector<BuilditEvent>;

// Both vectors get one entry per brick, because progress and shown are indexed by brick number.
BuilditState stateWith(std::size_t bricks) {
    BuilditState s;
    s.progress.assign(bricks, 0.0f);
    s.shown.assign(bricks, 0.0f);
    return s;
}

double sinDegrees(double d) { return std::sin(d * std::numbers::pi / 180.0); }

// Follows one brick through a whole cycle: event 0 when it starts, 1 when it lands, 2 an update
// later, and 3 when the hop ends and the state is back at 2 with its progress cleared.
TEST(BuilditUpdate, OneBrickFliesLandsHopsAndResets) {
    BuilditState s = stateWith(1);
    EXPECT_EQ(vorel::runtime::builditUse(s, true), 1);
    // The request goes into next; the update that follows acts on it and picks the brick.
    EXPECT_EQ(s.next, 8);
    EXPECT_EQ(vorel::runtime::builditUpdate(s), Events{0});
    EXPECT_EQ(s.brick, 0);
    // The landing check comes before the increase, which grows by 0.006 an update.
    double expected = 0, step = 0.1;
    int flying = 0;
    for (;;) {
        const Events e = vorel::runtime::builditUpdate(s);
        if (!e.empty()) {
            EXPECT_EQ(e, Events{1});
            break;
        }
        // The shown value is the progress from before this update's increase, so it trails by one
        // step: on the second flying update shown is 0.1 while progress is already 0.206.
        ASSERT_NEAR(s.shown[0], expected, 1e-5) << flying;
        expected += step;
        // The step is capped at 0.5, but this flight never gets there: its ninth step is 0.148.
        step = std::min(step + 0.006, 0.5);
        ASSERT_NEAR(s.progress[0], expected, 1e-5) << flying;
        // Also bounds the endless loop, so a brick that never lands fails here instead of hanging
        // the test.
        ASSERT_LT(++flying, 20);
    }
    // Eight steps add up to 0.968 and nine to 1.116. The update after the ninth finds the progress
    // past 1, reports the landing and sets it to exactly 1.
    EXPECT_EQ(flying, 9);  // 0.1 + 0.106 + ... nine steps pass 1.0
    EXPECT_EQ(s.progress[0], 1.0f);
    EXPECT_EQ(s.state, 9);
    EXPECT_EQ(vorel::runtime::builditUpdate(s), Events{2});
    EXPECT_EQ(vorel::runtime::builditUse(s, true), 2) << "finished";
    // The hop angle grows by 12 degrees an update up to 96 and by 24 after that. The twelfth
    // update reports event 3 and puts the rise back to 0, so its 168 is not compared in the loop.
    const double angles[] = {0, 12, 24, 36, 48, 60, 72, 84, 96, 120, 144, 168};
    for (std::size_t i = 0; i < std::size(angles); ++i) {
        const Events e = vorel::runtime::builditUpdate(s);
        EXPECT_EQ(e, i + 1 == std::size(angles) ? Events{3} : Events{}) << i;
        if (i + 1 < std::size(angles)) {
            EXPECT_NEAR(s.rise, sinDegrees(angles[i]), 1e-5) << angles[i];
        }
    }
    EXPECT_EQ(s.state, 2);
    EXPECT_EQ(s.brick, -1);
    EXPECT_EQ(s.rise, 0.0f);
    EXPECT_EQ(s.riseAngle, 0.0f);
    EXPECT_EQ(s.progress[0], 0.0f);
}

// Letting go in flight does not drop the brick: it still lands, and then the state returns to 2
// without starting the next one. Landed bricks keep their progress, so a later use goes on with
// the second.
TEST(BuilditUpdate, ReleasingStopsAfterTheCurrentBrick) {
    BuilditState s = stateWith(2);
    vorel::runtime::builditUse(s, true);
    vorel::runtime::builditUpdate(s);
    EXPECT_FALSE(vorel::runtime::builditTakesAction(s));
    vorel::runtime::builditUse(s, false);  // released mid-flight
    // Ends the wait after 29 updates, well above the ten or so that a flight needs, if the state
    // never returns to 2.
    int guard = 0;
    while (s.state != 2 && ++guard < 30) vorel::runtime::builditUpdate(s);
    EXPECT_EQ(s.progress, (std::vector<float>{1.0f, 0.0f}));
    EXPECT_TRUE(vorel::runtime::builditUpdate(s).empty());
    EXPECT_EQ(s.brick, 0);
    vorel::runtime::builditUse(s, true);  // the second brick restarts at the first speed
    EXPECT_EQ(vorel::runtime::builditUpdate(s), Events{0});
    EXPECT_EQ(s.brick, 1);
    vorel::runtime::builditUpdate(s);
    // A step carried over from the first brick would be larger than 0.1 here.
    EXPECT_NEAR(s.progress[1], 0.1f, 1e-6);
}

// ---------------------------------------------------------------------------------------------
// A level with build-its

using vorel::testsupport::FixtureArchive;

// `bricks` meshed nodes and one bare node; every mesh spans x in [-1, 1], z in [-2, 2].
Model pileModel(int bricks) {
    Model model;
    ModelMesh mesh;
    mesh.offset = {0, 0.5f, 0};
    mesh.extent = {1, 0.5f, 2};
    for (int i = 0; i < bricks; ++i) {
        model.nodeNames.push_back("brick" + std::to_string(i));
        // Taken before the mesh is added, so the current size is the index that mesh is about to
        // get.
        model.nodeMeshes.push_back(static_cast<std::int32_t>(model.meshes.size()));
        model.meshes.push_back(mesh);
    }
    model.nodeNames.push_back("bare");
    // A mesh index of -1 marks a node without a mesh, which does not count as a brick. With bricks
    // = 0 the model holds just this node.
    model.nodeMeshes.push_back(-1);
    return model;
}

LevelObject object(const std::string& name, const std::string& className, std::vector<LevelParam> params) {
    return levelObject(name, className, std::move(params), "room1");
}

// A ready level for the set tests, built in dependency order: models into the writer, the archive
// from the writer, class defaults and their lookup, the script world from the source level, and
// last the set loaded from them. Each test makes its own, since updates change the set and the
// world.
struct BuilditLevel {
    ArchiveWriter writer;
    std::unique_ptr<FixtureArchive> archive;
    std::map<std::string, Level> classes;
    vorel::assets::ClassLookup lookup;
    std::unique_ptr<vorel::testsupport::ScriptWorld> world;
    BuilditSet set;

    BuilditLevel() {
        writer.add("models/pile/pile.bfnmdl", modelFile(pileModel(1)));
        writer.add("models/flat/flat.bfnmdl", modelFile(pileModel(0)));
        archive = std::make_unique<FixtureArchive>(writer);
        // Class values stand in for what an object leaves out. Pile gives no ATTR_SFXBitDone of
        // its own, so its sound comes from the 0x10007 here.
        classes["buildit"].params = {levelIntParam("ObjectType", 21), levelReferenceParam("BuilditFinalProp", ""),
                                     levelReferenceParam("TriggerObject", ""), levelFloatParam("StudValue", 0),
                                     levelIntParam("ATTR_SFXBitDone", 0x10007), levelIntParam("ATTR_SFXBuilt", 0)};
        classes["prop"].params = {levelIntParam("ObjectType", 13)};
        lookup = vorel::testsupport::classLookupOf(classes);
        Level source;
        // The tests address build-its by load order, in which props do not count: Pile is 0, Flat
        // 1, Turned 2 and Nowhere 3. Putting a new build-it anywhere but at the end shifts those
        // indices.
        source.objects = {
            object("Pile", "buildit",
                   {levelTextParam("meshname", "pile"), levelVec3Param("initialposition", {10, 0, 0}),
                    levelReferenceParam("BuilditFinalProp", "Statue"), levelReferenceParam("TriggerObject", "Gate"),
                    levelFloatParam("StudValue", 40), levelIntParam("ATTR_SFXBuilt", 9)}),
            object("Statue", "prop", {levelVec3Param("initialposition", {10, 0, 3})}),
            object("Gate", "prop", {}),
            object("Flat", "buildit", {levelTextParam("meshname", "flat"), levelVec3Param("initialposition", {-10, 0, 0})}),
            object("Turned", "buildit",
                   {levelTextParam("meshname", "pile"), levelVec3Param("initialposition", {0, 0, 20}),
                    levelVec3Param("initialorientation", {0, 90, 0}), levelIntParam("StudValue", 7)}),
            object("Unplaced", "prop", {}),
            object("Nowhere", "buildit", {levelTextParam("meshname", "gone"), levelVec3Param("initialposition", {0, 0, -20})}),
        };
        // The order matters: pending triggers are compared by index, with "off" as 0 and "on" as
        // 1.
        source.triggers = {vorel::testsupport::levelTrigger("off", "gate", "s", "objectuntriggered", ""),
                           vorel::testsupport::levelTrigger("on", "gate", "s", "objecttriggered", "")};
        world = std::make_unique<vorel::testsupport::ScriptWorld>(source);
        set.load(archive->archive(), world->level, lookup);
    }
};

TEST(BuilditSet, LoadsTheLevelsBuildits) {
    BuilditLevel f;
    ASSERT_EQ(f.set.objects.size(), 4u);
    const auto& pile = f.set.objects[0];
    EXPECT_EQ(pile.name, "pile");
    EXPECT_EQ(pile.finalProp, "statue");
    EXPECT_EQ(pile.triggerObject, "gate");
    EXPECT_EQ(pile.studValue, 40.0f);
    EXPECT_EQ(pile.bitDoneSound, 7) << "low 16 bits";
    EXPECT_EQ(pile.builtSound, 9);
    EXPECT_TRUE(pile.hasFinalPropMatrix);
    // Element 14 is the z translation, taken from Statue's placement at (10, 0, 3).
    EXPECT_EQ(pile.finalPropMatrix[14], 3.0f);
    ASSERT_TRUE(pile.reference.has_value());
    EXPECT_EQ(f.set.references.entries[*pile.reference].owner, "pile");
    EXPECT_EQ(pile.state.progress.size(), 1u);
    EXPECT_EQ(pile.wobble.bricks.size(), 1u);
    float centre[3], half[3];
    ASSERT_TRUE(vorel::assets::modelBounds(f.archive->archive(), "models/pile/pile.bfnmdl", centre, half));
    EXPECT_TRUE(pile.hasZone);
    // The zone reaches 1 unit beyond the model on each axis: a mesh extent of (1, 0.5, 2) gives
    // (2, 1.5, 3).
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pile.zoneHalfExtents[i], half[i] + 1.0f) << i;

    EXPECT_EQ(f.set.objects[1].name, "flat");
    EXPECT_TRUE(f.set.objects[1].state.progress.empty());
    // Neither the object's integer 7 nor the class's 0 is used; the value falls back to 25.
    EXPECT_EQ(f.set.objects[2].studValue, 25.0f) << "an integer StudValue is ignored";
    EXPECT_TRUE(f.set.objects[2].finalProp.empty());
    EXPECT_EQ(f.set.objects[3].name, "nowhere");
    EXPECT_FALSE(f.set.objects[3].hasZone) << "its model is missing";
    EXPECT_EQ(f.set.find("pile"), &f.set.objects[0]);
    EXPECT_EQ(f.set.find("Pile"), nullptr) << "byte-exact";
    // Turned gets no finish studs although its stud value is 25.
    EXPECT_FALSE(vorel::runtime::builditFinishStuds(f.set.objects[2]).has_value());

    // The set's first draws go to the wobble, in load order: phase, amplitude, speed per brick.
    GameRandom oracle(BuilditSet::kRandomSeed);
    // The low 16 bits over 65536 give a value from 0 up to, but not including, 1.
    const auto draw = [&oracle] { return static_cast<float>(oracle.next() & 0xFFFFu) / 65536.0f; };
    // Declarators in one declaration are evaluated left to right, so these three draws happen in
    // the order phase, amplitude, speed. As arguments of a single call their order would not be
    // fixed.
    const float phase = 180.0f * draw(), amplitude = 0.3f * draw() + 0.2f, speed = 10.0f * draw() + 15.0f;
    EXPECT_EQ(pile.wobble.bricks[0].phase, phase);
    EXPECT_EQ(pile.wobble.bricks[0].amplitude, amplitude);
    EXPECT_EQ(pile.wobble.bricks[0].speed, speed);
    // This is the fourth draw of the sequence, straight after Pile's three.
    EXPECT_EQ(f.set.objects[2].wobble.bricks[0].phase, 180.0f * draw()) << "flat has no bricks to draw for";

    // An empty lookup throws as soon as it is called. This reloads the same set, so it stays
    // behind the checks that use the pile reference into it.
    EXPECT_THROW(f.set.load(f.archive->archive(), f.world->level, vorel::assets::ClassLookup{}),
                 std::bad_function_call);
}

TEST(BuilditSet, ZoneIsRotatedAndStrict) {
    BuilditLevel f;
    const auto& pile = f.set.objects[0];
    float c[3];
    BuilditSet::zoneWorldCentre(pile, c);
    // With the centre at x = 10 and a half extent of 2, the edge is at 12, which a float holds
    // exactly, so the boundary check does not hang on rounding.
    const float edge = pile.zoneHalfExtents[0];
    const float on[3] = {c[0] + edge, c[1], c[2]};
    const float in[3] = {c[0] + edge - 0.25f, c[1], c[2]};
    EXPECT_FALSE(BuilditSet::inZone(pile, on)) << "the boundary is outside";
    EXPECT_TRUE(BuilditSet::inZone(pile, in));

    // Turned a quarter about the vertical, the long local z runs along world x.
    const auto& turned = f.set.objects[2];
    BuilditSet::zoneWorldCentre(turned, c);
    // The local half extents are 2 in x and 3 in z. A point 2.75 from the centre is therefore
    // inside along world x, where the long side now lies, and outside along world z.
    const float along[3] = {c[0] + turned.zoneHalfExtents[2] - 0.25f, c[1], c[2]};
    const float across[3] = {c[0], c[1], c[2] + turned.zoneHalfExtents[2] - 0.25f};
    EXPECT_TRUE(BuilditSet::inZone(turned, along));
    EXPECT_FALSE(BuilditSet::inZone(turned, across));
    EXPECT_FALSE(BuilditSet::inZone(f.set.objects[3], f.set.objects[3].position.data())) << "no zone";
}

TEST(BuilditSet, BuildsFiresAndHidesThePile) {
    BuilditLevel f;
    auto& objects = f.world->objects;
    // Hidden beforehand, so that its being visible at the end can come only from the finished
    // build.
    objects.hidden.insert("statue");
    const float* at = f.set.objects[0].position.data();
    // Active before completion: it is switched off first, then on again.
    f.set.references.entries[*f.set.objects[0].reference].state = 2;

    std::vector<BuilditAction> all;
    std::vector<vorel::runtime::SoundCall> sounds;
    std::vector<std::uint32_t> started;
    // A full cycle takes about 24 updates. The rest, with use still held, show that the finished
    // pile does not start again.
    for (int update = 0; update < 40; ++update) {
        const auto actions = f.set.update(objects, at, true, false);
        if (f.set.use.started) started.push_back(static_cast<std::uint32_t>(update));
        // Applied within the same update, because the next f.set.update has to see the pile
        // hidden.
        vorel::runtime::applyBuilditActions(f.set, actions, objects, f.world->runner);
        for (const auto& s : vorel::runtime::builditSounds(f.set, actions, 0x4000)) sounds.push_back(s);
        for (const auto& a : actions)
            if (a.index == 0) all.push_back(a);
    }
    std::vector<BuilditEvent> kinds;
    for (const auto& a : all) kinds.push_back(a.kind);
    EXPECT_EQ(kinds, (Events{0, 1, 2, 3})) << "the hidden pile is skipped once ready again";
    EXPECT_EQ(started, (std::vector<std::uint32_t>{0})) << "one brick, one start";
    EXPECT_FALSE(objects.isHidden("statue"));
    EXPECT_TRUE(objects.isHidden("pile"));
    // The untriggered script (0) is queued before the triggered one (1), because the reference was
    // already active when the build finished.
    EXPECT_EQ(f.world->runner.pendingTriggers, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(f.set.references.entries[*f.set.objects[0].reference].state, 2) << "on, its reference triggered";
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].sound, 7);
    EXPECT_EQ(sounds[1].sound, 9);
    EXPECT_EQ(sounds[1].handle, 0x4000);
    EXPECT_EQ(sounds[1].position, f.set.objects[0].position);
    const auto studs = vorel::runtime::builditFinishStuds(f.set.objects[0]);
    EXPECT_TRUE(studs.has_value());
}

// Checks when standing at a build-it counts as a use. Kind 1 is one that can be built and 0 is
// none; a refused use must also leave the state at 2.
TEST(BuilditSet, UseRecordRules) {
    struct Case {
        const char* what;
        std::size_t builditAt;
        bool busy;
        bool inZone;
        std::uint32_t kind;
        bool zoned = false;  // given a zone around its placement first
    };
    for (const Case& c : {Case{"a build-it with bricks", 0, false, true, 1},
                          Case{"busy gives no use", 0, true, false, 0},
                          Case{"no bricks takes no use, even in its zone", 1, false, false, 0, true},
                          Case{"no zone takes no use", 3, false, false, 0}}) {
        SCOPED_TRACE(c.what);
        BuilditLevel f;
        // Flat is given the zone a pile would have, so that its lack of bricks is the one reason
        // left to refuse the use.
        if (c.zoned) {
            vorel::runtime::BuilditObject& b = f.set.objects[c.builditAt];
            b.hasZone = true;
            b.zoneCentre = {0, 0.5f, 0};
            b.zoneHalfExtents = {2, 1.5f, 3};
        }
        float c3[3];
        BuilditSet::zoneWorldCentre(f.set.objects[c.builditAt], c3);
        // A build-it without a zone has no zone centre to stand at, so its own position is used.
        if (!f.set.objects[c.builditAt].hasZone) std::copy_n(f.set.objects[c.builditAt].position.data(), 3, c3);
        if (c.zoned) {
            ASSERT_TRUE(BuilditSet::inZone(f.set.objects[c.builditAt], c3));
        }
        // Three updates are enough to reach state 8 and too few for a brick to land, so an
        // accepted use is still in flight when checked.
        for (int i = 0; i < 3; ++i) f.set.update(f.world->objects, c3, true, c.busy);
        EXPECT_EQ(f.set.use.inZone, c.inZone);
        EXPECT_EQ(f.set.use.kind, c.kind);
        EXPECT_EQ(f.set.objects[c.builditAt].state.state, c.inZone ? 8 : 2);
    }
}

TEST(BuilditSet, TwoOverlappingZonesBothTakeTheUseTheFirstIsRecorded) {
    BuilditLevel f;
    // The copy gets index 4, after the four loaded ones. Growing the vector can move its elements,
    // so the test goes back through indices instead of keeping references.
    f.set.objects.push_back(f.set.objects[0]);
    f.set.objects.back().name = "copy";
    f.set.update(f.world->objects, f.set.objects[0].position.data(), true, false);
    EXPECT_TRUE(f.set.use.started);
    EXPECT_EQ(f.set.use.index, 0u);
    EXPECT_EQ(f.set.objects[0].state.next, 8);
    EXPECT_EQ(f.set.objects[4].state.next, 8);
}

// The three flags of update are, in order, use pressed, use held and building allowed. A press
// starts building if the use is buildable and allowed; after that, holding is enough until the
// release.
TEST(BuilditPlayer, StartsOnUseAndStopsOnRelease) {
    vorel::runtime::BuilditPlayer p;
    const vorel::runtime::BuilditUse buildable{true, 1, false, 0};
    const vorel::runtime::BuilditUse finished{true, 2, true, 0};
    p.update(finished, true, true, true);
    EXPECT_FALSE(p.building);
    p.update(buildable, true, true, false);
    EXPECT_FALSE(p.building) << "not allowed";
    p.update(buildable, true, true, true);
    EXPECT_TRUE(p.building);
    p.update(buildable, false, true, true);
    p.update(buildable, false, true, true);
    // The update that started the building is not counted, just the two held ones after it.
    EXPECT_EQ(p.frames, 2);
    p.update(buildable, false, false, true);
    EXPECT_FALSE(p.building);
}

// ---------------------------------------------------------------------------------------------
// Bricks and wobble

TEST(BuilditBricks, AnimationPathUsesTheFolderTwice) {
    EXPECT_EQ(BuilditBricks::animationPath("Pile"), "models/pile/pile_buildit.bfnanm");
    // Only the part before the slash is used, lower-cased, as both folder and file name; "Well_A"
    // drops out.
    EXPECT_EQ(BuilditBricks::animationPath("Town/Well_A"), "models/town/town_buildit.bfnanm");
}

TEST(BuilditBricks, FlightEndsExactlyAndArcs) {
    Model model = pileModel(1);
    const std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // One matrix per node: the brick and the bare node.
    model.nodeMatrices = {identity, identity};
    BuilditBricks bricks = BuilditBricks::of(model, nullptr);
    ASSERT_EQ(bricks.bricks.size(), 1u);
    EXPECT_EQ(bricks.bricks[0].node, 0u);
    std::array<float, 16> frame = identity;
    frame[12] = 2;
    frame[14] = -1;
    bricks.buildAt(frame);
    const auto from = vorel::runtime::nodeMatrixOf(bricks.bricks[0].from);
    const auto to = vorel::runtime::nodeMatrixOf(bricks.bricks[0].to);
    // Exact comparison on purpose: at 0 and 1 the flight must give the end matrices themselves,
    // with no rounding left over.
    EXPECT_EQ(bricks.matrix(0, 0), from);
    EXPECT_EQ(bricks.matrix(0, 1), to);
    const auto mid = bricks.matrix(0, 0.5f);
    EXPECT_NEAR(mid[12], 1.0, 1e-6);
    // The ends differ by 2 in x and 1 in z, so the arc is 0.2 x 3 = 0.6 high at the middle.
    EXPECT_NEAR(mid[13], 0.2 * 3.0, 1e-6) << "0.2 x (|dx| + |dz|) at the middle";
    EXPECT_THROW(bricks.matrix(1, 0), std::out_of_range);
}

TEST(BuilditWobble, DrawsComeFromTheGeneratorInOrder) {
    // Two generators with one seed: the wobble draws from the first, and the test repeats the
    // draws on the second to predict them.
    GameRandom random(BuilditSet::kRandomSeed), oracle(BuilditSet::kRandomSeed);
    const auto unit = [](GameRandom& r) { return static_cast<float>(r.next() & 0xFFFFu) / 65536.0f; };
    BuilditWobble w(4, [&] { return unit(random); });
    for (auto& b : w.bricks) {
        EXPECT_EQ(b.phase, 180.0f * unit(oracle));
        EXPECT_EQ(b.amplitude, 0.3f * unit(oracle) + 0.2f);
        EXPECT_EQ(b.speed, 10.0f * unit(oracle) + 15.0f);
        b.phase = 179;  // every brick wraps on the next update
        b.speed = 20;
    }
    // Saved before the update, since the offset is checked against the amplitude the brick had
    // before it wrapped.
    const float amplitude0 = w.bricks[0].amplitude;
    int draws = 0;
    const auto counted = [&] {
        ++draws;
        return unit(random);
    };
    const auto hits = w.update(true, std::vector<bool>(4, true), counted);
    // Four bricks wrap in this update, yet three hits come back.
    EXPECT_EQ(hits.size(), 3u);
    // 3 + 2 x 4 wraps = 11.
    EXPECT_EQ(draws, 11) << "3 factors and 2 per wrap";
    EXPECT_NEAR(w.bricks[0].offset, std::sin(179.0 * std::numbers::pi / 180.0) * amplitude0, 1e-6)
        << "drawn from the phase before the step";
    // 179 + 20 = 199, less 180 on the wrap, leaves 19.
    for (const auto& b : w.bricks) EXPECT_NEAR(b.phase, 19.0f, 1e-4);
    EXPECT_NE(w.bricks[3].offset, 0.0f);

    // Masked bricks rest; leaving the zone zeroes every offset once and keeps it.
    const auto before = w.bricks[1].phase;
    // A mask shorter than the brick list is allowed; bricks past its end count as masked.
    w.update(true, {true, false}, counted);
    EXPECT_EQ(w.bricks[1].offset, 0.0f);
    EXPECT_EQ(w.bricks[1].phase, before);
    EXPECT_EQ(w.bricks[2].offset, 0.0f) << "beyond the mask";
    w.update(false, std::vector<bool>(4, true), counted);
    for (const auto& b : w.bricks) EXPECT_EQ(b.offset, 0.0f);
}

TEST(BuilditWobble, OnlyUnbuiltBricksWobbleWhileReadyOrFlying) {
    BuilditLevel f;
    auto& pile = f.set.objects[0];
    // The loaded pile has one brick, so state and wobble are both replaced to give three: one
    // landed, one in flight and one still waiting.
    pile.state = stateWith(3);
    // A constant draw of 0.5 gives a phase of 90, an amplitude of 0.35 and a speed of 20, which
    // keeps the sine well away from zero for the waiting brick.
    pile.wobble = BuilditWobble(3, [] { return 0.5f; });
    pile.state.progress = {1.0f, 0.3f, 0.0f};
    // State and next are set together so that no change of state is pending.
    pile.state.state = pile.state.next = 8;
    pile.state.brick = 1;
    const float* at = pile.position.data();
    f.set.updateWobble(pile, at);
    f.set.updateWobble(pile, at);
    EXPECT_EQ(pile.wobble.bricks[0].offset, 0.0f) << "landed";
    EXPECT_EQ(pile.wobble.bricks[1].offset, 0.0f) << "flying";
    EXPECT_NE(pile.wobble.bricks[2].offset, 0.0f);
    pile.state.state = pile.state.next = 10;
    // The phase is compared rather than the offset, because it would move on with each update that
    // still wobbled the brick.
    const float held = pile.wobble.bricks[2].phase;
    f.set.updateWobble(pile, at);
    EXPECT_EQ(pile.wobble.bricks[2].phase, held) << "no wobble while hopping";
}

}  // namespace
