#pragma once

// Pedestrians against vehicles: slide around a slow one or turn back, jump aside from a
// moving one, or be knocked down when there is no room to jump.

#include "runtime/traffic/pedestrian_walk.hpp"
#include "runtime/world/collision_world.hpp"

#include <array>
#include <functional>
#include <vector>

namespace vorel::runtime {

struct PedestrianBlockVehicle {
    PedestrianVector x{}, y{}, z{}, position{};
    PedestrianVector halfExtents{};
    float boundRadius = 0.0f;
    float speed = 0.0f;  // units per second
    bool ignored = false;
};

using PedestrianDodgeRay = std::function<bool(const PedestrianVector& from, const PedestrianVector& to)>;

// Axes and position from columns 0 to 3 of a column-major matrix.
PedestrianBlockVehicle pedestrianBlockVehicle(const std::array<float, 16>& matrix, const PedestrianVector& halfExtents,
                                              float speed, bool ignored);
bool pedestrianDodgeRayBlocked(const CollisionWorld& world, const PedestrianVector& from, const PedestrianVector& to);
// 0 nothing, 3 a dodge began, 4 turn back; may slide the move and change the requested state.
int pedestrianVehicleBlock(PedestrianBody& body, float radius, const PedestrianVector& position, PedestrianVector& move,
                           float dt, const PedestrianBlockVehicle& vehicle, const PedestrianDodgeRay& dodgeRayBlocked,
                           GameRandom& random);
int pedestrianBlocked(PedestrianBody& body, float radius, const PedestrianVector& position, PedestrianVector& move, float dt,
                      const std::vector<PedestrianBlockVehicle>& vehicles, const PedestrianDodgeRay& dodgeRayBlocked,
                      GameRandom& random);
// Runs the test on a copy of the body with no move and dt 0; the body is left as it was.
bool pedestrianSpawnBlocked(const PedestrianBody& body, float radius, const PedestrianVector& position,
                            const std::vector<PedestrianBlockVehicle>& vehicles, const PedestrianDodgeRay& dodgeRayBlocked,
                            GameRandom& random);

}  // namespace vorel::runtime
