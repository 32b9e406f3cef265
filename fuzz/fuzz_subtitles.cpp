// SubRip subtitles: parse, look cues up and wrap their lines with a simple measure.
#include "assets/subtitles.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace {

// Four pixels per character, a character being a byte and its continuation bytes.
std::int32_t measure(const std::string& text) {
    std::int32_t width = 0;
    for (char c : text) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x80 || b > 0xBF) width += 4;
    }
    return width;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const std::vector<std::string> arguments = {"\xE2\x98\x85", "12", ""};
        const auto cues = vorel::assets::parseSubtitles({data, data + size}, arguments);
        for (const auto& cue : cues) {
            if (cue.endMs < cue.startMs || cue.lines.empty()) __builtin_trap();
            const double seconds = cue.startMs / 1000.0;
            (void)vorel::assets::subtitleLinesAt(cues, seconds);
            const auto wrapped =
                vorel::assets::wrapSubtitleLines(cue.lines, static_cast<std::int32_t>(cue.index % 97) - 8, measure);
            if (wrapped.size() < cue.lines.size()) __builtin_trap();
        }
    } catch (const std::exception&) {
    }
    return 0;
}
