/*
 * Draws both screens from the state that the updates leave behind. The top screen is the status
 * layout with the ticker blended over it; the bottom screen is the ring and the grid merged into
 * one scene, followed by the two prompts. Drawing changes nothing in the menu except the ticker's
 * scroll position and its waiting time.
 */
#include "frontend/item_grid_view.hpp"
#include "frontend/pages.hpp"
#include "frontend/pause_menu.hpp"

#include <algorithm>

namespace vorel::frontend {

namespace {

// The ticker is confined to columns 25 to 374 of the canvas.
constexpr int kTickerStripX = 25;
constexpr int kTickerStripWidth = 350;
constexpr float kTickerTextY = 17;
constexpr float kTickerSpeed = 62.999996f;  // pixels per second
constexpr float kTickerStart = -350;

ShortcutView shortcutView(const std::string& label, const ShortcutState& state, bool visible) {
    ShortcutView view;
    view.label = label;
    // A prompt that is not shown still plays its off transition; `visible` is what removes it
    // altogether.
    view.storyboard = state.shown ? "TransitionOn" : "TransitionOff";
    view.time = state.time;
    view.visible = visible;
    return view;
}

}  // namespace

LayoutScene PauseMenu::topScene() const {
    LayoutScene scene;
    scene.storyboard = "TransitionOn";
    scene.time = openTime;
    // The off transition is added to the on transition, with its own clock, rather than replacing
    // it.
    if (closing) scene.playing.push_back({"TransitionOff", closeTime});
    for (std::size_t i = 0; i < kItemIcons.size(); ++i) {
        const std::string element = "genericItem_" + std::to_string(i);
        scene.pictures[element + "/icon"] = kItemIcons[i];
        scene.hidden.insert(element + "/icon_Locked");
    }
    scene.pictures["abilityItem_0/icon"] = "sprites/blend/drc_scanner/images/icons/ui_scanner_distressedcitizen.bpng";
    scene.pictures["portrait/border"] = "sprites/blend/pausetop/images/portrait_border_cop.bpng";
    scene.hidden.insert("abilityItem_0/icon_Locked");
    scene.hidden.insert("portrait/icon_Locked");
    return scene;
}

void PauseMenu::drawTicker(Canvas& canvas, Resources& resources) const {
    if (ticker.empty()) return;
    const BitmapFont& font = resources.font("frontendfont");
    const std::vector<std::string>& extended = resources.extendedCharacters();
    const float width = static_cast<float>(textWidth(font, extended, ticker, 0));
    // The position counts leftward: the text starts at canvas column -tickerX. From -350, one
    // second gives about -287, which moves the text from column 350 to 287. The waiting time is
    // then used up, so drawing again without an update does not move it.
    const float x = tickerX + kTickerSpeed * tickerElapsed;
    tickerElapsed = 0;
    // Once the text's start has moved further left than its own width it enters again.
    tickerX = width < x ? kTickerStart : x;

    // Drawing into a separate strip cuts the text off at the strip's edges; pixels without text
    // keep alpha 0.
    Canvas strip(kTickerStripWidth, canvas.height);
    strip.clearTransparent();
    drawText(strip, font, extended, ticker, -static_cast<float>(kTickerStripX) - tickerX, kTickerTextY, Align::Left,
             Colour{1, 1, 1, 1}, 0, false);
    // Keeps the copy inside a narrower canvas: at a width of 320 only 295 columns are copied.
    const int columns = std::min(kTickerStripWidth, canvas.width - kTickerStripX);
    for (int row = 0; row < strip.height; ++row) {
        const std::uint8_t* from = &strip.pixels[static_cast<std::size_t>(row) * strip.width * 4];
        std::uint8_t* to = &canvas.pixels[(static_cast<std::size_t>(row) * canvas.width + kTickerStripX) * 4];
        for (int column = 0; column < columns; ++column, from += 4, to += 4) {
            const std::uint8_t alpha = from[3];
            if (alpha == 0) continue;
            const float a = static_cast<float>(alpha) / 255.0f;
            for (int c = 0; c < 3; ++c) {
                // Mixes by alpha and rounds with the added 0.5: text 200 over 100 at alpha 128
                // gives 150.
                to[c] = static_cast<std::uint8_t>(static_cast<float>(from[c]) * a +
                                                  static_cast<float>(to[c]) * (1.0f - a) + 0.5f);
            }
            to[3] = 255;
        }
    }
}

void PauseMenu::drawTop(Canvas& canvas, Resources& resources) const {
    canvas.clear(0, 0, 0);
    drawLayout(canvas, resources, kPauseTopLayout, topScene(), 0, 0, 1);
    drawTicker(canvas, resources);
}

void PauseMenu::drawBottom(Canvas& canvas, Resources& resources) const {
    canvas.clear(0, 0, 0);
    LayoutScene scene = roundMenu.scene();
    // The grid's storyboards play in the ring's list, so both belong in the same scene.
    addItemGridScene(scene, grid);
    drawLayout(canvas, resources, kRoundMenuLayout, scene, 0, 0, 1);
    // Before the first page is entered the prompts are hidden, or their off transition would play
    // as the menu opens.
    const bool visible = currentPage != PausePage::Closed || closing;
    drawBackSelectShortcuts(canvas, resources, shortcutView(setup.texts.backLabel, back, visible),
                            shortcutView(setup.texts.selectLabel, select, visible));
}

}  // namespace vorel::frontend
