/*
 * Checks that glyph bitmaps are packed into one square texture and that a line of text becomes
 * quads pointing into it. Layout asks the atlas for the entry of a code point at a pixel size, the
 * atlas rasterises and stores a glyph it has not seen, and the quad takes its corners from the pen
 * and its texture coordinates from the entry. The atlas tests also read and set the shelf cursor
 * directly, so they depend on its fields as well as its methods. Expected positions are worked out
 * again from the rasteriser and the font metrics instead of being written as numbers.
 */
#include "render/ui_text_layout.hpp"

#include "render/ui_font.hpp"

#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace vorel::render {
namespace {

using testsupport::errorText;

// Rebuilds the key of the atlas's map: the pixel size in the low 16 bits, the code point above it.
// key(20, 'A') is 20 + 65 * 65536 = 4259860. A size of 65536 or more would run into the code
// point.
std::uint64_t key(int px, std::uint32_t c) { return std::uint64_t(px) | (std::uint64_t(c) << 16); }

TEST(UiGlyphAtlasTest, GlyphsPackOnShelvesWithAGap) {
    UiGlyphAtlas atlas(2048);
    EXPECT_FALSE(atlas.takeDirty());
    const auto a = atlas.entry('A', 20);
    EXPECT_EQ(a.x, 1);
    EXPECT_EQ(a.y, 1);
    EXPECT_TRUE(atlas.takeDirty());
    // Reading the dirty flag also clears it, so a second call with no new glyph in between answers
    // false.
    EXPECT_FALSE(atlas.takeDirty());

    // The atlas holds the glyph's own bitmap, and row 0 and column 0 stay empty.
    const UiGlyphBitmap bitmap = rasteriseUiGlyph('A', 20);
    ASSERT_EQ(a.width, bitmap.width);
    ASSERT_EQ(a.height, bitmap.height);
    EXPECT_EQ(a.left, bitmap.left);
    EXPECT_EQ(a.top, bitmap.top);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            ASSERT_EQ(atlas.pixels[std::size_t(a.y + y) * 2048 + a.x + x], bitmap.pixels[std::size_t(y) * a.width + x]) << x << "," << y;
    for (int k = 0; k < 2048; ++k) {
        ASSERT_EQ(atlas.pixels[k], 0);
        ASSERT_EQ(atlas.pixels[std::size_t(k) * 2048], 0);
    }

    const auto b = atlas.entry('g', 20);
    // The left margin takes column 0, and one empty column separates neighbours, so 'g' starts at
    // 1 + width + 1 on the same shelf.
    EXPECT_EQ(b.x, 1 + a.width + 1);
    EXPECT_EQ(b.y, 1);
    EXPECT_EQ(atlas.rowHeight, std::max(a.height, b.height));

    // Same code point and pixel size: one entry; another size: another.
    atlas.entry('A', 20.4f);
    // 20.4 rounds to 20 pixels and finds the stored 'A', which leaves 'A' and 'g' as the two
    // entries.
    EXPECT_EQ(atlas.entries.size(), 2u);
    atlas.entry('A', 14);
    atlas.entry('A', 15);
    EXPECT_EQ(atlas.entries.size(), 4u);
    EXPECT_TRUE(atlas.entries.count(key(14, 'A')));
    EXPECT_TRUE(atlas.entries.count(key(15, 'A')));
    EXPECT_TRUE(atlas.entries.count(key(20, 'g')));
}

TEST(UiGlyphAtlasTest, ShelvesWrapAndAFullAtlasRefuses) {
    const UiGlyphBitmap m = rasteriseUiGlyph('M', 30);
    struct Case {
        int cursorX;
        bool wraps;
    };
    // A glyph also needs a free column to its right. Starting at 2048 - width it would end on the
    // edge, so it wraps; one column earlier it stays. From 2020 a width of 28 reaches 2048, hence
    // the limit in the last case.
    for (const Case c : {Case{2048 - m.width, true}, Case{2047 - m.width, false}, Case{2020, m.width >= 28}}) {
        UiGlyphAtlas atlas(2048);
        atlas.cursorX = c.cursorX;
        atlas.cursorY = 5;
        atlas.rowHeight = 12;
        const auto e = atlas.entry('M', 30);
        EXPECT_EQ(e.x, c.wraps ? 1 : c.cursorX) << c.cursorX;
        // A new shelf starts below the tallest glyph of the old one plus a gap row: 5 + 12 + 1 =
        // 18.
        EXPECT_EQ(e.y, c.wraps ? 5 + 12 + 1 : 5);
        EXPECT_EQ(atlas.cursorX, e.x + m.width + 1);
    }

    UiGlyphAtlas full(2048);
    full.cursorX = 2040;
    // Wrapping gives y = (2048 - height - 13) + 12 + 1 = 2048 - height, so the glyph would end on
    // the bottom edge with no gap row left.
    full.cursorY = 2048 - m.height - 13;
    full.rowHeight = 12;  // the new shelf starts at 2048 - height: no room
    EXPECT_EQ(errorText([&] { full.entry('M', 30); }), "UI glyph atlas is full");
    // A refused glyph must leave no entry behind, or the next lookup would return a rectangle that
    // was never filled.
    EXPECT_TRUE(full.entries.empty());
    EXPECT_FALSE(full.dirty);
    EXPECT_EQ(full.cursorX, 1);  // the opened shelf stays
    EXPECT_EQ(full.cursorY, 2048 - m.height);
    // Glyphs with no pixels still fit.
    EXPECT_EQ(full.entry(' ', 30).width, 0);

    // A glyph wider than the whole atlas never fits, even on a fresh shelf.
    UiGlyphAtlas tiny(16);
    EXPECT_EQ(errorText([&] { tiny.entry('W', 40); }), "UI glyph atlas is full");
    EXPECT_EQ(errorText([&] { UiGlyphAtlas(0).entry('W', 10); }), "UI glyph atlas is full");
    // An absurd size is refused from the glyph's box, before any pixels are made.
    UiGlyphAtlas huge(2048);
    EXPECT_EQ(errorText([&] { layoutUiText(huge, "W", 1e9f, 0, 0, nullptr); }), "UI glyph atlas is full");
    EXPECT_TRUE(huge.entries.empty());
}

TEST(UiGlyphAtlasTest, SpacesTakeNoRoomButMoveThePen) {
    UiGlyphAtlas atlas(2048);
    // A glyph without pixels gets an all-zero rectangle and leaves the dirty flag and the shelf
    // cursor as they were.
    const auto space = atlas.entry(' ', 20);
    EXPECT_EQ(space.x, 0);
    EXPECT_EQ(space.y, 0);
    EXPECT_EQ(space.width, 0);
    EXPECT_FALSE(atlas.takeDirty());
    EXPECT_EQ(atlas.cursorX, 1);
    EXPECT_TRUE(layoutUiText(atlas, "   ", 20, 0, 0, nullptr).empty());

    const auto joined = layoutUiText(atlas, "II", 20, 0, 0, nullptr);
    const auto spaced = layoutUiText(atlas, "I I", 20, 0, 0, nullptr);
    ASSERT_EQ(joined.size(), 2u);
    ASSERT_EQ(spaced.size(), 2u);
    const float gap = spaced[1].x0 - joined[1].x0;
    EXPECT_NEAR(gap, uiGlyphAdvance(' ', 20), 1.0f);
    EXPECT_GT(gap, 0);
}

TEST(UiTextLayoutTest, QuadsSitOnTheRoundedBaseline) {
    struct Case {
        const char* text;
        float size, x, y;
    };
    const Case cases[] = {{"Hg", 20, 10.4f, 3.7f}, {"Wave", 13.5f, 0, 0}, {"é€", 32, -5, 100}};
    for (const Case& c : cases) {
        UiGlyphAtlas atlas(2048);
        const auto quads = layoutUiText(atlas, c.text, c.size, c.x, c.y, nullptr);
        const auto points = decodeUtf8(c.text);
        // None of these characters is blank, so quads and code points pair up by index, also where
        // a character takes several bytes.
        ASSERT_EQ(quads.size(), points.size()) << c.text;
        const float px = float(uiPixelSize(c.size));
        const float baseline = std::round(c.y + uiFontMetrics(px).ascent);
        // The pen keeps its fraction and is rounded afresh for each quad, so rounding errors do
        // not add up along the line. The baseline is rounded once for the whole text.
        double pen = c.x;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const UiGlyphBitmap g = rasteriseUiGlyph(points[i], px);
            // The lookup throws if layout stored the glyph under another pixel size or code point.
            const auto& e = atlas.entries.at(key(int(px), points[i]));
            EXPECT_FLOAT_EQ(quads[i].x0, std::round(float(pen)) + g.left) << c.text << i;
            EXPECT_FLOAT_EQ(quads[i].y0, baseline + g.top);
            EXPECT_FLOAT_EQ(quads[i].x1 - quads[i].x0, g.width);
            EXPECT_FLOAT_EQ(quads[i].y1 - quads[i].y0, g.height);
            // Texture coordinates are fractions of the atlas side, so multiplying by 2048 gives
            // back the pixel rectangle.
            EXPECT_FLOAT_EQ(quads[i].s0 * 2048, e.x);
            EXPECT_FLOAT_EQ(quads[i].t0 * 2048, e.y);
            EXPECT_FLOAT_EQ(quads[i].s1 * 2048, e.x + g.width);
            EXPECT_FLOAT_EQ(quads[i].t1 * 2048, e.y + g.height);
            // Kerning depends on the pair, so the pen moves only while a next code point exists.
            if (i + 1 < points.size()) pen += uiGlyphAdvance(points[i], px) + uiKerning(points[i], points[i + 1], px);
        }
    }

    // Bad UTF-8 shows as the replacement character's glyph.
    UiGlyphAtlas atlas(2048);
    EXPECT_EQ(layoutUiText(atlas, "\xFF", 16, 0, 0, nullptr).size(), 1u);
    EXPECT_TRUE(atlas.entries.count(key(16, 0xFFFD)));
}

TEST(UiTextLayoutTest, ClippingCutsQuadsAndTheirTextureInProportion) {
    struct Case {
        UiGlyphQuad quad;
        UiClip clip;
        bool kept;
        UiGlyphQuad expected;
    };
    // Clips are x, y, width, height. In the first case half of the ten-pixel width is cut, so s0
    // moves halfway from 0 to 0.5. In the third, y 15 to 25 keeps the part from 5/20 to 15/20, so
    // t runs from 0.2 + 0.4 * 0.25 = 0.3 to 0.2 + 0.4 * 0.75 = 0.5.
    const Case cases[] = {
        {{10, 10, 20, 30, 0, 0, 0.5f, 1}, {15, 0, 100, 100}, true, {15, 10, 20, 30, 0.25f, 0, 0.5f, 1}},
        {{10, 10, 20, 30, 0, 0, 0.5f, 1}, {0, 0, 100, 100}, true, {10, 10, 20, 30, 0, 0, 0.5f, 1}},
        {{10, 10, 20, 30, 0.1f, 0.2f, 0.3f, 0.6f}, {0, 15, 18, 10}, true, {10, 15, 18, 25, 0.1f, 0.3f, 0.26f, 0.5f}},
        {{10, 10, 20, 30, 0, 0, 1, 1}, {20, 0, 10, 100}, false, {}},  // touching the right edge only
        {{10, 10, 20, 30, 0, 0, 1, 1}, {0, 30, 100, 10}, false, {}},
        {{10, 10, 20, 30, 0, 0, 1, 1}, {12, 12, 0, 0}, false, {}},
    };
    for (const Case& c : cases) {
        UiGlyphQuad q = c.quad;
        ASSERT_EQ(clipUiQuad(q, c.clip), c.kept) << c.clip.x << "," << c.clip.y;
        if (!c.kept) continue;
        const float got[8] = {q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1};
        const float want[8] = {c.expected.x0, c.expected.y0, c.expected.x1, c.expected.y1,
                               c.expected.s0, c.expected.t0, c.expected.s1, c.expected.t1};
        for (int k = 0; k < 8; ++k) EXPECT_NEAR(got[k], want[k], 1e-5) << k;
    }

    UiGlyphAtlas atlas(2048);
    const UiClip nothing{0, 0, 0, 0};
    EXPECT_TRUE(layoutUiText(atlas, "Hidden", 20, 0, 0, &nothing).empty());
    const auto all = layoutUiText(atlas, "Half", 20, 0, 0, nullptr);
    // The clip ends exactly where the second glyph begins. Quad positions are whole pixels, so the
    // cast loses nothing, and a quad that merely touches the clip is dropped, which leaves one.
    const UiClip left{0, 0, int(all[1].x0), 100};
    const auto cut = layoutUiText(atlas, "Half", 20, 0, 0, &left);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].x0, all[0].x0);
}

}  // namespace
}  // namespace vorel::render
