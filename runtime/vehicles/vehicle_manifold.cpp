/*
 * Keeps contact points alive from step to step while a vehicle's box touches level boxes or
 * another vehicle. Each pass compares world bounds first, finds or creates the manifold on
 * overlap, refreshes its old points and feeds the current box contacts through addManifoldContact,
 * which merges them with the remembered ones. Points are stored in the frames of both bodies, so
 * adding and refreshing must use the same two bodies in the same order. Once the bounds separate,
 * the manifold is dropped.
 */
#include "runtime/vehicles/vehicle_manifold.hpp"

#include <algorithm>

namespace vorel::runtime {

namespace {

float lengthSquared(const VehicleVec3& v) { return dot(v, v); }

bool boxesApart(const VehicleVec3& aMin, const VehicleVec3& aMax, const VehicleVec3& bMin, const VehicleVec3& bMax) {
    // Only a strict gap separates, so bounds that just touch count as overlapping.
    return aMin[0] > bMax[0] || bMin[0] > aMax[0] || aMin[2] > bMax[2] || bMin[2] > aMax[2] || aMin[1] > bMax[1] ||
           bMin[1] > aMax[1];
}

BulletTransform boxPlacement(const BulletTransform& body, const VehicleVec3& centre) {
    BulletTransform t = body;
    // The box shares the body's rotation; only its origin moves, to the body-local centre.
    t.origin = bulletApply(body, centre);
    return t;
}

}  // namespace

void addManifoldContact(ContactManifold& m, const BulletTransform& trA, const BulletTransform& trB,
                        const BoxBoxContact& c, float friction, float restitution) {
    // Written as a negation so that a NaN distance is rejected too.
    if (!(c.distance <= m.breakingThreshold)) return;
    const VehicleVec3 pointB = c.pointOnB;
    // A negative distance puts A's point on the far side of B's: -0.1 with an upward normal lies
    // 0.1 below it.
    const VehicleVec3 pointA = add(pointB, scale(c.normalOnB, c.distance));
    ManifoldPoint point;
    point.localPointA = bulletInverseApply(trA, pointA);
    point.localPointB = bulletInverseApply(trB, pointB);
    point.positionWorldOnA = pointA;
    point.positionWorldOnB = pointB;
    point.normalWorldOnB = c.normalOnB;
    point.distance = c.distance;
    point.combinedFriction = std::clamp(friction, -10.0f, 10.0f);
    point.combinedRestitution = restitution;

    const float limit = m.breakingThreshold * m.breakingThreshold;
    // A contact nearer than the threshold to an old point counts as that point. Comparing in A's
    // frame keeps the motion of the bodies out of the test.
    int match = -1;
    float nearest = limit;
    for (std::size_t i = 0; i < m.points.size(); ++i) {
        const float d = lengthSquared(sub(m.points[i].localPointA, point.localPointA));
        if (d < nearest) {
            nearest = d;
            match = static_cast<int>(i);
        }
    }
    if (match >= 0) {
        // Only the age carries over; the remaining fields, the applied impulse and the flags
        // included, start afresh.
        point.lifetime = m.points[static_cast<std::size_t>(match)].lifetime;
        m.points[static_cast<std::size_t>(match)] = point;
        return;
    }
    if (m.points.size() < 4) {
        m.points.push_back(point);
        return;
    }
    // Stays -1 when no stored point is deeper than the new one, and then any slot may be replaced.
    int deepest = -1;
    float depth = point.distance;
    for (std::size_t i = 0; i < 4; ++i) {
        if (m.points[i].distance < depth) {
            depth = m.points[i].distance;
            deepest = static_cast<int>(i);
        }
    }
    const VehicleVec3& n = point.localPointA;
    const VehicleVec3 p[4] = {m.points[0].localPointA, m.points[1].localPointA, m.points[2].localPointA,
                              m.points[3].localPointA};
    // Entry i measures the patch spanned when the new point takes slot i, from the cross product
    // of two lines between the points that would remain. Squared lengths are enough because only
    // their order matters.
    float area[4] = {
        lengthSquared(cross(sub(n, p[1]), sub(p[3], p[2]))),
        lengthSquared(cross(sub(n, p[0]), sub(p[3], p[2]))),
        lengthSquared(cross(sub(n, p[0]), sub(p[3], p[1]))),
        lengthSquared(cross(sub(n, p[0]), sub(p[2], p[1]))),
    };
    if (deepest >= 0) area[deepest] = 0;
    // The largest area wins, the lowest slot on a tie; with every area 0 the lowest slot that
    // is not the deepest point, so that the deepest point is never thrown away.
    int slot = -1;
    float best = -1;
    for (int i = 0; i < 4; ++i) {
        if (i == deepest && area[i] == 0) continue;
        if (area[i] > best) {
            best = area[i];
            slot = i;
        }
    }
    m.points[static_cast<std::size_t>(slot)] = point;
}

void refreshManifold(ContactManifold& m, const BulletTransform& trA, const BulletTransform& trB,
                     const ManifoldFilter* filter) {
    // All points are measured and aged before any is removed, so the filter below sees current
    // positions.
    for (std::size_t i = m.points.size(); i-- > 0;) {
        ManifoldPoint& p = m.points[i];
        p.positionWorldOnA = bulletApply(trA, p.localPointA);
        p.positionWorldOnB = bulletApply(trB, p.localPointB);
        p.distance = dot(sub(p.positionWorldOnA, p.positionWorldOnB), p.normalWorldOnB);
        ++p.lifetime;
    }
    const float limit = m.breakingThreshold * m.breakingThreshold;
    // Runs downwards because removal moves the last point into the gap; that point has already
    // been checked, so none is skipped.
    for (std::size_t i = m.points.size(); i-- > 0;) {
        ManifoldPoint& p = m.points[i];
        bool remove = !(p.distance <= m.breakingThreshold);
        if (!remove) {
            // Checks sideways drift by moving A's point along the normal onto B's plane. With a
            // threshold of 0.02, a slide of 0.03 drops the point even at distance 0.
            const VehicleVec3 projected = sub(p.positionWorldOnA, scale(p.normalWorldOnB, p.distance));
            remove = lengthSquared(sub(p.positionWorldOnB, projected)) > limit;
        }
        // Testing *filter matters because calling an empty std::function throws.
        if (!remove && filter != nullptr && *filter) remove = (*filter)(p);
        if (remove) removeManifoldPoint(m, i);
    }
}

void removeManifoldPoint(ContactManifold& m, std::size_t index) {
    // The order of the points is not kept, and index must be below the size.
    if (index + 1 != m.points.size()) m.points[index] = m.points.back();
    m.points.pop_back();
}

VehicleBoxContacts vehicleBoxContacts(const VehicleVec3& min, const VehicleVec3& max,
                                      const std::vector<BulletBox>* levelBoxes) {
    VehicleBoxContacts c;
    // Held by pointer: the vector has to outlive the result.
    c.levelBoxes = levelBoxes;
    c.centre = scale(add(min, max), 0.5f);
    c.box = bulletBox(BulletTransform{}, scale(sub(max, min), 0.5f));
    return c;
}

void collideVehicleWithBoxes(const VehicleRigidBody& body, VehicleBoxContacts& contacts, const ManifoldFilter* filter) {
    if (contacts.levelBoxes == nullptr) return;
    const BulletTransform trBody = bulletBodyTransform(body);
    const BulletTransform trBox = boxPlacement(trBody, contacts.centre);
    VehicleVec3 vMin{}, vMax{};
    bulletBoxAabb(contacts.box, trBox, vMin, vMax);
    const VehicleVec3 vHalf = bulletBoxHalfExtents(contacts.box);
    const std::vector<BulletBox>& boxes = *contacts.levelBoxes;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const BulletBox& level = boxes[i];
        VehicleVec3 bMin{}, bMax{};
        bulletBoxAabb(level, level.transform, bMin, bMax);
        const bool apart = boxesApart(vMin, vMax, bMin, bMax);
        // Manifolds are matched by the level box's index, so reordering the level boxes would tie
        // old points to the wrong box.
        auto found = std::find_if(contacts.manifolds.begin(), contacts.manifolds.end(),
                                  [&](const ContactManifold& m) { return m.key == static_cast<std::int32_t>(i); });
        if (apart) {
            if (found == contacts.manifolds.end()) continue;
            // The manifold is dropped just below, so what this refresh still achieves is a last
            // filter call for the points that survive it.
            if (!found->points.empty()) refreshManifold(*found, trBody, level.transform, filter);
            // The last manifold fills the gap; the test avoids moving it onto itself.
            if (found + 1 != contacts.manifolds.end()) *found = std::move(contacts.manifolds.back());
            contacts.manifolds.pop_back();
            continue;
        }
        if (found == contacts.manifolds.end()) {
            ContactManifold m;
            m.key = static_cast<std::int32_t>(i);
            m.breakingThreshold = std::min(bulletBoxBreakingThreshold(level), bulletBoxBreakingThreshold(contacts.box));
            contacts.manifolds.push_back(std::move(m));
            // push_back may reallocate, so the iterator is taken anew.
            found = contacts.manifolds.end() - 1;
        } else if (!found->points.empty()) {
            refreshManifold(*found, trBody, level.transform, filter);
        }
        for (const BoxBoxContact& c : boxBoxContacts(trBox, vHalf, level.transform, bulletBoxHalfExtents(level))) {
            // Contacts are found with the box's placement but stored against the body's, the same
            // transform that the refreshes use.
            addManifoldContact(*found, trBody, level.transform, c, 0.25f, 0);
        }
        // A second refresh for older points, so lifetime counts refreshes rather than steps: a
        // lasting point gains 2 per pass, while a new one ends its first pass at 1.
        if (!found->points.empty()) refreshManifold(*found, trBody, level.transform, filter);
    }
}

// A snapshot that does not follow the body, so it has to be rebuilt after the body moves.
VehicleBoxPlacement vehicleBoxPlacement(const VehicleRigidBody& body, const VehicleBoxContacts& contacts) {
    VehicleBoxPlacement p;
    p.body = bulletBodyTransform(body);
    p.box = boxPlacement(p.body, contacts.centre);
    bulletBoxAabb(contacts.box, p.box, p.min, p.max);
    return p;
}

bool vehicleBoxesApart(const VehicleBoxPlacement& a, const VehicleBoxPlacement& b) {
    return boxesApart(a.min, a.max, b.min, b.max);
}

void collideVehiclePair(const VehicleBoxPlacement& d, const VehicleBoxContacts& contactsD, const VehicleBoxPlacement& f,
                        const VehicleBoxContacts& contactsF, std::optional<ContactManifold>& pair,
                        const ManifoldFilter* filter) {
    const BulletTransform& trD = d.body;
    const BulletTransform& trF = f.body;
    if (vehicleBoxesApart(d, f)) {
        if (pair && !pair->points.empty()) refreshManifold(*pair, trF, trD, filter);
        // The next overlap starts with an empty manifold and ages from 0.
        pair.reset();
        return;
    }
    if (!pair) {
        ContactManifold m;
        m.key = -1;
        m.breakingThreshold = std::min(bulletBoxBreakingThreshold(contactsD.box), bulletBoxBreakingThreshold(contactsF.box));
        pair = std::move(m);
    } else if (!pair->points.empty()) {
        refreshManifold(*pair, trF, trD, filter);
        // With the refresh at the end, a lasting point gains 3 in lifetime per pass here, and the
        // filter can be called for it each time.
        if (!pair->points.empty()) refreshManifold(*pair, trF, trD, filter);
    }
    for (const BoxBoxContact& c : boxBoxContacts(f.box, bulletBoxHalfExtents(contactsF.box), d.box,
                                                 bulletBoxHalfExtents(contactsD.box))) {
        // F's transform comes first here and in each refresh; swapping them would read the stored
        // local points in the wrong frames.
        addManifoldContact(*pair, trF, trD, c, 0.25f, 0);
    }
    if (!pair->points.empty()) refreshManifold(*pair, trF, trD, filter);
}

void collideVehiclePair(const VehicleRigidBody& bodyD, const VehicleBoxContacts& contactsD,
                        const VehicleRigidBody& bodyF, const VehicleBoxContacts& contactsF,
                        std::optional<ContactManifold>& pair, const ManifoldFilter* filter) {
    // Builds both placements for this one pair; for several pairs in a step, the other overload
    // can reuse them.
    collideVehiclePair(vehicleBoxPlacement(bodyD, contactsD), contactsD, vehicleBoxPlacement(bodyF, contactsF),
                       contactsF, pair, filter);
}

}  // namespace vorel::runtime
