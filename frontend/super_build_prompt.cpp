#include "frontend/super_build_prompt.hpp"

#include "frontend/layout_geometry.hpp"

#include <algorithm>

namespace vorel::frontend {
namespace {

constexpr const char* kLayout = "sprites/blend/breakandbuildmenu/breakandbuildmenu.bxaml";
constexpr float kGrey = 130.0f / 255.0f;

// A closing storyboard's length: a repeat count below 1 counts as 1.
float closingLength(const assets::UiLayout& layout) {
    float length = 0.0f;
    for (const assets::UiStoryboard& storyboard : layout.storyboards) {
        if (storyboard.name != "TransitionOff") continue;
        for (const assets::UiTrack& track : storyboard.tracks) {
            length = std::max(length, static_cast<float>(std::max<int>(1, track.repeat)) * track.duration);
        }
    }
    return length;
}

// Depth first from the element itself; the first of that name.
const assets::UiElement* findElement(const assets::UiElement& element, const std::string& name) {
    if (element.name == name) return &element;
    for (const assets::UiElement& child : element.children) {
        if (const assets::UiElement* found = findElement(child, name)) return found;
    }
    return nullptr;
}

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
    return closingLength(resources.layout(kLayout)) > view.time;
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
    scene.hidden = {"brickPlaceholder1", "brickPlaceholder2"};
    if (!view.canBuy) scene.hidden.insert("buyButton");

    const assets::UiLayout& layout = resources.layout(kLayout);
    const assets::UiElement* prompts = findElement(layout.root, "prompts");
    const assets::UiElement* buy = findElement(layout.root, "buyButton");
    if (prompts != nullptr && buy != nullptr) {
        const float w = static_cast<float>(
            textWidth(resources.font("frontendfont"), resources.extendedCharacters(), view.prompt, scene.letterSpacing));
        scene.positions["buyButton"] = {prompts->x + prompts->width / 2 - buy->width / 2 - w / 2 - 20, buy->y};
    }
    return scene;
}

void drawSuperBuildPrompt(Canvas& canvas, Resources& resources, const SuperBuildPromptView& view) {
    if (!superBuildPromptVisible(resources, view)) return;
    drawLayout(canvas, resources, kLayout, superBuildPromptScene(resources, view), 0.0f, 0.0f, 1.0f);
}

}  // namespace vorel::frontend
