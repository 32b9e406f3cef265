/*
 * Checks how controls text becomes bindings, how bindings turn input events into active actions,
 * and how window points map onto a 320x240 touch screen. The parser tests run text through read(),
 * with FakeKeys resolving key names, and compare the bindings or the error text. The InputState
 * tests build their state through the same parser, replay events and ask which actions are active;
 * the order of events counts, since toggles and rebinding depend on what is held. The viewport
 * tests stand apart and check integer scaling at its limits.
 */
#include "qol/bindings.hpp"
#include "qol/input_state.hpp"
#include "qol/touch_viewport.hpp"

#include "tests/support/controls_writer.hpp"
#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <sstream>

namespace vorel::testsupport {
namespace {

// A resolver over a few made-up key codes that remembers every name it was asked.
struct FakeKeys {
    std::map<std::string, int> codes{
        {"W", 87}, {"Up", 1001}, {"Left Ctrl", 1002}, {"Keypad Enter", 1003}, {"F3", 1004}};
    std::vector<std::string> asked;

    // The returned function uses this object's map and log, so FakeKeys must outlive it. An
    // unknown name gives 0, which readBindings treats as an invalid line, so no key in the map may
    // have code 0.
    KeyResolver resolver() {
        return [this](const std::string& name) {
            asked.push_back(name);
            const auto it = codes.find(name);
            return it == codes.end() ? 0 : it->second;
        };
    }
};

std::vector<Binding> read(const std::string& text, const KeyResolver& keys) {
    std::istringstream in(text);
    return readBindings(in, keys);
}

std::string readError(const std::string& text) {
    FakeKeys keys;
    return errorText([&] { read(text, keys.resolver()); });
}

// Mode 0 is hold and mode 1 is toggle. Mouse buttons count from 1 and pad buttons from 0, so Left
// is 1 and a is 0. Bindings come out of the parser released and with their toggles off.
TEST(ControlsText, AcceptsTheDocumentedForms) {
    FakeKeys keys;
    const std::string text =
        "# movement\n"
        "Up key W hold\n"
        "Walk key Left_Ctrl hold   # slow walk\n"
        "Y mouse Left hold\n"
        "A pad a hold\n"
        "DebugOverlay key F3 toggle\n";
    // Mouse and pad names do not go through the resolver: after this call, asked holds the three
    // key names only.
    const std::vector<Binding> got = read(text, keys.resolver());
    const std::vector<Binding> want = {
        {Action::Up, Source::Key, 87, 0, false, false},
        {Action::Walk, Source::Key, 1002, 0, false, false},
        {Action::Y, Source::Mouse, 1, 0, false, false},
        {Action::A, Source::Pad, 0, 0, false, false},
        {Action::DebugOverlay, Source::Key, 1004, 1, false, false},
    };
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].action, want[i].action);
        EXPECT_EQ(got[i].source, want[i].source);
        EXPECT_EQ(got[i].code, want[i].code);
        EXPECT_EQ(got[i].mode, want[i].mode);
        EXPECT_FALSE(got[i].held);
        EXPECT_FALSE(got[i].toggled);
    }
    // The underscore reaches the resolver as a blank.
    EXPECT_EQ(keys.asked, (std::vector<std::string>{"W", "Left Ctrl", "F3"}));
}

TEST(ControlsText, OneLineWithTrailingComment) {
    FakeKeys keys;
    const std::vector<Binding> got = read("Walk key Left_Ctrl hold   # slow walk", keys.resolver());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].action, Action::Walk);
    EXPECT_EQ(got[0].code, 1002);
}

TEST(ControlsText, CommentsAndLineEndsAreHarmless) {
    // The variants cover a comment glued to the last word, CRLF line ends, tabs and double blanks,
    // and a text that stops without a line end. Each must give the same single binding.
    for (const char* text : {"Up key W hold # note\n", "Up key W hold# note\n", "Up key W hold\r\n",
                             "\tUp  key\tW hold", "Up key W hold\r\n\r\n# end\r\n"}) {
        SCOPED_TRACE(text);
        FakeKeys keys;
        const std::vector<Binding> got = read(text, keys.resolver());
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].code, 87);
    }
}

TEST(ControlsText, NothingToBindFails) {
    // A text without bindings is an error, not an empty list. The third text does hold a
    // well-formed binding, but behind a #, so it does not count.
    for (const char* text : {"", "\n\n", "# only a comment\n\n   \t\n#Up key W hold\n", "\r\n"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(readError(text), "Controls configuration has no bindings");
    }
}

TEST(ControlsText, BadLineIsNamedByItsNumber) {
    // Blank lines and comments are counted too, which puts the bad line third.
    EXPECT_EQ(readError("\n# c\nUp key W Hold\n"), "Invalid controls configuration at line 3");
    // Each entry breaks one rule and is a good line otherwise, so an entry that gets through
    // points at the check that failed.
    const char* bad[] = {
        "Up key W hold extra",     // five words
        "Up key W",                // three words
        "up key W hold",           // action names are case-sensitive
        "Up key W Hold",           // mode words are case-sensitive
        "Y mouse middle hold",     // mouse button names are case-sensitive
        "A pad A hold",            // the pad name is a
        "Up joystick a hold",      // no such source
        "Up key Nothing hold",     // the resolver knows no such key
        "Up key Left_Ctrl_ hold",  // "Left Ctrl " is no key
        "Up mouse X3 hold",
        "Up pad touchpad2 hold",
        "Up Key W hold",
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        // Good lines before and after: the read still fails as a whole, at the bad line's number.
        const std::string text = "Up key W hold\n\n# comment\n" + std::string(line) + "\nDown key Up hold\n";
        EXPECT_EQ(readError(text), "Invalid controls configuration at line 4");
    }
}

TEST(ControlsText, EveryNameOfEveryTable) {
    // The names as the handheld's buttons, the PC functions and SDL's controller and mouse
    // buttons are numbered.
    const char* actions[] = {"Up",    "Down",   "Left", "Right",        "A",         "B", "X", "Y", "L", "R",
                             "Start", "Select", "Walk", "DebugOverlay", "Fullscreen"};
    const char* pads[] = {"a",
                          "b",
                          "x",
                          "y",
                          "back",
                          "guide",
                          "start",
                          "leftstick",
                          "rightstick",
                          "leftshoulder",
                          "rightshoulder",
                          "dpup",
                          "dpdown",
                          "dpleft",
                          "dpright",
                          "misc1",
                          "paddle1",
                          "paddle2",
                          "paddle3",
                          "paddle4",
                          "touchpad"};
    const char* mice[] = {"Left", "Middle", "Right", "X1", "X2"};
    // One line per name, in table order: 15 actions, then 21 pad buttons, then 5 mouse buttons. A
    // binding's place gives its expected value, with pad button i at 15 + i and mouse button i at
    // 15 + 21 + i = 36 + i.
    std::vector<ControlsLine> lines;
    for (const char* a : actions) lines.push_back({a, "key", "W", "hold", ""});
    for (const char* p : pads) lines.push_back({"A", "pad", p, "toggle", ""});
    for (const char* m : mice) lines.push_back({"B", "mouse", m, "hold", "button"});
    FakeKeys keys;
    const std::vector<Binding> got = read(controlsText(lines), keys.resolver());
    ASSERT_EQ(got.size(), 15u + 21u + 5u);
    // The casts tie each action's number to its place in the table above, so a new or moved Action
    // needs the same change there.
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(static_cast<int>(got[i].action), i);
        EXPECT_STREQ(actionName(static_cast<Action>(i)), actions[i]);
    }
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(got[15 + i].source, Source::Pad);
        EXPECT_EQ(got[15 + i].code, i);
        EXPECT_EQ(got[15 + i].mode, 1);
        EXPECT_EQ(padButtonCode(pads[i]), i);
        EXPECT_STREQ(padButtonName(i), pads[i]);
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(got[36 + i].source, Source::Mouse);
        EXPECT_EQ(got[36 + i].code, i + 1);
    }
    // Failures use values that no real button has. Code 0 is the button a, so an unknown name
    // gives -1, and a number outside 0 to 20 gives a null name. actionName() answers with a text
    // even then.
    EXPECT_EQ(padButtonName(21), nullptr);
    EXPECT_EQ(padButtonName(-1), nullptr);
    EXPECT_EQ(padButtonCode("A"), -1);
    EXPECT_EQ(padButtonCode(""), -1);
    EXPECT_STREQ(actionName(static_cast<Action>(15)), "Unknown");
    EXPECT_STREQ(actionName(static_cast<Action>(-1)), "Unknown");
}

TEST(ControlsText, DuplicatesAreKeptInLineOrder) {
    FakeKeys keys;
    const std::vector<Binding> got = read("Up key W hold\nUp key W hold\nDown key W toggle\n", keys.resolver());
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].action, Action::Down);
    EXPECT_EQ(got[2].mode, 1);
}

// A press or release: {source, code, down, repeat}.
struct Press {
    Source source;
    int code;
    bool down;
    bool repeat = false;
};

// These repeat the codes in FakeKeys. kUp is the key named Up, not the action.
constexpr int kW = 87;
constexpr int kUp = 1001;
constexpr int kF3 = 1004;
// FakeKeys has no name for this code, so controls text cannot bind it and the tests use fix()
// instead.
constexpr int kEscape = 27;

// The resolver is needed only while reading. Bindings hold plain codes, so keys may be destroyed
// when this returns.
InputState stateOf(const std::string& text) {
    FakeKeys keys;
    return InputState(read(text, keys.resolver()));
}

// Each case starts from a fresh state. An action is active while at least one of its bindings is,
// so releasing W leaves Up active as long as its second key is down.
TEST(InputState, PressesAndReleases) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<Press> presses;
        std::vector<Action> active;
        std::vector<Action> inactive;
    };
    // A toggle flips when its input goes from up to down, so another down event while it is held
    // changes nothing. Events marked as repeats are ignored in both modes, even with down false.
    // The matching case uses near misses: key 0 against pad 0, mouse 0 against Left, which is 1,
    // and pad 1 against a, which is 0.
    const Case cases[] = {
        {"a held key", "Up key W hold\n", {{Source::Key, kW, true}}, {Action::Up}, {Action::Down}},
        {"released", "Up key W hold\n", {{Source::Key, kW, true}, {Source::Key, kW, false}}, {}, {Action::Up}},
        {"two keys on one action: one released, the other still down",
         "Up key W hold\nUp key Up hold\n",
         {{Source::Key, kW, true}, {Source::Key, kUp, true}, {Source::Key, kW, false}},
         {Action::Up},
         {}},
        {"two keys on one action: both released",
         "Up key W hold\nUp key Up hold\n",
         {{Source::Key, kW, true}, {Source::Key, kUp, true}, {Source::Key, kW, false}, {Source::Key, kUp, false}},
         {},
         {Action::Up}},
        {"the middle button on L and R",
         "L mouse Middle hold\nR mouse Middle hold\n",
         {{Source::Mouse, 2, true}},
         {Action::L, Action::R},
         {}},
        {"a toggle: press and release",
         "DebugOverlay key F3 toggle\n",
         {{Source::Key, kF3, true}, {Source::Key, kF3, false}},
         {Action::DebugOverlay},
         {}},
        {"a toggle: pressed twice",
         "DebugOverlay key F3 toggle\n",
         {{Source::Key, kF3, true}, {Source::Key, kF3, false}, {Source::Key, kF3, true}, {Source::Key, kF3, false}},
         {},
         {Action::DebugOverlay}},
        {"a toggle: repeats between press and release do nothing",
         "DebugOverlay key F3 toggle\n",
         {{Source::Key, kF3, true},
          {Source::Key, kF3, true, true},
          {Source::Key, kF3, true, true},
          {Source::Key, kF3, false}},
         {Action::DebugOverlay},
         {}},
        {"a toggle: a second press without release does not flip it back",
         "DebugOverlay key F3 toggle\n",
         {{Source::Key, kF3, true}, {Source::Key, kF3, true}},
         {Action::DebugOverlay},
         {}},
        {"a repeat never presses", "Up key W hold\n", {{Source::Key, kW, true, true}}, {}, {Action::Up}},
        {"a repeat never releases",
         "Up key W hold\n",
         {{Source::Key, kW, true}, {Source::Key, kW, false, true}},
         {Action::Up},
         {}},
        {"source and code must both match",
         "A pad a hold\nB mouse Left hold\n",
         {{Source::Key, 0, true}, {Source::Mouse, 0, true}, {Source::Pad, 1, true}},
         {},
         {Action::A, Action::B}},
        {"a pad button", "A pad a hold\n", {{Source::Pad, 0, true}}, {Action::A}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InputState input = stateOf(c.text);
        for (const Press& p : c.presses) input.event(p.source, p.code, p.down, p.repeat);
        for (const Action a : c.active) EXPECT_TRUE(input.active(a)) << actionName(a);
        for (const Action a : c.inactive) EXPECT_FALSE(input.active(a)) << actionName(a);
    }
}

TEST(InputState, Directions) {
    const std::string text = "Up key W hold\nDown key Up hold\nLeft mouse Left hold\nRight mouse Right hold\n";
    struct Case {
        std::vector<Press> presses;
        int horizontal;
        int vertical;
    };
    // Right and Down count +1, Left and Up -1, and opposites cancel. In the last case W drives Up
    // and the key Up drives Down, so vertical is 0, while the right button alone makes horizontal
    // 1.
    const Case cases[] = {
        {{}, 0, 0},
        {{{Source::Mouse, 1, true}}, -1, 0},
        {{{Source::Mouse, 3, true}}, 1, 0},
        {{{Source::Mouse, 1, true}, {Source::Mouse, 3, true}}, 0, 0},
        {{{Source::Key, kW, true}}, 0, -1},
        {{{Source::Key, kUp, true}}, 0, 1},
        {{{Source::Key, kW, true}, {Source::Key, kUp, true}, {Source::Mouse, 3, true}}, 1, 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        InputState input = stateOf(text);
        for (const Press& p : cases[i].presses) input.event(p.source, p.code, p.down, p.repeat);
        EXPECT_EQ(input.horizontal(), cases[i].horizontal);
        EXPECT_EQ(input.vertical(), cases[i].vertical);
    }
}

TEST(InputState, ResetReleasesAndSwitchesTogglesOff) {
    InputState input = stateOf("DebugOverlay key F3 toggle\nUp key W hold\n");
    // fix() adds a binding that is not in the controls text, and reset() has to release it as
    // well.
    input.fix(Action::Start, Source::Key, kEscape);
    input.event(Source::Key, kF3, true, false);
    input.event(Source::Key, kF3, false, false);
    input.event(Source::Key, kW, true, false);
    input.event(Source::Key, kEscape, true, false);
    ASSERT_TRUE(input.active(Action::DebugOverlay));
    input.reset();
    EXPECT_FALSE(input.active(Action::DebugOverlay));
    EXPECT_FALSE(input.active(Action::Up));
    EXPECT_FALSE(input.active(Action::Start));
    // Released by the reset, so the next press is an edge again.
    input.event(Source::Key, kF3, true, false);
    EXPECT_TRUE(input.active(Action::DebugOverlay));
}

std::vector<Binding> bindingsOf(const std::string& text) {
    FakeKeys keys;
    return read(text, keys.resolver());
}

TEST(InputState, RebindDropsTheOldState) {
    InputState input = stateOf("Up key W hold\n");
    input.fix(Action::Start, Source::Key, kEscape);
    input.event(Source::Key, kW, true, false);
    input.event(Source::Key, kEscape, true, false);
    // The new list starts out released, although it equals the old one and W is still down. The
    // late release of W then has nothing to end, and it takes a new press to make Up active again.
    input.rebind(bindingsOf("Up key W hold\n"));
    EXPECT_FALSE(input.active(Action::Up));
    EXPECT_TRUE(input.active(Action::Start));  // fixed bindings keep their state
    input.event(Source::Key, kW, false, false);
    EXPECT_FALSE(input.active(Action::Up));
    input.event(Source::Key, kW, true, false);
    EXPECT_TRUE(input.active(Action::Up));
}

TEST(InputState, RebindKeepingHeldFollowsThePhysicalInput) {
    const std::string onFoot = "Up key W hold\nDebugOverlay key F3 toggle\nSelect key Up toggle\n";
    const std::string vehicle = "A key W hold\nDebugOverlay key F3 toggle\nStart key Up toggle\n";
    InputState input = stateOf(onFoot);
    input.event(Source::Key, kW, true, false);
    input.event(Source::Key, kF3, true, false);
    input.event(Source::Key, kF3, false, false);
    input.event(Source::Key, kUp, true, false);
    input.event(Source::Key, kUp, false, false);
    ASSERT_TRUE(input.active(Action::Select));

    // Held state is carried by physical input, so A becomes active at once because W is down. A
    // toggle's on state is carried only if the action stays the same too; otherwise the toggle set
    // for Select would switch on Start, which now has that key.
    input.rebindKeepingHeld(bindingsOf(vehicle));
    EXPECT_TRUE(input.active(Action::A));  // W is still down, now on A
    EXPECT_FALSE(input.active(Action::Up));
    EXPECT_TRUE(input.active(Action::DebugOverlay));  // same action, both toggles: carried
    EXPECT_FALSE(input.active(Action::Start));        // a toggle of another action: not carried
    EXPECT_FALSE(input.active(Action::Select));
    input.event(Source::Key, kW, false, false);
    EXPECT_FALSE(input.active(Action::A));

    // A toggle switched off while its key is down stays off across the rebind; the key's
    // release then flips nothing.
    input.event(Source::Key, kF3, true, false);  // flips DebugOverlay off
    // F3 is down here while DebugOverlay is off, so being held and being toggled on must be
    // carried separately. Mixing them up would switch the overlay back on.
    input.rebindKeepingHeld(bindingsOf(vehicle));
    EXPECT_FALSE(input.active(Action::DebugOverlay));
    input.event(Source::Key, kF3, false, false);
    EXPECT_FALSE(input.active(Action::DebugOverlay));
}

TEST(InputState, FixedBindingsRetargetOnlyWhileReleased) {
    InputState input = stateOf("Start key Keypad_Enter hold\n");
    input.fix(Action::Start, Source::Key, kEscape);
    input.event(Source::Key, kEscape, true, false);
    // The request has no effect while Escape is down, so a press that began as Start stays Start
    // until its release. The same request is made again afterwards.
    input.retargetFixed(Source::Key, kEscape, Action::B);
    EXPECT_TRUE(input.active(Action::Start));
    EXPECT_FALSE(input.active(Action::B));
    input.event(Source::Key, kEscape, false, false);
    input.retargetFixed(Source::Key, kEscape, Action::B);
    input.event(Source::Key, kEscape, true, false);
    EXPECT_TRUE(input.active(Action::B));
    EXPECT_FALSE(input.active(Action::Start));

    // File bindings are never retargeted, and rebinding keeps the fixed ones.
    input.retargetFixed(Source::Key, 1003, Action::Y);
    input.event(Source::Key, 1003, true, false);
    EXPECT_TRUE(input.active(Action::Start));
    EXPECT_FALSE(input.active(Action::Y));
    input.rebind(bindingsOf("Up key W hold\n"));
    // Escape has been down since before the rebind, so B is active only if the fixed binding kept
    // both its new target and its held state.
    EXPECT_TRUE(input.active(Action::B));
}

// The result is the largest 4:3 area in whole pixels, with the spare space halved. At 800x480 the
// full width would need 800 * 240 / 320 = 600 rows, so the height decides: 480 * 320 / 240 = 640
// wide, and x = (800 - 640) / 2 = 80.
TEST(TouchViewport, FitsTheTouchScreenCentred) {
    struct Case {
        int x, y, w, h;
        Viewport want;
    };
    // A zero or negative size gives an empty viewport at the given corner. In the INT_MAX case the
    // height is 2147483647 * 240 / 320, rounded down to 1610612735, and y is half of the 536870912
    // rows left.
    const Case cases[] = {
        {0, 0, 800, 480, {80, 0, 640, 480}},
        {0, 0, 640, 600, {0, 60, 640, 480}},
        {0, 0, 320, 240, {0, 0, 320, 240}},
        {10, 20, 0, 240, {10, 20, 0, 0}},
        {10, 20, 320, -1, {10, 20, 0, 0}},
        {5, 7, 3, 1, {6, 7, 1, 1}},  // 3*240/320 = 2 > 1: too wide, 1*320/240 = 1
        // Sizes whose 32-bit products would overflow.
        {0, 0, INT_MAX, INT_MAX, {0, 268435456, INT_MAX, 1610612735}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const Viewport v = fitViewport(c.x, c.y, c.w, c.h);
        EXPECT_EQ(v.x, c.want.x);
        EXPECT_EQ(v.y, c.want.y);
        EXPECT_EQ(v.width, c.want.width);
        EXPECT_EQ(v.height, c.want.height);
    }
}

TEST(TouchViewport, MapsWindowPointsOntoTheTouchScreen) {
    const Viewport v{80, 0, 640, 480};
    struct Case {
        int x, y;
        bool inside;
        int tx, ty;
    };
    // The far edges are outside: column 719 is in, 720 is not. Results round down, so (719 - 80) *
    // 320 / 640 = 319.5 gives 319 and 479 * 240 / 480 = 239.5 gives 239, the last touch pixel.
    const Case cases[] = {
        {80, 0, true, 0, 0},     {719, 479, true, 319, 239}, {720, 100, false, 0, 0},
        {100, 480, false, 0, 0}, {79, 100, false, 0, 0},     {400, 240, true, 160, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // No mapped point can be -5, so finding it afterwards shows that a miss leaves out
        // unchanged.
        TouchPoint out{-5, -5};
        EXPECT_EQ(mapTouch(v, c.x, c.y, out), c.inside);
        EXPECT_EQ(out.x, c.inside ? c.tx : -5);
        EXPECT_EQ(out.y, c.inside ? c.ty : -5);
    }
    TouchPoint out;
    // An empty viewport must be refused before the scaling divides by its width.
    EXPECT_FALSE(mapTouch(Viewport{0, 0, 0, 10}, 0, 0, out));
    // A viewport reaching past the int range: no overflow, the far corner still maps inside.
    const Viewport wide{INT_MAX - 10, INT_MAX - 10, INT_MAX, INT_MAX};
    // Start plus size is beyond INT_MAX, so adding them as int would overflow. The point lies 10
    // past the start, and 10 * 320 / INT_MAX rounds down to 0. INT_MAX - 11 is one short of the
    // start and therefore outside.
    EXPECT_TRUE(mapTouch(wide, INT_MAX, INT_MAX, out));
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
    EXPECT_FALSE(mapTouch(wide, INT_MAX - 11, INT_MAX, out));
}

}  // namespace
}  // namespace vorel::testsupport
