/*
 * Remembers where an entity stood on its ground at contact, then compares that record with the
 * ground's present pose to find how far the entity must be carried. A contact function fills the
 * link, and the ride function of the same kind reads it: each ride returns zero for an empty
 * ground name or a link of the other kind. Rides leave the link unchanged, so the caller must
 * record a new contact after applying a move, or the next ride measures from the old one.
 */
#include "runtime/props/ground_ride.hpp"

#include "runtime/player/angles.hpp"

#include <cmath>

namespace vorel::runtime {

namespace {

// The vector in the frame's own axes: the inverse of the row-vector rotation.
PathVector intoFrame(const PathRotation& r, const PathVector& v) {
    // Dotting with the rows undoes the rotation only while they are perpendicular unit vectors; a
    // scaled frame would not come back to its original lengths.
    return {r[0] * v[0] + r[1] * v[1] + r[2] * v[2], r[3] * v[0] + r[4] * v[1] + r[5] * v[2],
            r[6] * v[0] + r[7] * v[1] + r[8] * v[2]};
}

}  // namespace

void groundEntityContact(GroundEntityLink& link, const std::string& ground, const PathVector& translation) {
    link.ground = ground;
    link.oriented = false;
    link.point = translation;
}

void groundEntityContactOriented(GroundEntityLink& link, const std::string& ground, const PlatformFrame& frame,
                                 const PathVector& position, const PathVector& direction) {
    link.ground = ground;
    link.oriented = true;
    const PathVector away{position[0] - frame.translation[0], position[1] - frame.translation[1],
                          position[2] - frame.translation[2]};
    link.point = intoFrame(frame.rotation, away);
    link.direction = intoFrame(frame.rotation, direction);
}

PathVector groundEntityRide(const GroundEntityLink& link, const PathVector& translation) {
    if (link.ground.empty() || link.oriented) return {};
    const PathVector d{translation[0] - link.point[0], translation[1] - link.point[1], translation[2] - link.point[2]};
    // The squared distance is tested against 5 squared, which avoids a root: a move of (3, 0, 3)
    // gives 18 and is carried, while (3, 0, 4) gives exactly 25 and is not.
    const float s = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (s > 0 && s < 25) return d;
    return {};
}

GroundRide groundEntityRideOriented(const GroundEntityLink& link, const PlatformFrame& frame,
                                    const PathVector& position, const PathVector& direction) {
    GroundRide ride;
    if (link.ground.empty() || !link.oriented) return ride;
    const PathVector w = rotatePathPoint(link.point, frame.rotation);
    ride.move = {w[0] + frame.translation[0] - position[0], 0, w[2] + frame.translation[2] - position[2]};
    const PathVector l = intoFrame(frame.rotation, direction);
    // Contact heading minus present heading, both in the ground's frame. If the entity faced local
    // (0, 0, 1) and the ground's rotation now makes its facing read (-1, 0, 0), the result is 0 -
    // (-pi/2), a quarter turn.
    const float turn = std::atan2(link.direction[0], link.direction[2]) - std::atan2(l[0], l[2]);
    ride.turn = static_cast<std::int16_t>(radiansHeading(turn));
    return ride;
}

}  // namespace vorel::runtime
