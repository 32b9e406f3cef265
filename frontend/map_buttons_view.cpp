/*
 * Feeds the touch-map button panel's layout to the runtime model and turns that model back into a
 * drawable scene. The setup step measures the panel with nothing playing and records storyboard
 * lengths; afterwards the boxes are measured again with the model's storyboards at their current
 * times. The scene carries those same names and times, so the boxes and the drawing describe one
 * moment. Buttons are matched by index throughout: entry i of the info table, of the model's
 * buttons and of the box array is the same button.
 */
#include "frontend/map_buttons_view.hpp"

#include "assets/path_name_hash.hpp"
#include "frontend/layout_geometry.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace vorel::frontend {
namespace {

constexpr const char* kPanel = "sprites/blend/mapbuttons/mapbuttons.bxaml";
constexpr const char* kButton = "sprites/blend/mapbuttons/button.bxaml";
constexpr const char* kImages = "sprites/blend/mapbuttons/images/";
constexpr std::size_t kFirstArea = static_cast<std::size_t>(runtime::MapButton::area0);

std::vector<PlayingStoryboard> playing(const runtime::MapButtons& model) {
    std::vector<PlayingStoryboard> out;
    out.reserve(model.storyboards.size());
    for (const runtime::MapStoryboard& board : model.storyboards) out.push_back({board.name, board.time});
    return out;
}

std::array<runtime::MapButtonBox, runtime::kMapButtonCount> boxes(const assets::UiLayout& layout,
                                                                 const std::vector<PlayingStoryboard>& playing) {
    std::array<runtime::MapButtonBox, runtime::kMapButtonCount> out{};
    const runtime::MapButtonInfo* info = runtime::mapButtonInfo();
    for (std::size_t i = 0; i < runtime::kMapButtonCount; ++i) {
        // A missing element keeps its slot, so later boxes don't shift away from their info
        // entries.
        if (const std::optional<LayoutBox> box = layoutChildBox(layout, playing, info[i].layout)) out[i] = *box;
    }
    return out;
}

}  // namespace

runtime::MapButtonsSetup mapButtonsSetup(Resources& resources) {
    runtime::MapButtonsSetup setup;
    const assets::UiLayout& layout = resources.layout(kPanel);
    for (const assets::UiStoryboard& storyboard : layout.storyboards) {
        setup.storyboardLengths[storyboard.name] = longestTrack(storyboard);
    }
    // An empty storyboard list gives the boxes at rest.
    setup.boxes = boxes(layout, {});
    return setup;
}

std::array<runtime::MapButtonBox, runtime::kMapButtonCount> mapButtonBoxes(Resources& resources,
                                                                           const runtime::MapButtons& model) {
    return boxes(resources.layout(kPanel), playing(model));
}

LayoutScene mapButtonsScene(const runtime::MapButtons& model) {
    LayoutScene scene;
    if (!model.storyboards.empty()) {
        // The scene has one main storyboard and a list of further ones, so the first goes here and
        // the rest follow in model order.
        scene.storyboard = model.storyboards.front().name;
        scene.time = model.storyboards.front().time;
        for (std::size_t i = 1; i < model.storyboards.size(); ++i) {
            scene.playing.push_back({model.storyboards[i].name, model.storyboards[i].time});
        }
    }
    const runtime::MapButtonInfo* info = runtime::mapButtonInfo();
    for (std::size_t i = 0; i < runtime::kMapButtonCount; ++i) {
        const std::string element = info[i].layout;
        const runtime::MapButtonState& button = model.buttons[i];
        scene.layouts[element] = kButton;
        if (!button.visual.empty()) {
            scene.childStoryboards[element] = button.visual;
            scene.childTimes[element] = button.visualTime;
        }
        scene.pictures[element + "/icon"] = kImages + assets::lowerAscii(button.icon) + ".bpng";
        // The test relies on the enum order: whatever stands at or after area0 gets this position.
        if (i >= kFirstArea) scene.positions[element + "/LayoutRoot"] = {32.0f, 32.0f};
    }
    for (int i = 0; i < 8; ++i) scene.hidden.insert("portrait_" + std::to_string(i));
    scene.hidden.insert("textWindow");
    return scene;
}

}  // namespace vorel::frontend
