/*
 * Answers questions about destroyed objects from fixed lists of kind bytes. Nothing is stored, so
 * an answer depends on the argument alone. A kind found in no list gets the defaults: reaction 0,
 * no prop handler, reaction read, effect set None.
 */
#include "runtime/props/destroy_reaction.hpp"

#include <algorithm>
#include <initializer_list>

namespace vorel::runtime {

namespace {

bool among(std::uint8_t kind, std::initializer_list<std::uint8_t> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

}  // namespace

std::int32_t destroyReaction(std::uint8_t kind) {
    if (kind == 183) return 2;
    // Each kind that has an effect set below must also be here to react. Kinds 138 and 155 are
    // here without a set: they give 1 and None.
    if (among(kind, {27, 64, 67, 71, 85, 102, 119, 121, 132, 134, 138, 155, 204, 214, 242})) return 1;
    return 0;
}

bool destroyRunsPropHandler(std::uint8_t kind) { return among(kind, {85, 119, 134, 214}); }

bool destroyReactionRead(std::uint8_t kind) { return !among(kind, {31, 45, 100, 125, 159, 208, 222, 243}); }

DestroyEffectSet destroyEffectSet(std::uint8_t kind) {
    if (among(kind, {85, 119, 134, 214})) return DestroyEffectSet::Set1;
    if (among(kind, {67, 204})) return DestroyEffectSet::Set2;
    if (kind == 71) return DestroyEffectSet::Set3;
    if (among(kind, {64, 132})) return DestroyEffectSet::Set4;
    if (among(kind, {27, 121, 242})) return DestroyEffectSet::Set5;
    if (kind == 102) return DestroyEffectSet::Set6;
    return DestroyEffectSet::None;
}

bool destroyEffectsPorted(DestroyEffectSet set) {
    return set == DestroyEffectSet::Set1 || set == DestroyEffectSet::Set2 || set == DestroyEffectSet::Set3 ||
           set == DestroyEffectSet::Set4;
}

}  // namespace vorel::runtime
