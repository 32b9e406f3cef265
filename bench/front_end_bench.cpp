// One frame of the front end's slot screen: the title's five layers on the top screen, the
// slot page with two rows, its nested list items and the select and extra shortcuts on the
// bottom screen, over the front-end fixture archive.
#include "frontend/front_end.hpp"
#include "frontend/front_script.hpp"
#include "tests/support/front_end_fixture.hpp"
#include "tests/support/ui_fixture.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace vorel;

void BM_FrontEndSlotScreenFrame(benchmark::State& state) {
    testsupport::UiArchive archive;
    for (const auto& [name, bytes] : testsupport::frontEndFixture().entries) archive.add(name, bytes);
    frontend::Resources resources(archive.open());
    frontend::FlowConfig config;
    config.askLanguage = 0;
    config.slots = {{false, "", "", 0}, {true, "12:34", "45.3%", testsupport::kFixtureLocationKey}};
    frontend::FrontEnd front(resources, nullptr, config);
    front.flow.start(frontend::Screen::Slot);
    frontend::runScript(front, "run 1; press DOWN; run 0.2", {});
    frontend::Canvas top(400, 240);
    frontend::Canvas bottom(320, 240);
    front.draw(top, bottom);  // fills the resource caches
    for (auto _ : state) {
        front.draw(top, bottom);
        benchmark::DoNotOptimize(bottom.pixels.data());
    }
}
BENCHMARK(BM_FrontEndSlotScreenFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
