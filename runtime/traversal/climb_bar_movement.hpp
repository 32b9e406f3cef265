#pragma once

#include "runtime/traversal/climb_bars.hpp"

namespace vorel::runtime {

// One update of a player holding a climb bar: moving onto it, hanging, shimmying, corner
// rails, and leaving by a jump (leave 2) or a drop (leave 1).
ClimbBarStep climbBarUpdate(ClimbBarRider& rider, const ClimbBarSet& set, const ClimbBarInput& input);

}  // namespace vorel::runtime
