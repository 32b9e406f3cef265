/*
 * Turns UTF-8 bytes into code points, or checks them without storing anything. Both public
 * functions walk the text with the same single-sequence decoder, so isUtf8 accepts exactly the
 * texts that decodeUtf8 decodes without a substitution. No state is kept between calls.
 */
#include "assets/utf8.hpp"

namespace vorel::assets {
namespace {

struct Step {
    std::uint32_t value = 0;
    std::size_t length = 0;  // 0: the bytes at this place are not a valid sequence
};

Step stepAt(std::string_view text, std::size_t i) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    std::uint32_t value = 0;
    std::uint32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    }
    // Comparing with the bytes that remain, instead of adding to i, cannot overflow and keeps the
    // loop below inside the text. Length 0 here means a stray continuation byte or a lead from
    // 0xF8 up.
    if (length == 0 || length > text.size() - i) return {};
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<std::uint8_t>(text[i + k]);
        if ((next & 0xC0) != 0x80) return {};
        value = (value << 6) | (next & 0x3F);
    }
    // C0 80 gives value 0, below its minimum of 0x80, so it is refused as overlong.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
    return {value, length};
}

}  // namespace

std::vector<std::uint32_t> decodeUtf8(std::string_view text) {
    std::vector<std::uint32_t> out;
    // No sequence yields more values than it has bytes, so this capacity is enough.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Step step = stepAt(text, i);
        if (step.length == 0) {
            out.push_back(0xFFFD);
            ++i;
        } else {
            out.push_back(step.value);
            i += step.length;
        }
    }
    return out;
}

bool isUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = stepAt(text, i).length;
        if (length == 0) return false;
        i += length;
    }
    return true;
}

}  // namespace vorel::assets
