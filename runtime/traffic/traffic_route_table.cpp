/*
 * Keeps the list of routes traffic may use and a parallel set of on/off bits, both addressed by a
 * route's position in the list. collectTrafficRoutes fills them from the junctions, and
 * linkTrafficRouteSignals then records which junction each route ends or starts at. Script
 * switches act on the bits once the table is ready; before that, disables wait in the pending list
 * until applyPendingTrafficRoutes carries them out.
 */
#include "runtime/traffic/traffic_route_table.hpp"

#include "assets/path_name_hash.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vorel::runtime {

namespace {

// Grows the list as needed and leaves skipped bits off: setting bit 5 of a 2-bit list makes it 6
// long with bits 2 to 4 false.
void setBit(std::vector<bool>& bits, std::size_t index, bool on) {
    if (bits.size() <= index) bits.resize(index + 1, false);
    bits[index] = on;
}

}  // namespace

std::optional<std::uint64_t> trafficRouteIndex(const TrafficRouteTable& table, std::uint32_t hash) {
    const auto it = std::find(table.routes.begin(), table.routes.end(), hash);
    if (it == table.routes.end()) return std::nullopt;
    return static_cast<std::uint64_t>(it - table.routes.begin());
}

// An unknown route counts as disabled, as does one without a bit.
bool trafficRouteEnabled(const TrafficRouteTable& table, std::uint32_t hash) {
    const auto index = trafficRouteIndex(table, hash);
    return index && *index < table.enabled.size() && table.enabled[*index];
}

std::optional<std::uint32_t> trafficPointRoute(const TrafficRouteTable& table, std::uint32_t hash) {
    const auto index = trafficRouteIndex(table, hash);
    if (!index) return std::nullopt;
    return static_cast<std::uint32_t>(*index);
}

void enableTrafficPath(TrafficRouteTable& table, std::uint32_t hash, bool on) {
    if (table.ready) {
        // Once the table is ready, a hash that is not a collected route is ignored.
        if (const auto index = trafficRouteIndex(table, hash)) setBit(table.enabled, *index, on);
        return;
    }
    const auto waiting = std::find(table.pending.begin(), table.pending.end(), hash);
    if (on) {
        if (waiting != table.pending.end()) table.pending.erase(waiting);
        return;
    }
    // Tested before the limit, so repeating a disable does not throw even when the list is full.
    if (waiting != table.pending.end()) return;
    if (table.pending.size() >= kTrafficPendingLimit)
        throw std::length_error("EnableTrafficPath: more than " + std::to_string(kTrafficPendingLimit) +
                                " pending routes");
    table.pending.push_back(hash);
}

void runEnableTrafficPath(TrafficRouteTable& table, const std::string& name, bool on) {
    enableTrafficPath(table, assets::nameHash(name), on);
}

// Needs ready set and the routes collected beforehand: the list is emptied in either case, so a
// call before that drops the waiting disables.
void applyPendingTrafficRoutes(TrafficRouteTable& table) {
    if (table.ready) {
        for (const std::uint32_t hash : table.pending) {
            const auto index = trafficRouteIndex(table, hash);
            if (index && *index < table.enabled.size()) table.enabled[*index] = false;
        }
    }
    table.pending.clear();
}

// Rebuilds the list and switches every collected route on, including those disabled earlier, so
// disables must be applied afterwards. Returns how many junctions were used, which can be fewer
// than were passed in.
std::uint64_t collectTrafficRoutes(TrafficRouteTable& table, const std::vector<TrafficJunction>& junctions) {
    table.routes.clear();
    if (junctions.empty()) return 0;
    std::uint64_t taken = 0;
    const auto add = [&table](std::uint32_t hash) {
        // A route that leaves one junction and enters another is listed once, at its first
        // position.
        if (std::find(table.routes.begin(), table.routes.end(), hash) != table.routes.end()) return;
        if (table.routes.size() >= kTrafficRouteLimit)
            throw std::length_error("traffic routes: more than " + std::to_string(kTrafficRouteLimit) +
                                    " junction paths");
        // The size before the push is the new route's index, which keeps bit and hash aligned.
        setBit(table.enabled, table.routes.size(), true);
        table.routes.push_back(hash);
    };
    for (const TrafficJunction& junction : junctions) {
        // Only junctions within reach count towards the limit; skipped ones do not use it up.
        if (taken >= kTrafficRouteJunctionLimit) break;
        // The reach is measured from the world origin in the ground plane; height plays no part.
        const float x = junction.position[0];
        const float z = junction.position[2];
        // NaN positions compare false and are left out like far ones.
        if (!(std::sqrt(x * x + z * z) < kTrafficJunctionReach)) continue;
        ++taken;
        for (const std::uint32_t hash : junction.inputs) add(hash);
        for (const std::uint32_t hash : junction.outputs) add(hash);
    }
    return taken;
}

// The stored junction is the index in the full list, not a count of the collected ones, so it
// still fits when junctions out of reach were skipped.
TrafficRouteSignals linkTrafficRouteSignals(const TrafficRouteTable& table,
                                            const std::vector<TrafficJunction>& junctions) {
    TrafficRouteSignals signals;
    const auto append = [](std::vector<TrafficRouteSignal>& list, TrafficRouteSignal entry) {
        if (list.size() >= kTrafficSignalLimit)
            throw std::length_error("traffic route signals: more than " + std::to_string(kTrafficSignalLimit) +
                                    " pairs");
        list.push_back(entry);
    };
    // Junctions past the limit are not linked, whereas too many pairs in either list throw.
    const std::size_t count = std::min<std::size_t>(junctions.size(), kTrafficSignalLimit);
    for (const std::uint32_t route : table.routes) {
        for (std::size_t j = 0; j < count; ++j) {
            for (const std::uint32_t hash : junctions[j].inputs)
                if (hash == route) append(signals.inputs, {route, j});
            for (const std::uint32_t hash : junctions[j].outputs)
                if (hash == route) append(signals.outputs, {route, j});
        }
    }
    return signals;
}

// If a route is an input of several junctions, the one with the lowest index wins, since pairs
// were appended in junction order.
std::optional<std::uint64_t> trafficSignalForRoute(const TrafficRouteSignals& signals, std::uint32_t hash) {
    for (const TrafficRouteSignal& entry : signals.inputs)
        if (entry.route == hash) return entry.junction;
    return std::nullopt;
}

std::uint32_t trafficSignalId(std::optional<std::uint64_t> junction) {
    return junction ? static_cast<std::uint32_t>(*junction + 1) : 0;
}

// Collecting must come first, because linking goes through table.routes. The ready flag and the
// pending disables are left alone, so the caller still has to deal with both.
TrafficRoutes setUpTrafficJunctionRoutes(TrafficRouteTable& table, std::vector<TrafficJunction> junctions) {
    TrafficRoutes result;
    result.junctions = std::move(junctions);
    result.junctionCount = collectTrafficRoutes(table, result.junctions);
    result.signals = linkTrafficRouteSignals(table, result.junctions);
    return result;
}

}  // namespace vorel::runtime
