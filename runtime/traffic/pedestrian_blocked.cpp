/*
 * Measures a pedestrian's next position in each vehicle's own axes and decides between sliding,
 * turning back, jumping aside and being run down. What a vehicle covers in one update picks the
 * branch: slow ones act as solid boxes, faster ones as a lane with a danger zone before and
 * behind. Vehicles are tried in list order and the first nonzero answer ends the search, while
 * changes to the move made by earlier ones stay.
 */
#include "runtime/traffic/pedestrian_blocked.hpp"

#include "runtime/player/camera_sweep.hpp"

#include <cmath>

namespace vorel::runtime {

namespace {

using Vec3 = PedestrianVector;

float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Takes away the part of the move that runs against n.
void slideAlong(Vec3& move, const Vec3& n) {
    const float d = dot(move, n);
    if (d < 0) {
        for (int k = 0; k < 3; ++k) move[k] -= n[k] * d;
    }
}

}  // namespace

PedestrianBlockVehicle pedestrianBlockVehicle(const std::array<float, 16>& m, const Vec3& halfExtents, float speed,
                                              bool ignored) {
    PedestrianBlockVehicle v;
    v.x = {m[0], m[1], m[2]};
    v.y = {m[4], m[5], m[6]};
    v.z = {m[8], m[9], m[10]};
    v.position = {m[12], m[13], m[14]};
    v.halfExtents = halfExtents;
    v.boundRadius = std::sqrt(dot(halfExtents, halfExtents));
    v.speed = speed;
    v.ignored = ignored;
    return v;
}

bool pedestrianDodgeRayBlocked(const CollisionWorld& world, const Vec3& from, const Vec3& to) {
    CameraResetProbe probe;
    probe.world = &world;
    probe.includeMask = 1;
    probe.excludeMask = 16;
    probe.valid = true;
    return probe.segmentBlocked(from, to);
}

int pedestrianVehicleBlock(PedestrianBody& body, float radius, const Vec3& position, Vec3& move, float dt,
                           const PedestrianBlockVehicle& vehicle, const PedestrianDodgeRay& dodgeRayBlocked,
                           GameRandom& random) {
    const Vec3 next{position[0] + move[0], position[1] + move[1], position[2] + move[2]};
    const float sp = std::fabs(dt * vehicle.speed);
    const float halfLength = vehicle.halfExtents[2] + 1.8f;
    // The danger zone is the padded half length plus eight updates of travel. At speed 10, dt 0.02
    // and half length 2, sp is 0.2 and reach is 1.6 + 3.8 = 5.4.
    const float reach = 8.0f * sp + halfLength;
    const float halfWidth = vehicle.halfExtents[0] + 0.9f;
    const Vec3 away = minus(next, vehicle.position);
    const float bound = radius + vehicle.boundRadius + reach;
    // Cheap rejection by distance, compared squared to spare a root, before the position is turned
    // into the vehicle's axes.
    if (dot(away, away) > bound * bound) return 0;
    const Vec3 local{dot(away, vehicle.x), dot(away, vehicle.y), dot(away, vehicle.z)};

    // This is distance per update, not speed: with dt 0.02, anything up to 5 units per second
    // counts as slow.
    if (sp <= 0.1f) {
        if (!(std::fabs(local[0]) < halfWidth && std::fabs(local[2]) < halfLength)) return 0;
        // Turning back is answered only when the target lies on the vehicle's side of the
        // pedestrian; one walking away gets 0 but may still be slid.
        const int answer = dot(minus(body.target, position), minus(vehicle.position, position)) > 0 ? 4 : 0;
        const Vec3 here = minus(position, vehicle.position);
        const Vec3 cur{dot(here, vehicle.x), dot(here, vehicle.y), dot(here, vehicle.z)};
        // The axes are flattened so that a tilted vehicle cannot push the move up or down.
        const Vec3 nx{vehicle.x[0], 0, vehicle.x[2]};
        const Vec3 nz{vehicle.z[0], 0, vehicle.z[2]};
        // Only a side that this move crosses inward takes effect, so a pedestrian already inside
        // the box can walk out. With halfWidth 1.9, going from 2.0 to 1.8 crosses the side.
        if (cur[0] > halfWidth && local[0] < halfWidth) slideAlong(move, nx);
        if (cur[0] < -halfWidth && local[0] > -halfWidth) slideAlong(move, {-nx[0], 0, -nx[2]});
        if (cur[2] > halfLength && local[2] < halfLength) slideAlong(move, nz);
        if (cur[2] < -halfLength && local[2] > -halfLength) slideAlong(move, {-nz[0], 0, -nz[2]});
        return answer;
    }

    if (std::fabs(local[0]) >= halfWidth) return 0;
    if (body.canDodge != 0 && std::fabs(local[2]) < reach) {
        struct Try {
            std::uint16_t state;
            float offset;
        };
        Try tries[2] = {{3, 5.0f}, {4, -5.0f}};
        // The side the pedestrian is already on is tried first, so the jump does not cross the
        // vehicle's path unless that side is blocked.
        if (local[0] < 0) std::swap(tries[0], tries[1]);
        const Vec3 from{position[0], position[1] + 0.25f, position[2]};
        for (int i = 0; i < 2; ++i) {
            const Vec3 to{position[0] + tries[i].offset * vehicle.x[0], position[1] + 0.25f,
                          position[2] + tries[i].offset * vehicle.x[2]};
            // With no ray function set, both sides count as free.
            if (dodgeRayBlocked && dodgeRayBlocked(from, to)) continue;
            body.requestedState = tries[i].state;
            // A random number is drawn only for the first side with speed below reach; other cases
            // fix the variant at 1 and leave the random sequence untouched.
            body.dodgeVariant = (i == 1 || vehicle.speed >= reach) ? 1 : static_cast<std::uint8_t>(random.next() & 1);
            return 3;
        }
    }
    // Here the bare half extents count, without the padding. The answer stays 0, so the caller
    // goes on to the next vehicle.
    if (body.requestedState == 2 && std::fabs(local[0]) < vehicle.halfExtents[0] &&
        std::fabs(local[2]) < vehicle.halfExtents[2]) {
        body.canDodge = 0;
        body.requestedState = 6;
    }
    return 0;
}

int pedestrianBlocked(PedestrianBody& body, float radius, const Vec3& position, Vec3& move, float dt,
                      const std::vector<PedestrianBlockVehicle>& vehicles, const PedestrianDodgeRay& dodgeRayBlocked,
                      GameRandom& random) {
    for (const PedestrianBlockVehicle& vehicle : vehicles) {
        if (vehicle.ignored) continue;
        if (const int answer = pedestrianVehicleBlock(body, radius, position, move, dt, vehicle, dodgeRayBlocked, random)) {
            return answer;
        }
    }
    return 0;
}

bool pedestrianSpawnBlocked(const PedestrianBody& body, float radius, const Vec3& position,
                            const std::vector<PedestrianBlockVehicle>& vehicles, const PedestrianDodgeRay& dodgeRayBlocked,
                            GameRandom& random) {
    // With dt 0 every vehicle takes the slow branch, and with no move nothing slides. The result
    // therefore also depends on the body's target, which must lie towards the vehicle for a
    // blocked answer.
    PedestrianBody copy = body;
    Vec3 move{};
    return pedestrianBlocked(copy, radius, position, move, 0.0f, vehicles, dodgeRayBlocked, random) != 0;
}

}  // namespace vorel::runtime
