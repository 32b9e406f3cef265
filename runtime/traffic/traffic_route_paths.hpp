#pragma once

// The level paths traffic drives on, kept by the path's name hash: junction inputs and
// outputs copied from the levels and the lane paths generated inside the junctions.

#include "assets/level.hpp"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vorel::runtime {

struct TrafficRoutePaths {
    std::vector<assets::LevelPath> paths;
    std::unordered_map<std::uint32_t, std::size_t> index;

    // A hash already kept keeps its first path.
    void add(const assets::LevelPath& path);
    const assets::LevelPath* find(std::uint32_t hash) const;
};

}  // namespace vorel::runtime
