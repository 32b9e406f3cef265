#pragma once

// The link between an entity and the moving ground it stands on, and the move (and turn)
// that keeps the entity on its spot as the ground travels. A plain link follows the ground's
// translation; an oriented one also follows its rotation.

#include "runtime/props/platform_set.hpp"

#include <cstdint>
#include <string>

namespace vorel::runtime {

struct GroundEntityLink {
    std::string ground;  // empty: on nothing that moves
    PathVector point{};  // plain: the ground's translation; oriented: the entity in the ground's frame
    bool oriented = false;
    PathVector direction{};  // oriented: the entity's facing in the ground's frame
};

struct GroundRide {
    PathVector move{};  // vertical component always 0
    std::int16_t turn = 0;  // heading units, 65536 to a turn
};

void groundEntityContact(GroundEntityLink& link, const std::string& ground, const PathVector& translation);
void groundEntityContactOriented(GroundEntityLink& link, const std::string& ground, const PlatformFrame& frame,
                                 const PathVector& position, const PathVector& direction);
// The ground's move since the contact when it moved by less than 5 units; a larger jump (a
// reset) carries nothing.
PathVector groundEntityRide(const GroundEntityLink& link, const PathVector& translation);
GroundRide groundEntityRideOriented(const GroundEntityLink& link, const PlatformFrame& frame,
                                    const PathVector& position, const PathVector& direction);

}  // namespace vorel::runtime
