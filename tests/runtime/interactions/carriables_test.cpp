/*
 * Drives the carry logic through a small built level and checks picking up, dropping, placing on a
 * target and respawning, update by update. CarryLevel loads a CarrySet from a made archive and
 * level; its step runs one update and then applies the returned actions, so scripted messages and
 * hidden objects change in the same world the next update reads. Tests of the release position
 * call the set directly and leave the world alone. The later tests take the arrows, clip timings
 * and hand offset as plain functions of their inputs. Expected counts are in updates, at 30 to the
 * second.
 */
#include "runtime/interactions/carriables.hpp"

#include "assets/archive.hpp"
#include "assets/object_collision.hpp"
#include "assets/path_name_hash.hpp"
#include "runtime/interactions/carry_arrows.hpp"
#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/level_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>

namespace {

using vorel::testsupport::levelObject;

using vorel::assets::Level;
using vorel::assets::LevelObject;
using vorel::assets::LevelParam;
using vorel::assets::Model;
using vorel::assets::ModelMesh;
using vorel::runtime::CarryAction;
using vorel::runtime::CarryInput;
using vorel::runtime::CarrySet;
using vorel::testsupport::ArchiveWriter;
using vorel::testsupport::levelFloatParam;
using vorel::testsupport::levelIntParam;
using vorel::testsupport::levelReferenceParam;
using vorel::testsupport::levelTextParam;
using vorel::testsupport::levelVec3Param;
using vorel::testsupport::modelFile;
using vorel::testsupport::TempDir;
using Vec3 = std::array<float, 3>;

using vorel::testsupport::FixtureArchive;

// The single mesh sits half a unit above the node, so the zone made from these bounds is centred
// above the object's origin and not on it.
Model crateModel() {
    Model model;
    ModelMesh mesh;
    mesh.offset = {0, 0.5f, 0};
    mesh.extent = {0.5f, 0.5f, 0.5f};
    model.nodeNames = {"crate"};
    model.nodeMeshes = {0};
    model.meshes = {mesh};
    return model;
}

LevelObject object(const std::string& name, const std::string& className, std::vector<LevelParam> params) {
    return levelObject(name, className, std::move(params), "room1");
}

// Two carriables (a small crate and a large vase), a target for the crate, a class that
// names 122 only in its first list, and the objects the references name.
struct CarryLevel {
    std::unique_ptr<FixtureArchive> archive;
    std::map<std::string, Level> classes;
    vorel::assets::ClassLookup lookup;
    std::unique_ptr<vorel::testsupport::ScriptWorld> world;
    CarrySet set;

    // The reset time goes into the class and not into the objects, so both carriables get it by
    // falling back to their class.
    explicit CarryLevel(float resetTime = 5.0f) {
        ArchiveWriter writer;
        writer.add("models/crate/crate.bfnmdl", modelFile(crateModel()));
        archive = std::make_unique<FixtureArchive>(writer);
        // The vase gives no mesh name of its own, so it takes "crate" from here, and both objects
        // get their bounds from the one model in the archive.
        Level& carriable = classes["carriable"];
        carriable.params = {levelTextParam("meshname", "crate"), levelReferenceParam("TriggerPickup", ""),
                            levelReferenceParam("TriggerOnRespawn", ""), levelIntParam("ATTR_SmallObject", 1),
                            levelIntParam("FreeplayObject", 0), levelFloatParam("ResetTime", resetTime)};
        // Two entries share one name. The objects are still loaded as carriables, so the 7 that
        // follows must not override the 122.
        carriable.extraParams = {levelIntParam("ObjectType", 122), levelIntParam("ObjectType", 7)};
        Level& target = classes["target"];
        target.params = {levelReferenceParam("UseObject", ""), levelReferenceParam("PlacedObject", ""),
                         levelReferenceParam("TriggerObject", "")};
        target.extraParams = {levelIntParam("ObjectType", 123)};
        target.bounds = {vorel::testsupport::levelBound("UseBound", {0, 0.5f, 0}, {1.5f, 1, 1.5f})};
        // The same number in the first list must not count. The object Odd uses this class and has
        // a mesh that exists, so the list is the one reason for leaving it out.
        classes["wrongList"].params = {levelIntParam("ObjectType", 122), levelTextParam("meshname", "crate")};
        classes["prop"].params = {levelIntParam("ObjectType", 13)};
        lookup = vorel::testsupport::classLookupOf(classes);
        Level source;
        source.objects = {
            object("Crate", "carriable",
                   {levelVec3Param("initialposition", {0, 0, 0}), levelReferenceParam("TriggerPickup", "Door"),
                    levelReferenceParam("TriggerOnRespawn", "Bell")}),
            object("Vase", "carriable",
                   {levelVec3Param("initialposition", {20, 0, 0}), levelIntParam("ATTR_SmallObject", 0),
                    levelIntParam("FreeplayObject", 1)}),
            object("Shelf", "target",
                   {levelVec3Param("initialposition", {0, 0, 10}), levelReferenceParam("UseObject", "Crate"),
                    levelReferenceParam("PlacedObject", "ShelfCrate"), levelReferenceParam("TriggerObject", "Gate")}),
            object("Odd", "wrongList", {levelVec3Param("initialposition", {40, 0, 0})}),
            object("Door", "prop", {}),
            object("Bell", "prop", {}),
            object("ShelfCrate", "prop", {}),
            object("Gate", "prop", {}),
        };
        // The set is loaded from the world's own level and not from the source above, so its names
        // match those the world's objects and runner use: Crate is found as crate.
        world = std::make_unique<vorel::testsupport::ScriptWorld>(source);
        set.load(archive->archive(), world->level, lookup);
    }

    // Runs one update with use allowed and with no hand or ground given, so positions come from
    // the fallbacks. A press lasts for a single update; callers pass false afterwards to let the
    // phase run on.
    std::vector<CarryAction> step(const Vec3& at, bool press) {
        CarryInput in;
        in.position = at;
        in.usePressed = press;
        in.canUse = true;
        const auto actions = set.update(world->objects, in);
        // Applying comes after the update and within the same step. Messages and visibility
        // therefore change with the action that caused them, and the next update sees the result.
        vorel::runtime::applyCarryActions(set, actions, world->objects, world->runner);
        return actions;
    }

    // Taking the messages empties the runner's queue, so each call returns what was sent since the
    // previous one. Tests also call it just to discard earlier messages.
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const auto& m : world->runner.takeObjectMessages()) out.push_back(m.object + " " + std::to_string(m.message));
        return out;
    }
};

TEST(CarrySet, LoadsCarriablesAndTargets) {
    CarryLevel f(2.5f);
    ASSERT_EQ(f.set.objects.size(), 2u) << "only the class's second list names the kind";
    ASSERT_EQ(f.set.targets.size(), 1u);
    const auto& crate = f.set.objects[0];
    EXPECT_EQ(crate.name, "crate");
    EXPECT_EQ(crate.triggerPickup, "door");
    EXPECT_EQ(crate.triggerOnRespawn, "bell");
    EXPECT_TRUE(crate.small);
    EXPECT_FALSE(f.set.objects[1].small);
    EXPECT_TRUE(f.set.objects[1].freeplay);
    // 2.5 seconds at 30 updates a second gives 75.
    EXPECT_EQ(crate.respawnFrames, 75u);
    float centre[3], half[3];
    ASSERT_TRUE(vorel::assets::modelBounds(f.archive->archive(), "models/crate/crate.bfnmdl", centre, half));
    EXPECT_TRUE(crate.hasZone);
    // The pick-up zone is the model's half size widened by 1 sideways and 1.2 vertically. The
    // expected value starts from modelBounds, so it follows the model if that changes.
    EXPECT_EQ(crate.zoneHalf, (Vec3{half[0] + 1.0f, half[1] + 1.2f, half[2] + 1.0f}));
    const auto& shelf = f.set.targets[0];
    EXPECT_EQ(shelf.useObject, "crate");
    EXPECT_EQ(shelf.placedObject, "shelfcrate");
    EXPECT_EQ(shelf.triggerObject, "gate");
    EXPECT_TRUE(shelf.hasZone);
    EXPECT_EQ(shelf.zoneHalf, (Vec3{1.5f, 1, 1.5f}));
    EXPECT_NE(f.set.find("crate"), nullptr);
    // The -7 marks show that a failed lookup leaves the caller's array untouched.
    float out[3] = {-7, -7, -7};
    EXPECT_FALSE(f.set.position("Crate", out)) << "byte-exact";
    EXPECT_EQ(out[0], -7.0f);
    EXPECT_TRUE(f.set.position("vase", out));
    EXPECT_EQ(out[0], 20.0f);
    // An empty std::function throws when it is called, so this shows that load consults the lookup
    // without testing for an empty one first.
    EXPECT_THROW(f.set.load(f.archive->archive(), f.world->level, vorel::assets::ClassLookup{}),
                 std::bad_function_call);
}

// Converting NaN or a negative float straight to an unsigned integer is undefined in C++, so these
// results have to be reached by defined steps.
TEST(CarrySet, ResetTimeBecomesUpdatesWithoutUndefinedCasts) {
    struct Case {
        float seconds;
        std::uint32_t frames;
    };
    // 5 x 30 is 150 and 0.1 x 30 is 3. NaN gives 0, and -1 second gives -30, which wraps to
    // 0xFFFFFFE2 as an unsigned 32-bit number.
    for (const Case& c : {Case{5.0f, 150}, Case{0.1f, 3}, Case{NAN, 0}, Case{-1.0f, 0xFFFFFFE2u}}) {
        CarryLevel f(c.seconds);
        EXPECT_EQ(f.set.objects[0].respawnFrames, c.frames) << c.seconds;
    }
}

TEST(CarrySet, PickUpDropAndRespawnWithDefaultTimings) {
    CarryLevel f;
    const Vec3 at{0, 0, 0};
    // The press starts the phase but yields no action yet; the object is attached by a later
    // update, which the loop below counts.
    EXPECT_TRUE(f.step(at, true).empty());
    EXPECT_EQ(f.set.phase, 1);
    EXPECT_EQ(f.set.phaseClip(), 155);
    float turn[3];
    ASSERT_TRUE(f.set.turnTarget(turn));
    int attachedAt = -1, idleAt = -1;
    // Update 1 is the first one after the press. The limit of 60 ends the loop if the phase never
    // finishes, and idleAt then stays -1 and fails the check.
    for (int u = 1; u <= 60 && idleAt < 0; ++u) {
        const auto actions = f.step(at, false);
        if (!actions.empty()) {
            EXPECT_EQ(actions[0].kind, 0);
            attachedAt = u;
        }
        if (f.set.phase == 0) idleAt = u;
    }
    // Attaching and finishing are separate moments: the crate is in hand at update 16, but the
    // phase lasts until update 48.
    EXPECT_EQ(attachedAt, 16);
    EXPECT_EQ(idleAt, 48);
    EXPECT_EQ(f.set.carryingMode(), 1);
    EXPECT_EQ(f.messages(), (std::vector<std::string>{"door 255"})) << "TriggerPickup";

    // No target in reach: a drop, released at the player's hand-less fallback.
    const Vec3 away{5, 0, 0};
    // A carried object gets its place during an update, so one step at the new spot is needed
    // before its position can be checked.
    f.step(away, false);
    EXPECT_EQ(f.set.objects[0].position, (Vec3{5, 0.9f, 0.5f})) << "half a unit ahead, 0.9 up";
    f.step(away, true);
    EXPECT_EQ(f.set.phase, 3);
    int releasedAt = -1;
    idleAt = -1;
    for (int u = 1; u <= 40 && idleAt < 0; ++u) {
        const auto actions = f.step(away, false);
        if (!actions.empty()) {
            EXPECT_EQ(actions[0].kind, 2);
            releasedAt = u;
        }
        if (f.set.phase == 0) idleAt = u;
    }
    // The release comes at update 8 and the phase runs on to 26, so the respawn count is already
    // going while the player finishes the movement.
    EXPECT_EQ(releasedAt, 8);
    EXPECT_EQ(idleAt, 26);
    // With no hand known the crate is put down exactly at the player's position, not at the raised
    // place where it was carried.
    EXPECT_EQ(f.set.objects[0].position, away);
    EXPECT_EQ(f.set.carryingMode(), 0);
    // The phase ended 18 updates after the release, 26 - 8. The first pass of the loop is
    // therefore update 19, which is why the check below adds 1.
    int returnedAfter = 18;  // updates since the release
    for (;; ++returnedAfter) {
        const auto actions = f.step(away, false);
        if (!actions.empty()) {
            EXPECT_EQ(actions[0].kind, 4);
            break;
        }
        // Stops the otherwise endless loop when the crate does not come back.
        ASSERT_LT(returnedAfter, 200);
    }
    // The default reset time of 5 seconds is 150 updates, counted from the release and not from
    // the end of the phase.
    EXPECT_EQ(returnedAfter + 1, 150);
    EXPECT_EQ(f.set.objects[0].position, f.set.objects[0].home);
    EXPECT_EQ(f.messages(), (std::vector<std::string>{"bell 255"})) << "TriggerOnRespawn";
}

TEST(CarrySet, PutOntoTargetFillsItOneUpdateLater) {
    CarryLevel f;
    // Hidden at the start so that the fill has something to reveal; it would otherwise be visible
    // throughout and prove nothing.
    f.world->objects.hidden.insert("shelfcrate");
    f.step({0, 0, 0}, true);
    // 48 updates complete the pick-up. A press before that would fall into the running phase and
    // not start the placing.
    for (int u = 0; u < 48; ++u) f.step({0, 0, 0}, false);
    // Discards the door message from the pick-up, so that the last check sees just what the
    // placing sent.
    f.messages();
    // Half a unit off the shelf in x and z, well within its zone half size of 1.5. This makes the
    // same press a placing and not a drop.
    const Vec3 atShelf{0.5f, 0, 10.5f};
    f.step(atShelf, true);
    EXPECT_EQ(f.set.phase, 2);
    EXPECT_EQ(f.set.phaseClip(), 157);
    std::vector<CarryAction> seen;
    int placedAt = -1;
    for (int u = 1; u <= 26; ++u) {
        const auto actions = f.step(atShelf, false);
        if (!actions.empty() && actions[0].kind == 1) {
            placedAt = u;
            EXPECT_TRUE(f.world->objects.isHidden("shelfcrate")) << "shown only with the fill";
            // The fill is its own action in the update after the placing. Until then the crate
            // rests at the target and the shelf's placed object stays hidden.
            const auto next = f.step(atShelf, false);
            ASSERT_EQ(next.size(), 1u);
            EXPECT_EQ(next[0].kind, 3);
            break;
        }
    }
    EXPECT_EQ(placedAt, 8);
    EXPECT_EQ(f.set.objects[0].position, f.set.targets[0].position) << "no hand known";
    // The fill swaps the two objects: the carried crate disappears and the shelf's own copy is
    // shown in its place.
    EXPECT_TRUE(f.world->objects.isHidden("crate"));
    EXPECT_FALSE(f.world->objects.isHidden("shelfcrate"));
    EXPECT_EQ(f.messages(), (std::vector<std::string>{"gate 255"}));
    EXPECT_TRUE(f.set.targets[0].filled);
}

TEST(CarrySet, SettingDownSnapsToNearGroundOnly) {
    struct Case {
        float ground;
        bool valid;
        float y;
    };
    // The hand is at height 2 and the player at 0. Ground at -1 still attracts the crate, but
    // 0.0001 lower does not and it stays at 2. Ground at 5, above the hand, lifts it to 5, and
    // ground marked invalid is ignored.
    for (const Case& c : {Case{-1.0f, true, -1.0f}, Case{-1.0f, false, 2.0f}, Case{-1.0f - 0.0001f, true, 2.0f},
                          Case{5.0f, true, 5.0f}}) {
        CarryLevel f;
        f.step({0, 0, 0}, true);
        for (int u = 0; u < 48; ++u) f.step({0, 0, 0}, false);
        CarryInput in;
        in.position = {5, 0, 0};
        in.canUse = in.usePressed = true;
        // From here the set is updated directly because step passes no hand or ground. The
        // returned actions are not applied, so the checks read the set's own state.
        f.set.update(f.world->objects, in);
        in.usePressed = false;
        in.handValid = true;
        in.hand = {6, 2.0f, 1};
        in.heading = 30;
        in.groundValid = c.valid;
        in.groundHeight = c.ground;
        // Eight updates reach the default release step, where the hand's position and the heading
        // are taken over.
        for (int u = 0; u < 8; ++u) f.set.update(f.world->objects, in);
        EXPECT_EQ(f.set.objects[0].position, (Vec3{6, c.y, 1})) << c.ground << " " << c.valid;
        EXPECT_TRUE(f.set.objects[0].placed);
        EXPECT_EQ(f.set.objects[0].heading, 30.0f);
    }
}

TEST(CarrySet, WhatIsOfferedForPickUp) {
    CarryLevel f;
    const float atCrate[3] = {0, 0, 0};
    ASSERT_TRUE(f.set.useAt(f.world->objects, atCrate).has_value());
    f.world->objects.disabled.insert("crate");
    EXPECT_FALSE(f.set.useAt(f.world->objects, atCrate).has_value()) << "disabled";
    // Cleared again so that the next refusal can come from the strength flag alone.
    f.world->objects.disabled.clear();
    f.set.objects[0].strengthOnly = true;
    EXPECT_FALSE(f.set.useAt(f.world->objects, atCrate).has_value()) << "strength only";
    // The zone face is outside.
    const auto& vase = f.set.objects[1];
    // This point lies exactly on the zone's +x face and is centred on the other two axes, so x
    // alone decides. The comparison must be strict for it to count as outside.
    const float face[3] = {vase.position[0] + vase.zoneCentre[0] + vase.zoneHalf[0], vase.position[1] + vase.zoneCentre[1],
                           vase.position[2] + vase.zoneCentre[2]};
    EXPECT_FALSE(CarrySet::inZone(vase.zoneCentre.data(), vase.zoneHalf.data(), vase.position.data(), face));
}

// ---------------------------------------------------------------------------------------------
// Arrows, timing and the hand offset

TEST(CarryArrows, CarriedAndFreeplayObjectsAndTargets) {
    CarryLevel f;
    // Far outside the zones, so no arrow is asked to hide because the player is near.
    const float far[3] = {100, 0, 100};
    // Writes each request as its name with + for on or - for off, so one comparison covers names,
    // states and order.
    auto names = [](const vorel::runtime::CarryArrowUpdate& u) {
        std::vector<std::string> out;
        for (const auto& r : u.requests) out.push_back(r.name + (r.active ? "+" : "-"));
        return out;
    };
    // With empty hands the arrow points at the thing to pick up, and the target's is requested as
    // off. Carrying swaps the two, as the check further down shows.
    auto idle = vorel::runtime::carryArrows(f.set, f.world->objects, far, true);
    EXPECT_EQ(names(idle), (std::vector<std::string>{"crate+", "shelf-"})) << "the freeplay vase has none";
    EXPECT_TRUE(idle.hideOn.empty());
    const float atCrate[3] = {0, 0, 0};
    EXPECT_EQ(vorel::runtime::carryArrows(f.set, f.world->objects, atCrate, true).hideOn, "crate");
    // The last argument gates the hiding: the same position names no arrow to hide when it is
    // false.
    EXPECT_TRUE(vorel::runtime::carryArrows(f.set, f.world->objects, atCrate, false).hideOn.empty());

    // The carried state is set by hand, which takes both the object's flag and the set's index,
    // since no pick-up has run to keep them in step.
    f.set.objects[0].freeplay = true;
    f.set.objects[0].carried = true;
    f.set.carried = 0;
    EXPECT_EQ(names(vorel::runtime::carryArrows(f.set, f.world->objects, far, true)),
              (std::vector<std::string>{"crate-", "shelf+"})) << "a carried freeplay object still gets one";
    // Here the crate's request is missing altogether, which differs from the "crate-" above, where
    // an arrow is requested as off.
    f.set.objects[0].useStartActive = false;
    EXPECT_EQ(names(vorel::runtime::carryArrows(f.set, f.world->objects, far, true)),
              (std::vector<std::string>{"shelf+"}));
}

TEST(CarryArrows, ApplyGivesTheCarryGroupArrowsAndHidesTheOneInReach) {
    CarryLevel f;
    const float atCrate[3] = {0, 0, 0};
    vorel::runtime::applyCarryArrows(vorel::runtime::carryArrows(f.set, f.world->objects, atCrate, true), f.world->runner);
    const auto& arrows = f.world->runner.objectives.arrows[2];
    // The shelf is requested as off, and applying that must not create an entry for it.
    ASSERT_EQ(arrows.size(), 1u) << "only the crate's arrow is on";
    EXPECT_EQ(arrows[0].object, "crate");
    EXPECT_TRUE(arrows[0].hideRequested);
}

// Builds a clip whose event keys are spread evenly over its length. Three keys sit at 0, 0.5 and
// 1; without keys the clip has no tracks at all.
vorel::assets::Animation clip(std::uint32_t frames, std::uint32_t rateIndex, std::vector<float> eventKeys = {}) {
    vorel::assets::Animation a;
    a.frames = frames;
    a.rateIndex = rateIndex;
    if (!eventKeys.empty()) {
        vorel::assets::AnimTrack track;
        track.id = 0x98D31B7Eu;
        for (std::size_t i = 0; i < eventKeys.size(); ++i) {
            vorel::assets::CurveKey k;
            // The key time is a fraction of the clip, not a frame number. A single key gets 0,
            // which avoids dividing by zero.
            k.time = eventKeys.size() > 1 ? static_cast<float>(i) / static_cast<float>(eventKeys.size() - 1) : 0;
            k.value = eventKeys[i];
            track.keys.push_back(k);
        }
        // A copy under another id goes first, so a search that takes the first track and ignores
        // the id does not pass for the test asking for id 7.
        vorel::assets::AnimTrack other = track;
        other.id = 1;
        a.subTracks = {{other, track}};
    }
    return a;
}

TEST(CarryTiming, EventStepsAndClipLengths) {
    // 31 frames at 30 fps: one second; keys at 0, 0.5 and 1.0 of it.
    EXPECT_EQ(vorel::runtime::carryEventUpdate(clip(31, 1, {0, 0.4f, 1.0f}), 0x98D31B7Eu), 30);
    // A key at exactly 0.5 counts as neither low nor high, so neither 0 to 0.5 nor 0.5 to 1 is a
    // rise. With 0.9 in the middle the rise is at half of 30 updates, 15.
    EXPECT_EQ(vorel::runtime::carryEventUpdate(clip(31, 1, {0, 0.5f, 1.0f}), 0x98D31B7Eu), -1);
    EXPECT_EQ(vorel::runtime::carryEventUpdate(clip(31, 1, {0, 0.9f, 1.0f}), 0x98D31B7Eu), 15);
    EXPECT_EQ(vorel::runtime::carryEventUpdate(clip(31, 1, {0, 0.9f}), 7), -1) << "another track";

    // At index 1, 45 steps at 30 fps are 45 updates. At index 0, 46 steps at 15 fps give 92. At
    // index 2, 45 steps at 60 fps give 22.5, which becomes 23, and 46 steps give exactly 23. Index
    // 3 comes out at two updates a step, so 45 give 90.
    struct Case {
        std::uint32_t frames, rateIndex, end;
    };
    // Length counts frames - 1 for a clip that does not loop; rate index 3 reads 0 fps.
    for (const Case& c : {Case{46, 1, 45}, Case{47, 0, 92}, Case{46, 2, 23}, Case{47, 2, 23}, Case{46, 3, 90}}) {
        const auto t = vorel::runtime::carryTiming(clip(c.frames, c.rateIndex), clip(c.frames, c.rateIndex));
        EXPECT_EQ(t.pickupEnd, c.end) << c.frames << "@" << c.rateIndex;
        EXPECT_EQ(t.dropEnd, c.end);
        EXPECT_EQ(t.putdownEnd, c.end);
        EXPECT_EQ(t.pickupAttach, 16u) << "no event track";
        EXPECT_EQ(t.dropRelease, 8u);
    }
    // Both clips last one second, 30 steps at 30 fps and 15 at 15 fps, and their events rise at
    // the last key, so each lands on update 30. The second clip sets the release for putting down
    // and for dropping.
    const auto t = vorel::runtime::carryTiming(clip(31, 1, {0, 0.9f}), clip(16, 0, {0, 0, 1}));
    EXPECT_EQ(t.pickupAttach, 30u);
    EXPECT_EQ(t.putdownRelease, 30u);
    EXPECT_EQ(t.dropRelease, 30u);
}

TEST(CarryTiming, AKeyTimeOutsideTheCountGivesNoEvent) {
    // The rising key's time comes from the file; a step it cannot name is no event.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float time : {nan, inf, -inf, 1e20f, -0.5f}) {
        // Unchanged, this clip would give event step 30, so the replaced key time is what removes
        // the event.
        vorel::assets::Animation a = clip(31, 1, {0, 0.9f});
        // Index 1 is the track with the event id, as index 0 holds the copy with the other id. Key
        // 1 is the one that rises.
        a.subTracks[0][1].keys[1].time = time;
        EXPECT_EQ(vorel::runtime::carryEventUpdate(a, 0x98D31B7Eu), -1) << time;
        // The timing keeps its usual attach step.
        EXPECT_EQ(vorel::runtime::carryTiming(a, clip(31, 1)).pickupAttach, 16u) << time;
    }
}

TEST(CarryHandOffset, InvertsTheHandleNode) {
    Model model;
    model.nodeNames = {"body", "CarryHandle"};
    // 0.6 and 0.8 satisfy a x a + b x b = 1, so the matrix is a true rotation and has an exact
    // inverse.
    const float a = 0.6f, b = 0.8f;  // a turn about y with cos 0.6
    const std::array<float, 16> handle{a, 0, -b, 0, 0, 1, 0, 0, b, 0, a, 0, 1.5f, -2, 3, 1};
    // The body's matrix is all zeros and cannot be inverted, so taking the wrong node would show
    // at once.
    model.nodeMatrices = {std::array<float, 16>{}, handle};
    const auto inv = vorel::runtime::carryHandOffset(model);
    // inv x handle computed here as a plain column-major product.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            // In column-major order inv[4 * k + r] is row r, column k. The sum is made in double
            // so that its own rounding stays far below the tolerance.
            for (int k = 0; k < 4; ++k) sum += static_cast<double>(inv[4 * k + r]) * handle[4 * c + k];
            EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-6) << r << "," << c;
        }
    }
    const std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Removes the handle's matrix but keeps its name. The index found by name then lies past the
    // end of the matrices and must not be read.
    model.nodeMatrices.pop_back();
    EXPECT_EQ(vorel::runtime::carryHandOffset(model), identity) << "fewer matrices than names";
    model.nodeNames = {"body"};
    EXPECT_EQ(vorel::runtime::carryHandOffset(model), identity);
}

}  // namespace
