/*
 * Fills one layout with the texts, picture and button position of the current offer and decides
 * whether it shows at all. Drawing asks for visibility first and builds the scene only when
 * needed. The open flag picks the storyboard, and the time is both the position in it and the test
 * for the end of closing, so it must restart when the flag changes.
 */
#include "frontend/super_build_prompt.hpp"

#include "frontend/layout_geometry.hpp"

#include <algorithm>

namespace vorel::frontend {
namespace {

constexpr const char* kLayout = "sprites/blend/breakandbuildmenu/breakandbuildmenu.bxaml";
constexpr float kGrey = 130.0f / 255.0f;

TextSlot whiteSlot(const std::string& text) {
    TextSlot slot;
    slot.text = text;
    slot.align = Align::Centre;
    slot.hasColour = true;
    slot.colour = {1.0f, 1.0f, 1.0f};
    return slot;
}

}  // namespace

bool superBuildPromptVisible(Resources& resources, const SuperBuildPromptView& view) {
    if (view.open) return true;
    // The comparison is strict: a closing of 0.5 seconds is gone at exactly 0.5.
    return longestTrackPlayedAtLeastOnce(resources.layout(kLayout), "TransitionOff") > view.time;
}

LayoutScene superBuildPromptScene(Resources& resources, const SuperBuildPromptView& view) {
    LayoutScene scene;
    scene.storyboard = view.open ? "TransitionOn" : "TransitionOff";
    scene.time = view.time;
    scene.texts["objectName"] = whiteSlot(view.name);
    scene.texts["objectCost"] = whiteSlot(view.cost);
    TextSlot prompt = whiteSlot(view.prompt);
    if (!view.canBuy) prompt.colour = {kGrey, kGrey, kGrey};
    scene.texts["prompts"] = prompt;
    if (!view.picture.empty()) scene.pictures["objectImage"] = layoutTexturePath(kLayout, "images/" + view.picture);
    // This assignment replaces the whole set, so it must come before the insert below.
    scene.hidden = {"brickPlaceholder1", "brickPlaceholder2"};
    if (!view.canBuy) scene.hidden.insert("buyButton");

    const assets::UiLayout& layout = resources.layout(kLayout);
    const assets::UiElement* prompts = findLayoutElement(layout.root, "prompts");
    const assets::UiElement* buy = findLayoutElement(layout.root, "buyButton");
    // Without both elements the button gets no position override.
    if (prompts != nullptr && buy != nullptr) {
        const float w = static_cast<float>(
            textWidth(resources.font("frontendfont"), resources.extendedCharacters(), view.prompt, scene.letterSpacing));
        // Puts the button's centre 20 units left of the centred prompt text, whatever the text's
        // width. With prompts at x 100 and 200 wide, a 16 wide button and 60 wide text, x is 100 +
        // 100 - 8 - 30 - 20 = 142.
        scene.positions["buyButton"] = {prompts->x + prompts->width / 2 - buy->width / 2 - w / 2 - 20, buy->y};
    }
    return scene;
}

void drawSuperBuildPrompt(Canvas& canvas, Resources& resources, const SuperBuildPromptView& view) {
    if (!superBuildPromptVisible(resources, view)) return;
    drawLayout(canvas, resources, kLayout, superBuildPromptScene(resources, view), 0.0f, 0.0f, 1.0f);
}

}  // namespace vorel::frontend
