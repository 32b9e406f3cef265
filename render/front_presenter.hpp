#pragma once

#include "render/overlay_quad.hpp"
#include "render/window.hpp"

#include <array>
#include <memory>
#include <optional>

namespace vorel::render {

// Where a front-end image goes, in window pixels from the top-left corner, y downwards.
struct FrontBox {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// The stacked layout: both images scaled by one factor to fit the window, the pair centred,
// the bottom image centred under the top one. Index 0 is the top box, 1 the bottom box.
std::array<FrontBox, 2> stackedFrontBoxes(int topWidth, int bottomWidth, int height, int windowWidth,
                                          int windowHeight);

// The blit destination of a box in a window of the given height, as GL corner pairs (x0, y0)
// and (x1, y1) from the bottom-left: each edge rounded, halves away from zero. Empty when the
// box shows nothing: not positive in size, not finite, or beyond the 32-bit pixel range.
struct BlitTarget {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
};
std::optional<BlitTarget> frontBlitTarget(const FrontBox& box, int windowHeight);

struct FrontPresenterImpl;

// Shows the front end's two screen images with nothing behind them. Needs the GL context
// current for its whole life; its GL objects go with it.
class FrontPresenter {
public:
    FrontPresenter(int topWidth, int bottomWidth, int height);
    ~FrontPresenter();
    FrontPresenter(const FrontPresenter&) = delete;
    FrontPresenter& operator=(const FrontPresenter&) = delete;

    // Clears the window to black and shows the images stacked and scaled to fit it.
    void present(const Pixels& top, const Pixels& bottom, int windowWidth, int windowHeight);

    // Clears the window to black and stretches each image into its box, the top one first.
    void presentBoxes(const Pixels& top, const Pixels& bottom, int windowWidth, int windowHeight,
                      const FrontBox& topBox, const FrontBox& bottomBox);

private:
    void show(const Pixels& top, const Pixels& bottom, int windowWidth, int windowHeight,
              const std::array<FrontBox, 2>& boxes);

    std::unique_ptr<FrontPresenterImpl> impl_;
};

}  // namespace vorel::render
