/*
 * Decides what is drawn and how opaque it is, in separate parts. Placements and characters are
 * looked up in the hidden-object state. A node's distance fade is set up by nodeFadeStart, moved
 * by nodeFadeStep and read by nodeFadeOpacity. For objects close to the camera,
 * nearCameraDirection feeds nearCameraTarget, whose limits steer semiTransStep. For culling,
 * viewPlanes turns the camera into six planes, which viewNodeCulled tests against a node's sphere.
 */
#include "runtime/world/visibility.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace vorel::runtime {

namespace {

float length2(float a, float b) { return std::sqrt(a * a + b * b); }

ViewPlane sidePlane(float n0, float n1, float n2, float lengthA, float lengthB, bool vertical) {
    // Dividing by this length gives a unit normal, which viewSphereVisible needs to compare plane
    // distances with a radius.
    const float l = length2(lengthA, lengthB);
    ViewPlane p;
    p.normal = vertical ? std::array<float, 3>{0.0f, n1 / l, n2 / l} : std::array<float, 3>{n0 / l, 0.0f, n2 / l};
    return p;
}

}  // namespace

bool nestedObjectDrawn(bool drawn) { return drawn; }

std::vector<bool> drawnPlacements(const std::vector<assets::Placement>& placements,
                                  const assets::PlacedObjectState& state) {
    std::vector<bool> drawn;
    drawn.reserve(placements.size());
    for (const assets::Placement& p : placements) drawn.push_back(!state.isHidden(p.name));
    return drawn;
}

std::vector<bool> drawnCharacters(const std::vector<assets::CharacterObject>& characters,
                                  const assets::PlacedObjectState& state) {
    std::vector<bool> drawn;
    drawn.reserve(characters.size());
    for (const assets::CharacterObject& c : characters) drawn.push_back(!state.isHidden(c.placement.name));
    return drawn;
}

void nodeFadeStart(NodeFade& fade) {
    fade.opacity = 1;
    // A negative step means fading out, so the first nodeFadeStep tests the fade-in distance. If
    // the node is too far, opacity goes from 1 to 0.
    fade.step = -1;
}

float DistanceFadeTable::word(int i) const {
    if (i < 0 || i > 8) throw std::out_of_range("distance fade table word " + std::to_string(i));
    return distances[static_cast<std::size_t>(i)];
}

void nodeFadeStep(NodeFade& fade, const NodeFadeFrame& frame, const DistanceFadeTable& table) {
    // Higher tiers have no distances in the table; their opacity and step stay as they are.
    if (frame.tier > 2) return;
    if (frame.forceIn) {
        fade.step = 16;
    } else {
        // A difference of squares, not the squared distance to the sphere's surface: distance 13
        // and radius 5 give 144, which equals a limit of 12 although the surface is 8 away. It is
        // negative inside the sphere.
        const float beyond = frame.distanceSquared - frame.radius * frame.radius;
        const float fadeIn = table.word(3 + static_cast<int>(frame.tier));
        const float fadeOut = table.word(6 + static_cast<int>(frame.tier));
        // The sign of the step remembers the direction. Only the limit for the opposite direction
        // is tested, so a node between the two distances keeps its course instead of flickering.
        if (fade.step < 0) {
            if (beyond <= fadeIn * fadeIn) fade.step = 16;
        } else if (beyond >= fadeOut * fadeOut) {
            fade.step = -16;
        }
    }
    if (frame.snap) {
        fade.opacity = fade.step >= 0 ? 255 : 0;
    } else {
        // The sum is clamped before narrowing, so it cannot wrap. From 1, the fifteenth step of 16
        // reaches 241 and the sixteenth stops at 255.
        fade.opacity = static_cast<std::uint8_t>(std::clamp(fade.opacity + fade.step, 0, 255));
    }
}

float nodeFadeOpacity(const NodeFade& fade) { return static_cast<float>(fade.opacity) / 255.0f; }

std::array<float, 3> nearCameraDirection(const NearCameraView& view) {
    const float dx = view.focus[0] - view.eye[0];
    const float dz = view.focus[2] - view.eye[2];
    const float l = length2(dx, dz);
    // Height is ignored. When the eye is almost straight above or below the focus, the horizontal
    // length is too small to divide by and the fallback is used.
    if (l > 0.00001f) return {dx / l, 0.0f, dz / l};
    return view.fallbackDirection;
}

NearCameraTarget nearCameraTarget(const NearCameraView& view, const std::array<float, 3>& direction,
                                  const std::array<float, 3>& position, const std::array<float, 3>& size) {
    float ahead = 0.0f;
    for (int a = 0; a < 3; ++a) ahead += (position[a] - view.eye[a]) * direction[a];
    const float gap = ahead - (size[0] + size[2]) * 0.5f;
    NearCameraTarget t;
    // Written as a negation so that a NaN gap also counts as not near.
    if (!(gap < view.radius)) return t;  // not near: floor 50, cap 255
    t.near = true;
    t.floor = 1;
    if (gap < view.radius * 0.5f) {
        t.cap = 1;
    } else {
        // Between half the radius and the radius: 0 to 255, converted within range only.
        const float alpha = (0.5f - (view.radius - gap) / view.radius) * 2.0f * 255.0f;
        // With radius 4 and gap 3, alpha is (0.5 - 0.25) * 2 * 255 = 127.5, cut to 127. A cut of 0
        // becomes 1, so the cap does not fall below the floor.
        const std::int32_t cut = alpha > 0.0f ? static_cast<std::int32_t>(std::min(alpha, 255.0f)) : 0;
        t.cap = cut == 0 ? 1 : cut;
    }
    return t;
}

std::int16_t semiTransStep(std::int16_t alpha, const NearCameraTarget& target) {
    const std::int32_t a = alpha;
    std::int32_t next;
    if (!target.near) {
        next = std::min(a + 6, target.cap);
    } else {
        // The cap is a ceiling, not a resting point: with cap 127, alpha 255 drops to 127 at once,
        // then goes on by 6 per call down to the floor.
        next = std::max(std::min(a - 6, target.cap), target.floor);
    }
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(next, -32768, 32767));
}

std::int16_t semiTransNodeAlpha(std::int16_t alpha) { return static_cast<std::int16_t>(std::clamp<int>(alpha, 0, 255)); }

void viewScales(float fieldOfView, float aspect, float& scaleX, float& scaleY) {
    // The angle is the full vertical one in radians. A right angle with aspect 2 gives scaleY 1
    // and scaleX 0.5.
    const float t = std::tan(fieldOfView * 0.5f);
    scaleY = 1.0f / t;
    scaleX = 1.0f / t / aspect;
}

std::array<ViewPlane, 6> viewPlanes(const ViewCamera& c) {
    const float a = c.offsetX;
    const float b = c.scaleX;
    const float oy = c.offsetY;
    const float e = c.scaleY;
    std::array<ViewPlane, 6> planes{};
    // The side normals point out of the view. With offset 0 and scale 1 the first is (-1, 0, -1) /
    // sqrt(2), and a view point at x -3, z 1 gives about 1.41 along it, a positive value and so
    // outside.
    planes[0] = sidePlane(-b, 0.0f, -1.0f - a, b, -1.0f - a, false);
    planes[1] = sidePlane(b, 0.0f, -(1.0f - a), b, 1.0f - a, false);
    planes[2] = sidePlane(0.0f, -e, -1.0f - oy, e, -1.0f - oy, true);
    planes[3] = sidePlane(0.0f, e, -(1.0f - oy), e, 1.0f - oy, true);
    planes[4] = {{0.0f, 0.0f, -1.0f}, -c.near};
    planes[5] = {{0.0f, 0.0f, 1.0f}, -c.far};
    return planes;
}

bool viewSphereVisible(const ViewCamera& camera, const std::array<ViewPlane, 6>& planes,
                       const std::array<std::array<float, 3>, 4>& m, const std::array<float, 3>& centre, float radius) {
    std::array<float, 3> world{};
    for (int a = 0; a < 3; ++a) {
        // The first three rows of the matrix are the axes and the fourth is the translation. The
        // radius is not scaled with them, so it has to be given in world units.
        world[a] = m[0][a] * centre[0] + m[1][a] * centre[1] + m[2][a] * centre[2] + m[3][a];
    }
    const std::array<float, 3> d{world[0] - camera.eye[0], world[1] - camera.eye[1], world[2] - camera.eye[2]};
    std::array<float, 3> view{};
    for (int i = 0; i < 3; ++i) {
        view[i] = camera.rows[i][0] * d[0] + camera.rows[i][1] * d[1] + camera.rows[i][2] * d[2];
    }
    for (const ViewPlane& p : planes) {
        const float side = p.normal[0] * view[0] + p.normal[1] * view[1] + p.normal[2] * view[2] + p.distance;
        // Rejects only a sphere wholly beyond one plane; one that just touches it is kept. A
        // sphere outside near a corner may pass all the tests and count as visible.
        if (side > radius) return false;
    }
    return true;
}

bool viewNodeCulled(const ViewCamera& camera, const std::array<ViewPlane, 6>& planes, const ViewNode& node) {
    if (!node.shown || !node.enabled) return true;
    // A node without the sphere test is kept wherever it lies.
    return node.sphereTest && !viewSphereVisible(camera, planes, node.matrix, node.centre, node.radius);
}

}  // namespace vorel::runtime
