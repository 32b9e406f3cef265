#pragma once

#include "frontend/pages.hpp"
#include "frontend/resources.hpp"

#include <cstdint>
#include <vector>

namespace vorel::frontend {

// Where the touchable things of a front-end page lie, in bottom-canvas pixels. The boxes come
// from the same layouts the pages are drawn with, so they follow the pictures.

// One list row.
struct TargetBox {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// An on-screen button and the input bits it stands for (0x1 A, 0x2 B, 0x800 Y).
struct ButtonTarget {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    std::uint32_t buttons = 0;
};

struct PageTargets {
    std::vector<TargetBox> items;  // item i is row i
    std::vector<ButtonTarget> buttons;
};

// One button per shown option (at most two), no items.
PageTargets alertPageTargets(Resources& resources, const AlertPage& page);
// The select button, the extra button when asked, and up to two slot items where the sliding
// list items are at `time` into "TransitionOn".
PageTargets slotPageTargets(Resources& resources, unsigned long long rows, bool extra, float time);
// The select button and `count` full-width row bands of 24 pixels.
PageTargets languageListTargets(Resources& resources, unsigned long long count);

}  // namespace vorel::frontend
