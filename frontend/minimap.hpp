#pragma once

#include "frontend/canvas.hpp"
#include "frontend/layout_draw.hpp"
#include "frontend/map_markers.hpp"
#include "frontend/resources.hpp"
#include "runtime/interactions/scanner_hud.hpp"

#include <string>
#include <utility>
#include <vector>

namespace vorel::frontend {

// Objective icons over an objective's target objects.
struct MapIconGroup {
    int kind = 0;  // marker kind
    float alpha = 0.0f;
    std::vector<std::pair<float, float>> points;  // world x, z
};

// One objective icon that keeps an off-map arrow.
struct MapIcon {
    int kind = 0;
    float x = 0.0f;
    float z = 0.0f;
    float alpha = 0.0f;
};

// What one frame of the bottom-screen map shows. Owns its lists, not the two pointers.
struct MinimapView {
    float playerX = 0.0f;
    float playerZ = 0.0f;
    float mapAngle = 0.0f;  // camera yaw, radians
    float playerHeading = 0.0f;
    std::vector<MapMarkerSource> waypoints;
    const MapMarkerField* markerField = nullptr;
    std::vector<MapIconGroup> iconGroups;
    std::vector<MapIcon> icons;
    runtime::ScannerBottomPose scannerPose;
    const LayoutScene* mapButtons = nullptr;  // null: the panel's resting scene
};

// The whole bottom screen: the level's map turned by the camera and centred on the player,
// the player icon, objective icons, waypoints with their rings and arrows, and the map
// buttons panel on top. A level without a map shows black under the icon and the panel.
void drawMinimap(Canvas& canvas, Resources& resources, const std::string& level, const MinimapView& view);
// A ring of 64 segments that fades out within 20 pixels of the screen's edges.
void drawRing(Canvas& canvas, float centreX, float centreY, const MapRing& ring);

}  // namespace vorel::frontend
