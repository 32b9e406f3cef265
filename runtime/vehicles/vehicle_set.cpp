/*
 * Keeps the records of a level's vehicles and applies state requests and script natives to them. A
 * state change takes two steps: requestState notes the wanted state, and promotePending or settle
 * later copies it into the current one. Natives arrive through apply, which looks records up by
 * lower-case name and uses the two optional callbacks for anything about seated characters.
 * Unknown names and indexes out of range are ignored.
 */
#include "runtime/vehicles/vehicle_set.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/vehicles/vehicle_drive.hpp"

namespace vorel::runtime {

namespace {

// NaN counts as set, as any non-zero value does.
bool isSet(float value) { return !(value == 0); }

}  // namespace

void VehicleSet::load(const assets::Level& level, const assets::ClassLookup& classLookup,
                      const std::vector<VehicleTableRow>& table) {
    records.clear();
    // Filled apart from records and moved in at the end, so an exception midway leaves the set
    // cleared. Pointers from an earlier find do not survive a reload.
    std::vector<VehicleRecord> loaded;
    for (const assets::LevelObject& object : level.objects) {
        const assets::Level* classLevel = classLookup(object.className);
        if (classLevel == nullptr || !assets::isVehicleClassFile(*classLevel)) continue;
        VehicleRecord record;
        record.name = object.name;
        record.className = object.className;
        record.roomName = object.roomName;
        const ParamReader reader{object, *classLevel};
        readParameters(reader, table, record);
        readWheelsAndEngine(reader, classLookup, record);
        loaded.push_back(std::move(record));
    }
    records = std::move(loaded);
}

// Only the stored name is lowered, not the key: a record "Truck" is found by "truck" but not by
// "Truck".
const VehicleRecord* VehicleSet::find(const std::string& name) const {
    for (const VehicleRecord& record : records) {
        if (assets::lowerAscii(record.name) == name) return &record;
    }
    return nullptr;
}

// Dropping const is valid here because the set itself is not const in this call.
VehicleRecord* VehicleSet::mutableFind(const std::string& name) {
    return const_cast<VehicleRecord*>(static_cast<const VehicleSet&>(*this).find(name));
}

VehicleRecord* VehicleSet::limitSpeed(const std::string& name, float limit) {
    VehicleRecord* record = mutableFind(name);
    if (record != nullptr) {
        record->speedLimit = limit;
        // A separate flag lets a limit of 0 count as a real limit.
        record->speedLimited = true;
    }
    return record;
}

// The current state is untouched until promotion. A second request before then replaces the first.
void VehicleSet::requestState(std::size_t index, std::uint16_t state) {
    if (index >= records.size()) return;
    records[index].requestedState = state;
    records[index].statePending = true;
}

void VehicleSet::promotePending() {
    for (VehicleRecord& record : records) {
        if (!record.statePending) continue;
        record.statePending = false;
        record.state = record.requestedState;
    }
}

// Copies the requested state whether or not it is pending, and leaves the pending flag alone; a
// later promotion then copies whatever is requested by that time.
void VehicleSet::settle() {
    for (VehicleRecord& record : records) record.state = record.requestedState;
}

// The follow-up depends on the current state, not on a request still waiting; with no follow-up
// nothing is requested.
void VehicleSet::playerEntered(std::size_t index) {
    if (index >= records.size()) return;
    if (const auto next = requestedStateOnPlayerEntered(records[index].state)) requestState(index, *next);
}

void VehicleSet::playerExited(std::size_t index) {
    if (index >= records.size()) return;
    if (const auto next = requestedStateOnPlayerExited(records[index].state)) requestState(index, *next);
}

bool VehicleSet::apply(VehicleNativeKind kind, const std::string& object, float value, const std::string& text) {
    const std::string player = seatedVehicleOf ? assets::lowerAscii(seatedVehicleOf("player1")) : std::string();
    const auto seatedOf = [&](const std::string& who) {
        return seatedVehicleOf ? assets::lowerAscii(seatedVehicleOf(who)) : std::string();
    };
    switch (kind) {
    case VehicleNativeKind::SetLocked:
        if (VehicleRecord* r = mutableFind(object)) {
            r->flags = static_cast<std::uint8_t>(isSet(value) ? (r->flags | kVehicleLocked)
                                                              : (r->flags & ~kVehicleLocked));
        }
        return true;
    case VehicleNativeKind::SetForcedStop:
        if (VehicleRecord* r = mutableFind(object)) r->forcedStop = isSet(value);
        return true;
    case VehicleNativeKind::SetForcedStopOnMyVehicle: {
        const std::string vehicle = seatedOf(object);
        // Stops an unseated character's empty result from matching a record whose name is empty.
        if (!vehicle.empty()) {
            if (VehicleRecord* r = mutableFind(vehicle)) r->forcedStop = isSet(value);
        }
        return true;
    }
    case VehicleNativeKind::AllowJumpOut:
        if (VehicleRecord* r = mutableFind(object)) {
            // The flag has the opposite sense to the value: 0 sets the block, while anything else,
            // NaN included, clears it.
            r->flags = static_cast<std::uint8_t>(value == 0 ? (r->flags | kVehicleJumpOutBlocked)
                                                            : (r->flags & ~kVehicleJumpOutBlocked));
        }
        return true;
    case VehicleNativeKind::SetUnshovable:
        if (VehicleRecord* r = mutableFind(object)) {
            // States 6 and 7 refuse the change, and false makes the caller try again.
            if (r->state == 6 || r->state == 7) return false;
            // Not pending: the next settle makes it current, a promotion does not.
            r->requestedState = 10;
        }
        return true;
    case VehicleNativeKind::JumpOut: {
        // Here object names the character, and the vehicle is the one that character sits in.
        const std::string vehicle = seatedOf(object);
        if (!vehicle.empty() && requestBoarding) requestBoarding(BoardingRequestKind::Leave, object, vehicle);
        return true;
    }
    case VehicleNativeKind::JumpIn:
        // text names the vehicle and must already be lower-case. An unknown vehicle drops the
        // request but still reports it as done.
        if (find(text) != nullptr && requestBoarding) requestBoarding(BoardingRequestKind::Board, object, text);
        return true;
    case VehicleNativeKind::StopPlayerVehicle:
        if (!player.empty()) {
            if (VehicleRecord* r = mutableFind(player)) {
                // The zero limit is applied whatever the value is; only forcedStop follows it.
                r->speedLimit = 0;
                r->speedLimited = true;
                r->forcedStop = isSet(value);
            }
        }
        return true;
    case VehicleNativeKind::SetTopSpeed:
        if (VehicleRecord* r = mutableFind(object)) r->topSpeed = value;
        return true;
    }
    // A kind outside the cases above counts as done, so it is not retried.
    return true;
}

}  // namespace vorel::runtime
