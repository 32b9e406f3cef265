/*
 * Turns the game's text data into UTF-8 strings and glyph positions. textKey hashes a name to a
 * 32-bit key, parseLocalisation builds a map from such keys to undecoded texts, and decodeText
 * makes one of those displayable. layoutText then matches each character against the list from
 * extendedCharacters and the glyph range from parseFont. The functions share no state; the parsers
 * throw on malformed input, while decodeText and layoutText accept any byte string.
 */
#include "assets/text.hpp"

#include "assets/archive.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace vorel::assets {

namespace {

constexpr std::size_t kLocaHeaderSize = 20;
constexpr std::size_t kFontHeaderSize = 4;
constexpr std::size_t kGlyphRecordSize = 8;
// Leaves codes 0 to 255 to the Latin-1 characters, so list entries get glyphs of their own.
constexpr std::uint64_t kExtendedCodeBase = 256;
// Entries may share text bytes, so a small file can name one long text many times over and
// ask for far more memory than it holds. Real tables come nowhere near this.
constexpr std::uint64_t kLocaMaxTextBytes = 0x10000000;

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

// Byte length of a UTF-8 character from its lead byte alone; continuation bytes are not
// checked, so any byte string splits the same way the game splits it.
std::size_t utf8Length(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    // A stray continuation byte (0x80 to 0xBF) also lands here and takes the byte after it along.
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

}  // namespace

std::uint32_t textKey(const std::string& name) {
    std::uint32_t hash = 0;
    for (char ch : name) {
        // The cast makes bytes above 0x7F count as 128 to 255 even where char is signed; otherwise
        // the key would differ between platforms. "ab" and "AB" both give 65 * 65599 + 66 =
        // 4264001.
        auto c = static_cast<std::uint8_t>(ch);
        if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 'A');
        hash = hash * 65599u + c;
    }
    return hash;
}

std::map<std::uint32_t, std::string> parseLocalisation(const std::vector<std::uint8_t>& bytes) {
    // The size test comes first, so the signature and header reads stay inside the buffer.
    if (bytes.size() < kLocaHeaderSize || std::memcmp(bytes.data(), "LOCA", 4) != 0) fail("not a LOCA file");
    const std::uint32_t version = readU32(bytes, 4);
    const std::uint64_t count = readU32(bytes, 8);
    const std::uint64_t keyTableSize = readU32(bytes, 12);
    const std::uint64_t stringSize = readU32(bytes, 16);
    // All sizes are 32-bit values summed in 64 bits, so no check here can wrap.
    if (version != 2 || keyTableSize != 8 * count || bytes.size() != kLocaHeaderSize + keyTableSize + stringSize)
        fail("LOCA header sizes do not match the file");

    const std::size_t stringBase = kLocaHeaderSize + static_cast<std::size_t>(keyTableSize);
    const std::uint8_t* const end = bytes.data() + bytes.size();
    std::map<std::uint32_t, std::string> texts;
    // Keys must rise strictly, which also rules out duplicates. The first entry is exempt from the
    // comparison, so key 0 is allowed there.
    std::uint32_t previous = 0;
    std::uint64_t textBytes = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = kLocaHeaderSize + 8 * i;
        const std::uint32_t key = readU32(bytes, at);
        const std::uint32_t offset = readU32(bytes, at + 4);
        if (i > 0 && key <= previous) fail("LOCA keys are not sorted");
        // Keeps start at least one byte before the end of the file, so the search below has a
        // valid, non-empty range. The string block is the last thing in the file, so its end is
        // the file's end.
        if (offset >= stringSize) fail("LOCA string offset outside the string block");
        const std::uint8_t* const start = bytes.data() + stringBase + offset;
        const void* const zero = std::memchr(start, 0, static_cast<std::size_t>(end - start));
        if (zero == nullptr) fail("unterminated LOCA string");
        const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - start);
        // Counted before the copy is made, so the cap stops the growth before the text that passes
        // it is allocated. Shared bytes count once for each entry naming them.
        textBytes += length;
        if (textBytes > kLocaMaxTextBytes) fail("LOCA texts exceed the size cap");
        // With rising keys the end is the right hint, so each insertion takes amortised constant
        // time.
        texts.emplace_hint(texts.end(), key, std::string(reinterpret_cast<const char*>(start), length));
        previous = key;
    }
    return texts;
}

std::string decodeText(const std::string& stored, const std::vector<std::string>& arguments) {
    std::string out;
    out.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(stored[i]);
        // The argument index is the third byte minus 0x30, bounded only by the argument count: '0'
        // picks the first, and with eleven arguments ':' picks the last. A marker that fails a
        // test falls through, and its bytes are handled one at a time.
        if (b == 0x01 && i + 2 < stored.size() && stored[i + 1] == '2') {
            const auto d = static_cast<std::uint8_t>(stored[i + 2]);
            if (d >= 0x30 && static_cast<std::size_t>(d - 0x30) < arguments.size()) {
                out += arguments[d - 0x30];
                // Together with the loop's own step this passes all three marker bytes.
                i += 2;
                continue;
            }
        }
        if (b >= 0x80) {
            // The top two bits go into the lead byte and the low six into the second: 0xE9 becomes
            // 0xC3 0xA9.
            out.push_back(static_cast<char>(0xC0 + (b >> 6)));
            out.push_back(static_cast<char>(0x80 + (b & 0x3F)));
        } else {
            out.push_back(static_cast<char>(b));
        }
    }
    return out;
}

std::vector<std::string> extendedCharacters(const std::vector<std::uint8_t>& bytes) {
    static constexpr std::uint8_t kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};
    std::vector<std::string> characters;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t length = utf8Length(bytes[i]);
        if (length > bytes.size() - i) fail("truncated UTF-8 in extended character list");
        const std::uint8_t* const start = bytes.data() + i;
        i += length;
        // Skipped characters take no index, so line breaks can be moved in the list without
        // renumbering glyphs. A byte-order mark is dropped wherever it stands, not only at the
        // start.
        if (length == 1 && (*start == '\n' || *start == '\r')) continue;
        if (length == 3 && std::memcmp(start, kByteOrderMark, 3) == 0) continue;
        characters.emplace_back(reinterpret_cast<const char*>(start), length);
    }
    return characters;
}

Font parseFont(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < kFontHeaderSize) fail("truncated font header");
    const std::uint16_t endCode = readU16(bytes, 0);
    const std::uint8_t firstCode = bytes[2];
    // endCode is exclusive. Codes 32 to 255 are stored as firstCode 32 and endCode 256, which
    // makes 224 glyphs and a file of 4 + 8 * 224 = 1796 bytes. Testing the order first keeps the
    // subtraction positive.
    if (firstCode >= endCode ||
        bytes.size() != kFontHeaderSize + kGlyphRecordSize * static_cast<std::size_t>(endCode - firstCode))
        fail("font size does not match its code range");

    Font font;
    font.firstCode = firstCode;
    font.lineHeight = bytes[3];
    font.glyphs.resize(endCode - firstCode);
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        const std::size_t at = kFontHeaderSize + kGlyphRecordSize * i;
        font.glyphs[i] = FontGlyph{readU16(bytes, at), readU16(bytes, at + 2), readU16(bytes, at + 4),
                                   readU16(bytes, at + 6)};
    }
    return font;
}

std::vector<PlacedGlyph> layoutText(const Font& font, const std::string& text,
                                    const std::vector<std::string>& extended) {
    std::vector<PlacedGlyph> placed;
    // Held in 64 bits so that adding a glyph's width cannot overflow before the limit is applied.
    std::int64_t pen = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        // A character cut off by the end of the text is shortened to the bytes that remain.
        const std::size_t length = std::min(utf8Length(lead), text.size() - i);
        const std::string_view character(text.data() + i, length);
        i += length;

        std::uint64_t code = lead;
        // Undoes the two-byte form decodeText writes: 0xC3 0xA9 gives (3 << 6) + 0x29 = 233.
        // Longer characters keep their lead byte as the code unless the extended list has them.
        if (utf8Length(lead) == 2 && lead <= 0xC3) {
            const std::uint64_t second = length > 1 ? static_cast<std::uint8_t>(character[1]) : 0u;
            code = ((lead & 0x1Fu) << 6) + (second & 0x3Fu);
        }
        // The last equal entry wins, so search from the back.
        for (std::size_t e = extended.size(); e-- > 0;) {
            // A match replaces the code worked out above, even for an ASCII character.
            if (extended[e] == character) {
                code = kExtendedCodeBase + e;
                break;
            }
        }

        // The first comparison guards the unsigned subtraction in the second, which would
        // otherwise wrap. A dropped character leaves the pen where it was.
        if (code < font.firstCode || code - font.firstCode >= font.glyphs.size()) continue;
        const FontGlyph& glyph = font.glyphs[code - font.firstCode];
        // The glyph is placed before the pen moves, so the first one sits at 0. The pen then
        // advances by the width plus one pixel of spacing: after a glyph 5 wide, the next starts
        // at 6.
        placed.push_back(PlacedGlyph{glyph, static_cast<std::int32_t>(pen)});
        // A text wide enough to pass the 32-bit pen keeps its last glyphs at the limit
        // instead of wrapping to negative positions.
        pen = std::min<std::int64_t>(pen + glyph.width + 1, std::numeric_limits<std::int32_t>::max());
    }
    return placed;
}

}  // namespace vorel::assets
