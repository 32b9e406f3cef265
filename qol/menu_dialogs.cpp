// The dialog side of the settings menu's controller: which dialog shows, how keys, pointer
// moves and clicks answer it, and the chrome painting needs.

#include "qol/menu_controller.hpp"
#include "qol/menu_painting.hpp"

namespace qol::ui {

// The order of the tests is the order of precedence: a question hides the keep-settings countdown,
// which hides a swap, which hides the capture prompt. Questions and swaps show selectedButton_ as
// their focus, while the countdown brings a focus of its own.
std::optional<MenuDialog> UiMenu::dialog() const {
    if (!nav_) return std::nullopt;
    if (question_) return MenuDialog{*question_, "", {resetYesText, resetNoText}, selectedButton_, ""};
    if (keepSettings_) {
        if (const auto keep = keepSettings_->dialog()) return MenuDialog{keep->title, "", keep->buttons, keep->focus, keep->text};
    }
    if (controls_) {
        if (const auto swap = swapDialog(controls_->tab()))
            return MenuDialog{swap->title, swap->text, swap->buttons, selectedButton_, ""};
        if (controls_->tab().listening && controlsPage_)
            return MenuDialog{ControlsPage::promptText(), message_, {}, 0, ""};
    }
    return std::nullopt;
}

MenuChrome UiMenu::chrome() const {
    MenuChrome c;
    c.help = helpText();
    c.device = device_;
    c.measure = measure_;
    c.lineHeight = lineHeight_;
    c.dialog = dialog();
    const MenuPageEntry* entry = page();
    // The list is filled only while a dropdown is open. The highlight follows the navigation,
    // whereas current is the value the page reports as selected, so the two differ while the user
    // browses.
    if (nav_ && entry && nav_->screen().dropdownRow >= 0) {
        const int row = nav_->screen().dropdownRow;
        c.options = entry->items(row);
        c.highlight = nav_->dropdownSelected();
        c.current = entry->dropdown(row).selected;
    }
    return c;
}

// Returns true when the event is used up here. The keep-settings countdown and the capture prompt
// are not handled and give false.
bool UiMenu::handleDialogKeys(const Event& event, MenuEffects& effects, double now) {
    const bool swap = modal() == Modal::Swap;
    if (!swap && !question_) return false;
    if (event.kind == EventKind::MouseMove) {
        if (const auto d = dialog()) {
            const DialogLayout layout = computeDialogLayout(*d, nav_->layout().scale, measure_, lineHeight_);
            const int b = hitDialogButton(layout, event.x, event.y);
            // A pointer between or outside the buttons leaves the last selection standing.
            if (b >= 0) selectedButton_ = b;
        }
        return true;
    }
    if (event.kind != EventKind::Key) return false;
    switch (commandOf(event.key)) {
    case Command::Left: selectedButton_ = 0; return true;
    case Command::Right: selectedButton_ = 1; return true;
    case Command::Select:
        // Button 0 is the accepting answer in both dialogs: swap for a conflict, yes for a
        // question.
        if (swap) resolveSwap(selectedButton_ == 0, effects);
        else if (selectedButton_ == 0) confirmDialog(effects, now);
        else cancelDialog(effects);
        return true;
    default: return false;
    }
}

void UiMenu::clickDialog(const Action& action, MenuEffects& effects, double now) {
    const auto d = dialog();
    if (!d) return;
    // The boxes are computed from the same inputs as in handleDialogKeys, so the button that
    // lights up is the button that is clicked.
    const DialogLayout layout = computeDialogLayout(*d, nav_->layout().scale, measure_, lineHeight_);
    const int b = hitDialogButton(layout, action.x, action.y);
    if (b < 0) return;
    if (modal() == Modal::Swap) resolveSwap(b == 0, effects);
    else if (question_) {
        if (b == 0) confirmDialog(effects, now);
        else cancelDialog(effects);
    } else if (keepWaiting()) {
        keepSettings_->choose(b == 0 ? KeepButton::Keep : KeepButton::Revert);
    }
}

void UiMenu::confirmDialog(MenuEffects& effects, double now) {
    if (question_) {
        // The question is cleared before the page's reset outcome is applied, so whatever that
        // triggers sees no open question.
        question_.reset();
        if (questionQuits_) {
            questionQuits_ = false;
            effects.quit = true;
            return;
        }
        if (const MenuPageEntry* entry = page()) applyOutcome(entry->reset(), effects, now);
    } else if (keepWaiting()) {
        keepSettings_->confirm();
    }
}

void UiMenu::cancelDialog(MenuEffects& effects) {
    if (question_) {
        question_.reset();
        // Without this, the next question's yes would quit instead of resetting the page.
        questionQuits_ = false;
        if (const MenuPageEntry* entry = page()) {
            Action cancel;
            cancel.kind = ActionKind::Cancel;
            entry->handle(cancel);
        }
    } else if (keepWaiting()) {
        keepSettings_->cancel();
    } else if (modal() == Modal::Swap) {
        resolveSwap(false, effects);
    }
}

void UiMenu::resolveSwap(bool swap, MenuEffects& effects) {
    if (!controlsPage_) return;
    // The controls are marked for committing only when the answer changed them.
    if (controlsPage_->resolveSwap(swap).kind == ControlsOutcomeKind::Changed) effects.controls = true;
}

}  // namespace qol::ui
