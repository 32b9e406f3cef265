/*
 * Moves the menu from page to page and turns input into effects. Each update advances the clocks,
 * feeds the same input to the ring and the grid, and passes the result to the current page, whose
 * answer apply() turns into sounds, gains, prompts, save requests and page changes. requestPage
 * only names the next page and makes the current one leave; a later update enters the new page
 * once the ring is closed and the grid is at rest. Closing bypasses the page logic and ends with
 * `finished`.
 */
#include "frontend/pause_menu.hpp"

namespace vorel::frontend {

namespace {

// True while the grid is in transition. Page changes wait for this to end, and the languages page
// is told about it.
bool busy(const runtime::ItemGrid& grid) {
    return grid.state == runtime::ItemGridState::Opening || grid.state == runtime::ItemGridState::Closing;
}

}  // namespace

// Called after every step that may make the ring sound, which keeps its sounds in order with those
// of the pages and the grid.
void PauseMenu::takeRoundSounds() {
    for (const int id : roundMenu.takeSounds()) sounds.push_back(id);
}

void PauseMenu::writeLanguageIfPending() {
    // A language chosen on a tile just before the menu closed would otherwise wait in the page
    // until the next opening dropped it: it is written, reported and saved as the page would.
    if (languagesPage.pending == 0) return;
    // Passes false where the normal page update passes busy(grid), so the page does not wait for
    // the grid here.
    apply(languagesPage.update(false, liveOptions()));
}

void PauseMenu::update(float dt, const PauseInput& in) {
    if (!running || finished) return;
    // These clocks run in every state, so whoever starts a transition must zero its clock first; a
    // stale closeTime would end the closing early.
    tickerElapsed += dt;
    closeTime += dt;
    openTime += dt;
    back.time += dt;
    select.time += dt;

    // Runs on every page, before the page sees the input. A restored sound volume of 8 is reported
    // as a gain of 0.8.
    if (in.left || in.right) {
        runtime::OptionVolumes& live = *volumes();
        runtime::restoreSoundVolume(liveOptions(), live);
        soundGain = static_cast<float>(live.sound) / 10.0f;
    }

    RoundMenuInput roundInput;
    roundInput.left = in.left;
    roundInput.right = in.right;
    roundInput.select = in.a;
    roundInput.back = in.b;
    roundInput.touch = {in.touching, in.touchX, in.touchY};
    const int r = roundMenu.update(dt, roundInput);
    takeRoundSounds();

    // The new phase is derived from the previous one, so this must run exactly once per update.
    touchPhase = runtime::nextTouchPhase(touchPhase, in.touching);

    runtime::ItemGridInput gridInput;
    gridInput.select = in.a;
    gridInput.back = in.b;
    gridInput.left = in.left;
    gridInput.right = in.right;
    gridInput.touch = touchPhase;
    gridInput.x = in.touchX;
    gridInput.y = in.touchY;
    RoundMenuGridLayout host(roundMenu);
    const int g = grid.update(dt, host, gridInput);
    for (const int id : grid.takeSounds()) sounds.push_back(id);
    // The grid's answer counts while it is not closed, otherwise the ring's. Below, 1 is handled
    // as select and -1 as back.
    const int result = grid.state != runtime::ItemGridState::Closed ? g : r;

    if (closing) {
        if (!busy(grid)) writeLanguageIfPending();
    } else if (pageEntered) {
        // The first update after a page was entered is skipped, so its result never reaches the
        // new page.
        pageEntered = false;
    } else if (currentPage != pendingPage) {
        // The old page must have gone before the new one reuses the ring or grid. With Closed
        // pending nothing is entered, but the current page still changes.
        if (roundMenu.state == RoundMenuState::Closed && !busy(grid)) {
            if (pendingPage != PausePage::Closed) enterPage();
            currentPage = pendingPage;
            pageEntered = true;
        }
    } else if (currentPage == PausePage::Options) {
        const int row = roundMenu.current;
        // The page learns the highlighted row first, so that up and down act on that row.
        apply(optionsPage.selectionChanged(row));
        apply(optionsPage.update(row, in.up, in.down, liveOptions(), *volumes()));
        if (result == 1) {
            apply(optionsPage.a(row, liveOptions()));
        } else if (result == -1) {
            apply(optionsPage.b());
        }
    } else if (currentPage == PausePage::Languages) {
        const int tile = grid.selected;
        apply(languagesPage.selectionChanged(tile));
        // a() is given no options to write to, so a tile chosen below is written by a later
        // update, or by writeLanguageIfPending when the menu closes first.
        apply(languagesPage.update(busy(grid), liveOptions()));
        // A negative index would mean no selected tile, so select is ignored then.
        if (result == 1 && tile >= 0) {
            apply(languagesPage.a(tile));
        } else if (result == -1) {
            apply(languagesPage.b());
        }
    } else if (currentPage == PausePage::Main) {
        if (result == 1) {
            pageSelect();
        } else if (result == -1) {
            sounds.push_back(kPauseSoundBack);
            closing = true;
            closeTime = 0;
            requestPage(PausePage::Closed);
        }
    }
    takeRoundSounds();

    if (closing) {
        // Both the ring and the top screen's off transition must be done. A language still pending
        // is written at the last moment, before `finished` stops further updates.
        if (roundMenu.state == RoundMenuState::Closed && closeTime >= setup.topOffLength) {
            writeLanguageIfPending();
            finished = true;
        }
    } else if (in.start) {
        closing = true;
        closeTime = 0;
        requestPage(PausePage::Closed);
        takeRoundSounds();
    }
}

// Acts on the page being left: currentPage changes only in update(). Callers that close the whole
// menu set `closing` first, since the main page's ring is closed with it.
void PauseMenu::requestPage(PausePage page) {
    pendingPage = page;
    switch (currentPage) {
        case PausePage::Options:
            apply(optionsPage.leaveRequest(liveOptions(), *volumes()));
            break;
        case PausePage::Languages:
            apply(languagesPage.leaveRequest());
            break;
        case PausePage::Main:
            roundMenu.close(closing);
            setShortcut(back, false);
            setShortcut(select, false);
            break;
        case PausePage::Closed:
            break;
    }
}

void PauseMenu::enterPage() {
    if (pendingPage == PausePage::Languages) {
        roundMenu.subtitle = setup.texts.options.languageLabel;
        RoundMenuGridLayout host(roundMenu);
        grid.open(host, 9, nullptr, -1);
        for (int tile = 0; tile < 9; ++tile) {
            // The table gives the language id for a tile, and names and pictures are stored by id
            // - 1. A tile with id 3 takes entry 2, the Italian picture.
            const int id = runtime::kLanguageTable[static_cast<std::size_t>(tile)];
            grid.setText(tile, setup.texts.languageNames[static_cast<std::size_t>(id - 1)]);
            grid.setPicture(tile, std::string("Sprites/UI_StatusScreen/Languages/") +
                                      kLanguageImages[static_cast<std::size_t>(id - 1)]);
        }
        apply(languagesPage.enter());
        apply(languagesPage.selectionChanged(grid.selected));
    } else if (pendingPage == PausePage::Options) {
        std::vector<RoundMenuItem> rows;
        // Rows start without captions; writeOptionTexts fills them when the page's actions ask for
        // it. They must therefore exist before enter() is applied.
        for (const char* picture : kOptionsItemImages) rows.push_back({"", picture, true, false});
        roundMenu.open("Sprites/UI_StatusScreen/Options", rows, optionsPage.selection);
        roundMenu.subtitle = setup.texts.optionsSubtitle;
        apply(optionsPage.enter());
        apply(optionsPage.selectionChanged(roundMenu.current));
    } else {
        std::vector<RoundMenuItem> items;
        for (std::size_t i = 0; i < setup.texts.items.size(); ++i) {
            items.push_back({setup.texts.items[i], kItemImages[i], true, false});
        }
        // Extras follow the four fixed items, so extra n is ring item 4 + n.
        for (const PauseExtraEntry& extra : setup.extras) items.push_back({extra.text, extra.picture, true, false});
        roundMenu.open("Sprites/UI_StatusScreen", items, lastItem);
        roundMenu.subtitle = setup.texts.menuSubtitle;
        setShortcut(back, true);
        setShortcut(select, true);
    }
}

// Item 5, for example, reports extra 1. Extras and items 2 and 3 are only queued for the owner and
// the menu stays open; item 0 closes it and item 1 leads to Options. The item is remembered so
// that the ring reopens on it.
void PauseMenu::pageSelect() {
    sounds.push_back(kPauseSoundSelect);
    const int item = roundMenu.current;
    lastItem = item;
    if (item > 3) {
        extrasChosen.push_back(static_cast<std::size_t>(item - 4));
    } else if (item == 0) {
        closing = true;
        closeTime = 0;
        requestPage(PausePage::Closed);
    } else if (item == 1) {
        requestPage(PausePage::Options);
    } else {
        unhandledItems.push_back(item);
    }
}

// Fields left empty change nothing. A page request may re-enter this function through requestPage,
// so the page's own sounds are queued first.
void PauseMenu::apply(const runtime::OptionsPageActions& actions) {
    for (const int id : actions.sounds) sounds.push_back(id);
    if (actions.soundGain) soundGain = actions.soundGain;
    if (actions.musicGain) musicGain = actions.musicGain;
    if (actions.backPrompt) setShortcut(back, *actions.backPrompt);
    if (actions.selectPrompt) setShortcut(select, *actions.selectPrompt);
    if (actions.closeMenu) roundMenu.close(false);
    if (actions.save) saveRequested = true;
    if (actions.rewriteTexts) writeOptionTexts();
    // These request numbers are not PausePage values: 2 means Languages and 3 Options, the reverse
    // of the enum, so a cast would swap the two pages.
    if (actions.pageRequest == 1) {
        requestPage(PausePage::Main);
    } else if (actions.pageRequest == 2) {
        requestPage(PausePage::Languages);
    } else if (actions.pageRequest == 3) {
        requestPage(PausePage::Options);
    }
    takeRoundSounds();
}

void PauseMenu::apply(const runtime::LanguagesPageActions& actions) {
    for (const int id : actions.sounds) sounds.push_back(id);
    if (actions.backPrompt) setShortcut(back, *actions.backPrompt);
    if (actions.selectPrompt) setShortcut(select, *actions.selectPrompt);
    if (actions.closeGrid) {
        RoundMenuGridLayout host(roundMenu);
        grid.close(host, true, false);
    }
    // languageChosen stops a later bindOptions from replacing the language, while languageChange
    // tells the owner once.
    if (actions.language) {
        languageChosen = true;
        language = *actions.language;
        languageChange = *actions.language;
    }
    if (actions.save) {
        saveRequested = true;
        // Makes saveDone answer this page instead of the options page.
        languageSave = true;
    }
    if (actions.toOptions) requestPage(PausePage::Options);
    takeRoundSounds();
}

}  // namespace vorel::frontend
