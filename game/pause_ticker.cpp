/*
 * Joins heading, title and summary into one line, judging by the keys, not the strings, whether a
 * title or summary exists.
 */
#include "game/pause_ticker.hpp"

namespace vorel::runtime {

std::string pauseTickerText(const std::string& heading, unsigned titleKey, const std::string& title,
                            unsigned summaryKey, const std::string& summary) {
    if (titleKey == 0 || titleKey == kNoTextKey) return {};
    std::string text = heading + " / " + title;
    if (summaryKey != 0 && summaryKey != kNoTextKey) text += " / " + summary;
    return text;
}

}  // namespace vorel::runtime
