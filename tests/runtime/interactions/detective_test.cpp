// Detective mode: loading spots, reveal spots, reveal props and their footprint trails, the
// roles table, and the per-update rules of trails, reveals and the player's states.
#include "runtime/interactions/detective.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/script/director_camera.hpp"
#include "tests/support/collision_fixture.hpp"
#include "tests/support/level_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/matrix_oracle.hpp"
#include "tests/support/table_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace {

using vorel::assets::Level;
using vorel::assets::LevelObject;
using vorel::assets::LevelParam;
using namespace vorel::runtime;
namespace ts = vorel::testsupport;

LevelParam reference(const std::string& name, const std::string& target) {
    ts::Bytes block(8, 0);
    const std::uint32_t hash = vorel::assets::nameHash(target);
    for (int i = 0; i < 4; ++i) block[4 + i] = static_cast<std::uint8_t>(hash >> (8 * i));
    return ts::levelParam(name, vorel::assets::kParamReference, 0, 2, {block});
}

LevelObject placed(const std::string& className, const std::string& name, std::array<float, 3> at,
                   std::vector<LevelParam> extra = {}) {
    LevelObject o;
    o.className = className;
    o.name = name;
    o.params = {ts::levelVec3Param("initialposition", at)};
    for (LevelParam& p : extra) o.params.push_back(std::move(p));
    return o;
}

Level typed(std::int32_t type, std::vector<LevelParam> more = {}) {
    Level c;
    c.params = {ts::levelIntParam("ObjectType", type)};
    for (LevelParam& p : more) c.params.push_back(std::move(p));
    c.bounds = {ts::levelBound("UseBound", {0, 0, 0}, {1, 2, 1})};
    return c;
}

DetectiveSet loadSet(const Level& level, const std::map<std::string, Level>& classes) {
    DetectiveSet set;
    set.load(level, vorel::testsupport::classLookupOf(classes));
    return set;
}

TEST(DetectiveLoad, RecordsFromTheLevel) {
    std::map<std::string, Level> classes;
    classes["spot"] = typed(182, {ts::levelIntParam("FootprintType", 0), ts::levelTextParam("DetectivePath", "trail")});
    classes["reveal"] = typed(238);
    classes["prop"] = typed(74, {ts::levelIntParam("RevealDelay", 1)});
    classes["other"] = typed(75);
    classes["prop2"] = typed(74, {ts::levelIntParam("RevealDelay", 1)});
    classes["prop"].bounds.clear();
    Level level;
    level.paths = {ts::levelPath("trail", {{0, 0, 0}, {1.5f, 0, 0}, {3, 0, 0}}, false, 1)};
    level.objects = {
        placed("spot", "Spot_A", {0, 0, 0},
               {reference("RevealSwitch", "Reveal_A"), reference("TriggerObject", "Nowhere"),
                ts::levelIntParam("FootprintType", -3)}),
        placed("reveal", "Reveal_A", {5, 0, 0},
               {ts::levelFloatParam("RevealTime", 0.5f), reference("RevealObject", "Chest"),
                reference("FadeObject", "Rubble")}),
        placed("prop", "Chest", {0, 0, 0},
               {ts::levelFloatParam("RevealDelay", 1.9f), ts::levelFloatParam("RevealTime", 0.5f),
                reference("RevealObject", "CHEST"), ts::levelIntParam("ATTR_SFXObjectSpawn", 70000)}),
        placed("prop2", "Chest2", {0, 0, 0}, {ts::levelIntParam("RevealDelay", 2)}),
        placed("other", "Rubble", {0, 0, 0}),
        placed("missing", "Stray", {0, 0, 0}),
    };
    // Objects may replace the class's values only where the class allows it (flag 2, the
    // writer's default), so the class declares every parameter the objects set.
    classes["spot"].params.push_back(ts::levelIntParam("RevealSwitch", 0));
    classes["spot"].params.push_back(ts::levelIntParam("TriggerObject", 0));
    classes["reveal"].params.push_back(ts::levelFloatParam("RevealTime", 0));
    classes["reveal"].params.push_back(ts::levelIntParam("RevealObject", 0));
    classes["reveal"].params.push_back(ts::levelIntParam("FadeObject", 0));
    classes["prop"].params.push_back(ts::levelFloatParam("RevealTime", 0));
    classes["prop"].params.push_back(ts::levelIntParam("RevealObject", 0));
    classes["prop"].params.push_back(ts::levelIntParam("ATTR_SFXObjectSpawn", 0));

    const DetectiveSet set = loadSet(level, classes);
    ASSERT_EQ(set.spots.size(), 1u);
    const DetectiveSpot& spot = set.spots[0];
    EXPECT_EQ(spot.name, "spot_a");
    EXPECT_EQ(spot.objectIndex, 0u);
    EXPECT_EQ(spot.revealSwitch, "reveal_a");
    EXPECT_EQ(spot.triggerObject, "");  // names no object of the level
    EXPECT_EQ(spot.footprintType, 0);   // -3 taken as 0
    EXPECT_TRUE(spot.useBound.valid);
    EXPECT_EQ(spot.useBound.halfSize, (std::array<float, 3>{1, 2, 1}));
    EXPECT_FALSE(spot.questionBound.valid);
    EXPECT_EQ(spot.footprints.size(), 5u);  // a trail of length 3.0
    for (const auto& f : spot.footprints) {
        EXPECT_EQ(f.slot, -1);
        EXPECT_EQ(f.alpha, 0);
    }
    ASSERT_EQ(set.revealSpots.size(), 1u);
    EXPECT_EQ(set.revealSpots[0].revealTime, 0.5f);
    EXPECT_EQ(set.revealSpots[0].revealObject, "chest");
    EXPECT_EQ(set.revealSpots[0].fadeObject, "rubble");
    EXPECT_EQ(set.revealSpots[0].objectIndex, 1u);
    ASSERT_EQ(set.revealProps.size(), 2u);
    EXPECT_EQ(set.revealProps[0].revealDelay, 30);  // 1.9 truncated, times 30
    EXPECT_EQ(set.revealProps[0].revealTime, 15);
    EXPECT_EQ(set.revealProps[0].revealObject, "chest");
    EXPECT_EQ(set.revealProps[0].spawnSound, 70000 & 0xFFFF);
    EXPECT_EQ(set.revealProps[1].revealDelay, 60);
    EXPECT_EQ(set.revealProps[1].revealTime, 15);  // absent: 15 updates
    EXPECT_EQ(set.footprintSlots.size(), 32u);
}

TEST(DetectiveFootprints, CountSideOffsetsAndSaturation) {
    struct Case {
        float length;
        std::size_t count;
    };
    for (const Case& c : {Case{3.0f, 5}, Case{3.1f, 6}, Case{0.0f, 0}}) {
        const auto path = ts::levelPath("p", {{0, 0, 0}, {c.length, 0, 0}}, false, 1);
        const float origin[3] = {0, 0, 0};
        EXPECT_EQ(detectiveFootprints(path, origin).size(), c.count) << c.length;
    }
    // Along +x the tangent is (1, 0, 0) and the side vector (0, 0, 1): footprint 0 lies at the
    // start moved by -0.45 along z, footprint 1 by +0.45, in quarter units from the origin.
    const auto path = ts::levelPath("p", {{10, 1, 0}, {13, 1, 0}}, false, 1);
    const float origin[3] = {0, 0, 0};
    const auto prints = detectiveFootprints(path, origin);
    ASSERT_EQ(prints.size(), 5u);
    EXPECT_EQ(prints[0].offset, (std::array<std::int16_t, 3>{40, 4, static_cast<std::int16_t>(-1)}));  // -0.45 * 4 = -1.8
    EXPECT_EQ(prints[1].offset[2], 1);  // +1.8 truncated
    EXPECT_GT(prints[1].offset[0], 40);
    EXPECT_LT(prints[1].offset[0], 52);
    // The side vector keeps the tangent's y: a climbing trail shifts its footprints up and down.
    const auto climb = ts::levelPath("p", {{0, 0, 0}, {0, 3, 4}}, false, 1);
    const auto climbing = detectiveFootprints(climb, origin);
    ASSERT_EQ(climbing.size(), 9u);  // length 5
    // Tangent (0, 0.6, 0.8), side (0.8, 0.6, 0): -0.45 times it is (-0.36, -0.27, 0), times 4.
    EXPECT_EQ(climbing[0].offset, (std::array<std::int16_t, 3>{-1, -1, 0}));
    // Far from the origin the offsets saturate instead of wrapping round.
    const auto far = ts::levelPath("p", {{9000, 0, 0}, {9003, 0, 0}}, false, 1);
    const float farOrigin[3] = {0, 0, 18000};
    for (const auto& f : detectiveFootprints(far, farOrigin)) {
        EXPECT_EQ(f.offset[0], 32767);
        EXPECT_EQ(f.offset[2], -32768);
    }
    // Orientation bytes of a unit rotation: 127 for w; rotations that are not unit saturate.
    auto turned = ts::levelPath("p", {{0, 0, 0}, {3, 0, 0}}, false, 1);
    turned.rotations = {{0, 0, 0, 1}, {0, 0, 0, 1}};
    EXPECT_EQ(detectiveFootprints(turned, origin)[0].orientation, (std::array<signed char, 4>{0, 0, 0, 127}));
    turned.rotations = {{0, 0, -3, 2}, {0, 0, -3, 2}};
    EXPECT_EQ(detectiveFootprints(turned, origin)[0].orientation, (std::array<signed char, 4>{0, 0, -128, 127}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    turned.rotations = {{nan, 0, 0, 1}, {nan, 0, 0, 1}};
    EXPECT_EQ(detectiveFootprints(turned, origin)[0].orientation[0], 0);
}

TEST(DetectiveRoles, RowsFromTheAnimationTable) {
    ts::TableSheetSpec filler;
    filler.types = {1};
    filler.rows = {{0}};
    ts::TableSheetSpec rows;
    rows.types = std::vector<std::uint8_t>(8, 1);
    rows.rows = {{0, 10, 0, 0, 0, 0, 0, 625}, {0, 11, 0, 0, 0, 0, 0, 300}, {0, 11, 0, 0, 0, 0, 0, 301},
                 {0, 12, 0, 0, 0, 0, 0, 65535}};
    const DetectiveRoles roles(vorel::assets::parseTable(ts::writeTable(std::vector<ts::TableSheetSpec>{filler, filler, rows})));
    EXPECT_EQ(roles.clip(10), 10);   // 625: no replacement
    EXPECT_EQ(roles.clip(11), 300);  // the first row decides
    EXPECT_EQ(roles.clip(12), -1);   // low 16 bits, sign-extended
    EXPECT_EQ(roles.clip(99), 99);
    EXPECT_EQ(roles.clips(), (std::vector<int>{300, 301, -1}));
    const DetectiveRoles none(vorel::assets::parseTable(ts::writeTable(std::vector<ts::TableSheetSpec>{filler})));
    EXPECT_EQ(none.clip(11), 11);
    EXPECT_TRUE(none.clips().empty());
}

TEST(DetectiveFootprints, MatrixIsTheTextbookRotationTransposed) {
    const double angle = 0.7;
    const std::array<double, 3> axis{0.48, 0.6, 0.64};  // unit
    const std::array<signed char, 4> packed{
        static_cast<signed char>(std::trunc(axis[0] * std::sin(angle / 2) * 127)),
        static_cast<signed char>(std::trunc(axis[1] * std::sin(angle / 2) * 127)),
        static_cast<signed char>(std::trunc(axis[2] * std::sin(angle / 2) * 127)),
        static_cast<signed char>(std::trunc(std::cos(angle / 2) * 127))};
    const float position[3] = {1, 2, 3};
    const auto m = detectiveFootprintMatrix(packed, position);
    // The textbook matrix of the quaternion, as rows, from q v q* worked out per basis vector.
    const double x = packed[0] / 127.0, y = packed[1] / 127.0, z = packed[2] / 127.0, w = packed[3] / 127.0;
    const auto rotate = [&](std::array<double, 3> v) {
        // t = 2 q.xyz x v; v' = v + w t + q.xyz x t
        const std::array<double, 3> t{2 * (y * v[2] - z * v[1]), 2 * (z * v[0] - x * v[2]), 2 * (x * v[1] - y * v[0])};
        return std::array<double, 3>{v[0] + w * t[0] + (y * t[2] - z * t[1]), v[1] + w * t[1] + (z * t[0] - x * t[2]),
                                     v[2] + w * t[2] + (x * t[1] - y * t[0])};
    };
    ts::Rows3 textbook{};
    for (int c = 0; c < 3; ++c) {
        std::array<double, 3> e{};
        e[c] = 1;
        const auto col = rotate(e);
        for (int r = 0; r < 3; ++r) textbook[r][c] = col[r];
    }
    // Column-major element (row r, column c) is m[c * 4 + r]; transposed, it holds textbook[c][r].
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[c * 4 + r], textbook[c][r], 1e-5) << r << c;
    EXPECT_EQ(m[12], 1);
    EXPECT_EQ(m[13], 2);
    EXPECT_EQ(m[14], 3);
    EXPECT_EQ(m[15], 1);
    EXPECT_EQ(m[3] + m[7] + m[11], 0);
}

TEST(DetectiveFootprints, GroundProbeSkipsExcludedCategoriesAndSurfaces) {
    CollisionWorld world;
    const auto floorAt = [&](float y, std::uint32_t layer, std::uint8_t surface) {
        CollisionWorld::Entry e;
        e.item = ts::collisionItem(ts::quad({-2, y, -2}, {-2, y, 2}, {2, y, 2}, {2, y, -2}, surface));
        e.layer = layer;
        e.defaultEnabled = true;
        e.enabled = true;
        world.entries.push_back(e);
    };
    floorAt(0.2f, 0x10, 0);  // a category the probe excludes
    floorAt(0.1f, 1, 4);     // a surface kind it skips
    floorAt(-0.5f, 1, 0);
    floorAt(-3.0f, 1, 0);    // out of reach
    const float p[3] = {0, 0, 0};
    const auto height = footprintGroundHeight(world, p);
    ASSERT_TRUE(height.has_value());
    EXPECT_FLOAT_EQ(*height, -0.5f);
    const float high[3] = {0, 5, 0};
    EXPECT_FALSE(footprintGroundHeight(world, high).has_value());
}

// ---------------------------------------------------------------------------------------
// Trails, reveals and the player's states

DetectiveSpot trailSpot(std::uint64_t index, int prints) {
    DetectiveSpot s;
    s.name = "spot";
    s.objectIndex = index;
    s.useBound = {{0, 0, 0}, {1, 1, 1}, true};
    s.revealSwitch = "reveal";
    for (int i = 0; i < prints; ++i) {
        DetectiveFootprint f;
        f.offset = {0, 0, static_cast<std::int16_t>(8 * (i + 1))};  // every 2 units along +z
        s.footprints.push_back(f);
    }
    return s;
}

RevealSpot revealAt(std::uint64_t index, std::array<float, 3> at) {
    RevealSpot r;
    r.name = "reveal";
    r.objectIndex = index;
    r.position = at;
    r.useBound = {{0, 0, 0}, {1, 1, 1}, true};
    r.revealObject = "treasure";
    r.fadeObject = "rubble";
    r.triggerObject = "door";
    r.revealTime = 0.5f;
    return r;
}

int count(const std::vector<DetectiveAction>& actions, std::int32_t kind, const std::string& name = "*") {
    int n = 0;
    for (const auto& a : actions) n += a.kind == kind && (name == "*" || a.name == name);
    return n;
}

TEST(DetectiveUpdate, EnterScanLightFadeAndSolve) {
    DetectiveSet set;
    set.spots = {trailSpot(0, 3)};
    set.revealSpots = {revealAt(1, {0, 0, 30})};
    vorel::assets::PlacedObjectState objects;
    DetectiveInput in;
    in.useHeld = true;
    set.update(objects, in);
    EXPECT_EQ(set.playerState, DetectivePlayerState::Entering);
    EXPECT_EQ(set.playerClip(), 275);
    EXPECT_TRUE(set.inDetectiveMode);
    EXPECT_EQ(set.spots[0].state, 0);
    in.useHeld = false;
    set.update(objects, in);  // the spot starts and scans in the same update: footprint 0 is 2 ahead
    EXPECT_EQ(set.spots[0].state, 1);
    EXPECT_EQ(set.spots[0].footprints[0].alpha, 247);
    EXPECT_EQ(set.spots[0].footprints[0].slot, 0);
    EXPECT_EQ(set.spots[0].footprints[1].slot, -1);  // 4 units away: not lit

    // Turning away: 239, 231 ... 7 on the next 30 updates, dark and freed on the 31st; the
    // footprint 2 units behind keeps the trail alive.
    in.facing = {0, 0, -1};
    for (int u = 1; u <= 30; ++u) {
        set.update(objects, in);
        ASSERT_EQ(set.spots[0].footprints[0].alpha, 247 - 8 * u) << u;
    }
    set.update(objects, in);
    EXPECT_EQ(set.spots[0].footprints[0].alpha, 0);
    EXPECT_EQ(set.spots[0].footprints[0].slot, -1);
    EXPECT_FALSE(set.footprintSlots[0]);
    EXPECT_EQ(set.spots[0].state, 1);

    // Reaching the reveal spot while facing it: solved next update with sound 750 at the origin,
    // player state 2 (clip 276) and that update's player step skipped.
    in.facing = {0, 0, 1};
    in.position = {0, 0, 28};
    set.update(objects, in);
    EXPECT_EQ(set.spots[0].requestedState, 2);
    in.useHeld = true;  // would start the reveal spot were the player step not skipped
    auto actions = set.update(objects, in);
    in.useHeld = false;
    EXPECT_EQ(set.spots[0].state, 2);
    ASSERT_GE(actions.size(), 1u);
    EXPECT_EQ(actions[0].kind, DetectiveAction::Sound);
    EXPECT_EQ(actions[0].sound, 750);
    EXPECT_EQ(actions[0].position, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(count(actions, DetectiveAction::Show, "reveal"), 1);
    EXPECT_EQ(set.playerState, DetectivePlayerState::Leaving);
    EXPECT_EQ(set.playerClip(), 276);
    EXPECT_FALSE(set.inDetectiveMode);
    EXPECT_EQ(set.stateTimer, 0u);
    for (int u = 1; u < 19; ++u) set.update(objects, in);
    EXPECT_EQ(set.playerState, DetectivePlayerState::Leaving);
    actions = set.update(objects, in);
    EXPECT_EQ(set.playerState, DetectivePlayerState::Idle);
    // Solved and unlit: the reveal spot is shown and the spot hidden, every update.
    EXPECT_EQ(count(actions, DetectiveAction::Show, "reveal"), 1);
    EXPECT_EQ(count(actions, DetectiveAction::Hide, "spot"), 1);
    EXPECT_FALSE(set.spots[0].available);
    EXPECT_EQ(count(set.update(objects, in), DetectiveAction::Hide, "spot"), 1);
    // The spot's "TriggerObject" is activated by nothing.
    EXPECT_EQ(count(actions, DetectiveAction::Activate), 0);
}

TEST(DetectiveUpdate, WalkingAwayAndDisabledSpots) {
    DetectiveSet set;
    set.spots = {trailSpot(0, 1)};
    vorel::assets::PlacedObjectState objects;
    DetectiveInput in;
    in.useHeld = true;
    set.update(objects, in);
    in.useHeld = false;
    in.position = {0, 0, 11};  // 9 units beyond the only footprint
    set.update(objects, in);
    EXPECT_EQ(set.spots[0].requestedState, 0);
    set.update(objects, in);
    EXPECT_EQ(set.spots[0].state, 0);
    EXPECT_EQ(set.playerState, DetectivePlayerState::Leaving);

    // A disabled spot neither starts nor fades its footprints.
    DetectiveSet off;
    off.spots = {trailSpot(0, 1)};
    off.spots[0].footprints[0].slot = 3;
    off.spots[0].footprints[0].alpha = 200;
    objects.hidden.insert("spot");
    in.position = {0, 0, 0};
    in.useHeld = true;
    off.update(objects, in);
    EXPECT_EQ(off.playerState, DetectivePlayerState::Idle);
    EXPECT_EQ(off.spots[0].footprints[0].alpha, 200);

    // Overlapping bounds: the smaller object index wins, whatever the list order.
    DetectiveSet two;
    two.spots = {trailSpot(5, 1)};
    two.revealSpots = {revealAt(2, {0, 0, 0})};
    vorel::assets::PlacedObjectState none;
    two.update(none, in);
    EXPECT_EQ(two.playerState, DetectivePlayerState::Revealing);
    EXPECT_EQ(two.playerClip(), 277);
    EXPECT_EQ(two.revealSpotIndex, 0);
}

TEST(DetectiveUpdate, SixteenSlotsPerType) {
    DetectiveSet set;
    for (int type : {0, 1, 2}) {
        DetectiveSpot s = trailSpot(0, 20);
        s.footprintType = type;
        set.spots.push_back(s);
    }
    set.spots[2].footprintType = std::numeric_limits<std::int32_t>::max();
    for (DetectiveSpot& s : set.spots)
        for (std::size_t i = 0; i < s.footprints.size(); ++i) set.revealFootprint(s, i);
    for (int t = 0; t < 2; ++t) {
        for (int i = 0; i < 16; ++i) EXPECT_EQ(set.spots[t].footprints[i].slot, 16 * t + i);
        for (int i = 16; i < 20; ++i) EXPECT_EQ(set.spots[t].footprints[i].slot, -1);
    }
    for (const auto& f : set.spots[2].footprints) EXPECT_EQ(f.slot, -1);  // no slots, no overflow
}

TEST(DetectiveUpdate, RevealSpotTimeline) {
    DetectiveSet set;
    set.revealSpots = {revealAt(0, {0, 0, 0})};
    vorel::assets::PlacedObjectState objects;
    DetectiveInput in;
    in.useHeld = true;
    set.update(objects, in);  // the press
    in.useHeld = false;
    EXPECT_EQ(set.playerState, DetectivePlayerState::Revealing);
    for (int u = 1; u < 43; ++u) {
        set.update(objects, in);
        ASSERT_EQ(set.revealSpots[0].requestedState, 0) << u;
    }
    set.update(objects, in);  // the 43rd update after the press
    EXPECT_EQ(set.revealSpots[0].requestedState, 1);
    auto actions = set.update(objects, in);
    EXPECT_EQ(set.revealSpots[0].state, 1);
    EXPECT_EQ(count(actions, DetectiveAction::Hide, "rubble"), 1);
    EXPECT_EQ(count(actions, DetectiveAction::Show, "treasure"), 1);
    int updates = 0;
    do {
        actions = set.update(objects, in);
        ++updates;
    } while (set.revealSpots[0].state == 1 && updates < 100);
    // 0.5 s counted down by 1/30 in float leaves a sliver after 15 steps: one more step, then
    // the update that ends the reveal.
    EXPECT_EQ(updates, 17);
    EXPECT_EQ(count(actions, DetectiveAction::Hide, "reveal"), 1);
    EXPECT_EQ(count(actions, DetectiveAction::Activate, "treasure"), 1);
    EXPECT_EQ(count(actions, DetectiveAction::Activate, "door"), 1);
    EXPECT_TRUE(set.update(objects, in).empty());  // each activation happens once
}

TEST(DetectiveUpdate, RevealPropTimeline) {
    DetectiveSet set;
    RevealProp prop;
    prop.name = "chest";
    prop.revealObject = "chest_model";
    prop.triggerObject = "gate";
    prop.revealDelay = 30;
    prop.revealTime = 15;
    prop.spawnSound = 11;
    prop.doneSound = 12;
    set.revealProps = {prop};
    vorel::assets::PlacedObjectState objects;
    objects.hidden.insert("chest");  // disabled props still run
    DetectiveInput in;
    std::map<int, std::vector<DetectiveAction>> byUpdate;
    set.update(objects, in);  // update M
    set.triggerMessage("chest");
    for (int u = 1; u <= 70; ++u) {
        if (u == 5) set.triggerMessage("chest");  // ignored while delaying
        auto actions = set.update(objects, in);
        if (!actions.empty()) byUpdate[u] = actions;
        if (u == 1) {
            EXPECT_EQ(set.revealProps[0].state, 1);
        }
    }
    ASSERT_TRUE(byUpdate.count(31));
    EXPECT_EQ(byUpdate[31].size(), 2u);
    EXPECT_EQ(byUpdate[31][0].kind, DetectiveAction::Show);
    EXPECT_EQ(byUpdate[31][1].sound, 11);
    EXPECT_EQ(byUpdate[31][1].name, "chest_model");
    ASSERT_TRUE(byUpdate.count(46));
    EXPECT_EQ(byUpdate[46][0].sound, 12);
    EXPECT_EQ(count(byUpdate[46], DetectiveAction::Activate, "gate"), 1);
    // Type 0 then passes three phases of 5 updates and activates the trigger once more.
    ASSERT_EQ(byUpdate.size(), 3u);
    EXPECT_TRUE(byUpdate.count(61));
    EXPECT_EQ(count(byUpdate[61], DetectiveAction::Activate, "gate"), 1);
    EXPECT_EQ(set.revealProps[0].phase, 6);
}

}  // namespace
