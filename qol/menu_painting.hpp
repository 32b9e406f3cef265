#pragma once

// Draws one frame of the settings menu into a UI draw list from the screen, its layout and
// the chrome, and lays out the modal dialog for both painting and its mouse handling.

#include "qol/menu_layout.hpp"
#include "qol/menu_screen.hpp"
#include "render/ui_batch.hpp"

#include <string>
#include <vector>

namespace qol::ui {

struct DialogLayout {
    Rect box;
    Rect title;
    std::vector<std::string> lines;
    std::vector<Rect> lineRects;
    Rect note;
    std::vector<Rect> buttons;
};

// The footer hint of each input device; the items are separated by two spaces.
std::string defaultHintText(InputDevice device);

// The chrome's text metrics, or the UI font's when the chrome holds none.
Measure measureOf(const MenuChrome& chrome);
LineHeight lineHeightOf(const MenuChrome& chrome);

// Both functions must be callable.
DialogLayout computeDialogLayout(const MenuDialog& dialog, const Scale& scale, const Measure& measure,
                                 const LineHeight& lineHeight);
// The first button whose box holds the point, else -1.
int hitDialogButton(const DialogLayout& layout, int x, int y);

void paintMenu(vorel::render::UiDrawList& list, const Screen& screen, const UiLayout& layout, const MenuChrome& chrome);

}  // namespace qol::ui
