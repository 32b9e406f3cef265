/*
 * Checks how scripts and direct calls set up the AI records of vehicles, stored by lower-case
 * name. A native takes the vehicle's place and path from hooks, fills the driver record from them,
 * and for a pursuit also builds a path table, requests the target's hearts and asks matching
 * vehicles to drive. The hooks therefore have to be installed before the script starts. The tests
 * then read the record back, and the last one exercises the driver functions without a script.
 */
#include "runtime/script/vehicle_ai_natives.hpp"

#include "tests/runtime/script/script_fixture.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace vorel;
using namespace vorel::testsupport;
using runtime::VehicleAiNatives;
using runtime::VehicleAiRecord;

TEST(VehicleAiNatives, PursuitRestartsAPursuedCarAndAsksForItsHearts) {
    assets::Level level = singleScriptLevel({scriptCall("vehiclesetvoreld", {"Car", "route", "3"})});
    level.paths.push_back(levelPath("route", {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}));
    ScriptWorld world(level);
    world.runner.objectPosition = positionsOf({{"car", {4, 0, 1}}});
    auto vehicles = std::make_unique<RecordingVehicles>();
    // Ownership of the vehicle set moves to the runner below, so this plain pointer is kept to
    // read the requests afterwards. It is valid only as long as the runner holds the set.
    RecordingVehicles* seen = vehicles.get();
    seen->names = {"car", "van", "CAR"};
    world.runner.setVehicleSet(std::move(vehicles));
    VehicleAiNatives& ai = world.runner.vehicleAi;
    std::vector<std::array<float, 3>> asked;
    // The place arrives as a bare pointer, so its three floats are copied out for the check at the
    // end. The fixed answer of 0.4 must turn up unchanged as the driver's distance along the path.
    ai.nearestPathPlace = [&](std::uint32_t path, const float* p, int count, float step) {
        EXPECT_EQ(path, assets::nameHash("route"));
        EXPECT_EQ(count, 10);
        EXPECT_EQ(step, 1.0f);
        asked.push_back({p[0], p[1], p[2]});
        return 0.4f;
    };
    // The search goes through the world's own level because the returned pointer has to stay valid
    // after the hook returns. An unknown hash gives null.
    ai.levelPath = [&](std::uint32_t hash) -> const assets::LevelPath* {
        for (const auto& path : world.level.paths) {
            if (path.nameHash == hash) return &path;
        }
        return nullptr;
    };
    // The record exists before the script runs, so the pursuit has to rework it instead of
    // starting afresh. The values set here make that visible: state 5 must move to requestedState
    // while state becomes 2.
    VehicleAiRecord& before = ai.create("car", {});
    before.driver.state = 5;
    // The node tests live in the node's bytes; the driver's own "listed" bit is not one of them.
    before.driver.flags |= runtime::kDriverListed;
    // The pursuit raises the level from 3 to 255, cuts flags from 0x3F to 0x0F by clearing the
    // 0x30 bits, and leaves flags2 as it was.
    before.nodeBytes = {3, 0x3F, 0x30};

    world.runner.start("s");
    const VehicleAiRecord* record = ai.find("car");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->driver.state, 2);
    EXPECT_EQ(record->driver.requestedState, 5);
    EXPECT_EQ(record->driver.rideHeight, 1.0f);
    EXPECT_EQ(record->pursuitValue, 3.0f);
    EXPECT_EQ(record->pursuitBase, 3.0f);
    EXPECT_EQ(record->pursuitCompanion, 0.0f);
    EXPECT_EQ(record->driver.route, assets::nameHash("route"));
    EXPECT_EQ(record->pursuitPathHash, assets::nameHash("route"));
    EXPECT_EQ(record->driver.distance, 0.4f);
    EXPECT_EQ(record->count, 2);
    EXPECT_EQ(record->pursuitSetUp, 1);
    EXPECT_EQ(record->nodeBytes.level, 255);
    EXPECT_EQ(record->nodeBytes.flags, 0x0F);
    EXPECT_EQ(record->nodeBytes.flags2, 0x30);
    // A pursuit ends with the kinematic switch off, whereas vehiclesetai alone leaves it on.
    EXPECT_FALSE(record->kinematic);
    EXPECT_EQ(record->driver.flags, runtime::kDriverActive | runtime::kDriverListed);
    // The car's place comes from where the object stands.
    EXPECT_EQ(asked, (std::vector<std::array<float, 3>>{{4, 0, 1}}));
    // The path's table: two straight segments of 10 along x.
    const runtime::VoreldPathTable* table = ai.pathTable(assets::nameHash("route"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->lengths.size(), 3u);
    EXPECT_FLOAT_EQ(table->lengths[1], 10.0f);
    EXPECT_FLOAT_EQ(table->lengths[2], 20.0f);
    EXPECT_EQ(table->total, table->lengths[2]);
    EXPECT_EQ(ai.takeTargetHeartsRequest(), std::optional<std::string>("car"));
    // Taking the request clears it, so the hearts are asked for once per pursuit.
    EXPECT_EQ(ai.takeTargetHeartsRequest(), std::nullopt);
    // Every vehicle of that name is asked to drive its route.
    EXPECT_EQ(seen->requests, (std::vector<std::pair<std::size_t, std::uint16_t>>{{0, 2}, {2, 2}}));
}

TEST(VehicleAiNatives, SetAiReplacesTheRecordAndThrowsNeedARecord) {
    ScriptWorld world(singleScriptLevel({
        scriptCall("vehiclesetthrowobjects", {"Truck", "1"}),  // no record yet: nothing
        scriptCall("vehiclesetvoreld", {"Truck", "route"}),    // too few: nothing
        scriptCall("vehiclesetai", {"Truck"}),
        scriptCall("vehiclesetthrowobjects", {"Truck", "1"}),
    }));
    world.runner.objectPosition = positionsOf({{"truck", {7, 8, 9}}});
    world.runner.start("s");
    const VehicleAiRecord* record = world.runner.vehicleAi.find("truck");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(world.runner.vehicleAi.records.size(), 1u);
    EXPECT_TRUE(record->kinematic);  // the hook stored the creation's switch
    EXPECT_EQ(record->driver.rideHeight, 1.0f);
    // With just a position to go on, the node gets an unrotated matrix whose last row is the
    // object's place.
    EXPECT_EQ(record->driver.node, (runtime::DriverMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 7, 8, 9}));
    EXPECT_EQ(record->driver.flags, runtime::kDriverActive | runtime::kDriverThrowObjects);
    EXPECT_EQ(record->nodeSlots, (std::array<std::int32_t, 6>{-1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(record->last, 1);
    // The three-argument pursuit call was left out of the script's effects, and vehiclesetai makes
    // no hearts request of its own.
    EXPECT_FALSE(world.runner.vehicleAi.heartsPending);
}

TEST(VehicleAiNatives, NodeMatrixWinsAndPursuitWithoutAPathStoresNoTable) {
    VehicleAiNatives ai;
    ai.nodeMatrix = [](const std::string& name) -> std::optional<runtime::DriverMatrix> {
        if (name == "bus") return runtime::DriverMatrix{0, 0, 1, 0, 1, 0, -1, 0, 0, 5, 5, 5};
        return std::nullopt;
    };
    // The place comes from the matrix hook's last row. No path hooks are set, so the pursuit still
    // starts, but at distance 0 and without a table for hash 77.
    ai.setVoreld("bus", {}, 77, 1.5f);
    EXPECT_EQ(ai.find("bus")->driver.node[3][0], 5.0f);
    EXPECT_EQ(ai.find("bus")->driver.distance, 0.0f);  // no path hook: place 0
    EXPECT_EQ(ai.pathTable(77), nullptr);
    // A pursuit started again keeps the driver record.
    ai.mutableRecord("bus")->driver.rideHeight = 0.5f;
    ai.setVoreld("bus", {}, 78, 2);
    EXPECT_EQ(ai.find("bus")->driver.rideHeight, 0.5f);
    EXPECT_EQ(ai.find("bus")->driver.route, 78u);
}

TEST(AiDriverRecord, ThrowFlagFollowsTheValuesBitsAndHooksMustExist) {
    runtime::AiDriverHooks none;
    // An empty hook is reported as a logic error when the record is created, so callers have to
    // supply setKinematic first.
    EXPECT_THROW(runtime::createAiDriverRecord(1, {}, none), std::logic_error);
    runtime::AiDriverHooks hooks;
    bool kinematic = false;
    hooks.setKinematic = [&](bool on) { kinematic = on; };
    runtime::AiDriverRecord record = runtime::createAiDriverRecord(2, {}, hooks);
    EXPECT_TRUE(kinematic);
    EXPECT_EQ(record.rideHeight, 2.0f);
    struct Case {
        float value;
        bool set;
    };
    // The test is on the float's bits, not its value: -0.0 equals 0 but has its sign bit set, so
    // it turns the flag on. The cases share one record, so the 0 after the 1 also proves that the
    // flag is cleared again.
    const Case cases[] = {{1, true}, {0, false}, {-0.0f, true}, {0.5f, true}};
    for (const Case& c : cases) {
        runtime::setVehicleThrowObjects(&record, c.value);
        EXPECT_EQ((record.flags & runtime::kDriverThrowObjects) != 0, c.set) << c.value;
        EXPECT_EQ(record.flags & runtime::kDriverActive, runtime::kDriverActive);
    }
    runtime::setVehicleThrowObjects(nullptr, 1);  // nothing
}

}  // namespace
