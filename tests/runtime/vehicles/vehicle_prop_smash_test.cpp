/*
 * Checks which props a moving vehicle destroys, and after how many passes. The fixture builds a
 * level, its class parameters and matching collision boxes, `load` turns them into smasher
 * entries, and `smash` tests the vehicle against those entries and returns the props destroyed in
 * that pass. Health lives in the entries, so the result of one `smash` call depends on the calls
 * before it. The last test covers the box and damage arithmetic on its own.
 */
#include "runtime/vehicles/vehicle_prop_smash.hpp"

#include "tests/support/level_writer.hpp"
#include "tests/support/vehicle_fixture.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace vorel::runtime;
using vorel::testsupport::levelFloatParam;
using vorel::testsupport::levelIntParam;

using Matrix = std::array<float, 16>;

// The rotation part is the identity and the translation sits in elements 12 to 14, the layout that
// the matrices in the box test also follow.
Matrix placedAt(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

// A level of props, each of its own class with the parameters given, all at the origin with
// a unit box.
struct PropLevel {
    // Objects and collisions grow together in `add`, so the same index and name refer to the same
    // prop in both lists.
    vorel::assets::Level level;
    vorel::testsupport::VehicleClasses classes;
    std::vector<vorel::assets::ObjectCollision> collisions;

    void add(const std::string& name, const std::string& className, std::vector<vorel::assets::LevelParam> classParams,
             std::vector<vorel::assets::LevelParam> own = {}) {
        vorel::assets::Level cls;
        cls.params = std::move(classParams);
        // A class is registered by the first prop that uses it. Parameters passed with a later
        // prop of the same class are dropped, so that prop inherits the first set.
        if (classes.find(className) == nullptr) classes.addLevel(className, std::move(cls));
        level.objects.push_back(vorel::testsupport::placedVehicle(className, name, std::move(own)));
        vorel::assets::ObjectCollision c;
        c.name = name;
        c.className = className;
        c.enabledByDefault = true;
        c.matrix = placedAt(0, 0, 0);
        c.halfExtent = {0.5f, 0.5f, 0.5f};
        collisions.push_back(c);
    }
};

// With the prop's half extent of 0.5 at the origin, the fine box reaches it up to x = 1.5 and the
// coarse box up to x = 2.5. The tests use 1.2 for a hit and 3.1 for a miss of both.
SmashingVehicle drivingAt(float x, float speed) {
    SmashingVehicle v;
    v.matrix = placedAt(x, 0, 0);
    v.coarseBox = {{0, 0, 0}, {2, 1, 2}};
    v.fineBox = {{0, 0, 0}, {1, 1, 1}};
    v.velocity = {speed, 0, 0};
    v.driving = true;
    return v;
}

TEST(VehiclePropSmash, HealthCountsDownByPasses) {
    PropLevel fixture;
    fixture.add("Wobbly", "koprops/koprop_wobblydestructible", {levelFloatParam("WobbleHealth", 2)},
                {levelFloatParam("WobbleHealth", 250.7f)});
    // Its class is already registered by "Wobbly", so the health of 2 comes from that class level.
    fixture.add("Default", "koprops/koprop_wobblydestructible", {});
    fixture.add("Simple", "koprops/koprop_simpledestructible", {levelIntParam("WobbleHealth", 900)});
    fixture.add("Plain", "props/prop_plain", {});
    VehiclePropSmasher smasher;
    smasher.load(fixture.level, fixture.classes.lookup(), fixture.collisions);
    ASSERT_EQ(smasher.entries.size(), 3u);
    EXPECT_EQ(smasher.propCount(), 3u);
    // The prop's own 250.7 wins over the class value of 2 and loses its fraction. "Simple" starts
    // at 1 although its class gives 900, and "Plain" gets no entry at all.
    EXPECT_EQ(smasher.entries[0].health, 250);
    EXPECT_EQ(smasher.entries[1].health, 2);
    EXPECT_EQ(smasher.entries[2].health, 1);
    const vorel::assets::PlacedObjectState state;
    std::vector<std::vector<std::string>> passes;
    for (int pass = 0; pass < 4; ++pass) {
        std::vector<std::string> names;
        for (const SmashedProp& p : smasher.smash(drivingAt(1.2f, 5), state)) names.push_back(p.name);
        passes.push_back(names);
    }
    // A pass takes 100 health. "Default" falls from 2 to -98 and "Simple" from 1 to -99, both at
    // once, while "Wobbly" goes 250, 150, 50, -50 and breaks in the third pass. The empty last
    // pass shows that a destroyed prop is not reported again.
    EXPECT_EQ(passes[0], (std::vector<std::string>{"Default", "Simple"}));
    EXPECT_TRUE(passes[1].empty());
    EXPECT_EQ(passes[2], (std::vector<std::string>{"Wobbly"}));
    EXPECT_TRUE(passes[3].empty());
}

TEST(VehiclePropSmash, NeverWhenParkedSwitchedOffOrDisabled) {
    PropLevel fixture;
    fixture.add("Box", "koprops/koprop_simpledestructible", {});
    VehiclePropSmasher smasher;
    smasher.load(fixture.level, fixture.classes.lookup(), fixture.collisions);
    vorel::assets::PlacedObjectState state;
    EXPECT_TRUE(smasher.smash(drivingAt(1.2f, 0), state).empty());
    SmashingVehicle parked = drivingAt(1.2f, 5);
    parked.driving = false;
    EXPECT_TRUE(smasher.smash(parked, state).empty());
    EXPECT_TRUE(smasher.smash(drivingAt(3.1f, 5), state).empty());
    // Switches and disabled names are keyed in lower case, although the prop is called "Box".
    state.collisionSwitches["box"] = false;
    EXPECT_TRUE(smasher.smash(drivingAt(1.2f, 5), state).empty());
    state.collisionSwitches.clear();
    state.disabled.insert("box");
    EXPECT_TRUE(smasher.smash(drivingAt(1.2f, 5), state).empty());
    state.disabled.clear();
    // The prop still breaks here, so none of the refused passes above used up its health.
    EXPECT_EQ(smasher.smash(drivingAt(1.2f, 5), state).size(), 1u);
}

TEST(VehiclePropSmash, HitMachinePropsAnswerForThemselves) {
    PropLevel fixture;
    // Kind 67 without "NoPhysics": judged by its hit machine.
    fixture.add("Spent", "props/prop_crate", {levelIntParam("ObjectType", 67), levelIntParam("Destructable", 1),
                                              levelIntParam("Health", 1)});
    fixture.add("Trigger", "props/prop_switch", {levelIntParam("ObjectType", 67), levelIntParam("Destructable", 3)});
    fixture.add("Physical", "props/prop_barrel", {levelIntParam("ObjectType", 67), levelIntParam("NoPhysics", 0)});
    VehiclePropSmasher smasher;
    smasher.load(fixture.level, fixture.classes.lookup(), fixture.collisions);
    ASSERT_EQ(smasher.entries.size(), 3u);
    EXPECT_TRUE(smasher.entries[0].hitMachine);
    EXPECT_FALSE(smasher.entries[2].smashable);  // kept for its destroy effects only
    // `propCount` leaves out the entry that cannot be smashed, so it is one less than the number
    // of entries.
    EXPECT_EQ(smasher.propCount(), 2u);
    // The three props share one place and the vehicle overlaps them all, so the single result
    // comes from the rules of each prop and not from distance.
    const auto smashed = smasher.smash(drivingAt(1.2f, 5), {});
    ASSERT_EQ(smashed.size(), 1u);
    EXPECT_EQ(smashed[0].name, "Spent");
}

TEST(VehiclePropSmash, DestroyDataByLowerCaseName) {
    PropLevel fixture;
    fixture.add("MixedCase_Crate", "koprops/koprop_simpledestructible", {});
    VehiclePropSmasher smasher;
    smasher.load(fixture.level, fixture.classes.lookup(), fixture.collisions);
    ASSERT_TRUE(smasher.destroyData("mixedcase_crate"));
    EXPECT_EQ(smasher.destroyData("mixedcase_crate")->name, "MixedCase_Crate");
    // The key is used as given against lower-cased names; a caller passing the original spelling
    // finds nothing.
    EXPECT_FALSE(smasher.destroyData("MixedCase_Crate"));
    // Script-destroyed entries: only for kinds with destroy effects, never twice, never smashed.
    fixture.add("Statue", "props/prop_statue", {levelIntParam("ObjectType", 85)});
    fixture.add("Rock", "props/prop_rock", {});
    std::vector<vorel::assets::Placement> placements;
    for (std::size_t i = 0; i < fixture.level.objects.size(); ++i) {
        vorel::assets::Placement p;
        p.name = fixture.level.objects[i].name;
        p.objectIndex = i;
        placements.push_back(p);
    }
    // The box returned for each placement is in reach of the vehicle at 1.2, so when `smash` below
    // yields one prop, the statue was left out for being unsmashable. The crate already has an
    // entry and gains no second one, and "Rock" has no object type and gets none.
    smasher.loadScriptDestroyed(fixture.level, fixture.classes.lookup(), placements,
                                [](const vorel::assets::Placement&) { return SmashBox{{0, 0, 0}, {1, 1, 1}}; });
    ASSERT_EQ(smasher.entries.size(), 2u);
    EXPECT_EQ(smasher.entries[1].name, "Statue");
    EXPECT_FALSE(smasher.entries[1].smashable);
    EXPECT_TRUE(smasher.destroyData("statue"));
    EXPECT_EQ(smasher.smash(drivingAt(1.2f, 5), {}).size(), 1u);
    EXPECT_THROW(smasher.load(fixture.level, {}, fixture.collisions), std::bad_function_call);
}

TEST(VehiclePropSmash, BoxRules) {
    // m[0] = m[5] = 1 keeps the half extents even with a flipped z axis.
    Matrix flipped = placedAt(1, 2, 3);
    flipped[10] = -1;
    // The local centre offset is turned along with the box: z becomes 3 + (-1 x 1) = 2.
    SmashBox box = worldSmashBox(flipped, {{0, 0, 1}, {1, 2, 3}});
    EXPECT_EQ(box.centre, (VehicleVec3{1, 2, 2}));
    EXPECT_EQ(box.halfExtents, (VehicleVec3{1, 2, 3}));
    // A quarter turn about y swaps x and z extents.
    const Matrix turned{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    box = worldSmashBox(turned, {{0, 0, 0}, {1, 2, 3}});
    EXPECT_EQ(box.halfExtents, (VehicleVec3{3, 2, 1}));
    // Boxes that just touch count as overlapping: the centres are 2 apart and the half extents add
    // up to 2.
    EXPECT_TRUE(smashBoxesOverlap({{0, 0, 0}, {1, 1, 1}}, {{2, 0, 0}, {1, 1, 1}}));
    EXPECT_FALSE(smashBoxesOverlap({{0, 0, 0}, {1, 1, 1}}, {{2.001f, 0, 0}, {1, 1, 1}}));
    const struct {
        std::int16_t health, after;
        bool destroyed;
    } cases[] = {{250, 150, false}, {101, 1, false}, {100, 0, true}, {2, -98, true}, {-32768, 32668, false}};
    for (const auto& c : cases) {
        const SmashDamage d = applySmashDamage(c.health);
        EXPECT_EQ(d.health, c.after) << c.health;
        EXPECT_EQ(d.destroyed, c.destroyed) << c.health;
    }
}

}  // namespace
