/*
 * Parses command-line values as whole strings and sends each refusal through reject, which throws
 * the std::runtime_error that readArguments prefixes with the argument's text. Numbers go through
 * std::from_chars and the bounds and word splitting through the classic locale, so the global
 * locale changes nothing. The two splitting helpers refuse nothing: an empty text gives no words
 * but one empty piece.
 */
#include "cli/strict.hpp"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace strict {

namespace {

// The default stream form of a double (six significant digits), whatever the global locale.
std::string boundText(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

}  // namespace

void reject(const std::string& what, const std::string& value) {
    throw std::runtime_error(what + ": '" + value + "'");
}

double real(const std::string& text, double low, double high) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // from_chars skips no leading space and takes no plus sign, and stop != end refuses a tail as
    // in "1.5x". It does parse "inf" and "nan"; the negated comparison refuses both, because a NaN
    // fails every comparison.
    if (text.empty() || error != std::errc() || stop != end || !(std::fabs(value) <= DBL_MAX)) {
        reject("not a number", text);
    }
    if (value < low || value > high) {
        reject("out of range, allowed " + boundText(low) + " to " + boundText(high), text);
    }
    return value;
}

long long integer(const std::string& text, long long low, long long high) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
    // "12.5" stops at the point and a value beyond long long sets error, so neither is cut or
    // wrapped.
    if (text.empty() || error != std::errc() || stop != end) reject("not a whole number", text);
    if (value < low || value > high) {
        reject("out of range, allowed " + std::to_string(low) + " to " + std::to_string(high), text);
    }
    return value;
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    std::vector<std::string> result;
    std::string word;
    while (in >> word) result.push_back(word);
    return result;
}

std::vector<std::string> pieces(const std::string& text, char separator) {
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t cut = text.find(separator); cut != std::string::npos; cut = text.find(separator, start)) {
        result.push_back(text.substr(start, cut - start));
        start = cut + 1;
    }
    result.push_back(text.substr(start));
    return result;
}

std::string nextValue(int argc, char** argv, int& index) {
    if (index + 1 >= argc) reject("missing value", "");
    // Moved only once a value is known to exist, so a missing value leaves the caller's index
    // unchanged.
    ++index;
    std::string value = argv[index];
    if (value.empty()) reject("empty value", value);
    return value;
}

}  // namespace strict
