/*
 * Turns a vehicle's wheel matrices into loose pieces and moves them in a simple flight that
 * bounces off the ground. breakVehicle seeds up to four matrices and launch velocities, and
 * stepWheelPiece then advances one piece per call, changing its matrix and velocity in place.
 * Piece motion has no time step, while stepWreckTimer adds up dt. The other functions keep a short
 * ring of past matrices, reset a vehicle's record and judge whether a place suits its return.
 */
#include "runtime/vehicles/vehicle_break.hpp"

#include "assets/anim.hpp"
#include "runtime/vehicles/vehicle_body.hpp"

#include <algorithm>
#include <cmath>

namespace vorel::runtime {

namespace {

float jitter(GameRandom& random) { return (static_cast<float>(random.next() & 0xFFFF) / 65536 - 0.5f) * 0.1f; }

// The result lies in [-0.25, 0.25) radians.
float randomAngle(GameRandom& random) { return (static_cast<float>(random.next() & 0xFFFF) / 65536 - 0.5f) * 0.5f; }

VehicleVec3 translationOf(const VehicleMatrix& m) { return {m[12], m[13], m[14]}; }

VehicleMatrix moveBy(const VehicleVec3& v) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, v[0], v[1], v[2], 1}; }

}  // namespace

VehicleMatrixHistory::VehicleMatrixHistory(const VehicleMatrix& matrix) : oldest(matrix) { entries.fill(matrix); }

void VehicleMatrixHistory::record(const VehicleMatrix& matrix) {
    entries[count % 7] = matrix;
    ++count;
    // After the increment this slot is the next to be overwritten, so it holds the matrix from six
    // records before the newest. Until seven have been recorded it is still the constructor's
    // matrix.
    oldest = entries[count % 7];
}

VehicleVec3 wheelLaunchVector(const VehicleVec3& centre, const VehicleVec3& wheel, GameRandom& random) {
    const VehicleVec3 d = sub(wheel, centre);
    const float h = std::sqrt(dot(d, d));
    // Drawn before the distance test, so both paths use up three random numbers.
    const float jx = jitter(random), jy = jitter(random), jz = jitter(random);
    if (h <= 1.1920929e-7f) return {jx, jy + 1, jz + 0.5f};
    // The outward direction counts half sideways and fully in height, on top of a lift of 1. A
    // wheel straight out along x gets (0.5, 1, 0) plus jitter.
    return {jx + 0.5f * d[0] / h, jy + 1 + d[1] / h, jz + 0.5f * d[2] / h};
}

VehicleWreck breakVehicle(const VehicleMatrix& vehicleMatrix, const std::vector<VehicleMatrix>& wheelMatrices,
                          GameRandom& random) {
    VehicleWreck wreck;
    wreck.active = true;
    wreck.count = static_cast<int>(std::min<std::size_t>(wheelMatrices.size(), 4));
    for (std::size_t i = 0; i < static_cast<std::size_t>(wreck.count); ++i) {
        wreck.matrices[i] = wheelMatrices[i];
        wreck.velocities[i] = wheelLaunchVector(translationOf(vehicleMatrix), translationOf(wheelMatrices[i]), random);
    }
    return wreck;
}

bool stepWheelPiece(VehicleMatrix& matrix, const VehicleVec3& pivot, float radius, VehicleVec3& velocity,
                    const WheelPieceGround& groundQuery, GameRandom& random) {
    const VehicleVec3 w{matrix[0] * pivot[0] + matrix[4] * pivot[1] + matrix[8] * pivot[2] + matrix[12],
                        matrix[1] * pivot[0] + matrix[5] * pivot[1] + matrix[9] * pivot[2] + matrix[13],
                        matrix[2] * pivot[0] + matrix[6] * pivot[1] + matrix[10] * pivot[2] + matrix[14]};
    const float s = std::sqrt(dot(velocity, velocity));
    // A piece at rest keeps a zero direction, which avoids dividing by zero.
    const VehicleVec3 u = s > 0 ? scale(velocity, 1 / s) : VehicleVec3{};
    std::optional<WheelPieceHit> hit;
    if (groundQuery) hit = groundQuery(w, add(add(w, velocity), scale(u, radius)));
    float angles[3] = {0.14f, 0.2f, 0.1f};
    if (hit) {
        // Backs off by the radius along the path, so the wheel's rim and not its centre meets the
        // ground.
        const VehicleVec3 centre = sub(hit->point, scale(u, radius));
        const VehicleVec3 moved = sub(centre, w);
        for (std::size_t i = 0; i < 3; ++i) matrix[12 + i] += moved[i];
        const VehicleVec3& n = hit->normal;
        // Mirrors the velocity about the normal and keeps half: (4, -2, 0) on level ground becomes
        // (2, 1, 0).
        velocity = scale(sub(velocity, scale(n, 2 * dot(velocity, n))), 0.5f);
        if (s < 2 && std::fabs(velocity[0]) < 0.125f && std::fabs(velocity[2]) < 0.125f) return true;
        // Half of the distance left in this step is spent along the bounced direction.
        const float rest = (s - std::sqrt(dot(moved, moved))) / 2;
        const float vs = std::sqrt(dot(velocity, velocity));
        if (vs > 0) {
            for (std::size_t i = 0; i < 3; ++i) matrix[12 + i] += velocity[i] / vs * rest;
        }
        for (float& a : angles) a = randomAngle(random);
    } else {
        for (std::size_t i = 0; i < 3; ++i) matrix[12 + i] += velocity[i];
    }
    const float c1 = std::cos(angles[0]), s1 = std::sin(angles[0]);
    const float c2 = std::cos(angles[1]), s2 = std::sin(angles[1]);
    const float c3 = std::cos(angles[2]), s3 = std::sin(angles[2]);
    const VehicleMatrix r{c1 * c2,           s2 * s3 * c1 + c3 * s1, s1 * s3 - c1 * c3 * s2, 0,
                          -s1 * c2,          c3 * c1 - s2 * s3 * s1, c1 * s3 + c3 * s2 * s1, 0,
                          s2,                -s3 * c2,               c3 * c2,                0,
                          0,                 0,                      0,                      1};
    velocity[1] -= 0.075f;
    // Shifting by minus pivot and back around the turn makes the wheel spin about its pivot.
    matrix = assets::multiply(assets::multiply(assets::multiply(moveBy(scale(pivot, -1)), r), moveBy(pivot)), matrix);
    return false;
}

bool wheelPieceMoving(const VehicleVec3& velocity) { return dot(velocity, velocity) > 0.001f; }

void stepWreckTimer(VehicleWreck& wreck, float dt) {
    wreck.timer += dt;
    if (wreck.timer > 2) wreck.done = true;
}

std::uint8_t restoreVehicleRecord(VehicleRecord& record) {
    record.heartHealth = 100;
    record.hearts = record.maxHearts;
    record.impactTimer = 0;
    record.wrecked = false;
    record.state = 5;
    record.requestedState = 5;
    record.statePending = false;
    return record.maxHearts;
}

bool vehicleReturnPlaceGood(std::uint32_t recorded, std::uint32_t needed, float upY, float height, bool blocked) {
    // The upY limit is the cosine of 10 degrees, the largest tilt accepted.
    return recorded >= needed && upY >= 0.9848077f && height >= -4 && !blocked;
}

}  // namespace vorel::runtime
