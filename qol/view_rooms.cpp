/*
 * Works out which rooms to request beyond those already asked for, when the view is longer or
 * wider; rooms are added to the requested set and none is taken out. The form taking a map turns
 * the boxes into RoomBounds and passes them to the other overload, which runs viewRooms with the
 * active settings. viewRooms judges a box by its distance from the camera, by the view pyramid, or
 * by both. Nothing is kept between calls, so a changed setting counts from the next call.
 */
#include "qol/view_rooms.hpp"

#include <algorithm>
#include <cmath>

namespace qol {

namespace {

using Vec = std::array<double, 3>;

Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec scaled(const Vec& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec widen(const std::array<float, 3>& v) { return {v[0], v[1], v[2]}; }

// A zero vector comes back unchanged, which avoids dividing by zero.
Vec normalised(const Vec& v) {
    const double length = std::sqrt(dot(v, v));
    return length == 0.0 ? v : scaled(v, 1.0 / length);
}

// Compared with squared lengths, so an axis shorter than about 1e-6 counts as zero. The cross
// product of two parallel edges gives such an axis; all projections on it fall close to zero and
// say nothing about a gap.
constexpr double kTinyAxis = 1e-12;

// Whether the points' projections on the axis leave a gap between the two sets.
template <std::size_t N, std::size_t M>
bool separates(const Vec& axis, const std::array<Vec, N>& a, const std::array<Vec, M>& b) {
    double aMin = dot(axis, a[0]);
    double aMax = aMin;
    for (const Vec& p : a) {
        const double d = dot(axis, p);
        aMin = std::min(aMin, d);
        aMax = std::max(aMax, d);
    }
    double bMin = dot(axis, b[0]);
    double bMax = bMin;
    for (const Vec& p : b) {
        const double d = dot(axis, p);
        bMin = std::min(bMin, d);
        bMax = std::max(bMax, d);
    }
    // The comparisons are strict, so shapes that merely touch are not separated and the room
    // counts as reached.
    return aMax < bMin || aMin > bMax;
}

// True for a room in the strip that 16:9 adds at the sides of 5:3. With a half height of 0.6 at
// unit depth, the half widths are about 1.067 and 1.0.
bool pyramidTest(const RoomBounds& room, const RoomCamera& camera) {
    return frustumReaches(room, camera, 16.0f / 9.0f) && !frustumReaches(room, camera, 5.0f / 3.0f);
}

}  // namespace

// Has to stay the same condition as the early return in viewRooms, because the map form of
// withViewRooms stops here before viewRooms is asked.
bool roomRequestsActive(const Settings& settings) {
    return settings.enabled(Feature::WidenedView) || effectiveViewDistanceStep(settings) > 0;
}

float nearestDistance(const RoomBounds& room, const std::array<float, 3>& point) {
    double sum = 0.0;
    for (std::size_t i = 0; i < 3; ++i) {
        const double p = point[i];
        // The clamp gives the nearest coordinate of the box, so an axis on which the point lies
        // inside adds nothing: for a box from 2 to 5, p = 7 gives 2 and p = 3 gives 0. It needs
        // min <= max on each axis.
        const double d = p - std::clamp(p, static_cast<double>(room.min[i]), static_cast<double>(room.max[i]));
        sum += d * d;
    }
    return static_cast<float>(std::sqrt(sum));
}

bool frustumReaches(const RoomBounds& room, const RoomCamera& camera, float aspect) {
    const Vec f = normalised(widen(camera.forward));
    // The cross product of forward and the y axis: forward (0, 0, -1) gives (1, 0, 0). Looking
    // straight up or down leaves no length, and the x axis is taken instead.
    Vec right = {-f[2], 0.0, f[0]};
    right = dot(right, right) < kTinyAxis ? Vec{1.0, 0.0, 0.0} : normalised(right);
    const Vec up = cross(right, f);
    const double t = std::tan(static_cast<double>(camera.fov) * 0.5);
    const Vec apex = widen(camera.position);
    const double far = camera.far;

    std::array<Vec, 5> pyramid;
    pyramid[0] = apex;
    std::size_t n = 1;
    for (double v : {-1.0, 1.0}) {
        for (double u : {-1.0, 1.0}) {
            // The direction is deliberately not normalised: its part along forward stays 1, so the
            // four corners lie on one flat face at depth far.
            const Vec dir = add(f, add(scaled(up, v * t), scaled(right, u * t * static_cast<double>(aspect))));
            pyramid[n++] = add(apex, scaled(dir, far));
        }
    }
    std::array<Vec, 8> box;
    for (std::size_t i = 0; i < 8; ++i) {
        // The low three bits of i pick max or min for x, y and z: i = 5 takes max x, min y and max
        // z.
        box[i] = {(i & 1) ? room.max[0] : room.min[0], (i & 2) ? room.max[1] : room.min[1],
                  (i & 4) ? room.max[2] : room.min[2]};
    }

    // Corners 1..4 are (-,-), (-,+), (+,-), (+,+) in (up, right); around the far face they run
    // 1, 2, 4, 3.
    const std::array<Vec, 4> side = {sub(pyramid[1], apex), sub(pyramid[2], apex), sub(pyramid[4], apex),
                                     sub(pyramid[3], apex)};
    // Opposite edges of the far face are parallel, so two of them stand for all four.
    const std::array<Vec, 6> edges = {side[0], side[1], side[2], side[3], sub(pyramid[2], pyramid[1]),
                                      sub(pyramid[3], pyramid[1])};
    const std::array<Vec, 3> boxAxes = {Vec{1, 0, 0}, Vec{0, 1, 0}, Vec{0, 0, 1}};

    // Separating axes for two convex shapes: 3 box face normals, 5 pyramid face normals (four
    // sides and the far face) and 6 x 3 = 18 cross products of edge directions. A gap on one axis
    // proves they are apart; no gap on any means they overlap.
    std::array<Vec, 3 + 5 + 18> axes;
    std::size_t count = 0;
    for (const Vec& a : boxAxes) axes[count++] = a;
    for (std::size_t i = 0; i < 4; ++i) axes[count++] = cross(side[i], side[(i + 1) % 4]);
    axes[count++] = cross(edges[4], edges[5]);
    for (const Vec& e : edges) {
        for (const Vec& a : boxAxes) axes[count++] = cross(e, a);
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (dot(axes[i], axes[i]) < kTinyAxis) continue;
        if (separates(axes[i], pyramid, box)) return false;
    }
    return true;
}

std::set<int> viewRooms(const std::vector<RoomBounds>& rooms, const RoomCamera& camera, const Settings& settings) {
    std::set<int> out;
    const bool widened = settings.enabled(Feature::WidenedView);
    const bool longer = effectiveViewDistanceStep(settings) > 0;
    if (!widened && !longer) return out;
    const float reach = camera.far * effectiveViewDistanceFactor(settings);
    RoomCamera reaching = camera;
    reaching.far = reach;
    for (const RoomBounds& room : rooms) {
        if (longer) {
            // Distance ignores the viewing direction, so a near room behind the camera is included
            // too. A room beyond reach can still pass the pyramid test, since the far corners lie
            // further out than the far face's depth: for reach 100 and a half height of 0.6, about
            // 158.
            if (nearestDistance(room, camera.position) <= reach) {
                out.insert(room.room);
                continue;
            }
            if (!widened) continue;
        }
        if (pyramidTest(room, reaching)) out.insert(room.room);
    }
    return out;
}

std::set<int> withViewRooms(std::set<int> requested, const std::vector<RoomBounds>& rooms, const RoomCamera& camera) {
    const std::set<int> extra = viewRooms(rooms, camera, activeSettings());
    requested.insert(extra.begin(), extra.end());
    return requested;
}

std::set<int> withViewRooms(std::set<int> requested, const std::map<int, vorel::runtime::RoomBox>& rooms,
                            const std::array<float, 3>& position, const std::array<float, 3>& forward, float fov,
                            float far) {
    if (!roomRequestsActive(activeSettings())) return requested;
    std::vector<RoomBounds> bounds;
    bounds.reserve(rooms.size());
    for (const auto& [key, box] : rooms) bounds.push_back(RoomBounds{key, box.min, box.max});
    return withViewRooms(std::move(requested), bounds, RoomCamera{position, forward, fov, far});
}

void scaleViewDistances(std::array<float, 3>& first, std::array<float, 3>& second) {
    // The arrays are changed in place, so a second call on them scales again: with a factor of
    // 1.5, 100 becomes 150 and then 225.
    const float factor = effectiveViewDistanceFactor(activeSettings());
    for (float& d : first) d *= factor;
    for (float& d : second) d *= factor;
}

}  // namespace qol
