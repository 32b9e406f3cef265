/*
 * Checks which parts of a scene get drawn and how opaque they are, from plain structs with no
 * renderer. Draw flags come from a placed-object state, and distance fades from a nine-entry
 * table. Near-camera transparency runs in stages: a direction and node bounds give a target, and
 * repeated steps move an alpha towards it. Frustum culling does the same with a camera, the planes
 * built from it and a node. Fades and alphas carry state from one call to the next, so those tests
 * depend on the order of their steps.
 */
#include "runtime/world/visibility.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace vorel::runtime;

// Names match without regard to case: "CRATE_2" is hidden by "crate_2", and "Bob" by "bob". The
// flags come back in input order, one for each entry.
TEST(Visibility, DrawFlagsFollowThePlacedObjectState) {
    vorel::assets::PlacedObjectState state;
    state.hidden = {"crate_2", "bob"};
    state.disabled = {"crate_1"};  // disabled but not hidden: still drawn
    std::vector<vorel::assets::Placement> placements(3);
    placements[0].name = "Crate_1";
    placements[1].name = "CRATE_2";
    placements[2].name = "crate_3";
    EXPECT_EQ(drawnPlacements(placements, state), (std::vector<bool>{true, false, true}));
    std::vector<vorel::assets::CharacterObject> characters(2);
    characters[0].placement.name = "Bob";
    characters[1].placement.name = "Alice";
    EXPECT_EQ(drawnCharacters(characters, state), (std::vector<bool>{false, true}));
    EXPECT_TRUE(drawnPlacements({}, state).empty());
    EXPECT_TRUE(nestedObjectDrawn(true));
    EXPECT_FALSE(nestedObjectDrawn(false));
}

TEST(Visibility, NodesFadeByDistanceTier) {
    DistanceFadeTable table;
    // Tier t reads its fade-in distance at index 3 + t and its fade-out distance at 6 + t. Tier 0
    // therefore uses 10 and 15, tier 1 uses 20 and 25, and tier 2 uses 30 and 35.
    table.distances = {0, 0, 0, 10, 20, 30, 15, 25, 35};
    struct Case {
        const char* what;
        NodeFade before;
        NodeFadeFrame frame;
        int opacity, step;
    };
    // Radius 3 takes 9 off the squared distance: 109 is exactly 10 beyond for tier 0.
    const Case cases[] = {
        {"fading out beyond the fade-in distance", {1, -1}, {0, 3, 110, false, false}, 0, -1},
        {"fading out at exactly the fade-in distance fades in", {1, -1}, {0, 3, 109, false, false}, 17, 16},
        {"fading in at exactly the fade-out distance fades out", {255, 16}, {0, 3, 234, false, false}, 239, -16},
        {"fading in just inside the fade-out distance", {240, 16}, {0, 3, 233.9f, false, false}, 255, 16},
        {"between the two distances nothing turns", {100, -16}, {0, 0, 144, false, false}, 84, -16},
        {"tier 2 reads its own distances", {1, -1}, {2, 0, 900, false, false}, 17, 16},
        {"tier 1 fade-out", {255, 0}, {1, 0, 625, false, false}, 239, -16},
        {"forced in and snapped", {0, -16}, {1, 0, 1e9f, true, true}, 255, 16},
        {"snapped out", {200, 16}, {0, 0, 1e9f, true, false}, 0, -16},
        {"tier 3 leaves the fade alone", {77, -16}, {3, 0, 0, true, true}, 77, -16},
        {"tier -1 as unsigned leaves it alone", {77, 16}, {0xFFFFFFFFu, 0, 1e9f, false, false}, 77, 16},
    };
    // The last two flags of a frame are snap and force-in. A turn takes effect in the same update:
    // at 109 - 9 = 100 = 10 x 10 the step becomes 16 and opacity goes from 1 to 17. At 234 - 9 =
    // 225 = 15 x 15 it becomes -16, and 255 drops to 239. Between the two distances the old step
    // carries on, which keeps a node near one threshold from flickering.
    for (const Case& c : cases) {
        NodeFade f = c.before;
        nodeFadeStep(f, c.frame, table);
        EXPECT_EQ(f.opacity, c.opacity) << c.what;
        EXPECT_EQ(f.step, c.step) << c.what;
    }
    NodeFade f;
    nodeFadeStart(f);
    EXPECT_EQ(f.opacity, 1);
    EXPECT_EQ(f.step, -1);
    // A full fade in takes 16 updates.
    int updates = 0;
    // Opacity starts at 1, so 15 steps of 16 reach 241 and the sixteenth would give 257, which
    // clamps to 255.
    while (f.opacity < 255) {
        nodeFadeStep(f, {0, 0, 0, false, false}, table);
        ++updates;
    }
    EXPECT_EQ(updates, 16);
    EXPECT_EQ(nodeFadeOpacity(f), 1.0f);
    EXPECT_FLOAT_EQ(nodeFadeOpacity({51, 0}), 0.2f);
}

TEST(Visibility, SceneryNearTheCameraTurnsTransparent) {
    NearCameraView view;
    view.eye = {5, 10, 5};
    view.focus = {5, 0, 5};
    view.fallbackDirection = {0, 0, 1};
    view.radius = 8;
    // Eye and focus differ in height alone, so the horizontal offset has no length to divide by
    // and the fallback direction is used.
    EXPECT_EQ(nearCameraDirection(view), (std::array<float, 3>{0, 0, 1})) << "camera straight above";
    // The horizontal offset from the eye is now (3, 4) with length 5, giving 0.6 and 0.8. The
    // height difference of 10 plays no part.
    view.focus = {8, 0, 9};
    const auto dir = nearCameraDirection(view);
    EXPECT_FLOAT_EQ(dir[0], 0.6f);
    EXPECT_EQ(dir[1], 0.0f);
    EXPECT_FLOAT_EQ(dir[2], 0.8f);

    // Along the view, the node's near side at g = ahead - (size.x + size.z) / 2.
    const std::array<float, 3> forward{0, 0, 1};
    const std::array<float, 3> size{1, 5, 3};  // half of 1 + 3 = 2
    struct Case {
        float ahead;
        bool near;
        int floor, cap;
    };
    // The radius is 8, and a node is near once g drops below it; g = 8 itself is not near. At g =
    // 6 the cap is (0.5 - 2 / 8) x 510 = 127.5, cut to 127. At g = 4 the formula reaches 0 and the
    // cap is held at 1, as it is for nodes closer still or behind the eye.
    const Case cases[] = {{2 + 8.0f, false, 50, 255}, {2 + 7.9f, true, 1, 248}, {2 + 6.0f, true, 1, 127},
                          {2 + 4.0f, true, 1, 1},     {2 + 3.2f, true, 1, 1},   {2 - 5.0f, true, 1, 1}};
    for (const Case& c : cases) {
        const NearCameraTarget t = nearCameraTarget(view, forward, {view.eye[0], 3, view.eye[2] + c.ahead}, size);
        EXPECT_EQ(t.near, c.near) << c.ahead;
        EXPECT_EQ(t.floor, c.floor) << c.ahead;
        EXPECT_EQ(t.cap, c.cap) << c.ahead;
        if (c.near && c.cap > 1) {
            // (0.5 - (r - g) / r) x 510, computed here in double.
            const double g = c.ahead - 2.0;
            EXPECT_EQ(c.cap, static_cast<int>((0.5 - (8.0 - g) / 8.0) * 510.0));
        }
    }

    // From 255 near with cap 127: 127, 121, ... down to the floor 1; then back up by 6.
    const NearCameraTarget near{true, 1, 127};
    std::int16_t alpha = 255;
    std::vector<int> seen;
    // The first step is cut straight to the cap; after that alpha is 127 - 6i, so i = 20 gives 7
    // and i = 21 gives 1, where the floor holds it.
    for (int i = 0; i < 25; ++i) {
        alpha = semiTransStep(alpha, near);
        seen.push_back(alpha);
    }
    EXPECT_EQ(seen[0], 127);
    EXPECT_EQ(seen[1], 121);
    EXPECT_EQ(seen[20], 7);
    EXPECT_EQ(seen[21], 1);
    EXPECT_EQ(seen[24], 1);
    const NearCameraTarget away{};
    // Starting from 1, 42 steps of 6 give 253, and the next one clamps to 255.
    for (int i = 0; i < 42; ++i) alpha = semiTransStep(alpha, away);
    EXPECT_EQ(alpha, 253);
    EXPECT_EQ(semiTransStep(alpha, away), 255);
    // The extremes of the 16-bit range must not wrap: 32767 + 6 would turn negative, and -32768 -
    // 6 would turn large and positive.
    EXPECT_EQ(semiTransStep(32767, away), 255);
    EXPECT_EQ(semiTransStep(-32768, near), 1);
    EXPECT_EQ(semiTransNodeAlpha(-20), 0);
    EXPECT_EQ(semiTransNodeAlpha(300), 255);
    EXPECT_EQ(semiTransNodeAlpha(128), 128);
}

// An unrotated camera at the origin looking along +z. A 90 degree view angle gives scaleY = 1, and
// the aspect of 2 halves scaleX to 0.5. The non-zero offsets make the view lopsided, so a swapped
// sign or side shows up in the plane checks.
ViewCamera camera() {
    ViewCamera c;
    c.rows = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    c.eye = {0, 0, 0};
    viewScales(std::numbers::pi_v<float> / 2, 2.0f, c.scaleX, c.scaleY);
    c.near = 1;
    c.far = 100;
    c.offsetX = 0.25f;
    c.offsetY = -0.125f;
    return c;
}

TEST(Visibility, FrustumPlanesAndSphereTests) {
    float sx = 0;
    float sy = 0;
    viewScales(1.0f, 1.5f, sx, sy);
    EXPECT_NEAR(sy, 1.0 / std::tan(0.5), 1e-6);
    EXPECT_NEAR(sx, 1.0 / std::tan(0.5) / 1.5, 1e-6);

    const ViewCamera c = camera();
    const auto planes = viewPlanes(c);
    // The four side planes pass through the eye, which sits at the origin here, so their distance
    // is 0. Unit normals let a sphere's radius be compared directly with its signed distance.
    for (int i = 0; i < 4; ++i) {
        const auto& n = planes[i].normal;
        EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0, 1e-6) << i;
        EXPECT_EQ(planes[i].distance, 0.0f);
    }
    // Points on the four edges of the view at depth z: x = (±1 - a) z / b, y = (±1 - c) z / e.
    const auto side = [](const ViewPlane& p, std::array<double, 3> v) {
        return p.normal[0] * v[0] + p.normal[1] * v[1] + p.normal[2] * v[2] + p.distance;
    };
    const double z = 7;
    // With scaleX = 0.5 and z = 7, the left edge lies at x = -1.25 x 7 / 0.5 = -17.5 and the right
    // edge at 0.75 x 7 / 0.5 = 10.5.
    EXPECT_NEAR(side(planes[0], {(-1 - 0.25) * z / c.scaleX, 0, z}), 0, 1e-5);
    EXPECT_NEAR(side(planes[1], {(1 - 0.25) * z / c.scaleX, 0, z}), 0, 1e-5);
    EXPECT_NEAR(side(planes[2], {0, (-1 + 0.125) * z / c.scaleY, z}), 0, 1e-5);
    EXPECT_NEAR(side(planes[3], {0, (1 + 0.125) * z / c.scaleY, z}), 0, 1e-5);
    // Points in view give a negative value, so the normals point outwards, and a sphere is outside
    // once its value exceeds its radius.
    EXPECT_LT(side(planes[0], {0, 0, z}), 0);
    EXPECT_LT(side(planes[3], {0, 0, z}), 0);
    EXPECT_EQ(planes[4].normal, (std::array<float, 3>{0, 0, -1}));
    EXPECT_EQ(planes[4].distance, -1.0f);
    EXPECT_EQ(planes[5].normal, (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(planes[5].distance, -100.0f);

    // A node moved by its matrix: the centre (1, 0, 0) in a frame turned so that its x axis is
    // world z, placed at (0, 0, 50).
    ViewNode node;
    // The first three rows are the images of the node's axes and the fourth is its position. The
    // centre (1, 0, 0) therefore lands on (0, 0, 1) + (0, 0, 50) = (0, 0, 51).
    node.matrix = {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 50}}};
    node.centre = {1, 0, 0};
    node.radius = 2;
    node.shown = node.enabled = node.sphereTest = true;
    struct Case {
        const char* what;
        std::array<float, 3> at;
        float radius;
        bool culled;
    };
    // At depth 50 the left edge is at x = -125 and the top edge at y = 56.25, so -200 and 200 lie
    // well outside. A centre at z = 101 is 1 past the far plane, less than its radius of 2, so the
    // node stays.
    const Case cases[] = {
        {"in front", {0, 0, 50}, 2, false},
        {"beyond the far plane", {0, 0, 150}, 2, true},
        {"straddling the far plane", {0, 0, 101}, 2, false},
        {"far off to the left", {-200, 0, 50}, 2, true},
        {"far off to the right but large", {60, 0, 50}, 40, false},
        {"far above", {0, 200, 50}, 2, true},
    };
    for (const Case& k : cases) {
        ViewNode n = node;
        n.matrix[3] = {k.at[0], k.at[1], k.at[2] - 1};  // the centre sits one unit along world z
        n.radius = k.radius;
        EXPECT_EQ(viewNodeCulled(c, planes, n), k.culled) << k.what;
    }
    // Straddling the near plane is visible; a view rotated half round sees nothing ahead.
    EXPECT_TRUE(viewSphereVisible(c, planes, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}}, {0, 0, 1}, 0.5f));
    ViewCamera back = c;
    back.rows = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
    EXPECT_FALSE(viewSphereVisible(back, planes, node.matrix, node.centre, 2));
    EXPECT_TRUE(viewSphereVisible(c, planes, node.matrix, node.centre, 2));

    // Hidden or disabled nodes are culled whatever the sphere; without the test, never culled.
    ViewNode hidden = node;
    hidden.shown = false;
    EXPECT_TRUE(viewNodeCulled(c, planes, hidden));
    ViewNode off = node;
    off.enabled = false;
    EXPECT_TRUE(viewNodeCulled(c, planes, off));
    ViewNode untested = node;
    untested.sphereTest = false;
    // This puts the centre at z = -499, far behind the camera, where the sphere test would have
    // culled it.
    untested.matrix[3] = {0, 0, -500};
    EXPECT_FALSE(viewNodeCulled(c, planes, untested));
}

}  // namespace
