/*
 * Runs the light cycle of each junction and tracks which lamp parts are visible.
 * runTrafficJunctionUpdates steps the records and returns the changes; TrafficLightPartStates
 * turns a change into hide and show operations on per-light bit masks. The two share only the
 * junction index, so add must be called once per junction, in record order, before applyChange.
 */
#include "runtime/traffic/traffic_lights.hpp"

#include "assets/path_name_hash.hpp"

#include <stdexcept>

namespace vorel::runtime {

// These names double as the node names trafficLightPartNode searches for.
const char* trafficLightPhaseName(std::uint8_t phase) {
    static const char* const names[] = {"red", "yellow", "green"};
    return phase <= 2 ? names[phase] : "";
}

// Moves on by at most one phase per call, and time beyond the end of a phase is not carried over.
// With two pairs and an empty junction, pair 0 has green 6, yellow 2 and red 3, then pair 1 turns
// green. With fewer than two pairs nothing changes.
std::optional<TrafficLightChange> runTrafficJunctionLights(TrafficJunctionRecord& record, float dt) {
    if (record.lights.size() < 2) return std::nullopt;
    const float left = record.phaseTime - dt;
    if (left > 0.0f) {
        record.phaseTime = left;
        return std::nullopt;
    }
    const std::uint8_t previous = record.phase;
    switch (previous) {
    case kTrafficLightGreen:
        record.phase = kTrafficLightYellow;
        record.phaseTime = 2.0f;
        break;
    case kTrafficLightYellow:
        record.phase = kTrafficLightRed;
        record.phaseTime = 3.0f;
        break;
    case kTrafficLightRed:
        // The next pair gets green only once the junction is empty, so cars still inside can clear
        // it.
        if (record.queueCars.empty()) {
            record.greenPair = static_cast<std::uint32_t>((std::uint64_t{record.greenPair} + 1) % record.lights.size());
            record.phase = kTrafficLightGreen;
            record.phaseTime = 6.0f;
        } else {
            record.phaseTime = 0.0f;  // hold red and look again next update
        }
        break;
    default:
        record.phase = kTrafficLightRed;
        record.phaseTime = 0.0f;
        break;
    }
    // While red is held this reports red to red on every update; the operations for that hide the
    // part and show it again.
    return TrafficLightChange{record.greenPair, record.phase, previous};
}

std::vector<TrafficJunctionLightEvent> runTrafficJunctionUpdates(TrafficJunctionWorld& world, float dt) {
    std::vector<TrafficJunctionLightEvent> events;
    for (std::size_t j = 0; j < world.records.size(); ++j)
        if (const auto change = runTrafficJunctionLights(world.records[j], dt)) events.push_back({j, *change});
    return events;
}

// A set bit means hidden: from 7, showing part 0 leaves 6. A bad index throws before anything
// changes.
void TrafficJunctionLightParts::apply(const TrafficLightPartOp& op) {
    if (op.pair >= hidden.size() || op.side >= 2 || op.part > 2) throw std::out_of_range("traffic light part op");
    std::uint8_t& bits = hidden[op.pair][op.side];
    const auto mask = static_cast<std::uint8_t>(1u << op.part);
    bits = static_cast<std::uint8_t>(op.show == 1 ? bits & ~mask : bits | mask);
}

void TrafficJunctionLightParts::apply(const std::vector<TrafficLightPartOp>& ops) {
    for (const TrafficLightPartOp& op : ops) apply(op);
}

// Parts above 7 have no bit in the mask and count as shown.
bool TrafficJunctionLightParts::shown(std::uint64_t pair, std::uint64_t side, std::uint8_t part) const {
    if (pair >= hidden.size() || side >= 2) throw std::out_of_range("traffic light part");
    return part > 7 || (hidden[pair][side] & (1u << part)) == 0;
}

std::vector<TrafficLightPartOp> trafficLightPhaseOps(const std::vector<TrafficLightPair>& pairs, std::uint64_t pair,
                                                     std::uint8_t phase, std::uint8_t previous) {
    if (phase > 2 || previous > 2) throw std::runtime_error("traffic light: phase outside 0..2");
    std::vector<TrafficLightPartOp> ops;
    if (pair >= pairs.size()) return ops;
    for (std::uint64_t side = 0; side < 2; ++side) {
        if (!pairs[pair][side]) continue;
        // Hiding must come first: when previous equals phase, the reverse order would leave the
        // lamp dark.
        ops.push_back({pair, side, previous, 0});
        ops.push_back({pair, side, phase, 1});
    }
    return ops;
}

std::vector<TrafficLightPartOp> trafficLightSetupOps(const std::vector<TrafficLightPair>& pairs,
                                                     const std::vector<std::uint64_t>& lightNumbers) {
    if (pairs.size() != lightNumbers.size()) throw std::runtime_error("traffic light: slots and pairs differ in size");
    std::vector<TrafficLightPartOp> ops;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const std::uint64_t n = lightNumbers[i];
        if (n > 7) throw std::runtime_error("traffic light: slot outside 0..7");
        if (n <= 1 && pairs[i][n]) {
            for (int twice = 0; twice < 2; ++twice) {
                ops.push_back({i, n, kTrafficLightRed, 0});
                ops.push_back({i, n, kTrafficLightRed, 1});
            }
        }
    }
    // Pair 0 ends on green, matching the greenPair and phase a new fill starts with, so the first
    // change to yellow hides the right part.
    if (!pairs.empty()) {
        for (std::uint64_t side = 0; side < 2; ++side) {
            if (!pairs[0][side]) continue;
            ops.push_back({0, side, kTrafficLightRed, 0});
            ops.push_back({0, side, kTrafficLightGreen, 1});
        }
    }
    return ops;
}

void TrafficLightPartStates::add(const TrafficJunctionFill& fill) {
    TrafficJunctionLightState state;
    state.lights = fill.lights;
    // 7 sets bits 0 to 2, so all three lamps start hidden and the setup operations light what is
    // needed.
    state.parts.hidden.assign(fill.lights.size(), {7, 7});
    state.parts.apply(trafficLightSetupOps(fill.lights, fill.lightNumbers));
    junctions.push_back(std::move(state));
}

// Touches only the pair named in the change; the other pairs keep their lamps.
void TrafficLightPartStates::applyChange(std::uint64_t junction, const TrafficLightChange& change) {
    if (junction >= junctions.size()) throw std::out_of_range("traffic light junction");
    TrafficJunctionLightState& state = junctions[junction];
    state.parts.apply(trafficLightPhaseOps(state.lights, change.pair, change.phase, change.previous));
}

bool TrafficLightPartStates::shown(std::uint64_t junction, std::uint64_t pair, std::uint64_t side,
                                   std::uint8_t part) const {
    if (junction >= junctions.size()) throw std::out_of_range("traffic light junction");
    return junctions[junction].parts.shown(pair, side, part);
}

// Returns the index of the first node whose lower-cased name is the phase name, or -1 if there is
// none or the part is above 2.
std::int64_t trafficLightPartNode(const std::vector<std::string>& nodeNames, std::uint8_t part) {
    if (part > 2) return -1;
    const std::string wanted = trafficLightPhaseName(part);
    for (std::size_t i = 0; i < nodeNames.size(); ++i)
        if (assets::lowerAscii(nodeNames[i]) == wanted) return static_cast<std::int64_t>(i);
    return -1;
}

}  // namespace vorel::runtime
