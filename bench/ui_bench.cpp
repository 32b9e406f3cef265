// One frame of 2D interface: a full-screen layout of 40 elements, each with its text, drawn
// into the 400x240 top canvas and, scaled down, into the 320x240 bottom canvas.
#include "frontend/layout_draw.hpp"

#include "tests/support/layout_writer.hpp"
#include "tests/support/text_writer.hpp"
#include "tests/support/ui_fixture.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vorel;
using namespace vorel::testsupport;

// A background over the whole screen and 39 panels in a 3 x 13 grid, each panel a stretched
// picture with a label; a storyboard slides the first column in.
assets::UiLayout screenLayout() {
    assets::UiLayout layout;
    layout.root = uiElement(1, "Root", 0, 0, 400, 240);
    layout.root.children.push_back(uiElement(2, "Background", 0, 0, 400, 240, "Background.png"));
    assets::UiStoryboard slide{"TransitionOn", {}};
    for (int i = 0; i < 39; ++i) {
        const std::string name = "Panel" + std::to_string(i);
        layout.root.children.push_back(
            uiElement(2, name, 8 + 132.0f * static_cast<float>(i % 3), 4 + 18.0f * static_cast<float>(i / 3), 124, 16, "Panel.png"));
        if (i % 3 == 0) {
            assets::UiTrack track;
            track.name = name;
            track.property = 1;
            assets::UiKeyframe from, to;
            from.value = -140;
            to.time = 0.5f;
            track.keyframes = {from, to};
            slide.tracks.push_back(track);
        }
    }
    layout.storyboards = {slide};
    return layout;
}

void BM_LayoutFrameBothScreens(benchmark::State& state) {
    Picture panel = gradientPicture(32, 16);
    for (Rgba& p : panel.pixels) p.a = 200;  // translucent: every pixel blends
    UiArchive archive;
    archive.add("ui/screen.bxaml", layoutFile(screenLayout()))
        .add("ui/background.bpng", pictureFile(gradientPicture(400, 240)))
        .add("ui/panel.bpng", pictureFile(panel))
        .add("localisation/extended_chars_utf8.txt", extendedList({}))
        .addFont("frontendfont", blockFont(' ', 12, 10, std::vector<int>(95, 6)));
    frontend::Resources resources(archive.open());

    frontend::LayoutScene scene;
    scene.storyboard = "TransitionOn";
    scene.time = 0.25f;
    for (int i = 0; i < 39; ++i) {
        frontend::TextSlot& slot = scene.texts["Panel" + std::to_string(i)];
        slot.text = "Option " + std::to_string(i) + " text";
        slot.align = static_cast<frontend::Align>(i % 3);
    }
    scene.texts["Background"].text = "Title of the screen";
    // Argument 1 leaves the full-screen background picture out, to show what it costs.
    if (state.range(0) == 1) scene.hidden.insert("Background");

    frontend::Canvas top(400, 240);
    frontend::Canvas bottom(320, 240);
    for (auto _ : state) {
        top.clearTransparent();
        bottom.clearTransparent();
        frontend::drawLayout(top, resources, "ui/screen.bxaml", scene, 0, 0, 1);
        frontend::drawLayout(bottom, resources, "ui/screen.bxaml", scene, 0, 24, 0.8f);
        benchmark::DoNotOptimize(top.pixels.data());
        benchmark::DoNotOptimize(bottom.pixels.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_LayoutFrameBothScreens)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
