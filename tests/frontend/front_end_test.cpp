/*
 * Checks what the front end paints by drawing both screens into canvases and comparing single
 * pixels with the known colours of the fixture's pictures. A test brings the flow to a moment
 * either with a script or by calling start() and writing its time fields directly, and then draws.
 * Since draw() does not move time on, the expected fades and pulses can be worked out from those
 * fields. Subtitle loading and its error reports are covered here too, because the FrontEnd does
 * that work when the intro begins.
 */
#include "frontend/front_end.hpp"

#include "frontend/front_script.hpp"
#include "tests/frontend/front_end_harness.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/text_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace vorel::frontend {
namespace {

using testing::config;
using testing::FakeHost;
using testing::FrontData;
using testsupport::errorText;
using testsupport::Rgba;
using namespace testsupport::frontcolour;

using Rgb = std::array<int, 3>;
constexpr Rgb kBlack{0, 0, 0};
constexpr float kDt = 1.0f / 30.0f;

// Pixels are stored row by row in four bytes each, so (10, 1) on a canvas 400 wide starts at byte
// (400 + 10) * 4 = 1640. Alpha is dropped. The point must lie on the canvas, as nothing checks it.
Rgb at(const Canvas& canvas, int x, int y) {
    const std::uint8_t* p = &canvas.pixels[(static_cast<std::size_t>(y) * canvas.width + x) * 4];
    return {p[0], p[1], p[2]};
}
Rgb rgb(Rgba c) { return {c.r, c.g, c.b}; }

struct Screens {
    Canvas top{400, 240};
    Canvas bottom{320, 240};
};

Screens draw(FrontEnd& front) {
    Screens s;
    // Cleared to a colour that is not black, so a black result proves that draw() painted it and
    // did not just leave the canvas alone.
    s.top.clear(1, 2, 3);
    s.bottom.clear(1, 2, 3);
    front.draw(s.top, s.bottom);
    return s;
}

bool allBlack(const Canvas& canvas) {
    for (std::size_t i = 0; i < canvas.pixels.size(); i += 4) {
        if (canvas.pixels[i] != 0 || canvas.pixels[i + 1] != 0 || canvas.pixels[i + 2] != 0) return false;
    }
    return true;
}

TEST(FrontEndDraw, SwallowedUpdatesShowBlackScreens) {
    FrontData data;
    FrontEnd front(data.resources(), nullptr, config(true));
    // The script stops on the update that enters Logos, with three updates still to be swallowed.
    // The 0.1 s run below uses them up, and then the pictures show.
    runScript(front, "until logos", {});
    Screens s = draw(front);
    EXPECT_TRUE(allBlack(s.top));
    EXPECT_TRUE(allBlack(s.bottom));
    runScript(front, "run 0.1", {});
    s = draw(front);
    EXPECT_EQ(at(s.top, 200, 100), rgb(kSplashTop));
    EXPECT_EQ(at(s.bottom, 160, 100), rgb(kSplashBottom));
}

TEST(FrontEndDraw, LogosPickTheLocalisedBottomPicture) {
    const struct {
        bool withGerman;
        bool withPlain;
        Rgb bottom;
    } cases[] = {{true, true, rgb(kSplashBottomDe)}, {false, true, rgb(kSplashBottom)}, {false, false, kBlack}};
    for (const auto& c : cases) {
        testsupport::FrontEndFixture fixture = testsupport::frontEndFixture();
        if (!c.withGerman) fixture.without("sprites/splashscreens/splash2bottom_de.btga");
        if (!c.withPlain) fixture.without("sprites/splashscreens/splash2bottom.btga");
        FrontData data(fixture);
        FrontEnd front(data.resources(), nullptr, config(true, {}, 4));
        front.flow.start(Screen::Logos);
        EXPECT_EQ(at(draw(front).bottom, 160, 100), c.bottom);
    }
    FrontData noTop(testsupport::frontEndFixture().without("sprites/splashscreens/splash2top.btga"));
    FrontEnd front(noTop.resources(), nullptr, config(true));
    front.flow.start(Screen::Logos);
    Screens s;
    // The top picture has no such fallback: without it draw() throws.
    EXPECT_EQ(errorText([&] { front.draw(s.top, s.bottom); }), "not in archive: sprites/splashscreens/splash2top.btga");
}

TEST(FrontEndDraw, MoviePicturesShowOnceTheScreenHasRun) {
    FrontData data;
    FakeHost host;
    FrontEnd front(data.resources(), &host, config(true));
    front.flow.start(Screen::Quimbel);
    // start() has already opened the movie, but the host has no pixels until its first advance.
    EXPECT_EQ(at(draw(front).top, 10, 10), kBlack) << "no update on the screen yet";
    front.update(kDt, {});
    Screens s = draw(front);
    EXPECT_EQ(at(s.top, 10, 10), (Rgb{11, 22, 33}));
    // The picture is drawn at its own size from the top left corner, so x = 64 is the first column
    // outside a width of 64.
    EXPECT_EQ(at(s.top, 64, 10), kBlack);
    EXPECT_TRUE(allBlack(s.bottom));

    FakeHost empty;
    empty.pixels = false;  // a picture with a size but no pixels
    FrontEnd bare(data.resources(), &empty, config(true));
    bare.flow.start(Screen::Quimbel);
    bare.update(kDt, {});
    // The size alone must not lead to a read of the pixels, because the vector is empty here.
    EXPECT_TRUE(allBlack(draw(bare).top));

    FakeHost big;
    big.picture.width = 480;
    big.picture.height = 272;
    FrontEnd wide(data.resources(), &big, config(true));
    wide.flow.start(Screen::Quimbel);
    wide.update(kDt, {});
    EXPECT_EQ(at(draw(wide).top, 399, 239), (Rgb{11, 22, 33})) << "a larger picture is cut to the screen";
    EXPECT_EQ(wide.takeMovieAudio(), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    FrontEnd none(data.resources(), nullptr, config(true));
    EXPECT_TRUE(none.takeMovieAudio().empty());
}

TEST(FrontEndDraw, IntroSubtitlesComeFromTheLanguagesFile) {
    // Cue times are in milliseconds and meet at 1000, so the two runs below land one in each cue.
    const testsupport::Bytes srt = testsupport::srtFile({{1, 0, 1000, {"one"}}, {2, 1000, 5000, {"two", "lines"}}});
    const struct {
        const char* file;
        bool found;
    } cases[] = {{"cutscenes/01_gameintro_de.srt", true}, {"cutscenes/01_gameintro_de_de.srt", true},
                 {"cutscenes/01_gameintro_uk.srt", false}};
    for (const auto& c : cases) {
        FrontData data(testsupport::frontEndFixture().with(c.file, srt));
        FakeHost host;
        // Long enough that the 36 updates run below do not end the movie.
        host.length = 100;
        FrontEnd front(data.resources(), &host, config(false, {}, 4));
        front.flow.start(Screen::Loading);
        // Enough for the next update to leave Loading. The cues are loaded in that same update, as
        // the check on their number shows.
        front.flow.screenTime = 4;
        front.update(kDt, {});
        ASSERT_EQ(front.flow.screen, Screen::Intro);
        EXPECT_EQ(front.cues.size(), c.found ? 2u : 0u) << c.file;
        EXPECT_EQ(host.opened.back(), (std::pair<std::string, std::string>("01_gameintro", "de")));
        // Six updates, of which three are swallowed, leave the movie at about 0.1 s, inside the
        // first cue. The run of 1 s further down brings it to about 1.1 s, inside the second.
        runScript(front, "run 0.2", {});
        EXPECT_EQ(front.subtitleLines(), c.found ? std::vector<std::string>{"one"} : std::vector<std::string>{});
        runScript(front, "run 1", {});
        EXPECT_EQ(front.subtitleLines(),
                  c.found ? (std::vector<std::string>{"two", "lines"}) : std::vector<std::string>{});
        const Screens s = draw(front);
        EXPECT_EQ(at(s.bottom, 10, 150), rgb(kDialogA));
        // This point lies in the subtitle box, so without a current cue the dialog picture behind
        // it shows.
        EXPECT_EQ(at(s.bottom, 2, 60), c.found ? rgb(kTextBox) : rgb(kDialogA)) << c.file;
    }
    // Both files: the first name wins; a broken file leaves the intro without subtitles and
    // one report line that names it.
    FrontData both(testsupport::frontEndFixture()
                       .with("cutscenes/01_gameintro_de.srt", testsupport::srtFile({{1, 0, 1000, {"first"}}}))
                       .with("cutscenes/01_gameintro_de_de.srt", srt));
    FrontEnd front(both.resources(), nullptr, config(false, {}, 4));
    front.flow.start(Screen::Loading);
    front.flow.screenTime = 4;
    front.update(kDt, {});
    ASSERT_EQ(front.cues.size(), 1u);
    EXPECT_EQ(front.cues[0].lines, std::vector<std::string>{"first"});
    EXPECT_EQ(front.subtitleLines(), std::vector<std::string>{"first"});

    FrontData broken(testsupport::frontEndFixture().with("cutscenes/01_gameintro_uk.srt", {'x', '\n'}));
    FrontEnd failing(broken.resources(), nullptr, config(false));
    failing.flow.start(Screen::Loading);
    failing.flow.screenTime = 4;
    EXPECT_TRUE(failing.takeReports().empty());
    // The parse error does not come out of update(). The intro starts anyway, and the error is
    // kept as a report until takeReports() hands it over and empties the list.
    failing.update(kDt, {});
    EXPECT_EQ(failing.flow.screen, Screen::Intro);
    EXPECT_TRUE(failing.cues.empty());
    EXPECT_EQ(failing.takeReports(), std::vector<std::string>{"movie 01_gameintro: subtitles "
                                                              "cutscenes/01_gameintro_uk.srt not read: "
                                                              "malformed subtitle index: x"});
    EXPECT_TRUE(failing.takeReports().empty());
}

TEST(FrontEndDraw, BootPageDimsToBlack) {
    FrontData data;
    FrontEnd front(data.resources(), nullptr, config(true));
    const struct {
        float time;
        bool black;
    } cases[] = {{0.5f, false}, {2.4f, false}, {2.75f, false}, {3.0f, true}};
    Rgb early{};
    for (const auto& c : cases) {
        front.flow.screenTime = c.time;
        const Screens s = draw(front);
        EXPECT_EQ(allBlack(s.bottom), c.black) << c.time;
        EXPECT_TRUE(allBlack(s.top));
        if (c.time == 2.4f) early = at(s.bottom, 160, 212);
        if (c.time == 2.75f) {
            // The spinner pulses with the time too: 1 - 0.5 x fmod(t, 1), then the dim.
            const float pulse24 = 1 - 0.5f * 0.4f;
            const float pulse275 = 1 - 0.5f * 0.75f;
            const Rgb now = at(s.bottom, 160, 212);
            // Dividing by the old pulse of 0.8 gives the full colour back. The new pulse of 0.625
            // and a dim of one half then leave about 0.39 of the early value. The tolerance of 2
            // covers rounding to whole colour steps.
            EXPECT_NEAR(now[0], early[0] / pulse24 * pulse275 * 0.5f, 2);
        }
    }
}

TEST(FrontEndDraw, SlotScreenDrawsTheUkTitleAndTheSummaries) {
    FrontData data;
    FrontEnd front(data.resources(), nullptr,
                   config(false, {{false, "", "", 0}, {true, "12:34", "45,3%", testsupport::kFixtureLocationKey}}, 4));
    front.flow.start(Screen::Slot);
    runScript(front, "run 1; press DOWN; run 0.5", {});
    Screens s = draw(front);
    EXPECT_EQ(at(s.top, 50, 50), rgb(kTitle[4])) << "the title has only uk pictures";
    EXPECT_EQ(at(s.bottom, 40, 176), rgb(kSlotButton)) << "row 2 highlighted";
    EXPECT_EQ(at(s.bottom, 65, 167), (Rgb{255, 255, 255})) << "row 2 location text";
    EXPECT_EQ(at(s.bottom, 150, 210), rgb(kExtraButton));
    // Focusing the extra entry takes the highlight off the rows but must leave slotRow at 1, as
    // checked at the end.
    front.extraEntryFocused = true;
    s = draw(front);
    EXPECT_NE(at(s.bottom, 40, 176), rgb(kSlotButton)) << "no row highlighted";
    EXPECT_NE(at(s.bottom, 40, 100), rgb(kSlotButton));
    EXPECT_EQ(at(s.bottom, 150, 210), rgb(kSlotBackground)) << "the focus is on no row";
    EXPECT_EQ(front.flow.slotRow, 1u);
}

TEST(FrontEndDraw, LanguageRowsPulseAndFadeIn) {
    FrontData data;
    FrontEnd front(data.resources(), nullptr, config(true));
    front.flow.start(Screen::Language);
    runScript(front, "run 1", {});
    const Screens s = draw(front);
    // Row 1 (not selected) at y 44 in 0.6 of (74, 173, 255); row 0 in the pulse of the updates.
    const Rgb row1 = at(s.bottom, 160, 44);
    EXPECT_NEAR(row1[0], 74 * 0.6, 1);
    EXPECT_NEAR(row1[1], 173 * 0.6, 1);
    EXPECT_NEAR(row1[2], 255 * 0.6, 1);
    // The pulse follows the update count rather than the screen time and stays between about 1/3
    // and 1. After 30 updates it is (sin(6) + 2) / 3, about 0.57, so blue is near 146.
    const float pulse = (std::sin(0.2f * static_cast<float>(front.flow.updates)) + 2) * 0.333333f;
    EXPECT_NEAR(at(s.bottom, 160, 20)[2], 255 * pulse, 1);
    EXPECT_EQ(at(s.bottom, 230, 210), rgb(kShortcutButton));

    // At alpha 0.5 overlapping glyphs (spacing -2) blend twice, so probe the first column,
    // which only the first glyph covers.
    front.flow.screenTime = 0.125f;
    const Screens faded = draw(front);
    int first = 0;
    while (first < 320 && at(faded.bottom, first, 44) == kBlack) ++first;
    // Stops the test when the scan found no glyph; first would then be 320, one past the row's
    // last pixel.
    ASSERT_LT(first, 160);
    // 0.6 for a row that is not selected times the alpha of 0.5 leaves blue at about 76.
    EXPECT_NEAR(at(faded.bottom, first, 44)[2], 255 * 0.6 * 0.5, 1);
}

TEST(FrontEndDraw, TheAutosaveSpinnerFadesAfterA) {
    FrontData data;
    FrontEnd front(data.resources(), nullptr, config(false));
    front.flow.start(Screen::Autosave);
    // A whole second puts the spinner's pulse at its full 1, so only the fade after the press
    // changes the colour.
    front.flow.screenTime = 1;
    front.flow.confirmed = true;
    // Half of the 0.3 s fade, so red falls from 240 to 120. The 0.3 s match the nine updates
    // Autosave waits after the press.
    front.flow.confirmTime = 0.15f;
    EXPECT_NEAR(at(draw(front).bottom, 160, 212)[0], 240 * 0.5, 1);
    front.flow.confirmTime = 0.3f;
    EXPECT_EQ(at(draw(front).bottom, 160, 212), kBlack);
}

TEST(FrontEndDraw, EveryScreenDraws) {
    FrontData data;
    FrontEnd front(data.resources(), nullptr, config(false));
    const struct {
        Screen screen;
        std::pair<int, int> topProbe;
        Rgb top;
        std::pair<int, int> bottomProbe;
        Rgb bottom;
    } cases[] = {
        {Screen::Prompt, {200, 100}, kBlack, {120, 190}, rgb(kIconA)},
        {Screen::Autosave, {200, 100}, kBlack, {120, 190}, rgb(kIconA)},
        {Screen::Autosave, {200, 100}, kBlack, {160, 212}, rgb(kSaveIcon)},
        {Screen::Saving, {50, 50}, rgb(kTitle[4]), {120, 190}, kBlack},
        {Screen::Saving, {50, 50}, rgb(kTitle[4]), {160, 212}, rgb(kSaveIcon)},
        {Screen::Loading, {200, 100}, rgb(kLoading), {160, 20}, rgb(kBadge)},
        {Screen::Card, {200, 100}, kBlack, {132, 10}, rgb(kTextBox)},
        {Screen::Done, {200, 100}, kBlack, {160, 120}, kBlack},
    };
    for (const auto& c : cases) {
        front.flow.start(c.screen);
        // Set after start(), so that it holds for the screen just entered. One second is late
        // enough for full colours to be expected, and the spinner's pulse is at its full value
        // there.
        front.flow.screenTime = 1;
        front.flow.promptTime = 1;
        const Screens s = draw(front);
        EXPECT_EQ(at(s.top, c.topProbe.first, c.topProbe.second), c.top) << screenName(c.screen);
        EXPECT_EQ(at(s.bottom, c.bottomProbe.first, c.bottomProbe.second), c.bottom) << screenName(c.screen);
    }
}

}  // namespace
}  // namespace vorel::frontend
