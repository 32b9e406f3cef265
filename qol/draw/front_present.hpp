#pragma once

#include "frontend/canvas.hpp"
#include "frontend/flow.hpp"
#include "frontend/front_end.hpp"
#include "frontend/resources.hpp"
#include "render/front_presenter.hpp"
#include "render/overlay_quad.hpp"

namespace qol {

// On the loading screen with the bottom screen hidden, the spinning save icon drawn on the
// page at its PC place, timed by the screen's time.
void drawFrontLoadingSpinner(vorel::frontend::Canvas& bottom, vorel::frontend::Resources& resources,
                             const vorel::frontend::Flow& flow);

// With the bottom screen hidden, presents the top picture letterboxed over the whole window
// and the bottom page as a panel over its centre: the picture darkened to half behind a page,
// undarkened on picture-only screens, with the movie's subtitles on it while a movie plays.
// False when the caller must present the stacked screens itself. Needs the presenter's GL
// context current.
bool presentFrontPanels(vorel::render::FrontPresenter& presenter, const vorel::frontend::Canvas& top,
                        const vorel::render::Pixels& bottom, vorel::frontend::Resources& resources,
                        const vorel::frontend::FrontEnd& front, int W, int H);

}  // namespace qol
