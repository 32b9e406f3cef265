/*
 * Checks three stages of subtitle handling against expected results written out by hand: reading
 * an SRT file into cues, picking the lines to show at a playback time, and wrapping those lines to
 * a width. The reading tests feed bytes to parseSubtitles and compare the cues through expectCues,
 * or compare the exact text of the error. The lookup tests skip parsing and build their cues
 * directly, so overlaps and limits of the 32-bit range can be set at will. The wrapping tests pass
 * in their own width function, which lets them count characters without a font and record what
 * gets measured.
 */
#include "assets/subtitles.hpp"

#include "tests/support/bytes.hpp"
#include "tests/support/text_writer.hpp"

#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorel::assets {
namespace {

using testsupport::Bytes;
using testsupport::SrtCue;
using testsupport::textBytes;

using vorel::testsupport::errorText;

// The fatal size check leaves only this helper, not the calling test. It keeps the loop from
// indexing past the shorter vector, and the caller still goes on to its next case, so what must
// name the case in the message.
void expectCues(const std::vector<SubtitleCue>& cues, const std::vector<SrtCue>& expected, const char* what) {
    ASSERT_EQ(cues.size(), expected.size()) << what;
    for (std::size_t i = 0; i < cues.size(); ++i) {
        EXPECT_EQ(cues[i].index, expected[i].index) << what << " cue " << i;
        EXPECT_EQ(cues[i].startMs, expected[i].startMs) << what << " cue " << i;
        EXPECT_EQ(cues[i].endMs, expected[i].endMs) << what << " cue " << i;
        EXPECT_EQ(cues[i].lines, expected[i].lines) << what << " cue " << i;
    }
}

// ---------------------------------------------------------------------------------------
// Reading

TEST(ParseSubtitles, ReadsCuesWhateverTheLineEnds) {
    // The cues sit at edges the reader must accept: a cue of zero length, an index that jumps from
    // 2 to 7, the largest nine-digit index, and the last stamp two hour digits can hold. For
    // example 3'723'004 is 3'600'000 + 120'000 + 3'000 + 4, or 01:02:03,004.
    const std::vector<SrtCue> cues = {
        {1, 0, 1500, {"Hello.", "Second line"}},
        {2, 1500, 1500, {"Never shows"}},
        {7, 61'001, 3'723'004, {"One hour later"}},
        {999'999'999, 359'999'998, 359'999'999, {"Last"}},
    };
    const struct {
        const char* what;
        std::string lineEnd;
        bool mark;
    } forms[] = {
        {"LF", "\n", false},
        {"CR LF", "\r\n", false},
        {"byte-order mark and LF", "\n", true},
        {"byte-order mark and CR LF", "\r\n", true},
    };
    for (const auto& form : forms) {
        // All four forms must give the same cues, so neither a CR nor the byte-order mark may leak
        // into an index, a time line or a text line.
        expectCues(parseSubtitles(testsupport::srtFile(cues, form.lineEnd, form.mark), {}), cues, form.what);
    }
}

TEST(ParseSubtitles, AcceptsTheLayoutsAroundCues) {
    const std::vector<SrtCue> one = {{3, 1000, 2000, {"Hi"}}};
    const std::vector<SrtCue> two = {{1, 1000, 2000, {"Hi"}}, {2, 3000, 4000, {"Bye"}}};
    // The string ends with the line feed of its text line only. The empty line that closes the cue
    // has to come from the case that joins it to the next one.
    const std::string cue1 = "1\n00:00:01,000 --> 00:00:02,000\nHi\n";
    const std::string cue2 = "2\n00:00:03,000 --> 00:00:04,000\nBye\n";
    struct Case {
        const char* what;
        std::string text;
        std::vector<SrtCue> expected;
    };
    // Empty lines separate cues and are otherwise skipped, so a file of nothing else gives no cues
    // and no error. The end of the file closes a cue as well as an empty line does, and a CR left
    // there without its line feed is still dropped from the text.
    const Case cases[] = {
        {"empty file", "", {}},
        {"only a byte-order mark", "\xEF\xBB\xBF", {}},
        {"only line feeds", "\n\n\n", {}},
        {"only CR LF pairs", "\r\n\r\n", {}},
        {"empty lines before and between cues", "\n\n" + cue1 + "\n\n\n" + cue2 + "\n\n", two},
        {"last text line without a line feed", "3\n00:00:01,000 --> 00:00:02,000\nHi", one},
        {"last text line ending in a lone CR", "3\n00:00:01,000 --> 00:00:02,000\nHi\r", one},
        {"index with leading zeros", "003\n00:00:01,000 --> 00:00:02,000\nHi\n", one},
        // A number right after a text line is more text, not a new cue.
        {"number after a text line", "3\n00:00:01,000 --> 00:00:02,000\nHi\n2\n", {{3, 1000, 2000, {"Hi", "2"}}}},
    };
    for (const Case& c : cases) {
        expectCues(parseSubtitles(textBytes(c.text), {}), c.expected, c.what);
    }
}

TEST(ParseSubtitles, DecodesTextLinesWithTheArguments) {
    // The literals are split after \x01 because a hex escape takes in all hex digits that follow.
    // Written as one literal, the 2 and the 0 would become part of the escape.
    const Bytes file = testsupport::srtFile({{1, 0, 10, {"Caf\xE9", "\x01" "20 and \x01" "21", "\x01" "25 stays"}}});
    const auto cues = parseSubtitles(file, {"★", "♥"});
    ASSERT_EQ(cues.size(), 1u);
    // The stored byte 0xE9 comes out as the two UTF-8 bytes of é. Markers 20 and 21 pick arguments
    // 0 and 1, while 25 asks for argument 5 of a list of two and is left as it stands.
    const std::vector<std::string> expected = {"Café", "★ and ♥", "\x01" "25 stays"};
    EXPECT_EQ(cues[0].lines, expected);
}

TEST(ParseSubtitles, ReadsTimestampValues) {
    struct Case {
        std::string stamp;
        std::uint32_t ms;
    };
    // Most stamps set a single field, so a wrong factor shows by itself: 59 minutes are 59 x
    // 60'000 = 3'540'000 ms. 01:02:03,004 has a different value in each field and would expose two
    // fields that were swapped.
    const Case cases[] = {
        {"00:00:00,000", 0},
        {"00:00:01,000", 1000},
        {"00:00:00,999", 999},
        {"00:00:59,000", 59'000},
        {"00:59:00,000", 3'540'000},
        {"01:02:03,004", 3'723'004},
        {"99:59:59,999", 359'999'999},
    };
    for (const Case& c : cases) {
        // The same stamp as start and end, so the end check cannot interfere.
        const std::string text = "1\n" + c.stamp + " --> " + c.stamp + "\nx\n";
        const auto cues = parseSubtitles(textBytes(text), {});
        ASSERT_EQ(cues.size(), 1u) << c.stamp;
        EXPECT_EQ(cues[0].startMs, c.ms) << c.stamp;
        EXPECT_EQ(cues[0].endMs, c.ms) << c.stamp;
        // The writer formats the value independently; both must agree.
        EXPECT_EQ(testsupport::srtTimestamp(c.ms), c.stamp);
    }
}

TEST(ParseSubtitles, RejectsMalformedFiles) {
    const std::string good = "00:00:01,000 --> 00:00:02,000";
    struct Case {
        const char* what;
        std::string text;
        std::string error;
    };
    // The expected messages also fix the order of the checks on a time line: first its length and
    // arrow, then the characters of the stamps, then the range of minutes and seconds, and last
    // that the end is not before the start. A valid line has 12 + 5 + 12 = 29 bytes. The case
    // without a space after the arrow carries an extra digit to stay at 29, so the arrow is at
    // fault there and not the length.
    const Case cases[] = {
        {"ten-digit index", "1234567890\n" + good + "\nx\n", "malformed subtitle index: 1234567890"},
        {"index with a letter", "1a\n" + good + "\nx\n", "malformed subtitle index: 1a"},
        {"index with a space", " 1\n" + good + "\nx\n", "malformed subtitle index:  1"},
        {"negative index", "-1\n" + good + "\nx\n", "malformed subtitle index: -1"},
        {"index with a CR kept (two CRs), escaped", "1\r\r\n" + good + "\nx\n", "malformed subtitle index: 1\\x0d"},
        {"a long line of another file, cut", std::string(100, '7') + "\n", "malformed subtitle index: " +
                                                                                 std::string(64, '7') + "..."},
        {"text where an index belongs", "Hello\n", "malformed subtitle index: Hello"},
        {"index as the last line", "1\n", "subtitle cue without timestamps"},
        {"index after blank lines at the end", "\n\n5", "subtitle cue without timestamps"},
        {"empty time line", "1\n\nx\n", "malformed subtitle time line: "},
        {"two-byte arrow", "1\n00:00:01,000 -> 00:00:02,000\nx\n",
         "malformed subtitle time line: 00:00:01,000 -> 00:00:02,000"},
        {"no space after the arrow", "1\n00:00:01,000 -->00:00:02,0000\nx\n",
         "malformed subtitle time line: 00:00:01,000 -->00:00:02,0000"},
        {"arrow of equals signs", "1\n00:00:01,000 ==> 00:00:02,000\nx\n",
         "malformed subtitle time line: 00:00:01,000 ==> 00:00:02,000"},
        {"time line one byte too long", "1\n" + good + " \nx\n", "malformed subtitle time line: " + good + " "},
        {"period for the comma", "1\n00:00:01.000 --> 00:00:02,000\nx\n",
         "malformed subtitle timestamp: 00:00:01.000 --> 00:00:02,000"},
        {"period in the end stamp", "1\n00:00:01,000 --> 00:00:02.000\nx\n",
         "malformed subtitle timestamp: 00:00:01,000 --> 00:00:02.000"},
        {"letter in the hours", "1\n0a:00:01,000 --> 00:00:02,000\nx\n",
         "malformed subtitle timestamp: 0a:00:01,000 --> 00:00:02,000"},
        {"semicolon for a colon", "1\n00;00:01,000 --> 00:00:02,000\nx\n",
         "malformed subtitle timestamp: 00;00:01,000 --> 00:00:02,000"},
        {"space in the milliseconds", "1\n00:00:01,000 --> 00:00:02,00 \nx\n",
         "malformed subtitle timestamp: 00:00:01,000 --> 00:00:02,00 "},
        {"60 minutes", "1\n00:60:00,000 --> 01:00:00,000\nx\n",
         "subtitle timestamp out of range: 00:60:00,000 --> 01:00:00,000"},
        {"60 seconds at the end", "1\n00:00:00,000 --> 00:00:60,000\nx\n",
         "subtitle timestamp out of range: 00:00:00,000 --> 00:00:60,000"},
        {"end before start", "1\n00:00:02,000 --> 00:00:01,999\nx\n",
         "subtitle ends before it starts: 00:00:02,000 --> 00:00:01,999"},
        {"time line but no text at the end", "1\n" + good + "\n", "subtitle cue without text"},
        {"time line but no text, last line unterminated", "1\n" + good, "subtitle cue without text"},
        {"empty line right after the time line", "1\n" + good + "\n\nx\n", "subtitle cue without text"},
        {"second cue faulty", "1\n" + good + "\nx\n\n2\n" + good + "\n", "subtitle cue without text"},
    };
    for (const Case& c : cases) {
        // The whole message is compared, including the quoted line. A fault in a later cue fails
        // the whole parse, so the good first cue of the last case is not returned.
        EXPECT_EQ(errorText([&] { parseSubtitles(textBytes(c.text), {}); }), c.error) << c.what;
    }
}

// ---------------------------------------------------------------------------------------
// Lines at a time

TEST(SubtitleLinesAt, ShowsTheLastCueCoveringTheTruncatedMillisecond) {
    // The first three cues overlap on purpose, and the third lies inside both others, so the order
    // in the list decides which one is shown. The fourth starts and ends at 5000 and covers no
    // millisecond.
    std::vector<SubtitleCue> cues(4);
    cues[0] = {1, 1000, 1500, {"first"}};
    cues[1] = {2, 1001, 2000, {"from 1001"}};
    cues[2] = {3, 1200, 1300, {"inside", "both"}};
    cues[3] = {4, 5000, 5000, {"never"}};
    using Lines = std::vector<std::string>;
    struct Case {
        double seconds;
        Lines expected;
    };
    // A cue covers its start but not its end, and the last covering cue wins. At 1.25 s the time
    // is 1250 ms, which lies in the first three cues, so the third one's two lines appear. At
    // 1.4999 s it is cut to 1499 ms, where the third has ended and the second wins over the first.
    // NaN, the infinities and 1e300 have no millisecond in the 32-bit range and must give no
    // lines, since converting such a double to an integer is undefined in C++.
    const Case cases[] = {
        {0.999, {}},
        {1.0, {"first"}},
        // 1.001 x 1000 is just below 1001 in doubles, so it stays at 1000 ms.
        {1.001, {"first"}},
        {1.0011, {"from 1001"}},
        {1.25, {"inside", "both"}},
        {1.4999, {"from 1001"}},
        {1.5, {"from 1001"}},
        {2.0, {}},
        {5.0, {}},
        {-1.0, {}},
        {-0.001, {}},
        {std::nan(""), {}},
        {std::numeric_limits<double>::infinity(), {}},
        {-std::numeric_limits<double>::infinity(), {}},
        {1e300, {}},
        {4294967.2955, {}},
    };
    // Guards the premise of the 1.001 case. If the product reached 1001, the second cue would be
    // the right answer and the expected value in the table would be wrong.
    ASSERT_LT(1.001 * 1000.0, 1001.0);
    for (const Case& c : cases) {
        EXPECT_EQ(subtitleLinesAt(cues, c.seconds), c.expected) << c.seconds;
    }

    // Of the first cue alone: shown at 1.0 s and 1.4999 s, gone at 1.5 s.
    const std::vector<SubtitleCue> single = {cues[0]};
    EXPECT_EQ(subtitleLinesAt(single, 1.4999), Lines{"first"});
    // Here no second cue hides the result, so this proves that the end is exclusive: 1500 ms is
    // the first cue's endMs. In the table above the second cue covers that moment.
    EXPECT_EQ(subtitleLinesAt(single, 1.5), Lines{});
    EXPECT_EQ(subtitleLinesAt({}, 1.0), Lines{});

    // A cue at the very end of the 32-bit range.
    const std::vector<SubtitleCue> late = {{1, 0xFFFFFFFEu, 0xFFFFFFFFu, {"late"}}};
    // The product is about 4294967294.5 and is cut to 0xFFFFFFFE, the only millisecond this cue
    // covers. The next time gives 0xFFFFFFFF, which is its end and so shows nothing.
    EXPECT_EQ(subtitleLinesAt(late, 4294967.2945), Lines{"late"});
    EXPECT_EQ(subtitleLinesAt(late, 4294967.2955), Lines{});
}

// ---------------------------------------------------------------------------------------
// Wrapping

// Width of a text as its character count (a character being a byte and its continuation
// bytes), counted here independently of the code under test.
std::int32_t characterCount(const std::string& text) {
    std::int32_t count = 0;
    for (char c : text) {
        // Plain char may be signed, in which case bytes from 0x80 up would be negative and pass
        // the test for ASCII.
        const auto b = static_cast<unsigned char>(c);
        // Bytes from 0x80 to 0xBF continue a character and are not counted, so the three bytes of
        // € add 1.
        if (b < 0x80 || b > 0xBF) ++count;
    }
    return count;
}

TEST(WrapSubtitleLines, BreaksAtTheLastSpaceOrBeforeTheOverflowingCharacter) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* what;
        Lines lines;
        std::int32_t max;
        Lines expected;
    };
    // A line grows until a character would push it past the maximum; it is then cut at its last
    // space, which is dropped, or before that character if it has no space. With "one two three
    // four" and 9, "one two t" still fits, "one two th" is 10 wide, so "one two" is cut off and
    // "th" starts the next line. A first character is placed even when it is too wide, which keeps
    // widths of zero or less from looping or giving empty pieces.
    const Case cases[] = {
        {"break at the space", {"aaa bbb"}, 4, {"aaa", "bbb"}},
        {"fits whole", {"aaa bbb"}, 7, {"aaa bbb"}},
        {"no space", {"aaaaaa"}, 3, {"aaa", "aaa"}},
        {"multi-byte characters stay whole", {"éééé€€"}, 4, {"éééé", "€€"}},
        {"four-byte characters", {"𝄞𝄞𝄞"}, 2, {"𝄞𝄞", "𝄞"}},
        {"empty line", {""}, 5, {""}},
        {"lines wrap on their own", {"ab cd", "", "efgh"}, 2, {"ab", "cd", "", "ef", "gh"}},
        {"several breaks", {"one two three four"}, 9, {"one two", "three", "four"}},
        {"leading space gives an empty line", {" aaaa"}, 3, {"", "aaa", "a"}},
        {"only one space dropped at a break", {"aa  bb"}, 3, {"aa ", "bb"}},
        {"trailing spaces are never measured", {"ab     "}, 2, {"ab     "}},
        {"word longer than the width after a space", {"a bcdef"}, 3, {"a", "bcd", "ef"}},
        {"character wider than the maximum stands alone", {"ab"}, 0, {"a", "b"}},
        {"negative maximum", {"a b"}, -5, {"a", "b"}},
        {"text after the break carries on", {"xx yyyy"}, 5, {"xx", "yyyy"}},
        {"space plus continuation byte is no space", {"a \x80" "bc"}, 2, {"a \x80", "bc"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrapSubtitleLines(c.lines, c.max, characterCount), c.expected) << c.what;
    }
}

TEST(WrapSubtitleLines, MeasuresEachNonSpaceCharacterOnce) {
    std::vector<std::string> measured;
    // Records the calls in order by reference, so the test sees how often and with which text the
    // wrapper measures, not just the lines it returns.
    const auto width = [&](const std::string& text) {
        measured.push_back(text);
        return characterCount(text);
    };
    // "ab c" is 4 wide and causes the break. The c that moves to the new line is not measured
    // alone, so the next call already sees "c d".
    EXPECT_EQ(wrapSubtitleLines({"ab c d"}, 3, width), (std::vector<std::string>{"ab", "c d"}));
    // Spaces are never measured, and after a break the character is appended unmeasured.
    const std::vector<std::string> expected = {"a", "ab", "ab c", "c d"};
    EXPECT_EQ(measured, expected);

    // The return type must be spelled out. A lambda that only throws would be deduced to return
    // void and could not serve as a width function.
    const auto throwing = [](const std::string&) -> std::int32_t { throw std::runtime_error("no font"); };
    // An exception from the width function must reach the caller unchanged.
    EXPECT_EQ(errorText([&] { wrapSubtitleLines({"ab"}, 10, throwing); }), "no font");
    // A line of spaces needs no measure at all.
    EXPECT_EQ(wrapSubtitleLines({"   "}, 0, throwing), std::vector<std::string>{"   "});
}

}  // namespace
}  // namespace vorel::assets
