/*
 * Turns hand-written vehicle classes, placements and table rows into vehicle records and checks
 * the fields that come out. The record tests go through loadOne, which builds a level with one
 * object, loads it into a VehicleSet with the rows from tableRows and hands back the single
 * record. The wheel tests share the class from fourWheeler, and the mass scale test feeds a loaded
 * record on into vehicleRecordAtMassScale. The engine test calls the engine functions directly,
 * with no level.
 */
#include "runtime/vehicles/vehicle.hpp"
#include "runtime/vehicles/vehicle_set.hpp"

#include "assets/table.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/vehicle_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using vorel::assets::Level;
using vorel::assets::LevelParam;
using vorel::runtime::VehicleRecord;
using vorel::runtime::VehicleSet;
using vorel::runtime::VehicleTableRow;
using vorel::testsupport::levelFloatParam;
using vorel::testsupport::levelIntParam;
using vorel::testsupport::levelVec3Param;
using vorel::testsupport::placedVehicle;
using vorel::testsupport::VehicleClasses;
using vorel::testsupport::VehicleClassSpec;

// A row's place in this list is the number VehicleType selects: Taxi is type 0, Bus type 1. The
// Bus count 0x105 is 261, too large for a byte, and a record keeps only its low byte, 5.
std::vector<VehicleTableRow> tableRows() {
    return vorel::runtime::parseVehicleTable(
        vorel::assets::parseTable(vorel::testsupport::vehicleTableFile({{"Taxi", 3}, {"Bus", 0x105}})));
}

// One vehicle of a class declaring `classParams`, placed with its own `objectParams`.
VehicleRecord loadOne(const VehicleClassSpec& spec, std::vector<LevelParam> objectParams = {}) {
    VehicleClasses classes;
    classes.add(spec);
    Level level;
    level.objects.push_back(placedVehicle(spec.className, "Car01", std::move(objectParams)));
    VehicleSet set;
    set.load(level, classes.lookup(), tableRows());
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns a record.
    EXPECT_EQ(set.records.size(), 1u);
    // An empty set gives a default record, since front() on an empty vector is undefined.
    return set.records.empty() ? VehicleRecord{} : set.records.front();
}

TEST(VehicleTable, ReadsTheSecondSheet) {
    const std::vector<VehicleTableRow> rows = tableRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Taxi");
    EXPECT_EQ(rows[0].hearts, 3);
    EXPECT_EQ(rows[1].name, "Bus");
    EXPECT_EQ(rows[1].column2, 101);
    EXPECT_EQ(rows[1].column4, 201);
    EXPECT_EQ(rows[1].column8, 4);
    // A default-constructed table gives no rows rather than an error.
    EXPECT_TRUE(vorel::runtime::parseVehicleTable(vorel::assets::Table{}).empty());
}

TEST(VehicleRecord, SpawnFlagsAndHearts) {
    struct Case {
        const char* what;
        std::vector<LevelParam> params;
        std::uint16_t requested;
        std::uint8_t hearts;
    };
    // Hearts come from the row VehicleType names, type 0 when it is not given, unless a positive
    // HealthOverride replaces them. Only the low byte is kept: 300 is 256 + 44, so 44 is left. A
    // float flag behaves as if cut to a whole number first, so 0.5 is off and -1 is on; 2^32 has
    // to stay on although its low 32 bits are all zero. Unshovable is listed before parked, so
    // letting the last one win would give 4.
    const std::vector<Case> cases = {
        {"no flags, type 0 row", {}, 0, 3},
        {"parked", {levelIntParam("SpawnParked", 1)}, 4, 3},
        {"unshovable wins over parked", {levelIntParam("SpawnUnshovable", 1), levelIntParam("SpawnParked", 1)}, 10, 3},
        {"float flag below 1 is off", {levelFloatParam("SpawnParked", 0.5f)}, 0, 3},
        {"float flag of -1 is on", {levelFloatParam("SpawnParked", -1)}, 4, 3},
        {"float flag of 2^32 is on", {levelFloatParam("SpawnParked", 4294967296.0f)}, 4, 3},
        {"NaN flag is off", {levelFloatParam("SpawnParked", std::nanf(""))}, 0, 3},
        {"type 1 row, low byte of 0x105", {levelIntParam("VehicleType", 1)}, 0, 5},
        {"type without a row", {levelIntParam("VehicleType", 7)}, 0, 0},
        {"override 300 keeps the low byte", {levelFloatParam("HealthOverride", 300)}, 0, 44},
        {"override 0 keeps the table", {levelFloatParam("HealthOverride", 0)}, 0, 3},
        {"negative override keeps the table", {levelFloatParam("HealthOverride", -4)}, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VehicleClassSpec spec;
        spec.params = c.params;
        const VehicleRecord record = loadOne(spec);
        // Loading only files the spawn state as a request; the current state is still 0
        // afterwards.
        EXPECT_EQ(record.requestedState, c.requested);
        EXPECT_EQ(record.state, 0);
        EXPECT_EQ(record.hearts, c.hearts);
        EXPECT_EQ(record.maxHearts, c.hearts);
    }
}

TEST(VehicleRecord, ParametersAndDefaults) {
    VehicleClassSpec spec;
    // NoMusic is the inverse of the flag it controls: 0 sets kVehiclePlaysMusic and 1 leaves it
    // clear.
    spec.params = {levelFloatParam("NoMusic", 0), levelVec3Param("DebrisColour", {10, 20, 30}),
                   levelFloatParam("Mass", 1400), levelFloatParam("TopSpeed", 20), levelIntParam("PlayerDisable", 1),
                   levelFloatParam("DebrisAmount", 300), levelVec3Param("CentreOfMass", {0, 0.5f, 0})};
    const VehicleRecord plain = loadOne(spec);
    EXPECT_EQ(plain.extraFlags & vorel::runtime::kVehiclePlaysMusic, vorel::runtime::kVehiclePlaysMusic);
    EXPECT_EQ(plain.debrisColour, 0xFF1E140Au);  // red in the low byte, alpha in the high one
    // No second colour is given, so this is the default: red, blue and alpha at 255, green at 0.
    EXPECT_EQ(plain.debrisColour2, 0xFFFF00FFu);
    EXPECT_EQ(plain.debrisAmount, 300 & 0xFF);
    EXPECT_EQ(plain.flags & vorel::runtime::kVehicleLocked, vorel::runtime::kVehicleLocked);
    // The class sets none of the values from here to driverPosition, so these are the defaults.
    EXPECT_EQ(plain.brakeLightParticle, 242);
    EXPECT_FLOAT_EQ(plain.trafficHeightOffRoad, 1.0f);
    EXPECT_FLOAT_EQ(plain.collRadius, 0.49f);
    EXPECT_FALSE(plain.driverPosition.has_value());
    EXPECT_EQ(plain.centreOfMass[1], 0.5f);
    EXPECT_EQ(plain.name, "Car01");
    EXPECT_EQ(plain.roomName, "room1");

    // The object's own values replace the class defaults.
    const VehicleRecord own = loadOne(spec, {levelFloatParam("NoMusic", 1), levelFloatParam("TopSpeed", 33),
                                             levelIntParam("PlayerDisable", 0)});
    EXPECT_EQ(own.extraFlags & vorel::runtime::kVehiclePlaysMusic, 0);
    EXPECT_EQ(own.topSpeed, 33.0f);
    // PlayerDisable never clears the locked bit; only a set flag sets it.
    EXPECT_EQ(own.flags & vorel::runtime::kVehicleLocked, 0);
}

// numWheels has to stay the first parameter, since WheelCountOnlyFromTheClass removes it by
// position.
VehicleClassSpec fourWheeler() {
    VehicleClassSpec spec;
    spec.params = {levelIntParam("numWheels", 4),
                   levelFloatParam("WheelSuspensionRatio", 0.6f),
                   levelFloatParam("WheelDriveRatio", 0.25f),
                   levelFloatParam("FrontShockStiffness", 10),
                   levelFloatParam("RearShockStiffness", 10),
                   levelFloatParam("FrontShockDampingPos", 1),
                   levelFloatParam("RearShockDampingNeg", 2),
                   levelFloatParam("FrontWheelWidth", 0.8f),
                   levelFloatParam("RearWheelWidth", 0.4f),
                   levelFloatParam("FrontWheelRadius", 0.5f),
                   levelFloatParam("FrontShockYoffset", 0.3f),
                   levelFloatParam("RearDriftScale", 0.7f),
                   levelFloatParam("FrontWheelFrictionStatic", 1.5f),
                   levelVec3Param("CentreOfMass", {0.1f, 0.2f, 0.3f}),
                   levelFloatParam("MaxRPM", 6000),
                   levelFloatParam("TopSpeed", 30),
                   levelFloatParam("Mass", 1000)};
    // The names mix upper and lower case, Body is no wheel, number 3 is left out and number 5 is
    // past numWheels, so one class puts all these cases to the wheel search.
    spec.wheels = {{"WHEEL01", {-1.2f, 0.4f, 1.5f}},
                   {"wheel02", {1.2f, 0.4f, 1.5f}},
                   {"Body", {0, 0, 0}},
                   {"Wheel04", {1.2f, 0.4f, -1.5f}},
                   {"Wheel05", {1.2f, 0.4f, -2.5f}}};
    return spec;
}

TEST(VehicleRecord, WheelsFromClassPlacements) {
    const VehicleRecord record = loadOne(fourWheeler());
    // The declared count is kept although a wheel is missing, so numWheels and wheels.size() can
    // differ and an index into wheels is not the wheel's number.
    EXPECT_EQ(record.numWheels, 4);
    ASSERT_EQ(record.wheels.size(), 3u);  // no Wheel03; Wheel05 lies beyond numWheels
    EXPECT_EQ(record.wheels[0].name, "WHEEL01");
    EXPECT_EQ(record.wheels[1].name, "wheel02");
    EXPECT_EQ(record.wheels[2].name, "Wheel04");

    const auto& front = record.wheels[0];
    // Stiffness 10 times the doubled front share, 0.6 * 2 = 1.2, times 2 for the full mass scale
    // gives 24. The rear has the remaining 0.4, so 10 * 0.8 * 2 = 16 below. Damping is scaled the
    // same way.
    EXPECT_FLOAT_EQ(front.suspension.stiffness, 24);
    EXPECT_FLOAT_EQ(front.suspension.dampingExtend, 1 * 1.2f * 2);
    // A quarter of the wheel width, 0.8 / 4, pointing outwards: negative on the left, positive on
    // the right.
    EXPECT_FLOAT_EQ(front.suspension.sideOffset, -0.2f);
    EXPECT_FLOAT_EQ(front.suspension.radius, 0.5f);
    // The attach height comes from the parameter, not from the placement's y.
    EXPECT_FLOAT_EQ(front.suspension.attach[0], -1.2f - 0.1f);
    EXPECT_FLOAT_EQ(front.suspension.attach[1], 0.3f - 0.2f);
    EXPECT_FLOAT_EQ(front.suspension.attach[2], 1.5f - 0.3f);
    EXPECT_TRUE(front.grip.steers);
    // Drive shares are doubled too: 0.25 * 2 in front and 0.75 * 2 at the rear.
    EXPECT_FLOAT_EQ(front.grip.driveShare, 0.5f);
    EXPECT_FLOAT_EQ(front.grip.staticFriction, 3);
    EXPECT_FLOAT_EQ(front.grip.steerFactor, 1);
    EXPECT_FLOAT_EQ(front.grip.driftScale, 1);
    EXPECT_FLOAT_EQ(record.wheels[1].suspension.sideOffset, 0.2f);

    // The third wheel found (number 4, k = 2) is a rear wheel.
    const auto& rear = record.wheels[2];
    EXPECT_FLOAT_EQ(rear.suspension.stiffness, 16);
    EXPECT_FLOAT_EQ(rear.suspension.dampingCompress, 2 * 0.8f * 2);
    EXPECT_FLOAT_EQ(rear.suspension.sideOffset, 0.1f);
    EXPECT_FALSE(rear.grip.steers);
    EXPECT_FLOAT_EQ(rear.grip.driveShare, 1.5f);
    EXPECT_FLOAT_EQ(rear.grip.driftScale, 0.7f);

    // Engine from the first wheel's radius and twice the mass: 6000 / (30 * 0.848) * pi/30 * 0.5.
    EXPECT_NEAR(record.engine.finalDrive, 6000.0 / (30 * 0.848) * (M_PI / 30) * 0.5, 1e-3);
    EXPECT_FLOAT_EQ(record.engine.tyreForceScale, 2000);
    EXPECT_FLOAT_EQ(record.engine.steering.lockMax, 0.9f);
}

TEST(VehicleRecord, WheelCountOnlyFromTheClass) {
    VehicleClassSpec spec = fourWheeler();
    spec.params.erase(spec.params.begin());  // no "numWheels" on the class
    // The object's own numWheels has no effect, unlike TopSpeed in the test above, where the
    // object's value wins over the class.
    const VehicleRecord record = loadOne(spec, {levelIntParam("numWheels", 4)});
    EXPECT_EQ(record.numWheels, 0);
    EXPECT_TRUE(record.wheels.empty());
    // Without wheels the engine gets radius 0.
    EXPECT_EQ(record.engine.finalDrive, 0);
}

TEST(VehicleRecord, MassScaleHalvesOnlyForces) {
    const VehicleRecord record = loadOne(fourWheeler());
    // A scale of 1 halves the forces and 2 returns them unchanged, so a loaded record holds its
    // forces at scale 2.
    const VehicleRecord half = vorel::runtime::vehicleRecordAtMassScale(record, 1);
    ASSERT_EQ(half.wheels.size(), record.wheels.size());
    for (std::size_t i = 0; i < record.wheels.size(); ++i) {
        // Halving a float only lowers its exponent, so an exact comparison is right here.
        EXPECT_EQ(half.wheels[i].suspension.stiffness, record.wheels[i].suspension.stiffness / 2);
        EXPECT_EQ(half.wheels[i].suspension.dampingExtend, record.wheels[i].suspension.dampingExtend / 2);
        EXPECT_EQ(half.wheels[i].suspension.dampingCompress, record.wheels[i].suspension.dampingCompress / 2);
        EXPECT_EQ(half.wheels[i].suspension.radius, record.wheels[i].suspension.radius);
        EXPECT_EQ(half.wheels[i].grip.staticFriction, record.wheels[i].grip.staticFriction);
    }
    EXPECT_EQ(half.engine.tyreForceScale, record.engine.tyreForceScale / 2);
    EXPECT_EQ(half.engine.finalDrive, record.engine.finalDrive);
    // The mass itself stays the same, so it cannot tell at which scale a record is.
    EXPECT_EQ(half.mass, record.mass);
    const VehicleRecord same = vorel::runtime::vehicleRecordAtMassScale(record, 2);
    EXPECT_EQ(same.wheels[0].suspension.stiffness, record.wheels[0].suspension.stiffness);
}

TEST(EngineSpec, CurveAndFinalDrive) {
    // 6000 / (30 * 0.848) is 235.85, times pi/30 is 24.70, and times the radius 0.5 is 12.349.
    EXPECT_NEAR(vorel::runtime::engineFinalDrive(6000, 30, 0.5f), 12.349, 1e-3);
    // The first argument is multiplied by the engine speed and added to the curve, so 0 must leave
    // the table exactly as it is.
    const auto plain = vorel::runtime::makeEngineSpec(0, 800, 1, 6000, 5000, 2, 30, 0.5f, 10, 0.2f, {});
    EXPECT_EQ(plain.torqueCurve, vorel::runtime::kEngineTorqueCurve);
    const auto rubbing = vorel::runtime::makeEngineSpec(0.01f, 800, 1, 6000, 5000, 2, 30, 0.5f, 10, 0.2f, {});
    // Curve entries lie 500 rpm apart. Entry 31 stands for 15500, where the table itself adds
    // nothing, and gets 155; entry 2 stands for 1000 and gets 150 + 10 = 160.
    EXPECT_FLOAT_EQ(rubbing.torqueCurve[31], 15500 * 0.01f);
    EXPECT_FLOAT_EQ(rubbing.torqueCurve[2], 150 + 1000 * 0.01f);
    // A top speed of 0 couples nothing instead of dividing by zero.
    EXPECT_EQ(vorel::runtime::engineFinalDrive(6000, 0, 0.5f), 0);
}

}  // namespace
