#pragma once
// Candidates for the attack, arrest and target tests: boxes the size of the player's placed
// with their feet at a point, facing +Z.
#include "runtime/player/attack_targets.hpp"

#include <array>
#include <string>

namespace vorel::testsupport {

inline runtime::AttackBody uprightBody(float x, float y, float z) {
    return runtime::attackBody({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}, {0.0f, 1.15f, 0.08f},
                               {0.6f, 0.85f, 0.52f});
}

inline runtime::AttackEntity hostileCharacter() {
    runtime::AttackEntity entity;
    entity.kind = 149;
    entity.attackFlags = 0x200;
    entity.flags = runtime::kHostileFlag;
    entity.state = 1;
    entity.grounded = 1;
    return entity;
}

inline runtime::AttackEntity propEntity(std::uint8_t kind) {
    runtime::AttackEntity entity;
    entity.kind = kind;
    entity.attackFlags = 0x200;
    return entity;
}

// A near, boxed candidate whose feet stand at (x, y, z).
inline runtime::AttackCandidate candidateAt(float x, float y, float z, const runtime::AttackEntity& entity,
                                            const std::string& name = "target") {
    runtime::AttackCandidate candidate;
    candidate.body = uprightBody(x, y, z);
    candidate.hasBox = 1;
    candidate.entity = entity;
    candidate.name = name;
    candidate.near = 1;
    return candidate;
}

}  // namespace vorel::testsupport
