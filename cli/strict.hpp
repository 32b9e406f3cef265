#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// Whole-string checks of command-line values, shared by every program so their refusals read
// alike: what + ": '" + value + "'".
namespace strict {

[[noreturn]] void reject(const std::string& what, const std::string& value);
double real(const std::string& text, double low, double high);
long long integer(const std::string& text, long long low, long long high);
std::vector<std::string> words(const std::string& text);
// The text cut at every separator, left to right. Empty pieces count: "a;" and ";" give two
// pieces, a text without the separator gives itself.
std::vector<std::string> pieces(const std::string& text, char separator);

// The argument after argv[index]; advances index. Fails with "missing value" when there is
// none and "empty value" when it is empty.
std::string nextValue(int argc, char** argv, int& index);

// Reads the arguments from argv[1] on: `read(index)` takes the argument at `index` and moves
// `index` past any values it takes. A failure names the argument being read: "<arg>: <text>".
template <typename Read>
void readArguments(int argc, char** argv, Read read) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        try {
            read(i);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(arg + ": " + e.what());
        }
    }
}

}  // namespace strict
