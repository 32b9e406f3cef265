/*
 * Checks two parts of the viewer by calling their functions directly: the overlay that turns
 * navigation grids into a coloured mesh, and the free camera. The overlay tests build a room and
 * its grids by hand and compare vertices and indices with positions worked out from the cell size,
 * origin and height scale. The camera tests feed key events into an input state, advance the
 * camera by fixed time steps and compare its angles and position. The key codes are made up, so
 * keys() and hold() have to agree on them.
 */
#include "tools/viewer/free_camera.hpp"
#include "tools/viewer/nav_overlay.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using vorel::assets::NavGrid;
using vorel::assets::NavMesh;
using vorel::assets::NavRoom;

// The room keeps its numbers as 32-bit words holding the bit patterns of floats, in exactly this
// order. Swapping two arguments still compiles and simply moves the mesh.
NavRoom room(float heightScale, float cellSize, float x0, float baseHeight, float z0) {
    NavRoom r;
    r.name = "Lobby";
    r.roomValues = {std::bit_cast<std::uint32_t>(heightScale), std::bit_cast<std::uint32_t>(cellSize),
                    std::bit_cast<std::uint32_t>(x0), std::bit_cast<std::uint32_t>(baseHeight), std::bit_cast<std::uint32_t>(z0)};
    return r;
}

// Mind the argument order x, z, y: the height comes third. The cells hold width times depth bytes,
// one row of width cells after another.
NavGrid grid(std::uint16_t x, std::uint16_t z, std::uint16_t y, std::uint16_t width, std::uint16_t depth,
             std::vector<std::uint8_t> cells) {
    NavGrid g;
    g.x = x;
    g.z = z;
    g.y = y;
    g.width = width;
    g.depth = depth;
    g.cells = std::move(cells);
    return g;
}

// Colour bytes in file order: red in the low byte.
constexpr std::uint32_t kOrange = 255u | 140u << 8 | 0u << 16 | 255u << 24;
// As one word this is 0xFFFFC800. It is the colour expected for cells whose bit 0 is clear, orange
// for those where it is set.
constexpr std::uint32_t kBlue = 0u | 200u << 8 | 255u << 16 | 255u << 24;

TEST(NavOverlay, TwoCellsOfOneGrid) {
    NavMesh mesh;
    mesh.grids = {grid(0, 0, 0, 2, 1, {0x01, 0x02})};
    const vorel::assets::ModelPart part = viewer::navOverlay(room(256, 2, 10, 0, 20), mesh);
    EXPECT_EQ(part.vertexFlags, 128u);
    // Four vertices per cell and two triangles, 0 2 1 and 1 2 3. The second cell repeats the
    // pattern with 4 added, so cells share no vertices.
    EXPECT_EQ(part.indices, (std::vector<std::uint16_t>{0, 2, 1, 1, 2, 3, 4, 6, 5, 5, 6, 7}));
    ASSERT_EQ(part.vertices.size(), 8u);
    // Corner k of cell c: x = (c + (k & 1) 0.9 + 0.05) 2 + 10, z = ((k >> 1) 0.9 + 0.05) 2 + 20,
    // worked out by hand; y = 0 + 0 + 0.25.
    const double xs[8] = {10.1, 11.9, 10.1, 11.9, 12.1, 13.9, 12.1, 13.9};
    const double zs[8] = {20.1, 20.1, 21.9, 21.9, 20.1, 20.1, 21.9, 21.9};
    for (std::size_t v = 0; v < 8; ++v) {
        SCOPED_TRACE(v);
        EXPECT_NEAR(part.vertices[v].position[0], xs[v], 1e-5);
        EXPECT_FLOAT_EQ(part.vertices[v].position[1], 0.25f);
        EXPECT_NEAR(part.vertices[v].position[2], zs[v], 1e-5);
        // Bit 0 alone decides: the second cell's byte 2 is not flagged.
        EXPECT_EQ(part.vertices[v].colour, v < 4 ? kOrange : kBlue);
        EXPECT_EQ(part.vertices[v].normal, (std::array<float, 3>{}));
        EXPECT_EQ(part.vertices[v].uv0, (std::array<float, 2>{}));
        EXPECT_EQ(part.vertices[v].weights, (std::array<std::uint8_t, 4>{}));
    }
}

TEST(NavOverlay, GridOffsetsHeightAndRowOrder) {
    NavMesh mesh;
    // An empty grid draws nothing; the second grid is 1 wide and 2 deep, rows outer.
    mesh.grids = {grid(9, 9, 9, 5, 0, {}), grid(3, 4, 512, 1, 2, {0, 1})};
    const vorel::assets::ModelPart part = viewer::navOverlay(room(0.5f, 4, -1, 3, 2), mesh);
    ASSERT_EQ(part.vertices.size(), 8u);
    // y = 512 x 0.5 / 256 + 3 + 0.25.
    for (const vorel::assets::Vertex& v : part.vertices) EXPECT_FLOAT_EQ(v.position[1], 4.25f);
    // Row 0 then row 1: x = (3 + 0.05) 4 - 1, z = (4 + r + 0.05) 4 + 2.
    EXPECT_NEAR(part.vertices[0].position[0], 11.2, 1e-5);
    EXPECT_NEAR(part.vertices[0].position[2], 18.2, 1e-5);
    EXPECT_NEAR(part.vertices[4].position[2], 22.2, 1e-5);
    // Vertex 7 is corner 3 of row 1: x = (3 + 0.95) 4 - 1 = 14.8 and z = (4 + 1 + 0.95) 4 + 2 =
    // 25.8.
    EXPECT_NEAR(part.vertices[7].position[0], 14.8, 1e-5);
    EXPECT_NEAR(part.vertices[7].position[2], 25.8, 1e-5);
    EXPECT_EQ(part.vertices[0].colour, kBlue);
    EXPECT_EQ(part.vertices[4].colour, kOrange);
}

// Indices are 16 bits wide. 16383 cells make 65532 vertices, while one more cell would make 65536.
// The limit works by cell and not by grid: of {16000, 400} the second grid still contributes its
// first 383 cells. An empty grid in the middle, as in {100, 0, 200}, does not end the mesh.
TEST(NavOverlay, StopsBeforeTheVertexThatWouldPass65535) {
    struct Case {
        std::vector<std::uint16_t> widths;  // grids of one row each
        std::size_t cells;
    };
    const Case cases[] = {
        {{16383}, 16383},
        {{16384}, 16383},
        {{20000}, 16383},
        {{16000, 383, 5}, 16383},  // the third grid is left out
        {{16000, 400}, 16383},
        {{100, 0, 200}, 300},
    };
    for (const Case& c : cases) {
        NavMesh mesh;
        for (const std::uint16_t w : c.widths) mesh.grids.push_back(grid(0, 0, 0, w, w == 0 ? 0 : 1, std::vector<std::uint8_t>(w, 0)));
        const vorel::assets::ModelPart part = viewer::navOverlay(room(1, 1, 0, 0, 0), mesh);
        EXPECT_EQ(part.vertices.size(), 4 * c.cells);
        ASSERT_EQ(part.indices.size(), 6 * c.cells);
        // The last index names the last vertex, 65531 for a full mesh, which shows that the
        // indices have not wrapped round.
        EXPECT_EQ(part.indices.back(), 4 * c.cells - 1);
    }
}

// ---------------------------------------------------------------------------------------------
// The free camera

vorel::InputState keys() {
    std::vector<vorel::Binding> bindings;
    for (int a = 0; a < vorel::kActionCount; ++a) {
        vorel::Binding b;
        b.action = static_cast<vorel::Action>(a);
        b.code = 100 + a;
        bindings.push_back(b);
    }
    return vorel::InputState(bindings);
}

// Sends the key event for the action's code from keys(). Passing false for down releases the key
// again.
void hold(vorel::InputState& input, vorel::Action action, bool down = true) {
    input.event(vorel::Source::Key, 100 + static_cast<int>(action), down, false);
}

TEST(FreeCamera, FramesLongerThanATenthCountAsATenth) {
    EXPECT_FLOAT_EQ(viewer::frameSeconds(1016, 1000), 0.016f);
    EXPECT_FLOAT_EQ(viewer::frameSeconds(1100, 1000), 0.1f);
    EXPECT_FLOAT_EQ(viewer::frameSeconds(5000, 1000), 0.1f);
    EXPECT_FLOAT_EQ(viewer::frameSeconds(1000, 1000), 0.0f);
    // The millisecond clock wraps after 49 days.
    EXPECT_FLOAT_EQ(viewer::frameSeconds(20, 0xFFFFFFF6u), 0.03f);
}

TEST(FreeCamera, YAndXTurnAtOneAndAHalfRadiansASecond) {
    vorel::InputState input = keys();
    viewer::FreeCamera camera;
    hold(input, vorel::Action::Y);
    // Ten steps of 0.1 s at 1.5 radians a second add up to 1.5.
    for (int i = 0; i < 10; ++i) viewer::flyCamera(camera, input, 0.1f, 1);
    EXPECT_NEAR(camera.yaw, 1.5, 1e-5);
    hold(input, vorel::Action::X);
    viewer::flyCamera(camera, input, 0.1f, 1);
    EXPECT_NEAR(camera.yaw, 1.5, 1e-5) << "both held cancel";
    hold(input, vorel::Action::Y, false);
    viewer::flyCamera(camera, input, 0.1f, 1);
    EXPECT_NEAR(camera.yaw, 1.35, 1e-5);
    EXPECT_EQ(camera.eye, (std::array<float, 3>{})) << "turning does not move";
}

// The distance is half the radius times the time: 0.5 x 4 x 0.1 = 0.2. Each case gets a fresh
// input state and camera, so no key or movement carries over.
TEST(FreeCamera, MovesAlongItsAxesAtHalfTheRadiusASecond) {
    struct Case {
        vorel::Action action;
        std::array<float, 3> move;  // for yaw 90 degrees, pitch 0, radius 4 and 0.1 s: 0.2 units
    };
    // Yaw 90 degrees looks along +x (forward (sin, 0, cos)); right is (cos, 0, -sin) = -z.
    const Case cases[] = {
        {vorel::Action::Up, {0.2f, 0, 0}},
        {vorel::Action::Down, {-0.2f, 0, 0}},
        {vorel::Action::Right, {0, 0, -0.2f}},
        {vorel::Action::Left, {0, 0, 0.2f}},
        {vorel::Action::R, {0, 0.2f, 0}},
        {vorel::Action::L, {0, -0.2f, 0}},
    };
    for (const Case& c : cases) {
        vorel::InputState input = keys();
        hold(input, c.action);
        viewer::FreeCamera camera;
        // The arc cosine of zero is a quarter turn. In float its cosine is not exactly zero, hence
        // the tolerance on all three axes.
        camera.yaw = std::acos(0.0f);
        camera.eye = {1, 2, 3};
        viewer::flyCamera(camera, input, 0.1f, 4);
        SCOPED_TRACE(static_cast<int>(c.action));
        const std::array<float, 3> start{1, 2, 3};
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(camera.eye[i], start[i] + c.move[i], 1e-5);
    }
}

// One unit of drag turns by 0.005 radians: 100 gives 0.5 of yaw, and -40 gives 0.2 of pitch. The
// pitch is held within plus and minus 1.5, just short of straight up or down, while the yaw runs
// on from 0.5 to -1.0.
TEST(FreeCamera, DragTurnsAndKeepsThePitchWithinLimits) {
    viewer::FreeCamera camera;
    viewer::dragCamera(camera, 100, -40);
    EXPECT_FLOAT_EQ(camera.yaw, 0.5f);
    EXPECT_FLOAT_EQ(camera.pitch, 0.2f) << "dragging up looks up";
    viewer::dragCamera(camera, -300, -1000);
    EXPECT_FLOAT_EQ(camera.yaw, -1.0f);
    EXPECT_FLOAT_EQ(camera.pitch, 1.5f);
    viewer::dragCamera(camera, 0, 2000);
    EXPECT_FLOAT_EQ(camera.pitch, -1.5f);
}

TEST(FreeCamera, ALostFocusReleasesTheHeldAction) {
    vorel::InputState input = keys();
    hold(input, vorel::Action::Y);
    // Without the reset the held key would turn the camera by 0.15 in the step below.
    input.reset();
    viewer::FreeCamera camera;
    viewer::flyCamera(camera, input, 0.1f, 1);
    EXPECT_EQ(camera.yaw, 0.0f);
}

}  // namespace
