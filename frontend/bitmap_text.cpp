/*
 * Measures, draws and wraps text over assets::layoutText, whose pen positions already hold the
 * font's own 1-pixel gap. Measuring and drawing apply the same correction of spacing - 1 pixels
 * per gap, so alignment and wrapping agree with the drawn result. Sums are made in 64 bits before
 * they are saturated to int or turned into float.
 */
#include "frontend/bitmap_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vorel::frontend {
namespace {

inline int saturate(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

inline int floorToInt(float v) {
    // The negated test also sends NaN to INT32_MIN. INT32_MAX rounds up to 2^31 as a float, so the
    // >= below stops that value before the cast, which would be undefined for it.
    if (!(v > static_cast<float>(INT32_MIN))) return INT32_MIN;
    if (v >= static_cast<float>(INT32_MAX)) return INT32_MAX;
    return static_cast<int>(std::floor(v));
}

// Width of placed glyphs: the last one's right edge plus the spacing beyond the font's gap.
std::int64_t placedWidth(const std::vector<assets::PlacedGlyph>& glyphs, int spacing) {
    // Needed before back() and before size() - 1, which would wrap on an empty list.
    if (glyphs.empty()) return 0;
    const assets::PlacedGlyph& last = glyphs.back();
    // With three glyphs, the last at x 20 and 6 wide, spacing 1 gives 26, spacing 3 gives 26 + 2 *
    // 2 = 30 and spacing 0 gives 24.
    return std::int64_t{last.x} + last.glyph.width +
           static_cast<std::int64_t>(glyphs.size() - 1) * (std::int64_t{spacing} - 1);
}

// Shift of glyph k from its pen position for the spacing.
inline std::int64_t spacingShift(std::size_t k, int spacing) {
    return static_cast<std::int64_t>(k) * (std::int64_t{spacing} - 1);
}

}  // namespace

int textWidth(const BitmapFont& font, const std::vector<std::string>& extended, const std::string& text, int spacing) {
    return saturate(placedWidth(assets::layoutText(font.font, text, extended), spacing));
}

void drawText(Canvas& canvas, const BitmapFont& font, const std::vector<std::string>& extended, const std::string& text,
              float x, float y, Align align, const Colour& colour, int spacing, bool centreVertically) {
    const std::vector<assets::PlacedGlyph> glyphs = assets::layoutText(font.font, text, extended);
    if (glyphs.empty()) return;
    const float w = static_cast<float>(textWidth(font, extended, text, spacing));
    // The added half makes the later floor round to the nearest pixel: x 10.5 starts at 11.
    // Centring a width of 25 on 100 gives 100 - 12.5 + 0.5 = 88.
    float left = x + 0.5f;
    if (align == Align::Centre) left = x - w * 0.5f + 0.5f;
    if (align == Align::Right) left = x - w + 0.5f;
    const float top = centreVertically ? y - static_cast<float>(font.font.lineHeight) * 0.5f + 0.5f : y + 0.5f;
    const int xi = floorToInt(left);
    const int yi = floorToInt(top);
    for (std::size_t k = 0; k < glyphs.size(); ++k) {
        const assets::FontGlyph& g = glyphs[k].glyph;
        canvas.draw(font.page, {g.x, g.y, g.width, g.height},
                    saturate(std::int64_t{xi} + glyphs[k].x + spacingShift(k, spacing)), yi, colour);
    }
}

void drawTextScaled(Canvas& canvas, const BitmapFont& font, const std::vector<std::string>& extended,
                    const std::string& text, float x, float y, Align align, const Colour& colour, int spacing,
                    float scaleX, float scaleY) {
    const std::vector<assets::PlacedGlyph> glyphs = assets::layoutText(font.font, text, extended);
    if (glyphs.empty()) return;
    // The width is scaled before aligning, and each pen position is scaled before x is added, so
    // gaps grow with the glyphs. No half is added, as positions stay fractional here.
    const float w = static_cast<float>(textWidth(font, extended, text, spacing)) * scaleX;
    if (align == Align::Centre) x = x - w * 0.5f;
    if (align == Align::Right) x = x - w;
    for (std::size_t k = 0; k < glyphs.size(); ++k) {
        const assets::FontGlyph& g = glyphs[k].glyph;
        const float pen = static_cast<float>(glyphs[k].x + spacingShift(k, spacing));
        canvas.drawScaled(font.page, {g.x, g.y, g.width, g.height}, pen * scaleX + x, y,
                          static_cast<float>(g.width) * scaleX, static_cast<float>(g.height) * scaleY, colour);
    }
}

std::vector<std::string> wrapText(const BitmapFont& font, const std::vector<std::string>& extended,
                                  const std::string& text, int maxWidth, int spacing) {
    std::vector<std::string> lines;
    std::size_t paragraphStart = 0;
    while (true) {
        // At least one line comes out: an empty text gives one empty line, and "a\n" gives "a" and
        // an empty line.
        const std::size_t paragraphEnd = std::min(text.find('\n', paragraphStart), text.size());
        std::string line;
        std::size_t wordStart = paragraphStart;
        while (true) {
            // The limit covers both a missing space and one that belongs to a later paragraph.
            const std::size_t wordEnd = std::min(text.find(' ', wordStart), paragraphEnd);
            const std::string word = text.substr(wordStart, wordEnd - wordStart);
            // An empty line takes the word without a space, so leading spaces vanish, while a
            // double space after a word is kept because its empty word still adds one.
            const std::string candidate = line.empty() ? word : line + " " + word;
            // The first word on a line skips the width test; otherwise a word that is too wide
            // would push an empty line ahead of itself.
            if (!line.empty() && textWidth(font, extended, candidate, spacing) > maxWidth) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            if (wordEnd >= paragraphEnd) break;
            wordStart = wordEnd + 1;
        }
        lines.push_back(line);
        if (paragraphEnd >= text.size()) break;
        paragraphStart = paragraphEnd + 1;
    }
    return lines;
}

}  // namespace vorel::frontend
