#pragma once

// What lies between carrying and the rest of the game: the carry group's objective arrows,
// the carry phases' timing from the player's clips, and a carried model's hand offset.

#include "assets/anim.hpp"
#include "assets/model.hpp"
#include "assets/object_collision.hpp"
#include "runtime/interactions/carriables.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorel::runtime {

class ScriptRunner;

struct CarryArrowRequest {
    std::string name;
    bool active = false;
};

struct CarryArrowUpdate {
    std::vector<CarryArrowRequest> requests;  // carriables, then targets
    std::string hideOn;                       // what is in the player's reach; empty when nothing
};

CarryArrowUpdate carryArrows(const CarrySet& set, const assets::PlacedObjectState& state, const float* point,
                             bool findInReach);
void applyCarryArrows(const CarryArrowUpdate& update, ScriptRunner& runner);

// The update of the clip's first upward step of more than 0.5 on the event track; -1 when none.
int carryEventUpdate(const assets::Animation& animation, std::uint32_t trackHash);
CarryTiming carryTiming(const assets::Animation& pickup, const assets::Animation& putdown);
// The inverse of the model's "carryhandle" node matrix; the identity without one.
std::array<float, 16> carryHandOffset(const assets::Model& model);

}  // namespace vorel::runtime
