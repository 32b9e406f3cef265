/*
 * Puts the front end's two canvases into their window panels and draws the loading spinner on the
 * bottom one. The top picture takes one of three ways: with subtitles while a movie plays,
 * unchanged on pages that show it in full, and darkened otherwise. The working copies are static
 * and shared by all calls, so calls must not overlap.
 */
#include "qol/draw/front_present.hpp"

#include "frontend/pages.hpp"
#include "qol/draw/movie_subtitles.hpp"
#include "qol/front_panels.hpp"

#include <cstdint>
#include <vector>

namespace qol {

namespace {

bool moviePlays(const vorel::frontend::Flow& flow) { return flow.movieOpened && !flow.movieDone; }

vorel::render::FrontBox frontBox(const Box& b) { return {b.x, b.y, b.w, b.h}; }
vorel::render::FrontBox frontBox(const PageRect& p) { return {p.x, p.y, p.w, p.h}; }

// Passes a pointer to the canvas's own bytes, so the canvas must live and keep its size until the
// presenter is done with it.
vorel::render::Pixels pixelsOf(const vorel::frontend::Canvas& canvas) {
    return {canvas.width, canvas.height, canvas.pixels.data()};
}

}  // namespace

void drawFrontLoadingSpinner(vorel::frontend::Canvas& bottom, vorel::frontend::Resources& resources,
                             const vorel::frontend::Flow& flow) {
    const SpinnerSpot spot = loadingSpinnerFor(activeSettings(), flow.screen, flow.skip > 0);
    if (!spot.shown) return;
    vorel::frontend::drawSaveSpinnerAt(bottom, resources, flow.screenTime, 1, spot.x, spot.y, spot.size);
}

bool presentFrontPanels(vorel::render::FrontPresenter& presenter, const vorel::frontend::Canvas& top,
                        const vorel::render::Pixels& bottom, vorel::frontend::Resources& resources,
                        const vorel::frontend::FrontEnd& front, int W, int H) {
    const vorel::frontend::Flow& flow = front.flow;
    const bool skipping = flow.skip > 0;
    const FrontPanels panels = frontPagePanelsFor(activeSettings(), flow.screen, skipping, W, H, top.width, top.height);
    // False means nothing was presented, so the caller still has to show the frame.
    if (!panels.shown) return false;

    // Tested before the page view, or a movie on a full-view page would lose its subtitles.
    if (!skipping && moviePlays(flow)) {
        // The subtitles go on a copy, so the caller's picture stays as the front end drew it.
        // The copy is made once and reused: assigning keeps its storage.
        static vorel::frontend::Canvas picture(top.width, top.height);
        picture = top;
        drawMovieSubtitles(picture, resources, front.subtitleLines());
        presenter.presentBoxes(pixelsOf(picture), bottom, W, H, frontBox(panels.top), frontBox(panels.page));
        return true;
    }

    if (frontPageView(flow.screen, skipping)) {
        presenter.presentBoxes(pixelsOf(top), bottom, W, H, frontBox(panels.top), frontBox(panels.page));
        return true;
    }
    // Behind a page the picture shows at half brightness, from a buffer kept for the process.
    static std::vector<std::uint8_t> darkened;
    // A fresh copy each frame; darkening the last result again would fade the picture to black.
    darkened = top.pixels;
    // The count is in pixels of four bytes: a 400x240 picture has 384000 bytes and 96000 pixels.
    darken(darkened.data(), darkened.size() / 4, 0.5f);
    presenter.presentBoxes(vorel::render::Pixels{top.width, top.height, darkened.data()}, bottom, W, H,
                           frontBox(panels.top), frontBox(panels.page));
    return true;
}

}  // namespace qol
