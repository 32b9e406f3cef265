// One frame of the pause menu on its Languages page with a scrolling ticker: the status
// layout and the ticker strip on the top screen, the round-menu layout with the nine language
// tiles and the prompts on the bottom screen, over the pause-menu fixture archive.
#include "frontend/pause_menu.hpp"
#include "tests/support/pause_menu_fixture.hpp"
#include "tests/support/ui_fixture.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace vorel;

void BM_PauseMenuLanguagesFrame(benchmark::State& state) {
    testsupport::UiArchive archive;
    for (const auto& [name, bytes] : testsupport::pauseMenuFixture().entries) archive.add(name, bytes);
    frontend::Resources resources(archive.open());
    frontend::PauseMenu menu(
        frontend::pauseMenuSetup(resources, "localisation/gametext_uk.loc", "localisation/systemtext_uk.loc"));
    menu.open();
    menu.ticker = "Breaking news: the harbour bridge is open again after the storm";
    auto step = [&](frontend::PauseInput in) { menu.update(1.0f / 30.0f, in); };
    for (int i = 0; i < 20; ++i) step({});
    frontend::PauseInput right;
    right.right = true;
    step(right);  // Options
    for (int i = 0; i < 10; ++i) step({});
    frontend::PauseInput a;
    a.a = true;
    step(a);
    for (int i = 0; i < 30; ++i) step({});
    frontend::PauseInput left;
    left.left = true;
    step(left);  // the Language row
    for (int i = 0; i < 10; ++i) step({});
    step(a);
    for (int i = 0; i < 30; ++i) step({});
    if (menu.currentPage != frontend::PausePage::Languages) state.SkipWithError("not on the Languages page");
    frontend::Canvas top(400, 240);
    frontend::Canvas bottom(320, 240);
    menu.drawTop(top, resources);  // fills the resource caches
    menu.drawBottom(bottom, resources);
    for (auto _ : state) {
        menu.tickerElapsed = 1.0f / 30.0f;
        menu.drawTop(top, resources);
        menu.drawBottom(bottom, resources);
        benchmark::DoNotOptimize(top.pixels.data());
        benchmark::DoNotOptimize(bottom.pixels.data());
    }
}
BENCHMARK(BM_PauseMenuLanguagesFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
