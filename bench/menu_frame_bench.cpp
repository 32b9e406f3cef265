// One frame of the settings menu's Controls page at 1920x1080, as the menu window makes it
// every frame: a fresh layout, the painted draw list and its UI batch, with the real UI font
// measuring every text. Nothing caches a layout between frames.
#include "qol/menu_layout.hpp"
#include "qol/menu_painting.hpp"
#include "render/ui_batch.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace qol::ui;

// Builds one fixed page and times the three stages that turn it into vertices. The page and its
// measuring are set up once, outside the loop; each pass then runs layout, painting and batching
// in that order, since each stage reads what the one before it made. The draw list and the batch
// outlive the passes and are used again.
Screen controlsPage() {
    Screen s;
    s.width = 1920;
    s.height = 1080;
    s.tabs = {"Game", "Display", "Controls", "Quality of life"};
    s.selectedTab = 2;
    s.columnTitles = {"Action", "Keyboard", "Mouse", "Controller"};
    const char* actions[] = {"Move forward", "Move back", "Move left", "Move right", "Jump", "Attack", "Special",
                             "Use", "Switch character", "Scanner", "Detective mode", "Camera left", "Camera right",
                             "Camera up", "Camera down", "Pause", "Map"};
    for (const char* action : actions) {
        RowSpec row;
        row.label = action;
        row.kind = RowKind::Button;
        row.enabled = true;
        // Three cells stand under four column titles, because the row's label takes the Action
        // column.
        row.cells = {"Left_Shift", "Mouse_Left", "Button_A"};
        s.rows.push_back(row);
    }
    RowSpec sensitivity;
    sensitivity.label = "Mouse sensitivity";
    sensitivity.kind = RowKind::Slider;
    sensitivity.enabled = true;
    // This lands exactly on a step: 3/11 of 11 steps is step 3.
    sensitivity.fraction = 3.0 / 11.0;
    sensitivity.steps = 11;
    sensitivity.value = "1.00";
    sensitivity.widestValue = "0.25";
    s.rows.push_back(sensitivity);
    RowSpec set;
    set.label = "Control set";
    set.kind = RowKind::Choice;
    set.enabled = true;
    set.value = "On foot";
    s.rows.push_back(set);
    RowSpec reset;
    reset.label = "Reset all controls";
    reset.kind = RowKind::Button;
    reset.enabled = true;
    reset.value = "Reset";
    s.rows.push_back(reset);
    // Counted from 0, this is the Jump row and its Mouse_Left cell.
    s.focusedRow = 4;
    s.focusedCell = 1;
    return s;
}

void BM_MenuControlsFrame(benchmark::State& state) {
    const Screen screen = controlsPage();
    MenuChrome chrome;
    chrome.help = "Enter to change a binding, Delete to clear it";
    const Measure measure = measureOf(chrome);
    const Proportions proportions;
    vorel::render::UiDrawList list;
    vorel::render::UiBatch batch;
    for (auto _ : state) {
        const UiLayout layout = computeLayout(screen, measure, proportions);
        // The list is kept between passes, so without this the commands of every earlier frame
        // would be painted and batched again.
        list.clear();
        paintMenu(list, screen, layout, chrome);
        vorel::render::buildUiBatch(list, screen.width, screen.height, batch);
        benchmark::DoNotOptimize(batch.vertices.data());
    }
    // Read after the loop, so both counters give the size of the last frame, not a sum over
    // passes.
    state.counters["commands"] = static_cast<double>(list.commands().size());
    state.counters["vertices"] = static_cast<double>(batch.vertices.size());
}
BENCHMARK(BM_MenuControlsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
