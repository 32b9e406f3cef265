/*
 * Raises small marks when the player is placed and clears them as they are used, beside a few
 * stateless tests on placed entities. placePlayerEffects() sets the marks, takeNodeShow() consumes
 * one and locomotionStepEnded() ends the pending step.
 */
#include "runtime/player/placement_effects.hpp"

#include <algorithm>

namespace vorel::runtime {

void placePlayerEffects(PlacementEffects& effects, bool keepFlags) {
    effects.stepPending = 1;
    // Marks from an earlier placement stay as they are, so a nodeShow not yet taken survives.
    if (keepFlags) return;
    effects.placedFlags = {1, 1, 1};
    effects.nodeShow = 1;
}

std::uint8_t takeNodeShow(PlacementEffects& effects) {
    const std::uint8_t shown = effects.nodeShow;
    effects.nodeShow = 0;
    return shown;
}

void locomotionStepEnded(PlacementEffects& effects) {
    effects.stepPending = 0;
}

bool entityHasController(std::uint8_t kind, std::uint32_t flags, const std::vector<std::uint8_t>& kinds) {
    return kind == 27 || kind == 149 || std::find(kinds.begin(), kinds.end(), kind) != kinds.end() ||
           (flags & (1u << 14)) != 0;
}

bool isProbeCharacterKind(std::uint8_t kind) {
    return kind == 179 || kind == 183 || kind == 243;
}

void placementProbeEnd(const float p[3], float out[3]) {
    out[0] = p[0];
    out[1] = p[1] + 5;
    out[2] = p[2];
}

}  // namespace vorel::runtime
