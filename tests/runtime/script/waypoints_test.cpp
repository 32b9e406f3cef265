/*
 * Checks how waypoints are loaded from level objects, switched on, reached and completed. The
 * fixtures build levels in memory, and the loading tests pass them through the file writer and
 * parser so that the loader sees parsed data. Some tests drive a WaypointSet directly. Others go
 * through the script runner, where reaching a waypoint also touches objectives, the tip text,
 * vehicles and script threads. The order is load, then setActive, then updates, and waypoints are
 * looked up by their lower-case names.
 */
#include "runtime/script/waypoints.hpp"

#include "tests/runtime/script/script_fixture.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace {

using namespace vorel;
using namespace vorel::testsupport;
using runtime::Waypoint;
using runtime::WaypointSet;
using runtime::WaypointVehicle;

// Parameters carry the hash of their name, so these numbers have to equal the ones the loader
// looks for.
constexpr std::uint32_t kCompletesOnReach = 0xc93e4625;
constexpr std::uint32_t kHoldVehicle = 0x59521dda;
constexpr std::uint32_t kMarkerFadeTime = 0xd7954f4e;
constexpr std::uint32_t kCompleteTime = 0x190be976;
constexpr std::uint32_t kTriggerScript = 0xd3575d66;
constexpr std::uint32_t kVehicleReference = 0x7629ded9;
constexpr std::uint32_t kVehicleType = 0x5be19715;
// A plain array, because the runner's updateWaypoints takes the player's position as a float
// pointer.
constexpr float kOrigin[3] = {0, 0, 0};

// The type decides where the data sits: 0 keeps float bits in the value and 7 a flag or small
// number, while 1 (text) and 4 (object reference) bring their bytes in a block.
assets::LevelParam hashParam(std::uint32_t hash, std::uint16_t type, std::uint32_t value,
                             std::vector<Bytes> blocks = {}) {
    return assets::LevelParam{hash, 2, type, value, std::move(blocks)};
}
assets::LevelParam hashFloat(std::uint32_t hash, float value) {
    // The bits are kept, not the number: 0.5f is stored as 0x3f000000, where a numeric conversion
    // would store 0.
    return hashParam(hash, 0, std::bit_cast<std::uint32_t>(value));
}

// A waypoint class: a "TriggerBound" box of half sizes (1, 1, 1) at the object's centre, and
// defaults every object may replace.
assets::Level waypointClass(std::uint8_t shape = 3, std::uint8_t enabled = 1) {
    assets::Level cls;
    assets::LevelBound bound;
    bound.name = "TriggerBound";
    bound.extent = {1, 1, 1};
    bound.shape = shape;
    bound.flag = 1;
    // The loader turns this byte into the bound's enabled flag.
    bound.extraByte = enabled;
    cls.bounds.push_back(bound);
    // The values differ from one another (0.5, 2.0, 0.25), so a loader that mixed up two of the
    // times would fail the load test.
    cls.params = {hashParam(kCompletesOnReach, 7, 1), hashFloat(kMarkerFadeTime, 0.5f), hashFloat(kCompleteTime, 2.0f),
                  levelFloatParam("BadgeFadeInTime", 0.25f), hashParam(kHoldVehicle, 7, 0),
                  hashParam(kTriggerScript, 1, 0, {Bytes{'d', 'o', 'n', 'e', 0, 'x'}})};
    return cls;
}

// The two placement parameters come first, so the first extra one is at index 2. The load test
// relies on that when it swaps in a reference block.
assets::LevelObject waypointObject(const std::string& name, std::array<float, 3> at, float yaw,
                                   std::vector<assets::LevelParam> extra = {},
                                   const std::string& cls = "props/map_waypoint") {
    assets::LevelObject o;
    o.className = cls;
    o.name = name;
    o.params = {levelVec3Param("initialposition", at), levelVec3Param("initialorientation", {0, yaw, 0})};
    for (auto& p : extra) o.params.push_back(std::move(p));
    return o;
}

// The vehicle waypoint class also declares the vehicle reference (an object names its own).
assets::Level vehicleWaypointClass() {
    assets::Level cls = waypointClass();
    cls.params.push_back(hashParam(kVehicleReference, 4, 1, {Bytes(8, 0)}));
    cls.params.push_back(hashParam(kVehicleType, 7, 0));
    return cls;
}

// The lookup captures this and hands out pointers to the two class members. The world must
// therefore stay where it was built, and outlive every load that uses its lookup.
struct WaypointWorld {
    assets::Level cls = assets::parseLevel(levelFile(waypointClass()));
    assets::Level vehicleCls = assets::parseLevel(levelFile(vehicleWaypointClass()));
    assets::ClassLookup lookup = [this](const std::string& name) -> const assets::Level* {
        // This exact match has to come first, since the name also begins with the "props/map_"
        // prefix tested next.
        if (name == "props/map_vehiclewaypoint") return &vehicleCls;
        // A search limited to position 0 is a prefix test. Other classes give null, and their
        // objects do not become waypoints.
        return name.rfind("props/map_", 0) == 0 ? &cls : nullptr;
    };
};

WaypointVehicle vehicleAt(const std::string& name, std::array<float, 3> at, std::uint8_t type = 0) {
    WaypointVehicle v;
    v.name = name;
    v.type = type;
    // No rotation, with the position in the last four numbers, so the box stays aligned with the
    // world: 0.5 to each side in x and y, 2 in z.
    v.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, at[0], at[1], at[2], 1};
    v.boxHalfExtents = {0.5f, 0.5f, 2.0f};
    return v;
}

// Two of the four objects become waypoints. Values come from the class unless the object brings
// its own.
TEST(Waypoints, LoadReadsTheClassesParametersAndBound) {
    WaypointWorld w;
    assets::Level level;
    // The object's 3.0 must win over the class default of 2.0, while the other times fall back to
    // the class.
    level.objects = {waypointObject("WP1", {1, 2, 3}, 45, {hashFloat(kCompleteTime, 3.0f)}),
                     waypointObject("Other", {0, 0, 0}, 0, {}, "props/crate"),
                     waypointObject("Car", {0, 0, 0}, 0, {}, "vehicles/car"),
                     waypointObject("VWP", {0, 0, 0}, 0,
                                    {hashParam(kVehicleReference, 4, 1, {Bytes{0, 0, 0, 0, 0, 0, 0, 0}}),
                                     hashParam(kVehicleType, 7, 3)},
                                    "props/map_vehiclewaypoint")};
    const std::uint32_t carHash = assets::nameHash("Car");
    Bytes ref(8, 0);
    // The hash goes into bytes 4 to 7, lowest byte first; bytes 0 to 3 stay zero.
    for (int i = 0; i < 4; ++i) ref[4 + i] = static_cast<std::uint8_t>(carHash >> (8 * i));
    level.objects[3].params[2].blocks = {ref};
    level = assets::parseLevel(levelFile(level));
    WaypointSet set;
    set.load(level, w.lookup);
    ASSERT_EQ(set.waypoints.size(), 2u);
    const Waypoint& wp = set.waypoints[0];
    EXPECT_EQ(wp.name, "wp1");
    EXPECT_EQ(wp.position, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(wp.yaw, 45.0f);
    // The class block holds "done", a zero byte and an "x": the text ends at the zero.
    EXPECT_EQ(wp.triggerScript, "done");
    EXPECT_TRUE(wp.completesOnReach);
    EXPECT_EQ(wp.completeTime, 3.0f);
    EXPECT_EQ(wp.markerFadeTime, 0.5f);
    EXPECT_EQ(wp.badgeFadeInTime, 0.25f);
    EXPECT_TRUE(wp.hasBound);
    EXPECT_TRUE(wp.bound.enabled);
    // No map slot is held until the waypoint is activated.
    EXPECT_EQ(wp.mapSlot, -1);
    const Waypoint& vwp = set.waypoints[1];
    EXPECT_TRUE(vwp.vehicleWaypoint);
    // The reference held only a hash. The name is found again through the level's "Car" object,
    // although that object is no waypoint itself.
    EXPECT_EQ(vwp.vehicle, "car");
    EXPECT_EQ(vwp.vehicleType, 0);  // read only when no vehicle is named

    set.loadCarryItWaypoint(level, w.lookup);  // no such object
    EXPECT_TRUE(set.carryItWaypoint.empty());
    EXPECT_EQ(set.waypoints.size(), 2u);
    assets::Level bits;
    bits.objects = {waypointObject("WaypointForCarryIt", {0, 0, 0}, 0)};
    // The waypoint is added to the set already loaded, and its name gets a "bits." prefix.
    set.loadCarryItWaypoint(bits, w.lookup);
    EXPECT_EQ(set.carryItWaypoint, "bits.waypointforcarryit");
    EXPECT_EQ(set.waypoints.back().name, "bits.waypointforcarryit");
}

TEST(Waypoints, BoundShapesInTheWaypointsTurnedFrame) {
    Waypoint wp;
    wp.hasBound = true;
    // Centre, three half sizes, shape and the enabled flag.
    wp.bound = {{0, 0, 0}, 1, 1, 1, 3, true};
    wp.yaw = 90;
    // The local x axis at yaw 90 is world -z.
    EXPECT_TRUE(WaypointSet::inBound(wp, {0, 0, -0.9f}));
    // A point exactly on the face is outside.
    EXPECT_FALSE(WaypointSet::inBound(wp, {0, 0, -1.0f}));
    struct Case {
        std::uint8_t shape;
        std::array<float, 3> point;
        bool inside;
    };
    // For shape 2, 0.7² + 0.7² = 0.98 is inside and 0.71² + 0.71² = 1.0082 is not. The shape 4
    // point would fail a test over all three squares (1.96), so its height is judged apart from x
    // and z. Shape 5 refuses even its own centre.
    const Case cases[] = {
        {2, {0.7f, 0.7f, 0}, true},  {2, {0.71f, 0.71f, 0}, false}, {4, {0.7f, 0.99f, 0.7f}, true},
        {6, {0, 1.0f, 0}, false},    {5, {0, 0, 0}, false},
    };
    wp.yaw = 0;
    for (const Case& c : cases) {
        wp.bound.shape = c.shape;
        // The cast prints the shape as a number; a std::uint8_t would be streamed as a character.
        EXPECT_EQ(WaypointSet::inBound(wp, c.point), c.inside) << int(c.shape) << " " << c.point[0];
    }
    wp.bound.shape = 3;
    // A disabled bound refuses its centre too.
    wp.bound.enabled = false;
    EXPECT_FALSE(WaypointSet::inBound(wp, {0, 0, 0}));
    wp.bound.enabled = true;
    // A vehicle counts as inside when the nearest point of its box is: its centre is 2.4 away
    // along z, its box reaches 2 toward the bound.
    EXPECT_TRUE(WaypointSet::vehicleInBound(wp, vehicleAt("car", {0, 0, 2.9f})));
    // From 3.1 the box reaches down to z = 1.1, past the half size of 1. From 2.9 it reaches 0.9,
    // which is inside.
    EXPECT_FALSE(WaypointSet::vehicleInBound(wp, vehicleAt("car", {0, 0, 3.1f})));
}

// setActive returns the state after the call, not whether something changed. For an unknown name
// it gives back the state asked for.
TEST(Waypoints, SixteenMapSlotsAndActivation) {
    WaypointSet set;
    for (int i = 0; i < 17; ++i) {
        Waypoint wp;
        wp.name = "w" + std::to_string(i);
        set.waypoints.push_back(wp);
    }
    // Slots are handed out in order of activation, so w0 to w15 take 0 to 15. The seventeenth
    // waypoint is active as well, but without a slot.
    for (int i = 0; i < 17; ++i) EXPECT_TRUE(set.setActive("w" + std::to_string(i), true));
    EXPECT_EQ(set.find("w15")->mapSlot, 15);
    EXPECT_EQ(set.find("w16")->mapSlot, -1);
    EXPECT_FALSE(set.setActive("w3", false));
    // The slot is given up at once, while the marker is still fading out.
    EXPECT_EQ(set.find("w3")->mapSlot, -1);
    EXPECT_TRUE(set.find("w3")->fadingOut);
    // w16 is already active without a slot, so it is switched off and on again to make it ask for
    // one.
    set.setActive("w16", false);
    set.setActive("w16", true);
    EXPECT_EQ(set.find("w16")->mapSlot, 3);  // the freed slot
    EXPECT_TRUE(set.setActive("unknown", true));
    EXPECT_FALSE(set.setActive("unknown", false));
    // find returns a pointer into the set, so this changes the stored waypoint.
    set.find("w0")->completesOnReach = true;
    EXPECT_TRUE(set.setActive("w0", false));  // a script cannot switch it off
}

// Neither vehicle can reach a waypoint meant for someone on foot, but only the second is reported
// as wrong.
TEST(Waypoints, FootWaypointInAVehicle) {
    struct Case {
        const char* vehicle;
        bool wrong;
    };
    const Case cases[] = {{"5-8_vehicle_rc", false}, {"car", true}};
    for (const Case& c : cases) {
        WaypointWorld w;
        assets::Level level;
        level.objects = {waypointObject("WP", {10, 0, 0}, 0)};
        level = assets::parseLevel(levelFile(level));
        WaypointSet set;
        set.load(level, w.lookup);
        set.setActive("wp", true);
        // The vehicle stands right on the waypoint, so only the vehicle rule can keep it from
        // being reached.
        const WaypointVehicle v = vehicleAt(c.vehicle, {10, 0, 0});
        // The report is repeated on each update, not given once.
        for (int i = 0; i < 3; ++i) {
            const auto update = set.update(1.0f / 30, {10, 0, 0}, &v, {});
            EXPECT_EQ(update.wrongVehicle, c.wrong) << c.vehicle << " " << i;
        }
        EXPECT_FALSE(set.find("wp")->reached) << c.vehicle;
        // On foot it is reached.
        set.update(1.0f / 30, {10, 0, 0}, nullptr, {});
        EXPECT_TRUE(set.find("wp")->reached);
        // With no vehicle there is no name to record.
        EXPECT_TRUE(set.find("wp")->reachedBy.empty());
    }
}

TEST(Waypoints, ReachedWaypointCompletesAfterItsFadeAndStartsItsScript) {
    WaypointWorld w;
    assets::Level level = singleScriptLevel({scriptCall("=", {"ran", "1"})});
    level.scripts.push_back(levelScript("done", {scriptCall("=", {"done", "1"})}));
    level.objects = {waypointObject("WP", {0, 0, 0}, 0)};
    level.objects[0].roomName = "Room3";
    ScriptWorld world(level);
    world.runner.waypoints.load(world.level, w.lookup);
    // The objectives and the waypoint set each keep their own active state. Both are switched on
    // here, and completion has to clear both.
    world.runner.objectives.setWaypointActive("wp", true);
    world.runner.waypoints.setActive("wp", true);
    // Well outside the box of half size 1, so the marker can fade in without the waypoint being
    // reached.
    const std::array<float, 3> outside{5, 0, 0};
    // The room is not loaded: nothing moves.
    world.runner.updateWaypoints(0.1f, kOrigin, nullptr);
    EXPECT_EQ(world.runner.waypoints.find("wp")->phase, 0);
    EXPECT_FALSE(world.runner.waypoints.find("wp")->reached);
    world.runner.setRoomLoaded("room3", true);
    world.runner.updateWaypoints(0.1f, outside.data(), nullptr);
    EXPECT_EQ(world.runner.waypoints.find("wp")->phase, 1);  // the marker fades in
    world.runner.updateWaypoints(0.1f, kOrigin, nullptr);
    EXPECT_TRUE(world.runner.waypoints.find("wp")->reached);
    std::vector<std::string> started;
    float seconds = 0;
    for (int i = 0; i < 100 && started.empty(); ++i) {
        // The player has left the bound by now; once reached, the completion runs on regardless.
        // The cap of 100 rounds ends the loop if no script ever starts.
        started = world.runner.updateWaypoints(0.1f, outside.data(), nullptr);
        seconds += 0.1f;
    }
    EXPECT_EQ(started, std::vector<std::string>{"done"});
    EXPECT_NEAR(seconds, 2.1f, 0.15f);  // 0.001 s, then the 2 s completion fade
    EXPECT_FALSE(world.runner.waypoints.active("wp"));
    EXPECT_TRUE(world.runner.objectives.activeWaypoints.empty());
    EXPECT_FALSE(world.runner.variable("done").has_value());  // the thread runs next update
    world.runner.update(0.1f);
    EXPECT_EQ(world.value("done"), 1.0f);
}

// Being reached by a car sends one forced stop, and the end of the hold sends one release.
TEST(Waypoints, HoldingWaypointStopsTheVehicleThatReachedIt) {
    WaypointWorld w;
    // The flag is changed in the parsed class, and this must happen before load reads it.
    for (assets::LevelParam& p : w.vehicleCls.params) {
        if (p.nameHash == kHoldVehicle) p.value = 1;
    }
    assets::Level level = singleScriptLevel({});
    level.objects = {waypointObject("VWP", {0, 0, 0}, 0, {}, "props/map_vehiclewaypoint")};
    level.objects[0].params.push_back(hashParam(kVehicleReference, 4, 1, {Bytes(8, 0)}));
    ScriptWorld world(level);
    auto vehicles = std::make_unique<RecordingVehicles>();
    // The runner takes ownership below, so this raw pointer is the way to inspect the recorded
    // calls. It is valid as long as the runner keeps the set.
    RecordingVehicles* seen = vehicles.get();
    world.runner.setVehicleSet(std::move(vehicles));
    world.runner.waypoints.load(world.level, w.lookup);
    ASSERT_TRUE(world.runner.waypoints.find("vwp")->holdVehicle);
    world.runner.waypoints.setActive("vwp", true);
    const WaypointVehicle car = vehicleAt("car", {0, 0, 0});
    world.runner.updateWaypoints(0.1f, kOrigin, nullptr);  // on foot: a vehicle waypoint waits
    EXPECT_FALSE(world.runner.waypoints.find("vwp")->reached);
    world.runner.updateWaypoints(0.1f, kOrigin, &car);
    ASSERT_EQ(seen->applied.size(), 1u);
    EXPECT_EQ(seen->applied[0].kind, runtime::VehicleNativeKind::SetForcedStop);
    EXPECT_EQ(seen->applied[0].name, "car");
    EXPECT_EQ(seen->applied[0].value, 1.0f);
    EXPECT_EQ(seen->limits, (std::vector<std::pair<std::string, float>>{{"car", 12.0f}}));
    world.runner.updateWaypoints(0.1f, kOrigin, &car);
    EXPECT_TRUE(world.runner.waypoints.vehicleHeld);
    // 40 updates of 0.1 make 4 s, twice the class's completion time of 2 s, so the hold is over by
    // the end.
    for (int i = 0; i < 40; ++i) world.runner.updateWaypoints(0.1f, kOrigin, &car);
    EXPECT_FALSE(world.runner.waypoints.vehicleHeld);
    // Just the stop and the release: nothing is sent again on the updates between them.
    ASSERT_EQ(seen->applied.size(), 2u);
    EXPECT_EQ(seen->applied[1].value, 0.0f);  // released
    EXPECT_EQ(seen->limits.size(), 1u);
}

// The class sets the completes-on-reach flag, so the second call changes neither the waypoint nor
// the objectives' list.
TEST(Waypoints, ScriptsCannotSwitchOffAWaypointThatCompletesOnReach) {
    WaypointWorld w;
    assets::Level level = singleScriptLevel({scriptCall("setactivewaypoint", {"WP", "1"}),
                                             scriptCall("setactivewaypoint", {"wp", "0"})});
    level.objects = {waypointObject("WP", {0, 0, 0}, 0)};
    ScriptWorld world(level);
    world.runner.waypoints.load(world.level, w.lookup);
    // Both calls run inside start; no update is needed.
    world.runner.start("s");
    EXPECT_TRUE(world.runner.waypoints.active("wp"));
    EXPECT_EQ(world.runner.objectives.activeWaypoints, std::vector<std::string>{"wp"});
    EXPECT_EQ(world.runner.waypoints.find("wp")->mapSlot, 0);
}

// The runner turns the wrong-vehicle report of a foot waypoint into a tip on the screen text.
TEST(Waypoints, WrongVehicleShowsTheTip) {
    WaypointWorld w;
    assets::Level level = singleScriptLevel({});
    level.objects = {waypointObject("WP", {0, 0, 0}, 0)};
    ScriptWorld world(level);
    world.runner.waypoints.load(world.level, w.lookup);
    world.runner.waypoints.setActive("wp", true);
    const WaypointVehicle car = vehicleAt("truck", {0, 0, 0});
    world.runner.updateWaypoints(0.1f, kOrigin, &car);
    EXPECT_EQ(world.runner.textState.tip.textKey, 0xa0fc8748u);
    EXPECT_FLOAT_EQ(world.runner.textState.tip.duration, 0.5f);
}

// A foot waypoint matches having no vehicle. A vehicle waypoint compares names if it has one, and
// otherwise types.
TEST(Waypoints, VehicleMatching) {
    Waypoint foot;
    EXPECT_TRUE(WaypointSet::vehicleMatches(foot, nullptr));
    Waypoint named;
    named.vehicleWaypoint = true;
    named.vehicle = "car";
    const WaypointVehicle car = vehicleAt("car", {0, 0, 0}, 2);
    const WaypointVehicle van = vehicleAt("van", {0, 0, 0}, 3);
    EXPECT_FALSE(WaypointSet::vehicleMatches(named, nullptr));
    EXPECT_TRUE(WaypointSet::vehicleMatches(named, &car));
    EXPECT_FALSE(WaypointSet::vehicleMatches(named, &van));
    Waypoint typed;
    typed.vehicleWaypoint = true;
    typed.vehicleType = 3;
    EXPECT_FALSE(WaypointSet::vehicleMatches(typed, &car));
    EXPECT_TRUE(WaypointSet::vehicleMatches(typed, &van));
    // From 1 to 0 over 2 with 0.5 elapsed: 1 - 0.5 / 2 = 0.75.
    runtime::WaypointRamp ramp{1, 0, 2, 0.5f};
    EXPECT_FLOAT_EQ(ramp.value(), 0.75f);
    // A zero duration gives the end value instead of dividing by it.
    ramp.duration = 0;
    EXPECT_EQ(ramp.value(), 0.0f);
}

}  // namespace
