/*
 * Builds vehicle classes as in-memory levels keyed by class name, together with the objects and
 * table sheets that refer to them. VehicleClasses::add turns a spec into a class level with an
 * object per wheel, lookup gives a loader a function over the same map, and placedVehicle makes an
 * object whose class name that function resolves. Classes stay in memory; the vehicle table is
 * what becomes file bytes.
 */
#include "tests/support/vehicle_fixture.hpp"

#include "tests/support/level_writer.hpp"
#include "tests/support/table_writer.hpp"

namespace vorel::testsupport {

namespace {

// Supplies the defaults for wheel objects: add gives each wheel just a position, so mesh and
// orientation come from here.
assets::Level placementClass() {
    assets::Level level;
    level.params.push_back(levelTextParam("meshname", "wheel"));
    level.params.push_back(levelVec3Param("initialposition", {0, 0, 0}));
    level.params.push_back(levelVec3Param("initialorientation", {0, 0, 0}));
    return level;
}

}  // namespace

void VehicleClasses::add(const VehicleClassSpec& spec) {
    assets::Level level;
    level.params.push_back(levelIntParam("ObjectType", 183));
    level.params.insert(level.params.end(), spec.params.begin(), spec.params.end());
    for (const WheelPlacementSpec& wheel : spec.wheels) {
        assets::LevelObject object;
        object.className = kWheelPlacementClass;
        object.name = wheel.name;
        object.params.push_back(levelVec3Param("initialposition", wheel.position));
        level.objects.push_back(object);
    }
    (*levels_)[spec.className] = std::move(level);
    // Added once, with the first vehicle. The test also keeps a placement class that addLevel put
    // in earlier.
    if (levels_->count(kWheelPlacementClass) == 0) (*levels_)[kWheelPlacementClass] = placementClass();
}

// Replaces a class already stored under this name.
void VehicleClasses::addLevel(const std::string& className, assets::Level level) {
    (*levels_)[className] = std::move(level);
}

// Returns a pointer into the map, or null for an unknown class.
const assets::Level* VehicleClasses::find(const std::string& className) const {
    const auto it = levels_->find(className);
    return it == levels_->end() ? nullptr : &it->second;
}

assets::ClassLookup VehicleClasses::lookup() const {
    // Captures the pointer to the map and not a copy of its contents, so classes added after this
    // call are found too.
    return [levels = levels_](const std::string& className) -> const assets::Level* {
        const auto it = levels->find(className);
        return it == levels->end() ? nullptr : &it->second;
    };
}

assets::LevelObject placedVehicle(const std::string& className, const std::string& name,
                                  std::vector<assets::LevelParam> params) {
    assets::LevelObject object;
    object.className = className;
    object.name = name;
    object.roomName = "room1";
    object.params = std::move(params);
    return object;
}

TableSheetSpec vehicleSheet(const std::vector<std::pair<std::string, std::int32_t>>& rows) {
    TableSheetSpec vehicles;
    // One type per cell of a row: 5 for the text column, 7 for the integers.
    vehicles.types = {7, 5, 7, 7, 7, 7, 7, 7, 7};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto n = static_cast<int>(i);
        // Row 2 with {"car", 9} becomes 2, "car", 102, 9, 202, 1, 2, 3, 4. The filler differs by
        // column, so reading the wrong one shows.
        vehicles.rows.push_back({TableCell(n), TableCell(rows[i].first), TableCell(100 + n), TableCell(rows[i].second),
                                 TableCell(200 + n), TableCell(1), TableCell(2), TableCell(3), TableCell(4)});
    }
    return vehicles;
}

Bytes vehicleTableFile(const std::vector<std::pair<std::string, std::int32_t>>& rows) {
    // A one-cell sheet comes first, so a reader must pick the vehicle sheet as the second one.
    TableSheetSpec first;
    first.types = {7};
    first.rows = {{TableCell(1)}};
    return writeTable({first, vehicleSheet(rows)});
}

}  // namespace vorel::testsupport
