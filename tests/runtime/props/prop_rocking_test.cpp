// Rocking props, mesh bouncers, prop children and nested props: props that move in place or
// bring pieces of their own class level.
#include "runtime/props/mesh_bouncer.hpp"
#include "runtime/props/prop_rocking.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/level_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/matrix_oracle.hpp"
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

constexpr double kDegree = 3.14159265358979323846 / 180;

// The block is eight bytes: a zero word, then the target's name hash at byte 4. A hash of 0 stands
// for a reference to nothing.
LevelParam reference(const std::string& name, std::uint32_t hash) {
    ts::Bytes b;
    ts::putU32(b, 0);
    ts::putU32(b, hash);
    return ts::levelParam(name, vorel::assets::kParamReference, 1, 2, {b});
}

// Takes the parameters by value, so the kind can be appended without changing the caller's list.
Level classOf(std::int32_t kind, std::vector<LevelParam> params) {
    Level c;
    c.params = std::move(params);
    c.params.push_back(ts::levelIntParam("ObjectType", kind));
    return ts::writtenLevel(c);
}

// Element (r, c) sits at 4·c + r in the flat matrix, so row 0, column 2 is m[8]. Only the 3×3 part
// is compared; callers check the translation themselves.
void expectRotation(const std::array<float, 16>& m, const ts::Rows3& expected, const std::string& what) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[4 * c + r], expected[r][c], 2e-6) << what << " [" << r << "][" << c << "]";
}

TEST(PropRocking, WhichPropsGetARecord) {
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        std::int32_t kind;
        LevelParam param;
        bool record;
    };
    // One parameter per row shows what is enough for a record. The kind is matched on its low
    // byte: 0x143 ends in 0x43, which is 67. Navnode counts by being present, while Rocking must
    // differ from zero, which NaN does.
    const Case cases[] = {
        {"only a wave period", 67, ts::levelIntParam("WaveBob1", 4), false},
        {"not kind 67", 64, ts::levelIntParam("Rocking", 1), false},
        {"kind in the low byte", 0x143, ts::levelIntParam("Rocking", 1), true},
        {"Destructable", 67, ts::levelIntParam("Destructable", 1), true},
        {"ControlObject", 67, reference("ControlObject", 77), true},
        {"a reference to nothing", 67, reference("TriggerObject", 0), false},
        {"TriggerObject", 67, reference("TriggerObject", 5), true},
        {"Navnode, even 0", 67, ts::levelIntParam("Navnode", 0), true},
        {"ATTR_SFX", 67, ts::levelIntParam("ATTR_SFX", 9), true},
        {"ATTR_SFX_DESTROYED", 67, ts::levelIntParam("ATTR_SFX_DESTROYED", 9), true},
        {"Rotating", 67, ts::levelFloatParam("Rotating", 0.5f), true},
        {"Rocking as a float", 67, ts::levelFloatParam("Rocking", 0.5f), true},
        {"Rocking NaN", 67, ts::levelFloatParam("Rocking", nan), true},
        {"FaceTargetSpeed", 67, ts::levelFloatParam("FaceTargetSpeed", 2), true},
        {"Rocking 0", 67, ts::levelIntParam("Rocking", 0), false},
    };
    for (const Case& c : cases) {
        const Level classLevel = classOf(c.kind, {c.param});
        // The object carries no parameters of its own, so the outcome rests on the class values
        // alone.
        const LevelObject o = ts::levelObject("Boat", "props/boat", {});
        EXPECT_EQ(kindPropHasRecord(o, classLevel), c.record) << c.what;
    }
    // "Rocking" 2 makes a record that does not rock (bit 0 is clear).
    PropRocking r;
    ASSERT_TRUE(propRockingOf(ts::levelObject("Boat", "p", {}), classOf(67, {ts::levelIntParam("Rocking", 2)}), r));
    EXPECT_EQ(r.name, "boat");
    EXPECT_FALSE(r.rocking);
    // Without wave parameters the periods fall back to 60 and 90 ticks.
    EXPECT_EQ(r.period1, 60u);
    EXPECT_EQ(r.period2, 90u);
    // The same record is filled again, so values from the call before must be overwritten. Periods
    // are whole units of 30 ticks: 4.7 is cut to 4 and gives 120, and 1 gives 30. The offset is
    // taken in ticks, unscaled.
    ASSERT_TRUE(propRockingOf(ts::levelObject("Raft", "p", {}),
                              classOf(67, {ts::levelIntParam("Rocking", 1), ts::levelFloatParam("WaveBob1", 4.7f),
                                           ts::levelIntParam("WaveBob2", 1), ts::levelIntParam("WaveBobOffset", 7)}),
                              r));
    EXPECT_TRUE(r.rocking);
    EXPECT_EQ(r.period1, 120u);
    EXPECT_EQ(r.period2, 30u);
    EXPECT_EQ(r.offset, 7u);
    PropRocking untouched;
    untouched.name = "kept";
    // A prop that earns no record leaves the output argument as it was, so the caller's old
    // contents survive a false return.
    EXPECT_FALSE(propRockingOf(ts::levelObject("Rock", "p", {}), classOf(67, {}), untouched));
    EXPECT_EQ(untouched.name, "kept");
}

TEST(PropRocking, TiltOnTwoWavesOverTheStartPose) {
    struct Case {
        const char* what;
        std::uint32_t tick, period1, period2, offset;
        double xDegrees, zDegrees;
    };
    // The x tilt follows 2.5° · cos over the second period and the z tilt 2° · sin over the first.
    // At tick 15 that is cos(360° · 15/90) = 0.5, giving 1.25°, and sin(360° · 15/60) = 1, giving
    // 2°. The sum of tick and offset wraps at 32 bits: 0xFFFFFFFF + 16 is 15 again. A zero period
    // must not be divided by; its phase stays 0, so the cosine holds 1 and the sine 0.
    const Case cases[] = {
        {"tick 0", 0, 60, 90, 0, 2.5, 0},
        {"tick 15", 15, 60, 90, 0, 1.25, 2},
        {"offset adds to the tick", 0, 60, 90, 15, 1.25, 2},
        {"the tick wraps with the offset", 0xFFFFFFFFu, 60, 90, 16, 1.25, 2},
        {"no first period: no z tilt", 15, 0, 90, 0, 1.25, 0},
        {"no second period: full x tilt", 15, 60, 0, 0, 2.5, 2},
    };
    for (const Case& c : cases) {
        PropRocking r;
        r.period1 = c.period1;
        r.period2 = c.period2;
        r.offset = c.offset;
        // A start position other than the origin shows that the tilt leaves the translation alone.
        r.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
        const std::array<float, 16> m = rockingMatrix(r, c.tick);
        expectRotation(m, ts::eulerRotation(c.xDegrees * kDegree, 0, c.zDegrees * kDegree), c.what);
        EXPECT_EQ(m[12], 4);
        EXPECT_EQ(m[14], 6);
        EXPECT_EQ(m[15], 1);
    }
    // The tilt turns the prop in its own frame: start pose (turned 90° about y) after the tilt.
    PropRocking turned;
    // The start turn is given through the angles, in radians; the test puts no such rotation into
    // the matrix.
    turned.angles = {0, static_cast<float>(90 * kDegree), 0};
    turned.matrix[15] = 1;
    // Tick 15 with the default periods gives the same 1.25° and 2° as in the table. The start
    // rotation stands on the left; with the factors swapped the prop would tilt about the world
    // axes instead.
    expectRotation(rockingMatrix(turned, 15),
                   ts::product(ts::eulerRotation(0, 90 * kDegree, 0), ts::eulerRotation(1.25 * kDegree, 0, 2 * kDegree)),
                   "start pose · tilt");
}

TEST(PropRocking, LoadAndSwitch) {
    const std::map<std::string, Level> classes{{"props/boat", classOf(67, {ts::levelIntParam("Rocking", 1)})},
                                               {"props/rock", classOf(67, {})}};
    Level level;
    // Three ways through loading: Boat earns a record, Rock has a class without a reason for one,
    // and Ghost names a class the lookup does not hold. The last two are passed over without an
    // error.
    level.objects = {ts::levelObject("Boat", "props/boat",
                                     {ts::levelVec3Param("initialposition", {1, 2, 3}),
                                      ts::levelVec3Param("initialorientation", {0, 30, 0})}),
                     ts::levelObject("Rock", "props/rock", {}), ts::levelObject("Ghost", "props/ghost", {})};
    PropRockingSet set;
    set.load(ts::writtenLevel(level), ts::classLookupOf(classes));
    ASSERT_EQ(set.records.size(), 1u);
    const PropRocking& boat = set.records[0];
    EXPECT_EQ(boat.matrix[12], 1);
    // The level stores the orientation in degrees; the record keeps radians.
    EXPECT_NEAR(boat.angles[1], 30 * kDegree, 1e-6);
    struct Case {
        float value;
        bool on;
    };
    // The value is cut to an integer and bit 0 decides: 1.9 becomes 1 and rocks, 2 has the bit
    // clear, 0.99 becomes 0, and NaN counts as off.
    for (const Case c : {Case{1.9f, true}, Case{2, false}, Case{1, true}, Case{std::nanf(""), false}, Case{0.99f, false}}) {
        // The return value tells whether a record of that name was found, not whether it now
        // rocks, so switching off also returns true.
        EXPECT_TRUE(set.setRocking("boat", c.value));
        EXPECT_EQ(set.find("boat")->rocking, c.on) << c.value;
    }
    EXPECT_FALSE(set.setRocking("Boat", 1));  // names arrive lower-cased; the compare is exact
    EXPECT_FALSE(set.find("rock"));
}

TEST(MeshBouncer, SpinsBobsAndWrapsEveryMinute) {
    MeshBouncer spinner({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1}, {60, 0, 0});
    // Five steps of 0.05 s add up to 0.25 s. At 60 turns a minute, one per second, that is a
    // quarter turn, so the angle must follow the summed time and not the last step.
    for (int i = 0; i < 5; ++i) spinner.update(0.05f);
    const std::array<float, 16> quarter = spinner.matrix();
    expectRotation(quarter, ts::rotationY(3.14159265358979323846 / 2), "a quarter turn at 0.25 s");
    EXPECT_EQ(quarter[12], 3);
    EXPECT_EQ(quarter[13], 4);

    // Thirty bounces a minute make a cycle of 2 s. After 0.5 s the sine is at its peak, 10 + 2 =
    // 12; after 1.5 s it is at its trough, 10 − 2 = 8.
    MeshBouncer bob({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 10, 0, 1}, {0, 30, 2});
    bob.update(0.5f);
    EXPECT_NEAR(bob.matrix()[13], 12, 1e-5);
    bob.update(1.0f);
    EXPECT_NEAR(bob.matrix()[13], 8, 1e-5);

    MeshBouncer clock({}, {});
    clock.update(59.9f);
    // 59.9 + 0.2 passes 60 and leaves 0.1. A rate that is a whole number per minute has finished
    // full cycles by then, so the wrap causes no jump.
    clock.update(0.2f);
    EXPECT_NEAR(clock.clock, 0.1f, 1e-4);
}

TEST(MeshBouncer, ChildrenAndNestedProps) {
    // Child classes declare a mesh and the bouncer parameters that their objects set.
    Level bouncerClass;
    bouncerClass.params = {ts::levelTextParam("meshname", "spinner"), ts::levelFloatParam("RevsPerMin", 0),
                           ts::levelFloatParam("BouncePerMin", 0), ts::levelFloatParam("BounceAmount", 0)};
    // Both spellings of the bouncer class can be looked up, so the different treatment of Other
    // below comes from the name compare and not from a failed lookup.
    const std::map<std::string, Level> classes{{"dummymeshbouncer", ts::writtenLevel(bouncerClass)},
                                               {"DummyMeshBouncer", ts::writtenLevel(bouncerClass)},
                                               {"props/crate", ts::writtenLevel(bouncerClass)},
                                               {"vehicles/wheel", ts::writtenLevel(bouncerClass)}};
    Level prop;
    prop.objects = {
        ts::levelObject("Fan", "dummymeshbouncer",
                        {ts::levelFloatParam("RevsPerMin", 60), ts::levelFloatParam("BouncePerMin", 30),
                         ts::levelIntParam("BounceAmount", 2)}),
        ts::levelObject("Other", "DummyMeshBouncer", {ts::levelFloatParam("RevsPerMin", 60)}),
        ts::levelObject("Crate", "props/crate", {}),
    };
    const std::vector<PropChild> children = propChildren(ts::writtenLevel(prop), ts::classLookupOf(classes));
    ASSERT_EQ(children.size(), 3u);
    EXPECT_TRUE(children[0].meshBouncer);
    EXPECT_EQ(children[0].bouncer.revsPerMin, 60);
    EXPECT_EQ(children[0].bouncer.bouncePerMin, 30);
    EXPECT_EQ(children[0].bouncer.bounceAmount, 0);  // stored as an integer: reads as 0
    EXPECT_FALSE(children[1].meshBouncer);           // letter case counts
    // The object does set 60, but bouncer values are read for the exact class name alone, so this
    // child keeps 0.
    EXPECT_EQ(children[1].bouncer.revsPerMin, 0);
    EXPECT_EQ(children[2].placement.name, "Crate");

    ts::ArchiveWriter writer;
    // The model's path matches the mesh name that all these classes share, so a prop dropped below
    // is not dropped for want of a mesh.
    writer.add("models/spinner/spinner.bfnmdl",
               ts::modelFile(ts::meshModel({{ts::quadPart(ts::plainTextureMaterial(), {"t"}, {-1, 0, 1, 2})}})));
    ts::FixtureArchive fixture(writer);
    Level withWheel = prop;
    withWheel.objects.push_back(ts::levelObject("Wheel", "vehicles/wheel", {}));
    const std::vector<vorel::assets::Placement> nested =
        nestedProps(fixture.archive(), ts::writtenLevel(withWheel), ts::classLookupOf(classes));
    // Four objects go in and the one with a class under vehicles/ is left out.
    ASSERT_EQ(nested.size(), 3u);
    for (const auto& p : nested) EXPECT_NE(p.className, "vehicles/wheel");
    Level wheelsOnly;
    wheelsOnly.objects = {ts::levelObject("Wheel", "vehicles/wheel", {})};
    EXPECT_TRUE(nestedProps(fixture.archive(), ts::writtenLevel(wheelsOnly), ts::classLookupOf(classes)).empty());
    Level scripted = prop;
    // A StartUp script, even one with an empty body, empties the whole list, although the same
    // objects gave nested props above.
    scripted.scripts.push_back({vorel::assets::nameHash("StartUp"), {}});
    EXPECT_TRUE(nestedProps(fixture.archive(), ts::writtenLevel(scripted), ts::classLookupOf(classes)).empty());
    EXPECT_TRUE(nestedProps(fixture.archive(), ts::writtenLevel(Level{}), ts::classLookupOf(classes)).empty());
}

}  // namespace
