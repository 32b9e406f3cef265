#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorel::assets {

// One cue of a movie's SubRip subtitle file.
struct SubtitleCue {
    std::uint32_t index = 0;    // the number on the cue's index line
    std::uint32_t startMs = 0;
    std::uint32_t endMs = 0;    // never below startMs
    std::vector<std::string> lines;  // decoded to UTF-8, at least one
};

// Reads a ".srt" file: optional UTF-8 byte-order mark, LF or CR LF line ends, text lines in
// the game's 8-bit encoding decoded with decodeText and the caller's argument list.
std::vector<SubtitleCue> parseSubtitles(const std::vector<std::uint8_t>& bytes,
                                        const std::vector<std::string>& arguments);

// The lines of the last cue in file order showing at a time in seconds (compared in whole
// milliseconds, truncated toward zero); empty when no cue shows.
std::vector<std::string> subtitleLinesAt(const std::vector<SubtitleCue>& cues, double seconds);

// Breaks each line so that it fits the maximum width as measured by the caller, at the last
// space where there is one; a multi-byte character is never split.
std::vector<std::string> wrapSubtitleLines(const std::vector<std::string>& lines, std::int32_t maxWidth,
                                           const std::function<std::int32_t(const std::string&)>& width);

}  // namespace vorel::assets
