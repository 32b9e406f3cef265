#pragma once

// Records the script runner queues for the level session, which takes each queue once per
// update (ScriptRunner's take functions, script_requests.cpp).

#include <cstdint>
#include <string>

namespace vorel::runtime {

// A message byte for a named object (255 on or open, 254 off or close).
struct ScriptObjectMessage {
    std::string object;
    std::uint8_t message = 0;
};

// Put an object (or the player) where another object stands; both names lower-cased.
struct ScriptPlacement {
    std::string object;
    std::string target;
};

}  // namespace vorel::runtime
