/*
 * Runs the award page from opening to closing. awardViewerSetup gathers the texts and icons, open
 * resets the state, and update advances the round menu and recounts for the item under its cursor.
 * pageWanted holds the requested state and pageShown the reached one; the page is entered once
 * they differ and the menu is Closed. Closing waits for the menu to reach Closed again before
 * finished is set, and then update does nothing until the next open. Menu sounds collect in sounds
 * until takeSounds empties it.
 */
#include "frontend/award_viewer.hpp"

#include "assets/table.hpp"
#include "frontend/layout_draw.hpp"
#include "frontend/pages.hpp"

#include <stdexcept>
#include <utility>

namespace vorel::frontend {

namespace {

constexpr const char* kLevelsTable = "tables/tableslevels.bxls";
constexpr const char* kTopBackground = "sprites/ui_shop/ui_shop_topscreen.btga";
constexpr std::uint32_t kTitleKey = 0x90a614ef;
constexpr std::uint32_t kAllLevelsKey = 0xc6103ad9;

}  // namespace

AwardViewerSetup awardViewerSetup(Resources& resources, const std::string& gameTable, const std::string& systemTable) {
    AwardViewerSetup setup;
    // Assigns the base part alone; the title and items are filled below.
    static_cast<PauseMenuSetup&>(setup) = pauseMenuSetup(resources, gameTable, systemTable);
    setup.title = resources.textForKey(gameTable, kTitleKey);
    if (!resources.has(kLevelsTable)) throw std::runtime_error("award viewer: tables/tableslevels.bxls missing");
    const assets::Table table = resources.parse(kLevelsTable, assets::parseTable);
    // The loop below reads rows 2 to 8 and columns 11 and 21, so 9 rows and 22 columns are the
    // least that keep it in range.
    if (table.sheets.empty() || table.sheets[0].rows < 9 || table.sheets[0].columns.size() < 22) {
        throw std::runtime_error("award viewer: TablesLevels sheet 0 is too short");
    }
    const assets::TableSheet& sheet = table.sheets[0];
    setup.items[0] = {resources.textForKey(gameTable, kAllLevelsKey), "UI_AwardViewer/UI_AwardViewer_General.png",
                      true, false};
    for (std::size_t k = 1; k < setup.items.size(); ++k) {
        // Item k comes from row k + 1: item 1 reads row 2 and item 7 row 8. The row order must
        // match the levels array given to open, since recount pairs the two by position alone.
        const std::uint32_t key = assets::tableValue(sheet, k + 1, 11).raw;
        setup.items[k] = {resources.textForKey(gameTable, key),
                          "UI_LevelSelect/Portraits/" + assets::tableValue(sheet, k + 1, 21).text + ".png",
                          true, false};
    }
    return setup;
}

AwardViewer::AwardViewer(const AwardViewerSetup& s) : setup(s), roundMenu(s.roundTimings, s.buttonCentres) {}

void AwardViewer::takeRoundSounds() {
    for (const int id : roundMenu.takeSounds()) sounds.push_back(id);
}

void AwardViewer::open(const std::array<runtime::LevelAwardData, 7>& data) {
    levels = data;
    // Item 1 sums all seven levels, so the counts are filled before the page is entered.
    counts = runtime::awardCountsOfItem(1, levels);
    running = true;
    finished = false;
    closing = false;
    // A fresh menu drops whatever an earlier opening left behind. lastItem is deliberately absent
    // from this reset: enterPage hands the item last selected to the new menu.
    roundMenu = RoundMenu(setup.roundTimings, setup.buttonCentres);
    roundMenu.create();
    roundMenu.title = setup.title;
    pageEntered = false;
    pageWanted = true;
    pageShown = false;
    backShown = false;
    backTime = 0;
}

void AwardViewer::recount() {
    // The menu counts from 0 and awardCountsOfItem from 1: index 0 becomes item 1, the sum, and
    // index 3 becomes item 4, which is levels[2]. An index outside 0 to 7 gives zero counts.
    counts = runtime::awardCountsOfItem(static_cast<std::uint32_t>(roundMenu.current) + 1, levels);
}

void AwardViewer::update(float dt, const AwardViewerInput& input) {
    if (!running || finished) return;
    backTime += dt;
    const int r = roundMenu.update(dt, {input.left, input.right, input.select, input.back, input.touch});
    // Taken before the result is handled, so the menu's own sounds come ahead of the back sound.
    takeRoundSounds();
    if (!closing) {
        if (pageEntered) {
            // The first update after entering only clears this flag, so the menu result of that
            // frame is dropped and cannot select or leave.
            pageEntered = false;
        } else if (pageShown == pageWanted) {
            if (pageShown) {
                recount();
                if (r == 1) {
                    // Selecting only remembers the item; the page stays open.
                    lastItem = static_cast<std::uint32_t>(roundMenu.current);
                } else if (r == -1) {
                    sounds.push_back(kAwardSoundBack);
                    closing = true;
                    pageWanted = false;
                    roundMenu.close(true);
                    backShown = false;
                    backTime = 0;
                }
            }
        } else if (roundMenu.state == RoundMenuState::Closed) {
            if (pageWanted) {
                enterPage();
                recount();
            }
            pageShown = pageWanted;
            pageEntered = true;
        }
    }
    // A second take picks up sounds the menu queued during the open or close above, without
    // waiting a frame.
    takeRoundSounds();
    // Tested outside the block above, so a requestClose made before the page was entered also ends
    // here.
    if (closing && roundMenu.state == RoundMenuState::Closed) finished = true;
}

void AwardViewer::enterPage() {
    roundMenu.open("Sprites", std::vector<RoundMenuItem>(setup.items.begin(), setup.items.end()),
                   static_cast<int>(lastItem));
    backShown = true;
    backTime = 0;
}

void AwardViewer::requestClose() {
    closing = true;
    pageWanted = false;
    // Without a shown page there is no open menu to close, and the flags alone keep update from
    // entering it.
    if (pageShown) {
        roundMenu.close(true);
        backShown = false;
        backTime = 0;
    }
}

std::vector<int> AwardViewer::takeSounds() { return std::exchange(sounds, {}); }

std::array<std::string, 3> AwardViewer::countTexts() const {
    auto text = [](std::uint16_t got, std::uint16_t total) { return std::to_string(got) + "/" + std::to_string(total); };
    return {text(counts.bronze, counts.bronzeTotal), text(counts.silver, counts.silverTotal),
            text(counts.gold, counts.goldTotal)};
}

void AwardViewer::drawTop(Canvas& canvas, Resources& resources) const {
    canvas.clear(0, 0, 0);
    canvas.draw(resources.image(kTopBackground), {0, 0, canvas.width, canvas.height}, 0, 0, Colour{});
    const BitmapFont& font = resources.font("frontendfont");
    const std::array<std::string, 3> lines = countTexts();
    // The offsets are -114, 0 and 114 around the middle: a 400-pixel canvas centres bronze at 86,
    // silver at 200 and gold at 314.
    for (int i = 0; i < 3; ++i) {
        drawText(canvas, font, resources.extendedCharacters(), lines[static_cast<std::size_t>(i)],
                 static_cast<float>(canvas.width) * 0.5f + static_cast<float>((i - 1) * 114), 190, Align::Centre,
                 Colour{1, 1, 1, 1}, 1, true);
    }
}

void AwardViewer::drawBottom(Canvas& canvas, Resources& resources) const {
    canvas.clear(0, 0, 0);
    drawLayout(canvas, resources, kRoundMenuLayout, roundMenu.scene(), 0, 0, 1);
    ShortcutView backView;
    backView.label = setup.texts.backLabel;
    // backTime restarts wherever backShown changes, so each storyboard plays from its beginning.
    backView.storyboard = backShown ? "TransitionOn" : "TransitionOff";
    backView.time = backTime;
    backView.visible = pageShown || closing;
    ShortcutView selectView;
    selectView.visible = false;
    drawBackSelectShortcuts(canvas, resources, backView, selectView);
}

}  // namespace vorel::frontend
