/*
 * Checks the text pipeline from stored bytes to placed glyphs: hashing names into keys, reading
 * the localised table, decoding stored text into UTF-8, splitting the extended character list,
 * reading the glyph table and laying out a line. The stages share one numbering, in which the
 * position of a character in the extended list plus 256 is its glyph code. Most tests walk a table
 * of cases and compare whole results or exact error texts. The key and high-byte tests use a
 * second, independent way to get the expected value, and one layout test joins the list, the font
 * and the layout.
 */
#include "assets/text.hpp"

#include "tests/support/bytes.hpp"
#include "tests/support/text_writer.hpp"

#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorel::assets {
namespace {

using testsupport::Bytes;
using testsupport::LocEntry;
using testsupport::LocText;
using testsupport::textBytes;

using vorel::testsupport::errorText;

// ---------------------------------------------------------------------------------------
// Text keys

// The same hash written another way: x 65599 is (h << 6) + (h << 16) - h, worked in 64 bits
// and reduced at every step, with upper-casing by a lookup of the ASCII letters.
std::uint32_t keyOracle(const std::string& name) {
    const std::string lower = "abcdefghijklmnopqrstuvwxyz";
    const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::uint64_t h = 0;
    for (char ch : name) {
        // The search knows only the 26 ASCII letters, so the result does not depend on the locale.
        const std::size_t letter = lower.find(ch);
        // The cast makes the byte unsigned. Where char is signed, 0xE9 would otherwise be added as
        // a negative number.
        const std::uint64_t c = static_cast<std::uint8_t>(letter == std::string::npos ? ch : upper[letter]);
        // The 2^40 is a multiple of 2^32 and drops out of the remainder; it only leaves room for
        // the subtraction. Since h stays below 2^32, the largest shift stays below 2^48 and
        // nothing is lost in 64 bits.
        h = ((h << 6) + (h << 16) + (1ull << 40) - h + c) % (1ull << 32);
    }
    return static_cast<std::uint32_t>(h);
}

TEST(TextKey, MatchesTheHashOfUpperCasedNames) {
    struct Case {
        std::string name;
        std::uint32_t key;
    };
    // These constants can be checked by hand and so test the oracle as well: "AB" is 65 x 65599 +
    // 66 = 4264001 = 0x411041, and both lower-case spellings must reach the same number.
    const Case cases[] = {
        {"", 0},
        {"AB", 0x411041},
        {"ab", 0x411041},
        {"aB", 0x411041},
        {"\xE9", 0xE9},  // no upper-casing beyond ASCII: 0xE9 does not become 0xC9
        {"\xC9", 0xC9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textKey(c.name), c.key) << c.name;
        EXPECT_EQ(textKey(c.name), keyOracle(c.name)) << c.name;
    }

    // Long names wrap many times; every byte value appears once.
    std::string everyByte;
    // Counts in an int, since an 8-bit counter could never reach 256 and end the loop. The 0 byte
    // is left out.
    for (int b = 1; b < 256; ++b) everyByte.push_back(static_cast<char>(b));
    for (const std::string& name : {std::string("STORY_LEVEL_INTRO_TEXT_01"), std::string("menu_options_title"),
                                    everyByte, everyByte + everyByte}) {
        EXPECT_EQ(textKey(name), keyOracle(name)) << name;
    }
}

TEST(TextKey, OnlyAsciiLettersCompareCaseInsensitively) {
    EXPECT_EQ(textKey("Menu_Title_01"), textKey("MENU_TITLE_01"));
    // 0xE9 and 0xC9 differ by 0x20, just like an ASCII letter and its capital. Clearing that bit
    // in all bytes would make these two names equal.
    EXPECT_NE(textKey("caf\xE9"), textKey("CAF\xC9"));
    // "[" and "{" sit next to the letters but are not letters.
    EXPECT_NE(textKey("{"), textKey("["));
    // These also lie 0x20 apart, 0x40 and 0x60, and stand just before the letters, so a range
    // check that is off by one shows here.
    EXPECT_NE(textKey("@"), textKey("`"));
}

// ---------------------------------------------------------------------------------------
// Localised text tables

TEST(Localisation, ReadsEveryEntryWithItsStoredText) {
    // The keys rise, as the format demands, and reach the largest 32-bit value. The third text
    // holds a Latin-1 byte and a marker, which must come back undecoded, because decodeText
    // handles them later.
    const std::vector<LocText> texts = {
        {0x10, "Start"},
        {0x20, ""},
        {0x30, "caf\xE9 \x01" "20 studs"},
        {0xFFFFFFFF, "last"},
    };
    const auto table = parseLocalisation(testsupport::locFile(texts));
    ASSERT_EQ(table.size(), texts.size());
    auto it = table.begin();
    // Both sequences are walked side by side. This works because the map iterates in key order and
    // the texts were given in that order.
    for (const LocText& text : texts) {
        EXPECT_EQ(it->first, text.key);
        EXPECT_EQ(it->second, text.text);
        ++it;
    }
}

TEST(Localisation, EntriesMayShareTextBytes) {
    // "Hello" at 0, its tail "llo" at 2, and two keys on the same text.
    const Bytes strings = textBytes(std::string("Hello\0World", 12));
    // The block holds 12 bytes, with World at 6 and the last 0 byte at 11. An offset may point
    // into the middle of a text, and one that points at a 0 byte gives the empty text.
    const auto table =
        parseLocalisation(testsupport::locFile({{1, 0}, {2, 2}, {3, 6}, {4, 6}, {5, 11}}, strings));
    const std::map<std::uint32_t, std::string> expected = {
        {1, "Hello"}, {2, "llo"}, {3, "World"}, {4, "World"}, {5, ""}};
    EXPECT_EQ(table, expected);
}

TEST(Localisation, EmptyTableIsTwentyBytes) {
    const Bytes file = testsupport::locFile(std::vector<LocText>{});
    // The header alone is 20 bytes, so this is also the smallest file accepted. One byte less is
    // refused in the next test.
    ASSERT_EQ(file.size(), 20u);
    EXPECT_TRUE(parseLocalisation(file).empty());
}

TEST(Localisation, RejectsMalformedTables) {
    const Bytes good = testsupport::locFile({{5, "one"}, {9, "two"}});
    const std::string notLoca = "not a LOCA file";
    const std::string sizes = "LOCA header sizes do not match the file";

    struct Case {
        const char* what;
        Bytes bytes;
        std::string error;
    };
    std::vector<Case> cases;
    cases.push_back({"empty file", {}, notLoca});
    // A file shorter than the header is reported as not being a LOCA file, before its sizes are
    // looked at.
    cases.push_back({"19 bytes", Bytes(good.begin(), good.begin() + 19), notLoca});
    {
        Bytes b = good;
        b[3] = 'B';
        cases.push_back({"wrong magic", b, notLoca});
    }
    // Every size in this file is right for what it holds, and still another version is refused
    // with the message about sizes.
    cases.push_back({"version 1 with true sizes", testsupport::locFile({{5, 0}}, textBytes(std::string("x\0", 2)), 1),
                     sizes});
    {
        Bytes b = good;
        // The field at 12 is the size of the key table, which must be 8 bytes for each of the 2
        // entries. It says 17 here.
        testsupport::setU32(b, 12, 8 * 2 + 1);
        cases.push_back({"key table size not 8 x n", b, sizes});
    }
    {
        Bytes b = good;
        b.push_back(0);
        cases.push_back({"one byte too many", b, sizes});
    }
    // The sizes in the header must add up to the file exactly, so a missing byte is as wrong as
    // the spare one before.
    cases.push_back({"one byte too few", Bytes(good.begin(), good.end() - 1), sizes});
    {
        // 8 x 0x20000000 wraps to 0 in 32 bits; the 20-byte file must not pass as empty.
        Bytes b = testsupport::locFile(std::vector<LocText>{});
        testsupport::setU32(b, 8, 0x20000000);
        cases.push_back({"entry count whose table size wraps", b, sizes});
    }
    {
        Bytes b = testsupport::locFile(std::vector<LocText>{});
        testsupport::setU32(b, 8, 0xFFFFFFFF);
        // 8 x 0xFFFFFFFF wraps to 0xFFFFFFF8 in 32 bits, so the two fields agree with each other
        // under that arithmetic. The fault shows only when the product is worked in a wider type
        // or held against the file size.
        testsupport::setU32(b, 12, 0xFFFFFFF8);
        cases.push_back({"huge entry count", b, sizes});
    }
    // Keys must rise strictly, so an equal neighbour is refused just like a smaller one.
    cases.push_back({"same key twice", testsupport::locFile({{7, "a"}, {7, "b"}}), "LOCA keys are not sorted"});
    cases.push_back({"descending keys", testsupport::locFile({{8, "a"}, {7, "b"}}), "LOCA keys are not sorted"});
    // The block has 4 bytes and its valid offsets are 0 to 3. The offset 4 is the first one
    // outside.
    cases.push_back({"offset equal to the block size",
                     testsupport::locFile({{1, 0}, {2, 4}}, textBytes(std::string("abc\0", 4))),
                     "LOCA string offset outside the string block"});
    cases.push_back({"offset far outside", testsupport::locFile({{1, 0xFFFFFFFF}}, textBytes(std::string("a\0", 2))),
                     "LOCA string offset outside the string block"});
    // The first text is complete, but the one at offset 2 would run past the end of the block.
    cases.push_back({"last text without its 0 byte",
                     testsupport::locFile({{1, 0}, {2, 2}}, textBytes(std::string("a\0bc", 4))),
                     "unterminated LOCA string"});
    cases.push_back({"string block without any 0 byte", testsupport::locFile({{1, 0}}, textBytes("abc")),
                     "unterminated LOCA string"});
    {
        // 300 keys sharing one 1 MiB text would decode to 300 MiB from a 1 MiB file.
        std::vector<testsupport::LocEntry> shared;
        // All entries point at offset 0 and are valid taken alone. Only the sum of the decoded
        // texts passes the limit, so the cap has to count what is produced and not the bytes of
        // the file.
        for (std::uint32_t key = 1; key <= 300; ++key) shared.push_back({key, 0});
        Bytes text(1 << 20, 'x');
        text.push_back(0);
        cases.push_back({"shared text past the size cap", testsupport::locFile(shared, text),
                         "LOCA texts exceed the size cap"});
    }

    for (const Case& c : cases) {
        EXPECT_EQ(errorText([&] { parseLocalisation(c.bytes); }), c.error) << c.what;
    }
}

// ---------------------------------------------------------------------------------------
// Decoding stored texts

TEST(DecodeText, TurnsStoredTextIntoUtf8WithArguments) {
    // Eleven entries are needed to reach index 10, the first one past the decimal digits.
    const std::vector<std::string> eleven = {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10"};
    struct Case {
        const char* what;
        std::string stored;
        std::vector<std::string> arguments;
        std::string expected;
    };
    // A marker is the byte 0x01, the character 2 and one more byte whose distance from '0' is the
    // argument index. The colon is 0x3A, so it gives 10, and the slash at 0x2F lies below 0. A
    // marker that fails is copied and scanning goes on behind its first byte, which is why a
    // second 0x01 can still begin a real one. Inserted arguments are not scanned, so the 0xE9
    // inside one stays a single byte.
    const Case cases[] = {
        {"plain ASCII", "Press A", {}, "Press A"},
        {"argument 0", "\x01" "20", {"12"}, "12"},
        {"marker without its argument", "\x01" "20", {}, "\x01" "20"},
        {"marker inside text", "Got \x01" "21 of \x01" "20!", {"100", "37"}, "Got 37 of 100!"},
        {"argument beyond the list", "\x01" "22", {"x", "y"}, "\x01" "22"},
        {"argument 10 by the byte after 9", "\x01" "2:", eleven, "a10"},
        {"digit byte below 0", "\x01" "2/", eleven, "\x01" "2/"},
        {"marker cut short at the end", "ab\x01" "2", {"x"}, "ab\x01" "2"},
        {"lone 0x01 at the end", "\x01", {"x"}, "\x01"},
        {"other byte after 0x01", "\x01" "30", {"x"}, "\x01" "30"},
        {"0x01 before a real marker", "\x01\x01" "20", {"x"}, "\x01x"},
        {"arguments are not decoded again", "[\x01" "20]", {"\xE9\x01" "20"}, "[\xE9\x01" "20]"},
        {"Latin-1 letter", "\xE9", {}, "é"},
        {"Latin-1 after a failed marker", "\x01" "2\xE9", {}, "\x01" "2é"},
        {"Latin-1 inside words", "Caf\xE9 \xFC" "ber \xC6on", {}, "Café über Æon"},
        {"extended character argument", "\x01" "20 x3", {"★"}, "★ x3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeText(c.stored, c.arguments), c.expected) << c.what;
    }
}

TEST(DecodeText, MapsEveryHighByteToItsLatin1Character) {
    // The compiler's own UTF-8 encoding of U+00A0 to U+00FF is the oracle.
    std::string stored;
    for (int b = 0xA0; b <= 0xFF; ++b) stored.push_back(static_cast<char>(b));
    EXPECT_EQ(decodeText(stored, {}),
              "\u00A0¡¢£¤¥¦§¨©ª«¬\u00AD®¯°±²³´µ¶·¸¹º»¼½¾¿ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞß"
              "àáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿ");
    // The bytes below 0xA0 are control characters, written as escapes instead of literal text.
    // 0x80 becomes 0xC2 0x80, with the top two bits in the first byte and the low six in the
    // second.
    EXPECT_EQ(decodeText("\x80\x9F", {}), "\xC2\x80\xC2\x9F");
    // The length is given because a plain literal would end at the 0 byte, which has to pass
    // through like other text.
    EXPECT_EQ(decodeText(std::string("a\0b", 3), {}), std::string("a\0b", 3));
}

// ---------------------------------------------------------------------------------------
// Extended-character list

TEST(ExtendedCharacters, SplitsUtf8CharactersSkippingLineEndsAndByteOrderMarks) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<std::string> expected;
    };
    // The lead byte alone sets the length: one below 0x80, two below 0xE0, three below 0xF0 and
    // four from there on. The bytes after it are taken as they come, so even a line feed can be
    // part of a character. Line ends and marks are skipped only where a character would begin. A
    // space does take a place, so in "★ ♥" the heart is third and not second.
    const Case cases[] = {
        {"empty file", {}, {}},
        {"mark, a, CR, LF, b", textBytes("\xEF\xBB\xBF" "a\r\nb"), {"a", "b"}},
        {"one to four bytes", testsupport::extendedList({"a", "é", "€", "𝄞"}), {"a", "é", "€", "𝄞"}},
        {"spaces count", textBytes("\xE2\x98\x85 \xE2\x99\xA5"), {"★", " ", "♥"}},
        {"mark in the middle", textBytes("★\xEF\xBB\xBF♥\xEF\xBB\xBF"), {"★", "♥"}},
        {"written with CR LF and a mark", testsupport::extendedList({"★", "♥"}, true, "\r\n"), {"★", "♥"}},
        {"continuation bytes are not checked", textBytes("\xC3" "A\xE2" "bc"), {"\xC3" "A", "\xE2" "bc"}},
        {"lone continuation byte takes two", textBytes("\x80" "z"), {"\x80" "z"}},
        {"lead byte above 0xF4", textBytes("\xFF\x01\x02\x03"), {"\xFF\x01\x02\x03"}},
        {"line feed inside a character is kept", textBytes("\xC3\n"), {"\xC3\n"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(extendedCharacters(c.bytes), c.expected) << c.what;
    }
}

TEST(ExtendedCharacters, RejectsACharacterCutByTheEnd) {
    // In these inputs the last lead byte promises more bytes than are left. The reader must refuse
    // them instead of returning a shorter character or reading past the end.
    const Bytes cases[] = {
        textBytes("a\xE2"),
        textBytes("\xE2\x82"),
        textBytes("\xC3"),
        textBytes("\xF0\x9F\x98"),
        textBytes("\xEF\xBB"),  // a mark cut short is a cut character, not a mark
    };
    for (const Bytes& bytes : cases) {
        EXPECT_EQ(errorText([&] { extendedCharacters(bytes); }), "truncated UTF-8 in extended character list")
            << bytes.size();
    }
}

// ---------------------------------------------------------------------------------------
// Glyph tables

// Glyphs with distinct fields, so that a swapped or shifted field shows.
std::vector<FontGlyph> distinctGlyphs(std::size_t count) {
    std::vector<FontGlyph> glyphs;
    for (std::size_t i = 0; i < count; ++i) {
        const auto v = static_cast<std::uint16_t>(i);
        // For the 95 glyphs used below, the four fields have ranges that do not meet: 1 to 9, 100
        // to 194, 1000 to 1094 and 60000 to 60094. The last range lies above 32767 and would turn
        // negative if it were read as signed.
        glyphs.push_back(FontGlyph{static_cast<std::uint16_t>(1 + v % 9), static_cast<std::uint16_t>(100 + v),
                                   static_cast<std::uint16_t>(1000 + v), static_cast<std::uint16_t>(60000 + v)});
    }
    return glyphs;
}

TEST(FontTable, ReadsTheGlyphTable) {
    const std::vector<FontGlyph> glyphs = distinctGlyphs(95);
    const Bytes file = testsupport::fontFile(32, 14, glyphs);
    // A header of 4 bytes and 95 glyphs of 8 bytes make 764.
    ASSERT_EQ(file.size(), 764u);
    const Font font = parseFont(file);
    EXPECT_EQ(font.firstCode, 32);
    EXPECT_EQ(font.lineHeight, 14);
    ASSERT_EQ(font.glyphs.size(), glyphs.size());
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        EXPECT_EQ(font.glyphs[i].width, glyphs[i].width) << i;
        EXPECT_EQ(font.glyphs[i].height, glyphs[i].height) << i;
        EXPECT_EQ(font.glyphs[i].x, glyphs[i].x) << i;
        EXPECT_EQ(font.glyphs[i].y, glyphs[i].y) << i;
    }

    // The widest range: code 0 up to end code 0xFFFF, and a single glyph at 255.
    EXPECT_EQ(parseFont(testsupport::fontFile(0, 0, std::vector<FontGlyph>(0xFFFF))).glyphs.size(), 0xFFFFu);
    // The single glyph has code 255, so the end code is 256. The end is exclusive and must be read
    // as more than one byte.
    const Font last = parseFont(testsupport::fontFile(255, 255, {{7, 8, 9, 10}}));
    EXPECT_EQ(last.firstCode, 255);
    EXPECT_EQ(last.lineHeight, 255);
    ASSERT_EQ(last.glyphs.size(), 1u);
    EXPECT_EQ(last.glyphs[0].y, 10);
}

TEST(FontTable, RejectsTablesThatDoNotMatchTheirCodeRange) {
    const Bytes good = testsupport::fontFile(32, 14, distinctGlyphs(95));
    const std::string header = "truncated font header";
    const std::string range = "font size does not match its code range";
    struct Case {
        const char* what;
        Bytes bytes;
        std::string error;
    };
    // With equal codes the file is just the header, which is the right size for no glyphs. It is
    // refused all the same, so a parsed font has at least one glyph.
    std::vector<Case> cases = {
        {"empty", {}, header},
        {"three bytes", Bytes(good.begin(), good.begin() + 3), header},
        {"763 bytes", Bytes(good.begin(), good.end() - 1), range},
        {"first code equal to end code", testsupport::fontFile(40, 10, {}), range},
    };
    {
        Bytes b = good;
        b.push_back(0);
        cases.push_back({"765 bytes", b, range});
    }
    {
        Bytes b = testsupport::fontFile(40, 10, {});
        // The end code is the 16-bit value at offset 0. Setting it to 39, below the first code 40,
        // would give a huge count if the difference were taken unsigned.
        testsupport::setU16(b, 0, 39);
        cases.push_back({"first code above end code", b, range});
    }
    for (const Case& c : cases) {
        EXPECT_EQ(errorText([&] { parseFont(c.bytes); }), c.error) << c.what;
    }
}

// ---------------------------------------------------------------------------------------
// Laying out text

// A font covering codes 32 up to 32 + count - 1 whose glyph of code c is (c % 7) + 1 wide
// and sits at x = c, so a placed glyph tells which code it came from.
Font codeFont(std::uint16_t firstCode, std::size_t count) {
    Font font;
    font.firstCode = firstCode;
    font.lineHeight = 12;
    for (std::size_t i = 0; i < count; ++i) {
        // The code is kept in 16 bits, so it fits the glyph's x field, where the layout test reads
        // it back.
        const auto code = static_cast<std::uint16_t>(firstCode + i);
        font.glyphs.push_back(FontGlyph{static_cast<std::uint16_t>(code % 7 + 1), 12, code, 3});
    }
    return font;
}

TEST(LayoutText, PlacesGlyphsOfEachCharacterCode) {
    const Font font = codeFont(32, 400);  // codes 32 to 431, so 256 + i exists for small i
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> extended;
        std::vector<std::uint16_t> codes;  // codes of the glyphs expected, in order
    };
    // A listed character takes 256 plus its place in the list, even if it is ASCII. Otherwise a
    // two-byte form with a lead below 0xC4 gives the low two bits of the lead and the low six of
    // the next byte: 0xC3 0xA9 is 0xC0 + 0x29 = 0xE9. Higher leads give their own value. The bytes
    // are not checked, so 0xC3 followed by A (0x41) gives 0xC1, and a missing second byte counts
    // as 0, which leaves 0xC0. A cut character can still match a list entry.
    const Case cases[] = {
        {"ASCII", "Hi!", {}, {'H', 'i', '!'}},
        {"two-byte Latin-1 form", "\xC3\xA9", {}, {0xE9}},
        {"lowest two-byte form", "\xC2\x80", {}, {0x80}},
        {"lead byte 0xC4 and above gives its own value", "\xC4\x80", {}, {0xC4}},
        {"three-byte character not in the list", "€", {}, {0xE2}},
        {"four-byte character not in the list", "𝄞", {}, {0xF0}},
        {"listed character", "a€b", {"€"}, {'a', 256, 'b'}},
        {"ASCII in the list", "xyz", {"q", "y"}, {'x', 257, 'z'}},
        {"last equal entry wins", "★", {"★", "♥", "★"}, {258}},
        {"control byte below the first code is dropped", "a\tb", {}, {'a', 'b'}},
        {"two-byte character cut at the end", "a\xC3", {}, {'a', 0xC0}},
        {"three-byte character cut at the end", "a\xE2\x82", {}, {'a', 0xE2}},
        {"cut character matching a listed one", "\xE2\x82", {"\xE2\x82"}, {256}},
        {"continuation bytes are not checked", "\xC3" "A", {}, {0xC1}},
        {"continuation byte as a lead is a two-byte character", "\x80" "z", {}, {':'}},
    };
    for (const Case& c : cases) {
        const auto placed = layoutText(font, c.text, c.extended);
        // Stops the test if the counts differ, since the loop below indexes both lists together.
        ASSERT_EQ(placed.size(), c.codes.size()) << c.what;
        std::int32_t pen = 0;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            EXPECT_EQ(placed[i].glyph.x, c.codes[i]) << c.what << " glyph " << i;
            EXPECT_EQ(placed[i].glyph.width, c.codes[i] % 7 + 1) << c.what << " glyph " << i;
            EXPECT_EQ(placed[i].x, pen) << c.what << " glyph " << i;
            // The advance is the width, c % 7 + 1, plus one more unit. An H is code 72 and 3 wide,
            // so the glyph after it starts at 4.
            pen += c.codes[i] % 7 + 2;
        }
    }
}

TEST(LayoutText, AdvancesByWidthPlusOneAndSkipsMissingGlyphs) {
    Font font;
    font.firstCode = 'a';
    // The font covers only codes 97 and 98, so nearly any other character is one without a glyph.
    font.glyphs = {{5, 9, 0, 0}, {6, 9, 5, 0}};  // "a" 5 wide, "b" 6 wide
    auto placed = layoutText(font, "ab", {});
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].x, 0);
    EXPECT_EQ(placed[1].x, 6);
    EXPECT_EQ(placed[1].glyph.x, 5);

    // Characters without a glyph take no space, wherever they stand.
    placed = layoutText(font, "Z a\xE2\x82\xAC" "c" "b~", {});
    // Z and the space lie below the first code, while c, the tilde and the unlisted € (code 0xE2)
    // lie past the last. What remains must stand exactly as in "ab", with no gap.
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].x, 0);
    EXPECT_EQ(placed[1].x, 6);

    // A listed character past the glyph table has no glyph either.
    EXPECT_TRUE(layoutText(font, "a", {"a"}).empty());
    // A font without glyphs must give an empty result, with no lookup in its empty table.
    EXPECT_TRUE(layoutText(Font{}, "abc", {}).empty());
    EXPECT_TRUE(layoutText(font, "", {"a"}).empty());
}

TEST(LayoutText, UsesListFileCodesEndToEnd) {
    // The list file holds one character and a line feed, so that character is code 256.
    const auto extended = extendedCharacters(testsupport::extendedList({"★"}));
    ASSERT_EQ(extended, std::vector<std::string>{"★"});
    // Code 256 must be the last glyph, so the table runs from 32 to 256 and has 225 entries. The
    // ones not set below are all zero.
    std::vector<FontGlyph> glyphs(257 - 32);
    glyphs[256 - 32] = {11, 12, 13, 14};
    glyphs['a' - 32] = {3, 12, 1, 1};
    const Font font = parseFont(testsupport::fontFile(32, 12, glyphs));
    // "♥" is not listed: code 0xE2, which has an empty (0-wide) glyph here and still counts.
    const auto placed = layoutText(font, "★a♥★", extended);
    ASSERT_EQ(placed.size(), 4u);
    // The star is 11 wide and moves the pen to 12, the a adds 3 + 1 to reach 16, and the
    // zero-width heart still adds 1 to reach 17.
    const std::int32_t pens[] = {0, 12, 16, 17};
    for (std::size_t i = 0; i < placed.size(); ++i) EXPECT_EQ(placed[i].x, pens[i]) << i;
    EXPECT_EQ(placed[0].glyph.x, 13);
    EXPECT_EQ(placed[3].glyph.y, 14);
}

TEST(LayoutText, PenStopsAtTheLargest32BitPosition) {
    // 32770 glyphs 65535 wide run past 2^31; the positions the glyphs would have had in
    // wider arithmetic are held at the 32-bit limit instead of wrapping negative.
    Font font;
    font.firstCode = 'W';
    font.glyphs = {{0xFFFF, 1, 0, 0}};
    // The advance is 65536, so glyph 32767 stands at 2147418112 and still fits. Glyphs 32768 and
    // 32769 would stand at 2^31 and beyond, so just those two are held at 2147483647.
    const std::string text(32770, 'W');
    const auto placed = layoutText(font, text, {});
    ASSERT_EQ(placed.size(), text.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
        // Widened before the multiplication, so the expected value cannot overflow the way the pen
        // would.
        const std::int64_t wide = static_cast<std::int64_t>(i) * 0x10000;
        const std::int64_t expected = std::min<std::int64_t>(wide, std::numeric_limits<std::int32_t>::max());
        // Reports the first wrong glyph and stops, since one mistake in the pen would shift
        // thousands of glyphs after it.
        if (placed[i].x != expected) {
            ADD_FAILURE() << "glyph " << i << " at " << placed[i].x << ", expected " << expected;
            break;
        }
    }
}

}  // namespace
}  // namespace vorel::assets
