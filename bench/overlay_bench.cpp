// One frame of the in-level overlays: the whole HUD with the stud counter and the super-brick
// counter shown, and the bottom-screen map with a 512x512 picture, 10 waypoints and the panel.
#include "frontend/hud.hpp"
#include "frontend/minimap.hpp"

#include "tests/support/layout_writer.hpp"
#include "tests/support/overlay_fixture.hpp"
#include "tests/support/text_writer.hpp"
#include "tests/support/ui_fixture.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace vorel;
using namespace vorel::testsupport;

// Times two separate drawings, the HUD and the minimap, each fed from a small archive of generated
// pictures and layouts built in memory. Both benchmarks first step their animated state forward
// outside the timing, then draw into one canvas again and again. Inside the loops that state is
// not advanced; only the time handed to the HUD moves on.
void BM_HudDrawAllParts(benchmark::State& state) {
    UiArchive archive;
    archive.add("sprites/ui_hud/blend/main.bxaml", layoutFile(hudMainLayout()))
        .add("sprites/ui_hud/blend/images/ui_hearts_control.bxaml", layoutFile(hudHeartLayout(0.4f)))
        .add("sprites/ui_hud/blend/images/heartsbg_cop.bpng", pictureFile(gradientPicture(16, 16)))
        .add("sprites/portraits/police.bpng", pictureFile(gradientPicture(16, 16)))
        .add("sprites/ui_hud/blend/images/heart.bpng", pictureFile(gradientPicture(8, 8)))
        .add("sprites/commonkolv/pickups_commonstud.btga", pictureFile(gradientPicture(128, 128)))
        .add("sprites/ui_hud/ui_cameralocked.btga", pictureFile(gradientPicture(16, 24)))
        .add("models/pickup_debris_small/pickup_debris_small.bfnmdl",
             brickModelFile({BrickQuad{0.0f, 0.3f}, BrickQuad{0.1f, 0.25f}, BrickQuad{-0.1f, 0.25f}}))
        .add("models/textures/pickup_debris.btga", pictureFile(gradientPicture(32, 32)))
        .add("localisation/extended_chars_utf8.txt", extendedList({}))
        .addFont("frontendfont", blockFont(' ', 12, 10, std::vector<int>(95, 6)));
    frontend::Resources resources(archive.open());
    // The names match the portrait police.bpng and the heart background heartsbg_cop.bpng added
    // above, so they have to change together.
    frontend::Hud hud(resources, {"police", "cop", 4});
    hud.cameraLockAlpha = 1.0f;
    hud.superBricks.show();
    hud.superBricks.banked(42);
    hud.studsBanked(1, 123456);
    // 20 steps of 1/30 make about 0.67 s of animation. They come after the show and banked calls,
    // so that those changes have time to play out before the first timed draw.
    for (int k = 0; k < 20; ++k) hud.update(1.0f / 30);  // panel shown, brick slid in

    frontend::Canvas top(400, 240);
    double time = 1.0;
    for (auto _ : state) {
        // The clear is part of the measured frame. Without it each draw would blend over the
        // picture left by the last one.
        top.clearTransparent();
        hud.draw(top, time, frontend::kAllHudParts);
        // Moves on by one 30 Hz frame per pass, so parts that depend on the time are not drawn at
        // a single frozen moment.
        time += 1.0 / 30;
        benchmark::DoNotOptimize(top.pixels.data());
    }
}
BENCHMARK(BM_HudDrawAllParts)->Unit(benchmark::kMicrosecond);

void BM_MinimapFrame(benchmark::State& state) {
    std::array<float, 16> m{};
    // Read in row-vector order, m[0] carries x to the first map axis and m[9] carries z to the
    // second, both scaled by 1/512. The y row stays zero, so height has no effect. A z of 128
    // gives 0.25.
    m[0] = 1.0f / 512;
    m[9] = 1.0f / 512;
    m[15] = 1.0f;
    UiArchive archive;
    archive.add("tables/tableslevels.bxls", levelsTable({{"a", 0}, {"b", 0}, {"docks", 0}}))
        .add("sprites/ui_bottomscreen/maps/docks.txt", mapFile(m, {}, 1024, 1024))
        .add("sprites/ui_bottomscreen/maps/docks.btga", pictureFile(gradientPicture(512, 512)))
        .add("sprites/ui_bottomscreen/maps/playericon.btga", pictureFile(gradientPicture(16, 16)))
        .add("sprites/ui_bottomscreen/maps/waypoint.btga", pictureFile(gradientPicture(16, 16)))
        .add("sprites/ui_bottomscreen/maps/waypointoffscreen.btga", pictureFile(gradientPicture(16, 8)))
        .add("sprites/blend/mapbuttons/mapbuttons.bxaml", layoutFile(mapButtonsLayout()))
        .add("sprites/blend/mapbuttons/button.bxaml", layoutFile(mapButtonLayout()))
        .add("sprites/blend/mapbuttons/black.bpng", pictureFile(gradientPicture(320, 240)))
        .add("sprites/blend/mapbuttons/icon.bpng", pictureFile(gradientPicture(8, 8)));
    frontend::Resources resources(archive.open());
    // Needed only to step the marker field below; drawMinimap is given the level name instead.
    const frontend::MapProjection projection = frontend::minimapProjection(resources, "docks");

    frontend::MinimapView view;
    view.playerX = 12.0f;
    view.playerZ = -30.0f;
    view.mapAngle = 0.7f;
    view.playerHeading = 0.2f;
    for (int i = 0; i < 10; ++i) {
        // Half on the map, half far enough to sit on the rim with an arrow.
        const float reach = i % 2 == 0 ? 40.0f : 400.0f;
        // The waypoints circle the world origin, not the player, 0.6 radians apart. The last is at
        // 5.4, short of a full turn, so no two share a bearing. Waypoint 1 lies at about (330,
        // 226).
        view.waypoints.push_back({i, reach * std::cos(0.6f * static_cast<float>(i)), reach * std::sin(0.6f * static_cast<float>(i))});
    }
    frontend::MapMarkerField field;
    // 45 steps of 1/30 are 1.5 s, taken with the same player position, angle and waypoints as the
    // view that is drawn.
    for (int k = 0; k < 45; ++k) {
        field.advance(1.0f / 30, projection, view.playerX, view.playerZ, view.mapAngle, view.waypoints);
    }
    // Set after the steps above, so that advance cannot change it before the drawing.
    field.ringTime = 0.5f;  // rings shown
    // The view holds a pointer, so the field has to live as long as the view is drawn.
    view.markerField = &field;

    frontend::Canvas bottom(320, 240);
    for (auto _ : state) {
        frontend::drawMinimap(bottom, resources, "docks", view);
        benchmark::DoNotOptimize(bottom.pixels.data());
    }
}
BENCHMARK(BM_MinimapFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
