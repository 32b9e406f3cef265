/*
 * Resolves contacts by computing impulses along each contact's normal and slide direction.
 * solveContactGroup builds a pair of rows per accepted point, relaxes them against velocity
 * changes held in SolverBody, and adds those changes to the real bodies at the end. Each point's
 * final normal impulse goes back into its manifold to seed the next solve, so manifolds need to
 * live from step to step. For a single vehicle, stepVehicleBoxContacts refreshes the contacts
 * first and then solves them against the static world.
 */
#include "runtime/vehicles/vehicle_solver.hpp"

#include <bit>
#include <cmath>
#include <cstdint>

namespace vorel::runtime {

namespace {

// Velocity change gathered during the solve. It is kept apart from the body because each row's rhs
// was computed from the starting velocity. A null body stands for the static world.
struct SolverBody {
    VehicleRigidBody* body = nullptr;
    VehicleVec3 deltaLinearVelocity{};
    VehicleVec3 deltaAngularVelocity{};
};

// One impulse along one direction. The default limits let a normal row push but never pull;
// friction rows get new limits in each pass.
struct SolverConstraint {
    VehicleVec3 relPos1CrossNormal{};
    VehicleVec3 normal{};
    VehicleVec3 relPos2CrossNormal{};
    VehicleVec3 angularComponentA{};
    VehicleVec3 angularComponentB{};
    float appliedImpulse = 0;
    float friction = 0;
    float jacDiagABInv = 0;
    float rhs = 0;
    float cfm = 0;
    float lowerLimit = 0;
    float upperLimit = 1e10f;
    std::int32_t solverBodyA = 0;
    std::int32_t solverBodyB = 0;
    // Points into the manifold without owning it, so the point list must not be resized before the
    // impulse is written back.
    ManifoldPoint* point = nullptr;
};

float inverseMassOf(const SolverBody& b) { return b.body != nullptr ? b.body->inverseMass : 0.0f; }

// linear and angular already include the inverse mass and inertia, so magnitude is the bare
// impulse. Immovable bodies are skipped and their change stays zero.
void applySolverImpulse(SolverBody& b, const VehicleVec3& linear, const VehicleVec3& angular, float magnitude) {
    if (b.body == nullptr || b.body->inverseMass == 0) return;
    b.deltaLinearVelocity = add(b.deltaLinearVelocity, scale(linear, magnitude));
    b.deltaAngularVelocity = add(b.deltaAngularVelocity, scale(angular, magnitude));
}

void resolveRow(SolverConstraint& row, std::vector<SolverBody>& bodies, bool withUpper) {
    SolverBody& a = bodies[static_cast<std::size_t>(row.solverBodyA)];
    SolverBody& b = bodies[static_cast<std::size_t>(row.solverBodyB)];
    float delta = row.rhs - row.appliedImpulse * row.cfm;
    delta -= (dot(row.normal, a.deltaLinearVelocity) + dot(row.relPos1CrossNormal, a.deltaAngularVelocity)) * row.jacDiagABInv;
    // The cross product for B was negated when the row was built, so its angular term is added
    // while the linear one is subtracted.
    delta -= (dot(row.relPos2CrossNormal, b.deltaAngularVelocity) - dot(row.normal, b.deltaLinearVelocity)) * row.jacDiagABInv;
    const float sum = row.appliedImpulse + delta;
    // The limit applies to the accumulated impulse, not to this step, so a later pass can take
    // back an earlier excess. With 3 applied, a delta of -5 and a lower limit of 0, the step
    // becomes -3 and the total 0.
    if (sum < row.lowerLimit) {
        delta = row.lowerLimit - row.appliedImpulse;
        row.appliedImpulse = row.lowerLimit;
    } else if (withUpper && !(sum <= row.upperLimit)) {
        delta = row.upperLimit - row.appliedImpulse;
        row.appliedImpulse = row.upperLimit;
    } else {
        row.appliedImpulse = sum;
    }
    applySolverImpulse(a, scale(row.normal, inverseMassOf(a)), row.angularComponentA, delta);
    // B receives the opposite linear push; its angular component already carries the minus sign.
    applySolverImpulse(b, scale(row.normal, -inverseMassOf(b)), row.angularComponentB, delta);
}

}  // namespace

std::vector<bool> solveContactGroup(const std::vector<VehicleRigidBody*>& bodies,
                                    const std::vector<SolverManifold>& manifolds, const BulletSolverInfo& info) {
    std::vector<bool> touched(bodies.size(), false);
    // Slot 0 is the static world, so body i sits in slot i + 1 and index -1 lands on 0.
    std::vector<SolverBody> solverBodies(bodies.size() + 1);
    for (std::size_t i = 0; i < bodies.size(); ++i) solverBodies[i + 1].body = bodies[i];
    std::vector<SolverConstraint> normals, frictions;

    const auto bodyAt = [&](std::int32_t index) -> VehicleRigidBody* {
        return index >= 0 && static_cast<std::size_t>(index) < bodies.size() ? bodies[static_cast<std::size_t>(index)] : nullptr;
    };
    for (const SolverManifold& sm : manifolds) {
        VehicleRigidBody* A = bodyAt(sm.indexA);
        VehicleRigidBody* B = bodyAt(sm.indexB);
        // With two immovable bodies both inverse masses in the divisor of jacDiagABInv would be
        // zero.
        if (!((A != nullptr && A->inverseMass != 0) || (B != nullptr && B->inverseMass != 0))) continue;
        for (ManifoldPoint& point : sm.manifold->points) {
            if (!(point.distance <= sm.manifold->processingThreshold)) continue;
            if (A != nullptr) touched[static_cast<std::size_t>(sm.indexA)] = true;
            if (B != nullptr) touched[static_cast<std::size_t>(sm.indexB)] = true;
            const VehicleVec3& n = point.normalWorldOnB;
            const VehicleVec3 r1 = A != nullptr ? sub(point.positionWorldOnA, A->position) : VehicleVec3{};
            const VehicleVec3 r2 = B != nullptr ? sub(point.positionWorldOnB, B->position) : VehicleVec3{};
            // Velocity at the contact point: the body's own plus the part that its spin adds at
            // that offset.
            const VehicleVec3 vA = A != nullptr ? add(A->velocity, cross(A->angularVelocity, r1)) : VehicleVec3{};
            const VehicleVec3 vB = B != nullptr ? add(B->velocity, cross(B->angularVelocity, r2)) : VehicleVec3{};
            const VehicleVec3 vRel = sub(vA, vB);

            // The row along a direction; the 0.1 factors apply to the normal row only.
            const auto rowAlong = [&](const VehicleVec3& d, float factorA, float factorB) {
                SolverConstraint row;
                row.normal = d;
                row.relPos1CrossNormal = cross(r1, d);
                row.relPos2CrossNormal = scale(cross(r2, d), -1);
                float denomA = 0, denomB = 0;
                if (A != nullptr) {
                    row.angularComponentA = scale(worldInverseInertia(*A, row.relPos1CrossNormal), factorA);
                    denomA = A->inverseMass + dot(d, cross(row.angularComponentA, r1));
                }
                if (B != nullptr) {
                    row.angularComponentB = scale(worldInverseInertia(*B, row.relPos2CrossNormal), factorB);
                    denomB = B->inverseMass + dot(d, cross(scale(row.angularComponentB, -1), r2));
                }
                // Impulse needed per unit of velocity change. With inverse mass 0.5 against the
                // world and no spin effect this is 2, so cancelling a speed of 3 takes an impulse
                // of 6.
                row.jacDiagABInv = 1 / (denomA + denomB);
                row.solverBodyA = sm.indexA + 1;
                row.solverBodyB = sm.indexB + 1;
                row.point = &point;
                return row;
            };

            // The scaled angular component enters both the divisor and the applied impulse, so the
            // row stays consistent while turning the body less.
            SolverConstraint normal = rowAlong(n, (point.flags & kPointReducedSpinA) != 0 ? 0.1f : 1.0f,
                                               (point.flags & kPointReducedSpinB) != 0 ? 0.1f : 1.0f);
            const float relVel = dot(n, vRel);
            const float penetration = point.distance + info.linearSlop;
            float restitution = 0;
            // Only young points bounce, so resting contacts do not jitter. With restitution 0.5
            // and a relative velocity of -4, e is -2 and the bodies should part at 2; a separating
            // pair gets none.
            if (point.lifetime <= info.restitutionLifetime) {
                const float e = point.combinedRestitution * relVel;
                if (e <= 0) restitution = -e;
            }
            // Last step's impulse is put into both the row and the velocity changes; seeding only
            // one would make the first pass correct by the wrong amount.
            if ((info.mode & 4) != 0) {
                normal.appliedImpulse = point.appliedImpulse * info.warmStartFactor;
                if (A != nullptr) {
                    applySolverImpulse(solverBodies[static_cast<std::size_t>(normal.solverBodyA)], scale(n, A->inverseMass),
                                       normal.angularComponentA, normal.appliedImpulse);
                }
                if (B != nullptr) {
                    applySolverImpulse(solverBodies[static_cast<std::size_t>(normal.solverBodyB)], scale(n, B->inverseMass),
                                       scale(normal.angularComponentB, -1), -normal.appliedImpulse);
                }
            }
            normal.rhs = (restitution - relVel) * normal.jacDiagABInv;
            if (!(info.splitImpulse && penetration <= info.splitPenetrationThreshold)) {
                // Feeds part of the depth back as speed, so timeStep must not be zero. A distance
                // of -0.1 with erp 0.2 and a step of 0.02 adds a separating speed of 1; a positive
                // gap instead permits some approach.
                normal.rhs += -penetration * info.erp / info.timeStep * normal.jacDiagABInv;
            }

            const VehicleVec3 lateral = sub(vRel, scale(n, relVel));
            const float lateralSquared = dot(lateral, lateral);
            VehicleVec3 t;
            // For non-negative floats the integer order of the bits matches the numeric order.
            // Above the threshold, friction runs along the actual slide direction.
            if (std::bit_cast<std::int32_t>(lateralSquared) > std::bit_cast<std::int32_t>(1.1920929e-7f) ||
                std::isnan(lateralSquared)) {
                t = scale(lateral, 1 / std::sqrt(lateralSquared));
            } else if (std::fabs(n[2]) > 0.70710677f) {
                // Without usable sliding, a perpendicular is built from the normal. This branch
                // has a large n[2], so the root is not near zero: (0, 0, 1) gives (0, -1, 0).
                const float k = 1 / std::sqrt(n[1] * n[1] + n[2] * n[2]);
                t = {0, -n[2] * k, n[1] * k};
            } else {
                // For a unit normal, a small n[2] leaves at least about half the squared length in
                // the other two, so this divisor is sound as well.
                const float k = 1 / std::sqrt(n[0] * n[0] + n[1] * n[1]);
                t = {-n[1] * k, n[0] * k, 0};
            }
            SolverConstraint friction = rowAlong(t, 1, 1);
            friction.friction = point.combinedFriction;
            // Aims to stop the sliding completely; the limits set in each pass decide how much of
            // that is allowed. Friction starts from zero, with no warm start.
            friction.rhs = -dot(t, vRel) * friction.jacDiagABInv;
            // Both lists grow together, so index k refers to the same point in each.
            frictions.push_back(friction);
            normals.push_back(normal);
        }
    }
    if (normals.empty()) return touched;
    for (std::int32_t pass = 0; pass < info.iterations; ++pass) {
        // Normals go first because the friction limits depend on their current impulse: friction
        // 0.5 under an impulse of 10 allows -5 to 5.
        for (SolverConstraint& row : normals) resolveRow(row, solverBodies, false);
        for (std::size_t k = 0; k < frictions.size(); ++k) {
            const float impulse = normals[k].appliedImpulse;
            if (!(impulse > 0)) continue;
            frictions[k].lowerLimit = -frictions[k].friction * impulse;
            frictions[k].upperLimit = frictions[k].friction * impulse;
            resolveRow(frictions[k], solverBodies, true);
        }
    }
    // Only the normal impulse is kept for the next step.
    for (const SolverConstraint& row : normals) row.point->appliedImpulse = row.appliedImpulse;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        VehicleRigidBody* body = bodies[i];
        if (body == nullptr || body->inverseMass == 0) continue;
        body->velocity = add(body->velocity, solverBodies[i + 1].deltaLinearVelocity);
        body->angularVelocity = add(body->angularVelocity, solverBodies[i + 1].deltaAngularVelocity);
    }
    return touched;
}

void solveVehicleContacts(VehicleRigidBody& body, std::vector<ContactManifold>& manifolds, const BulletSolverInfo& info) {
    std::vector<SolverManifold> list;
    list.reserve(manifolds.size());
    // The vehicle is body 0 and side A of every manifold, with the static world as side B.
    for (ContactManifold& m : manifolds) list.push_back({&m, 0, -1});
    solveContactGroup({&body}, list, info);
}

void stepVehicleBoxContacts(VehicleRigidBody& body, VehicleBoxContacts& contacts, float dt) {
    // Has to come before the solve, which works on the manifolds held in contacts.
    collideVehicleWithBoxes(body, contacts, nullptr);
    solveVehicleContacts(body, contacts.manifolds, vehicleSolverInfo(dt));
}

}  // namespace vorel::runtime
