#include "qol/draw/front_present.hpp"
#include "qol/draw/movie_subtitles.hpp"

#include "frontend/pages.hpp"
#include "render/window.hpp"
#include "tests/frontend/front_end_harness.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/qol_settings.hpp"
#include "tests/support/text_writer.hpp"
#include "tests/support/window_gl_fixture.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace vorel::testsupport {
namespace {

using frontend::Canvas;
using frontend::FrontEnd;
using frontend::Screen;
using frontend::testing::config;
using frontend::testing::FakeHost;
using frontend::testing::FrontData;

using Rgb = std::array<int, 3>;

Rgb at(const Canvas& canvas, int x, int y) {
    const std::uint8_t* p = &canvas.pixels[(static_cast<std::size_t>(y) * canvas.width + x) * 4];
    return {p[0], p[1], p[2]};
}

// x, y, width, height of the pixels that are not black; all zero when every pixel is.
std::array<int, 4> drawnBounds(const Canvas& canvas) {
    int x0 = canvas.width, y0 = canvas.height, x1 = -1, y1 = -1;
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            if (at(canvas, x, y) == Rgb{0, 0, 0}) continue;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) return {0, 0, 0, 0};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

class FrontPresentTest : public ::testing::Test {
    ActiveSettingsReset reset_;
};

// The bubble on the top canvas is the box the same lines take on the bottom screen, pixel for
// pixel, with the 320-wide frame centred and the box as far from the canvas's bottom as it was
// from the bottom screen's top.
TEST_F(FrontPresentTest, SubtitlesAreTheBottomScreensBoxMirroredToTheBottom) {
    FrontData data;
    const struct {
        std::vector<std::string> lines;
        int canvasW;
        std::array<int, 4> box;  // on the top canvas
    } cases[] = {
        {{"ab"}, 400, {38, 174, 324, 56}},
        {{"a", "b", "c", "d"}, 400, {38, 104, 324, 124}},
        {{"ab"}, 320, {0, 174, 320, 56}},  // the frame reaches 2 pixels past both edges: clipped
    };
    activateImproved();
    for (const auto& c : cases) {
        Canvas bottom(320, 240);
        frontend::drawSubtitleBox(bottom, data.resources(), c.lines, 0, 0);
        const std::array<int, 4> onBottom = drawnBounds(bottom);
        Canvas top(c.canvasW, 240);
        ASSERT_TRUE(qol::drawMovieSubtitles(top, data.resources(), c.lines));
        EXPECT_EQ(drawnBounds(top), c.box) << c.lines.size() << " lines on " << c.canvasW;
        const int dx = (c.canvasW - 320) / 2;
        const int dy = 240 - onBottom[1] - onBottom[3] - onBottom[1];
        int faults = 0;
        for (int y = onBottom[1]; y < onBottom[1] + onBottom[3]; ++y) {
            for (int x = std::max(onBottom[0], -dx); x < onBottom[0] + onBottom[2]; ++x) {
                if (at(top, x + dx, y + dy) != at(bottom, x, y)) ++faults;
            }
        }
        EXPECT_EQ(faults, 0) << c.lines.size() << " lines on " << c.canvasW;
    }

    // Nothing with the bottom screen shown or without lines.
    Canvas untouched(400, 240);
    EXPECT_FALSE(qol::drawMovieSubtitles(untouched, data.resources(), {}));
    EXPECT_FALSE(qol::drawMovieSubtitlesFor(qol::Settings{}, untouched, data.resources(), {"ab"}));
    resetActiveSettings();
    EXPECT_FALSE(qol::drawMovieSubtitles(untouched, data.resources(), {"ab"}));
    EXPECT_EQ(drawnBounds(untouched), (std::array<int, 4>{}));
}

TEST_F(FrontPresentTest, TheLoadingSpinnerTurnsOnThePageAtItsPcPlace) {
    FrontData data;
    FrontEnd front(data.resources(), nullptr, config(false));
    front.flow.start(Screen::Loading);
    activateImproved();
    Canvas canvas(320, 240);
    qol::drawFrontLoadingSpinner(canvas, data.resources(), front.flow);
    // At time 0 the icon is unturned and at full strength: exactly its 28-pixel square.
    EXPECT_EQ(drawnBounds(canvas), (std::array<int, 4>{268, 198, 28, 28}));
    EXPECT_EQ(at(canvas, 282, 212), (Rgb{240, 240, 0}));

    // Half a second on: the icon's pulse is down to 0.75 (its storyboard runs 1 to 0.5 a second).
    front.flow.screenTime = 0.5f;
    Canvas later(320, 240);
    qol::drawFrontLoadingSpinner(later, data.resources(), front.flow);
    EXPECT_NEAR(at(later, 282, 212)[0], 240 * 0.75, 1);

    const struct {
        const char* what;
        Screen screen;
        bool skipping;
        bool widened;
    } quiet[] = {
        {"bottom screen shown", Screen::Loading, false, false},
        {"swallowing updates", Screen::Loading, true, true},
        {"saving screen", Screen::Saving, false, true},
        {"slot screen", Screen::Slot, false, true},
    };
    for (const auto& c : quiet) {
        if (c.widened) activateImproved();
        else resetActiveSettings();
        front.flow.start(c.screen);
        if (c.skipping) front.flow.next(c.screen, true);
        Canvas none(320, 240);
        qol::drawFrontLoadingSpinner(none, data.resources(), front.flow);
        EXPECT_EQ(drawnBounds(none), (std::array<int, 4>{})) << c.what;
    }
}

// Presenting into a 64x32 window of the shared context: the 400x240 picture's box is
// (5.33, 0, 53.33, 32), the page's (10.67, 0, 42.67, 32); columns 6..9 and 54..58 show only
// the picture, columns 12..52 the page where one is shown.
class FrontPresentGl : public WindowGlTest {
protected:
    void SetUp() override {
        WindowGlTest::SetUp();
        if (gl_ == nullptr) return;
        top_.clear(200, 100, 40);
        bottom_.clear(0, 0, 250);
    }

    void paintWindowGreen() { render::clearWindow(render::ClearColour{0, 1, 0, 1}, false); }

    // Window pixel, y from the top of the 64x32 area.
    Rgb pixel(int x, int y) const {
        const std::vector<std::uint8_t> window = render::readWindowPixels(kW, kH);
        const std::uint8_t* p = &window[(static_cast<std::size_t>(y) * kW + x) * 4];
        return {p[0], p[1], p[2]};
    }

    render::Pixels bottomPixels() const { return {bottom_.width, bottom_.height, bottom_.pixels.data()}; }

    static constexpr int kW = 64;
    static constexpr int kH = 32;
    ActiveSettingsReset reset_;
    Canvas top_{400, 240};
    Canvas bottom_{320, 240};
};

TEST_F(FrontPresentGl, PageScreensDarkenThePicturePictureScreensShowItPlain) {
    FrontData data;
    FrontEnd front(data.resources(), nullptr, config(false));
    render::FrontPresenter presenter(400, 320, 240);
    const Rgb picture{200, 100, 40};
    const Rgb halfPicture{100, 50, 20};
    const Rgb page{0, 0, 250};
    const Rgb black{0, 0, 0};
    const struct {
        const char* what;
        Screen screen;
        bool skipping;
        Rgb beside;  // columns 7 and 56
        Rgb middle;  // column 32
    } cases[] = {
        {"slot page", Screen::Slot, false, halfPicture, page},
        {"language page", Screen::Language, false, halfPicture, page},
        {"logos", Screen::Logos, false, picture, picture},
        {"done", Screen::Done, false, picture, picture},
        {"slot while swallowing updates", Screen::Slot, true, picture, picture},
    };
    activateImproved();
    for (const auto& c : cases) {
        front.flow.start(c.screen);
        if (c.skipping) front.flow.next(c.screen, true);
        paintWindowGreen();
        ASSERT_TRUE(qol::presentFrontPanels(presenter, top_, bottomPixels(), data.resources(), front, kW, kH))
            << c.what;
        EXPECT_EQ(pixel(2, 16), black) << c.what;
        EXPECT_EQ(pixel(61, 16), black) << c.what;
        EXPECT_EQ(pixel(7, 16), c.beside) << c.what;
        EXPECT_EQ(pixel(56, 16), c.beside) << c.what;
        EXPECT_EQ(pixel(32, 16), c.middle) << c.what;
        EXPECT_EQ(at(top_, 200, 120), picture) << "the caller's picture is never darkened";
    }

    // With the bottom screen shown the caller presents: the window is left as it was.
    resetActiveSettings();
    front.flow.start(Screen::Slot);
    paintWindowGreen();
    EXPECT_FALSE(qol::presentFrontPanels(presenter, top_, bottomPixels(), data.resources(), front, kW, kH));
    EXPECT_EQ(pixel(32, 16), (Rgb{0, 255, 0}));
}

TEST_F(FrontPresentGl, APlayingMovieGetsItsSubtitlesAsABubble) {
    FrontData data(frontEndFixture().with("cutscenes/01_gameintro_uk.srt",
                                          srtFile({{1, 0, 5000, {"one"}}})));
    FakeHost host;
    host.length = 100;
    FrontEnd front(data.resources(), &host, config(false));
    front.flow.start(Screen::Loading);
    front.flow.screenTime = 4;
    front.update(1.0f / 30, {});
    ASSERT_EQ(front.flow.screen, Screen::Intro);
    render::FrontPresenter presenter(400, 320, 240);
    activateImproved();

    // While the updates after the change are swallowed the picture shows plain.
    ASSERT_GT(front.flow.skip, 0u);
    ASSERT_TRUE(qol::presentFrontPanels(presenter, top_, bottomPixels(), data.resources(), front, kW, kH));
    EXPECT_EQ(pixel(14, 27), (Rgb{200, 100, 40}));

    for (int i = 0; i < 5; ++i) front.update(1.0f / 30, {});
    ASSERT_EQ(front.subtitleLines(), std::vector<std::string>{"one"});
    const Canvas before = top_;
    ASSERT_TRUE(qol::presentFrontPanels(presenter, top_, bottomPixels(), data.resources(), front, kW, kH));
    // The box spans picture rows 174..229 (window 23.2..30.7) and columns 38..361; the probe
    // lies beside its centred line. Above it the picture shows undarkened and no page is drawn.
    EXPECT_EQ(pixel(14, 27), (Rgb{40, 40, 40}));
    EXPECT_EQ(pixel(14, 10), (Rgb{200, 100, 40}));
    EXPECT_EQ(pixel(32, 10), (Rgb{200, 100, 40}));
    EXPECT_EQ(top_.pixels, before.pixels) << "the subtitles go on a copy";

    // Once the movie is over nothing more is written on the picture.
    front.flow.movieDone = true;
    ASSERT_TRUE(qol::presentFrontPanels(presenter, top_, bottomPixels(), data.resources(), front, kW, kH));
    EXPECT_EQ(pixel(14, 27), (Rgb{200, 100, 40}));
}

}  // namespace
}  // namespace vorel::testsupport
