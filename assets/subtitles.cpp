#include "assets/subtitles.hpp"

#include "assets/printable_text.hpp"
#include "assets/text.hpp"

#include <stdexcept>
#include <string_view>

namespace vorel::assets {

namespace {

constexpr std::size_t kMaxIndexDigits = 9;
constexpr std::size_t kTimeLineLength = 29;
constexpr std::size_t kEndStampOffset = 17;

// The longest piece of an index line a message echoes: a real one has at most nine digits, so
// anything longer is another file's text, often binary, and a few dozen bytes show what it is.
constexpr std::size_t kEchoedIndexBytes = 64;

// The offending line goes into the message escaped, so a file that is no subtitle text leaves
// a readable one-line message.
[[noreturn]] void fail(const std::string& message, std::string_view line, std::size_t limit = std::string_view::npos) {
    throw std::runtime_error(message + printableText(line, limit));
}

// Digits are tested by byte value so that no locale can widen what counts as one.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
std::uint32_t digit(char c) { return static_cast<std::uint32_t>(c - '0'); }
bool isContinuation(char c) {
    const auto b = static_cast<std::uint8_t>(c);
    return b >= 0x80 && b <= 0xBF;
}

// The file's lines: split at line feeds, one carriage return before each line feed (or at
// the end of the last line) dropped, a last line without a line feed kept only when it is
// not empty.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    const auto trimmed = [](std::string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    };
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) {
            const std::string_view last = trimmed(text.substr(start));
            if (!last.empty()) lines.push_back(last);
            break;
        }
        lines.push_back(trimmed(text.substr(start, feed - start)));
        start = feed + 1;
    }
    return lines;
}

// One "HH:MM:SS,mmm" timestamp of a time line, in milliseconds.
std::uint32_t timestamp(std::string_view line, std::size_t offset) {
    static constexpr std::size_t kDigits[] = {0, 1, 3, 4, 6, 7, 9, 10, 11};
    if (line.size() < offset + 12) fail("malformed subtitle timestamp: ", line);
    const std::string_view stamp = line.substr(offset, 12);
    for (std::size_t at : kDigits)
        if (!isDigit(stamp[at])) fail("malformed subtitle timestamp: ", line);
    if (stamp[2] != ':' || stamp[5] != ':' || stamp[8] != ',') fail("malformed subtitle timestamp: ", line);
    const std::uint32_t hours = digit(stamp[0]) * 10 + digit(stamp[1]);
    const std::uint32_t minutes = digit(stamp[3]) * 10 + digit(stamp[4]);
    const std::uint32_t seconds = digit(stamp[6]) * 10 + digit(stamp[7]);
    const std::uint32_t millis = digit(stamp[9]) * 100 + digit(stamp[10]) * 10 + digit(stamp[11]);
    if (minutes > 59 || seconds > 59) fail("subtitle timestamp out of range: ", line);
    // At most 99:59:59,999, which is 359,999,999 and fits easily.
    return ((hours * 60 + minutes) * 60 + seconds) * 1000 + millis;
}

}  // namespace

std::vector<SubtitleCue> parseSubtitles(const std::vector<std::uint8_t>& bytes,
                                        const std::vector<std::string>& arguments) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    const std::vector<std::string_view> lines = splitLines(text);

    std::vector<SubtitleCue> cues;
    std::size_t i = 0;
    while (i < lines.size()) {
        const std::string_view indexLine = lines[i++];
        if (indexLine.empty()) continue;
        if (indexLine.size() > kMaxIndexDigits) fail("malformed subtitle index: ", indexLine, kEchoedIndexBytes);
        SubtitleCue cue;
        for (char c : indexLine) {
            if (!isDigit(c)) fail("malformed subtitle index: ", indexLine, kEchoedIndexBytes);
            cue.index = cue.index * 10 + digit(c);
        }

        if (i == lines.size()) throw std::runtime_error("subtitle cue without timestamps");
        const std::string_view timeLine = lines[i++];
        if (timeLine.size() != kTimeLineLength || timeLine.substr(12, 4) != " -->" || timeLine[16] != ' ')
            fail("malformed subtitle time line: ", timeLine);
        cue.startMs = timestamp(timeLine, 0);
        cue.endMs = timestamp(timeLine, kEndStampOffset);
        if (cue.endMs < cue.startMs) fail("subtitle ends before it starts: ", timeLine);

        while (i < lines.size() && !lines[i].empty())
            cue.lines.push_back(decodeText(std::string(lines[i++]), arguments));
        if (cue.lines.empty()) throw std::runtime_error("subtitle cue without text");
        cues.push_back(std::move(cue));
    }
    return cues;
}

std::vector<std::string> subtitleLinesAt(const std::vector<SubtitleCue>& cues, double seconds) {
    const double millis = seconds * 1000.0;
    // Cue times are 32-bit, so a time outside that range (or not a number) shows nothing;
    // testing first also keeps the conversion below within the 64-bit range.
    if (!(millis > -1.0 && millis < 4294967296.0)) return {};
    const auto t = static_cast<std::int64_t>(millis);
    const std::vector<std::string>* shown = nullptr;
    for (const SubtitleCue& cue : cues) {
        if (cue.startMs <= t && t < cue.endMs) shown = &cue.lines;
    }
    return shown != nullptr ? *shown : std::vector<std::string>{};
}

std::vector<std::string> wrapSubtitleLines(const std::vector<std::string>& lines, std::int32_t maxWidth,
                                           const std::function<std::int32_t(const std::string&)>& width) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        std::string current;
        std::size_t space = std::string::npos;
        std::size_t i = 0;
        while (i < line.size()) {
            std::size_t next = i + 1;
            while (next < line.size() && isContinuation(line[next])) ++next;
            const std::string_view character(line.data() + i, next - i);
            i = next;

            if (character == " ") {
                space = current.size();
                current += ' ';
                continue;
            }
            // Measured even when the text is empty: the measure sees every non-space character.
            const std::int32_t measured = width(current + std::string(character));
            if (measured > maxWidth && !current.empty()) {
                if (space == std::string::npos) {
                    out.push_back(std::move(current));
                    current.clear();
                } else {
                    out.push_back(current.substr(0, space));
                    current.erase(0, space + 1);
                    // The break was at the last space, so what remains holds none.
                    space = std::string::npos;
                }
            }
            current += character;
        }
        out.push_back(std::move(current));
    }
    return out;
}

}  // namespace vorel::assets
