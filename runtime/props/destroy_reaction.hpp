#pragma once

// What destroying an object of a given kind byte does: how the placed-object state takes it,
// whether the prop handler runs, and which set of destroy effects plays. The script's object
// natives, the prop smasher and the level session all ask these tables.

#include <cstdint>

namespace vorel::runtime {

// The destroy effects an object kind plays; set 5 is the set of character deaths.
enum class DestroyEffectSet : std::uint8_t { None = 0, Set1 = 1, Set2 = 2, Set3 = 3, Set4 = 4, Set5 = 5, Set6 = 6 };

// 2 for kind 183, 1 for the kinds that vanish when destroyed, else 0.
std::int32_t destroyReaction(std::uint8_t kind);
// Kinds 85, 119, 134 and 214, whose destruction runs the prop handler (and may enable another
// object).
bool destroyRunsPropHandler(std::uint8_t kind);
// False only for the kinds whose destroy reaction is never read.
bool destroyReactionRead(std::uint8_t kind);
DestroyEffectSet destroyEffectSet(std::uint8_t kind);
// Whether the set has effects of its own (sets 1 to 4).
bool destroyEffectsPorted(DestroyEffectSet set);

}  // namespace vorel::runtime
