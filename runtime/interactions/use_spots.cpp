/*
 * Gathers the simple-use objects of a level that have a use zone, and turns a use press inside a
 * zone into an action naming the trigger object. load() resolves each object's placement,
 * parameters and zone once, and update() then works from those copies. Firing clears a spot's
 * active flag, so it stays silent until reactivate() is called with its name.
 */
#include "runtime/interactions/use_spots.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"

#include <cmath>
#include <optional>
#include <unordered_map>

namespace vorel::runtime {

void UseSpotSet::load(const assets::Level& level, const assets::ClassLookup& classLookup) {
    spots.clear();
    std::unordered_map<std::uint32_t, std::string> names;
    for (const assets::LevelObject& o : level.objects) {
        std::string lower = assets::lowerAscii(o.name);
        // Maps hashes back to lower-cased names, since the trigger parameter is looked up by hash
        // below. If two names share a hash, the later object wins. std::move is only a cast here,
        // so the hash still reads the full string.
        names[assets::nameHash(lower)] = std::move(lower);
    }
    for (std::uint64_t i = 0; i < level.objects.size(); ++i) {
        const assets::LevelObject& o = level.objects[i];
        if (o.className != "props/prop_simpleuse") continue;
        const assets::Level* classLevel = classLookup(o.className);
        if (!classLevel) continue;
        const std::optional<assets::Placement> start = assets::objectStart(level, o.name);
        if (!start) continue;

        UseSpot spot;
        spot.name = assets::lowerAscii(o.name);
        spot.objectIndex = i;
        spot.position = start->position;
        spot.matrix = assets::placementMatrix(*start);
        if (const auto* p = assets::effectiveParam(o, *classLevel, assets::nameHash("TriggerObject"))) {
            const auto it = names.find(assets::objectReferenceHash(*p));
            // A reference that matches no object leaves trigger empty, and update() passes over
            // such a spot.
            if (it != names.end()) spot.trigger = it->second;
        }
        if (const auto* p = assets::effectiveParam(o, *classLevel, assets::nameHash("SendPlayerObject")))
            spot.sendPlayer = p->value != 0;
        if (const auto* p = assets::effectiveParam(o, *classLevel, assets::nameHash("UseStartActive")))
            spot.active = p->value != 0;
        bool hasZone = false;
        // The first bound with this name is used, and an object whose class has none is dropped.
        for (const assets::LevelBound& b : classLevel->bounds) {
            if (assets::lowerAscii(b.name) != "usebound") continue;
            spot.zoneCentre = b.centre;
            spot.zoneHalfSize = b.extent;
            hasZone = true;
            break;
        }
        if (hasZone) spots.push_back(std::move(spot));
    }
}

bool UseSpotSet::inZone(const UseSpot& spot, const float* position) {
    // The negated comparison treats a NaN as outside. A position exactly on the boundary is
    // outside too: with centre 0 and half size 1 around 10, 10.9 is in and 11 is out.
    for (int k = 0; k < 3; ++k)
        if (!(std::fabs(position[k] - spot.position[k] - spot.zoneCentre[k]) < spot.zoneHalfSize[k])) return false;
    return true;
}

std::vector<UseSpotAction> UseSpotSet::update(const assets::PlacedObjectState& state, const float* position,
                                              bool usePressed, bool free) {
    if (!usePressed || !free) return {};
    // With overlapping zones the first eligible spot in level order fires, and the next one needs
    // another update with use pressed.
    for (UseSpot& spot : spots) {
        if (spot.trigger.empty() || !spot.active || state.isDisabled(spot.name) || !inZone(spot, position)) continue;
        spot.active = false;
        return {UseSpotAction{spot.name, spot.trigger, spot.sendPlayer}};
    }
    return {};
}

// The comparison is exact, so the name must be lower-cased as load() stored it.
void UseSpotSet::reactivate(const std::string& name) {
    for (UseSpot& spot : spots)
        if (spot.name == name) spot.active = true;
}

}  // namespace vorel::runtime
