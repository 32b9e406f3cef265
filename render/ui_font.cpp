// The font library is a C header with its own casting style.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#pragma GCC diagnostic pop

#include "render/ui_font.hpp"

#include "render/embedded_font.hpp"

#include <cmath>
#include <stdexcept>

namespace vorel::render {

namespace {

// Index 0 asks for the first font in the data. stb returns a negative offset when there is none
// and 0 when initialising fails, and both end in the same throw. The struct points into
// kUiFontData instead of copying it, so that array must outlive it.
stbtt_fontinfo loadFont() {
    stbtt_fontinfo font{};
    const int offset = stbtt_GetFontOffsetForIndex(kUiFontData, 0);
    if (offset < 0 || stbtt_InitFont(&font, kUiFontData, offset) == 0) {
        throw std::runtime_error("the built-in UI font does not load");
    }
    return font;
}

// A function-local static: initialised once even under concurrent first calls, and a load
// that throws leaves it unset so the next call tries again.
const stbtt_fontinfo& font() {
    static const stbtt_fontinfo loaded = loadFont();
    return loaded;
}

// Scales font units so that one em, not the ascent-to-descent height, spans px pixels: at 1000
// units per em and 20 px the factor is 0.02.
float scaleAt(int px) { return stbtt_ScaleForMappingEmToPixels(&font(), static_cast<float>(px)); }

// Code points beyond Unicode would be cut to int by stb; they have no glyph anyway.
int codepoint(std::uint32_t c) { return c > 0x10FFFF ? 0xFFFF : static_cast<int>(c); }

}  // namespace

int uiPixelSize(float size) {
    const float rounded = std::round(size);
    // Written as a negated test so that NaN, which fails every ordered comparison, lands here too.
    // A size of 0.4 rounds to 0 and gives 1, while 2.5 gives 3.
    if (!(rounded >= 1.0f)) return 1;
    if (rounded >= 65535.0f) return 65535;
    return static_cast<int>(rounded);
}

// stb gives descent as a negative number, hence the sign changes: ascent 1000, descent -300 and no
// gap at scale 0.02 give 20, 6 and a line height of 26.
UiFontMetrics uiFontMetrics(float size) {
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&font(), &ascent, &descent, &lineGap);
    const float s = scaleAt(uiPixelSize(size));
    return UiFontMetrics{static_cast<float>(ascent) * s, static_cast<float>(-descent) * s,
                         static_cast<float>(ascent - descent + lineGap) * s};
}

bool uiFontHasGlyph(std::uint32_t c) {
    // Refused outright, because codepoint() would turn the question into one about U+FFFF.
    if (c > 0x10FFFF) return false;
    return stbtt_FindGlyphIndex(&font(), static_cast<int>(c)) != 0;
}

float uiGlyphAdvance(std::uint32_t c, float size) {
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&font(), codepoint(c), &advance, &bearing);
    return static_cast<float>(advance) * scaleAt(uiPixelSize(size));
}

float uiKerning(std::uint32_t a, std::uint32_t b, float size) {
    return static_cast<float>(stbtt_GetCodepointKernAdvance(&font(), codepoint(a), codepoint(b))) * scaleAt(uiPixelSize(size));
}

float uiTextWidth(std::string_view text, float size) {
    const auto points = decodeUtf8(text);
    // Snapped once up front; snapping the whole number again in the calls below changes nothing.
    // Kerning applies between neighbours only, so empty text is 0 wide.
    const float px = static_cast<float>(uiPixelSize(size));
    float width = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        width += uiGlyphAdvance(points[i], px);
        if (i + 1 < points.size()) width += uiKerning(points[i], points[i + 1], px);
    }
    return width;
}

UiGlyphBitmap uiGlyphBox(std::uint32_t c, float size) {
    const float s = scaleAt(uiPixelSize(size));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(&font(), codepoint(c), s, s, &x0, &y0, &x1, &y1);
    return UiGlyphBitmap{x1 - x0, y1 - y0, x0, y0, {}};
}

UiGlyphBitmap rasteriseUiGlyph(std::uint32_t c, float size) {
    UiGlyphBitmap bitmap = uiGlyphBox(c, size);
    // Blank glyphs such as a space have an empty box and keep an empty pixel vector. Otherwise the
    // same scale as in uiGlyphBox makes the drawn shape fit the buffer, whose stride is its width.
    if (bitmap.width > 0 && bitmap.height > 0) {
        const float s = scaleAt(uiPixelSize(size));
        bitmap.pixels.assign(static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height), 0);
        stbtt_MakeCodepointBitmap(&font(), bitmap.pixels.data(), bitmap.width, bitmap.height, bitmap.width, s, s, codepoint(c));
    }
    return bitmap;
}

}  // namespace vorel::render
