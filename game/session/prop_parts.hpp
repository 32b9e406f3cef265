#pragma once
// Props drawn as several scene instances: the child props of waypoint objects (some spinning
// and bobbing as mesh bouncers) and the bricks of build-its, one node instance per brick,
// flying into place while the build-it is built, with the final prop rising when it is done.
#include "assets/archive.hpp"
#include "assets/object_classes.hpp"
#include "assets/placements.hpp"
#include "render/scene.hpp"
#include "runtime/interactions/buildit_bricks.hpp"
#include "runtime/interactions/buildits.hpp"
#include "runtime/props/attached_children.hpp"
#include "runtime/props/mesh_bouncer.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace game_prop_parts {

class PropParts {
public:
    struct Child {
        std::uint64_t owner = 0;  // index in the session's waypoint placements
        std::uint64_t instance = 0;
        std::array<float, 16> parent{};
        std::array<float, 16> local{};
        bool bounces = false;
        vorel::runtime::MeshBouncer bouncer;
    };

    struct Parts {
        std::uint64_t buildit = 0;
        std::int64_t placement = 0;
        std::int64_t finalPlacement = -1;
        vorel::runtime::BuilditBricks bricks;
        std::vector<std::int64_t> nodes;  // per model node; negative without an instance
        mutable vorel::runtime::FinalPropRise rise;
    };

    // The child props of one waypoint placement's class level; children the scene refuses
    // are left out.
    void addWaypointChildren(vorel::render::Scene& scene, const vorel::assets::ClassLookup& classLookup,
                             std::uint64_t owner, const vorel::assets::Placement& placement);
    // One node instance per brick of every build-it with a placement, the placement's own
    // instance hidden.
    void loadBuildits(vorel::render::Scene& scene, vorel::assets::VaskArchive& archive,
                      const vorel::runtime::BuilditSet& buildits,
                      const std::vector<vorel::assets::Placement>& placements,
                      const std::vector<std::uint64_t>& placementInstances);
    void step(float dt);
    // `drawn` per placement, `waypointShown` and `waypointFades` per waypoint placement; an
    // index past their ends counts as not shown and fully opaque.
    void apply(vorel::render::Scene& scene, const vorel::runtime::BuilditSet& buildits,
               const std::vector<vorel::assets::Placement>& placements,
               const std::vector<std::uint64_t>& placementInstances, const std::vector<bool>& drawn,
               const std::vector<bool>& waypointShown, const std::vector<float>& waypointFades) const;

    std::vector<Child> children;
    std::vector<Parts> parts;
};

}  // namespace game_prop_parts
