#pragma once

#include "frontend/canvas.hpp"
#include "frontend/layout_draw.hpp"
#include "frontend/resources.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vorel::frontend {

// Whole pages and page parts that the front end and the running level both show. Every
// function draws from its arguments alone and keeps nothing between calls; a missing picture,
// font or layout throws the resource layer's error, leaving what was drawn before it.

// ---- shared pages ----

// The save icon turning and pulsing with the "Activity" storyboard of its layout, in the
// square of side `size` at (x, y).
void drawSaveSpinnerAt(Canvas& canvas, Resources& resources, float time, float opacity, float x, float y, float size);
// The front end's place for it on the bottom screen: (128, 180), 64 pixels.
void drawSaveSpinner(Canvas& canvas, Resources& resources, float time, float opacity);
// The five title layers of a language suffix; brightness scales the colour channels.
void drawTitleTop(Canvas& canvas, Resources& resources, const std::string& suffix, float brightness);
// The 320x240 two-part dialog background.
void drawDialogBackground(Canvas& canvas, Resources& resources, float opacity);
void drawLoadingTop(Canvas& canvas, Resources& resources);
// The bottom page while a scene change loads, with one localised line.
void drawSceneChangeBottom(Canvas& canvas, Resources& resources, const std::string& text);
void drawMissionCard(Canvas& canvas, Resources& resources, const std::string& text);
// Blends the whole canvas toward black; 0 or less leaves it, 1 or more makes it black.
void drawBlackVeil(Canvas& canvas, float strength);

// ---- subtitle and warning boxes ----

// The subtitle panel of the lines once wrapped to 280 pixels; all zero for no lines.
IntRect subtitleBoxRect(Resources& resources, const std::vector<std::string>& lines);
// The panel rule for a number of wrapped lines.
IntRect subtitleBoxFor(std::size_t lineCount);
// The panel and its wrapped lines moved by (x, y); nothing for no lines.
void drawSubtitleBox(Canvas& canvas, Resources& resources, const std::vector<std::string>& lines, int x, int y);
// The dialog background, then the subtitle box in its place (the background also for no lines).
void drawSubtitleBubble(Canvas& canvas, Resources& resources, const std::vector<std::string>& lines);
// The warning dialog of the 400x240 top screen; the B icon only with a B label.
void drawWarningDialog(Canvas& canvas, Resources& resources, const std::string& text, const std::string& aLabel,
                       const std::string& bLabel);

// ---- alert page and shortcuts ----

// One answer option: its caption and its icon, 0 the A button, anything else the B button.
struct PageButton {
    std::string label;
    std::uint32_t icon = 0;
};

struct AlertPage {
    std::string header;  // empty: a page without a header
    std::string text;
    std::vector<PageButton> options;  // the first two are shown
    float time = 0;                   // seconds into the transition
    bool second = false;              // plays "TransitionOn2" instead of "TransitionOn"
};

// One shortcut button of the bottom screen.
struct ShortcutView {
    std::string label;
    std::string storyboard;  // played inside the button's nested layout
    float time = 0;
    bool visible = true;
};

inline constexpr const char* kAlertLayout = "sprites/blend/savegameflow/page_alerttext.bxaml";
inline constexpr const char* kShortcutsLayout = "sprites/blend/ui_frontend/shortcuts.bxaml";
inline constexpr const char* kSlotLayout = "sprites/blend/savegameflow/page_selectslot.bxaml";
// Where the shortcuts layout lies on the bottom screen.
inline constexpr float kShortcutsX = -80;
inline constexpr float kShortcutsY = -16;

void drawAlertPage(Canvas& canvas, Resources& resources, const AlertPage& page);
LayoutScene backSelectShortcutsScene(const ShortcutView& back, const ShortcutView& select);
void drawBackSelectShortcuts(Canvas& canvas, Resources& resources, const ShortcutView& back,
                             const ShortcutView& select);
// The select button and, with a label, the extra button.
void drawSelectShortcut(Canvas& canvas, Resources& resources, const std::string& selectLabel,
                        const std::string& extraLabel);

// ---- slot and loading pages ----

// One row of the slot page.
struct SlotRow {
    std::int32_t number = 0;  // counted from 1
    std::string label;        // shown for a slot without data
    bool inUse = false;
    std::string playTime;
    std::string percent;
    std::string location;
};

// chosenTime is below 0 while no slot is chosen, then the seconds since the choice.
void drawSlotPage(Canvas& canvas, Resources& resources, const std::string& info, const std::string& selectLabel,
                  const std::string& extraLabel, const std::vector<SlotRow>& rows, unsigned selected,
                  float transitionTime, float highlightTime, float chosenTime);

// One word of the loading text; "<EAST>" is the A button icon.
struct RichWord {
    std::string text;
    bool icon = false;
    int width = 0;
};

// The loading page: its text wrapped at 270 pixels and centred, "<EAST>" drawn as the A icon.
void drawLoadingBottom(Canvas& canvas, Resources& resources, const std::string& text);

}  // namespace vorel::frontend
