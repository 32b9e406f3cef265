#pragma once

#include "frontend/layout_draw.hpp"
#include "frontend/resources.hpp"
#include "runtime/interactions/touch_map_buttons.hpp"

#include <array>

namespace vorel::frontend {

// The view side of the touch-map buttons: what the model is built from, the buttons' boxes
// where they are drawn, and the scene that draws the panel over the map.

// The panel's resting boxes and the lengths of its storyboards; the setup's other fields
// are left for the caller.
runtime::MapButtonsSetup mapButtonsSetup(Resources& resources);
// The 14 boxes with the model's storyboards playing, (0, 0, 0, 0) for a missing element.
std::array<runtime::MapButtonBox, runtime::kMapButtonCount> mapButtonBoxes(Resources& resources,
                                                                           const runtime::MapButtons& model);
LayoutScene mapButtonsScene(const runtime::MapButtons& model);

}  // namespace vorel::frontend
