/*
 * Ties the settings menu together: open builds one entry per available page, handle passes each
 * event to the dialogs or to UiNav, and the resulting actions go to the selected page. A page
 * answers with a MenuOutcome, which applyOutcome turns into MenuEffects that tell the caller what
 * changed. After each event refresh rereads the rows and picks the modal. Effects raised by a
 * keep-settings revert collect in pending_ and leave with the next handle or tick.
 */
#include "qol/menu_controller.hpp"

#include "qol/menu_painting.hpp"

#include <stdexcept>

namespace qol::ui {

Proportions menuProportions() { return Proportions{1.3, 0.9, 0.45, 0.5, 0.6, 0.12, 0.5, 0.004, 0.003, 0.12}; }

MenuSetup menuSetupFor(MenuStores& stores, std::vector<std::string> languageNames) {
    MenuSetup setup;
    // The setup borrows raw pointers, and the menu keeps using them after open, so the stores must
    // outlive it.
    setup.settings = &stores.settings;
    setup.options = stores.game.get();
    setup.languageNames = std::move(languageNames);
    setup.startLanguage = stores.startLanguage();
    setup.controls = stores.controls.get();
    setup.quitOnly = stores.ports.quitWithoutGame;
    // Without a settings path there is no display block, so open builds neither the Display page
    // nor the keep-settings countdown.
    if (!stores.ports.settingsPath.empty()) setup.display = MenuDisplay{stores.ports.modes, stores.ports.desktop};
    return setup;
}

UiMenu::UiMenu(Measure measure, LineHeight lineHeight) : measure_(std::move(measure)), lineHeight_(std::move(lineHeight)) {
    if (!measure_ || !lineHeight_) throw std::invalid_argument("the settings menu needs a text measure and a line height");
}

namespace {

MenuOutcome fromQol(const QolOutcome& answer) {
    MenuOutcome out;
    if (answer.status == QolStatus::Changed) out.changed = true;
    if (answer.status == QolStatus::Question) out.question = answer.text;
    return out;
}

MenuOutcome fromControls(const ControlsOutcome& answer) {
    MenuOutcome out;
    if (answer.kind == ControlsOutcomeKind::Changed) out.changed = true;
    if (answer.kind == ControlsOutcomeKind::Question) out.question = answer.text;
    if (answer.kind == ControlsOutcomeKind::Notice) out.message = answer.text;
    // A sensitivity change counts towards the settings, not the controls: it leaves changed false,
    // so applyOutcome marks settings alone.
    out.settings = answer.settings || answer.kind == ControlsOutcomeKind::SensitivityChanged;
    return out;
}

std::vector<std::string> noItems(int) { return {}; }

}  // namespace

void UiMenu::open(const MenuSetup& setup) {
    // Checked before anything is cleared, so this failure leaves an open menu as it was.
    if (!setup.settings) throw std::invalid_argument("the settings menu needs the settings store");
    // The entries hold lambdas with references into the page optionals, so they go before the
    // pages do.
    pages_.clear();
    gamePage_.reset();
    displayPage_.reset();
    controlsPage_.reset();
    qolPage_.reset();
    keepSettings_.reset();
    question_.reset();
    questionQuits_ = false;
    message_.clear();
    pending_ = {};
    options_ = setup.options;
    controls_ = setup.controls;
    Settings& settings = *setup.settings;

    // Options win over quitOnly; with neither, there is no Game tab.
    if (setup.options) gamePage_.emplace(*setup.options, setup.languageNames, setup.startLanguage);
    else if (setup.quitOnly) gamePage_.emplace();
    if (setup.display) {
        displayPage_.emplace(settings, setup.display->modes, setup.display->desktop);
        // By the time this runs, KeepSettings has restored the values, so the arguments are not
        // needed; it only leaves flags for takePending. It captures this, so the menu object must
        // stay in place.
        keepSettings_.emplace(settings, setup.display->desktop, [this](const Resolution&, WindowMode) {
            pending_.settings = true;
            pending_.window = true;
        });
    }
    if (setup.controls) {
        controlsPage_.emplace(*setup.controls, &settings);
        // The pad state may have arrived before this page existed.
        controlsPage_->setPadConnected(padConnected_);
    }
    qolPage_.emplace(settings);

    if (gamePage_) {
        GamePage& p = *gamePage_;
        pages_.push_back({"Game", MenuStore::Game, [&p] { return p.rows(); }, [&p](int r) { return p.dropdown(r); }, noItems,
                          [&p](int r) { return p.help(r); }, {}, {}, [&p](const Action& a) { return p.handle(a); },
                          [&p] { return p.reset(); }});
    }
    if (displayPage_) {
        DisplayPage& p = *displayPage_;
        pages_.push_back({"Display", MenuStore::Display, [&p] { return p.rows(); }, [&p](int r) { return p.dropdown(r); },
                          [&p](int r) { return p.dropdownItems(r); }, [&p](int r) { return p.help(r); }, {}, {},
                          [&p](const Action& a) { return p.handle(a); }, [&p] { return p.reset(); }});
    }
    if (controlsPage_) {
        ControlsPage& p = *controlsPage_;
        pages_.push_back({"Controls", MenuStore::Controls, [&p] { return p.rows(); }, [&p](int r) { return p.dropdown(r); },
                          noItems, [&p](int r) { return p.help(r); }, [&p] { return p.setHint(); }, p.columnTitles(),
                          [&p](const Action& a) { return fromControls(p.handle(a)); },
                          [&p] { return fromControls(p.reset()); }});
    }
    {
        QolPage& p = *qolPage_;
        pages_.push_back({"Quality of life", MenuStore::Qol, [&p] { return p.rows(); }, [&p](int r) { return p.dropdown(r); },
                          noItems, [&p](int r) { return p.help(r); }, {}, {},
                          [&p](const Action& a) { return fromQol(p.handle(a)); }, [&p] { return fromQol(p.reset()); }});
    }

    nav_ = std::make_unique<UiNav>(measure_, menuProportions());
    nav_->setWindow(width_, height_);
    nav_->setTabs(tabTitles());
    // The old index means the same page only while the list of tabs is the same; with Display
    // gone, index 1 would be another page.
    if (tabTitles() == lastTabs_) nav_->selectTab(lastTab_);
    // Looks the page up on each call, so it follows the selected tab.
    nav_->setDropdownInfo([this](int row) {
        const MenuPageEntry* entry = page();
        return entry ? entry->dropdown(row) : DropdownInfo{};
    });
    isOpen_ = true;
    showPage();
}

const MenuPageEntry* UiMenu::page() const {
    if (!nav_) return nullptr;
    const int tab = nav_->screen().selectedTab;
    if (tab < 0 || tab >= static_cast<int>(pages_.size())) return nullptr;
    return &pages_[static_cast<std::size_t>(tab)];
}

const Screen& UiMenu::screen() const {
    if (!nav_) throw std::logic_error("the settings menu was never opened");
    return nav_->screen();
}

Modal UiMenu::modal() const { return nav_ ? nav_->modal() : Modal::None; }

std::vector<std::string> UiMenu::tabTitles() const {
    std::vector<std::string> titles;
    for (const MenuPageEntry& entry : pages_) titles.push_back(entry.title);
    return titles;
}

std::string UiMenu::helpText() const {
    const MenuPageEntry* entry = page();
    if (!entry) return "";
    const Screen& s = nav_->screen();
    // A focused row shows its own help; otherwise the page's hint shows, which only Controls
    // supplies.
    if (!s.tabsFocused && s.focusedRow >= 0) return entry->help(s.focusedRow);
    return entry->tabHelp ? entry->tabHelp() : "";
}

void UiMenu::setWindow(int width, int height) {
    // Kept for the next open too, which makes a new UiNav.
    width_ = width;
    height_ = height;
    if (nav_) nav_->setWindow(width, height);
}

void UiMenu::setPadConnected(bool connected) {
    padConnected_ = connected;
    if (controlsPage_) controlsPage_->setPadConnected(connected);
}

void UiMenu::track(const Event& event) {
    if (event.kind == EventKind::Key) {
        const auto k = static_cast<int>(event.key);
        // Pad keys are found by range, so Key must keep them together from PadUp to PadRB, with no
        // keyboard key between.
        device_ = k >= static_cast<int>(Key::PadUp) && k <= static_cast<int>(Key::PadRB) ? InputDevice::Pad : InputDevice::Keyboard;
    } else if (event.kind == EventKind::Input) {
        device_ = event.source == InputSource::Pad     ? InputDevice::Pad
                  : event.source == InputSource::Mouse ? InputDevice::Mouse
                                                       : InputDevice::Keyboard;
    } else {
        device_ = InputDevice::Mouse;
    }
}

void UiMenu::showPage() {
    const MenuPageEntry* entry = page();
    if (!entry) return;
    nav_->setColumnTitles(entry->columns);
    nav_->setRows(entry->rows());
}

void UiMenu::refresh() {
    if (const MenuPageEntry* entry = page()) nav_->updateRows(entry->rows());
    syncModal();
}

void UiMenu::syncModal() {
    if (!nav_) return;
    // The first match wins: a page's question, the keep countdown, a swap, then listening for an
    // input. A question thus hides a running countdown while it stands. message_ survives only
    // under the swap and capture dialogs.
    Modal wanted = Modal::None;
    if (question_) {
        wanted = Modal::Question;
        message_.clear();
    } else if (keepWaiting()) {
        selectedButton_ = 1;
        wanted = Modal::Question;
        message_.clear();
    } else if (controls_ && swapDialog(controls_->tab())) {
        wanted = Modal::Swap;
    } else if (controls_ && controls_->tab().listening) {
        selectedButton_ = 1;
        wanted = Modal::Capture;
    } else {
        selectedButton_ = 1;
        message_.clear();
    }
    // This runs after each event, so the modal is set just when it differs.
    if (nav_->modal() != wanted) nav_->setModal(wanted);
}

MenuEffects UiMenu::handle(const Event& event, double now) {
    MenuEffects effects;
    if (!isOpen_) return effects;
    track(event);
    if (!handleDialogKeys(event, effects, now)) {
        for (const Action& action : nav_->handle(event)) {
            apply(action, effects, now);
            // An action such as Back can close the menu mid-batch; the remaining actions are
            // dropped.
            if (!isOpen_) break;
        }
    }
    if (isOpen_) refresh();
    // Taken even when the menu has just closed, so a revert's flags go out with this event.
    effects.merge(takePending());
    return effects;
}

void UiMenu::apply(const Action& action, MenuEffects& effects, double now) {
    const MenuPageEntry* entry = page();
    switch (action.kind) {
    case ActionKind::Click:
        // While an input is being captured, a click goes to the page like the actions below;
        // otherwise it is handled as a dialog click.
        if (modal() != Modal::Capture) {
            clickDialog(action, effects, now);
            return;
        }
        [[fallthrough]];
    case ActionKind::Change:
    case ActionKind::Activate:
    case ActionKind::DropdownChosen:
    case ActionKind::CancelCapture:
    case ActionKind::Input:
    case ActionKind::ClearInput:
        if (entry) applyOutcome(entry->handle(action), effects, now);
        return;
    case ActionKind::Tab:
        // An open question belongs to the page being left.
        question_.reset();
        questionQuits_ = false;
        showPage();
        return;
    case ActionKind::Back: close(effects); return;
    case ActionKind::Cancel: cancelDialog(effects); return;
    case ActionKind::Confirm: confirmDialog(effects, now); return;
    default: return;
    }
}

void UiMenu::applyOutcome(const MenuOutcome& outcome, MenuEffects& effects, double now) {
    const MenuPageEntry* entry = page();
    // changed says only that something moved; the entry's store decides which effect it becomes.
    // Display marks both settings and window.
    if (outcome.changed && entry) {
        switch (entry->store) {
        case MenuStore::Game: effects.applied = true; break;
        case MenuStore::Display: effects.settings = effects.window = true; break;
        case MenuStore::Controls: effects.controls = true; break;
        case MenuStore::Qol: effects.settings = true; break;
        }
    }
    if (outcome.settings) effects.settings = true;
    // An outcome without a question leaves an earlier one standing, but message_ below is replaced
    // each time.
    if (outcome.question) {
        question_ = outcome.question;
        questionQuits_ = outcome.quits;
    }
    if (outcome.keep && keepSettings_) keepSettings_->begin(outcome.before, outcome.after, now);
    message_ = outcome.message;
}

void UiMenu::close(MenuEffects& effects) {
    isOpen_ = false;
    // Remembered for the next open, which goes back to this tab if the titles match.
    lastTabs_ = tabTitles();
    lastTab_ = nav_ ? nav_->screen().selectedTab : 0;
    effects.left = true;
    // Reports a language only when it differs from the game's: going from 3 to 4 and back to 3
    // reports none.
    if (gamePage_ && gamePage_->hasOptions() && options_ && gamePage_->language() != options_->language())
        effects.language = gamePage_->language();
}

MenuEffects UiMenu::tick(double now) {
    if (isOpen_ && keepWaiting()) {
        keepSettings_->tick(now);
        refresh();
    }
    return takePending();
}

MenuEffects UiMenu::takePending() {
    // Copied and then cleared, so each flag goes out once.
    MenuEffects out = pending_;
    pending_ = {};
    return out;
}

void UiMenu::paint(vorel::render::UiDrawList& list) const {
    if (!isOpen_ || !nav_) return;
    paintMenu(list, nav_->screen(), nav_->layout(), chrome());
}

}  // namespace qol::ui
