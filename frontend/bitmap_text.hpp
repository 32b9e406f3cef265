#pragma once

#include "assets/text.hpp"
#include "assets/texture.hpp"
#include "frontend/canvas.hpp"

#include <string>
#include <vector>

namespace vorel::frontend {

// A game bitmap font: its glyph table and the page image the glyphs are cut from.
struct BitmapFont {
    assets::Font font;
    assets::Image page;
};

// Horizontal alignment of a text at its x; any other value behaves as Left.
enum class Align { Left = 0, Centre = 1, Right = 2 };

// Letter spacing is the gap in pixels between two glyphs: 1 keeps the font's own 1-pixel
// gap, 0 makes glyphs touch. `extended` is always Resources::extendedCharacters().

// Pixel width of one line of text; 0 when no character has a glyph.
int textWidth(const BitmapFont& font, const std::vector<std::string>& extended, const std::string& text, int spacing);

// One line unscaled on whole pixels, the colour as tint; y is the glyph top, or the line's
// middle with centreVertically.
void drawText(Canvas& canvas, const BitmapFont& font, const std::vector<std::string>& extended, const std::string& text,
              float x, float y, Align align, const Colour& colour, int spacing, bool centreVertically);

// One line scaled and filtered at fractional positions; y is the glyph top.
void drawTextScaled(Canvas& canvas, const BitmapFont& font, const std::vector<std::string>& extended,
                    const std::string& text, float x, float y, Align align, const Colour& colour, int spacing,
                    float scaleX, float scaleY);

// The lines of `text` for a pixel width: split at "\n", then words (between single spaces)
// are added while the line fits. A word wider than maxWidth stands alone, uncut.
std::vector<std::string> wrapText(const BitmapFont& font, const std::vector<std::string>& extended,
                                  const std::string& text, int maxWidth, int spacing);

}  // namespace vorel::frontend
