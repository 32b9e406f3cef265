// The props that stand at objective waypoints: placed at load, shown and faded each frame by
// their waypoint's state, and marked on the bottom-screen map while their waypoint holds a map
// slot.
#include "game/session/level_session.hpp"

#include "render/render_math.hpp"
#include "runtime/world/room_number.hpp"

namespace game_level {

void LevelSession::placeWaypointProps() {
    for (const vorel::assets::Placement& placement : drawables.markers) {
        const std::uint64_t id = scene->instances();
        if (!scene->addModel(vorel::assets::meshModelPath(placement.meshName), vorel::assets::placementMatrix(placement),
                             {}, {}, -1)) {
            continue;  // a marker without its model is simply not shown
        }
        waypointInstances.push_back(id);
        waypointPlacements.push_back(placement);
        propParts.addWaypointChildren(*scene, classLookup, waypointPlacements.size() - 1, placement);
    }
}

void LevelSession::showWaypointObjects() {
    waypointAlphas.assign(waypointPlacements.size(), 1.0f);
    for (std::size_t i = 0; i < waypointPlacements.size(); ++i) {
        const vorel::assets::Placement& placement = waypointPlacements[i];
        const std::string name = vorel::render::lower(placement.name);
        const bool roomOn = roomShown(vorel::runtime::roomNumber(placement.roomName));
        const vorel::runtime::Waypoint* w = runner.waypoints.find(name);
        if (w == nullptr) {
            scene->setInstanceFade(waypointInstances[i], 1.0f);
            scene->setInstanceVisible(waypointInstances[i], runner.objectives.waypointActive(name) && roomOn);
            continue;
        }
        const float fade = w->markerRamp.value();
        waypointAlphas[i] = w->badgeRamp.value();
        scene->setInstanceFade(waypointInstances[i], fade);
        // A waypoint switched off stays drawn while its marker fades out.
        scene->setInstanceVisible(waypointInstances[i], w->modelShown && (w->active || (w->fadingOut && fade > 0)) && roomOn);
    }
}

// The waypoint children follow their prop: shown while its waypoint is active in a shown room,
// at the badge alpha the frame's waypoint step gave it.
std::vector<bool> LevelSession::waypointPlacementsShown() const {
    std::vector<bool> shown(waypointPlacements.size(), false);
    for (std::size_t i = 0; i < waypointPlacements.size(); ++i) {
        const vorel::assets::Placement& placement = waypointPlacements[i];
        shown[i] = runner.objectives.waypointActive(vorel::render::lower(placement.name)) &&
                   roomShown(vorel::runtime::roomNumber(placement.roomName));
    }
    return shown;
}

std::vector<float> LevelSession::waypointPlacementFades() const { return waypointAlphas; }

bool LevelSession::waypointOnMap(const std::string& name) const {
    if (!runner.objectives.waypointActive(name)) return false;
    const vorel::runtime::Waypoint* w = runner.waypoints.find(name);
    return w == nullptr || w->mapSlot >= 0;
}

std::vector<vorel::frontend::MapMarkerSource> LevelSession::activeMapMarkers() const {
    std::vector<vorel::frontend::MapMarkerSource> markers;
    for (std::size_t i = 0; i < waypointPlacements.size(); ++i) {
        const vorel::assets::Placement& placement = waypointPlacements[i];
        if (!waypointOnMap(vorel::render::lower(placement.name))) continue;
        markers.push_back({static_cast<int>(i), placement.position[0], placement.position[2]});
    }
    return markers;
}

}  // namespace game_level
