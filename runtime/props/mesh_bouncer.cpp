/*
 * Collects what a prop's class level places inside it and animates the spinning, bobbing parts.
 * propChildren marks those parts and reads their per-minute rates; a MeshBouncer built from them
 * converts the rates to seconds, update advances its clock, and matrix computes the pose from the
 * clock and the unchanged base. nestedProps separately lists the drawable props.
 */
#include "runtime/props/mesh_bouncer.hpp"

#include "assets/drawables.hpp"
#include "assets/object_placements.hpp"
#include "assets/path_name_hash.hpp"
#include "runtime/props/prop_params.hpp"

#include <cmath>

namespace vorel::runtime {

namespace {

const char kMeshBouncerClass[] = "dummymeshbouncer";
const char kWheelClass[] = "vehicles/wheel";

}  // namespace

std::vector<PropChild> propChildren(const assets::Level& classLevel, const assets::ClassLookup& classLookup) {
    std::vector<PropChild> out;
    for (const assets::Placement& placement : assets::objectPlacements(classLevel, classLookup)) {
        PropChild child;
        child.placement = placement;
        child.meshBouncer = placement.className == kMeshBouncerClass;
        if (child.meshBouncer) {
            const assets::LevelObject& object = classLevel.objects.at(placement.objectIndex);
            // When the class has no level, the child is still marked as a bouncer but its rates
            // stay 0, so it stands still.
            if (const assets::Level* own = classLookup(object.className)) {
                const auto read = [&](const char* name) { return propFloat(propParam(object, *own, name)).value_or(0.0f); };
                child.bouncer = {read("RevsPerMin"), read("BouncePerMin"), read("BounceAmount")};
            }
        }
        out.push_back(std::move(child));
    }
    return out;
}

MeshBouncer::MeshBouncer(const std::array<float, 16>& start, const MeshBouncerParams& params)
    : base(start),
      spinRate(params.revsPerMin * 0.10471976f),
      bobRate(params.bouncePerMin * 0.016666668f),
      bobAmount(params.bounceAmount) {}

void MeshBouncer::update(float dt) {
    clock += dt;
    // Subtracting keeps the overshoot: 59.99 plus 0.02 becomes 0.01, not 0. It happens once per
    // call, so a single step should stay under 60 seconds.
    if (clock >= 60) clock -= 60;
}

std::array<float, 16> MeshBouncer::matrix() const {
    std::array<float, 16> m = base;
    const float theta = spinRate * clock;
    const float c = std::cos(theta), s = std::sin(theta);
    // Mixes the x and z axes and leaves the y axis alone. Both lines read base because m[k] is
    // already overwritten when the second needs the old value.
    for (int k = 0; k < 3; ++k) {
        m[k] = c * base[k] - s * base[8 + k];
        m[8 + k] = s * base[k] + c * base[8 + k];
    }
    // Swings to either side of the base height: at 60 bounces per minute and amount 0.5, a clock
    // of 0.25 gives sin(pi/2), so the part is 0.5 up.
    m[13] = base[13] + std::sin(clock * bobRate * 6.2831855f) * bobAmount;
    return m;
}

std::vector<assets::Placement> nestedProps(assets::VaskArchive& archive, const assets::Level& classLevel,
                                           const assets::ClassLookup& classLookup) {
    if (classLevel.objects.empty()) return {};
    const std::uint32_t startup = assets::nameHash("startup");
    for (const assets::LevelScript& script : classLevel.scripts) {
        if (script.nameHash == startup) return {};
    }
    std::vector<assets::Placement> out;
    for (assets::Placement& placement : assets::drawableObjects(archive, classLevel, classLookup).props) {
        if (placement.className != kWheelClass) out.push_back(std::move(placement));
    }
    return out;
}

}  // namespace vorel::runtime
