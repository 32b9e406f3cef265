#pragma once

#include "frontend/level_map.hpp"

#include <map>
#include <vector>

namespace vorel::frontend {

// Markers on the 320x240 bottom-screen map, centred on (160, 120): where a world point lands,
// the rim of the edge ellipse for markers off the map, their pictures, and the per-waypoint
// animation the level session advances once per update.

struct MapMarkerSource {
    int id = 0;  // the waypoint's index in the level session's list
    float x = 0.0f;
    float z = 0.0f;
};

struct MapMarkerPlacement {
    float x = 0.0f;
    float y = 0.0f;
    bool onScreen = false;
    bool offEllipse = false;
    float edgeX = 0.0f;
    float edgeY = 0.0f;
    float edgeCos = 0.0f;
    float edgeSin = 0.0f;
};

struct MapMarkerAnimation {
    float scale = 0.5f;  // 0.5 to 1
    float arrowOpacity = 0.0f;
};

struct MapRing {
    float radius = 0.0f;
    float opacity = 0.0f;
};

// value + 0.5 truncated toward zero. Non-finite values give 0 and values beyond the int
// range its nearest end, so no conversion is ever out of range.
int roundedCoordinate(float value);
std::array<float, 2> mapScreenOffset(const MapProjection& projection, float centreX, float centreZ, float x, float z);
MapMarkerPlacement placeMapMarker(const MapProjection& projection, float centreX, float centreZ, float angle, float x,
                                  float z);
// Whether the placement has a finite screen position. A world point whose projective weight
// is 0 has none; such a marker is left out.
bool placementUsable(const MapMarkerPlacement& placement);
bool mapPositionOnMap(const MapProjection& projection, float centreX, float centreZ, float angle, float x, float z);
// Null for a kind without an icon.
const char* mapIconTexture(int kind);
const char* mapOffscreenArrowTexture(int kind);
float arrowRotation(const MapMarkerPlacement& placement);

struct MapMarkerField {
    std::map<int, MapMarkerAnimation> animations;
    float ringTime = 0.0f;  // 0 to 3, shared by every waypoint

    void advance(float dt, const MapProjection& projection, float centreX, float centreZ, float angle,
                 const std::vector<MapMarkerSource>& sources);
    // The id's animation, or a shared (0.5, 0).
    const MapMarkerAnimation& animation(int id) const;
    MapRing largeRing() const;
    MapRing smallRing() const;
};

}  // namespace vorel::frontend
