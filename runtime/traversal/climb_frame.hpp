#pragma once
// The frame a pole or a ladder is climbed in: its placement turned about the vertical, and the
// collision and use boxes its class holds. Both loaders read them the same way.
#include "assets/level.hpp"
#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "runtime/player/angles.hpp"

#include <string>

namespace vorel::runtime {

// Fills name, position, the three axes and the heading from the object's start placement.
template <class Climbable>
void placeClimbable(Climbable& target, const assets::LevelObject& object, const assets::Placement& start) {
    target.name = assets::lowerAscii(object.name);
    target.position = start.position;
    const float a = start.rotation[1] * 3.1415927f / 180.0f;
    const float s = gameSin(a);
    const float c = gameCos(a);
    target.axisX = {c, 0, -s};
    target.axisY = {0, 1, 0};
    target.axisZ = {s, 0, c};
    target.heading = static_cast<short>(radiansHeading(gameAtan2(s, c)));
}

// Copies the class's "CollisionBound" and "UseBound" boxes (names compared without case);
// tells whether a use box was there.
template <class Climbable>
bool readClimbBounds(Climbable& target, const assets::Level& classLevel) {
    bool hasUse = false;
    for (const assets::LevelBound& bound : classLevel.bounds) {
        const std::string name = assets::lowerAscii(bound.name);
        if (name == "collisionbound") {
            target.collisionCentre = bound.centre;
            target.collisionHalfExtent = bound.extent;
        } else if (name == "usebound") {
            target.useCentre = bound.centre;
            target.useHalfExtent = bound.extent;
            hasUse = true;
        }
    }
    return hasUse;
}

}  // namespace vorel::runtime
