#pragma once

// The parameter rule of level objects, as the world and everything above it calls it: the one
// definition lives with the level reader.

#include "assets/level.hpp"

namespace vorel::runtime {

using vorel::assets::effectiveParam;

}  // namespace vorel::runtime
