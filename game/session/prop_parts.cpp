// Waypoint child props and build-it bricks: their instances are made at load, the bouncers'
// clocks advance each update, and each frame writes where every part stands.
#include "game/session/prop_parts.hpp"

#include "assets/anim.hpp"
#include "assets/level.hpp"
#include "game/session/level_session.hpp"
#include "render/render_math.hpp"
#include "runtime/props/prop_nodes.hpp"

namespace game_prop_parts {

namespace {

// The last placement whose lower-cased name is `name`; -1 when none.
std::int64_t lastPlacement(const std::vector<vorel::assets::Placement>& placements, const std::string& name) {
    // The search runs to the end, so among duplicates the later one wins: matches at 2 and 7 give
    // 7. Only the placement's name is lowered here, so `name` must already be in lower case.
    std::int64_t found = -1;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        if (vorel::render::lower(placements[i].name) == name) found = static_cast<std::int64_t>(i);
    }
    return found;
}

}  // namespace

void PropParts::addWaypointChildren(vorel::render::Scene& scene, const vorel::assets::ClassLookup& classLookup,
                                    std::uint64_t owner, const vorel::assets::Placement& placement) {
    if (!classLookup) return;
    const vorel::assets::Level* classLevel = classLookup(placement.className);
    if (classLevel == nullptr) return;
    const std::array<float, 16> parent = vorel::assets::placementMatrix(placement);
    for (const vorel::runtime::PropChild& child : vorel::runtime::propChildren(*classLevel, classLookup)) {
        const std::array<float, 16> local = vorel::assets::placementMatrix(child.placement);
        // The instance count before the add serves as the new instance's id, so nothing else may
        // be added to the scene between this line and addModel.
        const std::uint64_t id = scene.instances();
        if (!scene.addModel(vorel::assets::meshModelPath(child.placement.meshName),
                            vorel::assets::multiply(local, parent), {}, {}, -1)) {
            continue;
        }
        // The parent matrix is kept from load, and apply goes on using it. The bouncer gets its
        // own start from the same local matrix.
        children.push_back({owner, id, parent, local, child.meshBouncer, vorel::runtime::MeshBouncer(local, child.bouncer)});
    }
}

void PropParts::loadBuildits(vorel::render::Scene& scene, vorel::assets::VaskArchive& archive,
                             const vorel::runtime::BuilditSet& buildits,
                             const std::vector<vorel::assets::Placement>& placements,
                             const std::vector<std::uint64_t>& placementInstances) {
    for (std::size_t i = 0; i < buildits.objects.size(); ++i) {
        const vorel::runtime::BuilditObject& buildit = buildits.objects[i];
        const std::int64_t b = lastPlacement(placements, buildit.name);
        if (b < 0) continue;
        // An empty final name skips the search, which would otherwise match a placement without a
        // name.
        const std::int64_t c = buildit.finalProp.empty() ? -1 : lastPlacement(placements, buildit.finalProp);
        const vorel::assets::Placement& placement = placements[static_cast<std::size_t>(b)];
        const std::array<float, 16> matrix = vorel::assets::placementMatrix(placement);
        vorel::runtime::BuilditBricks bricks = vorel::runtime::BuilditBricks::load(archive, placement.meshName);
        if (c >= 0) {
            // apply multiplies each brick by the build-it's own placement, so the final prop's
            // place has to be expressed relative to that placement first.
            bricks.buildAt(vorel::runtime::nodeRelativeTo(
                vorel::assets::placementMatrix(placements[static_cast<std::size_t>(c)]), matrix));
        }
        const std::vector<std::uint64_t> ids =
            scene.addModelNodes(vorel::assets::meshModelPath(placement.meshName), matrix);
        std::vector<std::int64_t> nodes;
        bool any = false;
        for (const std::uint64_t id : ids) {
            // An id of all ones marks a node without an instance. It is stored as -1 instead of
            // being dropped, because bricks look up their instance by model node and a gap would
            // shift the later ones.
            const bool none = id == ~std::uint64_t{0};
            nodes.push_back(none ? -1 : static_cast<std::int64_t>(id));
            any = any || !none;
        }
        // With no node instance at all, the placement's own instance stays visible and no record
        // is made.
        if (!any) continue;
        if (static_cast<std::size_t>(b) < placementInstances.size()) {
            scene.setInstanceVisible(placementInstances[static_cast<std::size_t>(b)], false);
        }
        // The record holds indexes, not copies, so apply must be given the same build-its,
        // placements and instances in the same order.
        parts.push_back({i, b, c, std::move(bricks), std::move(nodes), {}});
    }
}

// Only the bouncers' clocks move here; the scene sees the change at the next apply.
void PropParts::step(float dt) {
    for (Child& child : children) {
        if (child.bounces) child.bouncer.update(dt);
    }
}

void PropParts::apply(vorel::render::Scene& scene, const vorel::runtime::BuilditSet& buildits,
                      const std::vector<vorel::assets::Placement>& placements,
                      const std::vector<std::uint64_t>& placementInstances, const std::vector<bool>& drawn,
                      const std::vector<bool>& waypointShown, const std::vector<float>& waypointFades) const {
    for (const Child& child : children) {
        scene.setInstanceVisible(child.instance, child.owner < waypointShown.size() && waypointShown[child.owner]);
        scene.setInstanceFade(child.instance, child.owner < waypointFades.size() ? waypointFades[child.owner] : 1.0f);
        // A bouncer's matrix takes the place of the local one, and either is then carried into the
        // world by the parent.
        scene.setTransform(child.instance,
                           vorel::assets::multiply(child.bounces ? child.bouncer.matrix() : child.local, child.parent));
    }
    for (const Parts& record : parts) {
        if (record.buildit >= buildits.objects.size()) continue;
        const vorel::runtime::BuilditObject& buildit = buildits.objects[record.buildit];
        const auto placement = static_cast<std::size_t>(record.placement);
        const std::array<float, 16> frame = vorel::assets::placementMatrix(placements.at(placement));
        // Hidden again on each call, so the whole model is not drawn over its bricks if something
        // has shown it since load.
        scene.setInstanceVisible(placementInstances.at(placement), false);
        const bool visible = placement < drawn.size() && drawn[placement];
        const std::vector<float>& fractions = buildit.state.shown;
        // Stops at the shorter list: 10 fractions for 8 bricks write 8 transforms.
        for (std::size_t k = 0; k < fractions.size() && k < record.bricks.bricks.size(); ++k) {
            const std::int64_t node = record.nodes.at(record.bricks.bricks[k].node);
            if (node < 0) continue;
            const auto id = static_cast<std::uint64_t>(node);
            scene.setInstanceVisible(id, visible);
            std::array<float, 16> brick = record.bricks.matrix(k, fractions[k]);
            // Element 13 is the height in the matrix. The wobble is added before the multiply, so
            // it acts along the build-it's own up axis.
            if (k < buildit.wobble.bricks.size()) brick[13] += buildit.wobble.bricks[k].offset;
            scene.setTransform(id, vorel::assets::multiply(brick, frame));
        }
        // Testing for a final placement first keeps the cast below from seeing -1. The rise
        // tracker is mutable so that this const method can call it.
        if (record.finalPlacement >= 0 && record.rise.writes(buildit.state.rise)) {
            const auto final = static_cast<std::size_t>(record.finalPlacement);
            vorel::assets::Placement raised = placements.at(final);
            // The rise is added to a copy of the placement, so it does not pile up over frames: a
            // prop at height 10 with a rise of 0.5 is put at 10.5 each time.
            raised.position[1] += buildit.state.rise;
            scene.setTransform(placementInstances.at(final), vorel::assets::placementMatrix(raised));
        }
    }
}

}  // namespace game_prop_parts

namespace game_level {

// The scene, placedProps and propInstances must be filled before this call, since the records are
// built from their indexes.
void LevelSession::loadBuilditParts() { propParts.loadBuildits(*scene, archive, buildits, placedProps, propInstances); }

void LevelSession::stepPropParts(float dt) { propParts.step(dt); }

// A part or a traffic light's node is drawn where its placement is drawn and its room shown,
// so the lamps of a street whose room is not loaded stay dark with the street.
void LevelSession::applyPropPartsAndTrafficLights(const std::vector<bool>& drawn) {
    // Starting from false leaves a placement without a room entry hidden: with 5 placements and 3
    // rooms, 3 and 4 stay off.
    std::vector<bool> shown(drawn.size(), false);
    for (std::size_t i = 0; i < drawn.size() && i < propRooms.size(); ++i) shown[i] = drawn[i] && roomShown(propRooms[i]);
    propParts.apply(*scene, buildits, placedProps, propInstances, shown, waypointPlacementsShown(),
                    waypointPlacementFades());
    applyTrafficLightLooks(shown);
}

}  // namespace game_level
