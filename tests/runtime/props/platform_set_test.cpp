// The platform set and its carry graph, riding a moving ground, and the platforms as the
// script runner drives them.
#include "runtime/props/ground_ride.hpp"
#include "runtime/props/level_platforms.hpp"
#include "runtime/props/node_carry.hpp"
#include "runtime/props/platform_set.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/level_fixture.hpp"
#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::Level;
using vorel::assets::LevelObject;
using vorel::assets::LevelParam;

constexpr float kDt = 1.0f / 30.0f;

// Class levels by name, each written and read back; every platform class is kind 64.
struct Classes {
    std::map<std::string, Level> levels;

    void platform(const std::string& name, std::vector<LevelParam> settings) {
        Level c;
        c.params = std::move(settings);
        c.params.push_back(ts::levelIntParam("ObjectType", 64));
        levels[name] = ts::writtenLevel(c);
    }
    void other(const std::string& name) { levels[name] = ts::writtenLevel(Level{}); }
    vorel::assets::ClassLookup lookup() const { return ts::classLookupOf(levels); }
};

void expectNear(const PathVector& a, const PathVector& b, const std::string& what, float tolerance = 1e-5f) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tolerance) << what << " axis " << k;
}

TEST(NodeCarry, CarriesChildrenAlongWithTheirRelation) {
    NodeCarry carry;
    EXPECT_EQ(carry.offset("nobody"), (PathVector{0, 0, 0}));
    EXPECT_EQ(carry.rotation("nobody"), kIdentityPathRotation);

    // A child resting at (1, 0, 0) attached while both rest; the parent is then placed turned
    // (rows (0, 0, −1), (0, 1, 0), (1, 0, 0): its x axis to −z) at (5, 0, 0). The child's rest
    // point goes to (1, 0, 0)·R + (5, 0, 0) = (5, 0, −1), an offset of (4, 0, −1).
    carry.setPlacement("child", {1, 0, 0});
    carry.setPlacement("parent", {0, 0, 0});
    carry.setParent("child", "parent");
    const PathRotation turned{0, 0, -1, 0, 1, 0, 1, 0, 0};
    carry.place("parent", turned, {5, 0, 0});
    EXPECT_EQ(carry.offset("child"), (PathVector{4, 0, -1}));
    EXPECT_EQ(carry.rotation("child"), turned);
    EXPECT_EQ(carry.takeMoved(), (std::vector<std::string>{"parent", "child"}));
    EXPECT_TRUE(carry.takeMoved().empty());

    carry.move("parent", {0, 0, 0});
    EXPECT_TRUE(carry.takeMoved().empty());  // a zero move marks nothing
    carry.move("parent", {0, 2, 0});
    EXPECT_EQ(carry.offset("child"), (PathVector{4, 2, -1}));

    // A new parent takes the child from the old one.
    carry.setParent("child", "other");
    EXPECT_TRUE(carry.children.at("parent").empty());
    carry.move("parent", {0, 2, 0});
    EXPECT_EQ(carry.offset("child"), (PathVector{4, 2, -1}));
    for (const std::string detach : {"", "child"}) {
        carry.setParent("child", detach);
        EXPECT_FALSE(carry.parent("child"));
        EXPECT_EQ(carry.relations.count("child"), 0u);
    }
}

TEST(NodeCarry, SubtreeOrderCyclesAndAttachedLists) {
    NodeCarry carry;
    carry.setParent("a", "node");
    carry.setParent("b", "node");
    carry.setParent("a1", "a");
    carry.setParent("b1", "b");
    carry.move("node", {1, 0, 0});
    // The last child is walked first: node, b and b's subtree, then a and a's.
    EXPECT_EQ(carry.takeMoved(), (std::vector<std::string>{"node", "b", "b1", "a", "a1"}));
    EXPECT_EQ(carry.offset("a1"), (PathVector{1, 0, 0}));

    NodeCarry mutual;
    mutual.setParent("x", "y");
    mutual.setParent("y", "x");
    mutual.move("x", {0, 1, 0});
    EXPECT_EQ(mutual.takeMoved(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(mutual.offset("y"), (PathVector{0, 1, 0}));

    for (const char* name : {"o1", "o2", "o1", "o3", "o4", "o5", "o6"}) carry.attach("lift", name);
    EXPECT_EQ(carry.attachedTo("lift"), (std::vector<std::string>{"o1", "o2", "o3", "o4", "o5"}));
    EXPECT_TRUE(carry.attachedTo("nobody").empty());
}

// A level with a lift of type 1 going up 10 units, a looped path platform, a waiting type 0
// platform and a crate, with the platform settings in their classes.
struct PlatformLevel {
    Classes classes;
    Level level;

    PlatformLevel() {
        classes.platform("props/lift",
                         {ts::levelIntParam("type", 1), ts::levelFloatParam("speed", 0.1f),
                          ts::levelReferenceParam("ObjectTo", "Top"), ts::levelIntParam("StopOnUntrigger", 0)});
        classes.platform("props/ring", {ts::levelIntParam("type", 3), ts::levelFloatParam("speed", 0.125f),
                                        ts::levelIntParam("Looped", 1), ts::levelTextParam("Platform_Path", "ring"),
                                        ts::levelIntParam("orient", 1)});
        classes.platform("props/shuttle", {ts::levelIntParam("type", 0), ts::levelFloatParam("speed", 0.5f),
                                           ts::levelFloatParam("continuuswaittime", 0.1f)});
        classes.other("marker");
        Level l;
        l.objects = {
            ts::placedObject("props/lift", "Lift", {0, 0, 0}), ts::placedObject("props/lift", "LIFT", {7, 7, 7}),
            ts::placedObject("props/ring", "Ring", {0, 0, 0}), ts::placedObject("props/shuttle", "Shuttle", {0, 0, 0}),
            ts::placedObject("marker", "Top", {0, 10, 0}),     ts::placedObject("marker", "Crate", {1, 1, 0}),
            ts::placedObject("unknown", "Stray", {3, 0, 0})};
        l.paths = {ts::levelPath("ring", {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, true, 1)};
        level = ts::writtenLevel(l);
    }
};

TEST(PlatformSet, LoadsOneRecordPerNameAndRestPoints) {
    PlatformLevel fixture;
    PlatformSet set;
    set.load(fixture.level, fixture.classes.lookup());
    EXPECT_EQ(set.names, (std::vector<std::string>{"lift", "ring", "shuttle"}));
    ASSERT_TRUE(set.find("lift"));
    EXPECT_EQ(set.find("lift")->position, (PathVector{0, 0, 0}));  // the first object of the name
    EXPECT_FALSE(set.find("LIFT"));
    EXPECT_EQ(set.carry.placements.at("stray"), (PathVector{3, 0, 0}));  // every placed object
    EXPECT_TRUE(set.warnings.empty());
    // A platform never moved: its start orientation and position.
    const std::optional<PlatformFrame> frame = set.nodeFrame("lift");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->rotation, kIdentityPathRotation);
    EXPECT_EQ(frame->translation, (PathVector{0, 0, 0}));
    EXPECT_FALSE(set.nodeFrame("crate"));
    EXPECT_FALSE(set.nodeTranslation("crate"));
    vorel::assets::ClassLookup none;
    EXPECT_THROW(set.load(fixture.level, none), std::bad_function_call);
}

TEST(PlatformSet, FailedLoadLeavesTheSetAsItWas) {
    PlatformLevel fixture;
    PlatformSet set;
    set.load(fixture.level, fixture.classes.lookup());
    Classes broken;
    broken.platform("props/smooth", {ts::levelIntParam("ConstantSpeed", 1), ts::levelTextParam("Platform_Path", "p")});
    Level bad;
    bad.objects = {ts::placedObject("props/smooth", "Good", {0, 0, 0}),
                   ts::placedObject("props/smooth", "Bad", {0, 0, 0})};
    bad.paths = {ts::levelPath("p", {{0, 0, 0}, {1, 0, 0}}, false, 1)};
    bad = ts::writtenLevel(bad);
    EXPECT_EQ(ts::errorTextOf<std::invalid_argument>([&] { set.load(bad, broken.lookup()); }),
              "platform path type 1 has no length sampler");
    EXPECT_EQ(set.names, (std::vector<std::string>{"lift", "ring", "shuttle"}));
    EXPECT_EQ(set.records.size(), 3u);
    EXPECT_EQ(set.carry.placements.count("good"), 0u);

    // A path type without a sampler loads as a straight line and is listed: from where the
    // platform stands to its "ObjectTo", not along the path's points.
    Classes odd;
    odd.platform("props/odd", {ts::levelTextParam("Platform_Path", "q"), ts::levelIntParam("type", 1),
                               ts::levelFloatParam("speed", 0.25f), ts::levelReferenceParam("ObjectTo", "Goal")});
    odd.other("marker");
    Level oddLevel;
    oddLevel.objects = {ts::placedObject("props/odd", "Odd", {2, 0, 0}), ts::placedObject("marker", "Goal", {2, 4, -8})};
    oddLevel.paths = {ts::levelPath("q", {{0, 0, 0}, {1, 0, 0}}, false, 5)};
    set.load(ts::writtenLevel(oddLevel), odd.lookup());
    EXPECT_EQ(set.warnings,
              (std::vector<std::string>{"platform odd: path \"q\" of type 5 has no sampler; it moves on a straight line"}));
    set.message("odd", kPlatformStartMessage);
    set.update(kDt);  // the start takes effect
    for (int quarter = 1; quarter <= 4; ++quarter) {
        set.update(kDt);
        const float v = 0.25f * static_cast<float>(quarter);
        expectNear(*set.nodeTranslation("odd"), {2, 4 * v, -8 * v}, "quarter " + std::to_string(quarter));
    }
    const std::vector<PlatformArrival> arrived = set.takeArrivals();
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].name, "odd");
    expectNear(arrived[0].position, {2, 4, -8}, "arrived at the goal");
}

TEST(PlatformSet, ArrivalsLapsAndMoveCounts) {
    PlatformLevel fixture;
    PlatformSet set;
    set.load(fixture.level, fixture.classes.lookup());
    set.attachObject("lift", "crate");
    set.attachObject("crate", "stray");  // not a platform: a carry child, no attached list
    EXPECT_EQ(set.carry.attachedTo("lift"), (std::vector<std::string>{"crate"}));
    EXPECT_TRUE(set.carry.attachedTo("crate").empty());
    EXPECT_EQ(set.carry.parent("stray"), "crate");

    set.message("lift", kPlatformStartMessage);
    set.message("ring", kPlatformStartMessage);
    std::vector<PlatformArrival> arrivals, laps;
    for (int update = 1; update <= 11; ++update) {
        set.update(kDt);
        for (PlatformArrival& a : set.takeArrivals()) arrivals.push_back(std::move(a));
        for (PlatformArrival& a : set.takeLaps()) laps.push_back(std::move(a));
        if (update < 11) {
            EXPECT_TRUE(arrivals.empty()) << update;
        }
    }
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(arrivals[0].name, "lift");
    EXPECT_EQ(arrivals[0].position, (PathVector{0, 10, 0}));
    EXPECT_EQ(arrivals[0].phase, kPlatformArrived);
    EXPECT_EQ(arrivals[0].nodeMoves, 10u);
    EXPECT_TRUE(set.takeArrivals().empty());
    // What rides on the lift went up with it, and on down the chain.
    EXPECT_EQ(set.carry.offset("crate"), (PathVector{0, 10, 0}));
    EXPECT_EQ(set.carry.offset("stray"), (PathVector{0, 10, 0}));

    // The ring (looped on a closed path, 1/8 a step) wraps in its eighth moving update, as a
    // lap and never an arrival; the shuttle waits at its ends without arriving.
    ASSERT_EQ(laps.size(), 1u);
    EXPECT_EQ(laps[0].name, "ring");
    EXPECT_EQ(laps[0].phase, kPlatformForward);
    EXPECT_EQ(laps[0].nodeMoves, 8u);
    EXPECT_EQ(set.moveCounts.at("shuttle"), 11u);

    // Down again: a stop message sends a type 1 platform backward; the next arrival counts
    // its moves from 0.
    set.message("lift", kPlatformStopMessage);
    std::vector<PlatformArrival> back;
    for (int i = 0; i < 12 && back.empty(); ++i) {
        set.update(kDt);
        back = set.takeArrivals();
    }
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].phase, kPlatformStopped);
    EXPECT_EQ(back[0].nodeMoves, 10u);
    expectNear(back[0].position, {0, 0, 0}, "back at the bottom");

    // Reset puts the node back at the origin, rotation untouched.
    set.message("lift", kPlatformStartMessage);
    for (int i = 0; i < 5; ++i) set.update(kDt);
    set.reset("lift");
    expectNear(*set.nodeTranslation("lift"), {0, 0, 0}, "reset");
}

TEST(PlatformSet, PathOrientationTurnsTheNode) {
    PlatformLevel fixture;
    PlatformSet set;
    set.load(fixture.level, fixture.classes.lookup());
    set.message("ring", kPlatformStartMessage);
    set.update(kDt);  // the start takes effect
    set.update(kDt);  // progress 1/8: half-way along the first side, facing +x
    const PlatformRecord& ring = *set.find("ring");
    ASSERT_TRUE(ring.pathRotationChanged);
    const std::optional<PlatformFrame> frame = set.nodeFrame("ring");
    ASSERT_TRUE(frame);
    const PathRotation facingX{0, 0, -1, 0, 1, 0, 1, 0, 0};
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(ring.pathRotation[i], facingX[i], 1e-6) << i;
        EXPECT_NEAR(frame->rotation[i], facingX[i], 1e-6) << i;
    }
    expectNear(frame->translation, {5, 0, 0}, "half-way along");
}

TEST(PlatformSet, StopOnUntriggerReportsTheStop) {
    Classes classes;
    classes.platform("props/belt", {ts::levelIntParam("type", 3), ts::levelIntParam("StopOnUntrigger", 1)});
    Level l;
    l.objects = {ts::placedObject("props/belt", "Belt", {0, 0, 0})};
    PlatformSet set;
    set.load(ts::writtenLevel(l), classes.lookup());
    set.message("belt", kPlatformStartMessage);
    set.update(kDt);
    set.update(kDt);
    set.message("belt", kPlatformStopMessage);
    EXPECT_TRUE(set.takeArrivals().empty());
    set.update(kDt);
    const std::vector<PlatformArrival> stop = set.takeArrivals();
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_EQ(stop[0].phase, kPlatformStopped);
}

TEST(GroundRide, PlainAndOrientedLinks) {
    GroundEntityLink link;
    EXPECT_EQ(groundEntityRide(link, {1, 0, 0}), (PathVector{0, 0, 0}));  // linked to nothing
    groundEntityContact(link, "lift", {0, 3, 0});
    EXPECT_EQ(groundEntityRide(link, {0, 3, 0}), (PathVector{0, 0, 0}));
    EXPECT_EQ(groundEntityRide(link, {1, 5, 0}), (PathVector{1, 2, 0}));
    EXPECT_EQ(groundEntityRide(link, {0, 8, 0}), (PathVector{0, 0, 0}));  // a 5-unit jump carries nothing
    EXPECT_EQ(groundEntityRideOriented(link, PlatformFrame{}, {0, 0, 0}, {0, 0, 1}).move, (PathVector{0, 0, 0}));

    // Oriented: a ground that only moves by (1, 2, 0) carries the entity (1, 0, 0), no turn.
    GroundEntityLink oriented;
    groundEntityContactOriented(oriented, "lift", PlatformFrame{}, {2, 0, 3}, {0, 0, 1});
    EXPECT_EQ(groundEntityRide(oriented, {5, 0, 0}), (PathVector{0, 0, 0}));
    GroundRide ride = groundEntityRideOriented(oriented, PlatformFrame{kIdentityPathRotation, {1, 2, 0}}, {2, 0, 3}, {0, 0, 1});
    EXPECT_EQ(ride.move, (PathVector{1, 0, 0}));
    EXPECT_EQ(ride.turn, 0);

    // The ground turns its z axis onto +x (rows (0, 0, −1), (0, 1, 0), (1, 0, 0)) while the
    // entity still faces (0, 0, 1): a quarter turn, and the spot (2, 0, 3) is now at (3, 0, −2).
    GroundEntityLink facing;
    groundEntityContactOriented(facing, "ring", PlatformFrame{}, {2, 0, 3}, {0, 0, 1});
    const PlatformFrame turned{{0, 0, -1, 0, 1, 0, 1, 0, 0}, {0, 0, 0}};
    ride = groundEntityRideOriented(facing, turned, {2, 0, 3}, {0, 0, 1});
    EXPECT_EQ(ride.turn, 16384);
    expectNear(ride.move, {1, 0, -5}, "quarter turn");
}

// The platforms as the script runner drives them: a lift started by its script arrives after
// ten moving updates and lets the waiting thread go on in the next.
TEST(LevelPlatforms, ScriptRunnerStartsAndWaitsForALift) {
    Classes classes;
    classes.platform("props/lift", {ts::levelIntParam("type", 1), ts::levelFloatParam("speed", 0.1f),
                                    ts::levelReferenceParam("ObjectTo", "Top")});
    classes.platform("props/boat", {ts::levelIntParam("ObjectType", 67), ts::levelIntParam("Rocking", 1)});
    classes.other("marker");
    // The boat's class is a rocking prop (kind 67), not a platform.
    Level boatClass;
    boatClass.params = {ts::levelIntParam("ObjectType", 67), ts::levelIntParam("Rocking", 1)};
    classes.levels["props/boat"] = ts::writtenLevel(boatClass);
    Level level;
    level.objects = {ts::placedObject("props/lift", "Lift", {0, 0, 0}), ts::placedObject("marker", "Top", {0, 10, 0}),
                     ts::placedObject("props/boat", "Boat", {0, 0, 5})};
    level.scripts = {ts::levelScript("startup", {ts::scriptCall("triggerobject", {"Lift", "1"}),
                                                 ts::scriptCall("setproprocking", {"Boat", "0"}),
                                                 ts::scriptCall("attachobject", {"Lift", "Boat"}),
                                                 ts::scriptCall("waitforplatform", {"Lift"}),
                                                 ts::scriptCall("=", {"done", "1"})})};
    ts::ScriptWorld world(level);
    auto owned = std::make_unique<LevelPlatforms>();
    LevelPlatforms* platforms = owned.get();
    world.runner.setPlatformSet(std::move(owned));
    world.runner.loadGeneratorNatives(classes.lookup());
    ASSERT_EQ(platforms->rocking.records.size(), 1u);
    EXPECT_TRUE(platforms->rocking.records[0].rocking);
    ASSERT_TRUE(world.runner.start("startup"));
    EXPECT_FALSE(platforms->rocking.records[0].rocking);  // switched off by the script

    for (int update = 1; update <= 11; ++update) {
        world.runner.update(kDt);
        const std::vector<PlatformArrival> arrivals = platforms->platforms.takeArrivals();
        if (update < 11) {
            EXPECT_TRUE(arrivals.empty()) << update;
            continue;
        }
        ASSERT_EQ(arrivals.size(), 1u);
        EXPECT_EQ(arrivals[0].name, "lift");
        EXPECT_EQ(arrivals[0].position, (PathVector{0, 10, 0}));
        EXPECT_EQ(arrivals[0].phase, kPlatformArrived);
        EXPECT_EQ(arrivals[0].nodeMoves, 10u);
    }
    EXPECT_FALSE(world.runner.variable("done"));
    // The boat attached by the script rode up with the lift.
    EXPECT_EQ(platforms->platforms.carry.attachedTo("lift"), (std::vector<std::string>{"boat"}));
    EXPECT_EQ(platforms->platforms.carry.offset("boat"), (PathVector{0, 10, 0}));
    world.runner.update(kDt);
    EXPECT_EQ(world.value("done"), 1.0f);
    EXPECT_EQ(platforms->reached("lift"), true);
    EXPECT_EQ(platforms->reached("boat"), std::nullopt);
    EXPECT_TRUE(platforms->known("lift"));
    EXPECT_FALSE(platforms->known("top"));

    // A load that fails part-way leaves both sets as they were.
    const vorel::assets::ClassLookup failing = [](const std::string& name) -> const Level* {
        if (name == "marker") throw std::runtime_error("class file unreadable");
        return nullptr;
    };
    EXPECT_THROW(platforms->load(world.level, failing), std::runtime_error);
    EXPECT_EQ(platforms->rocking.records.size(), 1u);
    EXPECT_TRUE(platforms->known("lift"));
}

}  // namespace
