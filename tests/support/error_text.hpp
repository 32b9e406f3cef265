#pragma once

#include <stdexcept>
#include <string>

namespace vorel::testsupport {

// The text of the std::runtime_error the call throws, or "" when it returns normally. Any
// other exception escapes, so a test that meets one fails loudly.
template <typename Call>
std::string errorText(Call&& call) {
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// The same for another exception type (std::invalid_argument, std::out_of_range, ...).
template <typename Error, typename Call>
std::string errorTextOf(Call&& call) {
    try {
        call();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

// What the archive's parse says of an entry its reader refuses: the entry and the archive in
// front of the reader's own text.
inline std::string entryError(const std::string& entry, const std::string& archive, const std::string& text) {
    return "cannot read " + entry + " from " + archive + ": " + text;
}

}  // namespace vorel::testsupport
