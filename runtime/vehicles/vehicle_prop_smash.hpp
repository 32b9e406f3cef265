#pragma once

// Driving through breakable scenery smashes it: one entry per placed object a vehicle may
// smash or a script may destroy, with its placement, boxes, health and destroy effects.

#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "assets/object_collision.hpp"
#include "assets/placements.hpp"
#include "runtime/props/hit_machine.hpp"
#include "runtime/props/prop_destroy_effects.hpp"
#include "runtime/vehicles/vehicle_specs.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

// An axis-aligned box in the frame it is given in.
struct SmashBox {
    VehicleVec3 centre{};
    VehicleVec3 halfExtents{};
};

struct SmashableProp {
    std::array<float, 16> matrix{};  // column-major placement
    SmashBox bounds;                 // object coordinates
    SmashBox rootBox;                // the collision tree's root box, object coordinates
    bool hasRootBox = false;
};

struct SmashingVehicle {
    std::array<float, 16> matrix{};
    SmashBox coarseBox;  // vehicle coordinates
    SmashBox fineBox;
    VehicleVec3 velocity{};
    bool driving = false;
};

struct SmashedProp {
    std::string name;
    SmashableProp prop;
    std::int16_t health = 0;
    PropDestroyEffects destroyEffects;
};

struct SmashDamage {
    std::int16_t health = 0;
    bool destroyed = false;
};

SmashBox worldSmashBox(const std::array<float, 16>& m, const SmashBox& box);
bool smashBoxesOverlap(const SmashBox& a, const SmashBox& b);
bool vehicleSmashPassRuns(const SmashingVehicle& vehicle);
bool vehicleSmashesProp(const SmashingVehicle& vehicle, const SmashableProp& prop);
SmashDamage applySmashDamage(std::int16_t health);

class VehiclePropSmasher {
public:
    struct Entry {
        std::string name;
        bool collisionDefault = false;
        bool smashable = false;
        bool hitMachine = false;
        HitMachineProp hitMachineProp;
        SmashableProp prop;
        std::int16_t health = 0;
        PropDestroyEffects destroyEffects;
        bool destroyed = false;
    };

    // Replaces every entry. An empty class lookup throws std::bad_function_call.
    void load(const assets::Level& level, const std::function<const assets::Level*(const std::string&)>& classLookup,
              const std::vector<assets::ObjectCollision>& collisions);
    // Appends destroy-only entries for placements of objects whose kind has destroy effects.
    void loadScriptDestroyed(const assets::Level& level,
                             const std::function<const assets::Level*(const std::string&)>& classLookup,
                             const std::vector<assets::Placement>& placements,
                             const std::function<std::optional<SmashBox>(const assets::Placement&)>& boxOf);
    std::vector<SmashedProp> smash(const SmashingVehicle& vehicle, const assets::PlacedObjectState& state);
    // The first entry whose lower-cased name equals `name` exactly.
    std::optional<SmashedProp> destroyData(const std::string& name) const;
    std::size_t propCount() const;

    std::vector<Entry> entries;
};

}  // namespace vorel::runtime
