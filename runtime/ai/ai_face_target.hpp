#pragma once

#include <array>
#include <cstdint>

namespace vorel::runtime {

struct FaceTargetStep {
    std::array<float, 3> position{};
    std::uint16_t heading = 0;
    bool headingSet = false;
};

// Keeps a character standing at its anchor (own height kept) and, with a target, turned
// from the anchor toward it; without one the given heading stays and counts as not set.
FaceTargetStep stepFaceTarget(const std::array<float, 3>& position, const std::array<float, 3>& anchor,
                              const std::array<float, 3>* target, std::uint16_t heading);

}  // namespace vorel::runtime
