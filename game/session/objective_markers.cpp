// The level session's side of the objective markers: where an objective's target stands, and
// where an objective that is a usable object shows its marker.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace game_level {

// The first that knows the name answers: the player, a boardable vehicle, a placed AI
// character, a carriable object (wherever it has been carried), then where the level placed
// the object.
bool LevelSession::objectiveTargetPosition(const std::string& name, float* out) const {
    if (player && name == "player1") {
        const std::array<float, 3> p = player->position();
        std::copy(p.begin(), p.end(), out);
        return true;
    }
    if (boardingVehiclePosition(name, out)) return true;
    if (aiCore != nullptr) {
        const vorel::runtime::AiCharacter* character = aiCore->core().character(name);
        if (character != nullptr && character->position) {
            std::copy(character->position->begin(), character->position->end(), out);
            return true;
        }
    }
    // The carry set keeps its names lower-cased.
    if (carry.position(vorel::assets::lowerAscii(name), out)) return true;
    if (const std::optional<vorel::assets::Placement> start = vorel::assets::objectStart(level, name)) {
        std::copy(start->position.begin(), start->position.end(), out);
        return true;
    }
    return false;
}

bool LevelSession::objectiveUseMarker(const std::string& name, float* out, float& alpha) const {
    if (!useMarkers.slotted(name)) return false;
    const auto spot = std::find_if(useSpots.spots.begin(), useSpots.spots.end(),
                                   [&](const vorel::runtime::UseSpot& s) { return s.name == name; });
    if (spot == useSpots.spots.end()) return false;
    // The use point is the zone's centre in the spot's own frame, taken through its matrix.
    const std::array<float, 16>& m = spot->matrix;
    const std::array<float, 3>& p = spot->zoneCentre;
    for (int k = 0; k < 3; ++k) out[k] = m[k] * p[0] + m[4 + k] * p[1] + m[8 + k] * p[2] + m[12 + k];
    alpha = useMarkers.alpha(name);
    return true;
}

namespace {

// alpha x 255 truncated; a marker alpha outside 0 to 1 (or not a number) is held to the
// byte's range rather than converted out of range.
std::uint8_t markerAlphaByte(float alpha) {
    const float scaled = alpha * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? 255 : static_cast<std::uint8_t>(scaled);
}

}  // namespace

void LevelSession::loadObjectiveBoxes(const std::vector<vorel::assets::ObjectCollision>& candidates) {
    objectiveBoxHeights.clear();
    // A later collision of the same name replaces the earlier one's height.
    for (const vorel::assets::ObjectCollision& object : candidates) {
        objectiveBoxHeights[vorel::assets::lowerAscii(object.name)] = object.centre[1] + object.halfExtent[1];
    }
}

void LevelSession::updateObjectiveMarkers(float dt) {
    if (!player || !cameraRig) return;
    objectiveClock += dt;

    const std::array<float, 3> playerPosition = player->position();
    const float yaw = cameraPoseYaw();
    vorel::runtime::SubObjectiveWorld world;
    world.targetPosition = [this](const std::string& name, float* out) { return objectiveTargetPosition(name, out); };
    // hidden and disabled stay empty: the runner answers them from its placed-object state.
    world.onMap = [this, x = playerPosition[0], z = playerPosition[2], yaw](const float* point) {
        return minimap.present && vorel::frontend::mapPositionOnMap(minimap, x, z, yaw, point[0], point[2]);
    };
    world.useMarker = [this](const std::string& name, float* out, float& alpha) {
        return objectiveUseMarker(name, out, alpha);
    };
    world.playerPosition = playerPosition;
    // The carry group's centre is the mean of its members alone.
    world.plainCentre = [this](const std::string& name) {
        const std::string& carryGroup = runner.waypoints.carryItWaypoint;
        return !carryGroup.empty() && vorel::assets::lowerAscii(name) == carryGroup;
    };
    runner.updateObjectiveMarkers(dt, std::move(world));
}

void LevelSession::addObjectiveMapIcons(vorel::frontend::MinimapView& view) const {
    const vorel::runtime::ObjectiveState& state = runner.objectives;
    for (std::size_t kind = 0; kind < vorel::runtime::kSubObjectiveSlotIcons.size(); ++kind) {
        const int icon = vorel::runtime::kSubObjectiveSlotIcons[kind];
        for (const vorel::runtime::SubObjectiveGroup& group : state.groups) {
            if (group.kind != kind) continue;
            vorel::frontend::MapIconGroup icons;
            icons.kind = icon;
            icons.alpha = group.shown ? 1.0f - group.fade : 1.0f;
            for (const std::string& name : group.members) {
                float p[3] = {};
                if (objectState.isHidden(name) || !objectiveTargetPosition(name, p)) continue;
                icons.points.emplace_back(p[0], p[2]);
            }
            // Kept even without points, so the map's list follows the objective state's.
            view.iconGroups.push_back(std::move(icons));
            if (group.shown) view.icons.push_back({icon, group.centre[0], group.centre[2], group.fade});
        }
    }
}

void LevelSession::drawObjectiveArrows(const std::array<float, 16>& viewProjection,
                                       const std::array<float, 16>& cameraWorld) {
    if (!player) return;
    const float* right = &cameraWorld[0];
    const float* up = &cameraWorld[4];
    std::vector<vorel::runtime::ParticleBatch> batches;
    for (std::size_t slot = 0; slot < vorel::runtime::kObjectiveArrowSlots; ++slot) {
        for (const vorel::runtime::ObjectiveArrow& arrow : runner.objectives.arrows[slot]) {
            float p[3] = {};
            float markerAlpha = 0;
            std::array<float, 3> anchor{};
            std::uint8_t full = 255;
            if (objectiveUseMarker(arrow.object, p, markerAlpha)) {
                anchor = vorel::runtime::objectiveArrowUseMarkerAnchor(p, objectiveClock);
                full = markerAlphaByte(markerAlpha);
            } else if (objectiveTargetPosition(arrow.object, p)) {
                float lift = 0;
                if (const auto box = objectiveBoxHeights.find(arrow.object); box != objectiveBoxHeights.end()) {
                    lift = box->second;
                } else if (arrow.object == "player1" ||
                           (aiCore != nullptr && aiCore->core().character(arrow.object) != nullptr)) {
                    lift = 2;  // a character's height
                }
                anchor = vorel::runtime::objectiveArrowAnchor(p, lift, 0, objectiveClock);
            } else {
                continue;
            }
            const std::uint8_t alpha = vorel::runtime::objectiveArrowAlphaByte(arrow, full);
            if (alpha < 1) continue;
            const std::array<std::array<float, 3>, 4> corners = vorel::runtime::objectiveArrowQuad(anchor, right, up);
            constexpr std::array<std::array<float, 2>, 4> uvs{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
            vorel::runtime::ParticleBatch batch;
            batch.texture = static_cast<std::int32_t>(slot);
            batch.blend = 0;
            for (std::size_t k = 0; k < 4; ++k) batch.vertices.push_back({corners[k], uvs[k], {255, 255, 255, alpha}});
            batches.push_back(std::move(batch));
        }
    }
    if (batches.empty()) return;
    if (!arrowRenderer) {
        arrowRenderer.emplace(archive,
                              std::vector<std::string>{"subobjectivearrowgoto", "subobjectivearrowenemy",
                                                       "subobjectivearrowcarry"},
                              "sprites/game/");
    }
    arrowRenderer->draw(viewProjection, batches);
}

}  // namespace game_level
