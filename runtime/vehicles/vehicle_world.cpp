/*
 * Advances a list of vehicles in fixed steps, working on bodies, drivetrains and sleep flags that
 * the caller owns and passes by pointer. The order inside a step matters: each vehicle's own
 * physics runs first, contacts with level boxes and other vehicles are then collected at the new
 * positions, one solve takes all the manifolds, and sleep is decided last. The pair cache carries
 * vehicle-to-vehicle manifolds from step to step, while level-box manifolds live in each vehicle's
 * floor. Vehicles marked drivenElsewhere skip the physics and the sleep update but still take part
 * in pair contacts.
 */
#include "runtime/vehicles/vehicle_world.hpp"

#include <algorithm>
#include <cmath>

namespace vorel::runtime {

namespace {

bool hasBoxContacts(const VehicleWorldBody& b) { return b.floor != nullptr && b.floor->boxContacts != nullptr; }

// At least two wheels on the ground; an absent or empty wheel-state list passes.
bool standsOnWheels(const VehicleWorldBody& b) {
    // No wheel states are produced here for a body the caller moves, so its count comes from the
    // caller too.
    if (b.drivenElsewhere) return b.groundedWheels > 1;
    if (b.wheelStates == nullptr || b.wheelStates->empty()) return true;
    int grounded = 0;
    for (const WheelState& w : *b.wheelStates) grounded += w.onGround ? 1 : 0;
    return grounded > 1;
}

void stepOnce(std::vector<VehicleWorldBody>& bodies, VehiclePairCache& cache, const WheelRay& worldRay) {
    const float dt = kVehicleStep;
    for (VehicleWorldBody& b : bodies) {
        if (b.drivenElsewhere) continue;
        VehicleRigidBody& body = *b.body;
        // Runs before the sleep check, so the tracker follows a sleeping vehicle's position as
        // well.
        if (b.floor != nullptr) trackFloorCell(b.floor->mesh, b.floor->tracker, body.position);
        const bool wake = vehicleWakes(b.inputs, forwardSpeed(body), dot(body.velocity, body.velocity),
                                       b.drivetrain->lastSteer);
        // True only in the step where the flag goes from asleep to awake; the physics step is told
        // about it.
        bool justWoken = false;
        if (wake) {
            justWoken = !*b.awake;
            *b.awake = true;
            body.sleepTimer = 0;
        } else if (!*b.awake) {
            // A vehicle that stays asleep leaves the loop here, so its wheelStates keep their
            // earlier values.
            sleepVehicle(*b.drivetrain, b.inputs);
            continue;
        }
        if (b.floor != nullptr && b.onImpact) {
            const VehicleImpactHook& impact = b.onImpact;
            b.floor->onFloorContact = [&impact](const VehicleRigidBody& hit, const FloorContact& contact) {
                impact(floorImpactSpeed(hit, contact), ContactOther{}, contact.point);
            };
        }
        std::vector<WheelState> states =
            stepVehiclePhysics(body, *b.drivetrain, *b.record, b.inputs, justWoken, worldRay, dt, b.floor);
        // The callback holds a reference into this element of `bodies`, so it must not outlive the
        // physics call.
        if (b.floor != nullptr) b.floor->onFloorContact = nullptr;
        if (b.wheelStates != nullptr) *b.wheelStates = std::move(states);
    }

    for (VehicleWorldBody& b : bodies) {
        if (b.drivenElsewhere || !*b.awake || !hasBoxContacts(b)) continue;
        // Impact speeds are read while contacts are collected, before the group solve runs.
        const ManifoldFilter filter = [&b](ManifoldPoint& point) {
            if (b.onImpact) b.onImpact(manifoldImpactSpeed(*b.body, true, point, nullptr), ContactOther{}, point.positionWorldOnA);
            return false;
        };
        collideVehicleWithBoxes(*b.body, *b.floor->boxContacts, &filter);
    }

    // Bodies do not move while pairs are collided: each box is placed once.
    std::vector<VehicleBoxPlacement> placed(bodies.size());
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        if (hasBoxContacts(bodies[i])) placed[i] = vehicleBoxPlacement(*bodies[i].body, *bodies[i].floor->boxContacts);
    }
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        // The list need not be sorted by id, so both index orders are tried and the id comparison
        // below accepts one of them. With id 7 at index 0 and id 3 at index 1, only i=1, j=0
        // passes, giving the cache key {3, 7}.
        for (std::size_t j = 0; j < bodies.size(); ++j) {
            if (j == i) continue;
            VehicleWorldBody& D = bodies[i];
            VehicleWorldBody& F = bodies[j];
            // `awake` is read for drivenElsewhere vehicles too, so it must be set for them. A pair
            // needs at least one vehicle awake and at least one that is stepped here.
            if (!(D.id < F.id) || (D.drivenElsewhere && F.drivenElsewhere) || !hasBoxContacts(D) || !hasBoxContacts(F) ||
                !(*D.awake || *F.awake)) {
                continue;
            }
            std::optional<ContactManifold>& entry = cache[{D.id, F.id}];
            // Apart with nothing remembered: the pair pass would do nothing.
            if (!entry && vehicleBoxesApart(placed[i], placed[j])) continue;
            // F, the larger id, is side A of the manifold and D is side B. The contact rule, the
            // impact speeds and the solver indices further down must all keep this assignment.
            const ManifoldFilter filter = [&D, &F](ManifoldPoint& point) {
                applyPairContactRule(point, F, D);
                if (F.onImpact) {
                    F.onImpact(manifoldImpactSpeed(*F.body, true, point, D.body),
                               ContactOther{true, D.wrecked, true, false, D.isPlayer}, point.positionWorldOnA);
                }
                if (D.onImpact) {
                    D.onImpact(manifoldImpactSpeed(*D.body, false, point, F.body),
                               ContactOther{true, F.wrecked, true, false, F.isPlayer}, point.positionWorldOnA);
                }
                return false;
            };
            collideVehiclePair(placed[i], *D.floor->boxContacts, placed[j], *F.floor->boxContacts, entry, &filter);
            if (entry) pairs.emplace_back(i, j);
        }
    }

    std::vector<VehicleRigidBody*> rigid;
    rigid.reserve(bodies.size());
    // `rigid` has the same indices as `bodies`; the manifolds and `touched` refer to vehicles by
    // that index.
    for (VehicleWorldBody& b : bodies) rigid.push_back(b.body);
    std::vector<SolverManifold> manifolds;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        VehicleWorldBody& b = bodies[i];
        if (!*b.awake || !hasBoxContacts(b)) continue;
        // The -1 marks the level side, which has no entry in `rigid`.
        for (ContactManifold& m : b.floor->boxContacts->manifolds) manifolds.push_back({&m, static_cast<std::int32_t>(i), -1});
    }
    // Ordering by id makes the pair order given to the solver independent of where the vehicles
    // sit in the list.
    std::sort(pairs.begin(), pairs.end(), [&](const auto& x, const auto& y) {
        return std::pair{bodies[x.first].id, bodies[x.second].id} < std::pair{bodies[y.first].id, bodies[y.second].id};
    });
    for (const auto& [i, j] : pairs) {
        std::optional<ContactManifold>& entry = cache[{bodies[i].id, bodies[j].id}];
        manifolds.push_back({&*entry, static_cast<std::int32_t>(j), static_cast<std::int32_t>(i)});
    }
    const std::vector<bool> touched = solveContactGroup(rigid, manifolds, vehicleSolverInfo(dt));
    // Waking comes before the activation update, so a sleeping vehicle that was touched goes
    // through that update in this same step.
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        if (touched[i]) *bodies[i].awake = true;
    }
    for (VehicleWorldBody& b : bodies) {
        if (!b.drivenElsewhere && *b.awake) *b.awake = updateVehicleActivation(*b.body, dt);
    }
}

}  // namespace

void stepVehicleBodies(std::vector<VehicleWorldBody>& bodies, VehiclePairCache& cache, const WheelRay& worldRay,
                       int steps) {
    for (int s = 0; s < steps; ++s) stepOnce(bodies, cache, worldRay);
}

bool stepVehicleWorld(VehicleRigidBody& body, DrivetrainState& drivetrain, bool& awake, const VehicleRecord& record,
                      const BodyInputs& inputs, const WheelRay& worldRay, int steps, VehicleFloor* floor,
                      std::vector<WheelState>* wheelStatesOut) {
    std::vector<VehicleWorldBody> bodies(1);
    VehicleWorldBody& b = bodies[0];
    b.body = &body;
    b.drivetrain = &drivetrain;
    b.awake = &awake;
    b.record = &record;
    b.inputs = inputs;
    b.floor = floor;
    b.wheelStates = wheelStatesOut;
    // A cache local to the call is enough: one vehicle forms no pairs.
    VehiclePairCache cache;
    stepVehicleBodies(bodies, cache, worldRay, steps);
    return awake;
}

void applyPairContactRule(ManifoldPoint& point, const VehicleWorldBody& a, const VehicleWorldBody& b) {
    if (a.floor == nullptr || b.floor == nullptr || !a.floor->collision.spheresOn || !b.floor->collision.spheresOn) return;
    // Both vehicles must pass; if either has one wheel or none on the ground, the point is left
    // unchanged.
    if (!standsOnWheels(a) || !standsOnWheels(b)) return;
    if (a.reducedContactSpin) {
        point.flags |= kPointReducedSpinA;
        // The friction and restitution change depends on the other vehicle's record, not on the
        // one with reduced spin. Both branches write the same values, so their order does not
        // matter.
        if (b.record != nullptr && b.record->bumpCollision) {
            point.combinedFriction = 0.2f;
            point.combinedRestitution = 1.1f;
        }
    }
    if (b.reducedContactSpin) {
        point.flags |= kPointReducedSpinB;
        if (a.record != nullptr && a.record->bumpCollision) {
            point.combinedFriction = 0.2f;
            point.combinedRestitution = 1.1f;
        }
    }
}

std::array<VehicleVec3, 4> vehicleShapeBoxes(const VehicleRecord& record, const float* centre, const float* halfSize) {
    VehicleVec3 mn{}, mx{};
    vehicleShapeBox(centre, halfSize, record.centreOfMass, mn, mx);
    // The same corner pair is returned twice, as min, max, min, max.
    return {mn, mx, mn, mx};
}

bool vehicleHasDynamicBody(const VehicleRecord& record, bool forced, bool disabled) {
    // `disabled` wins over `forced` and over both state fields.
    if (disabled) return false;
    return forced || record.state == 10 || record.state == 4 || record.requestedState == 4 ||
           record.requestedState == 10;
}

float vehicleMassScale(bool playerVehicle) { return playerVehicle ? 2.0f : 1.0f; }

}  // namespace vorel::runtime
