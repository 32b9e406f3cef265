/*
 * Creates and updates the driver records of script-controlled cars, keyed by lower-cased vehicle
 * name. vehicleAiNative builds a fallback matrix from the object's position and passes it to
 * setAi, which starts a fresh record, or to setVoreld, which reuses a record if there is one and
 * turns it into a pursuit along a path. The matrix of the vehicle's scene node is preferred over
 * the fallback whenever it can be found. A pursuit also leaves a hearts request that is taken
 * once.
 */
#include "runtime/script/vehicle_ai_natives.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/script/script_runner.hpp"
#include "runtime/traffic/script_cars.hpp"

#include <utility>

namespace vorel::runtime {

// The result points into the record, so it must not outlive it. Map entries do not move when other
// cars are added, but erasing this one would leave the pointers dangling.
ScriptCarDriver scriptCarDriver(VehicleAiRecord& record) {
    return {&record.driver, &record.vehicle, &record.steering, &record.lights, &record.kinematic, &record.inputs};
}

VehicleAiRecord& VehicleAiNatives::create(const std::string& name, const DriverMatrix& matrix) {
    VehicleAiRecord record;
    // A script car's only hook stores the kinematic switch in its own record.
    AiDriverHooks hooks;
    hooks.setKinematic = [&record](bool on) { record.kinematic = on ? 1 : 0; };
    record.driver = createAiDriverRecord(1.0f, vehicleMatrix(name, matrix), hooks);
    // An existing entry is overwritten in place: pointers to it stay valid, but everything they
    // show has been reset.
    VehicleAiRecord& stored = records[name];
    stored = record;
    return stored;
}

VehicleAiRecord& VehicleAiNatives::setAi(const std::string& name, const DriverMatrix& matrix) {
    return create(name, matrix);
}

void VehicleAiNatives::setVoreld(const std::string& name, const DriverMatrix& matrix, std::uint32_t pathHash,
                                 float value) {
    // An existing record is kept so that the driving parts and the driver fields not set below
    // survive a restarted pursuit.
    VehicleAiRecord* existing = mutableRecord(name);
    VehicleAiRecord& record = existing ? *existing : create(name, matrix);
    record.driver.flags |= kDriverActive;
    heartsTarget = name;
    heartsPending = true;
    record.kinematic = 0;
    record.count = 2;
    // A car already being pursued is put back to route driving, so that its state differs from the
    // requested one again and the pursuit can be entered afresh.
    if (record.driver.state == kDriverPursued) record.driver.state = kDriverDriveRoute;
    record.driver.requestedState = kDriverPursued;
    record.driver.route = pathHash;
    record.pursuitValue = value;
    record.pursuitBase = value;
    record.pursuitCompanion = 0;
    // Looked up again because an existing record did not pass through create, and the car may have
    // moved since it was made.
    const DriverMatrix at = vehicleMatrix(name, matrix);
    // Row 3 of the matrix is the translation, so the search starts from where the car is now.
    // Without a search function the pursuit starts at distance 0.
    record.driver.distance = nearestPathPlace ? nearestPathPlace(pathHash, at[3].data(), 10, 1.0f) : 0.0f;
    record.counter = 0;
    record.pursuitPathHash = pathHash;
    record.pursuitSetUp = 1;
    if (levelPath) {
        // The table is rebuilt on each call, but only if the path is found; otherwise a table
        // stored earlier for this hash stays.
        if (const assets::LevelPath* path = levelPath(pathHash)) pathTables[pathHash] = voreldPathTable(*path);
    }
    voreldNodeTest(true, record.nodeBytes);
}

DriverMatrix VehicleAiNatives::vehicleMatrix(const std::string& name, const DriverMatrix& fallback) const {
    if (!nodeMatrix) return fallback;
    return nodeMatrix(name).value_or(fallback);
}

const VehicleAiRecord* VehicleAiNatives::find(const std::string& name) const {
    const auto found = records.find(name);
    return found == records.end() ? nullptr : &found->second;
}

VehicleAiRecord* VehicleAiNatives::mutableRecord(const std::string& name) {
    const auto found = records.find(name);
    return found == records.end() ? nullptr : &found->second;
}

const VoreldPathTable* VehicleAiNatives::pathTable(std::uint32_t pathHash) const {
    const auto found = pathTables.find(pathHash);
    return found == pathTables.end() ? nullptr : &found->second;
}

// There is a single slot: if two pursuits start before it is taken, only the later car is
// reported. Clearing the flag first makes the next call return nothing.
std::optional<std::string> VehicleAiNatives::takeTargetHeartsRequest() {
    if (!heartsPending) return std::nullopt;
    heartsPending = false;
    return heartsTarget;
}

// ---- The runner's entries.

void ScriptRunner::vehicleAiNative(const assets::ScriptCall& call, bool voreld) {
    const std::vector<std::string>& a = call.args;
    if (a.size() < (voreld ? 3u : 1u)) return;
    const std::string name = assets::lowerAscii(a[0]);
    // Identity axes with a zero translation. If the object's position is unknown, the fallback
    // stays at the origin.
    DriverMatrix matrix{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
    std::array<float, 3> at{};
    if (objectPosition && objectPosition(name, at.data())) {
        matrix[3] = at;
    }
    if (!voreld) {
        vehicleAi.setAi(name, matrix);
        return;
    }
    vehicleAi.setVoreld(name, matrix, assets::nameHash(a[1]), read(a[2]));
    // The search does not stop at the first match, so each listed vehicle with this name is asked
    // to drive its route. Names are lowered here because the list may keep their original case.
    for (std::size_t i = 0; i < vehicles_->size(); ++i) {
        if (assets::lowerAscii(vehicles_->nameAt(i)) == name) vehicles_->requestState(i, kDriverDriveRoute);
    }
}

void ScriptRunner::vehicleThrowObjectsNative(const assets::ScriptCall& call) {
    if (call.args.size() < 2) return;
    VehicleAiRecord* record = vehicleAi.mutableRecord(assets::lowerAscii(call.args[0]));
    // A car without a record passes a null driver, and the second argument is still evaluated.
    setVehicleThrowObjects(record ? &record->driver : nullptr, read(call.args[1]));
}

}  // namespace vorel::runtime
