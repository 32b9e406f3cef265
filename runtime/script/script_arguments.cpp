/*
 * Decides which argument texts are numbers and converts them to floats, strips the quotes of
 * names, and turns floats into masked integers; scriptNumberValue expects text that isScriptNumber
 * has accepted.
 */
#include "runtime/script/script_arguments.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace vorel::runtime {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool isScriptNumber(std::string_view text) {
    if (text.empty() || !(isDigit(text[0]) || text[0] == '-')) return false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (!isDigit(text[i]) && text[i] != '.') return false;
    }
    return true;
}

float scriptNumberValue(std::string_view text) {
    float value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // The fixed format takes no exponent, and reading stops at the first character that does not
    // fit, such as a second point.
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (error == std::errc::result_out_of_range) {
        // Out of range either way: a non-zero digit before the point means too large.
        const bool negative = text[0] == '-';
        // from_chars leaves the value unchanged on this error, so the digits before the point have
        // to tell overflow from underflow.
        bool large = false;
        for (const char* p = first + (negative ? 1 : 0); p < end && *p != '.'; ++p) {
            if (*p != '0') large = true;
        }
        const float magnitude = large ? std::numeric_limits<float>::infinity() : 0.0f;
        return negative ? -magnitude : magnitude;
    }
    if (error != std::errc()) return 0;
    return value;
}

std::string unquoted(std::string_view text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        return std::string(text.substr(1, text.size() - 2));
    }
    return std::string(text);
}

std::uint32_t saturatedLowBits(float value, unsigned bits) {
    // Shifting a 32-bit value by 32 is undefined, so the full mask is spelled out.
    const std::uint32_t mask = bits >= 32 ? 0xffffffffu : (1u << bits) - 1u;
    if (std::isnan(value) || value <= -2147483648.0f) return 0;
    if (value >= 2147483648.0f) return mask;
    // With 8 bits, 300.7 is cut to 300 and gives 44, and -1 gives 255.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(value)) & mask;
}

}  // namespace vorel::runtime
