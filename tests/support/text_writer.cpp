/*
 * Builds localised text tables, glyph tables, character lists and SubRip subtitles in memory as
 * byte buffers for tests. Each writer appends its fields in file order to one buffer and returns
 * it. The text-based table writer only works out offsets and then hands over to the raw one, so
 * the header layout lives in one place.
 */
#include "tests/support/text_writer.hpp"

#include <cstdio>
#include <stdexcept>

namespace vorel::testsupport {

Bytes locFile(const std::vector<LocText>& texts) {
    std::vector<LocEntry> entries;
    Bytes strings;
    for (const LocText& text : texts) {
        // The offset is the block's size before this text is appended. With texts "ab" and "c" the
        // offsets are 0 and 3, because the 0 byte after "ab" counts too.
        entries.push_back(LocEntry{text.key, static_cast<std::uint32_t>(strings.size())});
        putText(strings, text.text);
    }
    return locFile(entries, strings);
}

Bytes locFile(const std::vector<LocEntry>& entries, const Bytes& stringBlock, std::uint32_t version) {
    Bytes out;
    putText(out, "LOCA", false);
    putU32(out, version);
    putU32(out, static_cast<std::uint32_t>(entries.size()));
    // A key table entry is two 32-bit numbers, so three entries give 24 bytes.
    putU32(out, static_cast<std::uint32_t>(entries.size() * 8));
    putU32(out, static_cast<std::uint32_t>(stringBlock.size()));
    for (const LocEntry& entry : entries) {
        putU32(out, entry.key);
        putU32(out, entry.offset);
    }
    putBytes(out, stringBlock);
    return out;
}

Bytes fontFile(std::uint8_t firstCode, std::uint8_t lineHeight, const std::vector<assets::FontGlyph>& glyphs) {
    Bytes out;
    // The sum is made in a type wider than 8 bits, so first code 200 with 100 glyphs gives 300 and
    // does not wrap.
    putU16(out, static_cast<std::uint32_t>(firstCode + glyphs.size()));
    putU8(out, firstCode);
    putU8(out, lineHeight);
    for (const assets::FontGlyph& glyph : glyphs) {
        putU16(out, glyph.width);
        putU16(out, glyph.height);
        putU16(out, glyph.x);
        putU16(out, glyph.y);
    }
    return out;
}

Bytes extendedList(const std::vector<std::string>& characters, bool byteOrderMark, const std::string& lineEnd) {
    Bytes out;
    if (byteOrderMark) putText(out, "\xEF\xBB\xBF", false);
    for (const std::string& character : characters) {
        putText(out, character, false);
        putText(out, lineEnd, false);
    }
    return out;
}

std::string srtTimestamp(std::uint32_t ms) {
    // The limit keeps the hours to two digits, so the text is 12 characters and fits the buffer
    // with its ending 0.
    if (ms >= 100u * 3600u * 1000u) throw std::invalid_argument("timestamp beyond 99 hours");
    char text[16];
    // For example, 3723004 ms becomes 01:02:03,004.
    std::snprintf(text, sizeof text, "%02u:%02u:%02u,%03u", ms / 3600000u, ms / 60000u % 60u, ms / 1000u % 60u,
                  ms % 1000u);
    return text;
}

Bytes srtFile(const std::vector<SrtCue>& cues, const std::string& lineEnd, bool byteOrderMark) {
    Bytes out;
    if (byteOrderMark) putText(out, "\xEF\xBB\xBF", false);
    for (std::size_t i = 0; i < cues.size(); ++i) {
        // The empty line goes before every cue but the first, so none follows the last cue.
        if (i > 0) putText(out, lineEnd, false);
        const SrtCue& cue = cues[i];
        putText(out, std::to_string(cue.index) + lineEnd, false);
        putText(out, srtTimestamp(cue.startMs) + " --> " + srtTimestamp(cue.endMs) + lineEnd, false);
        for (const std::string& line : cue.lines) putText(out, line + lineEnd, false);
    }
    return out;
}

}  // namespace vorel::testsupport
