/*
 * Turns a moving flag sampled each update into at most one text line per call: one on each edge of
 * the flag, and one follow-up after the end.
 */
#include "runtime/ai/ai_move_watch.hpp"

#include <locale>
#include <sstream>

namespace vorel::runtime {

namespace {

// Six significant digits in the classic locale, whatever the program's locale is.
std::string place(const float* position) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << position[0] << ' ' << position[1] << ' ' << position[2];
    return out.str();
}

}  // namespace

std::optional<std::string> AiMoveWatch::observe(bool moving, const float* position, std::uint32_t update) {
    if (moving == lastMoving) {
        // The test is for equality, so the follow-up needs a call at exactly endUpdate + 60, and a
        // move under way then suppresses it.
        if (moving || endUpdate == 0 || update != endUpdate + 60) return std::nullopt;
        // Cleared so the follow-up is given once.
        endUpdate = 0;
        return "player AI move: 60 updates after the end the player is at " + place(position);
    }
    lastMoving = moving;
    if (moving) {
        startUpdate = update;
        return "player AI move: started at update " + std::to_string(update) + " from " + place(position);
    }
    endUpdate = update;
    return "player AI move: ended at update " + std::to_string(update) + " at " + place(position) + ", " +
           std::to_string(update - startUpdate) + " updates";
}

}  // namespace vorel::runtime
