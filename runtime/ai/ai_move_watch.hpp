#pragma once

// Diagnostic lines for the player being moved by the AI: when such a move starts, when it
// ends, and where the player stands 60 updates after the end.

#include <cstdint>
#include <optional>
#include <string>

namespace vorel::runtime {

struct AiMoveWatch {
    bool lastMoving = false;
    std::uint32_t startUpdate = 0;
    std::uint32_t endUpdate = 0;  // 0: no end to report on

    std::optional<std::string> observe(bool moving, const float* position, std::uint32_t update);
};

}  // namespace vorel::runtime
