#pragma once
// What stands in the pedestrians' way: the vehicles that move as rigid bodies, so that
// pedestrians neither spawn into them nor walk through them, and the collision world their
// dodge rays test.
#include "runtime/traffic/pedestrian_blocked.hpp"
#include "runtime/traffic/pedestrian_system.hpp"
#include "runtime/world/collision_world.hpp"
#include "runtime/world/game_random.hpp"

#include <vector>

namespace game_pedestrian_blocking {

struct Blocking {
    std::vector<vorel::runtime::PedestrianBlockVehicle> vehicles;
    const vorel::runtime::CollisionWorld* world = nullptr;
};

// The room layers of the run and, with a blocking record, the spawn test against its vehicles.
void wireSystemStep(vorel::runtime::PedestrianSystemStep& step, const Blocking* blocking,
                    const vorel::runtime::PedestrianSystem& system, vorel::runtime::GameRandom& random);
// With a blocking record, the walkers' test against its vehicles; without, no test.
void wireCharacterStep(vorel::runtime::PedestrianCharacterStep& step, const Blocking* blocking,
                       const vorel::runtime::PedestrianSystem& system, vorel::runtime::GameRandom& random);

}  // namespace game_pedestrian_blocking
