// Fast-travel pads: loading pads placed directly and inside a station class with its
// helicopter, the zone and heading, the travel states from entry to exit and arrival, and the
// helicopter model from a fixture archive.
#include "runtime/interactions/fast_travel.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/anim_writer.hpp"
#include "tests/support/level_fixture.hpp"
#include "tests/support/level_writer.hpp"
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
using Events = std::vector<FastTravelEvent>;

LevelParam at(float x, float y, float z) { return ts::levelVec3Param("initialposition", {x, y, z}); }
LevelParam turned(float yawDegrees) { return ts::levelVec3Param("initialorientation", {0, yawDegrees, 0}); }

struct PadLevel {
    Level padClass;      // ObjectType 227 with a use bound
    Level wholePadClass; // ObjectType 0x1E3: its low byte is 227
    Level heliClass;
    Level stationClass;  // two Helicopter placements and a pad inside
    Level plain;
    Level level;
    std::map<std::string, const Level*> classes;

    PadLevel() {
        padClass.params = {ts::levelIntParam("ObjectType", 227)};
        padClass.bounds = {ts::levelBound("Other", {0, 0, 0}, {9, 9, 9}), ts::levelBound("UseBound", {0, 0, 1}, {1, 2, 1})};
        wholePadClass.params = {ts::levelIntParam("ObjectType", 0x1E3)};
        heliClass.params = {ts::levelTextParam("meshname", ""), at(0, 0, 0)};
        stationClass.objects = {
            ts::levelObject("Helicopter", "props/heli", {ts::levelTextParam("meshname", "first"), at(0, 9, 0)}),
            ts::levelObject("PadIn", "props/pad", {at(2, 0, 0)}),
            ts::levelObject("HELICOPTER", "props/heli", {ts::levelTextParam("meshname", "heli"), at(0, 5, 0)}),
        };
        Level source;
        source.objects = {
            ts::levelObject("Tree", "props/plain"),
            ts::levelObject("Pad_Direct", "props/pad", {at(0, 0, 0)}),
            ts::levelObject("Station", "props/station", {at(100, 0, 0), turned(90)}),
            ts::levelObject("Whole", "props/wholepad"),
            ts::levelObject("Ghost", "props/unknown"),
        };
        level = vorel::assets::parseLevel(ts::levelFile(source));
        classes = {{"props/pad", &padClass}, {"props/wholepad", &wholePadClass}, {"props/heli", &heliClass},
                   {"props/station", &stationClass}, {"props/plain", &plain}};
    }
    std::function<const Level*(const std::string&)> lookup() const {
        return vorel::testsupport::classLookupOf(classes);
    }
};

TEST(FastTravelLoad, PadsDirectAndInsideAStationWithTheLastHelicopter) {
    PadLevel f;
    FastTravelPads pads;
    pads.state = 0x181;
    pads.pendingState = 1;
    pads.load(f.level, f.lookup());
    EXPECT_EQ(pads.state, 0);
    EXPECT_EQ(pads.pendingState, 0);
    ASSERT_EQ(pads.pads.size(), 3u);
    ASSERT_EQ(pads.helicopters.size(), 3u);

    const FastTravelPad& direct = pads.pads[0];
    EXPECT_EQ(direct.name, "pad_direct");
    EXPECT_EQ(direct.owner, "");
    EXPECT_EQ(direct.helicopter, "");
    EXPECT_TRUE(direct.hasZone);
    EXPECT_EQ(direct.zoneCentre, (std::array<float, 3>{0, 0, 1}));  // the first "usebound", any case
    EXPECT_EQ(direct.zoneHalfSize, (std::array<float, 3>{1, 2, 1}));

    const FastTravelPad& inner = pads.pads[1];
    EXPECT_EQ(inner.name, "station.padin");
    EXPECT_EQ(inner.owner, "station");
    EXPECT_EQ(inner.helicopter, "station.helicopter");
    EXPECT_EQ(inner.helicopterMesh, "heli");  // the last Helicopter placement wins
    // The station is turned a quarter: the pad's local (2, 0, 0) lands at (100, 0, -2).
    EXPECT_NEAR(inner.matrix[12], 100.0f, 1e-4);
    EXPECT_NEAR(inner.matrix[14], -2.0f, 1e-4);
    EXPECT_NEAR(inner.helicopterMatrix[13], 5.0f, 1e-4);
    EXPECT_EQ(FastTravelPads::heading(inner.matrix), 65536 / 4);

    EXPECT_EQ(pads.pads[2].name, "whole");  // the low byte of its kind is the pad's
    EXPECT_FALSE(pads.pads[2].hasZone);
    EXPECT_FALSE(pads.helicopters[1].shown);
}

TEST(FastTravelLoad, ZoneTestAlongThePadsAxes) {
    FastTravelPad pad;
    pad.matrix = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 10, 0, 0, 1};  // a quarter turn, at x 10
    pad.zoneCentre = {0, 0, 1};
    pad.zoneHalfSize = {1, 2, 1};
    pad.hasZone = true;
    struct Case {
        std::array<float, 3> point;
        bool inside;
    };
    // Local z is world x: the zone centre sits at world (11, 0, 0).
    const Case cases[] = {{{11, 0, 0}, true}, {{11.9f, 1.9f, 0.9f}, true}, {{12, 0, 0}, false},
                          {{11, 2, 0}, false}, {{11, 0, -1}, false}, {{10, 0, 0}, false}};
    for (const Case& c : cases) EXPECT_EQ(FastTravelPads::inZone(pad, c.point.data()), c.inside) << c.point[0];
    pad.hasZone = false;
    EXPECT_FALSE(FastTravelPads::inZone(pad, cases[0].point.data()));
}

constexpr std::array<AnimationClipInfo, 3> kClips{{{0, 3, 30, false}, {1, 30, 30, true}, {2, 9, 30, false}}};

// A pad at (0, 0, 10) facing +x, zone of half size 1 around it, with or without a helicopter.
FastTravelPads onePad(bool helicopter) {
    FastTravelPads pads;
    FastTravelPad pad;
    pad.name = "station.pad";
    pad.owner = "station";
    pad.matrix = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 10, 1};
    pad.zoneHalfSize = {1, 1, 1};
    pad.hasZone = true;
    if (helicopter) pad.helicopter = "station.helicopter";
    pads.add(pad, {});
    pads.setHelicopterClips(0, kClips);
    return pads;
}

FastTravelInput standAt(std::array<float, 3> position, bool use = false, float dt = 0.1f) {
    FastTravelInput in;
    in.dt = dt;
    in.position = position;
    in.free = true;
    in.usePressed = use;
    return in;
}

TEST(FastTravelUpdate, EntryApproachMapAndExit) {
    FastTravelPads pads = onePad(true);
    PlacedObjectState objects;
    FastTravelPlayer player;
    const std::array<float, 3> start{0, 0, 10.5f};

    EXPECT_EQ(pads.update(objects, standAt({5, 0, 5}, true), player), Events{});  // outside the zone
    FastTravelInput notFree = standAt(start, true);
    notFree.free = false;
    EXPECT_EQ(pads.update(objects, notFree, player), Events{});
    EXPECT_EQ(pads.update(objects, standAt(start, true), player), Events{});
    EXPECT_EQ(pads.pendingState, 0x180);

    // The approach: the first update leaves the player where it is and turns 2048 at most.
    EXPECT_EQ(pads.update(objects, standAt(start), player), (Events{{0, 0}}));
    EXPECT_EQ(pads.state, 0x180);
    EXPECT_TRUE(player.resetRun);
    EXPECT_TRUE(pads.helicopters[0].shown);
    EXPECT_EQ(pads.currentClip(0), FastTravelClip::land);
    EXPECT_TRUE(player.setPosition);
    EXPECT_EQ(player.position, start);
    EXPECT_TRUE(player.setHeading);
    EXPECT_EQ(player.heading, 2048);
    EXPECT_TRUE(player.setTargetHeading);
    EXPECT_EQ(player.targetHeading, 65536 / 4);
    EXPECT_FALSE(pads.mapReady());
    EXPECT_FALSE(pads.requestExit(false));

    FastTravelInput near = standAt(start);
    near.heading = 16000;
    pads.update(objects, near, player);  // progress 0.15: 15% of the way to the pad
    EXPECT_FALSE(player.resetRun);
    EXPECT_NEAR(player.position[2], 10.5f - 0.5f * 0.15f, 1e-5);
    EXPECT_EQ(player.heading, 65536 / 4);  // within one step: reached

    // 1 / 1.5 s of updates in all (0.15 per update of 0.1 s: seven moving updates).
    int updates = 2;
    Events events;
    while (events.empty() && updates < 20) {
        events = pads.update(objects, standAt(start), player);
        ++updates;
    }
    EXPECT_EQ(updates, 9);  // seven moving updates, one that ends the approach, one that enters the map
    EXPECT_EQ(events, (Events{{1, 0}, {2, 0}}));  // the land clip is long over: ready at once
    EXPECT_EQ(pads.state, 0x181);
    EXPECT_TRUE(pads.landed);
    EXPECT_TRUE(pads.mapReady());
    EXPECT_EQ(pads.currentClip(0), FastTravelClip::idle);
    EXPECT_EQ(pads.update(objects, standAt(start), player), Events{});

    EXPECT_TRUE(pads.requestExit(true));
    EXPECT_EQ(pads.update(objects, standAt(start), player), (Events{{4, 0}, {6, 0}}));
    EXPECT_EQ(pads.state, 0);
    EXPECT_EQ(pads.pendingState, 1);  // the finish is reported once more in the next update
    EXPECT_FALSE(pads.requestExit(true));
    // While the helicopter takes off the pad takes no new entry.
    EXPECT_EQ(pads.update(objects, standAt(start, true), player), (Events{{6, 0}}));
    EXPECT_TRUE(pads.pads[0].takingOff);
    EXPECT_EQ(pads.pendingState, 0);
    // The take-off ends (9 frames at 30 per second): hidden, and the pad takes entries again.
    EXPECT_EQ(pads.update(objects, standAt(start), player), Events{});
    EXPECT_EQ(pads.update(objects, standAt(start), player), (Events{{3, 0}}));
    EXPECT_FALSE(pads.helicopters[0].shown);
    EXPECT_EQ(pads.update(objects, standAt(start, true), player), Events{});
    EXPECT_EQ(pads.pendingState, 0x180);
}

TEST(FastTravelUpdate, WithoutAHelicopterTheMapIsReadyOnEntering) {
    FastTravelPads pads = onePad(false);
    PlacedObjectState objects;
    FastTravelPlayer player;
    pads.update(objects, standAt({0, 0, 10}, true), player);
    Events all;
    for (int i = 0; i < 12; ++i) {
        const Events e = pads.update(objects, standAt({0, 0, 10}), player);
        all.insert(all.end(), e.begin(), e.end());
    }
    EXPECT_EQ(all, (Events{{0, 0}, {1, 0}}));
    EXPECT_EQ(pads.state, 0x181);
    EXPECT_TRUE(pads.mapReady());  // nothing would ever land
    EXPECT_TRUE(pads.requestExit(false));
    EXPECT_EQ(pads.update(objects, standAt({0, 0, 10}), player), (Events{{6, 0}}));
    EXPECT_FALSE(pads.helicopters[0].shown);
}

TEST(FastTravelUpdate, ExitDuringTheApproachAndDisabledPads) {
    FastTravelPads pads = onePad(true);
    PlacedObjectState objects;
    FastTravelPlayer player;
    objects.hidden.insert("station");  // the owner disabled: no entry
    pads.update(objects, standAt({0, 0, 10}, true), player);
    EXPECT_EQ(pads.pendingState, 0);
    objects.hidden.clear();
    pads.update(objects, standAt({0, 0, 10}, true), player);
    pads.update(objects, standAt({0, 0, 10}), player);
    ASSERT_EQ(pads.state, 0x180);
    EXPECT_FALSE(pads.requestExit(false));
    EXPECT_TRUE(pads.requestExit(true));
    // Take-off, finish and state 0 in one update; a new entry can start in that same update.
    EXPECT_EQ(pads.update(objects, standAt({0, 0, 10}, true), player), (Events{{4, 0}, {6, 0}}));
    EXPECT_EQ(pads.state, 0);
    EXPECT_EQ(pads.pendingState, 0x180);  // the take-off was not under way when the pads were refreshed
}

// An exit finishes at once and leaves its finish request behind, so the next update reports
// the finish again; an entry in the exit's own update replaces the request instead.
TEST(FastTravelUpdate, AnExitsFinishIsReportedOnceMoreUnlessAnEntryFollows) {
    struct Case {
        const char* what;
        bool helicopter;
        bool approach;  // exit during the approach rather than from the map
        bool useAgain;  // the action button pressed in the exit's update
        std::vector<Events> updates;  // from the exit's update on
    };
    const Case cases[] = {
        {"from the map", true, false, false, {{{4, 0}, {6, 0}}, {{6, 0}}, {}}},
        {"from the map, no helicopter", false, false, false, {{{6, 0}}, {{6, 0}}, {}}},
        {"during the approach", true, true, false, {{{4, 0}, {6, 0}}, {{6, 0}}, {}}},
        {"during the approach, entering again", true, true, true, {{{4, 0}, {6, 0}}, {{0, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FastTravelPads pads = onePad(c.helicopter);
        PlacedObjectState objects;
        FastTravelPlayer player;
        const std::array<float, 3> at{0, 0, 10};
        pads.update(objects, standAt(at, true), player);
        pads.update(objects, standAt(at), player);
        for (int i = 0; i < 12 && !c.approach && pads.state != 0x181; ++i) pads.update(objects, standAt(at), player);
        ASSERT_EQ(pads.state, c.approach ? 0x180 : 0x181);
        ASSERT_TRUE(pads.requestExit(true));
        for (std::size_t u = 0; u < c.updates.size(); ++u) {
            EXPECT_EQ(pads.update(objects, standAt(at, u == 0 && c.useAgain), player), c.updates[u]) << "update " << u;
        }
        EXPECT_EQ(pads.state, c.useAgain ? 0x180 : 0);
        EXPECT_EQ(pads.pendingState, 0);
    }
}

TEST(FastTravelUpdate, ArrivalIdlesThenTakesOffAndFinishes) {
    FastTravelPads pads = onePad(true);
    PlacedObjectState objects;
    FastTravelPlayer player;
    EXPECT_FALSE(pads.arrive(vorel::assets::nameHash("elsewhere")));
    EXPECT_EQ(pads.pendingState, 0);
    EXPECT_TRUE(pads.arrive(vorel::assets::nameHash("STATION")));
    EXPECT_EQ(pads.update(objects, standAt({50, 0, 50}), player), (Events{{5, 0}}));
    EXPECT_TRUE(pads.helicopters[0].shown);
    EXPECT_EQ(pads.currentClip(0), FastTravelClip::idle);
    Events events;
    int updates = 0;
    while (events.empty() && updates < 30) {
        events = pads.update(objects, standAt({50, 0, 50}), player);
        ++updates;
    }
    EXPECT_EQ(events, (Events{{4, 0}}));
    EXPECT_GT(pads.arrivalTime, 1.0f);
    EXPECT_LT(pads.arrivalTime, 1.0f + 0.1f + 1e-4f);
    EXPECT_EQ(pads.update(objects, standAt({50, 0, 50}), player), Events{});
    EXPECT_EQ(pads.update(objects, standAt({50, 0, 50}), player), Events{});
    EXPECT_EQ(pads.update(objects, standAt({50, 0, 50}), player), (Events{{3, 0}}));  // 9 frames later: hidden
    EXPECT_EQ(pads.state, 0x183);
    EXPECT_EQ(pads.update(objects, standAt({50, 0, 50}), player), (Events{{6, 0}}));
    EXPECT_EQ(pads.state, 0);
    EXPECT_TRUE(pads.mapReady());

    FastTravelPads bare = onePad(false);
    EXPECT_FALSE(bare.arrive(vorel::assets::nameHash("station")));  // needs a helicopter
}

TEST(FastTravelUpdate, ClipQueriesAndTheTickClock) {
    FastTravelPads pads = onePad(true);
    EXPECT_EQ(pads.currentClip(0), FastTravelClip::none);
    EXPECT_FALSE(pads.current(0, FastTravelClip::none, false));
    pads.play(0, FastTravelClip::land, 0);
    EXPECT_TRUE(pads.current(0, FastTravelClip::land, false));
    EXPECT_FALSE(pads.current(0, FastTravelClip::land, true));
    EXPECT_FALSE(pads.current(0, FastTravelClip::idle, false));
    PlacedObjectState objects;
    FastTravelPlayer player;
    pads.update(objects, standAt({50, 0, 50}, false, 0.1f), player);
    EXPECT_EQ(pads.clock, 300);
    EXPECT_TRUE(pads.current(0, FastTravelClip::land, true));
    pads.update(objects, standAt({50, 0, 50}, false, std::nanf("")), player);
    EXPECT_EQ(pads.clock, 300);
}

TEST(FastTravelModel, LoadsSkeletonAndThreeClipsAndPoses) {
    ts::ArchiveWriter w;
    w.add("models/heli/heli.bfnskl", ts::skeletonFile({ts::translatedJoint("root", -1, {0, 0, 0}, {0, 0, 0}),
                                                       ts::translatedJoint("rotor", 0, {0, 1, 0}, {0, 1, 0})}));
    const auto clip = ts::animationFile(ts::rootMotionAnimation({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}}, 1));
    w.add("models/heli/land.bfnanm", clip);
    w.add("models/heli/idle.bfnanm", clip);
    w.add("models/heli/takeoff.bfnanm", clip);
    w.add("models/half/half.bfnskl", ts::skeletonFile({ts::translatedJoint("root", -1, {0, 0, 0}, {0, 0, 0})}));
    w.add("models/half/land.bfnanm", clip);
    ts::FixtureArchive fixture(w);

    const std::optional<FastTravelHelicopterModel> model = loadFastTravelHelicopter(fixture.archive(), "Heli");
    ASSERT_TRUE(model);
    EXPECT_EQ(model->model, "models/heli/heli.bfnmdl");
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(model->clips[i].id, i);
        EXPECT_EQ(model->clips[i].framesPerSecond, 30);
    }
    EXPECT_FALSE(loadFastTravelHelicopter(fixture.archive(), "half"));     // clips missing
    EXPECT_FALSE(loadFastTravelHelicopter(fixture.archive(), "nothing"));  // skeleton missing

    FastTravelHelicopter helicopter;
    helicopter.clips = model->clips;
    EXPECT_TRUE(fastTravelHelicopterPose(*model, helicopter, 0).empty());
    helicopter.slots.start(model->clips[2], 0, 0, kWholeClip, 1.0f, 0.0f, 0);
    EXPECT_EQ(fastTravelHelicopterPose(*model, helicopter, 100).size(), 2u);
    EXPECT_EQ(fastTravelHelicopterPose(*model, helicopter, 100000).size(), 2u);  // held at the last frame
    AnimationClipInfo other = model->clips[0];
    other.id = 3;
    helicopter.slots.start(other, 0, 0, kWholeClip, 1.0f, 0.0f, 0);
    EXPECT_TRUE(fastTravelHelicopterPose(*model, helicopter, 100).empty());
}

}  // namespace
