// Traffic-light looks: found and split into node instances at load, lamp states changed by the
// junction updates, and every node shown or hidden each drawn frame.
#include "game/session/traffic_light_looks.hpp"

#include "assets/model.hpp"
#include "assets/path_name_hash.hpp"
#include "game/session/level_session.hpp"
#include "render/scene.hpp"
#include "runtime/props/prop_nodes.hpp"
#include "runtime/traffic/traffic_junction.hpp"

#include <iostream>

namespace game_traffic_lights {

// Looks up both light names of each junction pair among the placements and makes scene instances
// for the nodes of the model found. Junctions and lights are appended to what is already there, so
// a second call on the same object would add them twice.
void TrafficLightLooks::load(vorel::render::Scene& scene, vorel::assets::VaskArchive& archive,
                             const vorel::assets::Level& level, const std::string& levelPath,
                             const std::vector<vorel::assets::Placement>& placements,
                             const std::vector<std::uint64_t>& placementInstances, std::ostream& log) {
    const std::vector<vorel::runtime::TrafficJunctionFill> fills =
        game_traffic::namingLevelJunctions(levelPath, [&] { return vorel::runtime::trafficJunctionFills({&level}); });
    for (const vorel::runtime::TrafficJunctionFill& fill : fills) {
        // Taken before the add, so it is the index of the junction about to be added.
        const std::uint64_t junction = states.junctions.size();
        states.add(fill);
        for (std::size_t pair = 0; pair < fill.lightNames.size(); ++pair) {
            const std::array<std::string, 2> names{fill.lightNames[pair].first, fill.lightNames[pair].second};
            for (std::uint64_t which = 0; which < 2; ++which) {
                // Names are compared in lower case, and the first placement that matches is used.
                const std::string name = vorel::assets::lowerAscii(names[which]);
                if (name.empty()) continue;
                std::size_t p = 0;
                while (p < placements.size() && vorel::assets::lowerAscii(placements[p].name) != name) ++p;
                // A light that is not placed is skipped without a message; its junction stays in
                // states, so the numbering of the others holds.
                if (p == placements.size()) continue;
                const std::string path = vorel::assets::meshModelPath(placements[p].meshName);
                const vorel::assets::VaskEntry* entry = archive.find(path);
                if (entry == nullptr) continue;
                const vorel::assets::Model model = archive.parse(*entry, vorel::assets::parseModel);
                const vorel::runtime::PropNodes nodes = vorel::runtime::PropNodes::of(model);
                const std::array<float, 16> matrix = vorel::assets::placementMatrix(placements[p]);
                Light light;
                bool any = false;
                const std::vector<std::uint64_t> ids = scene.addModelNodes(path, matrix);
                for (std::size_t node = 0; node < ids.size(); ++node) {
                    // An id with all bits set means the node has no instance. Storing -1 keeps the
                    // list lined up with the model's nodes, which apply relies on when it compares
                    // positions.
                    if (ids[node] == ~std::uint64_t{0}) {
                        light.nodeInstances.push_back(-1);
                        continue;
                    }
                    // Each instance gets its own node's world matrix, worked out from the model's
                    // node tree and the placement.
                    scene.setTransform(ids[node], nodes.world(node, matrix));
                    light.nodeInstances.push_back(static_cast<std::int64_t>(ids[node]));
                    any = true;
                }
                // With no instance to stand in for the model, no light is recorded, and apply
                // leaves the placement's own instance alone.
                if (!any) continue;
                // These are node numbers within the model, not scene instance ids.
                for (std::uint8_t k = 0; k < 3; ++k) light.partNodes[k] = vorel::runtime::trafficLightPartNode(model.nodeNames, k);
                light.junction = junction;
                light.pair = pair;
                light.which = which;
                light.placement = p;
                light.placementInstance = p < placementInstances.size() ? placementInstances[p] : 0;
                lights.push_back(std::move(light));
            }
        }
    }
    log << "traffic lights: " << lights.size() << " in " << states.junctions.size() << " junctions\n";
}

void TrafficLightLooks::applyChange(std::uint64_t junction, const vorel::runtime::TrafficLightChange& change) {
    states.applyChange(junction, change);
}

// Works out the visibility of every node afresh from the stored lamp states, so it keeps no memory
// of the last frame and a lamp change shows at the next call.
void TrafficLightLooks::apply(vorel::render::Scene& scene, const std::vector<bool>& drawn) const {
    for (const Light& light : lights) {
        const bool placementDrawn = light.placement < drawn.size() && drawn[light.placement];
        // The node instances stand for the whole model, which is never drawn itself.
        scene.setInstanceVisible(light.placementInstance, false);
        for (std::size_t i = 0; i < light.nodeInstances.size(); ++i) {
            // Has to come before the cast below, which would turn -1 into a huge id.
            if (light.nodeInstances[i] < 0) continue;
            bool visible = placementDrawn;
            for (std::uint8_t k = 0; k < 3; ++k) {
                // With part nodes 4, 5 and 6, node 5 also asks for the state of lamp 1, while node
                // 2 matches none and simply follows its placement.
                if (light.partNodes[k] == static_cast<std::int64_t>(i)) {
                    visible = visible && states.shown(light.junction, light.pair, light.which, k);
                }
            }
            scene.setInstanceVisible(static_cast<std::uint64_t>(light.nodeInstances[i]), visible);
        }
    }
}

}  // namespace game_traffic_lights

namespace game_level {

// Needs the scene, the placed props and their instances to be ready, since the lights are searched
// among those props.
void LevelSession::loadTrafficLightLooks() {
    trafficLightLooks.load(*scene, archive, level, options.levelPath, placedProps, propInstances, std::cout);
}

// Only the stored states change here; the scene follows when applyTrafficLightLooks next runs.
void LevelSession::applyTrafficLightChanges(const std::vector<vorel::runtime::TrafficJunctionLightEvent>& changes) {
    for (const vorel::runtime::TrafficJunctionLightEvent& event : changes) {
        trafficLightLooks.applyChange(event.junction, event.change);
    }
}

void LevelSession::applyTrafficLightLooks(const std::vector<bool>& drawn) { trafficLightLooks.apply(*scene, drawn); }

}  // namespace game_level
