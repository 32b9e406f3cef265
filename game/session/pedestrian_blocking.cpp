/*
 * Connects the pedestrian steps to the obstacles of the level by filling in their callbacks. The
 * session gathers the blocking vehicles and the collision world into a record, and the two wiring
 * functions capture a pointer to it along with references to the pedestrian system and the random
 * generator. All three must therefore outlive the step they are wired into. A null record means
 * that nothing blocks.
 */
#include "game/session/pedestrian_blocking.hpp"

#include "game/session/level_session.hpp"
#include "runtime/vehicles/vehicle_body.hpp"
#include "runtime/world/room_layers.hpp"

namespace game_pedestrian_blocking {
namespace {

vorel::runtime::PedestrianDodgeRay dodgeRay(const Blocking& blocking) {
    // Without a world the returned ray is empty. Otherwise it captures the world pointer alone, so
    // it does not depend on the record's address.
    if (blocking.world == nullptr) return {};
    const vorel::runtime::CollisionWorld* world = blocking.world;
    return [world](const vorel::runtime::PedestrianVector& from, const vorel::runtime::PedestrianVector& to) {
        return vorel::runtime::pedestrianDodgeRayBlocked(*world, from, to);
    };
}

}  // namespace

void wireSystemStep(vorel::runtime::PedestrianSystemStep& step, const Blocking* blocking,
                    const vorel::runtime::PedestrianSystem& system, vorel::runtime::GameRandom& random) {
    // The start table is made once per run; every step gets its own copy.
    step.roomLayers = vorel::runtime::startupRoomLayers();
    if (blocking == nullptr) {
        // The spawn test is set even without a record, to one that lets each spawn through. The
        // character step below instead leaves its test as it was.
        step.spawnBlocked = [](std::uint64_t, const std::array<float, 3>&) { return false; };
        return;
    }
    // The ray is made once, at wiring, while the vehicles are read through the pointer at each
    // call. A later change to the vehicle list is seen, a change of world is not.
    step.spawnBlocked = [blocking, &system, &random, rays = dodgeRay(*blocking)](std::uint64_t slot,
                                                                              const std::array<float, 3>& position) {
        return vorel::runtime::pedestrianSpawnBlocked(system.bodies.at(slot), system.slotInfos.at(slot).radius, position,
                                                      blocking->vehicles, rays, random);
    };
}

void wireCharacterStep(vorel::runtime::PedestrianCharacterStep& step, const Blocking* blocking,
                       const vorel::runtime::PedestrianSystem& system, vorel::runtime::GameRandom& random) {
    if (blocking == nullptr) return;
    // The target position is passed on as a reference that can be written, so the test can change
    // where the walker goes as well as answer whether it is blocked.
    step.block = [blocking, &system, &random, rays = dodgeRay(*blocking)](
                     std::uint64_t slot, vorel::runtime::PedestrianBody& body,
                     const vorel::runtime::PedestrianVector& from, vorel::runtime::PedestrianVector& to,
                     const float& value) {
        return vorel::runtime::pedestrianBlocked(body, system.slotInfos.at(slot).radius, from, to, value,
                                                 blocking->vehicles, rays, random);
    };
}

}  // namespace game_pedestrian_blocking

namespace game_level {

// Only vehicles that move as rigid bodies block: a built driving body, not wrecked, its
// object enabled.
game_pedestrian_blocking::Blocking LevelSession::pedestrianBlocking() const {
    game_pedestrian_blocking::Blocking blocking;
    blocking.world = &collision;
    // The same row in both lists is the same vehicle, and the loop ends with the shorter list. The
    // drive gives the speed, the boarding entry the matrix and box.
    for (std::size_t row = 0; row < vehicleDrives.size() && row < boardingVehicles.size(); ++row) {
        const VehicleDrive& drive = vehicleDrives[row];
        const vorel::runtime::BoardingVehicle& vehicle = boardingVehicles[row];
        if (!drive.bodyBuilt || drive.wreck.active || objectState.isDisabled(vehicle.name)) continue;
        blocking.vehicles.push_back(vorel::runtime::pedestrianBlockVehicle(
            vehicle.matrix, vehicle.boxHalfSize, vorel::runtime::forwardSpeed(drive.body), false));
    }
    return blocking;
}

}  // namespace game_level
