/*
 * Checks the debug text at three levels: single glyphs from debugGlyph, whole pictures from
 * rasteriseDebugText, and the pixels that DebugOverlay puts into a GL window. These checks share
 * one reference, the hand-drawn table, which expectedPixel turns into the colour wanted at a given
 * picture position. The overlay test mixes that colour with a known background and compares the
 * result with the window read back. Texts compared through expectedPixel must keep to characters
 * in the table or to ones the font shows as a question mark. The GL tests skip themselves when
 * there is no display or no context.
 */
#include "render/debug_overlay.hpp"
#include "render/debug_text.hpp"
#include "render/frame_stats.hpp"
#include "render/window.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/gl_context.hpp"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace vorel::render {
namespace {

using testsupport::errorText;

// The glyphs drawn out by hand as 5x7 pictures, independent of the font's hex rows.
const std::map<char, std::array<const char*, 7>>& handDrawn() {
    // Rows run from top to bottom and columns from left to right, with '#' as ink. The static
    // local is built on the first call and then shared, so the returned reference stays valid.
    static const std::map<char, std::array<const char*, 7>> glyphs = {
        {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
        {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
        {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
        {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
        {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
        {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
        {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
        {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
        {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
        {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"}},
        {',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
        {'/', {"....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."}},
        {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
        {'=', {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
        {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    };
    return glyphs;
}

// at() throws for a character outside the table, so callers must first fold small letters to
// capitals and swap unknown characters for '?'. Row must be 0 to 6 and column 0 to 4, as neither
// index is checked.
bool handPixel(char c, int column, int row) { return handDrawn().at(c)[static_cast<std::size_t>(row)][column] == '#'; }

TEST(DebugGlyph, RowsMatchTheHandDrawnGlyphs) {
    struct Case {
        char asked;
        char drawn;
    };
    // The first character goes to debugGlyph and the second names the picture it must match. Small
    // letters share the capitals' glyphs, while control characters, unsupported signs and bytes
    // above 0x7F must come back as the question mark. 0xC3 and 0xFF are negative where char is
    // signed, which would upset a lookup indexed by the plain char.
    const Case cases[] = {
        {'0', '0'}, {'4', '4'}, {'9', '9'}, {'A', 'A'}, {'a', 'A'}, {'G', 'G'}, {'j', 'J'}, {'M', 'M'},
        {'q', 'Q'}, {'S', 'S'}, {'z', 'Z'}, {'%', '%'}, {',', ','}, {'/', '/'}, {'?', '?'}, {'=', '='},
        {' ', ' '}, {'#', '?'}, {'\0', '?'}, {'\t', '?'}, {'@', '?'}, {'~', '?'}, {static_cast<char>(0xC3), '?'},
        {static_cast<char>(0xFF), '?'},
    };
    for (const Case& c : cases) {
        const std::array<std::uint8_t, 7> rows = debugGlyph(c.asked);
        for (int row = 0; row < 7; ++row) {
            for (int column = 0; column < 5; ++column) {
                // Bit 4 of a row byte is the leftmost column and bit 0 the rightmost. The top row
                // of 'A', ".###.", is therefore binary 01110, or 0x0E.
                EXPECT_EQ((rows[static_cast<std::size_t>(row)] >> (4 - column)) & 1, handPixel(c.drawn, column, row) ? 1 : 0)
                    << "char " << static_cast<int>(static_cast<unsigned char>(c.asked)) << " row " << row << " column "
                    << column;
            }
        }
    }
}

TEST(DebugGlyph, EveryTableCharacterHasItsOwnGlyph) {
    const std::string table = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ.,:-+%/()_=?";
    ASSERT_EQ(table.size(), 48u);
    // Keyed by the seven row bytes, so emplace refuses a second character of the same shape and
    // the message can name the first. A listed character without a glyph of its own would come
    // back as '?' and clash with the '?' that ends the string.
    std::map<std::array<std::uint8_t, 7>, char> seen;
    for (char c : table) {
        const auto rows = debugGlyph(c);
        EXPECT_TRUE(seen.emplace(rows, c).second) << c << " looks like " << seen[rows];
        EXPECT_EQ(debugGlyph(static_cast<char>(std::tolower(static_cast<unsigned char>(c)))), rows) << c;
    }
}

// What a picture pixel must be, worked out from the hand-drawn glyphs (the texts use only those).
std::array<std::uint8_t, 4> expectedPixel(const std::vector<std::string>& lines, int s, int x, int y) {
    const std::array<std::uint8_t, 4> back{0, 0, 0, 170};
    const std::array<std::uint8_t, 4> ink{255, 255, 255, 255};
    const int cellX = (x - 3 * s), cellY = (y - 3 * s);
    // Must come before the divisions: integer division rounds towards zero, so a margin pixel at
    // -1 would otherwise land in cell 0.
    if (cellX < 0 || cellY < 0) return back;
    const std::size_t line = static_cast<std::size_t>(cellY / (9 * s));
    const std::size_t index = static_cast<std::size_t>(cellX / (6 * s));
    // Covers the right and bottom margins as well as the space after a line shorter than the
    // longest.
    if (line >= lines.size() || index >= lines[line].size()) return back;
    const int column = (cellX % (6 * s)) / s, row = (cellY % (9 * s)) / s;
    if (column >= 5 || row >= 7) return back;
    char c = lines[line][index];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    // Each byte fills a cell of its own, so the UTF-8 pair C3 A9 in the last picture case becomes
    // two question marks.
    if (handDrawn().count(c) == 0) c = '?';
    return handPixel(c, column, row) ? ink : back;
}

TEST(DebugText, PicturesMatchTheHandDrawnGlyphsInTheirCells) {
    struct Case {
        std::vector<std::string> lines;
        int scale;
        int width, height;
    };
    // Width is (longest line * 6 + 6) * scale and height is (lines * 9 + 6) * scale. Six
    // characters and two lines at scale 2 give 84 by 48. No lines leave just the margins, while
    // two empty lines still take up their height of 18.
    const Case cases[] = {
        {{"AG0049", "M"}, 1, 42, 24},
        {{"AG0049", "M"}, 2, 84, 48},
        {{}, 1, 6, 6},
        {{}, 3, 18, 18},
        {{"", ""}, 1, 6, 24},
        {{"q%,/ z", "#?=j", "S"}, 1, 42, 33},
        {{"sj", std::string("a\xC3\xA9", 3)}, 3, 72, 72},
    };
    for (const Case& c : cases) {
        const DebugTextPicture picture = rasteriseDebugText(c.lines, c.scale);
        // The size checks stop the test on failure, because the loops below index the pixels by
        // the expected size.
        ASSERT_EQ(picture.width, c.width);
        ASSERT_EQ(picture.height, c.height);
        ASSERT_EQ(picture.pixels.size(), static_cast<std::size_t>(c.width * c.height * 4));
        int faults = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width) + static_cast<std::size_t>(x)) * 4;
                const std::array<std::uint8_t, 4> got{picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2],
                                                      picture.pixels[i + 3]};
                if (got != expectedPixel(c.lines, c.scale, x, y)) ++faults;
            }
        }
        EXPECT_EQ(faults, 0) << c.lines.size() << " lines at scale " << c.scale;
    }
}

TEST(DebugText, ScaleTwoDoublesEveryPixel) {
    // These texts use characters that are not in the hand-drawn table, so the scale 1 picture is
    // the reference. Red and alpha are enough to tell ink from panel: 255 and 255 against 0 and
    // 170.
    const std::vector<std::string> lines = {"FPS 60.0 (16.6MS)", "CPU 12%", "X=-1.5 Y=+2"};
    const DebugTextPicture one = rasteriseDebugText(lines, 1);
    const DebugTextPicture two = rasteriseDebugText(lines, 2);
    ASSERT_EQ(two.width, one.width * 2);
    ASSERT_EQ(two.height, one.height * 2);
    for (int y = 0; y < two.height; ++y) {
        for (int x = 0; x < two.width; ++x) {
            const std::size_t a = (static_cast<std::size_t>(y) * static_cast<std::size_t>(two.width) + static_cast<std::size_t>(x)) * 4;
            const std::size_t b = (static_cast<std::size_t>(y / 2) * static_cast<std::size_t>(one.width) + static_cast<std::size_t>(x / 2)) * 4;
            ASSERT_EQ(two.pixels[a + 3], one.pixels[b + 3]) << x << "," << y;
            ASSERT_EQ(two.pixels[a], one.pixels[b]) << x << "," << y;
        }
    }
}

// Sizes past INT_MAX must be refused, margins included. INT_MAX / 6 + 1 is 357913942, and six
// times that is 5 past INT_MAX. For 400 lines at scale 596523 the rows alone come to 2147482800,
// which still fits; the margin takes the height over.
TEST(DebugText, BadScalesAndOversizedPicturesAreErrors) {
    const std::vector<std::string> one = {"A"};
    EXPECT_EQ(errorText([&] { rasteriseDebugText(one, 0); }), "debug text scale must be positive: 0");
    EXPECT_EQ(errorText([&] { rasteriseDebugText(one, -3); }), "debug text scale must be positive: -3");
    EXPECT_EQ(errorText([&] { rasteriseDebugText(one, INT_MAX); }), "debug text picture too large: 1 lines of up to 1 characters");
    EXPECT_EQ(errorText([&] { rasteriseDebugText({}, INT_MAX / 6 + 1); }),
              "debug text picture too large: 0 lines of up to 0 characters");
    // 200 million lines are not needed to pass the height limit: the scale carries it.
    EXPECT_EQ(errorText([&] { rasteriseDebugText(std::vector<std::string>(400, ""), INT_MAX / 3600); }),
              "debug text picture too large: 400 lines of up to 0 characters");
}

TEST(DebugText, ScaleFollowsTheWindowHeight) {
    for (auto [height, scale] : {std::pair{0, 1}, std::pair{480, 1}, std::pair{599, 1}, std::pair{600, 2}, std::pair{1080, 2}}) {
        EXPECT_EQ(debugTextScale(height), scale) << height;
    }
}

// ---- the overlay drawn into the shared 64x64 test window ----

// At the window's corner by default, and wherever the caller puts the picture's corner (the
// level puts it at the top screen's): text and its dark panel move together.
TEST(DebugOverlayGl, TextIsDrawnUnscaledAtItsCorner) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    std::string why;
    if (testsupport::sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    constexpr int kSize = 64;
    const std::array<int, 3> background{200, 100, 50};
    DebugOverlay overlay;
    const std::vector<std::string> lines = {"GM 9%", "a/z"};
    // The picture is 36 by 24, so the corner (27, 40) puts its right edge at 63 and its lower edge
    // at 64, just inside the window.
    const struct Corner {
        int left, down;
    } corners[] = {{0, 0}, {10, 5}, {27, 40}};
    for (const Corner& c : corners) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.down);
        // A clear obeys the scissor test, so the test must be off for the background to reach the
        // whole window.
        setScissorTest(false);
        setViewport({0, 0, kSize, kSize});
        clearWindow(ClearColour{200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 1}, true);
        overlay.frameTimer.begin();
        // Switched on so that the check after the draw can show that draw() leaves it off.
        setScissorTest(true);
        if (c.left == 0 && c.down == 0) overlay.draw(lines, kSize, kSize);
        else overlay.draw(lines, kSize, kSize, c.left, c.down);
        const FrameStats stats = overlay.frameTimer.end();
        // The overlay's draw lies between begin() and end(), yet it must not show up in the
        // frame's count.
        EXPECT_EQ(stats.drawCalls, 0);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));

        const std::vector<std::uint8_t> window = readWindowPixels(kSize, kSize);
        const int width = 6 * 6, height = 9 * 2 + 6;  // 36 x 24 at scale 1
        int faults = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                std::array<int, 3> want = background;
                const int px = x - c.left, py = y - c.down;
                if (px >= 0 && py >= 0 && px < width && py < height) {
                    const auto p = expectedPixel(lines, 1, px, py);
                    const double a = p[3] / 255.0;
                    for (std::size_t k = 0; k < 3; ++k) {
                        // Ordinary alpha blending over the background. A panel pixel has alpha 170
                        // / 255, so a third of the background remains and 200, 100, 50 becomes 67,
                        // 33, 17; ink has full alpha and stays at 255.
                        want[k] = static_cast<int>(std::lround(p[k] * a + background[k] * (1 - a)));
                    }
                }
                const std::size_t i = (static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)) * 4;
                for (std::size_t k = 0; k < 3; ++k) {
                    // One step of difference is allowed for rounding in the blend, and the break
                    // counts a bad pixel once rather than once per channel.
                    if (std::abs(window[i + k] - want[k]) > 1) {
                        ++faults;
                        break;
                    }
                }
            }
        }
        EXPECT_EQ(faults, 0);
    }

    // A window with no pixels draws nothing and leaves the state alone.
    overlay.draw(lines, 0, 0);
    overlay.draw(lines, kSize, -1);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(DebugOverlayGl, ADestroyedOverlayLeavesNoProgramInUse) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    std::string why;
    if (testsupport::sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    {
        DebugOverlay overlay;
        overlay.draw({"A"}, 64, 64);
    }
    // GL keeps a deleted program current until another is bound, so the destructor, run at the end
    // of the inner scope, has to unbind it for this to read 0. Starting at -1 keeps a failed query
    // from passing.
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
}

}  // namespace
}  // namespace vorel::render
