// Ground casts under traffic cars, the colour of the ground they meet, and the snap step.
#include "runtime/traffic/traffic_ground.hpp"

#include "tests/support/collision_fixture.hpp"
#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

// A flat floor of 2 × 2 cells of 4 at `height` over x, z in [−4, 4], each triangle coloured.
CollisionWorld::Entry floorAt(float height, std::array<std::uint8_t, 3> colours, std::vector<std::uint8_t> first = {},
                              std::vector<std::uint8_t> second = {}) {
    auto triangles = ts::terrain(-4, -4, 4, 2, 2, [height](std::uint32_t, std::uint32_t) { return height; });
    for (auto& triangle : triangles) triangle.colours = colours;
    CollisionWorld::Entry entry;
    entry.item = ts::collisionItem(triangles);
    entry.item.extraBlock1 = std::move(first);
    entry.item.extraBlock2 = std::move(second);
    entry.layer = 1;
    return entry;
}

TEST(TrafficGround, CastFindsTheFirstFloorInWalkOrder) {
    CollisionWorld world;
    world.entries.push_back(floorAt(-1.0f, {10, 20, 30}));
    world.entries.push_back(floorAt(0.5f, {40, 50, 60}));
    // The segment built for height 0 reaches both floors: this cast returns −1.0 and, once the
    // first entry is switched off, the same cast returns 0.5. Were either floor out of reach, the
    // result could not tell walk order from distance.
    auto hit = castTrafficGround(world, trafficGroundSegment({1, 0, 1}));
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->point[1], -1.0f, 1e-5f);  // the first entry, not the nearer one
    EXPECT_EQ(hit->triangle.colours, (std::array<std::uint8_t, 3>{10, 20, 30}));
    EXPECT_FALSE(hit->mesh.hasPalette);
    EXPECT_NEAR(hit->triangle.normal[1], 1.0f, 1e-6f);

    struct Case {
        const char* what;
        TrafficGroundSegment segment;
        bool hits;
    };
    // The floors stand at −1 and 0.5 over x and z up to 4. The short case stops at height 1, above
    // both, and x = z = 9 passes beside them. The upward case runs through both heights, so its
    // direction alone must rule it out.
    const Case cases[] = {
        {"upward cast ignores up-facing floors", {{1, -3, 1}, {1, 3, 1}}, false},
        {"too short", {{1, 3, 1}, {1, 1, 1}}, false},
        {"outside the floor", {{9, 3, 9}, {9, -3, 9}}, false},
        {"long downward cast", {{-3, 30, 2}, {-3, -30, 2}}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(castTrafficGround(world, c.segment).has_value(), c.hits) << c.what;

    // Disabled entries and entries without bit 0 of their flags are passed over.
    world.entries[0].enabled = false;
    // 2 is binary 10, so bit 0 is clear and the second floor drops out too. 3 is binary 11, which
    // brings it back although bit 1 is still set.
    world.entries[1].layer = 2;
    EXPECT_FALSE(castTrafficGround(world, trafficGroundSegment({1, 0, 1})).has_value());
    world.entries[1].layer = 3;
    hit = castTrafficGround(world, trafficGroundSegment({1, 0, 1}));
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->point[1], 0.5f, 1e-5f);

    // A box the segment meets, walked before the floors, hides them.
    CollisionWorld::Entry box;
    box.isBox = true;
    box.matrix = ts::turnY(0.5f, 1, 0, 1);
    box.boxCentre = {0, 0, 0};
    box.boxHalf = {0.5f, 0.5f, 0.5f};
    box.item = boxItem(box.matrix, box.boxCentre, box.boxHalf);
    box.layer = 1;
    // At the front the box is the first entry walked. The cast at x = z = 1 meets it and ends with
    // no ground instead of going on to the floor at 0.5, while the cast at −2 passes beside it and
    // still finds that floor.
    world.entries.insert(world.entries.begin(), box);
    EXPECT_FALSE(castTrafficGround(world, trafficGroundSegment({1, 0, 1})).has_value());
    EXPECT_TRUE(castTrafficGround(world, trafficGroundSegment({-2, 0, -2})).has_value());

    EXPECT_EQ(ts::errorTextOf<std::invalid_argument>(
                  [&] { castTrafficGround(world, {{1, 1, 1}, {1.0001f, -1, 1}}); }),
              "castTrafficGround: the segment is not vertical");
    EXPECT_THROW(castTrafficGround(world, {{1, 1, 1}, {1, -1, 1.5f}}), std::invalid_argument);
}

TEST(TrafficGround, WeightsAndColours) {
    TrafficGroundTriangle triangle;
    triangle.normal = {0.2f, 0.9f, 0.1f};
    triangle.vertices = {AiVector{0, 0, 0}, AiVector{10, 1, 0}, AiVector{0, 2, 10}};
    for (int v = 0; v < 3; ++v) {
        const auto w = trafficTriangleWeights(triangle, triangle.vertices[v]);
        ASSERT_TRUE(w.valid);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(w.weights[k], k == v ? 1.0f : 0.0f, 1e-6f) << v << k;
    }
    // Independent oracle: the weights rebuild the point's projection.
    const AiVector p{3, 0, 4};
    // The weights should be 3/10 = 0.3 for vertex 1, 4/10 = 0.4 for vertex 2 and the remaining 0.3
    // for vertex 0. The height of p plays no part: the triangle is at 1.1 there, p at 0.
    const auto w = trafficTriangleWeights(triangle, p);
    float x = 0, z = 0;
    for (int k = 0; k < 3; ++k) x += w.weights[k] * triangle.vertices[k][0], z += w.weights[k] * triangle.vertices[k][2];
    EXPECT_NEAR(x, 3.0f, 1e-5f);
    EXPECT_NEAR(z, 4.0f, 1e-5f);
    TrafficGroundTriangle flat = triangle;
    flat.vertices[2] = {20, 2, 0};  // collinear in x-z
    // In x-z the vertices are (0, 0), (10, 0) and (20, 0), which enclose no area, so there are no
    // weights to find. The colour must then be empty and not black, because black is a real ground
    // colour.
    EXPECT_FALSE(trafficTriangleWeights(flat, p).valid);
    EXPECT_FALSE(trafficGroundColour({}, flat, p).has_value());

    struct Case {
        const char* what;
        std::array<std::uint8_t, 3> grey;
        AiVector point;
        std::uint32_t colour;
    };
    // Without a palette the vertex values are grey levels, repeated in three bytes under a top
    // byte of 0xFF; 200 is 0xC8. At x = 30 vertex 1 weighs 3, so 3 · 255 = 765 is clamped to 255;
    // at x = −30 the sum is −765 and is clamped to 0.
    const Case cases[] = {
        {"black anywhere", {0, 0, 0}, {3, 0, 4}, 0xFF000000u},
        {"black far outside", {0, 0, 0}, {-50, 0, 70}, 0xFF000000u},
        {"at a vertex", {0, 200, 0}, {10, 0, 0}, 0xFFC8C8C8u},
        {"above 255 outside", {0, 255, 0}, {30, 0, 0}, 0xFFFFFFFFu},
        {"below 0 outside", {0, 255, 0}, {-30, 0, 0}, 0xFF000000u},
    };
    for (const Case& c : cases) {
        TrafficGroundTriangle grey = triangle;
        grey.colours = c.grey;
        EXPECT_EQ(trafficGroundColour({}, grey, c.point), c.colour) << c.what;
    }

    // Palette: bytes reversed; weighted sums truncated per byte (oracle computed by hand).
    TrafficGroundMesh mesh{true, {0x00102030u, 0x00FF0000u, 0x000000FFu}};
    TrafficGroundTriangle coloured = triangle;
    coloured.colours = {0, 1, 2};
    const AiVector centre{10.0f / 3, 1, 10.0f / 3};
    const auto cw = trafficTriangleWeights(coloured, centre);
    // All weights are about 1/3, so the sums are near (48 + 255) / 3 = 101, 32 / 3 = 10.67 and (16
    // + 255) / 3 = 90.33. The first sits right on a whole number, where float rounding may
    // truncate to 100 or 101, so the oracle uses the computed weights instead of fixed bytes.
    const std::uint32_t s0 = static_cast<std::uint32_t>(cw.weights[0] * 0x30 + cw.weights[2] * 0xFF);
    const std::uint32_t s1 = static_cast<std::uint32_t>(cw.weights[0] * 0x20);
    const std::uint32_t s2 = static_cast<std::uint32_t>(cw.weights[0] * 0x10 + cw.weights[1] * 0xFF);
    EXPECT_EQ(trafficGroundColour(mesh, coloured, centre), 0xFF000000u | s0 << 16 | s1 << 8 | s2);
    EXPECT_EQ(trafficGroundColour(mesh, coloured, coloured.vertices[1]), 0xFF0000FFu);
    coloured.colours = {0, 1, 3};
    EXPECT_THROW(trafficGroundColour(mesh, coloured, centre), std::out_of_range);

    TrafficNodeTint tint;
    applyTrafficColourMessage(tint, 0xAB123456u);
    EXPECT_EQ(tint.bytes, (std::array<std::uint8_t, 3>{0x56, 0x34, 0x12}));
}

// A point that is not a number gives weights that are not numbers: the grey level has no
// colour, and a palette's sums read as 0, rather than converting NaN to a byte.
TEST(TrafficGround, WeightsThatAreNotNumbersGiveNoColourValue) {
    TrafficGroundTriangle triangle;
    triangle.normal = {0, 1, 0};
    triangle.vertices = {AiVector{0, 0, 0}, AiVector{10, 0, 0}, AiVector{0, 0, 10}};
    triangle.colours = {0, 1, 2};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const TrafficGroundMesh palette{true, {0x00102030u, 0x00FF0000u, 0x000000FFu}};
    for (const AiVector& point : {AiVector{nan, 0, 3}, AiVector{3, 0, nan}, AiVector{nan, nan, nan}}) {
        // For this triangle weight 0 is 1 − x/10 − z/10, so one NaN coordinate is enough to spoil
        // it. Without this check the colour results below could pass for another reason.
        ASSERT_TRUE(std::isnan(trafficTriangleWeights(triangle, point).weights[0]));
        EXPECT_FALSE(trafficGroundColour({}, triangle, point).has_value());
        EXPECT_EQ(trafficGroundColour(palette, triangle, point), 0xFF000000u);
    }
}

TEST(TrafficGround, SnapSendsTheGroundColour) {
    CollisionWorld world;
    // Palette flag from the second list's first word; colours from the first list.
    world.entries.push_back(floorAt(0.0f, {1, 1, 1}, {0, 0, 0, 0, 0x33, 0x22, 0x11, 0}, {1, 0, 0, 0}));
    // The three vertices share index 1, so blending leaves that palette entry as it is. Its bytes
    // 33 22 11 00 read as 0x00112233, and reversed under the 0xFF top byte they give 0xFF332211.
    std::vector<unsigned> received;
    const TrafficGroundWorld ground = trafficGroundWorld(world, [&](unsigned c) { received.push_back(c); });
    AiDriverRecord driver;
    driver.target = {1, 0.5f, 2};
    EXPECT_TRUE(snapTrafficTarget(driver, ground));
    EXPECT_EQ(received, (std::vector<unsigned>{0xFF332211u}));
    // A successful snap sends the colour but leaves the target alone: its height stays 0.5 over a
    // floor at 0.
    EXPECT_EQ(driver.target, (AiVector{1, 0.5f, 2}));
    driver.target = {1, 5, 2};  // the floor is out of reach
    EXPECT_FALSE(snapTrafficTarget(driver, ground));
    // The first list empty: the palette comes from the second.
    world.entries[0].item.extraBlock1.clear();
    // ground was made before these edits and must show them, so it reads world in place and world
    // has to outlive it. The first four bytes serve twice, as the flag word and as palette entry
    // 0.
    world.entries[0].item.extraBlock2 = {1, 0, 0, 0, 9, 8, 7, 0};
    driver.target = {1, 0, 2};
    received.clear();
    // With these zeroed the colour expected is entry 0, bytes 1, 0, 0, 0. Entry 1, bytes 9, 8, 7,
    // 0, would give 0xFF090807.
    for (auto& t : world.entries[0].item.triangles) t.surfaceExtra = {0, 0, 0};
    EXPECT_TRUE(snapTrafficTarget(driver, ground));
    EXPECT_EQ(received, (std::vector<unsigned>{0xFF010000u}));  // byte 0 of the colour goes to bits 16-23

    TrafficGroundWorld none;
    EXPECT_EQ(ts::errorTextOf<std::logic_error>([&] { snapTrafficTarget(driver, none); }),
              "snapTrafficTarget: no ray cast");
    // The cast is checked before the receiver, so it must be filled in for the second error to be
    // reached.
    none.cast = ground.cast;
    EXPECT_EQ(ts::errorTextOf<std::logic_error>([&] { snapTrafficTarget(driver, none); }),
              "snapTrafficTarget: no colour receiver");
}

TEST(TrafficGround, LeaveTrafficChecksTheSlot) {
    GameRandom random(1);
    TrafficManager manager;
    manager.loadLevel(2, 2, random);
    manager.slots[1].free = 0;
    manager.fades[1] = 40;
    std::vector<TrafficEvent> events;
    // Slot 2 is refused and must add no event; the count of one after the next call covers both
    // calls.
    EXPECT_FALSE(leaveTraffic(manager, 2, &events));
    EXPECT_TRUE(leaveTraffic(manager, 1, &events));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, kTrafficEventRemoved);
    EXPECT_EQ(manager.slots[1].free, 1);
    EXPECT_EQ(manager.fades[1], 255);
    EXPECT_TRUE(leaveTraffic(manager, 0, nullptr));  // no car: only the fade is reset
}

}  // namespace
