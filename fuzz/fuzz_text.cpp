// Localised text tables, bitmap fonts with text layout, and the extended-character list
// with text decoding. The first byte picks the reader; the rest is its input.
#include "assets/text.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace {

// Splits off a part whose length is given by the next two bytes.
std::vector<std::uint8_t> take(const std::uint8_t*& data, std::size_t& size) {
    if (size < 2) {
        data += size;
        size = 0;
        return {};
    }
    std::size_t length = data[0] | (std::size_t{data[1]} << 8);
    data += 2;
    size -= 2;
    if (length > size) length = size;
    std::vector<std::uint8_t> part(data, data + length);
    data += length;
    size -= length;
    return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0] % 3;
    ++data;
    --size;
    try {
        if (mode == 0) {
            const std::vector<std::string> arguments = {"0", "one", "\xE2\x98\x85", "", "4", "5",
                                                        "6", "7",   "8",            "9", "ten"};
            for (const auto& [key, text] : vorel::assets::parseLocalisation({data, data + size})) {
                (void)key;
                (void)vorel::assets::textKey(text);
                (void)vorel::assets::decodeText(text, arguments);
            }
        } else if (mode == 1) {
            // [u16 length, font][u16 length, extended list][text]
            const auto fontBytes = take(data, size);
            const auto listBytes = take(data, size);
            const std::string text(data, data + size);
            const vorel::assets::Font font = vorel::assets::parseFont(fontBytes);
            std::vector<std::string> extended;
            try {
                extended = vorel::assets::extendedCharacters(listBytes);
            } catch (const std::exception&) {
                // Lay out with no list rather than stop: the font and text still deserve a run.
            }
            const auto placed = vorel::assets::layoutText(font, text, extended);
            if (placed.size() > text.size()) __builtin_trap();
            for (std::size_t i = 1; i < placed.size(); ++i)
                if (placed[i].x < placed[i - 1].x) __builtin_trap();
        } else {
            // [u16 length, extended list][stored text]
            const auto listBytes = take(data, size);
            const std::string text(data, data + size);
            const auto extended = vorel::assets::extendedCharacters(listBytes);
            (void)vorel::assets::decodeText(text, extended);
        }
    } catch (const std::exception&) {
    }
    return 0;
}
