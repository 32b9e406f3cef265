/*
 * Checks the font functions for size snapping, vertical metrics, text width and glyph bitmaps. The
 * metrics are compared with values that readTables parses from the embedded font data, and widths
 * are compared with a sum of advances and kerning. No GL context is needed.
 */
#include "render/ui_font.hpp"

#include "render/embedded_font.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace vorel::render {
namespace {

// The font's vertical metrics read straight from its tables (big-endian TrueType), so the
// font functions are checked against the file rather than against themselves.
struct FontTables {
    // All four values are in font units. Multiplying by the pixel size and dividing by unitsPerEm
    // gives pixels.
    int unitsPerEm = 0;
    int ascender = 0;
    int descender = 0;
    int lineGap = 0;
};

FontTables readTables() {
    const std::uint8_t* f = kUiFontData;
    auto u16 = [&](std::size_t at) { return static_cast<int>(f[at] << 8 | f[at + 1]); };
    // Going through int16_t restores the sign: the bytes FF 38 read as 65336 and become -200.
    auto s16 = [&](std::size_t at) { return static_cast<int>(static_cast<std::int16_t>(u16(at))); };
    auto u32 = [&](std::size_t at) { return static_cast<std::size_t>(u16(at)) << 16 | static_cast<std::size_t>(u16(at + 2)); };
    FontTables t;
    const int tables = u16(4);
    for (int i = 0; i < tables; ++i) {
        // The table directory starts at byte 12 with 16 bytes per record, so record 2 is at 12 +
        // 32 = 44. A record begins with its four-letter tag and holds the offset of its table at
        // byte 8.
        const std::size_t record = 12 + static_cast<std::size_t>(i) * 16;
        const std::size_t offset = u32(record + 8);
        if (std::memcmp(f + record, "head", 4) == 0) t.unitsPerEm = u16(offset + 18);
        if (std::memcmp(f + record, "hhea", 4) == 0) {
            t.ascender = s16(offset + 4);
            t.descender = s16(offset + 6);
            t.lineGap = s16(offset + 8);
        }
    }
    // A table that is not found leaves its fields at 0.
    return t;
}

TEST(UiFontTest, SizesSnapToWholePixels) {
    // Rounds to the nearest whole pixel, with halves going up, and keeps the result within 1 to
    // 65535. NAN becomes 1.
    const std::pair<float, int> cases[] = {{13.5f, 14}, {14.4f, 14}, {14.5f, 15}, {0.3f, 1}, {-5, 1}, {1, 1}, {NAN, 1}, {1e9f, 65535}, {-INFINITY, 1}};
    for (auto [size, px] : cases) EXPECT_EQ(uiPixelSize(size), px) << size;
    EXPECT_EQ(uiTextWidth("Settings", 13.5f), uiTextWidth("Settings", 14));
    EXPECT_EQ(uiFontMetrics(14.4f).ascent, uiFontMetrics(14).ascent);
}

TEST(UiFontTest, MetricsFollowTheFontTables) {
    const FontTables t = readTables();
    // The scale below divides by this value, so a missing head table has to stop the test here.
    ASSERT_GT(t.unitsPerEm, 0);
    for (int px : {1, 12, 20, 33, 100}) {
        const UiFontMetrics m = uiFontMetrics(static_cast<float>(px));
        const double s = double(px) / t.unitsPerEm;
        EXPECT_NEAR(m.ascent, t.ascender * s, 1e-3 * px) << px;
        // The table stores the descender as a negative number, below the baseline, while descent
        // is a positive distance. That is also why the line height subtracts the descender.
        EXPECT_NEAR(m.descent, -t.descender * s, 1e-3 * px);
        EXPECT_NEAR(m.lineHeight, (t.ascender - t.descender + t.lineGap) * s, 1e-3 * px);
        EXPECT_GT(m.descent, 0);
    }
}

TEST(UiFontTest, WidthsAddAdvancesAndKerning) {
    for (const char* text : {"AV", "Display settings", "To", "Ünïcödé €"}) {
        // Whole sizes stay whole when doubled, so snapping to pixels cannot disturb the proportion
        // check.
        for (float size : {11.0f, 18.0f, 40.0f}) {
            const auto points = decodeUtf8(text);
            double sum = 0;
            for (std::size_t i = 0; i < points.size(); ++i) {
                sum += uiGlyphAdvance(points[i], size);
                // Kerning belongs to a pair of neighbours, so the last code point adds none: AV is
                // the advance of A, the kerning of A with V, and the advance of V.
                if (i + 1 < points.size()) sum += uiKerning(points[i], points[i + 1], size);
            }
            EXPECT_NEAR(uiTextWidth(text, size), sum, 1e-3) << text;
            // Font units times a scale: width grows in proportion to the pixel size.
            EXPECT_NEAR(uiTextWidth(text, size * 2), 2 * uiTextWidth(text, size), 1e-3 * size) << text;
        }
    }
    EXPECT_EQ(uiTextWidth("", 20), 0);
    EXPECT_GT(uiGlyphAdvance('W', 20), uiGlyphAdvance('i', 20));
    EXPECT_GT(uiGlyphAdvance(' ', 20), 0);
}

TEST(UiFontTest, GlyphsRasteriseInsideTheirBox) {
    EXPECT_TRUE(uiFontHasGlyph('A'));
    EXPECT_TRUE(uiFontHasGlyph(0xE9));
    EXPECT_FALSE(uiFontHasGlyph(0xE000));  // private use
    // One past 0x10FFFF, the last Unicode code point.
    EXPECT_FALSE(uiFontHasGlyph(0x110000));

    const FontTables t = readTables();
    const UiGlyphBitmap i = rasteriseUiGlyph('I', 40);
    ASSERT_GT(i.width, 0);
    ASSERT_GT(i.height, 0);
    ASSERT_EQ(i.pixels.size(), std::size_t(i.width) * i.height);
    EXPECT_LT(i.top, 0);  // above the baseline
    // top is negative above the baseline, so -i.top is the height above it: at least 0.6 * 40 = 24
    // pixels and no more than the ascender rounded up.
    EXPECT_GE(-i.top, std::lround(0.6 * 40));
    EXPECT_LE(-i.top, std::ceil(t.ascender * 40.0 / t.unitsPerEm));
    // The stem covers every inner row fully somewhere (the edge rows are anti-aliased).
    for (int y = 1; y + 1 < i.height; ++y) {
        int best = 0;
        // Takes the strongest pixel of the row, so the test does not depend on which column the
        // stem falls in.
        for (int x = 0; x < i.width; ++x) best = std::max<int>(best, i.pixels[std::size_t(y) * i.width + x]);
        EXPECT_GE(best, 200) << y;
    }
    // The box has the same placement and size as the bitmap but carries no pixels.
    const UiGlyphBitmap box = uiGlyphBox('I', 40);
    EXPECT_EQ(box.width, i.width);
    EXPECT_EQ(box.top, i.top);
    EXPECT_TRUE(box.pixels.empty());

    const UiGlyphBitmap space = rasteriseUiGlyph(' ', 40);
    EXPECT_TRUE(space.pixels.empty());

    // Code points the font lacks all show the same missing-glyph shape.
    const UiGlyphBitmap a = rasteriseUiGlyph(0xE000, 30);
    const UiGlyphBitmap b = rasteriseUiGlyph(0xE123, 30);
    EXPECT_GT(a.width, 0);
    EXPECT_EQ(a.pixels, b.pixels);
}

}  // namespace
}  // namespace vorel::render
