/*
 * Computes the touch areas of the alert, slot and language pages. Boxes are looked up by element
 * name in the page layouts and shifted to where the page is drawn, while the language rows are
 * plain arithmetic. A name that a layout lacks throws instead of yielding an empty area.
 */
#include "frontend/page_targets.hpp"

#include "frontend/layout_geometry.hpp"

#include <optional>
#include <stdexcept>
#include <string>

namespace vorel::frontend {

namespace {

// Being noreturn, it lets callers dereference the optional right after their check.
[[noreturn]] void noElement(const std::string& layout, const std::string& element) {
    throw std::runtime_error("front end page targets: " + layout + " has no element " + element);
}

TargetBox boxOf(Resources& resources, const std::string& layout, const std::string& element, float dx, float dy) {
    const std::optional<LayoutBox> box = layoutElementBox(resources, layout, element);
    if (!box) noElement(layout, element);
    return {(*box)[0] + dx, (*box)[1] + dy, (*box)[2], (*box)[3]};
}

ButtonTarget button(const TargetBox& box, std::uint32_t bits) { return {box.x, box.y, box.width, box.height, bits}; }

ButtonTarget shortcutButton(Resources& resources, const std::string& name, std::uint32_t bits) {
    return button(boxOf(resources, kShortcutsLayout, name + "/Button", kShortcutsX, kShortcutsY), bits);
}

}  // namespace

PageTargets alertPageTargets(Resources& resources, const AlertPage& page) {
    PageTargets targets;
    for (std::size_t k = 0; k < 2 && k < page.options.size(); ++k) {
        const TargetBox box = boxOf(resources, kAlertLayout, k == 0 ? "ButtonIcon1" : "ButtonIcon2", 0, 0);
        // drawAlertPage picks the A or B picture by the same test on icon, so the two have to
        // change together or a button would send the other one's input.
        targets.buttons.push_back(button(box, page.options[k].icon != 0 ? 0x2u : 0x1u));
    }
    return targets;
}

PageTargets slotPageTargets(Resources& resources, unsigned long long rows, bool extra, float time) {
    PageTargets targets;
    targets.buttons.push_back(shortcutButton(resources, "SelectButton_3DS", 0x1));
    if (extra) targets.buttons.push_back(shortcutButton(resources, "ExtraButton_3DS", 0x800));
    const assets::UiLayout& layout = resources.layout(kSlotLayout);
    for (unsigned long long k = 0; k < 2 && k < rows; ++k) {
        const std::string child = "ListItem" + std::to_string(k + 1);
        const std::optional<LayoutBox> sliding = layoutChildBox(layout, {{"TransitionOn", time}}, child);
        const std::optional<LayoutBox> resting = layoutChildBox(layout, {}, child);
        if (!sliding || !resting) noElement(kSlotLayout, child);
        // The nested button is measured at rest and then moved by its parent's horizontal slide: a
        // parent resting at 20 and now at 120 adds 100. Vertical movement is not followed.
        targets.items.push_back(boxOf(resources, kSlotLayout, child + "/Button", (*sliding)[0] - (*resting)[0], 0));
    }
    return targets;
}

PageTargets languageListTargets(Resources& resources, unsigned long long count) {
    PageTargets targets;
    targets.buttons.push_back(shortcutButton(resources, "SelectButton_3DS", 0x1));
    for (unsigned long long i = 0; i < count; ++i) {
        // Row 0 covers y 8 to 32 and row 1 covers 32 to 56, so the bands meet without a gap.
        targets.items.push_back({0, 24.0f * static_cast<float>(i) + 20 - 12, 320, 24});
    }
    return targets;
}

}  // namespace vorel::frontend
