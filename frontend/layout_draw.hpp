#pragma once

#include "frontend/bitmap_text.hpp"
#include "frontend/canvas.hpp"
#include "frontend/resources.hpp"
#include "frontend/storyboard.hpp"

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorel::frontend {

// A text slot's spacing that stands for the scene's letterSpacing.
inline constexpr int kSceneLetterSpacing = 0x100000;

// The text drawn on one layout element. A slot with only its text and alignment set draws in
// the element's own colour with the scene's letter spacing.
struct TextSlot {
    std::string text;  // UTF-8; "\n" starts a new line
    Align align = Align::Left;
    bool wrap = false;   // wrap to the element's width minus 4 pixels
    int lineHeight = 0;  // 0 or less: the font height
    int spacing = kSceneLetterSpacing;
    int offsetY = 0;
    int offsetX = 0;
    bool hasColour = false;
    std::array<float, 3> colour{1.0f, 1.0f, 1.0f};
};

// What one draw of a layout shows. Maps read per element are looked up first under
// holder + "/" + name inside the nested layout of the element named holder, then under the
// element's own name; the child* maps and `layouts` use the own name only.
struct LayoutScene {
    std::map<std::string, TextSlot> texts;
    std::set<std::string> hidden;                 // either key hides the element and its subtree
    std::map<std::string, std::string> pictures;  // archive path shown by an image element instead
    std::map<std::string, std::string> childStoryboards;
    std::map<std::string, float> childTimes;  // default: `time`
    std::map<std::string, std::vector<PlayingStoryboard>> childPlaying;
    std::string storyboard;  // empty: none
    float time = 0.0f;
    std::vector<PlayingStoryboard> playing;      // applied after `storyboard`, in order
    std::map<std::string, std::string> layouts;  // gives any element this nested layout
    std::map<std::string, std::array<float, 2>> positions;
    std::map<std::string, float> opacities;  // wins over the element's and any storyboard's
    float opacity = 1.0f;
    std::map<std::string, std::array<float, 2>> scales;
    int letterSpacing = 0;
    bool transformsReplace = false;  // storyboard scale and rotation replace the static ones; rotation drawn
    bool scaleText = false;          // text scales with the element's box
};

// Draws the layout at `layoutPath` with its root's origin at (x, y), scaled by `scale`:
// depth first, each element (picture or nested layout, then text) under its children. A
// missing layout, picture or font throws and leaves what was drawn so far; so does a nested
// layout that would draw itself again without end ("layout nests itself: <path>").
void drawLayout(Canvas& canvas, Resources& resources, const std::string& layoutPath, const LayoutScene& scene, float x,
                float y, float scale);

}  // namespace vorel::frontend
