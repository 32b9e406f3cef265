#pragma once
// The looks of the junctions' traffic lights: each light model found among the level's
// placements is drawn as one scene instance per model node, and its red, yellow and green lamp
// nodes show only while the junction's light cycle has them lit.
#include "assets/archive.hpp"
#include "assets/level.hpp"
#include "assets/placements.hpp"
#include "runtime/traffic/traffic_lights.hpp"

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vorel::render {
class Scene;
}

namespace game_traffic_lights {

class TrafficLightLooks {
public:
    struct Light {
        std::uint64_t junction = 0;
        std::uint64_t pair = 0;
        std::uint64_t which = 0;  // 0 the light, 1 its slave
        std::uint64_t placement = 0;
        std::uint64_t placementInstance = 0;
        std::vector<std::int64_t> nodeInstances;  // negative: the node has no instance
        std::array<std::int64_t, 3> partNodes{-1, -1, -1};  // red, yellow, green; negative: none
    };

    // `placementInstances` is parallel to `placements`; `levelPath` is the entry `level` was
    // read from, named in front of a fault in its junctions.
    void load(vorel::render::Scene& scene, vorel::assets::VaskArchive& archive, const vorel::assets::Level& level,
              const std::string& levelPath, const std::vector<vorel::assets::Placement>& placements,
              const std::vector<std::uint64_t>& placementInstances, std::ostream& log);
    void applyChange(std::uint64_t junction, const vorel::runtime::TrafficLightChange& change);
    // `drawn` per placement: drawn and in a room that is shown; a placement past its end counts
    // as not drawn.
    void apply(vorel::render::Scene& scene, const std::vector<bool>& drawn) const;

    vorel::runtime::TrafficLightPartStates states;
    std::vector<Light> lights;
};

}  // namespace game_traffic_lights
