// Arbitrary bytes as a level that serves as its own class level, so that its objects become
// vehicles when it declares object type 183; then a few physics steps of each vehicle on flat
// ground, driven. The same bytes as a data table feed the vehicle table reader. A thrown
// std::exception is the expected answer to bad input; a crash or undefined behaviour is a bug.
#include "assets/level.hpp"
#include "assets/table.hpp"
#include "runtime/vehicles/vehicle_set.hpp"
#include "runtime/vehicles/vehicle_wheels.hpp"
#include "tests/support/collision_fixture.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorel::runtime;
    if (size > 1 << 16) return 0;
    const std::vector<std::uint8_t> bytes(data, data + size);
    try {
        (void)parseVehicleTable(vorel::assets::parseTable(bytes));
    } catch (const std::exception&) {
    }
    vorel::assets::Level level;
    try {
        level = vorel::assets::parseLevel(bytes);
    } catch (const std::exception&) {
        return 0;
    }
    VehicleSet set;
    try {
        set.load(level, [&](const std::string&) { return &level; }, {{"Car", 0, 3}});
    } catch (const std::exception&) {
        return 0;
    }
    static const CollisionWorld world = [] {
        CollisionWorld flat;
        CollisionWorld::Entry entry;
        entry.item = vorel::testsupport::collisionItem(
            vorel::testsupport::quad({-50, 0, -50}, {-50, 0, 50}, {50, 0, 50}, {50, 0, -50}));
        entry.layer = 1;
        flat.entries.push_back(std::move(entry));
        return flat;
    }();
    const WheelRay ray = [](const VehicleVec3& from, const VehicleVec3& to) { return castWheelRay(world, from, to, {}); };
    const BodyInputs drive = bodyInputs(DriveCommand{0.5f, true, false, false});
    for (std::size_t i = 0; i < set.records.size() && i < 4; ++i) {
        const VehicleRecord& record = set.records[i];
        VehicleRigidBody body = vehicleRigidBody(record, {0, 1, 0}, 0.5f);
        DrivetrainState drivetrain = vehicleDrivetrain(record);
        for (int step = 0; step < 4; ++step) {
            (void)stepVehiclePhysics(body, drivetrain, record, drive, step == 0, ray, 1.0f / 30, nullptr);
            (void)updateVehicleActivation(body, 1.0f / 30);
        }
    }
    return 0;
}
