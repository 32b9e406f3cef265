/*
 * Turns a level's placed breakable objects into entries and tests a moving vehicle against them.
 * load clears the list, so it has to run before loadScriptDestroyed, which appends objects that a
 * script alone may destroy. smash filters the entries by their flags and the placed-object state,
 * runs a coarse and a fine box test, then applies either a hit-machine message or 100 points of
 * damage. Health and the destroyed flag stay in the entries between calls, so a smashed prop is
 * not reported again until the list is reloaded.
 */
#include "runtime/vehicles/vehicle_prop_smash.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/props/destroy_reaction.hpp"
#include "runtime/script/script_arguments.hpp"

#include <bit>
#include <cmath>

namespace vorel::runtime {

namespace {

// Scans to the end without stopping early, so of several objects sharing a name the last one wins;
// null when none matches.
const assets::LevelObject* lastObjectNamed(const assets::Level& level, const std::string& name) {
    const assets::LevelObject* found = nullptr;
    for (const assets::LevelObject& object : level.objects) {
        if (object.name == name) found = &object;
    }
    return found;
}

// A parameter's value as an integer: a float truncated, any other type as stored.
std::int32_t integerValue(const assets::LevelParam& param) {
    // Type 0 keeps the bit pattern of a float in value: 0x3FC00000 is 1.5 and gives 1, where a
    // plain cast would give 1069547520.
    if (param.type == 0) return saturatedInt32(std::bit_cast<float>(param.value));
    return static_cast<std::int32_t>(param.value);
}

bool nonZero(const assets::LevelParam& param) {
    // Compared as a float because -0.0 has non-zero bits yet must count as zero.
    if (param.type == 0) return std::bit_cast<float>(param.value) != 0;
    return param.value != 0;
}

const char* const kSmashClasses[] = {"koprops/koprop_wobblydestructible", "koprops/koprop_simpledestructible",
                                     "props/prop_trafficlight", "props/prop_respawnabledestructible"};

}  // namespace

// Moves a box through a column-major matrix and returns the axis-aligned box around the result.
SmashBox worldSmashBox(const std::array<float, 16>& m, const SmashBox& box) {
    SmashBox out;
    const VehicleVec3& c = box.centre;
    for (std::size_t i = 0; i < 3; ++i) out.centre[i] = m[i] * c[0] + m[4 + i] * c[1] + m[8 + i] * c[2] + m[12 + i];
    // Near-upright, unturned placements keep their extents as they are. For a turn about the Y
    // axis this covers roughly 2.5 degrees either way.
    if (m[0] > 0.99899995f && m[5] > 0.99899995f) {
        out.halfExtents = box.halfExtents;
        return out;
    }
    // Absolute matrix terms give the extents that enclose the turned box. Half extents (2, 1, 1)
    // turned 45 degrees about Y become about (2.12, 1, 2.12).
    for (std::size_t i = 0; i < 3; ++i) {
        out.halfExtents[i] = std::fabs(m[i]) * box.halfExtents[0] + std::fabs(m[4 + i]) * box.halfExtents[1] +
                             std::fabs(m[8 + i]) * box.halfExtents[2];
    }
    return out;
}

// One separated axis is enough to reject. Boxes that just touch overlap: centres 3 apart with half
// extents 1 and 2 pass.
bool smashBoxesOverlap(const SmashBox& a, const SmashBox& b) {
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::fabs(a.centre[i] - b.centre[i]) > a.halfExtents[i] + b.halfExtents[i]) return false;
    }
    return true;
}

bool vehicleSmashPassRuns(const SmashingVehicle& v) {
    const VehicleVec3& u = v.velocity;
    return v.driving && std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) > 0;
}

// The coarse test compares world boxes and cheaply rejects distant props. The fine test then works
// along the prop's own axes, against bounds even when the coarse test used the root box.
bool vehicleSmashesProp(const SmashingVehicle& v, const SmashableProp& prop) {
    const SmashBox propBox = worldSmashBox(prop.matrix, prop.hasRootBox ? prop.rootBox : prop.bounds);
    if (!smashBoxesOverlap(propBox, worldSmashBox(v.matrix, v.coarseBox))) return false;
    const SmashBox fine = worldSmashBox(v.matrix, v.fineBox);
    const std::array<float, 16>& m = prop.matrix;
    const VehicleVec3 d{fine.centre[0] - m[12], fine.centre[1] - m[13], fine.centre[2] - m[14]};
    for (std::size_t i = 0; i < 3; ++i) {
        // Dotting with each matrix column undoes the placement's rotation, which holds while the
        // columns are unit length and perpendicular.
        const float local = m[4 * i] * d[0] + m[4 * i + 1] * d[1] + m[4 * i + 2] * d[2];
        // Written as a negated <= so that a NaN counts as a miss.
        if (!(std::fabs(prop.bounds.centre[i] - local) <= fine.halfExtents[i] + prop.bounds.halfExtents[i])) return false;
    }
    return true;
}

SmashDamage applySmashDamage(std::int16_t health) {
    const auto next = static_cast<std::int16_t>(health - 100);
    // True exactly when the new 16-bit health is zero or less. Health 101 gives 0 here and
    // survives with 1 left; health 100 gives 65535 and is destroyed at 0.
    const auto test = static_cast<std::uint16_t>(health - 101);
    return {next, test > 32766};
}

void VehiclePropSmasher::load(const assets::Level& level,
                              const std::function<const assets::Level*(const std::string&)>& classLookup,
                              const std::vector<assets::ObjectCollision>& collisions) {
    entries.clear();
    for (const assets::ObjectCollision& c : collisions) {
        // Collisions that share a name each get an entry, but all of them read their parameters
        // from the same last object.
        const assets::LevelObject* object = lastObjectNamed(level, c.name);
        const assets::Level* cls = classLookup(c.className);
        if (object == nullptr || cls == nullptr) continue;
        const std::int32_t kind = assets::objectKind(*object, *cls);
        const DestroyEffectSet set = destroyEffectSet(static_cast<std::uint8_t>(kind));
        bool noPhysics = false;
        if (static_cast<std::uint8_t>(kind) == 67) {
            const assets::LevelParam* p = assets::effectiveParam(*object, *cls, assets::nameHash("NoPhysics"));
            // A missing NoPhysics parameter counts as set.
            noPhysics = p == nullptr || nonZero(*p);
        }
        bool smashClass = false;
        for (const char* name : kSmashClasses) smashClass = smashClass || c.className == name;
        const bool ported = destroyEffectsPorted(set);
        // Objects that merely have ported destroy effects are kept too: smash passes over them,
        // but destroyData can still find them.
        if (!smashClass && !(noPhysics || c.className == "props/ability_dynamitedestructible" || ported)) continue;

        Entry e;
        e.name = c.name;
        e.collisionDefault = c.enabledByDefault;
        e.smashable = smashClass || noPhysics;
        e.hitMachine = noPhysics;
        e.prop.matrix = c.matrix;
        e.prop.bounds = {c.centre, c.halfExtent};
        if (c.item != nullptr && !c.item->nodes.empty()) {
            e.prop.rootBox = {c.item->nodes[0].centre, c.item->nodes[0].halfExtent};
            e.prop.hasRootBox = true;
        }
        // The hit machine takes precedence over the class, and such an entry's health stays 0 and
        // unused by smash.
        if (e.hitMachine) {
            e.hitMachineProp = hitMachineProp(*object, *cls);
        } else if (c.className == "koprops/koprop_simpledestructible" ||
                   c.className == "props/prop_respawnabledestructible") {
            // One hit is enough: 1 - 100 is below zero.
            e.health = 1;
        } else {
            const assets::LevelParam* p = assets::effectiveParam(*object, *cls, assets::nameHash("WobbleHealth"));
            // Without WobbleHealth the first hit destroys. A value of 250 goes to 150, 50 and -50,
            // so the third hit does.
            e.health = static_cast<std::int16_t>(p != nullptr ? integerValue(*p) : 2);
        }
        // An entry accepted for its class or NoPhysics may have a set that is not ported; it falls
        // back to Set1.
        e.destroyEffects = propDestroyEffects(*object, *cls, ported ? set : DestroyEffectSet::Set1);
        entries.push_back(std::move(e));
    }
}

void VehiclePropSmasher::loadScriptDestroyed(
    const assets::Level& level, const std::function<const assets::Level*(const std::string&)>& classLookup,
    const std::vector<assets::Placement>& placements,
    const std::function<std::optional<SmashBox>(const assets::Placement&)>& boxOf) {
    for (const assets::Placement& p : placements) {
        if (p.objectIndex >= level.objects.size()) continue;
        bool known = false;
        // Entries appended by this loop are checked as well, so repeated placement names yield one
        // entry and those from load take priority.
        for (const Entry& e : entries) known = known || e.name == p.name;
        if (known) continue;
        const assets::LevelObject& object = level.objects[static_cast<std::size_t>(p.objectIndex)];
        const assets::Level* cls = classLookup(object.className);
        if (cls == nullptr) continue;
        const DestroyEffectSet set = destroyEffectSet(static_cast<std::uint8_t>(assets::objectKind(object, *cls)));
        if (!destroyEffectsPorted(set)) continue;
        const std::optional<SmashBox> box = boxOf(p);
        if (!box) continue;
        // smashable keeps its default of false, which is what makes smash ignore this entry.
        Entry e;
        e.name = p.name;
        e.collisionDefault = true;
        e.prop.matrix = assets::placementMatrix(p);
        e.prop.bounds = *box;
        e.destroyEffects = propDestroyEffects(object, *cls, set);
        entries.push_back(std::move(e));
    }
}

std::vector<SmashedProp> VehiclePropSmasher::smash(const SmashingVehicle& vehicle,
                                                   const assets::PlacedObjectState& state) {
    std::vector<SmashedProp> out;
    if (!vehicleSmashPassRuns(vehicle)) return out;
    for (Entry& e : entries) {
        // The box test stands last so that it runs only for props still eligible.
        if (!e.smashable || e.destroyed || state.isDisabled(e.name) || !state.collisionEnabled(e.name, e.collisionDefault) ||
            !vehicleSmashesProp(vehicle, e.prop)) {
            continue;
        }
        bool smashed = false;
        if (e.hitMachine) {
            smashed = hitMachineMessage0(e.hitMachineProp, vehicleSmashMessage()) == kHitSpent;
        } else {
            const SmashDamage damage = applySmashDamage(e.health);
            // Stored even when the prop survives, so each further call that still overlaps takes
            // another 100.
            e.health = damage.health;
            smashed = damage.destroyed;
        }
        if (!smashed) continue;
        e.destroyed = true;
        out.push_back({e.name, e.prop, e.health, e.destroyEffects});
    }
    return out;
}

// Needs a lower-case name. Returns a copy and does not look at the destroyed flag, so smashed
// props are still found.
std::optional<SmashedProp> VehiclePropSmasher::destroyData(const std::string& name) const {
    for (const Entry& e : entries) {
        if (assets::lowerAscii(e.name) == name) return SmashedProp{e.name, e.prop, e.health, e.destroyEffects};
    }
    return std::nullopt;
}

// Counts smashable entries, including those already destroyed.
std::size_t VehiclePropSmasher::propCount() const {
    std::size_t n = 0;
    for (const Entry& e : entries) n += e.smashable ? 1 : 0;
    return n;
}

}  // namespace vorel::runtime
