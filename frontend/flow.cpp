/*
 * Steps the front end from screen to screen by elapsed time, newly pressed buttons and the end of
 * a movie. Every change of screen passes through enter(), which resets timers, rows and flags;
 * next() also makes the following three updates do nothing. After the slot list, a new game goes
 * through Saving, Loading, Intro and Card, while a used slot goes from Loading straight to Done.
 * The fields left behind by update() are what drawing code reads, and queued sounds wait until
 * takeSounds() collects them.
 */
#include "frontend/flow.hpp"

#include <utility>

namespace vorel::frontend {

namespace {

// The buttons that cut the studio movie short for a returning player.
constexpr std::uint32_t kMovieSkipButtons = kButtonA | kButtonB | kButtonStart | kButtonX | kButtonY;

}  // namespace

std::string localisationSuffix(int language) {
    switch (language) {
        case 2: return "fr";
        case 3: return "it";
        case 4: return "de";
        case 5: return "es";
        case 6: return "nl";
        case 7: return "da";
        case 8: return "po";
        case 9: return "ru";
        default: return "uk";
    }
}

Flow::Flow(MovieHost* movieHost, FlowConfig config)
    : host(movieHost),
      askLanguage(config.askLanguage != 0),
      saveFlags(config.saveFlags),
      slotCount(config.slotCount),
      slots(std::move(config.slots)),
      language(config.language) {}

// The exchange leaves an empty queue, so a sound is handed out once; sounds pile up until somebody
// asks.
std::vector<int> Flow::takeSounds() { return std::exchange(sounds, {}); }

void Flow::start(Screen s) {
    // These three are not reset by enter(), so a jump to a screen has to clear them here. The
    // language, the update count and queued sounds carry over.
    chosenSlot = 0;
    newGame = true;
    skip = 0;
    enter(s);
}

void Flow::next(Screen s, bool skipFrames) {
    enter(s);
    // enter() leaves skip alone. With 3 set, the next three updates return early and the fourth is
    // the first to count on the new screen.
    if (skipFrames) skip = 3;
}

void Flow::showPrompt(Prompt p) {
    prompt = p;
    promptTime = 0;
}

void Flow::enter(Screen s) {
    screen = s;
    prompt = Prompt::None;
    frames = 0;
    screenTime = promptTime = rowTime = confirmTime = 0;
    languageRow = slotRow = 0;
    // Autosave and Slot share confirmed; if it survived the change, the slot list would open
    // already confirmed.
    movieOpened = movieDone = confirmed = false;
    movieSeconds = 0;
    if (s == Screen::Prompt) {
        prompt = Prompt::P1;
        // Flags {1,0,0,1} open on P6 and {1,1,0,1} on P1; with the default {1,0,0,0} the fourth
        // flag is 0 and P1 stays.
        if (saveFlags[3] != 0 && saveFlags[0] != 0) prompt = saveFlags[1] != 0 ? Prompt::P1 : Prompt::P6;
    } else if (s == Screen::Quimbel || s == Screen::Intro) {
        if (host == nullptr) {
            // Without a host the movie counts as over, which also keeps movieOver() from calling
            // through the null pointer. A movie that fails to open is treated the same way below.
            movieDone = true;
        } else {
            movieOpened = host->open(s == Screen::Quimbel ? "splash5" : "01_gameintro", localisationSuffix(language));
            movieDone = !movieOpened;
        }
    }
}

bool Flow::movieOver(float dt) {
    // Tested first because the host may be null or its movie already finished. movieSeconds keeps
    // the last successful frame's time when the movie ends.
    if (movieDone) return true;
    if (!host->advance(static_cast<double>(dt))) {
        movieDone = true;
        return true;
    }
    movieSeconds = host->frameSeconds();
    return false;
}

// Makes at most one page change per update, so one press cannot run through several pages. With
// flags {1,0,0,0}, three presses of A go from P1 to P6, to P7, then to Autosave. Where B is read
// it takes precedence over A.
void Flow::updatePrompt(std::uint32_t buttons) {
    const bool a = (buttons & kButtonA) != 0;
    const bool b = (buttons & kButtonB) != 0;
    switch (prompt) {
        case Prompt::None: break;
        case Prompt::P1:
            if (b) {
                showPrompt(Prompt::P7);
            } else if (a) {
                if (saveFlags[0] == 0) showPrompt(Prompt::P2);
                else if (saveFlags[1] != 0) showPrompt(Prompt::P4);
                else showPrompt(saveFlags[2] != 0 ? Prompt::P5 : Prompt::P6);
            }
            break;
        case Prompt::P2:
            if (a) showPrompt(Prompt::P3);
            break;
        case Prompt::P3:
            if (b) showPrompt(Prompt::P2);
            else if (a) showPrompt(Prompt::P7);
            break;
        case Prompt::P4:
        case Prompt::P5:
        case Prompt::P6:
            if (a) showPrompt(Prompt::P7);
            break;
        case Prompt::P7:
            if (a) enter(Screen::Autosave);
            break;
    }
}

void Flow::update(float dt, const FrontInput& input) {
    if (screen == Screen::Done) return;
    ++updates;
    // Returns before any timer moves or input is read, so a button pressed in a swallowed update
    // is lost.
    if (skip > 0) {
        --skip;
        return;
    }
    // Screen times are compared as they were before this update's step.
    const float t = screenTime;
    ++frames;
    screenTime += dt;
    promptTime += dt;
    rowTime += dt;
    const std::uint32_t buttons = input.buttons;
    const bool a = (buttons & kButtonA) != 0;
    switch (screen) {
        case Screen::Boot:
            if (t >= 3.0f) next(Screen::Logos, true);
            break;
        case Screen::Logos:
            if (t > 4.5f) next(Screen::Quimbel, true);
            break;
        case Screen::Quimbel: {
            bool leave = movieDone;
            // A first start ignores the skip buttons. A skip is decided before movieOver() is
            // asked, so the movie is not advanced once more.
            if (!leave && !askLanguage && (buttons & kMovieSkipButtons) != 0) {
                movieDone = true;
                leave = true;
            }
            if (leave || movieOver(dt)) next(askLanguage ? Screen::Language : Screen::Prompt, true);
            break;
        }
        case Screen::Language:
            if ((buttons & kButtonUp) != 0 && languageRow > 0) {
                --languageRow;
                sounds.push_back(kSoundMove);
            }
            if ((buttons & kButtonDown) != 0 && languageRow + 1 <= 8) {
                ++languageRow;
                sounds.push_back(kSoundMove);
            }
            // The cast turns a negative row into a huge number, so one comparison rejects both
            // ends. Pointing comes after Up and Down and therefore wins over them.
            if (input.pointed && static_cast<std::uint32_t>(input.row) <= 8 &&
                static_cast<std::uint32_t>(input.row) != languageRow) {
                languageRow = static_cast<std::uint32_t>(input.row);
                sounds.push_back(kSoundMove);
            }
            if (a) {
                // Must come before enter(), which sets languageRow back to 0. Rows are not ids:
                // row 5 selects id 7, "da".
                language = kLanguageOfRow[languageRow];
                sounds.push_back(kSoundConfirm);
                enter(Screen::Prompt);
            }
            break;
        case Screen::Prompt:
            updatePrompt(buttons);
            break;
        case Screen::Autosave:
            if (confirmed) {
                // Time starts to count in the update after the press, since the press itself only
                // sets the flag.
                confirmTime += dt;
                if (confirmTime >= 0.3f) enter(Screen::Slot);
            } else if (a) {
                confirmed = true;
            }
            break;
        case Screen::Slot:
            if (confirmed) {
                confirmTime += dt;
                if (confirmTime >= 0.8f) {
                    // Read slotRow before enter() resets it. A row without a summary counts as a
                    // new game, so an empty slots list makes every choice new.
                    chosenSlot = slotRow;
                    newGame = slotRow < slots.size() ? !slots[slotRow].inUse : true;
                    enter(newGame ? Screen::Saving : Screen::Loading);
                }
                break;
            }
            if ((buttons & kButtonUp) != 0 && slotRow > 0) {
                --slotRow;
                rowTime = 0;
            }
            if ((buttons & kButtonDown) != 0 && slotRow + 1 < slotCount) {
                ++slotRow;
                rowTime = 0;
            }
            if (input.pointed && static_cast<std::uint32_t>(input.row) < slotCount &&
                static_cast<std::uint32_t>(input.row) != slotRow) {
                slotRow = static_cast<std::uint32_t>(input.row);
                rowTime = 0;
            }
            // Runs after the row moves, so A pressed together with Down confirms the newly
            // selected row.
            if (a) confirmed = true;
            break;
        case Screen::Saving:
            if (t >= 2.0f) next(Screen::Loading, true);
            break;
        case Screen::Loading:
            if (t >= 4.0f) {
                if (newGame) next(Screen::Intro, true);
                else enter(Screen::Done);
            }
            break;
        case Screen::Intro:
            if (movieOver(dt)) next(Screen::Card, true);
            break;
        case Screen::Card:
            if (t >= 6.0f || a) enter(Screen::Done);
            break;
        case Screen::Done:
            break;
    }
}

}  // namespace vorel::frontend
