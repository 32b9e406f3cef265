/*
 * Stores copies of level paths in a vector, with a map from name hash to vector position for
 * lookup.
 */
#include "runtime/traffic/traffic_route_paths.hpp"

namespace vorel::runtime {

void TrafficRoutePaths::add(const assets::LevelPath& path) {
    if (index.count(path.nameHash) != 0) return;
    // The size before the push is the new path's position.
    index.emplace(path.nameHash, paths.size());
    paths.push_back(path);
}

// The pointer lasts only until another add makes the vector reallocate.
const assets::LevelPath* TrafficRoutePaths::find(std::uint32_t hash) const {
    const auto it = index.find(hash);
    return it == index.end() ? nullptr : &paths[it->second];
}

}  // namespace vorel::runtime
