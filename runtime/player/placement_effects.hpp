#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vorel::runtime {

// What a script placement of the player leaves for the level session and the next motion step.
struct PlacementEffects {
    std::uint8_t stepPending = 0;  // placed, and the next vertical step has not run yet
    std::array<std::uint8_t, 3> placedFlags{};  // set together with nodeShow
    std::uint8_t nodeShow = 0;     // taken once by the session
};

// stepPending = 1; unless `keepFlags`, the placed flags and nodeShow = 1 as well.
void placePlayerEffects(PlacementEffects& effects, bool keepFlags);
// Returns nodeShow and clears it.
std::uint8_t takeNodeShow(PlacementEffects& effects);
// stepPending = 0; every vertical step ends with it.
void locomotionStepEnded(PlacementEffects& effects);

// Whether the session moves a placed entity through its controller: kinds 27 and 149, a kind
// in `kinds`, or bit 14 of `flags`.
bool entityHasController(std::uint8_t kind, std::uint32_t flags, const std::vector<std::uint8_t>& kinds);
// Kinds 179, 183 and 243.
bool isProbeCharacterKind(std::uint8_t kind);
// The upper end of a vertical probe through a placement: p + (0, 5, 0).
void placementProbeEnd(const float p[3], float out[3]);

}  // namespace vorel::runtime
