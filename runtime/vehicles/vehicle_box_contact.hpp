#pragma once

// Vehicles meet each other and the level's solid scenery as oriented boxes: the rigid
// transform and box shape with its fixed margin, the level's vehicle boxes, and a
// separating-axis box-box test that gives up to four contact points.

#include "assets/model.hpp"
#include "runtime/vehicles/vehicle_body.hpp"

#include <array>
#include <vector>

namespace vorel::runtime {

inline constexpr float kBoxMargin = 0.04f;

struct BulletTransform {
    std::array<std::array<float, 3>, 3> basis{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};  // row-major
    VehicleVec3 origin{};
};

struct BulletBox {
    BulletTransform transform;
    VehicleVec3 innerHalfExtents{};
    float margin = kBoxMargin;
};

// One contact point of a box pair, seen from the second box.
struct BoxBoxContact {
    VehicleVec3 normalOnB{};  // from the second box towards the first
    VehicleVec3 pointOnB{};
    float distance = 0;  // negative while the boxes overlap
};

VehicleVec3 bulletApply(const BulletTransform& t, const VehicleVec3& v);
VehicleVec3 bulletInverseApply(const BulletTransform& t, const VehicleVec3& v);
BulletTransform bulletBodyTransform(const VehicleRigidBody& body);
BulletTransform bulletTransformFromMatrix(const float* m);
BulletBox bulletBox(const BulletTransform& t, const VehicleVec3& halfExtents);
VehicleVec3 bulletBoxHalfExtents(const BulletBox& box);
void bulletBoxAabb(const BulletBox& box, const BulletTransform& t, VehicleVec3& min, VehicleVec3& max);
float bulletBoxBreakingThreshold(const BulletBox& box);
// The model's boxes named "collision_vehicle..." (in any letter case), in model order.
std::vector<BulletBox> levelVehicleBoxes(const assets::Model& model);
// At most four contacts; empty when the boxes are apart.
std::vector<BoxBoxContact> boxBoxContacts(const BulletTransform& transformA, const VehicleVec3& halfExtentsA,
                                          const BulletTransform& transformB, const VehicleVec3& halfExtentsB);

}  // namespace vorel::runtime
