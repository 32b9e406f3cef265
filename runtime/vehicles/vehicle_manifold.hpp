#pragma once

// Persistent contact manifolds: up to four points per pair of bodies, remembered in both
// bodies' frames so that they can be measured again after the bodies move, aged at every
// refresh and dropped when the bodies drift apart; and the passes that keep a vehicle's
// manifolds with the level boxes and with another vehicle up to date.

#include "runtime/vehicles/vehicle_box_contact.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vorel::runtime {

// Point flags: the manifold's A (1) or B (2) turns with a tenth of its normal response.
inline constexpr std::uint16_t kPointReducedSpinA = 1;
inline constexpr std::uint16_t kPointReducedSpinB = 2;

struct ManifoldPoint {
    VehicleVec3 localPointA{};
    VehicleVec3 localPointB{};
    VehicleVec3 positionWorldOnB{};
    VehicleVec3 positionWorldOnA{};
    VehicleVec3 normalWorldOnB{};  // from B towards A
    float distance = 0;
    float combinedFriction = 0;
    float combinedRestitution = 0;
    float appliedImpulse = 0;
    std::int32_t lifetime = 0;
    std::uint16_t flags = 0;
};

struct ContactManifold {
    std::int32_t key = -1;  // the level box's index, or -1 between two vehicles
    std::vector<ManifoldPoint> points;
    float breakingThreshold = 0;
    float processingThreshold = 1e18f;
};

struct VehicleBoxContacts {
    const std::vector<BulletBox>* levelBoxes = nullptr;
    VehicleVec3 centre{};  // body-local
    BulletBox box;
    std::vector<ContactManifold> manifolds;
};

// Called for every point that survives a refresh; true removes the point.
using ManifoldFilter = std::function<bool(ManifoldPoint&)>;

void addManifoldContact(ContactManifold& manifold, const BulletTransform& transformA,
                        const BulletTransform& transformB, const BoxBoxContact& contact, float friction,
                        float restitution);
void refreshManifold(ContactManifold& manifold, const BulletTransform& transformA, const BulletTransform& transformB,
                     const ManifoldFilter* filter);
void removeManifoldPoint(ContactManifold& manifold, std::size_t index);
VehicleBoxContacts vehicleBoxContacts(const VehicleVec3& min, const VehicleVec3& max,
                                      const std::vector<BulletBox>* levelBoxes);
void collideVehicleWithBoxes(const VehicleRigidBody& body, VehicleBoxContacts& contacts, const ManifoldFilter* filter);
// Where a vehicle's box stands for one step: the body and box placements and the box's
// world bounding box.
struct VehicleBoxPlacement {
    BulletTransform body;
    BulletTransform box;
    VehicleVec3 min{};
    VehicleVec3 max{};
};

VehicleBoxPlacement vehicleBoxPlacement(const VehicleRigidBody& body, const VehicleBoxContacts& contacts);
bool vehicleBoxesApart(const VehicleBoxPlacement& a, const VehicleBoxPlacement& b);

// F is the manifold's A and D its B.
void collideVehiclePair(const VehicleBoxPlacement& placedD, const VehicleBoxContacts& contactsD,
                        const VehicleBoxPlacement& placedF, const VehicleBoxContacts& contactsF,
                        std::optional<ContactManifold>& pair, const ManifoldFilter* filter);
void collideVehiclePair(const VehicleRigidBody& bodyD, const VehicleBoxContacts& contactsD,
                        const VehicleRigidBody& bodyF, const VehicleBoxContacts& contactsF,
                        std::optional<ContactManifold>& pair, const ManifoldFilter* filter);

}  // namespace vorel::runtime
