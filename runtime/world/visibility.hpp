#pragma once

// What is drawn and how opaque: draw flags of placements and characters from the placed-object
// state, distance fades of nodes, semi-transparency of scenery between the camera and the
// player, and a view frustum with a sphere test for culling nodes. All pure.

#include "assets/drawables.hpp"
#include "assets/object_collision.hpp"
#include "assets/placements.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace vorel::runtime {

struct NodeFade {
    std::uint8_t opacity = 255;  // 255 opaque
    std::int8_t step = 0;        // change per update; positive fades in
};

struct NodeFadeFrame {
    std::uint32_t tier = 0;  // distance tier 0 to 2; any other leaves the fade alone
    float radius = 0.0f;
    float distanceSquared = 0.0f;  // from the viewer to the node's centre
    bool snap = false;             // jump to the end of the fade
    bool forceIn = false;          // fade in whatever the distance
};

// Distances by tier: entries 3 to 5 fade a node in, entries 6 to 8 fade it out.
// Entries 0 to 2 are the node sizes that choose the tier.
struct DistanceFadeTable {
    std::array<float, 9> distances{};

    // Entry i; any i outside 0..8 throws std::out_of_range.
    float word(int i) const;
};

struct NearCameraView {
    std::array<float, 3> eye{};
    std::array<float, 3> fallbackDirection{};
    std::array<float, 3> focus{};  // the player's position
    float radius = 0.0f;           // how far ahead of the camera scenery turns transparent
};

struct NearCameraTarget {
    bool near = false;
    std::int32_t floor = 50;  // lowest alpha while near
    std::int32_t cap = 255;   // highest alpha
};

struct ViewCamera {
    std::array<std::array<float, 3>, 3> rows{};  // right, up and forward axes
    std::array<float, 3> eye{};
    float scaleX = 0.0f;
    float scaleY = 0.0f;
    float near = 0.0f;
    float far = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

// In view space; a point is outside when normal · point + distance exceeds the tested radius.
struct ViewPlane {
    std::array<float, 3> normal{};
    float distance = 0.0f;
};

struct ViewNode {
    std::array<std::array<float, 3>, 4> matrix{};  // x, y and z axes, then translation
    std::array<float, 3> centre{};                 // in the node's frame
    float radius = 0.0f;
    bool shown = false;
    bool enabled = false;
    bool sphereTest = false;
};

bool nestedObjectDrawn(bool drawn);
std::vector<bool> drawnPlacements(const std::vector<assets::Placement>& placements,
                                  const assets::PlacedObjectState& state);
std::vector<bool> drawnCharacters(const std::vector<assets::CharacterObject>& characters,
                                  const assets::PlacedObjectState& state);

void nodeFadeStart(NodeFade& fade);
void nodeFadeStep(NodeFade& fade, const NodeFadeFrame& frame, const DistanceFadeTable& table);
float nodeFadeOpacity(const NodeFade& fade);

std::array<float, 3> nearCameraDirection(const NearCameraView& view);
NearCameraTarget nearCameraTarget(const NearCameraView& view, const std::array<float, 3>& direction,
                                  const std::array<float, 3>& position, const std::array<float, 3>& size);
std::int16_t semiTransStep(std::int16_t alpha, const NearCameraTarget& target);
std::int16_t semiTransNodeAlpha(std::int16_t alpha);

void viewScales(float fieldOfView, float aspect, float& scaleX, float& scaleY);
// Left, right, bottom, top, near, far.
std::array<ViewPlane, 6> viewPlanes(const ViewCamera& camera);
bool viewSphereVisible(const ViewCamera& camera, const std::array<ViewPlane, 6>& planes,
                       const std::array<std::array<float, 3>, 4>& matrix, const std::array<float, 3>& centre,
                       float radius);
bool viewNodeCulled(const ViewCamera& camera, const std::array<ViewPlane, 6>& planes, const ViewNode& node);

}  // namespace vorel::runtime
