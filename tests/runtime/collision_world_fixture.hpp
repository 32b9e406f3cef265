#pragma once

// Level collision for the runtime tests: fixture triangles as an entry of the collision world,
// the way the level session adds the level's own geometry (layer 1 unless said otherwise, on).

#include "runtime/world/collision_world.hpp"
#include "tests/support/collision_fixture.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace vorel::testsupport {

inline runtime::CollisionWorld::Entry levelCollisionEntry(const std::vector<FixtureTriangle>& triangles,
                                                          std::uint32_t layer = 1) {
    runtime::CollisionWorld::Entry entry;
    entry.item = collisionItem(triangles);
    entry.layer = layer;
    entry.defaultEnabled = true;
    return entry;
}

// A world of that one entry.
inline runtime::CollisionWorld levelCollisionWorld(const std::vector<FixtureTriangle>& triangles) {
    runtime::CollisionWorld world;
    world.entries.push_back(levelCollisionEntry(triangles));
    return world;
}

}  // namespace vorel::testsupport
