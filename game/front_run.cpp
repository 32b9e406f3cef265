/*
 * Drives the front end's screens and returns the slot and new-game choice they end with. With a
 * script, the script runs first and at most one frame is drawn. Otherwise each turn of a loop
 * offers every SDL event to the menu, then to the click handler, then to the input state. The step
 * clock then calls the step, which turns input into button bits, updates the front end and passes
 * on its sounds. The two canvases are drawn and shown last, unless the menu presents the window
 * itself.
 */
#include "game/front_run.hpp"

#include "frontend/canvas.hpp"
#include "frontend/front_script.hpp"
#include "frontend/movie_host.hpp"
#include "frontend/resources.hpp"
#include "frontend/slot_summaries.hpp"
#include "game/movie_sound.hpp"
#include "game/movie_source.hpp"
#include "qol/draw/front_clicks.hpp"
#include "qol/draw/front_menu.hpp"
#include "qol/draw/front_present.hpp"
#include "render/front_presenter.hpp"
#include "render/screenshot.hpp"
#include "render/window.hpp"
#include "runtime/world/scheduler.hpp"

#include <iostream>
#include <mutex>
#include <optional>
#include <utility>

namespace game_front {
namespace {

// The result points into the canvas's own pixel storage, so it must be used before the canvas is
// resized or destroyed.
vorel::render::Pixels pixelsOf(const vorel::frontend::Canvas& canvas) {
    return {canvas.width, canvas.height, canvas.pixels.data()};
}

}  // namespace

// Compares each row with the state stored for it, so the array must be kept between calls. With A
// held for three steps from an all-false array, the results are 0x01, 0 and 0. The row order fixes
// what each index of the array means.
std::uint32_t frontStepBits(const vorel::InputState& input, std::array<bool, kFrontPadRows>& previous) {
    const int vertical = input.vertical();
    const std::array<std::pair<bool, std::uint32_t>, kFrontPadRows> rows{{
        {vertical < 0, 0x40},
        {vertical > 0, 0x80},
        {input.active(vorel::Action::A), 0x01},
        {input.active(vorel::Action::B), 0x02},
        {input.active(vorel::Action::X), 0x400},
        {input.active(vorel::Action::Y), 0x800},
        {input.active(vorel::Action::Start), 0x08},
    }};
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < kFrontPadRows; ++i) {
        if (rows[i].first && !previous[i]) bits |= rows[i].second;
        // Stored even when no bit was set, so that a release lets the next press count again.
        previous[i] = rows[i].first;
    }
    return bits;
}

void FrontDebugOverlay::draw(const vorel::InputState& input, const vorel::frontend::FrontEnd& front, int width,
                             int height) {
    // The action inverts the starting choice: an overlay that starts visible is hidden while the
    // action is active, and the reverse.
    const bool visible = startVisible != input.active(vorel::Action::DebugOverlay);
    metrics.setVisible(visible);
    if (!visible) return;
    // Made on the first visible frame, so a run that never shows the overlay never creates one.
    if (!overlay) overlay = std::make_unique<vorel::render::DebugOverlay>();
    overlay->draw(vorel::runtime::debugFrontEndLines(metrics.readout(), vorel::frontend::screenName(front.flow.screen)),
                  width, height);
}

Outcome run(SDL_Window* window, vorel::InputState& input, vorel::assets::VaskArchive& archive, GameAudio* audio,
            const Options& options, const std::function<unsigned()>& clock) {
    vorel::frontend::Resources resources(archive);
    game_movie::MovieSource host(options.movieFolder);
    vorel::frontend::FlowConfig config;
    config.askLanguage = options.askLanguage ? 1 : 0;
    config.language = options.language;
    if (!options.saveFile.empty()) {
        config.slots = vorel::frontend::slotSummariesFromSave(options.saveFile, archive, options.language);
    }
    // The front end gets a pointer to the movie source, which is declared earlier and therefore
    // destroyed later.
    vorel::frontend::FrontEnd front(resources, &host, config);
    vorel::frontend::Canvas top(400, 240);
    vorel::frontend::Canvas bottom(320, 240);
    vorel::render::FrontPresenter presenter(400, 320, 240);
    game_movie::MovieSound movieSound;
    FrontDebugOverlay debug;
    debug.startVisible = options.debugOverlay;

    // Puts the loading spinner over the drawn screens and shows them at the window's drawable
    // size with the debug overlay; returns that size.
    const auto showFrame = [&] {
        // Drawn into the bottom canvas, so it has to come before either way of presenting that
        // canvas.
        qol::drawFrontLoadingSpinner(bottom, resources, front.flow);
        int width = 0;
        int height = 0;
        SDL_GL_GetDrawableSize(window, &width, &height);
        // The plain presenter is the fallback, used when this call reports that it did not present
        // the panels.
        if (!qol::presentFrontPanels(presenter, top, pixelsOf(bottom), resources, front, width, height)) {
            presenter.present(pixelsOf(top), pixelsOf(bottom), width, height);
        }
        debug.draw(input, front, width, height);
        return std::pair{width, height};
    };

    const auto printReports = [&front] {
        for (const std::string& line : front.takeReports()) std::cout << line << '\n';
    };

    // Overwrites just the slot and new-game fields, so the quit and scripted flags of the outcome
    // passed in survive.
    const auto outcomeOfFlow = [&front](Outcome outcome) {
        outcome.slot = static_cast<int>(front.flow.chosenSlot);
        outcome.newGame = front.flow.newGame;
        return outcome;
    };

    if (!options.frontScript.empty()) {
        // No events, no sound: the script alone drives the front end.
        const unsigned updates = vorel::frontend::runScript(front, options.frontScript, {});
        printReports();
        Outcome outcome = outcomeOfFlow({});
        // A script that finishes the flow returns with the scripted flag still false and without a
        // frame or screenshot.
        if (front.flow.screen == vorel::frontend::Screen::Done) return outcome;
        front.draw(top, bottom);
        const auto [width, height] = showFrame();
        vorel::render::waitForGpu();
        // Taken before the swap, because the back buffer's contents are not guaranteed after it.
        if (!options.screenshot.empty()) vorel::render::saveScreenshot(options.screenshot, width, height);
        std::cout << "front end: " << updates << " update(s), screen " << vorel::frontend::screenName(front.flow.screen)
                  << ", " << (options.screenshot.empty() ? std::string() : "saved " + options.screenshot) << '\n';
        SDL_GL_SwapWindow(window);
        outcome.scripted = true;
        return outcome;
    }

    qol::FrontMenu menu(resources, options.stores);
    qol::FrontClicks clicks;
    vorel::runtime::Scheduler stepClock(vorel::runtime::StepConfig{0.03f, 0.07f, 0.0f, 1.0f, false, 1}, clock(), 3000u);
    // Lives outside the step so that edges carry over from step to step: an action held through
    // two steps of one frame gives its bit in the first alone.
    std::array<bool, kFrontPadRows> previous{};

    // The order matters: the pad bits are set first, then the clicks and the menu work on the same
    // input, and the front end sees the result.
    const auto step = [&](float dt) {
        vorel::frontend::FrontInput frontInput;
        frontInput.buttons = frontStepBits(input, previous);
        clicks.apply(frontInput);
        menu.steer(front, dt, frontInput);
        front.update(dt, frontInput);
        printReports();
        if (audio != nullptr) {
            for (const int id : front.flow.takeSounds()) {
                // The sounds are taken from the flow before this test, so those that come while no
                // device is open are dropped rather than played later.
                if (audio->device == 0 || !audio->sounds) continue;
                // The audio thread mixes under the same mutex, so the player must not be touched
                // without it.
                const std::lock_guard<std::mutex> lock(audio->mutex);
                audio->sounds->play(static_cast<unsigned>(id), nullptr, 0);
            }
        }
        const std::vector<std::uint8_t> sound = front.takeMovieAudio();
        // Movie sound goes to a device of its own, so the mutex of the game audio is not needed.
        // SDL copies the queued bytes, which lets the vector go at the end of the step.
        if (movieSound.device != 0 && !sound.empty()) {
            SDL_QueueAudio(movieSound.device, sound.data(), static_cast<std::uint32_t>(sound.size()));
        }
    };

    Outcome outcome;
    while (front.flow.screen != vorel::frontend::Screen::Done) {
        debug.metrics.frame();
        bool quit = false;
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            int w = 0;
            int h = 0;
            // Mouse events use window coordinates, which can differ from the drawable pixels used
            // for presenting.
            SDL_GetWindowSize(window, &w, &h);
            if (menu.consume(event, w, h, front.flow)) continue;
            // Read again so that clicks are measured against the size the window has after the
            // menu handled the event.
            SDL_GetWindowSize(window, &w, &h);
            if (clicks.consume(event, w, h, front)) continue;
            switch (event.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                input.event(vorel::Source::Key, event.key.keysym.sym, event.type == SDL_KEYDOWN, event.key.repeat != 0);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                input.event(vorel::Source::Mouse, event.button.button, event.type == SDL_MOUSEBUTTONDOWN, false);
                break;
            case SDL_QUIT:
                quit = true;
                break;
            case SDL_WINDOWEVENT:
                // Key releases made while another window has the focus do not arrive here, so a
                // held key could otherwise stay active.
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input.reset();
                break;
            default:
                break;
            }
        }
        if (options.framePoll) options.framePoll();
        // While the menu presents the window, the front end is neither stepped nor drawn, and the
        // sound player is not updated.
        if (!menu.present(window)) {
            stepClock.advance(clock(), step);
            if (audio != nullptr && audio->sounds) {
                // The lock ends with this block, so the audio thread does not wait while the
                // canvases are drawn.
                const std::lock_guard<std::mutex> lock(audio->mutex);
                audio->sounds->update();
            }
            front.draw(top, bottom);
            // Comes after the front end's own drawing so that the button lies on top of it.
            menu.drawButton(bottom, front.flow);
            showFrame();
        }
        SDL_GL_SwapWindow(window);
        // Acted on after the event queue is empty and the frame is shown. The outcome still
        // carries the slot the flow held at that moment.
        if (quit) {
            outcome.quit = true;
            break;
        }
    }
    return outcomeOfFlow(outcome);
}

}  // namespace game_front
