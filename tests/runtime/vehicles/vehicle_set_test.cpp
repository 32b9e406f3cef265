/*
 * Checks how vehicles are loaded from a level and how their records change through direct calls,
 * script natives and the script runner. A state change is a request first: `requestState` marks it
 * pending and `promotePending` carries it out, while some requests are stored without the pending
 * mark and wait for `settle`. Natives find a vehicle by its lower-case name, and those about a
 * seated character go through two hooks that the owner of the set installs. The last test moves
 * the set into an adapter and drives it from a script.
 */
#include "runtime/vehicles/vehicle_set.hpp"
#include "runtime/vehicles/vehicle_script_set.hpp"

#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/vehicle_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using vorel::assets::Level;
using vorel::runtime::BoardingRequestKind;
using vorel::runtime::ScriptVehicles;
using vorel::runtime::VehicleNativeKind;
using vorel::runtime::VehicleRecord;
using vorel::runtime::VehicleSet;
using vorel::testsupport::levelIntParam;
using vorel::testsupport::placedVehicle;
using vorel::testsupport::VehicleClasses;
using vorel::testsupport::VehicleClassSpec;

// Car01, then an object of a class without a class level, a prop, and Truck.
struct Fixture {
    VehicleClasses classes;
    Level level;
    VehicleSet set;

    // "Ghost" names a class that was never registered and "Box" a class that is no vehicle, so
    // both must be skipped. The truck's own SpawnParked of 1 overrides the 0 of its class.
    Fixture() {
        classes.add({"vehicle_car", {levelIntParam("SpawnParked", 0)}, {}});
        Level prop;
        prop.params.push_back(levelIntParam("ObjectType", 61));
        classes.addLevel("prop_box", prop);
        level.objects = {placedVehicle("vehicle_car", "Car01"), placedVehicle("nowhere", "Ghost"),
                         placedVehicle("prop_box", "Box"),
                         placedVehicle("vehicle_car", "Truck", {levelIntParam("SpawnParked", 1)})};
        set.load(level, classes.lookup(), {});
    }
};

TEST(VehicleSet, LoadKeepsVehicleClassesInLevelOrder) {
    Fixture f;
    ASSERT_EQ(f.set.records.size(), 2u);
    EXPECT_EQ(f.set.records[0].name, "Car01");
    EXPECT_EQ(f.set.records[1].name, "Truck");
    // Parked waits for settle.
    EXPECT_EQ(f.set.records[1].state, 0);
    EXPECT_EQ(f.set.records[1].requestedState, 4);
    f.set.settle();
    EXPECT_EQ(f.set.records[1].state, 4);
    // Names are compared lower-cased against the key as given.
    EXPECT_EQ(f.set.find("Car01"), nullptr);
    EXPECT_EQ(f.set.find("car01"), &f.set.records[0]);
    // The changed record is returned, so a caller can tell a hit from an unknown name, which gives
    // null.
    EXPECT_EQ(f.set.limitSpeed("truck", 12), &f.set.records[1]);
    EXPECT_TRUE(f.set.records[1].speedLimited);
    EXPECT_EQ(f.set.records[1].speedLimit, 12);
    EXPECT_EQ(f.set.limitSpeed("nobody", 12), nullptr);
}

TEST(VehicleSet, FailedLoadLeavesNoHalfFilledSet) {
    Fixture f;
    int calls = 0;
    const vorel::assets::ClassLookup lookup = f.classes.lookup();
    const vorel::assets::ClassLookup failing = [&](const std::string& name) -> const Level* {
        // The fixture has already filled the set, and the third class lookup fails partway through
        // the new load. The empty list afterwards means that neither the old records nor those
        // read so far remain.
        if (++calls == 3) throw std::runtime_error("class read failed");
        return lookup(name);
    };
    EXPECT_THROW(f.set.load(f.level, failing, {}), std::runtime_error);
    EXPECT_TRUE(f.set.records.empty());
    EXPECT_THROW(f.set.load(f.level, {}, {}), std::bad_function_call);
    EXPECT_TRUE(f.set.records.empty());
}

TEST(VehicleSet, StateRequestsAndPromotion) {
    Fixture f;
    VehicleSet& set = f.set;
    // The request alone leaves `state` as it was; the promotion copies the requested value into it
    // and clears the mark.
    set.requestState(0, 8);
    set.requestState(9, 8);  // out of range: nothing
    EXPECT_TRUE(set.records[0].statePending);
    set.promotePending();
    EXPECT_EQ(set.records[0].state, 8);
    EXPECT_FALSE(set.records[0].statePending);

    // playerEntered / playerExited by state: {state, entered request, exited request}; 0 = none.
    const std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>> table = {
        {0, 5, 3}, {3, 5, 3}, {4, 5, 0}, {5, 5, 3}, {6, 0, 3}, {7, 0, 3}, {10, 5, 0}, {11, 5, 3}};
    for (const auto& [state, entered, exited] : table) {
        SCOPED_TRACE(state);
        VehicleRecord& r = set.records[0];
        // A fresh record for each row keeps requests and flags of the previous row from passing as
        // results of this one.
        r = VehicleRecord{};
        r.name = "car01";
        r.state = state;
        set.playerEntered(0);
        EXPECT_EQ(r.statePending, entered != 0);
        if (entered != 0) {
            EXPECT_EQ(r.requestedState, entered);
        }
        // The entry request is wiped before the exit is tested, otherwise a state without an exit
        // request would still look pending. The state itself needs no reset, because a request
        // does not change it.
        r.statePending = false;
        r.requestedState = 0;
        set.playerExited(0);
        EXPECT_EQ(r.statePending, exited != 0);
        if (exited != 0) {
            EXPECT_EQ(r.requestedState, exited);
        }
    }
    // An index past the two records is ignored, as in `requestState`.
    set.playerEntered(17);
    set.playerExited(17);
}

TEST(VehicleSet, NativesByState) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        VehicleNativeKind kind;
        std::uint16_t state;
        float value;
        bool result;
        std::uint8_t startFlags;
        std::uint8_t flags;  // of the bit the native sets
        std::uint16_t requested;
        bool forcedStop;
    };
    // Any value other than 0 locks, and NaN counts because it compares unequal to 0. AllowJumpOut
    // works the other way round: its bit 0x40 means blocked, so 0 sets it and 1 clears it. The
    // rows that begin with 0x42 have both bits set, so clearing is tested from a set bit.
    const std::vector<Case> cases = {
        {"unshovable on broken", VehicleNativeKind::SetUnshovable, 6, 0, false, 0, 0, 0, false},
        {"unshovable on refused", VehicleNativeKind::SetUnshovable, 7, 0, false, 0, 0, 0, false},
        {"unshovable while driven", VehicleNativeKind::SetUnshovable, 5, 0, true, 0, 0, 10, false},
        {"locked by 0.5", VehicleNativeKind::SetLocked, 0, 0.5f, true, 0, 0x02, 0, false},
        {"locked by NaN", VehicleNativeKind::SetLocked, 0, nan, true, 0, 0x02, 0, false},
        {"unlocked by 0", VehicleNativeKind::SetLocked, 0, 0, true, 0x42, 0, 0, false},
        {"jump out blocked by 0", VehicleNativeKind::AllowJumpOut, 0, 0, true, 0, 0x40, 0, false},
        {"jump out allowed by 1", VehicleNativeKind::AllowJumpOut, 0, 1, true, 0x42, 0, 0, false},
        {"forced stop", VehicleNativeKind::SetForcedStop, 5, 2, true, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        VehicleRecord& r = f.set.records[0];
        r.state = c.state;
        r.flags = c.startFlags;
        EXPECT_EQ(f.set.apply(c.kind, "car01", c.value, ""), c.result);
        // Rows other than AllowJumpOut look at the lock bit, so the unshovable and forced-stop
        // rows also show that they leave the lock alone.
        const std::uint8_t bit = c.kind == VehicleNativeKind::AllowJumpOut ? 0x40 : 0x02;
        EXPECT_EQ(r.flags & bit, c.flags);
        EXPECT_EQ(r.requestedState, c.requested);
        // This holds even for the driven row, where 10 is requested: that request is stored
        // without the pending mark.
        EXPECT_FALSE(r.statePending);
        EXPECT_EQ(r.forcedStop, c.forcedStop);
    }

    // Unshovable while driven is not pending: a promotion keeps 5, settle makes it 10.
    Fixture f;
    f.set.records[0].state = 5;
    EXPECT_TRUE(f.set.apply(VehicleNativeKind::SetUnshovable, "car01", 0, ""));
    f.set.promotePending();
    EXPECT_EQ(f.set.records[0].state, 5);
    f.set.settle();
    EXPECT_EQ(f.set.records[0].state, 10);
    // An unknown vehicle changes nothing and is never retried.
    for (int kind = 0; kind < 9; ++kind) {
        EXPECT_TRUE(f.set.apply(static_cast<VehicleNativeKind>(kind), "nobody", 1, "nothing"));
    }
}

TEST(VehicleSet, NativesThroughTheHooks) {
    Fixture f;
    VehicleSet& set = f.set;
    std::vector<std::tuple<BoardingRequestKind, std::string, std::string>> requests;
    // Without hooks the hook natives do nothing.
    EXPECT_TRUE(set.apply(VehicleNativeKind::JumpIn, "bob", 0, "car01"));
    EXPECT_TRUE(set.apply(VehicleNativeKind::StopPlayerVehicle, "", 1, ""));
    EXPECT_FALSE(set.records[0].speedLimited);

    // The hook answers with a vehicle name in any spelling, or an empty string for someone who is
    // not seated. The mixed spellings make sure that the set lowers the name before searching.
    set.seatedVehicleOf = [](const std::string& who) { return who == "player1" ? "CAR01" : who == "bob" ? "Truck" : ""; };
    set.requestBoarding = [&](BoardingRequestKind kind, const std::string& who, const std::string& vehicle) {
        requests.emplace_back(kind, who, vehicle);
    };
    // The character is resolved to a vehicle first: "bob" gives "Truck", which is the second
    // record.
    EXPECT_TRUE(set.apply(VehicleNativeKind::SetForcedStopOnMyVehicle, "bob", 1, ""));
    EXPECT_TRUE(set.records[1].forcedStop);
    EXPECT_TRUE(set.apply(VehicleNativeKind::JumpOut, "bob", 0, ""));
    EXPECT_TRUE(set.apply(VehicleNativeKind::JumpOut, "alice", 0, ""));  // seated nowhere
    EXPECT_TRUE(set.apply(VehicleNativeKind::JumpIn, "alice", 0, "car01"));
    EXPECT_TRUE(set.apply(VehicleNativeKind::JumpIn, "alice", 0, "bus"));  // no such vehicle
    // Four boarding natives were applied but two requests arrive. Leaving without a seat and
    // boarding an unknown vehicle are dropped before the hook is called, and still return true.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], std::make_tuple(BoardingRequestKind::Leave, std::string("bob"), std::string("truck")));
    EXPECT_EQ(requests[1], std::make_tuple(BoardingRequestKind::Board, std::string("alice"), std::string("car01")));

    // The native names nobody, yet the first record changes, which the hook gives only for
    // "player1". Stopping means both a speed limit of 0 and a forced stop.
    EXPECT_TRUE(set.apply(VehicleNativeKind::StopPlayerVehicle, "", 1, ""));
    EXPECT_TRUE(set.records[0].speedLimited);
    EXPECT_EQ(set.records[0].speedLimit, 0);
    EXPECT_TRUE(set.records[0].forcedStop);
    EXPECT_TRUE(set.apply(VehicleNativeKind::SetTopSpeed, "truck", 17.5f, ""));
    EXPECT_EQ(set.records[1].topSpeed, 17.5f);
}

TEST(VehicleSet, ScriptRunnerDrivesTheSetThroughTheAdapter) {
    Fixture f;
    Level scripted;
    // The native names and vehicle names are spelled in different cases on purpose: both calls
    // must still reach the lower-case records.
    scripted.scripts.push_back(vorel::testsupport::levelScript(
        "s", {vorel::testsupport::scriptCall("VehicleSetLocked", {"Car01", "1"}),
              vorel::testsupport::scriptCall("vehiclesettopspeed", {"TRUCK", "21"})}));
    vorel::testsupport::ScriptWorld world(scripted, true);
    // The set moves into the adapter and the adapter into the runner, so `f.set` must not be used
    // from here on. The raw pointer does not own the adapter and is valid only while the runner
    // keeps it.
    auto vehicles = std::make_unique<ScriptVehicles>(std::move(f.set));
    ScriptVehicles* held = vehicles.get();
    world.runner.setVehicleSet(std::move(vehicles));
    world.runner.start("s");
    const VehicleSet& set = held->set();
    EXPECT_EQ(set.records[0].flags & 0x02, 0x02);
    EXPECT_EQ(set.records[1].topSpeed, 21);

    // This is the same adapter seen through the runner's interface, so changes made here show up
    // in `set` above.
    vorel::runtime::ScriptVehicleSet& asRunner = world.runner.vehicleSet();
    EXPECT_EQ(asRunner.size(), 2u);
    EXPECT_EQ(asRunner.nameAt(1), "truck");
    // An index past the end gives an empty name instead of failing.
    EXPECT_EQ(asRunner.nameAt(2), "");
    asRunner.limitSpeed("car01", 12);
    EXPECT_TRUE(set.records[0].speedLimited);
    // As with a direct request, the new state is only noted and marked pending; nothing here
    // promotes it.
    asRunner.requestState(1, 2);
    EXPECT_EQ(set.records[1].requestedState, 2);
    EXPECT_TRUE(set.records[1].statePending);
}

}  // namespace
