/*
 * Places glyphs in a shared picture and turns strings into quads that point into it. Layout
 * decodes the text, fetches each glyph's atlas entry, positions its box from a moving pen, cuts it
 * to the clip and steps the pen on. An entry is rasterised on its first request and kept for the
 * atlas's lifetime, so coordinates handed out earlier stay valid as more glyphs arrive.
 */
#include "render/ui_text_layout.hpp"

#include "render/ui_font.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace vorel::render {

UiGlyphAtlas::UiGlyphAtlas(int atlasSize)
    : size(std::max(atlasSize, 0)), pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0) {}

bool UiGlyphAtlas::takeDirty() {
    const bool was = dirty;
    dirty = false;
    return was;
}

const UiGlyphAtlas::Entry& UiGlyphAtlas::entry(std::uint32_t c, float glyphSize) {
    const int px = uiPixelSize(glyphSize);
    // The pixel size is at most 65535, so it fills the low 16 bits without touching the code
    // point. Size 16 with code point 65 gives 65 * 65536 + 16 = 4259856.
    const std::uint64_t key = static_cast<std::uint64_t>(px) | (static_cast<std::uint64_t>(c) << 16);
    if (const auto found = entries.find(key); found != entries.end()) return found->second;

    // A code point the font lacks maps to glyph 0, so it comes out as the missing-glyph shape.
    const std::uint32_t shown = c;
    const UiGlyphBitmap box = uiGlyphBox(shown, static_cast<float>(px));
    Entry placed{0, 0, box.width, box.height, box.left, box.top};
    if (box.width > 0 && box.height > 0) {
        // Starts a new shelf below the tallest glyph of this one. In a 2048 atlas, cursorX 2040
        // plus width 10 passes the edge, so with cursorY 1 and rowHeight 20 the next glyph goes to
        // (1, 22).
        if (std::int64_t{cursorX} + box.width >= size) {
            cursorY += rowHeight + 1;
            cursorX = 1;
            rowHeight = 0;
        }
        // A glyph wider than the whole atlas cannot fit on a fresh shelf either.
        if (std::int64_t{cursorY} + box.height >= size || std::int64_t{cursorX} + box.width >= size) {
            throw std::runtime_error("UI glyph atlas is full");
        }
        const UiGlyphBitmap bitmap = rasteriseUiGlyph(shown, static_cast<float>(px));
        for (std::int32_t row = 0; row < bitmap.height; ++row) {
            std::memcpy(&pixels[static_cast<std::size_t>(cursorY + row) * static_cast<std::size_t>(size) + static_cast<std::size_t>(cursorX)],
                        &bitmap.pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(bitmap.width)],
                        static_cast<std::size_t>(bitmap.width));
        }
        dirty = true;
        placed.x = cursorX;
        placed.y = cursorY;
        // The extra pixel keeps a blank column between neighbours, and the new shelf's + 1 a blank
        // row, so linear filtering does not pick up the next glyph's edge.
        cursorX += box.width + 1;
        rowHeight = std::max(rowHeight, box.height);
    }
    // Blank glyphs are stored too, at position 0, 0, so they are measured only once. References
    // into an unordered_map survive later insertions.
    return entries.emplace(key, placed).first->second;
}

bool clipUiQuad(UiGlyphQuad& quad, const UiClip& clip) {
    const float left = static_cast<float>(clip.x);
    // Added in 64 bits, because x plus width can exceed the 32-bit range.
    const float right = static_cast<float>(std::int64_t{clip.x} + clip.width);
    const float topEdge = static_cast<float>(clip.y);
    const float bottom = static_cast<float>(std::int64_t{clip.y} + clip.height);
    const float nx0 = std::max(left, quad.x0);
    const float nx1 = std::min(right, quad.x1);
    // Also turns away quads that merely touch the clip edge, and ensures that the width divided by
    // below is positive.
    if (!(nx0 < nx1)) return false;
    const float ny0 = std::max(topEdge, quad.y0);
    const float ny1 = std::min(bottom, quad.y1);
    if (!(ny0 < ny1)) return false;
    // Texture distance per pixel, taken from the uncut quad, so the positions are overwritten
    // last. A quad from x 10 to 20 with s from 0 to 0.1, cut at 12, gets s0 = 2 * 0.01 = 0.02.
    const float ds = (quad.s1 - quad.s0) / (quad.x1 - quad.x0);
    const float dt = (quad.t1 - quad.t0) / (quad.y1 - quad.y0);
    quad.s0 += (nx0 - quad.x0) * ds;
    quad.s1 -= (quad.x1 - nx1) * ds;
    quad.t0 += (ny0 - quad.y0) * dt;
    quad.t1 -= (quad.y1 - ny1) * dt;
    quad.x0 = nx0;
    quad.x1 = nx1;
    quad.y0 = ny0;
    quad.y1 = ny1;
    return true;
}

std::vector<UiGlyphQuad> layoutUiText(UiGlyphAtlas& atlas, std::string_view text, float size, float x, float y, const UiClip* clip) {
    const float px = static_cast<float>(uiPixelSize(size));
    const auto points = decodeUtf8(text);
    // Converts the top of the line box to a baseline on a whole pixel, so all glyphs of the line
    // share one row.
    const float baseline = std::round(y + uiFontMetrics(px).ascent);
    const float atlasSize = static_cast<float>(atlas.size);
    float pen = x;
    std::vector<UiGlyphQuad> quads;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::uint32_t c = points[i];
        const UiGlyphAtlas::Entry e = atlas.entry(c, px);
        if (e.width > 0 && e.height > 0) {
            // Only the drawn position is rounded, not the pen itself. Glyphs land on whole pixels
            // and match atlas texels one to one, while fractional advances add up without rounding
            // drift.
            const float gx = std::round(pen) + static_cast<float>(e.left);
            const float gy = baseline + static_cast<float>(e.top);
            UiGlyphQuad quad{gx,
                             gy,
                             gx + static_cast<float>(e.width),
                             gy + static_cast<float>(e.height),
                             static_cast<float>(e.x) / atlasSize,
                             static_cast<float>(e.y) / atlasSize,
                             static_cast<float>(e.x + e.width) / atlasSize,
                             static_cast<float>(e.y + e.height) / atlasSize};
            if (clip == nullptr || clipUiQuad(quad, *clip)) quads.push_back(quad);
        }
        // Runs for blank or fully clipped glyphs as well, so a space still moves what follows it.
        if (i + 1 < points.size()) pen += uiGlyphAdvance(c, px) + uiKerning(c, points[i + 1], px);
    }
    return quads;
}

}  // namespace vorel::render
