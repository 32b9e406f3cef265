#pragma once

#include "frontend/canvas.hpp"
#include "frontend/resources.hpp"
#include "runtime/props/super_bricks.hpp"

#include <cstdint>
#include <vector>

namespace vorel::frontend {

// Paints the HUD's super-brick counter: a small brick rasterised in software with its own
// depth buffer and a fixed blue tint, and the banked count in yellow with a black shadow.
class SuperBrickDisplayDraw {
public:
    struct IconVertex {
        float x = 0, y = 0, z = 0, u = 0, v = 0;
    };

    explicit SuperBrickDisplayDraw(Resources& resources);

    // Gathers the first mesh of the brick model. Marks itself loaded first, so a model that
    // fails to load is not read again and no icon is drawn.
    void load();
    // The brick around (x, y - 7), turned by `spin` radians.
    void drawIcon(Canvas& canvas, float x, float y, float spin);
    void draw(Canvas& canvas, const runtime::SuperBrickDisplayView& view);

    Resources& resources;
    bool loaded = false;
    std::vector<IconVertex> vertices;
    std::vector<std::uint32_t> indices;
    float centreY = 0.0f;
};

}  // namespace vorel::frontend
