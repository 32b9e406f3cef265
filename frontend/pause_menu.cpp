/*
 * Prepares and resets the pause menu and holds the small calls its owner makes around the updates.
 * pauseMenuSetup reads storyboard lengths, geometry and captions once from the resources; the
 * constructor copies them and open() rebuilds the ring and the grid from that copy. Options and
 * volumes go through a bound pointer or, without one, through the menu's own storage. What the
 * updates produce waits in queues and flags until a take call hands it over and empties it, and a
 * save request is answered through saveDone.
 */
#include "frontend/pause_menu.hpp"

#include "frontend/flow.hpp"
#include "frontend/hud.hpp"
#include "frontend/item_grid_view.hpp"
#include "save/save_image.hpp"

#include <utility>

namespace vorel::frontend {

namespace {

// The front end's language rows name the same texts; here they are wanted by language id.
constexpr std::array<std::uint32_t, 9> languageNameKeys() {
    // Turns the row order into language id order: a row whose language id is 3 stores its key in
    // keys[2]. Ids count from 1, so each has to lie in 1 to 9 to hit the array.
    std::array<std::uint32_t, 9> keys{};
    for (std::size_t row = 0; row < kLanguageOfRow.size(); ++row) {
        keys[static_cast<std::size_t>(kLanguageOfRow[row] - 1)] = kLanguageRowKeys[row];
    }
    return keys;
}

runtime::ItemGrid newGrid(const runtime::ItemGridTimings& timings, const runtime::ItemGridGeometry& geometry) {
    return runtime::ItemGrid(timings, geometry, 13);
}

}  // namespace

const std::array<std::uint32_t, 9> kLanguageNameKeys = languageNameKeys();
// Paired by position with PauseTexts::items when the main page is entered, so both must keep the
// same order.
const std::array<const char*, 4> kItemImages{"UI_StatusScreen_Resume.png", "UI_StatusScreen_Options.png",
                                             "UI_StatusScreen_Credits.png", "UI_StatusScreen_Exit.png"};
const std::array<const char*, 4> kOptionsItemImages{"UI_Options_SFX.png", "UI_Options_Music.png",
                                                    "UI_Options_InvertCamera.png", "UI_Options_Language.png"};
const std::array<const char*, 9> kLanguageImages{
    "UI_Language_UK.png",      "UI_Language_French.png", "UI_Language_Italian.png",
    "UI_Language_German.png",  "UI_Language_Spanish.png", "UI_Language_Dutch.png",
    "UI_Language_Danish.png",  "UI_Language_Portuguese.png", "UI_Language_Russian.png"};
// Entry i becomes the icon of genericItem_i on the top screen, so the order decides where each one
// appears.
const std::array<const char*, 6> kItemIcons{
    "sprites/blend/drc_scanner/images/icons/ui_scanner_redbrick.bpng",
    "sprites/blend/drc_scanner/images/icons/ui_scanner_charactertoken.bpng",
    "sprites/blend/drc_scanner/images/icons/ui_scanner_vehicletoken.bpng",
    "sprites/blend/drc_scanner/images/icons/ui_scanner_postcardpoint.bpng",
    "sprites/ui_statusscreen/progressicons/ui_progressicons_superbuildits.bpng",
    "sprites/ui_statusscreen/progressicons/ui_progressicons_ramps.bpng"};

// Captions come from the game table, except the back label, which is looked up in the system
// table. `extras` stays empty here; entries must be added before the setup goes to PauseMenu,
// which keeps its own copy.
PauseMenuSetup pauseMenuSetup(Resources& resources, const std::string& gameTable, const std::string& systemTable) {
    PauseMenuSetup setup;
    const assets::UiLayout& menu = resources.layout(kRoundMenuLayout);
    setup.roundTimings = roundMenuTimings(menu);
    setup.buttonCentres = roundMenuButtonCentres(menu);
    setup.gridTimings = itemGridTimings(menu, resources.layout(kItemTileLayout));
    setup.gridGeometry = itemGridGeometry(resources);
    const assets::UiLayout& top = resources.layout(kPauseTopLayout);
    setup.topOnLength = storyboardLength(top, "TransitionOn");
    setup.topOffLength = storyboardLength(top, "TransitionOff");
    const assets::UiLayout& backButton = resources.layout(kBackButtonLayout);
    setup.backOnLength = storyboardLength(backButton, "TransitionOn");
    setup.backOffLength = storyboardLength(backButton, "TransitionOff");

    auto game = [&](std::uint32_t key) { return resources.textForKey(gameTable, key); };
    PauseTexts& t = setup.texts;
    t.items = {game(0xa8caa86d), game(0xba538c9e), game(0xf63f20ba), game(0xb5f4aa1e)};
    t.title = game(0xc8c9ea6e);
    t.menuSubtitle = game(0x1bb8e015);
    t.selectLabel = game(0x715c59fc);
    t.backLabel = resources.textForKey(systemTable, 0x08be4916);
    // Same key as the Options item above, so the page's subtitle repeats the caption that led to
    // it.
    t.optionsSubtitle = game(0xba538c9e);
    t.options = {game(0x4a6848ca), game(0x3e17bd14), game(0x27bcbd1b),
                 game(0x2c187527), game(0x004e1381), game(0xf5479ed8)};
    for (std::size_t i = 0; i < t.languageNames.size(); ++i) t.languageNames[i] = game(kLanguageNameKeys[i]);
    return setup;
}

void RoundMenuGridLayout::startStoryboard(const std::string& name, float length) {
    menu_->start(name, length, false, false);
}

bool RoundMenuGridLayout::storyboardFinished(const std::string& name) const { return menu_->finished(name); }

// The ring and the grid are built from the member `setup`, not the parameter; this works because
// `setup` is declared before them and so is initialised first. The menu does not run until open()
// is called.
PauseMenu::PauseMenu(const PauseMenuSetup& s)
    : setup(s),
      roundMenu(setup.roundTimings, setup.buttonCentres),
      grid(newGrid(setup.gridTimings, setup.gridGeometry)) {
    // Default options for a menu without bound ones: the first 540 option bytes of a freshly reset
    // save image.
    save::SaveImage fresh;
    fresh.resetOptions(1);
    std::copy(fresh.options(), fresh.options() + ownOptions.size(), ownOptions.begin());
}

// Starts a new run from the setup. `lastItem`, `language` and `languageChosen` are left alone, so
// the ring comes back on the item last selected and a chosen language stays. A save request or
// language change not yet taken is dropped.
void PauseMenu::open() {
    running = true;
    finished = false;
    closing = false;
    tickerX = -350;
    tickerElapsed = 0;
    closeTime = 0;
    openTime = 0;
    // The ring must be replaced before create() and the title, or the assignment would discard
    // both.
    roundMenu = RoundMenu(setup.roundTimings, setup.buttonCentres);
    grid = newGrid(setup.gridTimings, setup.gridGeometry);
    touchPhase = runtime::TouchPhase::none;
    roundMenu.create();
    roundMenu.title = setup.texts.title;
    // Pending and current page differ on purpose: that difference makes update() enter the main
    // page once the ring reports Closed.
    pendingPage = PausePage::Main;
    currentPage = PausePage::Closed;
    pageEntered = false;
    saveRequested = false;
    languageSave = false;
    languageChange.reset();
    back = {};
    select = {};
}

// Keeps the pointers, not copies, so both objects must outlive their use here. Null for either one
// falls back to the menu's own storage.
void PauseMenu::bindOptions(std::uint8_t* options, runtime::OptionVolumes* liveVolumes, int languageId) {
    boundOptions = options;
    boundVolumes = liveVolumes;
    // A language chosen in this menu stays the one the captions are written in.
    if (!languageChosen) language = languageId;
}

std::uint8_t* PauseMenu::liveOptions() { return boundOptions != nullptr ? boundOptions : ownOptions.data(); }

runtime::OptionVolumes* PauseMenu::volumes() { return boundVolumes != nullptr ? boundVolumes : &ownVolumes; }

void PauseMenu::setShortcut(ShortcutState& state, bool shown) {
    if (state.shown == shown) return;
    state.shown = shown;
    state.time = 0;
}

void PauseMenu::writeOptionTexts() {
    for (int row = 0; row < 4; ++row) {
        roundMenu.setItemText(row,
                              runtime::optionsRowText(row, setup.texts.options, liveOptions(), *volumes(), language));
    }
}

void PauseMenu::saveDone() {
    // Both pages share one save request, so this flag remembers which of them is waiting. It is
    // cleared before apply, because the page's answer may ask for another language save and set it
    // again.
    if (languageSave) {
        languageSave = false;
        apply(optionsPage.languagesSaved());
    } else {
        apply(optionsPage.saveDone());
    }
}

void PauseMenu::requestClose() {
    // `closing` has to be set before requestPage, which passes it on to the ring's close.
    closing = true;
    closeTime = 0;
    requestPage(PausePage::Closed);
}

std::vector<int> PauseMenu::takeSounds() { return std::exchange(sounds, {}); }

// Each gain holds only the latest value since the last call; an empty one means no change.
std::pair<std::optional<float>, std::optional<float>> PauseMenu::takeGains() {
    return {std::exchange(soundGain, std::nullopt), std::exchange(musicGain, std::nullopt)};
}

bool PauseMenu::takeSaveRequest() { return std::exchange(saveRequested, false); }

std::optional<int> PauseMenu::takeLanguageChange() { return std::exchange(languageChange, std::nullopt); }

// Main-page item numbers that the menu does not act on itself, which are 2 and 3.
std::vector<int> PauseMenu::takeUnported() { return std::exchange(unhandledItems, {}); }

// Indices into setup.extras, already counted from 0.
std::vector<std::size_t> PauseMenu::takeExtraChosen() { return std::exchange(extrasChosen, {}); }

}  // namespace vorel::frontend
