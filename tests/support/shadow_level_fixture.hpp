#pragma once
// A player level lit for shadows: a white floor that receives them, a blue caster floating
// over it and, when asked, a shadow light (light type 5) looking straight down.
#include "tests/support/game_run_fixture.hpp"

namespace vorel::testsupport {

// The game-run fixture with kGameRunPlayerLevel replaced: the player start at the origin, the
// floor (60 x 60 of colour kShadowFloorColour, facing up) and the caster (4 x 4, one unit up,
// four ahead); the floor's class leaves out "Shadow_Receiver" when `floorReceives` is false.
GameRunFixture shadowLevel(bool sun, bool floorReceives = true);

inline constexpr Rgba kShadowFloorColour{240, 240, 240, 255};

}  // namespace vorel::testsupport
