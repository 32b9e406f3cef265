// The two menus that stop the level: the pause menu (with the settings menu's entry and window)
// and the award viewer a level script opens. Each has a hold, called by the update before the
// simulation, and a draw, called first by the level draw; and the frame loop's hooks for the
// settings window's events, the mouse camera and the current pause page.
#include "game/session/level_session.hpp"

#include "frontend/options_page.hpp"
#include "frontend/script_text_pages.hpp"
#include "game/pause_ticker.hpp"
#include "game/screen_placement.hpp"
#include "render/window.hpp"
#include "save/completion.hpp"
#include "save/save_writer.hpp"
#include "save/slot_fields.hpp"

#include <exception>
#include <iostream>
#include <mutex>

namespace game_level {
namespace {

// The level heading is looked up in the game texts, the hints for the mission title and summary in
// the hint texts. The game and system texts also go into the setup of both menus.
const char* const kGameTexts = "localisation/gametext_uk.loc";
const char* const kSystemTexts = "localisation/systemtext_uk.loc";
const char* const kHintTexts = "localisation/hinttext_uk.loc";
// Indexed by the entry number the menu reports, so the order matters: entry 2 prints as Credits.
const std::array<const char*, 4> kEntryNames{"Resume", "Options", "Credits", "Exit"};

// Logical pad slots the menus read.
constexpr std::size_t kUp = 0, kDown = 1, kLeft = 2, kRight = 3, kA = 4, kB = 5, kStart = 10;

bool pressed(const vorel::runtime::PadDevice& pad, std::size_t id) { return pad.slot(id).pressEdge > 0; }

qol::MouseScreen mouseScreenOfWindow(SDL_Window* window) {
    int width = 0;
    int height = 0;
    // SDL gives this size in window coordinates, the units of its mouse events, which can differ
    // from the pixel size on a high-density display.
    SDL_GetWindowSize(window, &width, &height);
    return game_hud::mouseScreenOf(width, height);
}

// The view does not own the bytes: it holds a pointer into the image and must not outlive it or a
// resize of it.
vorel::save::SlotView slotOf(const std::vector<std::uint8_t>& image) { return {image.data(), image.size()}; }

}  // namespace

// The menu object is kept after it closes, so its existence alone does not mean that it is on
// screen.
bool LevelSession::pauseShowing() const { return pauseMenu && pauseMenu->running && !pauseMenu->finished; }

bool LevelSession::awardViewerShowing() const {
    return awardViewer && awardViewer->running && !awardViewer->finished;
}

bool LevelSession::screenOpen() const { return pauseShowing() || awardViewerShowing(); }

// Page 0 also stands for no pause menu on screen.
int LevelSession::pausePage() const { return pauseShowing() ? static_cast<int>(pauseMenu->currentPage) : 0; }

bool LevelSession::pauseSettingsConsume(const SDL_Event& event, SDL_Window* window) {
    return qol::pauseEntryConsumes(pauseSettings, event, window);
}

void LevelSession::mouseCameraEvent(const SDL_Event& event, SDL_Window* window) {
    mouseCamera.event(event, window, mouseScreenOfWindow(window));
}

void LevelSession::mouseCameraFrame(SDL_Window* window) {
    // A pause that is requested but not yet open already counts, so the mouse camera is told of it
    // before the menu appears.
    mouseCamera.frame(window, pauseRequested || pauseShowing(), mouseScreenOfWindow(window));
}

void LevelSession::playMenuSounds(const std::vector<int>& ids) {
    for (const int id : ids) {
        // Without an open device or loaded sounds the ids are dropped. The lock is taken anew for
        // each sound, and it is the same mutex that guards the volume changes in the pause hold.
        if (!audio || audio->device == 0 || !audio->sounds) continue;
        const std::lock_guard<std::mutex> lock(audio->mutex);
        audio->sounds->play(static_cast<unsigned>(id), nullptr, 0);
    }
}

// Returns true when this update belongs to the menu and the simulation must not run. Opening takes
// several calls: the first sees Start, sets the request and returns false, so the simulation still
// runs; the second opens the menu and holds; the third is the first to pass input to it. The press
// that asked for the pause is therefore not handed to the menu in the same call.
bool LevelSession::holdForPause(float dt, const vorel::runtime::PadState& input) {
    if (pauseShowing()) {
        vorel::frontend::PauseMenu& menu = *pauseMenu;
        if (qol::pauseEntryHolds(pauseSettings, menu)) {
            // The settings window holds the menu. Its updates still count, so a scripted run
            // ends on time, but the play time stands still.
            ++updates;
            ++updatesThisSecond;
            return true;
        }
        // Comes before the presses are read, so that a push of the stick counts as a direction
        // press in this same update.
        vorel::runtime::stickToDpad(pad, dpadRepeat);
        vorel::frontend::PauseInput pauseInput;
        pauseInput.start = pressed(pad, kStart);
        pauseInput.left = pressed(pad, kLeft);
        pauseInput.right = pressed(pad, kRight);
        pauseInput.up = pressed(pad, kUp);
        pauseInput.down = pressed(pad, kDown);
        pauseInput.a = pressed(pad, kA);
        pauseInput.b = pressed(pad, kB);
        pauseInput.touching = input.touching != 0;
        pauseInput.touchX = input.touchX;
        pauseInput.touchY = input.touchY;
        menu.update(dt, pauseInput);
        // Play time goes on while the pause menu itself is shown, unlike under the settings window
        // above.
        game_save::playTick(runner.progress);
        playMenuSounds(menu.takeSounds());
        for (const int entry : menu.takeUnported()) {
            // An entry number outside 0 to 3 prints as a question mark instead of reading past the
            // names.
            const char* name = entry >= 0 && entry < 4 ? kEntryNames[static_cast<std::size_t>(entry)] : "?";
            std::cout << "pause menu: " << name << " has no effect at update " << updates << '\n';
        }
        // Either gain can be absent, which leaves that volume alone. The lock is not taken when
        // neither has changed.
        const auto [soundGain, musicGain] = menu.takeGains();
        if (audio && (soundGain || musicGain)) {
            const std::lock_guard<std::mutex> lock(audio->mutex);
            if (soundGain && audio->sounds) audio->sounds->setMasterVolume(*soundGain);
            if (musicGain && audio->music) audio->music->setMasterVolume(*musicGain);
        }
        if (const std::optional<int> language = menu.takeLanguageChange()) {
            std::cout << "pause menu: language " << *language
                      << " chosen (the texts and pictures of the other languages are not loaded) at update " << updates
                      << '\n';
        }
        if (menu.takeSaveRequest()) {
            const std::uint8_t* optionBytes = menu.liveOptions();
            // Falls back to slot 0 when the options name no valid one. The slot picks the volume
            // bytes in the report below: sound at 4 plus the slot, music at 6 plus the slot, so
            // slot 1 reads bytes 5 and 7.
            const unsigned slot = vorel::runtime::optionsSlot(optionBytes).value_or(0);
            // A file that cannot be stored loses this save, not the game: the menu goes on and the
            // next save tries again.
            std::string outcome;
            try {
                // A false result means that writing is disabled and is still reported as saved. A
                // real failure arrives as an exception.
                outcome = progress.writer.storeOptions(optionBytes) ? "saved to " + progress.writer.path()
                                                                    : std::string("saved (writing disabled)");
            } catch (const std::exception& e) {
                outcome = "not written to " + progress.writer.path() + ": " + e.what();
            }
            // The write moved an unreadable file aside first, whether it then succeeded or not.
            if (const std::optional<std::string> kept = vorel::save::takeSetAsideReport(progress.writer)) {
                std::cout << *kept << '\n';
            }
            // The option bytes are widened to unsigned because a stream would print a plain byte
            // as a character.
            std::cout << "pause menu: options " << outcome << ", slot "
                      << slot << " sound volume " << unsigned{optionBytes[4 + slot]} << ", music volume "
                      << unsigned{optionBytes[6 + slot]} << ", invert camera " << ((optionBytes[3] & 0x02) != 0 ? "on" : "off")
                      << " at update " << updates << '\n';
            // Told to the menu whether the write succeeded or failed, so that a failed save also
            // ends the request.
            menu.saveDone();
        }
        // The menu edits the bound copy, and this carries its values back to the progress after
        // each menu update. A menu that was never bound leaves the progress volumes as they are.
        if (menu.boundVolumes == &pauseVolumes) progress.volumes = {pauseVolumes.sound, pauseVolumes.music};
        // The closing update is still held, so the simulation goes on with the next call.
        if (menu.finished) {
            std::cout << "pause menu closed at update " << updates << ", play ticks "
                      << vorel::save::playTicks(slotOf(runner.progress.image)) << '\n';
        }
        ++updates;
        ++updatesThisSecond;
        return true;
    }
    if (pauseRequested) {
        pauseRequested = false;
        // Built at the first pause and reused for later ones; the options and the ticker below are
        // set again at each opening.
        if (!pauseMenu) {
            vorel::frontend::PauseMenuSetup setup = vorel::frontend::pauseMenuSetup(resources, kGameTexts, kSystemTexts);
            pauseMenu = std::make_unique<vorel::frontend::PauseMenu>(
                qol::withPauseEntry(std::move(setup), pauseSettings, resources, storesPorts));
        }
        // The menu gets a bare pointer to the option bytes, so they are bound only at their full
        // size. The vector must not be resized or replaced while the menu holds that pointer.
        if (progress.options.size() == vorel::save::kOptionsSize) {
            pauseVolumes = {progress.volumes.sound, progress.volumes.music};
            pauseMenu->bindOptions(progress.options.data(), &pauseVolumes, options.language);
        }
        pauseMenu->open();
        const vorel::runtime::ScriptTextState& texts = runner.textState;
        const std::string heading =
            resources.textForKey(kGameTexts, vorel::frontend::levelHeadingKey(resources, levelKey));
        // The mission title and summary are passed twice, once as they stand and once as keys into
        // the hint texts. They are read at each opening, so the ticker follows the current
        // mission.
        pauseMenu->ticker = vorel::runtime::pauseTickerText(heading, texts.missionTitle,
                                                            resources.textForKey(kHintTexts, texts.missionTitle),
                                                            texts.missionSummary,
                                                            resources.textForKey(kHintTexts, texts.missionSummary));
        std::cout << "pause menu opened at update " << updates << '\n';
        ++updates;
        ++updatesThisSecond;
        return true;
    }
    // Start is ignored while a cutscene plays, and the press is not remembered for when it ends.
    if (pressed(pad, kStart) && !runner.cutscenes.playing) pauseRequested = true;
    return false;
}

// Works like the pause hold, but a script's request opens the viewer in the same call and holds
// that update at once. It returns false when the viewer is neither showing nor requested.
bool LevelSession::holdForAwardViewer(float dt, const vorel::runtime::PadState& input) {
    if (awardViewerShowing()) {
        vorel::runtime::stickToDpad(pad, dpadRepeat);
        vorel::frontend::AwardViewerInput viewerInput;
        viewerInput.left = pressed(pad, kLeft);
        viewerInput.right = pressed(pad, kRight);
        viewerInput.select = pressed(pad, kA);
        viewerInput.back = pressed(pad, kB);
        viewerInput.touch = {input.touching != 0, static_cast<float>(input.touchX), static_cast<float>(input.touchY)};
        awardViewer->update(dt, viewerInput);
        // Play time also counts while the viewer is shown.
        game_save::playTick(runner.progress);
        playMenuSounds(awardViewer->takeSounds());
        if (awardViewer->finished) std::cout << "award viewer closed at update " << updates << '\n';
        ++updates;
        ++updatesThisSecond;
        return true;
    }
    if (!runner.takeAwardViewerRequest()) return false;
    // Drops a pause that was asked for but has not opened yet, so the menu does not come up when
    // the viewer closes.
    pauseRequested = false;
    if (!awardViewer) {
        awardViewer = std::make_unique<vorel::frontend::AwardViewer>(
            vorel::frontend::awardViewerSetup(resources, kGameTexts, kSystemTexts));
    }
    const vorel::save::CompletionTotals totals = vorel::save::completionTotals(archive);
    const vorel::save::SlotView slot = slotOf(runner.progress.image);
    std::array<vorel::runtime::LevelAwardData, 7> levels{};
    for (std::uint32_t i = 0; i < levels.size(); ++i) {
        // The save counts by level id and the totals by position, so the seven entries 0 to 6
        // stand for the ids 2 to 8. Entry 0 pairs the saved counters of level 2 with the totals at
        // index 0.
        const std::uint32_t levelId = i + 2;
        vorel::runtime::LevelAwardData& data = levels[i];
        for (std::uint32_t c = 0; c < 13; ++c) {
            // A counter the save does not have is shown as 0.
            data.counters[c] = static_cast<std::int16_t>(vorel::save::categoryCounter(slot, c, levelId).value_or(0));
            data.totals[c] = totals.categoryTotals[c][i];
        }
        data.levelTotal = totals.levelTotals[i];
        data.levelCollected = vorel::save::levelCollected(slot, levelId);
    }
    awardViewer->open(levels);
    // Read after opening, once the viewer has the level data these counts are logged from.
    const std::array<std::string, 3> counts = awardViewer->countTexts();
    std::cout << "award viewer opened at update " << updates << ", bronze " << counts[0] << ", silver " << counts[1]
              << ", gold " << counts[2] << '\n';
    ++updates;
    ++updatesThisSecond;
    return true;
}

namespace {

// Both screen images of a menu over a black window, with no 3D view behind them.
template <class Menu>
void drawMenuScreens(const Menu& menu, vorel::frontend::Resources& resources, vorel::frontend::Canvas& top,
                     vorel::frontend::Canvas& bottom, std::optional<vorel::render::HudOverlay>& overlay, int width,
                     int height) {
    const game_hud::ScreenRects rects = game_hud::screensFor(width, height);
    // A clear is limited by the scissor box, so a box left over from earlier drawing would keep
    // part of the old frame on screen.
    vorel::render::setScissorTest(false);
    vorel::render::setViewport({0, 0, width, height});
    vorel::render::clearWindow({0, 0, 0, 1}, true);
    menu.drawTop(top, resources);
    menu.drawBottom(bottom, resources);
    // The images are painted into the canvases first and then put on the window by the overlay.
    // Without an overlay the window stays black.
    if (overlay) {
        overlay->draw({top.width, top.height, top.pixels.data()}, {bottom.width, bottom.height, bottom.pixels.data()},
                      rects.top, rects.bottom, width, height);
    }
}

}  // namespace

// Returns true when the pause menu has taken the frame, and the level draw must then add nothing
// over it.
bool LevelSession::drawPause(int width, int height) {
    if (!pauseShowing()) return false;
    // The settings window comes first: when it has presented the frame, the menu's own screens are
    // not painted.
    if (qol::pauseEntryPresented(pauseSettings, width, height)) return true;
    drawMenuScreens(*pauseMenu, resources, topCanvas, bottomCanvas, hudOverlay, width, height);
    return true;
}

// Paints into the same two canvases and overlay as the pause menu, so their contents do not last
// from one menu to the other.
bool LevelSession::drawAwardViewer(int width, int height) {
    if (!awardViewerShowing()) return false;
    drawMenuScreens(*awardViewer, resources, topCanvas, bottomCanvas, hudOverlay, width, height);
    return true;
}

}  // namespace game_level
