#pragma once

// Vehicles as a level holds them: a vehicle class level (object type 183, its parameters and
// the "WheelNN" placement objects of its wheels), the placed vehicle objects, a class lookup
// over them all, and the vehicle sheet of the characters table.

#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/table_writer.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorel::testsupport {

// One placement object of a vehicle class level, named as the test writes it.
struct WheelPlacementSpec {
    std::string name;
    std::array<float, 3> position{};
};

struct VehicleClassSpec {
    std::string className = "vehicle_car";
    std::vector<assets::LevelParam> params;  // declared with flags 2, so objects may override
    std::vector<WheelPlacementSpec> wheels;
};

// The class levels of a fixture level, shared by every copy of its lookup.
class VehicleClasses {
public:
    // Adds a vehicle class level; its placement objects use the placement class.
    void add(const VehicleClassSpec& spec);
    // Adds any other class level under a name (for objects that are not vehicles).
    void addLevel(const std::string& className, assets::Level level);
    const assets::Level* find(const std::string& className) const;
    assets::ClassLookup lookup() const;

private:
    std::shared_ptr<std::map<std::string, assets::Level>> levels_ = std::make_shared<std::map<std::string, assets::Level>>();
};

// The class of wheel placement objects: declares "meshname", "initialposition" and
// "initialorientation" so that objects may set them.
inline constexpr const char* kWheelPlacementClass = "vehicle_wheel_locator";

// A placed object of a class with its own parameter values.
assets::LevelObject placedVehicle(const std::string& className, const std::string& name,
                                  std::vector<assets::LevelParam> params = {});

// The vehicle sheet of the characters table: one row per (name, hearts), every other column
// numbered.
TableSheetSpec vehicleSheet(const std::vector<std::pair<std::string, std::int32_t>>& rows);
// The characters table with the vehicle rows (name, hearts) on sheet 1, every other column
// numbered, and one dummy row on sheet 0.
Bytes vehicleTableFile(const std::vector<std::pair<std::string, std::int32_t>>& rows);

}  // namespace vorel::testsupport
