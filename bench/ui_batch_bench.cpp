// The PC settings menu's drawing, CPU side: building the UI batch of a menu-sized draw list
// (200 fills, 100 borders, 3000 glyphs of text) and laying its text out on the glyph atlas.
// The second frame of the same text must rasterise nothing: the atlas keeps every glyph.
#include "render/ui_batch.hpp"
#include "render/ui_text_layout.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace vorel::render;

UiDrawList menuList() {
    UiDrawList list;
    const UiColour panel{0.1f, 0.1f, 0.12f, 0.9f};
    const UiColour edge{0.8f, 0.8f, 0.8f, 1.0f};
    const UiColour ink{1, 1, 1, 1};
    list.dim({0, 0, 0, 0.5f});
    for (int i = 0; i < 200; ++i) {
        const float x = static_cast<float>(40 + (i % 10) * 70);
        const float y = static_cast<float>(60 + (i / 10) * 24);
        if (i % 50 == 0) list.pushClip({20, 40 + (i / 50) * 120, 760, 120});
        list.fill({x, y, 64, 20}, panel, i % 3 == 0 ? 6.0f : 0.0f);
        if (i % 2 == 0) list.border({x, y, 64, 20}, edge, 1.5f, i % 4 == 0 ? 6.0f : 0.0f);
        // 15 glyphs per label: 3000 glyphs over the 200 labels.
        list.text("Setting-" + std::to_string(1000 + i) + "-on", 14, x + 4, y + 2, ink);
        if (i % 50 == 49) list.popClip();
    }
    return list;
}

void BM_UiBatchBuild(benchmark::State& state) {
    const UiDrawList list = menuList();
    for (auto _ : state) {
        UiBatch batch = buildUiBatch(list, 800, 600);
        benchmark::DoNotOptimize(batch.vertices.data());
    }
}
BENCHMARK(BM_UiBatchBuild)->Unit(benchmark::kMicrosecond);

// As a menu drawn every frame does it: one batch whose vectors are reused.
void BM_UiBatchRebuild(benchmark::State& state) {
    const UiDrawList list = menuList();
    UiBatch batch;
    buildUiBatch(list, 800, 600, batch);
    for (auto _ : state) {
        buildUiBatch(list, 800, 600, batch);
        benchmark::DoNotOptimize(batch.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(batch.vertices.size());
}
BENCHMARK(BM_UiBatchRebuild)->Unit(benchmark::kMicrosecond);

void BM_UiTextLayoutWarmAtlas(benchmark::State& state) {
    const UiDrawList list = menuList();
    const UiBatch batch = buildUiBatch(list, 800, 600);
    UiGlyphAtlas atlas(1024);
    for (const UiTextRun& run : batch.texts) layoutUiText(atlas, run.text, run.size, run.x, run.y, nullptr);
    atlas.takeDirty();
    std::size_t glyphs = 0;
    for (auto _ : state) {
        glyphs = 0;
        for (const UiTextRun& run : batch.texts) {
            glyphs += layoutUiText(atlas, run.text, run.size, run.x, run.y, run.clipped ? &run.clip : nullptr).size();
        }
        // A second frame of the same text finds every glyph in the atlas.
        if (atlas.takeDirty()) state.SkipWithError("the atlas rasterised glyphs again");
    }
    state.counters["glyphs"] = static_cast<double>(glyphs);
}
BENCHMARK(BM_UiTextLayoutWarmAtlas)->Unit(benchmark::kMicrosecond);

}  // namespace
