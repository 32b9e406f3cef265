/*
 * Checks the path from raw SDL events to the settings menu and then the menu window itself. The
 * first tests feed hand-built events straight into the translation functions and compare the
 * results as text. The later ones build a UiMenuWindow on ports that a fixture supplies, open it,
 * and drive it through consume and present as a game loop would. A window reports its failures on
 * stderr, so those tests capture that stream around the call in question. The quit and drawing
 * tests also share SDL's event queue and one GL context with other tests, so they clear leftovers
 * first.
 */
#include "qol/menu_window.hpp"

#include "render/frame_keep.hpp"
#include "render/window.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/menu_ports.hpp"
#include "tests/support/qol_settings.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <optional>
#include <stdexcept>

namespace vorel::testsupport {
namespace {

using qol::ui::Event;
using qol::ui::EventKind;
using qol::ui::InputSource;
using qol::ui::Key;

// Everything but the key symbol and the repeat flag stays zero, so a test that passes cannot
// depend on a scancode or a modifier.
SDL_Event keyDown(SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// SDL_Event is a union, so the coordinates must go into the member that belongs to the type. The
// button argument is ignored for motion, where callers pass 0.
SDL_Event mouse(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

// SDL marks a wheel with reversed values as flipped. The table below expects wheel(1, false) to
// give -1 and wheel(1, true) to give 1.
SDL_Event wheel(int y, bool flipped) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return e;
}

SDL_Event padDown(Uint8 button) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = button;
    return e;
}

// The parts of a menu event that matter for its kind, as one comparable text.
std::string describe(const std::optional<Event>& e) {
    // No event gets a text too, so rows that expect nothing are compared in the same way as the
    // others.
    if (!e) return "none";
    switch (e->kind) {
    case EventKind::Key: return "key " + std::to_string(static_cast<int>(e->key));
    case EventKind::MouseMove: return "move " + std::to_string(e->x) + "," + std::to_string(e->y);
    case EventKind::MouseDown: return "down " + std::to_string(e->x) + "," + std::to_string(e->y);
    case EventKind::MouseUp: return "up " + std::to_string(e->x) + "," + std::to_string(e->y);
    case EventKind::RightClick: return "right " + std::to_string(e->x) + "," + std::to_string(e->y);
    case EventKind::Wheel: return "wheel " + std::to_string(e->delta);
    case EventKind::Input: return "input " + std::to_string(static_cast<int>(e->source)) + " " + e->text;
    }
    return "?";
}

// Builds the same text as describe, so a row names its Key and does not depend on the enumerator's
// number.
std::string key(Key k) { return "key " + std::to_string(static_cast<int>(k)); }

// With capturing on, a press becomes an Input carrying the name of the key or button, but Delete
// and Escape keep their menu meaning. With it off, Return and the keypad Enter both give
// Key::Enter, and a key the menu has no use for, such as W, gives nothing.
TEST(MenuEventFor, TranslatesSdlEventsAsTheTableSays) {
    struct Case {
        SDL_Event event;
        bool capturing;
        // One factor is passed for both axes. At 2 the window point (100, 50) is expected at
        // 200,100.
        float scale;
        std::string expected;
    };
    // The number after "input" is the source: 0 for a key, 1 for a mouse button, 2 for a pad
    // button. Left and right clicks stay pointer events even while capturing; just the other named
    // buttons become inputs. Mouse button 9 and pad button 40 have no name to bind, so they give
    // nothing. A wheel step of 0 gives nothing either.
    const Case cases[] = {
        {keyDown(SDLK_DOWN, true), false, 1, "none"},
        {keyDown(SDLK_LCTRL), true, 1, "input 0 Left_Ctrl"},
        {keyDown(SDLK_DELETE), true, 1, key(Key::Delete)},
        {keyDown(SDLK_ESCAPE), true, 1, key(Key::Escape)},
        {keyDown(SDLK_RETURN), true, 1, "input 0 Return"},
        {keyDown(SDLK_RETURN), false, 1, key(Key::Enter)},
        {keyDown(SDLK_KP_ENTER), false, 1, key(Key::Enter)},
        {keyDown(SDLK_ESCAPE), false, 1, key(Key::Escape)},
        {keyDown(SDLK_q), false, 1, key(Key::Q)},
        {keyDown(SDLK_e), false, 1, key(Key::E)},
        {keyDown(SDLK_DELETE), false, 1, key(Key::Delete)},
        {keyDown(SDLK_PAGEUP), false, 1, key(Key::PageUp)},
        {keyDown(SDLK_PAGEDOWN), false, 1, key(Key::PageDown)},
        {keyDown(SDLK_UP), false, 1, key(Key::Up)},
        {keyDown(SDLK_DOWN), false, 1, key(Key::Down)},
        {keyDown(SDLK_LEFT), false, 1, key(Key::Left)},
        {keyDown(SDLK_RIGHT), false, 1, key(Key::Right)},
        {keyDown(SDLK_w), false, 1, "none"},
        {mouse(SDL_MOUSEMOTION, 0, 100, 50), false, 2, "move 200,100"},
        {mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 50), false, 2, "down 200,100"},
        {mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 5), true, 1.5f, "down 5,8"},  // 4.5 and 7.5 away from zero
        {mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 20), true, 1, "right 10,20"},
        {mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 10, 20), true, 1, "input 1 Middle"},
        {mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X2, 10, 20), true, 1, "input 1 X2"},
        {mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 10, 20), false, 1, "none"},
        {mouse(SDL_MOUSEBUTTONDOWN, 9, 10, 20), true, 1, "none"},
        {mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 50), false, 2, "up 200,100"},
        {mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 100, 50), false, 2, "none"},
        {wheel(1, false), false, 1, "wheel -1"},
        {wheel(-2, false), false, 1, "wheel 2"},
        {wheel(1, true), false, 1, "wheel 1"},
        {wheel(0, false), false, 1, "none"},
        {padDown(SDL_CONTROLLER_BUTTON_B), true, 1, "input 2 b"},
        {padDown(SDL_CONTROLLER_BUTTON_A), true, 1, "input 2 a"},
        {padDown(40), true, 1, "none"},
        {padDown(SDL_CONTROLLER_BUTTON_A), false, 1, key(Key::PadA)},
        {padDown(SDL_CONTROLLER_BUTTON_B), false, 1, key(Key::PadB)},
        {padDown(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), false, 1, key(Key::PadLB)},
        {padDown(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), false, 1, key(Key::PadRB)},
        {padDown(SDL_CONTROLLER_BUTTON_DPAD_UP), false, 1, key(Key::PadUp)},
        {padDown(SDL_CONTROLLER_BUTTON_DPAD_DOWN), false, 1, key(Key::PadDown)},
        {padDown(SDL_CONTROLLER_BUTTON_DPAD_LEFT), false, 1, key(Key::PadLeft)},
        {padDown(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), false, 1, key(Key::PadRight)},
        {padDown(SDL_CONTROLLER_BUTTON_START), false, 1, "none"},
    };
    // The expected text doubles as the failure message, since an SDL_Event cannot be printed.
    for (const Case& c : cases)
        EXPECT_EQ(describe(qol::menuEventFor(c.event, c.capturing, c.scale, c.scale)), c.expected) << c.expected;
    SDL_Event other{};
    other.type = SDL_KEYUP;
    EXPECT_EQ(describe(qol::menuEventFor(other, false, 1, 1)), "none");
}

TEST(MenuEventFor, MenuTakesPressesButNotReleases) {
    struct Case {
        Uint32 type;
        bool taken;
    };
    for (const Case c : {Case{SDL_KEYDOWN, true}, Case{SDL_MOUSEMOTION, true}, Case{SDL_MOUSEBUTTONDOWN, true},
                         Case{SDL_MOUSEWHEEL, true}, Case{SDL_CONTROLLERBUTTONDOWN, true}, Case{SDL_KEYUP, false},
                         Case{SDL_MOUSEBUTTONUP, false}, Case{SDL_CONTROLLERBUTTONUP, false}, Case{SDL_QUIT, false}}) {
        // Only the type is set, so the answer has to come from the type alone. A release is left
        // to the game, which may have seen the press before the menu opened.
        SDL_Event e{};
        e.type = c.type;
        EXPECT_EQ(qol::menuConsumes(e), c.taken) << c.type;
    }
    // A true first argument decides the step by itself. The second one matters only when the first
    // is false, where it chooses between None and Keep.
    EXPECT_EQ(qol::backdropStepFor(true, true), qol::BackdropStep::Kept);
    EXPECT_EQ(qol::backdropStepFor(true, false), qol::BackdropStep::Kept);
    EXPECT_EQ(qol::backdropStepFor(false, true), qol::BackdropStep::None);
    EXPECT_EQ(qol::backdropStepFor(false, false), qol::BackdropStep::Keep);
}

// ---- the window

const std::vector<std::string> kNames(9, "Language");

// Tests declare the fixture before the window, so the window is destroyed first and its folder
// still exists until then.
struct WindowFixture {
    ActiveSettingsReset reset;
    TempDir dir;

    // The single display mode equals the desktop size, a combination that opens. Tests change the
    // other fields on the returned value before moving it into a window.
    qol::StoresPorts ports(std::string settingsPath) {
        qol::StoresPorts p;
        p.settingsPath = std::move(settingsPath);
        p.modes = {{1280, 720}};
        p.desktop = {1280, 720};
        return p;
    }
};

// The folder in the way breaks the write but not the opening, so the failure shows up at the first
// changed setting.
TEST(UiMenuWindow, AFailedCommitIsReportedAndTheMenuGoesOn) {
    WindowFixture f;
    std::filesystem::create_directories(f.dir.path() / "qol.cfg");  // a folder where the file should be
    const std::string path = (f.dir.path() / "qol.cfg").string();
    qol::UiMenuWindow window(f.ports(path), kNames);
    window.open();
    ASSERT_TRUE(window.isOpen());
    window.consume(keyDown(SDLK_e), 1280, 720);
    // An assertion rather than an expectation, because the next presses would change some other
    // page's row if E had not moved to this tab.
    ASSERT_EQ(window.menu().page()->title, "Quality of life");
    window.consume(keyDown(SDLK_DOWN), 1280, 720);
    // The capture runs until GetCapturedStderr, and googletest allows one capture of a stream at a
    // time, so each start here is paired with a read.
    testing::internal::CaptureStderr();
    // The press counts as taken although its commit fails.
    EXPECT_TRUE(window.consume(keyDown(SDLK_RETURN), 1280, 720));  // flips "Widened view"
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "settings menu: Cannot write QoL configuration " + path + "\n");
    EXPECT_TRUE(window.isOpen());
    // A value that could not be saved does not come into force: the active settings still equal
    // the defaults.
    EXPECT_EQ(qol::activeSettings(), qol::Settings{});
}

TEST(UiMenuWindow, APortThatCannotBeMadeLeavesTheMenuClosed) {
    WindowFixture f;
    auto ports = f.ports((f.dir.path() / "qol.cfg").string());
    // The explicit return type is needed, since a lambda that only throws would be deduced to
    // return void.
    ports.makeControls = []() -> std::unique_ptr<qol::ControlsPort> { throw std::runtime_error("no controls.default.cfg"); };
    qol::UiMenuWindow window(std::move(ports), kNames);
    testing::internal::CaptureStderr();
    window.open();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "settings menu: no controls.default.cfg\n");
    EXPECT_FALSE(window.isOpen());
    // A closed window takes no press, so the key stays available to the game.
    EXPECT_FALSE(window.consume(keyDown(SDLK_DOWN), 1280, 720));
    // The first ports were moved into the other window, so a fresh set is made here.
    auto bad = f.ports((f.dir.path() / "qol.cfg").string());
    // The only mode is 1280 by 720, and with this desktop size opening is refused. Constructing
    // the window still works, as the ports are checked in open.
    bad.desktop = {100, 100};
    qol::UiMenuWindow invalid(std::move(bad), kNames);
    testing::internal::CaptureStderr();
    invalid.open();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "settings menu: the display modes or the desktop size are invalid\n");
    EXPECT_FALSE(invalid.isOpen());
}

TEST(UiMenuWindow, RepeatsAreTakenButGiveOneEventAndQuitPushesSdlQuit) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    // An SDL_QUIT left in the queue by an earlier test would otherwise satisfy the check at the
    // end.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    WindowFixture f;
    auto ports = f.ports((f.dir.path() / "qol.cfg").string());
    ports.quitWithoutGame = true;
    qol::UiMenuWindow window(std::move(ports), kNames);
    window.open();
    ASSERT_EQ(window.menu().tabTitles()[0], "Game");
    EXPECT_TRUE(window.consume(keyDown(SDLK_RETURN), 1280, 720));
    // Quitting asks first. The question starts on button 1, so Return alone would not confirm; the
    // test has to move left to button 0.
    EXPECT_EQ(window.menu().modal(), qol::ui::Modal::Question);
    EXPECT_TRUE(window.consume(keyDown(SDLK_LEFT, true), 1280, 720));  // a repeat: taken, no event
    EXPECT_EQ(window.menu().selectedButton(), 1);
    window.consume(keyDown(SDLK_LEFT), 1280, 720);
    EXPECT_EQ(window.menu().selectedButton(), 0);
    EXPECT_FALSE(window.consume(mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 1), 1280, 720));
    window.consume(keyDown(SDLK_RETURN), 1280, 720);
    // The queue is drained to its end, because other events may lie before or after the quit.
    SDL_Event e{};
    bool quit = false;
    while (SDL_PollEvent(&e)) quit = quit || e.type == SDL_QUIT;
    EXPECT_TRUE(quit);
}

TEST(UiMenuWindow, PresentKeepsTheGameFrameFirstThenDrawsTheMenuOverIt) {
    std::string why;
    GlContext* gl = sharedGlContext(why);
    if (!gl) GTEST_SKIP() << why;
    // The GL context is shared between tests, so a frame kept by an earlier one must go before
    // this test can see the first present without a frame.
    render::releaseKeptFrame();
    WindowFixture f;
    qol::UiMenuWindow window(f.ports(""), kNames);
    EXPECT_FALSE(window.present(64, 64));  // closed
    window.open();
    // Just opened, the window has no game frame to draw over. It asks for one and returns false,
    // which leaves this frame to the game.
    EXPECT_FALSE(window.present(64, 64));
    EXPECT_TRUE(window.backdrop().requested);
    // The game draws its frame, which the presenter keeps.
    render::clearWindow({0, 1, 0, 1}, false);
    render::keepFrameIfRequested(64, 64);
    EXPECT_TRUE(window.present(0, 64));  // minimised: owned, nothing drawn
    EXPECT_TRUE(window.present(64, 64));
    // The drawing must have finished before the pixels are read back.
    render::waitForGpu();
    const auto pixels = render::readWindowPixels(64, 64);
    int panel = 0;
    // Pixels are four bytes each, and the bound keeps the third colour byte in range. The green
    // clear colour cannot match the panel colour counted here.
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
        if (pixels[i] == 22 && pixels[i + 1] == 24 && pixels[i + 2] == 29) ++panel;
    // More than 1024 of the 4096 pixels must show the panel.
    EXPECT_GT(panel, 64 * 64 / 4);
    // The pointer is scaled from window to drawable pixels: a 32x32 window maps onto 64x64.
    window.consume(keyDown(SDLK_ESCAPE), 32, 32);
    // Closing also drops the request and the kept frame, so the next opening cannot show an old
    // picture.
    EXPECT_FALSE(window.isOpen());
    EXPECT_FALSE(window.backdrop().requested);
    EXPECT_FALSE(render::frameKept());
}

}  // namespace
}  // namespace vorel::testsupport
