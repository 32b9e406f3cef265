#pragma once

#include "frontend/canvas.hpp"
#include "frontend/item_grid.hpp"
#include "frontend/languages_page.hpp"
#include "frontend/layout_draw.hpp"
#include "frontend/options_page.hpp"
#include "frontend/resources.hpp"
#include "frontend/round_menu.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorel::frontend {

inline constexpr const char* kPauseTopLayout = "sprites/blend/pausetop/pausetop.bxaml";
inline constexpr const char* kBackButtonLayout = "sprites/blend/ui_frontend/backbutton.bxaml";

inline constexpr int kPauseSoundBack = 17;
inline constexpr int kPauseSoundSelect = 20;

// One more round-menu item after the four fixed ones.
struct PauseExtraEntry {
    std::string text;
    std::string picture;
};

struct PauseTexts {
    std::array<std::string, 4> items;  // Resume, Options, Credits, Exit
    std::string title;
    std::string menuSubtitle;
    std::string selectLabel;
    std::string backLabel;
    std::string optionsSubtitle;
    runtime::OptionsTexts options;
    std::array<std::string, 9> languageNames;  // by language id - 1
};

struct PauseMenuSetup {
    RoundMenuTimings roundTimings;
    std::array<MenuPoint, 3> buttonCentres{};
    runtime::ItemGridTimings gridTimings;
    runtime::ItemGridGeometry gridGeometry;
    float topOnLength = 0;
    float topOffLength = 0;
    float backOnLength = 0;
    float backOffLength = 0;
    PauseTexts texts;
    std::vector<PauseExtraEntry> extras;
};

// One update's input; every button is a press in this update.
struct PauseInput {
    bool start = false;
    bool left = false;
    bool right = false;
    bool up = false;
    bool down = false;
    bool a = false;
    bool b = false;
    bool touching = false;
    float touchX = 0;
    float touchY = 0;
};

enum class PausePage : std::uint8_t { Closed = 0, Main = 1, Options = 2, Languages = 3 };

// One back or select prompt.
struct ShortcutState {
    bool shown = false;
    float time = 0;  // since `shown` last changed
};

// Text keys of the language names, by language id - 1.
extern const std::array<std::uint32_t, 9> kLanguageNameKeys;
extern const std::array<const char*, 4> kItemImages;
extern const std::array<const char*, 4> kOptionsItemImages;
extern const std::array<const char*, 9> kLanguageImages;  // by language id - 1
extern const std::array<const char*, 6> kItemIcons;

PauseMenuSetup pauseMenuSetup(Resources& resources, const std::string& gameTable, const std::string& systemTable);

// The item grid's host over a round menu: the grid's storyboards play in the ring's list.
class RoundMenuGridLayout : public runtime::ItemGridLayout {
public:
    explicit RoundMenuGridLayout(RoundMenu& menu) : menu_(&menu) {}
    void startStoryboard(const std::string& name, float length) override;
    bool storyboardFinished(const std::string& name) const override;

private:
    RoundMenu* menu_;
};

// The pause menu of a running level: the round menu of its items, the Options page on the
// same ring, the language tiles, the prompts and the top screen's status layout and ticker.
// The owner drains the take queues after every update and answers a save with saveDone.
class PauseMenu {
public:
    explicit PauseMenu(const PauseMenuSetup& setup);

    void open();
    void bindOptions(std::uint8_t* options, runtime::OptionVolumes* volumes, int language);
    std::uint8_t* liveOptions();
    runtime::OptionVolumes* volumes();
    void update(float dt, const PauseInput& input);
    void drawTop(Canvas& canvas, Resources& resources) const;
    void drawBottom(Canvas& canvas, Resources& resources) const;
    LayoutScene topScene() const;
    // Advances the scroll by the time waiting in tickerElapsed, so it changes those two.
    void drawTicker(Canvas& canvas, Resources& resources) const;
    void saveDone();
    void requestClose();

    std::vector<int> takeSounds();
    std::pair<std::optional<float>, std::optional<float>> takeGains();
    bool takeSaveRequest();
    std::optional<int> takeLanguageChange();
    std::vector<int> takeUnported();
    std::vector<std::size_t> takeExtraChosen();

    void setShortcut(ShortcutState& state, bool shown);
    void writeOptionTexts();
    void requestPage(PausePage page);
    void enterPage();
    void pageSelect();
    void apply(const runtime::OptionsPageActions& actions);
    void apply(const runtime::LanguagesPageActions& actions);

    PauseMenuSetup setup;  // as constructed; open() rebuilds the ring and the grid from it
    RoundMenu roundMenu;
    runtime::ItemGrid grid;
    runtime::TouchPhase touchPhase = runtime::TouchPhase::none;
    bool running = false;
    bool finished = false;
    bool closing = false;
    PausePage pendingPage = PausePage::Closed;
    PausePage currentPage = PausePage::Closed;
    bool pageEntered = false;
    std::int32_t lastItem = 0;
    runtime::OptionsPage optionsPage;
    runtime::LanguagesPage languagesPage;
    std::array<std::uint8_t, 540> ownOptions{};
    runtime::OptionVolumes ownVolumes{10, 8};
    std::uint8_t* boundOptions = nullptr;
    runtime::OptionVolumes* boundVolumes = nullptr;
    std::int32_t language = 1;
    std::optional<float> soundGain;
    std::optional<float> musicGain;
    bool saveRequested = false;
    bool languageSave = false;
    bool languageChosen = false;
    std::optional<std::int32_t> languageChange;
    std::string ticker;
    mutable float tickerX = -350;
    mutable float tickerElapsed = 0;
    float closeTime = 0;
    float openTime = 0;
    ShortcutState back;
    ShortcutState select;
    std::vector<std::int32_t> unhandledItems;
    std::vector<std::size_t> extrasChosen;
    std::vector<std::int32_t> sounds;

private:
    void takeRoundSounds();
    void writeLanguageIfPending();
};

}  // namespace vorel::frontend
