#pragma once

// The one rule for turning a 16-bit heading toward another by a bounded step per update:
// levers, fence vaults and pushables all turn the player with it.

namespace vorel::runtime {

// `current` moved toward `target` the short way round by at most `step` units, kept to 16
// bits. A half turn (a difference of exactly +32768 or -32768) goes the way its sign says.
short turnTowards(short current, short target, int step);

}  // namespace vorel::runtime
