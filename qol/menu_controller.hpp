#pragma once

// The settings menu's controller: it owns the navigation model, the four pages and the
// keep-settings countdown, routes each event (dialog keys first, then the navigation model)
// to the shown page or to its dialogs, keeps the modal state in step with the pages and
// collects what changed in MenuEffects for the menu window to commit.

#include "qol/controls_page.hpp"
#include "qol/display_page.hpp"
#include "qol/game_page.hpp"
#include "qol/keep_settings.hpp"
#include "qol/menu_navigation.hpp"
#include "qol/menu_screen.hpp"
#include "qol/menu_stores.hpp"
#include "qol/qol_page.hpp"
#include "render/ui_batch.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qol::ui {

enum class MenuStore : std::int32_t { Game = 0, Display = 1, Controls = 2, Qol = 3 };

// The button texts of a page's yes/no question.
inline constexpr const char* resetYesText = "Yes";
inline constexpr const char* resetNoText = "No";

// The proportions the menu lays itself out with.
Proportions menuProportions();

struct MenuPageEntry {
    std::string title;
    MenuStore store = MenuStore::Game;
    std::function<std::vector<RowSpec>()> rows;
    std::function<DropdownInfo(int)> dropdown;
    std::function<std::vector<std::string>(int)> items;
    std::function<std::string(int)> help;
    std::function<std::string()> tabHelp;  // may be empty
    std::vector<std::string> columns;
    std::function<MenuOutcome(const Action&)> handle;
    std::function<MenuOutcome()> reset;
};

struct MenuDisplay {
    std::vector<Resolution> modes;
    Resolution desktop;
};

struct MenuSetup {
    Settings* settings = nullptr;
    GameOptions* options = nullptr;
    std::vector<std::string> languageNames;
    int startLanguage = 1;
    ControlsPort* controls = nullptr;
    std::optional<MenuDisplay> display;
    bool quitOnly = false;
};

MenuSetup menuSetupFor(MenuStores& stores, std::vector<std::string> languageNames);

class UiMenu {
public:
    // Throws std::invalid_argument when either function is empty.
    UiMenu(Measure measure, LineHeight lineHeight);
    // The tab entries refer to the pages inside this object.
    UiMenu(const UiMenu&) = delete;
    UiMenu& operator=(const UiMenu&) = delete;

    // Throws std::invalid_argument without settings; page failures reach the caller.
    void open(const MenuSetup& setup);
    MenuEffects handle(const Event& event, double now);
    MenuEffects tick(double now);
    MenuEffects takePending();

    void close(MenuEffects& effects);
    void apply(const Action& action, MenuEffects& effects, double now);
    void applyOutcome(const MenuOutcome& outcome, MenuEffects& effects, double now);
    void showPage();
    void refresh();
    void syncModal();

    void setWindow(int width, int height);
    void setPadConnected(bool connected);
    void track(const Event& event);

    const MenuPageEntry* page() const;
    // Throws std::logic_error before the first open.
    const Screen& screen() const;
    Modal modal() const;
    std::vector<std::string> tabTitles() const;
    std::string helpText() const;

    std::optional<MenuDialog> dialog() const;
    MenuChrome chrome() const;
    bool handleDialogKeys(const Event& event, MenuEffects& effects, double now);
    void clickDialog(const Action& action, MenuEffects& effects, double now);
    void confirmDialog(MenuEffects& effects, double now);
    void cancelDialog(MenuEffects& effects);
    void resolveSwap(bool swap, MenuEffects& effects);

    void paint(vorel::render::UiDrawList& list) const;

    bool isOpen() const { return isOpen_; }
    InputDevice device() const { return device_; }
    int selectedButton() const { return selectedButton_; }
    const std::optional<std::string>& question() const { return question_; }
    const std::string& message() const { return message_; }
    bool padConnected() const { return padConnected_; }
    const std::optional<GamePage>& gamePage() const { return gamePage_; }
    const std::optional<KeepSettings>& keepSettings() const { return keepSettings_; }
    const UiNav* nav() const { return nav_.get(); }

private:
    bool keepWaiting() const { return keepSettings_ && keepSettings_->pending(); }

    Measure measure_;
    LineHeight lineHeight_;
    std::unique_ptr<UiNav> nav_;
    std::vector<MenuPageEntry> pages_;
    std::optional<GamePage> gamePage_;
    std::optional<DisplayPage> displayPage_;
    std::optional<ControlsPage> controlsPage_;
    std::optional<QolPage> qolPage_;
    std::optional<KeepSettings> keepSettings_;
    GameOptions* options_ = nullptr;
    ControlsPort* controls_ = nullptr;
    std::optional<std::string> question_;
    bool questionQuits_ = false;
    std::string message_;
    int selectedButton_ = 1;
    bool padConnected_ = false;
    bool isOpen_ = false;
    InputDevice device_ = InputDevice::Keyboard;
    MenuEffects pending_;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::string> lastTabs_;
    int lastTab_ = 0;
};

}  // namespace qol::ui
