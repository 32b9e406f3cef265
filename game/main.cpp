// vorel-game: the game program. It reads its command line, opens the controls, the archive,
// the window with its GL context and the audio output, and then runs the front end or a
// chain of level sessions, one per level, each driven frame by frame.
#include "assets/archive.hpp"
#include "assets/level.hpp"
#include "game/front_run.hpp"
#include "game/game_audio.hpp"
#include "game/game_options.hpp"
#include "game/key_resolver.hpp"
#include "game/level_clock.hpp"
#include "game/pad_device.hpp"
#include "game/pad_input.hpp"
#include "game/save_progress.hpp"
#include "game/session/level_session.hpp"
#include "game/touch_tracker.hpp"
#include "qol/bindings.hpp"
#include "qol/input_state.hpp"
#include "qol/draw/game_options_port.hpp"
#include "qol/qol_window.hpp"
#include "qol/settings.hpp"
#include "render/debug_overlay.hpp"
#include "render/screenshot.hpp"
#include "render/window.hpp"
#include "render/window_creation.hpp"
#include "runtime/world/debug_metrics.hpp"
#include "runtime/world/scene_change.hpp"

#include <SDL.h>

#include <exception>
#include <functional>
#include <mutex>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The caption is fixed for the life of the window: run passes it once to SDL_CreateWindow.
const char* const kCaption = "Tovalun - development runtime (not the playable game)";
// Read once per run in runLevels, whichever level is played, because the scene-change objects lent
// to the sessions are taken from this level.
const char* const kHubLevel = "levels/levels/lvl_the_city.blvl";

using Display = vorel::render::SdlDisplay;

// Closes the controller at the end of the run, while SDL's controller subsystem is still up.
struct ControllerHolder {
    // PadDevice has no destructor of its own, so this holder is what closes the controller when
    // run returns or an exception unwinds it.
    ~ControllerHolder() { pad.close(); }
    PadDevice pad;
};

// All members refer to locals of run, so a Program must not outlive that call. Options are shared
// for writing: runFrontEnd stores the player's choice there and runLevels acts on it. The audio
// optional is empty when the output could not be opened, so it must be tested before use.
struct Program {
    game_options::Options& options;
    vorel::InputState& input;
    vorel::assets::VaskArchive& archive;
    PadDevice& pad;
    vorel::runtime::QolWindow& qol;
    Display& display;
    std::optional<GameAudio>& audio;
};

vorel::assets::Level readHubLevel(vorel::assets::VaskArchive& archive) {
    return archive.parseRequired(kHubLevel, vorel::assets::parseLevel);
}

// Events of one frame; false when the window was closed.
bool handleEvents(Program& program, game_level::LevelSession& session, game_touch::Tracker& touch) {
    // Each event passes the pause settings, the touch tracker, the mouse camera and then the input
    // state, and the first two can keep it from the rest. After a close request the queue is still
    // drained, so the false answer comes only once no event is left.
    bool running = true;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        // A consumed event reaches none of the steps below, so a key or click used by the settings
        // page does not also act as a game button.
        if (session.pauseSettingsConsume(event, program.display.window)) continue;
        // The release may go to another window once focus is gone, so the touch ends here. The
        // event is not skipped, because the switch below still has to clear the held inputs.
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) touch.active = false;
        // The answer of place is dropped for a drag; only a press uses it to decide whether a
        // touch begins. The motion then goes on to the mouse camera.
        if (event.type == SDL_MOUSEMOTION && touch.active) {
            touch.place(program.display.window, event.motion.x, event.motion.y, true);
        }
        if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
            // A left press is a touch only when place accepts the position. Otherwise it falls
            // through to the camera and to the mouse bindings.
            touch.active = touch.place(program.display.window, event.button.x, event.button.y, false);
            if (touch.active) continue;
        }
        // The press of a touch never reached the input state, so its release is held back too.
        // Without an active touch the release goes on, or a bound left button would stay held.
        if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT && touch.active) {
            touch.active = false;
            continue;
        }
        session.mouseCameraEvent(event, program.display.window);
        switch (event.type) {
        case SDL_QUIT:
            running = false;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) program.input.reset();
            break;
        case SDL_KEYDOWN:
            // The target is chosen before the press is fed, from the page open at that moment.
            // Escape, which run fixes to Start, thus counts as Start while pausePage() is 0 and as
            // B on any other page.
            program.input.retargetFixed(vorel::Source::Key, event.key.keysym.sym,
                                        session.pausePage() != 0 ? vorel::Action::B : vorel::Action::Start);
            program.input.event(vorel::Source::Key, event.key.keysym.sym, true, event.key.repeat != 0);
            break;
        case SDL_KEYUP:
            program.input.event(vorel::Source::Key, event.key.keysym.sym, false, event.key.repeat != 0);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            program.input.event(vorel::Source::Mouse, event.button.button, event.type == SDL_MOUSEBUTTONDOWN, false);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // Only the controller that openFirst recorded may press buttons.
            if (event.cbutton.which == program.pad.instanceId) {
                vorel::runtime::feedPadButton(program.input, event.cbutton.button,
                                              event.type == SDL_CONTROLLERBUTTONDOWN);
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // openFirst overwrites the handle without closing it, so a newly attached controller
            // is ignored while one is open.
            if (program.pad.controller == nullptr) program.pad.openFirst();
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            // For a removal SDL gives the instance id, so the loss of some other controller
            // changes nothing. The order matters: close frees the handle, reset lets go of buttons
            // whose release will never arrive, and only then may openFirst look for a replacement.
            if (program.pad.controller != nullptr && event.cdevice.which == program.pad.instanceId) {
                program.pad.close();
                program.input.reset();
                program.pad.openFirst();
            }
            break;
        default:
            break;
        }
    }
    return running;
}

// One level session's frames; true when the run goes on to a scene change.
void frameLoop(Program& program, game_level::LevelSession& session, vorel::runtime::DebugMetrics& metrics,
               std::unique_ptr<vorel::render::DebugOverlay>& overlay) {
    const game_options::Options& options = program.options;
    game_touch::Tracker touch;
    std::uint32_t lastRateTime = SDL_GetTicks();
    bool keepRunning = true;
    while (keepRunning) {
        keepRunning = handleEvents(program, session, touch);
        session.mouseCameraFrame(program.display.window);
        // Polling also happens on the passes that merely wait for the deadline, so window actions
        // respond between updates.
        program.qol.poll(program.input);
        program.qol.syncSeatedControls(options.configPath, program.input, session.playerSeated(), session.screenOpen());
        // Live play is paced by the session's clock, and a scripted session skips the wait. With a
        // deadline of 1000 ticks, a pass at 974 sleeps and one at 975 updates; 25 ticks are about
        // 8.3 ms of the 33.3 ms between deadlines.
        if (!session.scripted()) {
            const unsigned now =
                game_level::clockTicks(SDL_GetPerformanceCounter() - session.clockStart(), session.clockFrequency());
            if (game_level::tooEarly(session.frameDeadlineValid(), session.frameDeadline(), now)) {
                SDL_Delay(1);
                continue;  // events stay live while waiting; a close ends the loop without an update
            }
        }
        if (!keepRunning) break;
        metrics.frame();
        // The pad is built after the events and the poll, so this update sees the newest input.
        session.advance(buildPadState(program.input, touch));
        int width = 0;
        int height = 0;
        SDL_GL_GetDrawableSize(program.display.window, &width, &height);
        // The action inverts the option: an overlay switched on at the command line is hidden
        // while the action is active, and one left off is shown.
        const bool shown = options.debugOverlay != program.input.active(vorel::Action::DebugOverlay);
        metrics.setVisible(shown);
        if (!shown) {
            session.draw(width, height);
        } else {
            // Made on the first frame that shows it, so a session that never does creates no
            // overlay.
            if (!overlay) overlay = std::make_unique<vorel::render::DebugOverlay>();
            // The timer encloses the session's drawing alone; the overlay draws after end and does
            // not count itself.
            overlay->frameTimer.begin();
            session.draw(width, height);
            const vorel::render::FrameStats stats = overlay->frameTimer.end();
            vorel::runtime::DebugReadout readout = metrics.readout();
            // Not every frame has a GPU time, so the value is marked valid only when one came with
            // the statistics.
            if (stats.hasGpuTime) {
                readout.gpuMs = stats.gpuMilliseconds;
                readout.gpuValid = true;
            }
            readout.draws = static_cast<std::uint32_t>(stats.drawCalls);
            readout.drawsValid = true;
            // Text and panel go to the top screen's corner, clear of the border around the screens.
            const vorel::render::PixelRect top = game_hud::screensFor(width, height).top;
            // The last argument turns a rectangle counted up from the bottom edge into a distance
            // from the top edge. With height 720, top.y 400 and top.height 300 it is 20.
            overlay->draw(vorel::runtime::debugOverlayLines(readout, session.debugValues()), width, height, top.x,
                          height - (top.y + top.height));
        }
        // Both calls come before the buffer swap, as the content of the back buffer is undefined
        // afterwards.
        const auto saveScreenshot = [&] {
            vorel::render::waitForGpu();
            vorel::render::saveScreenshot(options.screenshot, width, height);
            std::cout << "saved " << options.screenshot << " after " << session.updateCount() << " update(s)\n";
        };
        const auto reportRateWhenDue = [&] {
            // The unsigned difference stays right when SDL's millisecond counter wraps: from
            // 0xFFFFFF00 to 0x2E8 it is 1000.
            if (SDL_GetTicks() - lastRateTime >= 1000) {
                session.reportRate();
                lastRateTime = SDL_GetTicks();
            }
        };
        if (session.scripted()) {
            // The script runs across sessions, so earlier updates count as well. With a length of
            // 300 and 120 updates before this session, the loop ends at the session's update 180.
            if (session.updatesBeforeThis() + session.updateCount() >= session.scriptLength()) {
                session.reportScripted();
                if (!options.screenshot.empty()) saveScreenshot();
                SDL_GL_SwapWindow(program.display.window);
                reportRateWhenDue();
                break;
            }
        } else if (!options.screenshot.empty() &&
                   session.updateCount() >= static_cast<std::uint32_t>(std::max(options.frames, 0))) {
            // The condition clamps the frame count at 0 because the cast alone would turn -1 into
            // 4294967295. With 0 the picture is taken after the first update.
            saveScreenshot();
            keepRunning = false;
        }
        // The frame that asked for the switch is still swapped to the window before the loop ends.
        if (session.pendingSceneSwitch()) keepRunning = false;
        SDL_GL_SwapWindow(program.display.window);
        reportRateWhenDue();
    }
}

// Owns what outlives a single session: the hub level, its scene-change objects, the progress and
// the counters. Sessions receive pointers to these, so session is declared last and is destroyed
// first if an exception unwinds the function.
void runLevels(Program& program) {
    game_options::Options& options = program.options;
    // This must precede the first session, since it replaces options.levelPath. It also serves the
    // front end, which sets options.save when a used slot is chosen; a level given on the command
    // line wins.
    if (!options.save.empty() && !options.levelGiven) game_save::chooseContinueLevel(program.archive, options);
    const vorel::assets::Level hub = readHubLevel(program.archive);
    const std::vector<vorel::runtime::SceneChangeObject> sceneChanges = vorel::runtime::sceneChangeObjects(hub);
    vorel::runtime::DebugMetrics metrics;
    std::unique_ptr<vorel::render::DebugOverlay> overlay;
    std::uint32_t updateCount = 0;
    bool afterSceneChange = false;
    game_save::Progress progress;
    std::unique_ptr<game_level::LevelSession> session;
    // One session after another: a pending scene change at the end of a session's frames hands
    // over to a session for its destination; otherwise the run ends.
    for (;;) {
        {
            // Built anew for each session so that it carries the current update count and
            // scene-change flag. The objects its pointers name live in this function or in run.
            game_level::Shared shared;
            shared.archive = &program.archive;
            shared.options = &options;
            shared.audio = &program.audio;
            shared.hubLevel = &hub;
            shared.sceneChanges = &sceneChanges;
            shared.updateCount = updateCount;
            shared.afterSceneChange = afterSceneChange;
            shared.progress = &progress;
            shared.stores = program.qol.menuStores(options.configPath, program.input);
            session = std::make_unique<game_level::LevelSession>(shared);
        }
        frameLoop(program, *session, metrics, overlay);
        overlay.reset();
        session->releaseOverlays();
        // Asked while the old session still exists, because the pending change is read from it.
        // The count and the flag are handed over for the next pass to put into Shared.
        if (!game_level::followSceneChange(*session, options, updateCount, afterSceneChange)) break;
        // Destroyed before the next one is built; assigning over it would keep both levels alive
        // during construction.
        session.reset();
    }
    // The session draws through the GL context, so it has to go before the display closes.
    session.reset();
    program.display.close();
}

// The volume hook of the settings menu: applies the gains to the running audio output at once.
std::function<void(std::optional<float>, std::optional<float>)> volumeHook(std::optional<GameAudio>& audio) {
    // The optional is captured by reference and tested at each call, so the hook does nothing
    // while there is no audio, but it must not outlive the optional. A gain that is not given
    // stays as it is: a call with music alone leaves the sounds untouched.
    return [&audio](std::optional<float> sfx, std::optional<float> music) {
        if (!audio) return;
        const std::lock_guard<std::mutex> lock(audio->mutex);
        if (sfx && audio->sounds) audio->sounds->setMasterVolume(*sfx);
        if (music && audio->music) audio->music->setMasterVolume(*music);
    };
}

// The front end until a slot is chosen; false when the program ends there (window closed or
// a script that stopped before the front end was done).
bool runFrontEnd(Program& program, const std::function<unsigned()>& clock) {
    game_options::Options& options = program.options;
    bool chosen = false;
    {
        game_front::Options front;
        front.movieFolder = game_options::movieFolder(options);
        front.language = options.language;
        front.askLanguage = !options.returning;
        front.frontScript = options.frontScript;
        front.screenshot = options.screenshot;
        front.saveFile = options.frontSave;
        front.debugOverlay = options.debugOverlay;
        // Gives the front end the same per-frame window polling that frameLoop does. The captured
        // Program outlives the call to run below.
        front.framePoll = [&program] { program.qol.poll(program.input); };
        front.stores = program.qol.menuStores(options.configPath, program.input);
        vorel::runtime::QolGameSetup setup;
        setup.loadPath = options.frontSave;
        setup.savePath = options.saveOut;
        setup.startLanguage = options.language;
        setup.soundVolume = options.soundVolume;
        setup.musicVolume = options.musicVolume;
        setup.applyGains = volumeHook(program.audio);
        front.stores.makeGamePort = vorel::runtime::qolGamePortFactory(setup);
        const game_front::Outcome outcome = game_front::run(program.display.window, program.input, program.archive,
                                                            program.audio ? &*program.audio : nullptr, front, clock);
        // After a quit or a stopped script the options stay unchanged and the answer is false,
        // which makes run end without starting a level.
        if (!outcome.quit && !outcome.scripted) {
            chosen = true;
            options.slot = outcome.slot;
            // A new game gets its level and start set here. A used slot only names its file, and
            // chooseContinueLevel then finds the level from that save.
            if (outcome.newGame) {
                options.levelPath = "levels/levels/lvl_01_rizivadorezidov/lvl_01_rizivadorezidov_main.blvl";
                options.newGame = true;
                options.start = game_options::kNewGameStart;
            } else {
                options.save = options.frontSave;
            }
        }
    }
    return chosen;
}

// Sets everything up in order of dependence and throws when the archive, window or GL context
// cannot be used. Missing controller support or audio does not stop the run. Locals are destroyed
// in reverse order, so moving a declaration also changes the shutdown.
void run(const game_options::Options& given) {
    // A copy, because the front end and the level choice write into it.
    game_options::Options options = given;
    vorel::InputState input(vorel::readBindingsFile(options.configPath, resolveKey));
    input.fix(vorel::Action::Start, vorel::Source::Key, SDLK_ESCAPE);
    vorel::assets::VaskArchive archive(options.archivePath);
    archive.loadNames(options.namesPath);
    ControllerHolder controller;
    Display display;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) controller.pad.openFirst();
    // The attributes must be set before the window is created, because SDL picks the window's
    // pixel format from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 6);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    std::optional<std::pair<int, int>> size;
    if (options.windowGiven) size = std::make_pair(options.windowWidth, options.windowHeight);
    // Made before the window, since the flags and the initial size come from it, and attached once
    // the window exists.
    vorel::runtime::QolWindow qol(qol::settingsPathFor(options.configPath), size);
    const std::uint32_t flags =
        qol.windowFlags() | vorel::render::hiddenWindowFlagsFromEnvironment() | SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    display.window = SDL_CreateWindow(kCaption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, qol.initialSize().first,
                                      qol.initialSize().second, flags);
    if (display.window == nullptr) throw std::runtime_error(vorel::render::noGlContextMessage(SDL_GetError()));
    qol.attach(display.window);
    qol.syncControls(options.configPath, input);
    display.context = SDL_GL_CreateContext(display.window);
    if (display.context == nullptr) throw std::runtime_error(vorel::render::noGlContextMessage(SDL_GetError()));
    // A context that was created can still be unsuitable; an empty text means it will do.
    const std::string problem = vorel::render::currentGlContextProblem();
    if (!problem.empty()) throw std::runtime_error(vorel::render::noGlContextMessage(problem));
    SDL_GL_SetSwapInterval(1);
    std::optional<GameAudio> audio;
    // If construction throws, the optional stays empty and the game runs silently.
    try {
        audio.emplace(archive, static_cast<unsigned char>(options.soundVolume), static_cast<unsigned char>(options.musicVolume));
    } catch (const std::exception& e) {
        std::cout << "audio: disabled (" << e.what() << ")\n";
    }
    const unsigned long long frequency = SDL_GetPerformanceFrequency();
    const unsigned long long startCounter = SDL_GetPerformanceCounter();
    Program program{options, input, archive, controller.pad, qol, display, audio};
    if (!options.gameplay) {
        // Captures both numbers by value, so the front end's ticks count from this start; each
        // level session measures from its own clockStart().
        const std::function<unsigned()> clock = [frequency, startCounter] {
            return game_level::clockTicks(SDL_GetPerformanceCounter() - startCounter, frequency);
        };
        if (!runFrontEnd(program, clock)) {
            audio.reset();
            display.close();
            return;
        }
    }
    runLevels(program);
    audio.reset();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // Parsing sits inside the try block too, so a bad command line ends with a message and
        // exit code 1.
        run(game_options::parse(argc, argv));
    } catch (const std::exception& e) {
        // Flushed first so that earlier progress lines appear before the error.
        std::cout.flush();
        std::cerr << "vorel-game: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
