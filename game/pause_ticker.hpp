#pragma once

#include <string>

namespace vorel::runtime {

// The key that stands for no text.
inline constexpr unsigned kNoTextKey = 0xEFED6B90u;

// The pause menu's ticker line: empty without a mission title, else heading / title, with
// " / " + summary when the level has a mission summary.
std::string pauseTickerText(const std::string& heading, unsigned titleKey, const std::string& title,
                            unsigned summaryKey, const std::string& summary);

}  // namespace vorel::runtime
