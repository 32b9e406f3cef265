#pragma once

// Switches and levers placed in a level.

#include "assets/level.hpp"

namespace vorel::runtime {

// An integer parameter of an object over its class level: types 5 and 7 as signed integers, a
// float truncated toward zero (NaN 0, saturating at the 32-bit limits), the default when the
// parameter is absent or of another type. The AI spawners and start states read theirs so too.
int switchIntParam(const assets::LevelObject& object, const assets::Level& classLevel, const char* name, int fallback);

}  // namespace vorel::runtime
