/*
 * Turns the built fills into what a scene keeps for its junctions: the input, output and lane
 * paths go into one path set, and the records are stored in the order of the fills.
 */
#include "runtime/traffic/traffic_junction_world.hpp"

namespace vorel::runtime {

namespace {

// Adds the first path with this hash in level order; a hash that no level holds is passed over.
void addLevelPath(TrafficRoutePaths& paths, std::uint32_t hash, const std::vector<const assets::Level*>& levels) {
    for (const assets::Level* level : levels)
        for (const assets::LevelPath& path : level->paths)
            if (path.nameHash == hash) {
                paths.add(path);
                return;
            }
}

}  // namespace

TrafficJunctions keepTrafficJunctions(std::vector<TrafficJunctionFill> fills,
                                      const std::vector<const assets::Level*>& levels,
                                      const TrafficRouteSignals& signals) {
    TrafficJunctions result;
    result.signals = signals;
    for (TrafficJunctionFill& fill : fills) {
        for (const std::uint32_t hash : fill.inputs) addLevelPath(result.paths, hash, levels);
        for (const std::uint32_t hash : fill.outputs) addLevelPath(result.paths, hash, levels);
        for (const assets::LevelPath& lane : fill.lanePaths) result.paths.add(lane);
        // Moves out only the record part, which includes inputs and outputs, so those are read
        // before this.
        result.records.push_back(std::move(static_cast<TrafficJunctionRecord&>(fill)));
    }
    return result;
}

}  // namespace vorel::runtime
