/*
 * Escapes the bytes of a text for messages; the limited form cuts first and escapes afterwards, so
 * an escape is never split.
 */
#include "assets/printable_text.hpp"

namespace vorel::assets {

std::string printableText(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Unsigned, because a negative char would give a negative index into kHex.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte <= 0x7E) {
            out += c;
        } else {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

std::string printableText(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return printableText(text);
    return printableText(text.substr(0, limit)) + "...";
}

}  // namespace vorel::assets
