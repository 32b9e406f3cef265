// Super debris: the models of the debris field's super-debris slots, their colour cycle and
// where they are drawn, and the super block a burst hands out.
#include "game/session/debris_super.hpp"

#include "assets/drawables.hpp"
#include "assets/placements.hpp"
#include "render/render_math.hpp"

#include <cstdio>

namespace game_debris_super {

namespace {

std::array<float, 3> colourTint(std::uint32_t colour) {
    return {static_cast<float>(colour & 0xFFu) / 255.0f, static_cast<float>((colour >> 8) & 0xFFu) / 255.0f,
            static_cast<float>((colour >> 16) & 0xFFu) / 255.0f};
}

}  // namespace

void SuperDebrisObjects::load(vorel::render::Scene& scene, vorel::assets::VaskArchive& archive,
                              const vorel::assets::Level& charbits, const vorel::assets::ClassLookup& classLookup,
                              vorel::runtime::DebrisField& debris) {
    // Resetting first keeps ids of an earlier load from surviving in slots that find no model this
    // time.
    slotInstances = filledSlots();
    clock = 0;
    const vorel::assets::DrawableObjects drawables = vorel::assets::drawableObjects(archive, charbits, classLookup);
    std::array<std::optional<std::uint16_t>, vorel::runtime::kDebrisObjects> values{};
    for (unsigned i = 1; i <= vorel::runtime::kDebrisObjects; ++i) {
        char name[16];
        // Names count from 1 and slots from 0, so "SBDebris03" fills slot 2.
        std::snprintf(name, sizeof name, "SBDebris%02u", i);
        for (const vorel::assets::SuperBrickObject& brick : drawables.superBricks) {
            if (brick.name != name) continue;
            // The value is kept even if the model below cannot be added, so a slot may have a
            // value and still draw nothing.
            values[i - 1] = brick.value;
            if (brick.propIndex < drawables.props.size()) {
                // The instance count before the call serves as the new instance's id, so it must
                // be read before the model is added.
                const std::uint64_t id = scene.instances();
                const std::string path = vorel::assets::meshModelPath(drawables.props[brick.propIndex].meshName);
                if (scene.addModel(path, vorel::render::identity(), {}, {}, -1)) {
                    scene.setInstanceVisible(id, false);
                    slotInstances[i - 1] = static_cast<std::int64_t>(id);
                }
            }
            // The first brick of a name wins, even when its model failed to load.
            break;
        }
    }
    debris.loadSuperObjects(values);
}

void SuperDebrisObjects::update(float dt, vorel::runtime::DebrisField& debris,
                                const vorel::runtime::SuperBrickTint& tint) {
    clock += dt;
    debris.animateSuper(clock, packedTint(tint));
}

void SuperDebrisObjects::apply(vorel::render::Scene& scene, const vorel::runtime::DebrisField& debris) const {
    for (std::size_t i = 0; i < slotInstances.size(); ++i) {
        if (slotInstances[i] < 0) continue;
        const auto id = static_cast<std::uint64_t>(slotInstances[i]);
        const vorel::runtime::DebrisObject& piece = debris.superObjects[i];
        const bool active = piece.inUse != 0;
        // Alpha only switches the model on or off here; it does not fade it. A piece in use with
        // zero alpha still gets its transform and tint.
        scene.setInstanceVisible(id, active && piece.alpha != 0);
        if (!active) continue;
        scene.setTransform(id, piece.matrix);
        scene.setInstanceTint(id, colourTint(piece.colour));
    }
}

std::uint64_t SuperDebrisObjects::instances() const {
    std::uint64_t n = 0;
    for (const std::int64_t id : slotInstances) n += id >= 0 ? 1 : 0;
    return n;
}

std::uint32_t packedTint(const vorel::runtime::SuperBrickTint& tint) {
    // The sum matches byte packing only while each component stays within 0 to 255; blue 1, green
    // 2 and red 3 give 0xFF010203.
    return 0xFF000000u + static_cast<std::uint32_t>(tint.blue) * 65536u + static_cast<std::uint32_t>(tint.green) * 256u +
           static_cast<std::uint32_t>(tint.red);
}

std::optional<vorel::runtime::DebrisSuperBlock> prepareSuperBlock(
    vorel::runtime::DebrisField& debris, const std::optional<vorel::runtime::DebrisSuperBlock>& block,
    const std::array<float, 16>& matrix, bool enabled) {
    // Leaving here keeps the field's free list untouched when no block is handed out.
    if (!block || !enabled) return std::nullopt;
    debris.listFreeSuperObjects();
    // The matrix is set on a copy, so the caller's block can serve later bursts unchanged.
    vorel::runtime::DebrisSuperBlock prepared = *block;
    prepared.matrix = matrix;
    return prepared;
}

}  // namespace game_debris_super
