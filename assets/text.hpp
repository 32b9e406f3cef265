#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vorel::assets {

// The key of a text name: hash x 65599 + upper(byte) over the bytes, modulo 2^32; only
// ASCII letters are upper-cased, so names compare case-insensitively for those alone.
std::uint32_t textKey(const std::string& name);

// A localised text table (".loc"): key -> stored text in the handheld's 8-bit encoding,
// kept undecoded and without its ending 0 byte.
std::map<std::uint32_t, std::string> parseLocalisation(const std::vector<std::uint8_t>& bytes);

// A stored text as UTF-8: Latin-1 bytes become two-byte sequences and an argument marker
// (0x01, "2", digit) is replaced by that argument, which is copied unchanged. A marker
// whose argument is missing stays as its three bytes.
std::string decodeText(const std::string& stored, const std::vector<std::string>& arguments);

// The characters of the extended-character list, one UTF-8 character each; the i-th one
// is glyph code 256 + i in every font.
std::vector<std::string> extendedCharacters(const std::vector<std::uint8_t>& bytes);

// One glyph's rectangle on the font's page image, in pixels.
struct FontGlyph {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
};

// A game bitmap font's glyph table (".tnf"); glyphs[i] is the glyph of code firstCode + i.
struct Font {
    std::uint16_t firstCode = 0;
    std::uint8_t lineHeight = 0;
    std::vector<FontGlyph> glyphs;
};

struct PlacedGlyph {
    FontGlyph glyph;
    std::int32_t x = 0;  // pen position of the glyph's left edge, from 0
};

Font parseFont(const std::vector<std::uint8_t>& bytes);

// Places the glyphs of a UTF-8 text on one line; characters the font has no glyph for
// are dropped and take no space.
std::vector<PlacedGlyph> layoutText(const Font& font, const std::string& text,
                                    const std::vector<std::string>& extended);

}  // namespace vorel::assets
