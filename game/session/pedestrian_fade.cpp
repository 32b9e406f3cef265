/*
 * Keeps one fade for each pedestrian slot and turns it into an opacity for the drawn character.
 * Loading comes first, as it sizes the fades and gives the slots their mesh nodes from the model
 * bounds. After that a spawn can start a fade, and the step advances the fades of the drawn slots
 * from their distance to the fade point. The step and the draw test both scale the stored table on
 * each call, so they agree on the distances and follow a changed view-distance setting.
 */
#include "game/session/pedestrian_fade.hpp"

#include "assets/object_collision.hpp"
#include "qol/view_rooms.hpp"
#include "render/scene.hpp"

#include <cmath>

namespace game_pedestrian_fade {

NodeBounds nodeBoundsOf(vorel::assets::VaskArchive& archive, const std::string& modelPath) {
    std::array<float, 3> centre{};
    std::array<float, 3> half{};
    if (!vorel::assets::modelBounds(archive, modelPath, centre.data(), half.data())) return {};
    // The radius reaches from the centre to a corner of the box, so it holds however the model is
    // turned: half extents of 3, 4 and 12 give 13.
    return {centre, std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2])};
}

vorel::runtime::DistanceFadeTable scaledFadeTable(const vorel::runtime::DistanceFadeTable& table) {
    vorel::runtime::DistanceFadeTable scaled = table;
    // The nine distances are three triples in a row: 0 to 2 stay as copied, 3 to 5 are the draw
    // distances and 6 to 8 the far ones.
    std::array<float, 3> draw{table.distances[3], table.distances[4], table.distances[5]};
    std::array<float, 3> far{table.distances[6], table.distances[7], table.distances[8]};
    qol::scaleViewDistances(draw, far);
    for (std::size_t k = 0; k < 3; ++k) {
        scaled.distances[3 + k] = draw[k];
        scaled.distances[6 + k] = far[k];
    }
    return scaled;
}

void SlotFades::load(vorel::runtime::PedestrianSystem& system, const std::vector<NodeBounds>& bounds) {
    const std::size_t count = system.manager.slots.size();
    fades.load(count);
    // Bounds may be fewer than slots. The slots past their end still have a fade but keep the node
    // they had.
    for (std::size_t slot = 0; slot < count && slot < bounds.size(); ++slot) {
        system.manager.slots[slot].node = vorel::runtime::pedestrianMeshNode(bounds[slot].radius);
        fades.setBounds(slot, {bounds[slot].centre});
    }
}

// A node that fades by its distance tiers also fades in when it appears.
void SlotFades::spawned(const vorel::runtime::PedestrianSystem& system, std::uint64_t slot) {
    if ((system.manager.slots.at(slot).node.fadeFlags & 0x10) != 0) fades.start(slot);
}

void SlotFades::step(const vorel::runtime::PedestrianSystem& system, const std::vector<bool>& drawn,
                     const std::array<float, 3>& fadePoint) {
    const vorel::runtime::PedestrianFadeInputs inputs{fadePoint, scaledFadeTable(table), false, false};
    for (std::size_t slot = 0; slot < drawn.size() && slot < system.manager.slots.size(); ++slot) {
        // A slot that is not drawn keeps its fade where it stands.
        if (!drawn[slot]) continue;
        fades.step(slot, system.manager.slots[slot].node, system.bodies.at(slot).frame, inputs);
    }
}

std::optional<vorel::runtime::PedestrianDrawTest> SlotFades::drawTest(const vorel::runtime::PedestrianSystem& system,
                                                                      std::uint64_t slot,
                                                                      const std::array<float, 3>& fadePoint) const {
    return vorel::runtime::pedestrianDrawTest(system.manager.slots.at(slot).node, fadePoint, scaledFadeTable(table));
}

void applyOpacity(vorel::render::Scene& scene, const vorel::render::CharacterInstance& instance, float opacity) {
    // Body, head and hat are separate instances in the scene and need the same opacity, or one
    // part would stay visible while the rest fades. The hat is optional.
    scene.setInstanceFade(instance.body, opacity);
    scene.setInstanceFade(instance.head, opacity);
    if (instance.hat) scene.setInstanceFade(*instance.hat, opacity);
}

}  // namespace game_pedestrian_fade
