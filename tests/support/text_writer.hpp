#pragma once

#include "assets/text.hpp"
#include "tests/support/bytes.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vorel::testsupport {

// One entry of a localised text table: key and stored text (game encoding, no ending 0).
struct LocText {
    std::uint32_t key = 0;
    std::string text;
};

// A ".loc" table whose texts follow one another in the string block in the order given,
// each ended by a 0 byte. Keys are written as given, so unsorted tables can be built too.
Bytes locFile(const std::vector<LocText>& texts);

// A raw key table entry, for tables whose entries share or point into text bytes.
struct LocEntry {
    std::uint32_t key = 0;
    std::uint32_t offset = 0;
};

// A ".loc" table from its key table entries and string block exactly as given; the header
// sizes are the true ones.
Bytes locFile(const std::vector<LocEntry>& entries, const Bytes& stringBlock, std::uint32_t version = 2);

// A ".tnf" glyph table: the end code is firstCode + the glyph count.
Bytes fontFile(std::uint8_t firstCode, std::uint8_t lineHeight, const std::vector<assets::FontGlyph>& glyphs);

// The extended-character list: optionally a byte-order mark, then each character followed
// by the line end.
Bytes extendedList(const std::vector<std::string>& characters, bool byteOrderMark = false,
                   const std::string& lineEnd = "\n");

// "HH:MM:SS,mmm" of a time in milliseconds (below 100 hours).
std::string srtTimestamp(std::uint32_t ms);

struct SrtCue {
    std::uint32_t index = 0;
    std::uint32_t startMs = 0;
    std::uint32_t endMs = 0;
    std::vector<std::string> lines;  // stored bytes, written unchanged
};

// A SubRip text: cues separated by one empty line, every line ended by lineEnd.
Bytes srtFile(const std::vector<SrtCue>& cues, const std::string& lineEnd = "\n", bool byteOrderMark = false);

}  // namespace vorel::testsupport
