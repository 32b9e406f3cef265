// Zipline ropes: their settings, the fade near the camera, the camera-facing strip, the draw
// list and the anchor poles' node matrices.
#include "runtime/traversal/zipline_rope.hpp"

#include "assets/placements.hpp"
#include "tests/support/level_fixture.hpp"
#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::Level;
using vorel::assets::LevelParam;

void anchorClass(ts::LevelClasses& classes, const std::string& name, std::vector<LevelParam> rope) {
    std::vector<LevelParam> params = std::move(rope);
    params.push_back(ts::levelIntParam("GrappleLineType", 1));
    params.push_back(ts::levelReferenceParam("TargetTightropeAnchor", ""));
    classes.addTyped(name, 101, std::move(params));
}

struct Lines {
    ts::LevelClasses classes;
    Level level;
    std::vector<ZiplineAnchor> anchors;
    std::vector<ZiplineRope> ropes;
};

// Objects (class, name, position, target) loaded as anchors with their ropes.
void load(Lines& lines, const std::vector<std::tuple<std::string, std::string, std::array<float, 3>, std::string>>& objects) {
    Level level;
    for (const auto& [cls, name, at, target] : objects) {
        std::vector<LevelParam> own;
        if (!target.empty()) own.push_back(ts::levelReferenceParam("TargetTightropeAnchor", target));
        level.objects.push_back(ts::placedObject(cls, name, at, own));
    }
    lines.level = ts::writtenLevel(level);
    lines.anchors = loadZiplineAnchors(lines.level, lines.classes.lookup());
    lines.ropes = loadZiplineRopes(lines.level, lines.classes.lookup(), lines.anchors);
}

TEST(ZiplineRope, LoadReadsTheRopeSettings) {
    Lines lines;
    anchorClass(lines.classes, "textured",
                {ts::levelTextParam("RopeTexture", "Zip_Rope.TGA"), ts::levelFloatParam("RenderWidth", 0.25f),
                 ts::levelIntParam("FadeNearCamera", 1)});
    anchorClass(lines.classes, "plain", {});
    anchorClass(lines.classes, "wrongtype",
                {ts::levelIntParam("RopeTexture", 5), ts::levelParam("RenderWidth", 5, 2), ts::levelIntParam("FadeNearCamera", 0)});
    anchorClass(lines.classes, "cut", {ts::levelParam("RopeTexture", 1, 0, 2, {ts::Bytes{'A', 'b', 0, 'c'}})});
    load(lines, {{"textured", "t", {0, 0, 0}, ""}, {"plain", "p", {0, 0, 0}, ""}, {"wrongtype", "w", {0, 0, 0}, ""},
                 {"cut", "c", {0, 0, 0}, ""}});
    ASSERT_EQ(lines.ropes.size(), 4u);
    EXPECT_EQ(lines.ropes[0].texture, "zip_rope.tga");
    EXPECT_EQ(lines.ropes[0].width, 0.25f);
    EXPECT_TRUE(lines.ropes[0].fadeNearCamera);
    EXPECT_EQ(lines.ropes[1].texture, "");
    EXPECT_EQ(lines.ropes[1].width, 0.03f);
    EXPECT_FALSE(lines.ropes[1].fadeNearCamera);
    EXPECT_EQ(lines.ropes[2].texture, "");    // not a text parameter
    EXPECT_EQ(lines.ropes[2].width, 2.0f);    // an integer-typed width of 2
    EXPECT_FALSE(lines.ropes[2].fadeNearCamera);
    EXPECT_EQ(lines.ropes[3].texture, "ab");  // up to the first zero byte
}

TEST(ZiplineRope, FadeByDistanceFromTheLine) {
    ZiplineAnchor a, b;
    a.position = {0, 0, 0};
    b.position = {10, 0, 0};
    struct Case {
        float distance;
        int alpha;
    };
    // The oracle: truncate((d - 2) / 3 x 255), worked by hand.
    const Case cases[] = {{1.9f, -1}, {2.0f, -1}, {3.5f, 127}, {4.0f, 170}, {4.99f, 254}, {5.0f, 255}, {40.0f, 255}};
    for (const Case& c : cases) {
        // The camera off the line sideways and beyond its ends: the line is infinite.
        const float camera[3] = {25, c.distance * 0.6f, c.distance * 0.8f};
        EXPECT_EQ(ziplineRopeAlpha(a, b, camera), c.alpha) << c.distance;
    }
    // Anchors on one spot: the line through them along z.
    const float side[3] = {3.5f, 0, 100};
    EXPECT_EQ(ziplineRopeAlpha(a, a, side), 127);
    const float nowhere[3] = {std::nanf(""), 0, 0};
    EXPECT_EQ(ziplineRopeAlpha(a, b, nowhere), -1);
}

TEST(ZiplineRope, StripFacesTheViewer) {
    const float from[3] = {0, 10, 0}, to[3] = {3, 4, 8}, view[3] = {0, 0, 2};
    const auto strip = ziplineRopeStrip(from, to, 0.5f, view, 200);
    // side = (to - from) x view / |..| = (-6, -3, 0) x ... : (3, -6, 8) x (0, 0, 1) = (-6, -3, 0).
    const double l = std::sqrt(45.0);
    const double sx = -6 / l * 0.5, sy = -3 / l * 0.5;
    const std::array<std::array<double, 5>, 4> expected{{
        {0 + sx, 10 + sy, 0, 1, 0},
        {0 - sx, 10 - sy, 0, 0, 0},
        {3 + sx, 4 + sy, 8, 1, 12},  // far v: max(3, 2 x 6, 8)
        {3 - sx, 4 - sy, 8, 0, 12},
    }};
    for (std::size_t i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(strip[i].position[k], expected[i][k], 1e-5) << i << " " << k;
        EXPECT_EQ(strip[i].uv[0], expected[i][3]) << i;
        EXPECT_EQ(strip[i].uv[1], expected[i][4]) << i;
        EXPECT_EQ(strip[i].colour, (std::array<std::uint8_t, 4>{255, 255, 255, 200})) << i;
    }
    // A view along the line leaves no side: (0, 0, 1) stands in.
    const float along[3] = {0, 0, 1}, a[3] = {0, 0, 0}, b[3] = {0, 0, 5}, none[3] = {0, 0, 0};
    const auto degenerate = ziplineRopeStrip(a, b, 1, along, 255);
    EXPECT_EQ(degenerate[0].position, (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(ziplineRopeStrip(a, b, 1, none, 255)[1].position, (std::array<float, 3>{0, 0, -1}));
}

TEST(ZiplineRope, DrawList) {
    Lines lines;
    anchorClass(lines.classes, "rope", {ts::levelTextParam("RopeTexture", "rope.tga")});
    anchorClass(lines.classes, "fade", {ts::levelTextParam("RopeTexture", "fade.tga"), ts::levelIntParam("FadeNearCamera", 1)});
    anchorClass(lines.classes, "bare", {});
    // 0-1: both ends roped. 2-3: only the later end roped. 4-5: only the earlier end roped.
    // 6: roped but unlinked. 7-8: fading rope.
    load(lines, {{"rope", "a0", {0, 0, 0}, "a1"},
                 {"rope", "a1", {0, 0, 10}, "a0"},
                 {"bare", "b0", {20, 0, 0}, "b1"},
                 {"rope", "b1", {20, 0, 10}, "b0"},
                 {"rope", "c0", {40, 0, 0}, "c1"},
                 {"bare", "c1", {40, 0, 10}, "c0"},
                 {"rope", "lone", {60, 0, 0}, ""},
                 {"fade", "f0", {80, 0, 0}, "f1"},
                 {"bare", "f1", {80, 0, 10}, "f0"}});
    const float view[3] = {0, 0, 1};
    const auto names = [&](const ZiplineFilter& filter, std::array<float, 3> camera) {
        std::vector<std::string> out;
        for (const RopeDraw& d : ziplineRopeDraws(lines.anchors, lines.ropes, camera.data(), view, filter))
            out.push_back(d.texture + ":" + std::to_string(d.alpha));
        return out;
    };
    // Without a filter the earlier roped end of c and f is skipped: as written, that end
    // draws only when a filter rejects its partner.
    EXPECT_EQ(names({}, {0, 100, 0}),
              (std::vector<std::string>{"rope.tga:255", "rope.tga:255", "rope.tga:255"}));
    const ZiplineFilter rejectC1 = [](const ZiplineAnchor& a) { return a.name != "c1" && a.name != "f1"; };
    EXPECT_EQ(names(rejectC1, {80, 3.5f, 5}),
              (std::vector<std::string>{"rope.tga:255", "rope.tga:255", "rope.tga:255", "rope.tga:255", "fade.tga:127"}));
    EXPECT_EQ(names(rejectC1, {80, 1.9f, 5}).size(), 4u);  // the fading rope is too close to draw
    const ZiplineFilter rejectA0 = [](const ZiplineAnchor& a) { return a.name != "a0"; };
    // a0 itself rejected; a1 (the later end) still draws, and so does b1.
    EXPECT_EQ(names(rejectA0, {0, 100, 0}), (std::vector<std::string>{"rope.tga:255", "rope.tga:255"}));
    // A strip runs from its own anchor to its partner (seen from above, its side is along x).
    const float down[3] = {0, -1, 0};
    const auto draws = ziplineRopeDraws(lines.anchors, lines.ropes, std::array<float, 3>{0, 100, 0}.data(), down, {});
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_NEAR(draws[1].vertices[0].position[2], 10, 1e-5);
    EXPECT_NEAR(draws[1].vertices[2].position[2], 0, 1e-5);
    EXPECT_NEAR(std::fabs(draws[1].vertices[0].position[0]), 0.03, 1e-6);
    // Fewer ropes than anchors: the shorter list bounds the walk, and a partner past it has no
    // rope (so the lone earlier end is skipped as above).
    const std::vector<ZiplineRope> one(lines.ropes.begin(), lines.ropes.begin() + 1);
    EXPECT_TRUE(ziplineRopeDraws(lines.anchors, one, down, down, {}).empty());
    const std::vector<ZiplineRope> two(lines.ropes.begin(), lines.ropes.begin() + 2);
    EXPECT_EQ(ziplineRopeDraws(lines.anchors, two, down, down, {}).size(), 2u);
}

TEST(ZiplineRope, PoleNodeFacesAlongTheLine) {
    Lines lines;
    anchorClass(lines.classes, "rope", {});
    load(lines, {{"rope", "a", {1, 2, 3}, "b"}, {"rope", "b", {1, 0, 13}, "a"}, {"rope", "lone", {5, 5, 5}, ""}});
    vorel::assets::Placement turned;
    turned.position = {1, 2, 3};
    turned.rotation = {10, 70, 20};
    const auto placement = vorel::assets::placementMatrix(turned);
    EXPECT_EQ(ziplineAnchorNode(lines.anchors[2], placement), placement);
    const auto node = ziplineAnchorNode(lines.anchors[0], placement);
    turned.rotation = {0, 0, 0};
    turned.position = {0, 0, 0};
    EXPECT_EQ(ziplineAnchorNode(lines.anchors[0], vorel::assets::placementMatrix(turned)), node);
    // Columns: side (1, 0, 0), up, along the line (0, 0, 1), the anchor's position.
    EXPECT_EQ(node, (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
}

}  // namespace
