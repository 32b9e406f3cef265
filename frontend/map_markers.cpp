/*
 * Places world points on the map screen and steps the animation of the waypoint markers. Placement
 * projects the point and the map centre, turns their difference about the middle of the screen,
 * then works out the matching point on the edge ellipse. The marker field runs that placement once
 * per source in each update, and from the result decides whether scale and arrow opacity rise or
 * fall. Drawing code reads the stored values by id, while the two rings are computed on demand
 * from one shared clock.
 */
#include "frontend/map_markers.hpp"

#include <climits>
#include <cmath>
#include <numbers>

namespace vorel::frontend {
namespace {

constexpr float kCentreX = 160.0f;
constexpr float kCentreY = 120.0f;
// The edge ellipse on which off-map markers sit, and the smaller ellipse of the map itself.
constexpr float kEdgeRadiusX = 104.8f;
constexpr float kEdgeRadiusY = 100.8f;

// Limits v to the range from low to 1. A NaN fails both comparisons and comes out as low.
float clampUnit(float v, float low) {
    if (v >= 1.0f) return 1.0f;
    return v > low ? v : low;
}

}  // namespace

// Truncation makes negatives round upward: 2.5 becomes 3.0 and gives 3, but -2.7 becomes -2.2 and
// gives -2.
int roundedCoordinate(float value) {
    const float shifted = value + 0.5f;
    // This has to come before the range tests, otherwise an infinity would give an end of the int
    // range instead of 0.
    if (!std::isfinite(shifted)) return 0;
    if (shifted >= 2147483648.0f) return INT_MAX;
    // This is the next float below -2147483648, which itself still fits an int and is converted
    // normally.
    if (shifted <= -2147483904.0f) return INT_MIN;
    return static_cast<int>(shifted);
}

std::array<float, 2> mapScreenOffset(const MapProjection& projection, float centreX, float centreZ, float x, float z) {
    const auto [px, py] = mapNormalised(projection.file, x, 0.0f, z);
    const auto [cx, cy] = mapNormalised(projection.file, centreX, 0.0f, centreZ);
    const float kx = projection.file.halfWidth * projection.zoom;
    const float ky = projection.file.halfHeight * projection.zoom;
    // Subtracting the centre after scaling makes the map centre the origin, so a point at the
    // centre has no offset and the turn leaves it in place.
    return {px * kx - cx * kx, py * ky - cy * ky};
}

MapMarkerPlacement placeMapMarker(const MapProjection& projection, float centreX, float centreZ, float angle, float x,
                                  float z) {
    const float a = mapAngle(projection.record, angle);
    const float s = std::sin(a);
    const float c = std::cos(a);
    const auto [ox, oy] = mapScreenOffset(projection, centreX, centreZ, x, z);
    MapMarkerPlacement p;
    p.x = kCentreX + (c * ox - s * oy);
    // Map y grows upward and screen y downward, hence the negated row. With no turn, an offset of
    // (10, 20) lands at (170, 100).
    p.y = kCentreY + (-s * ox - c * oy);
    p.onScreen = p.x > 0.0f && p.y > 0.0f && p.x < 320.0f && p.y < 240.0f;
    const float dx = p.x - kCentreX;
    const float dy = p.y - kCentreY;
    // The divisors are the squares of the two edge radii, 104.8 and 100.8, and must change with
    // them.
    p.offEllipse = dx * dx / 10983.041f + dy * dy / 10160.641f > 1.0f;
    // The factor is 104.8 / 100.8. It turns the marker's direction into the ellipse's own
    // parameter, so the rim point lies on the line from the centre to the marker. For dx 0 and dy
    // -200 the rim point is (160, 19.2).
    const float t = std::atan2(dy * 1.0396825f, dx);
    p.edgeCos = std::cos(t);
    p.edgeSin = std::sin(t);
    p.edgeX = kEdgeRadiusX * p.edgeCos + kCentreX;
    p.edgeY = kEdgeRadiusY * p.edgeSin + kCentreY;
    return p;
}

bool placementUsable(const MapMarkerPlacement& placement) {
    return std::isfinite(placement.x) && std::isfinite(placement.y);
}

bool mapPositionOnMap(const MapProjection& projection, float centreX, float centreZ, float angle, float x, float z) {
    const MapMarkerPlacement p = placeMapMarker(projection, centreX, centreZ, angle, x, z);
    const float dx = p.x - kCentreX;
    const float dy = p.y - kCentreY;
    // A tighter ellipse than the marker rim, with radii of about 98.4 and 62.4. A position that is
    // not a number fails the comparison and counts as off the map.
    return dx * dx / 9682.559f + dy * dy / 3893.7603f <= 1.0f;
}

const char* mapIconTexture(int kind) {
    switch (kind) {
    case 0: return "sprites/ui_bottomscreen/maps/waypoint.btga";
    case 13: return "sprites/ui_bottomscreen/maps/subobjectiveenemy.btga";
    case 14: return "sprites/ui_bottomscreen/maps/subobjectivepoint.btga";
    case 15: return "sprites/ui_bottomscreen/maps/subobjectivepointgreen.btga";
    default: return nullptr;
    }
}

// Unlike the icon lookup this never returns null: a kind without its own arrow gets the white one.
const char* mapOffscreenArrowTexture(int kind) {
    switch (kind) {
    case 0: return "sprites/ui_bottomscreen/maps/waypointoffscreen.btga";
    case 13: return "sprites/ui_bottomscreen/maps/waypointoffscreenred.btga";
    case 14: return "sprites/ui_bottomscreen/maps/waypointoffscreenblue.btga";
    case 15: return "sprites/ui_bottomscreen/maps/waypointoffscreengreen.btga";
    default: return "sprites/ui_bottomscreen/maps/waypointoffscreenwhite.btga";
    }
}

float arrowRotation(const MapMarkerPlacement& placement) {
    // Gives 0 at the top of the rim, a quarter turn at the right and a half turn at the bottom, so
    // the angle grows clockwise on the screen.
    return std::numbers::pi_v<float> - std::atan2(placement.edgeCos, placement.edgeSin);
}

void MapMarkerField::advance(float dt, const MapProjection& projection, float centreX, float centreZ, float angle,
                             const std::vector<MapMarkerSource>& sources) {
    // The overshoot is dropped, not carried over: 2.99 plus 0.05 restarts at 0.
    ringTime = ringTime + dt > 3.0f ? 0.0f : ringTime + dt;
    // Built apart from the old map because previous values are still read from it. Ids that are no
    // longer listed or have no usable placement drop out, and start from the defaults if they
    // return.
    std::map<int, MapMarkerAnimation> next;
    for (const MapMarkerSource& source : sources) {
        const MapMarkerPlacement p = placeMapMarker(projection, centreX, centreZ, angle, source.x, source.z);
        if (!placementUsable(p)) continue;
        const MapMarkerAnimation previous = animation(source.id);
        // Scale falls on the screen and rises off it by 2 per second, so the way between 0.5 and 1
        // takes a quarter of a second.
        const float scale = clampUnit(p.onScreen ? previous.scale - 2.0f * dt : previous.scale + 2.0f * dt, 0.5f);
        const float drawnX = p.offEllipse ? p.edgeX : p.x;
        const float drawnY = p.offEllipse ? p.edgeY : p.y;
        // Inside the ellipse this is only the rounding error, under one pixel, so the arrow fades
        // out. Outside it is the distance from the rim, and the arrow fades in from 24 pixels on.
        const float dist = std::hypot(static_cast<float>(roundedCoordinate(drawnX)) - p.x,
                                      static_cast<float>(roundedCoordinate(drawnY)) - p.y);
        const float opacity =
            clampUnit(dist >= 24.0f ? previous.arrowOpacity + 2.0f * dt : previous.arrowOpacity - 2.0f * dt, 0.0f);
        next[source.id] = {scale, opacity};
    }
    animations = std::move(next);
}

// A reference into the map lasts only until the next advance, which replaces the map.
const MapMarkerAnimation& MapMarkerField::animation(int id) const {
    static const MapMarkerAnimation kDefault;
    const auto found = animations.find(id);
    return found == animations.end() ? kDefault : found->second;
}

MapRing MapMarkerField::largeRing() const {
    // u runs from 1 to 0 over two seconds, taking the radius from 2 to 200. In the third second it
    // is negative, and so is the opacity, so callers must not draw the ring then.
    const float u = 1.0f - 0.5f * ringTime;
    return {200.0f - 198.0f * u, u};
}

MapRing MapMarkerField::smallRing() const {
    const float u = 1.0f - 0.5f * ringTime;
    return {20.0f - 18.0f * u, u};
}

}  // namespace vorel::frontend
