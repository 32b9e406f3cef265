#include "frontend/map_buttons_view.hpp"
#include "frontend/minimap.hpp"

#include "tests/support/canvas_pixels.hpp"
#include "tests/support/layout_writer.hpp"
#include "tests/support/overlay_fixture.hpp"
#include "tests/support/ui_fixture.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

namespace vorel::frontend {
namespace {

using testsupport::canvasPixel;
using testsupport::pictureFile;
using testsupport::Rgba;
using testsupport::solidPicture;

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kPlayer{250, 250, 250, 255};
constexpr Rgba kCharsIcon{10, 200, 10, 255};
constexpr Rgba kLocked{200, 10, 200, 255};
constexpr Rgba kWaypoint{255, 255, 0, 255};
constexpr Rgba kBackdrop{30, 30, 30, 255};
constexpr Rgba kArrow{0, 255, 255, 255};
constexpr Rgba kExitIcon{1, 0, 0, 255};   // the table's pictures are coloured by index
constexpr Rgba kAudioIcon{3, 0, 0, 255};

// The map file of level row 2: world x / 512 and z / 512, so the player at the origin sees
// the picture's centre; the map is 1024 units square.
std::array<float, 16> halfKilo() {
    std::array<float, 16> m{};
    m[0] = 1.0f / 512;
    m[9] = 1.0f / 512;
    m[15] = 1.0f;
    return m;
}

// The same with w = x / 512 + 1, which is 0 at world x = -512.
std::array<float, 16> tilted() {
    std::array<float, 16> m = halfKilo();
    m[3] = 1.0f / 512;
    return m;
}

// Texels from a small linear congruential sequence: every channel, alpha included, varies.
testsupport::Picture noisePicture(int width, int height, std::uint32_t seed) {
    testsupport::Picture picture{width, height, {}};
    std::uint32_t state = seed;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(state >> 24);
    };
    for (int i = 0; i < width * height; ++i) {
        const std::uint8_t r = next();
        const std::uint8_t g = next();
        const std::uint8_t b = next();
        picture.pixels.push_back({r, g, b, next()});
    }
    return picture;
}

class Minimap : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::Picture map = solidPicture(64, 64, kRed);
        for (std::size_t i = 64 * 32; i < map.pixels.size(); ++i) map.pixels[i] = kBlue;
        archive.add("tables/tableslevels.bxls", testsupport::levelsTable({{"a", 0}, {"b", 0}, {"docks", 0}, {"plain", 0}, {"tilted", 0}, {"noise", 0}}))
            .add("sprites/ui_bottomscreen/maps/tilted.txt", testsupport::mapFile(tilted(), {}, 1024, 1024))
            .add("sprites/ui_bottomscreen/maps/docks.txt", testsupport::mapFile(halfKilo(), {}, 1024, 1024))
            .add("sprites/ui_bottomscreen/maps/docks.btga", pictureFile(map))
            .add("sprites/ui_bottomscreen/maps/playericon.btga", pictureFile(solidPicture(8, 8, kPlayer)))
            .add("sprites/ui_bottomscreen/maps/waypoint.btga", pictureFile(solidPicture(16, 16, kWaypoint)))
            .add("sprites/ui_bottomscreen/maps/waypointoffscreen.btga", pictureFile(solidPicture(24, 8, kArrow)))
            .add("sprites/blend/mapbuttons/mapbuttons.bxaml", testsupport::layoutFile(testsupport::mapButtonsLayout()))
            .add("sprites/blend/mapbuttons/button.bxaml", testsupport::layoutFile(testsupport::mapButtonLayout()))
            .add("sprites/ui_bottomscreen/maps/subobjectivepoint.btga", pictureFile(solidPicture(8, 8, kWaypoint)))
            .add("sprites/ui_bottomscreen/maps/subobjectivepointgreen.btga", pictureFile(solidPicture(8, 8, kWaypoint)))
            .add("sprites/ui_bottomscreen/maps/waypointoffscreengreen.btga", pictureFile(solidPicture(8, 8, kArrow)))
            .add("sprites/blend/mapbuttons/black.bpng", pictureFile(solidPicture(320, 240, kBackdrop)))
            .add("sprites/blend/mapbuttons/icon.bpng", pictureFile(solidPicture(8, 8, kCharsIcon)))
            .add("sprites/blend/mapbuttons/images/icon_locked.bpng", pictureFile(solidPicture(8, 8, kLocked)));
        // A picture of unequal sides and noisy texels on a map of unequal sides, and the hub's
        // map (row 1) with its fixed frame: the whole-frame checks draw over them.
        archive.add("sprites/ui_bottomscreen/maps/noise.txt", testsupport::mapFile(halfKilo(), {}, 700, 900))
            .add("sprites/ui_bottomscreen/maps/noise.btga", pictureFile(noisePicture(72, 56, 7)))
            .add("sprites/ui_bottomscreen/maps/lvl_01_rizivadorezidov.txt", testsupport::mapFile(halfKilo(), {}, 2048, 2048))
            .add("sprites/ui_bottomscreen/maps/lvl_01_rizivadorezidov.btga", pictureFile(noisePicture(128, 96, 3)))
            .add("sprites/ui_bottomscreen/maps/waypointoffscreenblue.btga", pictureFile(noisePicture(16, 8, 5)));
        const runtime::MapButtonInfo* info = runtime::mapButtonInfo();
        for (std::size_t i = 0; i < runtime::kMapButtonCount; ++i) {
            std::string icon = info[i].icon;
            for (char& c : icon) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            archive.add("sprites/blend/mapbuttons/images/" + icon + ".bpng",
                        pictureFile(solidPicture(8, 8, {static_cast<std::uint8_t>(i), 0, 0, 255})));
        }
        resources = std::make_unique<Resources>(archive.open());
    }

    testsupport::UiArchive archive;
    std::unique_ptr<Resources> resources;
};

// The bilinear sample of a screen row in the column of the centre, in doubles: the picture's
// rows above 32 are red, the others blue, and the 64 rows span 1024 x 1.55 screen pixels.
Rgba expectedRow(int row, bool turned) {
    const double dy = row + 0.5 - 120.0;
    const double t = 0.5 + (turned ? -dy : dy) / (1024.0 * 1.55);
    const double py = 64.0 * t - 0.5;
    const int y0 = static_cast<int>(std::floor(py));
    const double fy = py - y0;
    const double redShare = (y0 < 32 ? 1 - fy : 0.0) + (y0 + 1 < 32 ? fy : 0.0);
    return {static_cast<std::uint8_t>(std::lround(255.0 * redShare)), 0,
            static_cast<std::uint8_t>(std::lround(255.0 * (1 - redShare))), 255};
}

TEST_F(Minimap, MapTurnsWithTheCameraAroundThePlayer) {
    for (bool turned : {false, true}) {
        Canvas canvas(320, 240);
        MinimapView view;
        view.mapAngle = turned ? std::numbers::pi_v<float> : 0.0f;
        view.playerHeading = view.mapAngle;
        drawMinimap(canvas, *resources, "docks", view);
        const Rgba above = canvasPixel(canvas, 160, 100);
        const Rgba below = canvasPixel(canvas, 160, 140);
        EXPECT_EQ(above.r > 200, !turned);
        EXPECT_EQ(below.b > 200, !turned);
        EXPECT_EQ(above.b > 200, turned);
        for (int row : {100, 110, 119, 121, 140}) {
            const Rgba got = canvasPixel(canvas, 150, row);  // beside the player icon
            const Rgba want = expectedRow(row, turned);
            EXPECT_NEAR(got.r, want.r, 1) << row << (turned ? " turned" : "");
            EXPECT_NEAR(got.b, want.b, 1) << row << (turned ? " turned" : "");
            EXPECT_EQ(got.a, 255);
        }
        EXPECT_EQ(canvasPixel(canvas, 160, 120), kPlayer);
        // 1024 units at 1.55 pixels each cover the whole screen.
        EXPECT_EQ(canvasPixel(canvas, 0, 0).a, 255);
        EXPECT_NE(canvasPixel(canvas, 0, 0).r + canvasPixel(canvas, 0, 0).b, 0);
    }
}

TEST_F(Minimap, ALevelWithoutAMapShowsThePlayerIconAndTheRestingPanelOnBlack) {
    Canvas canvas(320, 240);
    canvas.clearTransparent();
    MinimapView view;
    MapMarkerField field;
    view.markerField = &field;
    view.waypoints = {{1, 10, 10}};
    // The hidden portraits name a missing picture: drawing one would throw; the backdrop too
    // is hidden.
    ASSERT_NO_THROW(drawMinimap(canvas, *resources, "plain", view));
    EXPECT_EQ(canvasPixel(canvas, 5, 5), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(canvasPixel(canvas, 160, 120), kPlayer);
    EXPECT_EQ(canvasPixel(canvas, 8 + 80 + 2, 202), kCharsIcon);              // buttonChars, button 2
    EXPECT_EQ(canvasPixel(canvas, 8 + 2, 202), (Rgba{0, 0, 0, 255}));         // buttonScan hidden
    EXPECT_EQ(canvasPixel(canvas, 160 - 8 + 40, 120), (Rgba{0, 0, 0, 255}));  // no waypoint without a map
}

TEST_F(Minimap, WaypointsShowAtTheirPlaceAndOnTheRimWithTheirArrow) {
    const MapProjection projection = minimapProjection(*resources, "docks");
    ASSERT_TRUE(projection.present);
    MapMarkerField field;
    field.ringTime = 2.5f;  // no rings
    const std::vector<MapMarkerSource> near{{1, 10, 0}};
    field.advance(0.0f, projection, 0, 0, 0, near);
    MinimapView view;
    view.markerField = &field;
    view.waypoints = near;
    Canvas canvas(320, 240);
    drawMinimap(canvas, *resources, "docks", view);
    // 10 world units are 10 / 512 x 512 x 1.55 = 15.5 pixels: rounded to 176; scale 0.5 draws
    // the 16-pixel picture full size (d = 8).
    EXPECT_EQ(canvasPixel(canvas, 176 - 8, 120), kWaypoint);
    EXPECT_EQ(canvasPixel(canvas, 176 + 7, 120), kWaypoint);
    EXPECT_NE(canvasPixel(canvas, 176 + 9, 120), kWaypoint);

    const std::vector<MapMarkerSource> far{{2, 150, 0}};  // 232.5 pixels to the right
    for (int k = 0; k < 30; ++k) field.advance(1.0f / 30, projection, 0, 0, 0, far);
    ASSERT_EQ(field.animation(2).scale, 1.0f);
    ASSERT_EQ(field.animation(2).arrowOpacity, 1.0f);
    field.ringTime = 2.5f;
    view.waypoints = far;
    Canvas rim(320, 240);
    drawMinimap(rim, *resources, "docks", view);
    // A full-width icon on the rim at (265, 120) and, 4 pixels further out, the arrow turned
    // a quarter: 24 pixels tall, centred on (268.8, 120).
    EXPECT_EQ(canvasPixel(rim, 265 - 8, 120), kWaypoint);
    EXPECT_EQ(canvasPixel(rim, 265 + 7, 120), kWaypoint);
    EXPECT_EQ(canvasPixel(rim, 269, 130), kArrow);
    EXPECT_EQ(canvasPixel(rim, 269, 110), kArrow);
    // The true place, off screen, is not drawn; its half-size icon is clipped away.
    EXPECT_NE(canvasPixel(rim, 319, 120), kWaypoint);
}

int brightest(const Canvas& canvas) {
    int most = 0;
    for (std::size_t i = 0; i < canvas.pixels.size(); i += 4) most = std::max<int>(most, canvas.pixels[i]);
    return most;
}

TEST_F(Minimap, MarkersWithoutAScreenPositionAreLeftOut) {
    MapMarkerField field;
    field.animations[1] = {1.0f, 1.0f};
    field.ringTime = 0.0f;
    MinimapView view;
    view.markerField = &field;
    view.waypoints = {{1, -512, 0}};
    view.iconGroups = {{14, 1.0f, {{-512.0f, 0.0f}}}};
    view.icons = {{15, -512, 0, 1.0f}};
    Canvas canvas(320, 240);
    drawMinimap(canvas, *resources, "tilted", view);  // no picture: black, icon and panel
    Canvas plain(320, 240);
    view.waypoints.clear();
    view.iconGroups.clear();
    view.icons.clear();
    drawMinimap(plain, *resources, "tilted", view);
    EXPECT_EQ(canvas.pixels, plain.pixels);
}

TEST_F(Minimap, RingsFadeNearTheScreenEdges) {
    Canvas middle(320, 240);
    drawRing(middle, 160, 120, MapRing{20.0f, 1.0f});
    EXPECT_GT(canvasPixel(middle, 180, 120).r, 200);
    EXPECT_EQ(canvasPixel(middle, 160, 120).r, 0);
    // A ring reaching 10 pixels from the bottom edge: the segment just past its lowest point
    // starts at y 230 and so draws at half the opacity of its twin at the top.
    Canvas low(320, 240);
    drawRing(low, 160, 200, MapRing{30.0f, 1.0f});
    const int bottom = canvasPixel(low, 158, 229).r;
    const int top = canvasPixel(low, 161, 170).r;
    EXPECT_GT(top, 100);
    EXPECT_NEAR(bottom, top * 0.5, top * 0.1);
    Canvas faint(320, 240);
    drawRing(faint, 160, 120, MapRing{20.0f, 0.0f});
    EXPECT_EQ(brightest(faint), 0);
}

TEST_F(Minimap, ScannerPanelShowsItsButtonsWithTheirStates) {
    MinimapView view;
    view.scannerPose.mode = 1;
    view.scannerPose.exitAnimation = "ExitOnDelay";
    view.scannerPose.exitButtonAnimation = "toggleOn";
    Canvas canvas(320, 240);
    ASSERT_NO_THROW(drawMinimap(canvas, *resources, "plain", view));
    EXPECT_EQ(canvasPixel(canvas, 8 + 80 + 2, 202), kCharsIcon);
    EXPECT_EQ(canvasPixel(canvas, 8 + 40 + 2, 202), kExitIcon);  // the exit button shows its own icon
    EXPECT_EQ(canvasPixel(canvas, 8 + 120 + 2, 202), kAudioIcon);
    EXPECT_EQ(canvasPixel(canvas, 8 + 2, 202), (Rgba{0, 0, 0, 255}));  // scan stays hidden
}

TEST_F(Minimap, ButtonsSetupMeasuresStoryboardsAndRestingBoxes) {
    const runtime::MapButtonsSetup setup = mapButtonsSetup(*resources);
    EXPECT_FLOAT_EQ(setup.storyboardLengths.at("slide"), 1.5f);
    EXPECT_FLOAT_EQ(setup.storyboardLengths.at("plain"), 0.4f);
    EXPECT_EQ(setup.storyboardLengths.at("backwards"), 0.0f);
    EXPECT_EQ(setup.boxes[0], (runtime::MapButtonBox{8, 200, 16, 16}));
    EXPECT_EQ(setup.boxes[7], (runtime::MapButtonBox{8, 100, 16, 16}));
    EXPECT_FALSE(setup.scanShown);
    EXPECT_EQ(setup.homeLevel, 0);

    runtime::MapButtons model;
    EXPECT_EQ(mapButtonBoxes(*resources, model), setup.boxes);
    model.storyboards = {{"slide", 0.5f}};
    const auto moved = mapButtonBoxes(*resources, model);
    EXPECT_FLOAT_EQ(moved[0][0], 8.0f + 50.0f);  // half way along the track from 0 to 100
    EXPECT_EQ(moved[1], setup.boxes[1]);
}

TEST_F(Minimap, ButtonsSceneFromTheModel) {
    runtime::MapButtons model;
    const runtime::MapButtonInfo* info = runtime::mapButtonInfo();
    for (std::size_t i = 0; i < runtime::kMapButtonCount; ++i) model.buttons[i].icon = info[i].icon;
    LayoutScene none = mapButtonsScene(model);
    EXPECT_EQ(none.storyboard, "");
    EXPECT_TRUE(none.playing.empty());
    EXPECT_TRUE(none.childStoryboards.empty());
    EXPECT_EQ(none.pictures.at("area_0/icon"), "sprites/blend/mapbuttons/images/icon_rizivadorezidov.bpng");
    EXPECT_EQ(none.layouts.at("buttonHint"), "sprites/blend/mapbuttons/button.bxaml");
    EXPECT_EQ(none.positions.count("buttonHint/LayoutRoot"), 0u);
    EXPECT_EQ(none.positions.at("area_exit/LayoutRoot"), (std::array<float, 2>{32, 32}));
    EXPECT_EQ(none.hidden, (std::set<std::string>{"portrait_0", "portrait_1", "portrait_2", "portrait_3", "portrait_4",
                                                  "portrait_5", "portrait_6", "portrait_7", "textWindow"}));

    model.storyboards = {{"slide", 0.25f}};
    EXPECT_EQ(mapButtonsScene(model).storyboard, "slide");
    EXPECT_TRUE(mapButtonsScene(model).playing.empty());
    model.storyboards.push_back({"plain", 0.1f});
    model.buttons[2].visual = "pressed";
    model.buttons[2].visualTime = 0.3f;
    model.buttons[7].icon = "icon_Locked";
    const LayoutScene scene = mapButtonsScene(model);
    EXPECT_EQ(scene.time, 0.25f);
    ASSERT_EQ(scene.playing.size(), 1u);
    EXPECT_EQ(scene.playing[0].name, "plain");
    EXPECT_EQ(scene.childStoryboards.at("buttonChars"), "pressed");
    EXPECT_EQ(scene.childTimes.at("buttonChars"), 0.3f);
    EXPECT_EQ(scene.pictures.at("area_0/icon"), "sprites/blend/mapbuttons/images/icon_locked.bpng");

    // Drawn over the map: the locked area shows its lock picture at (8, 100) + (32, 32).
    MinimapView view;
    view.mapButtons = &scene;
    Canvas canvas(320, 240);
    drawMinimap(canvas, *resources, "plain", view);
    EXPECT_EQ(canvasPixel(canvas, 8 + 32 + 2, 100 + 32 + 2), kLocked);
}

// Whole frames against the crc32 of their pixels as the drawing stood when these were taken:
// any change to the map picture's sampling, the markers, the rings or the panel shows. The
// views turn through zero, quarter turns, negative and near-wrap angles, and stand inside,
// on the edge of and outside the picture.
TEST_F(Minimap, WholeFramesStayTheSame) {
    const std::vector<MapMarkerSource> sources{{0, 10, 0},    {1, 150, 20},  {2, -40, 35},  {3, 0, -300},
                                               {4, 90, -60},  {5, -600, 10}, {6, 30, 28},   {7, -12, -90}};
    struct Case {
        const char* level;
        float x;
        float z;
        float angle;
        float heading;
        int width;
        int height;
        bool waypoints;
        float ringTime;  // 2 or more: no rings
        bool icons;
        int buttons;  // 0 the resting panel, 1 the model's panel over the map, 2 with its backdrop
        std::uint32_t crc;
    };
    const float pi = std::numbers::pi_v<float>;
    const Case cases[] = {
        {"noise", 0, 0, 0.0f, 0.0f, 320, 240, false, 3.0f, false, 0, 0x5647e470u},
        {"noise", 3.25f, -7.5f, pi / 2, 0.3f, 320, 240, false, 3.0f, false, 0, 0xa674b59fu},
        {"noise", -20, 11, -0.7f, -1.0f, 320, 240, true, 0.5f, false, 0, 0x3942eeeeu},
        {"noise", 0, 0, 2 * pi - 1e-4f, 0.0f, 320, 240, true, 1.9f, true, 0, 0xe1e7a04du},
        {"noise", 0, 0, -pi, 0.0f, 320, 240, false, 3.0f, true, 1, 0xc9cb5c8bu},
        {"noise", 349, -449, 0.25f, 0.0f, 320, 240, true, 0.0f, true, 0, 0xd39cbab0u},  // on the corner
        {"noise", -900, 40, 1.1f, 2.0f, 320, 240, true, 0.5f, true, 0, 0x8fbaaeddu},    // off the picture
        {"noise", 5, 5, 3.0f, 0.0f, 317, 203, true, 1.0f, false, 0, 0x6b5281a1u},       // odd canvas
        {"docks", 12, -30, 0.7f, 0.2f, 320, 240, true, 0.5f, true, 0, 0xcdd6fcf4u},
        {"docks", 0, 0, -2.5f, 0.0f, 320, 240, false, 3.0f, false, 2, 0xceacd15eu},
        {"b", 100, 100, 0.3f, 0.1f, 320, 240, true, 0.5f, true, 0, 0xf505b798u},  // the hub's fixed frame
        {"plain", 0, 0, 0.4f, 0.0f, 320, 240, true, 0.5f, true, 0, 0x1b782401u},  // no map at all
    };
    runtime::MapButtons model;
    model.storyboards = {{"slide", 0.25f}};
    model.buttons[2].visual = "pressed";
    model.buttons[2].visualTime = 0.3f;
    const runtime::MapButtonInfo* info = runtime::mapButtonInfo();
    for (std::size_t i = 0; i < runtime::kMapButtonCount; ++i) model.buttons[i].icon = info[i].icon;
    const LayoutScene backdrop = mapButtonsScene(model);
    LayoutScene panel = backdrop;
    panel.hidden.insert("blackBG");
    for (const Case& c : cases) {
        const MapProjection projection = minimapProjection(*resources, c.level);
        MinimapView view;
        view.playerX = c.x;
        view.playerZ = c.z;
        view.mapAngle = c.angle;
        view.playerHeading = c.heading;
        MapMarkerField field;
        if (c.waypoints) {
            view.waypoints = sources;
            for (int k = 0; k < 12; ++k) field.advance(1.0f / 30, projection, c.x, c.z, c.angle, sources);
            field.ringTime = c.ringTime;
            view.markerField = &field;
        }
        if (c.icons) {
            view.iconGroups = {{14, 0.8f, {{c.x + 20, c.z}, {c.x - 5, c.z + 30}, {c.x + 500, c.z}}},
                               {15, 0.0f, {{c.x, c.z}}}};
            view.icons = {{15, c.x - 25, c.z - 15, 0.6f}, {14, c.x + 700, c.z - 100, 1.0f}, {7, c.x, c.z, 1.0f}};
        }
        if (c.buttons != 0) view.mapButtons = c.buttons == 1 ? &panel : &backdrop;
        Canvas canvas(c.width, c.height);
        drawMinimap(canvas, *resources, c.level, view);
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, canvas.pixels.data(), static_cast<uInt>(canvas.pixels.size())));
        EXPECT_EQ(crc, c.crc) << std::hex << crc << std::dec << " " << c.level << " at " << c.x << ", " << c.z << " turned " << c.angle;
    }
}

}  // namespace
}  // namespace vorel::frontend
