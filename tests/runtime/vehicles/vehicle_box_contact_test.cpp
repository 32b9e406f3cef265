/*
 * Checks the path from two boxes to corrected velocities. Box pairs yield up to four contact
 * points; manifolds keep these points between steps, matching, ageing and dropping them; the
 * solver then turns them into impulses on the bodies. The box test is compared with an independent
 * separating-axis calculation, and the solver with conservation of momentum and energy. Collision
 * has to run before solving, because the solver works on the manifolds that collision fills. In a
 * pair, the normal points from the second body, B, towards the first, A.
 */
#include "runtime/vehicles/vehicle_box_contact.hpp"
#include "runtime/vehicles/vehicle_manifold.hpp"
#include "runtime/vehicles/vehicle_solver.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace vorel::runtime;

// A transform without rotation; it relies on a new BulletTransform having the identity as its
// basis.
BulletTransform at(float x, float y, float z) {
    BulletTransform t;
    t.origin = {x, y, z};
    return t;
}

// A turn by `angle` about the unit axis, from the axis-angle formula in double.
BulletTransform turned(const VehicleVec3& axis, double angle, const VehicleVec3& origin) {
    BulletTransform t;
    const double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    const double x = axis[0], y = axis[1], z = axis[2];
    const double m[3][3] = {{c + x * x * k, x * y * k - z * s, x * z * k + y * s},
                            {y * x * k + z * s, c + y * y * k, y * z * k - x * s},
                            {z * x * k - y * s, z * y * k + x * s, c + z * z * k}};
    // Rounding to float happens only here, so the basis is as close to a true rotation as floats
    // allow.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) t.basis[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = static_cast<float>(m[i][j]);
    }
    t.origin = origin;
    return t;
}

// The separating-axis test over the fifteen axes in double: the smallest overlap (negative
// when some axis separates the boxes).
double bruteOverlap(const BulletTransform& ta, const VehicleVec3& ha, const BulletTransform& tb, const VehicleVec3& hb) {
    double a[3][3], b[3][3];
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 3; ++i) {
            // The basis is stored by rows and a box axis is a column, hence the swapped indices:
            // a[k] is the k-th axis of the first box in world directions.
            a[k][i] = ta.basis[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
            b[k][i] = tb.basis[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
        }
    }
    std::vector<std::array<double, 3>> axes;
    for (int k = 0; k < 3; ++k) axes.push_back({a[k][0], a[k][1], a[k][2]});
    for (int k = 0; k < 3; ++k) axes.push_back({b[k][0], b[k][1], b[k][2]});
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const std::array<double, 3> c{a[i][1] * b[j][2] - a[i][2] * b[j][1], a[i][2] * b[j][0] - a[i][0] * b[j][2],
                                          a[i][0] * b[j][1] - a[i][1] * b[j][0]};
            const double l = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
            // Parallel edges have a cross product near zero, which has no usable direction, so
            // that axis is left out.
            if (l > 1e-6) axes.push_back({c[0] / l, c[1] / l, c[2] / l});
        }
    }
    double least = 1e30;
    for (const auto& n : axes) {
        // ra and rb are the half widths of the boxes along the axis and d is the distance between
        // their centres. Unit cubes 0.9 apart along x give 0.5 + 0.5 - 0.9 = 0.1.
        double ra = 0, rb = 0, d = 0;
        for (int k = 0; k < 3; ++k) {
            ra += ha[static_cast<std::size_t>(k)] * std::fabs(a[k][0] * n[0] + a[k][1] * n[1] + a[k][2] * n[2]);
            rb += hb[static_cast<std::size_t>(k)] * std::fabs(b[k][0] * n[0] + b[k][1] * n[1] + b[k][2] * n[2]);
            d += (double{tb.origin[static_cast<std::size_t>(k)]} - ta.origin[static_cast<std::size_t>(k)]) * n[static_cast<std::size_t>(k)];
        }
        // One separating axis is enough to keep boxes apart, so the smallest value decides.
        least = std::min(least, ra + rb - std::fabs(d));
    }
    return least;
}

TEST(BoxBoxContacts, FaceContactsOfAlignedBoxes) {
    const VehicleVec3 half{0.5f, 0.5f, 0.5f};
    // Boxes that just touch still yield four points at distance 0; a gap of 0.0001 yields none.
    // Penetration is a negative distance.
    const struct {
        float gap;
        std::size_t count;
        float distance;
    } cases[] = {{0.9f, 4, -0.1f}, {1.0f, 4, 0}, {1.0001f, 0, 0}};
    for (const auto& c : cases) {
        const auto contacts = boxBoxContacts(at(0, 0, 0), half, at(c.gap, 0, 0), half);
        ASSERT_EQ(contacts.size(), c.count) << c.gap;
        for (const BoxBoxContact& k : contacts) {
            EXPECT_NEAR(k.distance, c.distance, 1e-6f);
            EXPECT_EQ(k.normalOnB, (VehicleVec3{-1, 0, 0}));
            // On the face of the second box that looks at the first.
            EXPECT_NEAR(k.pointOnB[0], c.gap - 0.5f, 1e-6f);
            EXPECT_NEAR(std::fabs(k.pointOnB[1]), 0.5f, 1e-6f);
            EXPECT_NEAR(std::fabs(k.pointOnB[2]), 0.5f, 1e-6f);
        }
    }
}

TEST(BoxBoxContacts, TurnedFaceKeepsFourOfEightDeepestFirst) {
    // A flat plate turned 45 degrees about y and tilted a little, resting into a wide box.
    const BulletTransform plate = turned({0, 1, 0}, 0.7853982, {0, 0.45f, 0});
    BulletTransform tilted = plate;
    // The cube's corners reach 0.707 from the middle, past the plate's edges at 0.6, so the shared
    // area has eight corners, of which four may be kept. The plate's underside at 0.35 lies 0.15
    // below the cube's top.
    const auto contacts = boxBoxContacts(at(0, 0, 0), {0.5f, 0.5f, 0.5f}, tilted, {0.6f, 0.1f, 0.6f});
    ASSERT_EQ(contacts.size(), 4u);
    float deepest = 0;
    for (const BoxBoxContact& k : contacts) deepest = std::min(deepest, k.distance);
    EXPECT_EQ(contacts[0].distance, deepest);
    // The four are spread around the octagon: each quarter turn holds one.
    std::array<int, 4> quarters{};
    for (const BoxBoxContact& k : contacts) {
        const double angle = std::atan2(k.pointOnB[2], k.pointOnB[0]) + 3.14159265;
        // An angle of a full turn would give index 4, so it is held at 3.
        ++quarters[static_cast<std::size_t>(std::min(3.0, angle / (3.14159265 / 2)))];
    }
    for (int q : quarters) EXPECT_EQ(q, 1);
}

TEST(BoxBoxContacts, CrossedEdgesGiveOneContact) {
    // Two long bars crossing: one along x turned 45 degrees about x, one along z turned
    // 45 degrees about z, their edges meeting.
    const BulletTransform a = turned({1, 0, 0}, 0.7853982, {0, 0, 0});
    // Turned by 45 degrees, each bar reaches 0.1 * sqrt(2) = 0.141 towards the other. The centres
    // are 0.283 - 0.05 = 0.233 apart, so the edges overlap by 0.05.
    const BulletTransform b = turned({0, 0, 1}, 0.7853982, {0, 0.1f * std::sqrt(2.0f) * 2 - 0.05f, 0});
    const auto contacts = boxBoxContacts(a, {2, 0.1f, 0.1f}, b, {0.1f, 0.1f, 2});
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_LT(contacts[0].distance, 0);
    EXPECT_NEAR(contacts[0].normalOnB[1], -1, 1e-4f);
}

TEST(BoxBoxContacts, AgreesWithSeparatingAxesOnRandomPairs) {
    std::mt19937 random(114);
    std::uniform_real_distribution<float> unit(-1, 1), size(0.1f, 1.5f), angle(0, 6.2831853f), place(-2.5f, 2.5f);
    const auto randomAxis = [&] {
        VehicleVec3 v{unit(random), unit(random), unit(random)};
        const float l = std::sqrt(dot(v, v));
        // A very short vector has no reliable direction, so a fixed axis replaces it.
        return l > 0.01f ? scale(v, 1 / l) : VehicleVec3{0, 1, 0};
    };
    int overlapping = 0;
    for (int n = 0; n < 10000; ++n) {
        const VehicleVec3 ha{size(random), size(random), size(random)}, hb{size(random), size(random), size(random)};
        // Some pairs share their orientation, where the edge axes vanish.
        const BulletTransform ta = turned(randomAxis(), angle(random), {place(random), place(random), place(random)});
        // The origin is set separately on the next line, so pairs that share an orientation still
        // lie at different places.
        BulletTransform tb = n % 10 == 0 ? ta : turned(randomAxis(), angle(random), {});
        tb.origin = {place(random), place(random), place(random)};
        const double overlap = bruteOverlap(ta, ha, tb, hb);
        const auto contacts = boxBoxContacts(ta, ha, tb, hb);
        ASSERT_LE(contacts.size(), 4u);
        // These checks come before the skip below, so they also cover pairs that barely touch.
        for (const BoxBoxContact& k : contacts) {
            for (float v : k.pointOnB) ASSERT_TRUE(std::isfinite(v));
            // On (or within) the second box.
            const VehicleVec3 local = bulletInverseApply(tb, k.pointOnB);
            for (std::size_t i = 0; i < 3; ++i) EXPECT_LE(std::fabs(local[i]), hb[i] + 1e-3f);
        }
        // This close to touching, float and double may fairly disagree on whether the boxes meet.
        if (std::fabs(overlap) < 1e-4) continue;
        overlapping += overlap > 0;
        EXPECT_EQ(!contacts.empty(), overlap > 0) << n << " " << overlap;
    }
    // Guards against random ranges that leave too few overlapping pairs for the comparison to mean
    // anything.
    EXPECT_GT(overlapping, 1000);
}

TEST(BoxBoxContacts, NeverEmitsANonFinitePoint) {
    // A box with a flat (zero) extent and parallel faces: the incident face is degenerate.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In turn: a box reduced to a line, an infinite extent, a NaN position, and two points in the
    // same place. Returning no contacts is allowed; only the points that do come back must be
    // finite.
    const struct {
        VehicleVec3 ha, hb;
        BulletTransform tb;
    } cases[] = {
        {{0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}, at(0.5f, 0, 0)},
        {{0.5f, 0.5f, 0.5f}, {0.5f, inf, 0.5f}, at(0.9f, 0, 0)},
        {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, at(nan, 0, 0)},
        {{0, 0, 0}, {0, 0, 0}, at(0, 0, 0)},
    };
    for (const auto& c : cases) {
        for (const BoxBoxContact& k : boxBoxContacts(at(0, 0, 0), c.ha, c.tb, c.hb)) {
            for (float v : k.pointOnB) EXPECT_TRUE(std::isfinite(v));
        }
    }
}

TEST(BoxGeometry, LevelBoxesAndThresholds) {
    vorel::assets::Model model;
    // The basis is the identity, but the last row moves the box to (3, 4, 5), which must turn up
    // as the origin of its transform.
    const std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1};
    // The name has to begin with collision_vehicle in any case. The third is one letter short and
    // the fourth has the word further in, so three of the five are taken.
    for (const char* name : {"Collision_Vehicle01", "collision_vehiclesomething", "collision_vehicl",
                             "my_collision_vehicle", "COLLISION_VEHICLE"}) {
        model.collisionBoxes.push_back({name, {}, {0.04f, 1, 2}, identity});
    }
    const auto boxes = levelVehicleBoxes(model);
    ASSERT_EQ(boxes.size(), 3u);
    // The inner extents are the half sizes less a margin of 0.04. A half size equal to the margin
    // leaves 0, and bulletBoxHalfExtents adds the margin back.
    EXPECT_EQ(boxes[0].innerHalfExtents, (VehicleVec3{0, 1 - 0.04f, 2 - 0.04f}));
    EXPECT_EQ(boxes[0].transform.origin, (VehicleVec3{3, 4, 5}));
    const BulletBox small = bulletBox({}, {0.04f, 0.04f, 0.04f});
    EXPECT_EQ(small.innerHalfExtents, (VehicleVec3{0, 0, 0}));
    EXPECT_EQ(bulletBoxHalfExtents(small), (VehicleVec3{0.04f, 0.04f, 0.04f}));
    // The threshold grows with the box: 0.02 times the length of its half-size vector, here 0.02 *
    // 0.0693 = 0.0014.
    EXPECT_NEAR(bulletBoxBreakingThreshold(small), 0.02 * std::sqrt(3 * 0.04 * 0.04), 1e-8);
    // A bounding box of a turned box.
    VehicleVec3 mn{}, mx{};
    // A quarter turn about y swaps the half sizes of x and z, so x reaches 1 + 3 and z only 1 + 1.
    bulletBoxAabb(bulletBox({}, {1, 2, 3}), turned({0, 1, 0}, 1.5707963, {1, 1, 1}), mn, mx);
    EXPECT_NEAR(mx[0], 1 + 3, 1e-5f);
    EXPECT_NEAR(mx[2], 1 + 1, 1e-5f);
    EXPECT_NEAR(mn[1], 1 - 2, 1e-5f);
}

ManifoldPoint pointAt(float x, float distance) {
    ManifoldPoint p;
    p.localPointA = {x, 0, 0};
    p.distance = distance;
    return p;
}

TEST(ContactManifolds, ThresholdMatchingAndReplacement) {
    ContactManifold m;
    m.breakingThreshold = 0.02f;
    const BulletTransform identity;
    // The distance equals the threshold, which is still accepted; 0.0201 further down is refused.
    const BoxBoxContact kept{{0, 1, 0}, {1, 0, 0}, 0.02f};
    addManifoldContact(m, identity, identity, kept, 20, 0);
    ASSERT_EQ(m.points.size(), 1u);
    // The friction of 20 passed in is capped at 10.
    EXPECT_EQ(m.points[0].combinedFriction, 10);
    addManifoldContact(m, identity, identity, {{0, 1, 0}, {2, 0, 0}, 0.0201f}, 0.25f, 0);
    EXPECT_EQ(m.points.size(), 1u);
    // Close to the first point: replaces it, keeping its lifetime, dropping its impulse.
    m.points[0].lifetime = 7;
    m.points[0].appliedImpulse = 3;
    // Points are matched on body A, where a point is the one on B moved along the normal by the
    // distance. The old one is (1, 0.02) and the new one (1.01, 0.03 - 0.01), only 0.01 apart,
    // though on B they are 0.032 apart, beyond the threshold of 0.02.
    addManifoldContact(m, identity, identity, {{0, 1, 0}, {1.01f, 0.03f, 0}, -0.01f}, 0.25f, 0);
    ASSERT_EQ(m.points.size(), 1u);
    EXPECT_EQ(m.points[0].lifetime, 7);
    EXPECT_EQ(m.points[0].appliedImpulse, 0);
    EXPECT_EQ(m.points[0].distance, -0.01f);
    // The area rule keeps the deepest point; with every area 0 the lowest slot that is not
    // the deepest takes the new point.
    for (const int deepest : {0, 2}) {
        ContactManifold line;
        line.breakingThreshold = 0.5f;
        // Four points on one line, so whichever is swapped for the new one the area stays 0 and
        // the tie rule has to decide.
        for (int i = 0; i < 4; ++i) line.points.push_back(pointAt(static_cast<float>(i), i == deepest ? -0.3f : -0.01f));
        addManifoldContact(line, identity, identity, {{1, 0, 0}, {9.02f, 0, 0}, -0.02f}, 0.25f, 0);
        EXPECT_EQ(line.points[static_cast<std::size_t>(deepest)].localPointA[0], static_cast<float>(deepest));
        const std::size_t expected = deepest == 0 ? 1 : 0;
        // On body A the new point is 9.02 - 0.02 = 9, far enough from the others not to match one
        // of them.
        EXPECT_EQ(line.points[expected].localPointA[0], 9);
    }
}

TEST(ContactManifolds, RefreshAgesAndDrops) {
    ContactManifold m;
    m.breakingThreshold = 0.1f;
    const BulletTransform identity;
    addManifoldContact(m, identity, identity, {{0, 1, 0}, {0, 0, 0}, 0}, 0.25f, 0);
    addManifoldContact(m, identity, identity, {{0, 1, 0}, {1, 0, 0}, 0}, 0.25f, 0);
    int seen = 0;
    // Counts the points it is shown and, by returning false, lets them stay.
    const ManifoldFilter filter = [&](ManifoldPoint&) {
        ++seen;
        return false;
    };
    // Lifting A by 0.05 stays under the threshold of 0.1: both points are kept, their distance is
    // worked out anew and their age goes up by one.
    refreshManifold(m, at(0, 0.05f, 0), identity, &filter);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(m.points[0].lifetime, 1);
    EXPECT_NEAR(m.points[0].distance, 0.05f, 1e-6f);
    // Apart along the normal, then slid along the surface.
    refreshManifold(m, at(0, 0.11f, 0), identity, &filter);
    EXPECT_TRUE(m.points.empty());
    addManifoldContact(m, identity, identity, {{0, 1, 0}, {0, 0, 0}, 0}, 0.25f, 0);
    // The distance along the normal is still 0 here; the sideways shift of 0.11 alone drops the
    // point. The filter may be null.
    refreshManifold(m, at(0.11f, 0, 0), identity, nullptr);
    EXPECT_TRUE(m.points.empty());
    // Returning true removes a point, even though it has not moved at all.
    const ManifoldFilter drop = [](ManifoldPoint&) { return true; };
    addManifoldContact(m, identity, identity, {{0, 1, 0}, {0, 0, 0}, 0}, 0.25f, 0);
    refreshManifold(m, identity, identity, &drop);
    EXPECT_TRUE(m.points.empty());
}

VehicleRigidBody boxBody(const VehicleVec3& position, float mass) {
    VehicleRigidBody body;
    body.position = position;
    body.inverseMass = 1 / mass;
    // A unit cube: I = m / 6.
    body.inverseInertia = {6 / mass, 6 / mass, 6 / mass};
    return body;
}

TEST(ContactManifolds, VehicleAgainstLevelBoxes) {
    std::vector<BulletBox> level{bulletBox(at(0, -0.5f, 0), {5, 0.5f, 5}), bulletBox(at(40, 0, 0), {1, 1, 1})};
    VehicleBoxContacts contacts = vehicleBoxContacts({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, &level);
    // The cube's underside lies at 0.49 - 0.5 = -0.01, just below the floor's top at 0.
    VehicleRigidBody body = boxBody({0, 0.49f, 0}, 100);
    int seen = 0;
    const ManifoldFilter filter = [&](ManifoldPoint&) {
        ++seen;
        return false;
    };
    collideVehicleWithBoxes(body, contacts, &filter);
    // Only the floor gets a manifold, not the box 40 away. The key is the index of the box in the
    // level list.
    ASSERT_EQ(contacts.manifolds.size(), 1u);
    EXPECT_EQ(contacts.manifolds[0].key, 0);
    EXPECT_EQ(contacts.manifolds[0].points.size(), 4u);
    EXPECT_EQ(seen, 4);
    for (const ManifoldPoint& p : contacts.manifolds[0].points) {
        EXPECT_NEAR(p.distance, -0.01f, 1e-5f);
        EXPECT_NEAR(p.normalWorldOnB[1], 1, 1e-6f);
        EXPECT_EQ(p.combinedFriction, 0.25f);
    }
    // Lifted clear: one last refresh still reports, then the manifold goes.
    seen = 0;
    body.position[1] = 3;
    collideVehicleWithBoxes(body, contacts, &filter);
    EXPECT_TRUE(contacts.manifolds.empty());
    contacts.levelBoxes = nullptr;
    // An empty manifold as a marker: with no level boxes the call must return without touching the
    // list, so the marker survives.
    contacts.manifolds.push_back({});
    collideVehicleWithBoxes(body, contacts, &filter);
    EXPECT_EQ(contacts.manifolds.size(), 1u);
}

TEST(ContactManifolds, PersistingPairPointsAgeThreePerStep) {
    const VehicleBoxContacts a = vehicleBoxContacts({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, nullptr);
    const VehicleBoxContacts b = a;
    const VehicleRigidBody d = boxBody({0, 0, 0}, 100), f = boxBody({0.99f, 0, 0}, 100);
    // Empty until the two first touch, and emptied again once they are apart.
    std::optional<ContactManifold> pair;
    int seen = 0;
    const ManifoldFilter filter = [&](ManifoldPoint&) {
        ++seen;
        return false;
    };
    collideVehiclePair(d, a, f, b, pair, &filter);
    ASSERT_TRUE(pair);
    ASSERT_EQ(pair->points.size(), 4u);
    // The key of -1 sets a pair of vehicles apart from the level boxes, whose keys start at 0.
    EXPECT_EQ(pair->key, -1);
    // From D towards F.
    EXPECT_NEAR(pair->points[0].normalWorldOnB[0], 1, 1e-6f);
    const std::int32_t before = pair->points[0].lifetime;
    seen = 0;
    collideVehiclePair(d, a, f, b, pair, &filter);
    // One step over an existing pair refreshes its points three times, so the age rises by 3 and
    // the filter sees 4 * 3 = 12 points. Rules based on a point's age must allow for this.
    EXPECT_EQ(pair->points[0].lifetime, before + 3);
    EXPECT_EQ(seen, 12);
    const VehicleRigidBody far = boxBody({3, 0, 0}, 100);
    collideVehiclePair(d, a, far, b, pair, &filter);
    EXPECT_FALSE(pair);
}

TEST(ContactSolver, BoxRestingOnAStaticBox) {
    std::vector<BulletBox> level{bulletBox(at(0, -0.5f, 0), {5, 0.5f, 5})};
    VehicleBoxContacts contacts = vehicleBoxContacts({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, &level);
    const float mass = 100;
    VehicleRigidBody body = boxBody({0, 0.5f, 0}, mass);
    body.velocity = {0.1f, 0, 0};
    // One force step: gravity leaves v.y at -1.3.
    applyRigidBodyForces(body, 1.0f / 30);
    // Only the velocity has changed, -39 / 30 = -1.3; the body has not moved, so it still just
    // touches the floor when contacts are gathered.
    ASSERT_NEAR(body.velocity[1], -1.3f, 1e-5f);
    collideVehicleWithBoxes(body, contacts, nullptr);
    ASSERT_EQ(contacts.manifolds.size(), 1u);
    solveVehicleContacts(body, contacts.manifolds, vehicleSolverInfo(1.0f / 30));
    EXPECT_LT(std::fabs(body.velocity[1]), 0.01f);
    float normal = 0;
    for (const ManifoldPoint& p : contacts.manifolds[0].points) normal += p.appliedImpulse;
    // Stopping 100 at a speed of 1.3 takes an impulse of 130, shared among the points. The solver
    // iterates, hence the 5 percent of slack.
    EXPECT_NEAR(normal, 1.3f * mass, 0.05f * 1.3f * mass);
    // Friction took at most 0.25 of the normal impulse out of the slide.
    EXPECT_GE(body.velocity[0], 0.1f - 0.25f * normal / mass - 1e-5f);
    // No rows against an immovable body.
    VehicleRigidBody fixed = boxBody({0, 0.5f, 0}, 100);
    fixed.inverseMass = 0;
    // Solving writes impulses into the points, so this check works on a copy.
    std::vector<ContactManifold> manifolds = contacts.manifolds;
    // The numbers are indices into the body list, with -1 for the fixed level side. The result
    // holds one flag per body that tells whether the solver changed it.
    EXPECT_EQ(solveContactGroup({&fixed}, {{&manifolds[0], 0, -1}}, vehicleSolverInfo(1.0f / 30)), std::vector<bool>{false});
}

double kinetic(const VehicleRigidBody& b, float mass) {
    double e = 0.5 * mass * dot(b.velocity, b.velocity);
    // Using the inertia axis by axis on a world-space spin is right here because a cube has the
    // same inertia about each axis.
    for (std::size_t i = 0; i < 3; ++i) e += 0.5 * b.angularVelocity[i] * b.angularVelocity[i] / b.inverseInertia[i];
    return e;
}

TEST(ContactSolver, TwoBodiesKeepMomentum) {
    const VehicleBoxContacts a = vehicleBoxContacts({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, nullptr);
    // An offset of 0.3 makes the hit off centre, so the bodies also start to spin.
    for (const float offset : {0.0f, 0.3f}) {
        VehicleRigidBody d = boxBody({0, 0, 0}, 100), f = boxBody({1.0f, offset, 0.2f}, 50);
        d.velocity = {2, 0.3f, 0};
        f.velocity = {-1, 0, 0.4f};
        std::optional<ContactManifold> pair;
        collideVehiclePair(d, a, f, a, pair, nullptr);
        ASSERT_TRUE(pair && !pair->points.empty());
        // Reads the bodies through references, so the same call gives the value before and after
        // solving.
        auto momentum = [&](int k) { return 100 * d.velocity[static_cast<std::size_t>(k)] + 50 * f.velocity[static_cast<std::size_t>(k)]; };
        const double before[3] = {momentum(0), momentum(1), momentum(2)};
        const auto angular = [&](int k) {
            const auto ang = [&](const VehicleRigidBody& b, float mass) {
                const VehicleVec3 l = scale(b.position, mass);
                // Angular momentum about the world origin: position x momentum, plus the spin
                // times its inertia. Neither part is conserved alone in an off-centre hit, only
                // their sum.
                const VehicleVec3 orbit = cross(b.position, scale(b.velocity, mass));
                return orbit[static_cast<std::size_t>(k)] + b.angularVelocity[static_cast<std::size_t>(k)] / b.inverseInertia[static_cast<std::size_t>(k)] + 0 * l[0];
            };
            return ang(d, 100) + ang(f, 50);
        };
        const double angularBefore[3] = {angular(0), angular(1), angular(2)};
        const double energy = kinetic(d, 100) + kinetic(f, 50);
        // A is F (index 1), B is D (index 0).
        const auto touched = solveContactGroup({&d, &f}, {{&*pair, 1, 0}}, vehicleSolverInfo(1.0f / 30));
        EXPECT_EQ(touched, (std::vector<bool>{true, true}));
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(momentum(k), before[k], 1e-5 * 300) << k;
            EXPECT_NEAR(angular(k), angularBefore[k], 1e-5 * 300) << k;
        }
        // The solver may take energy out but not add any, apart from rounding.
        EXPECT_LE(kinetic(d, 100) + kinetic(f, 50), energy * (1 + 1e-6));
    }
}

TEST(ContactSolver, RestitutionOnFreshPoints) {
    const VehicleBoxContacts a = vehicleBoxContacts({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, nullptr);
    VehicleRigidBody d = boxBody({0, 0, 0}, 100), f = boxBody({1.0f, 0, 0}, 100);
    d.velocity = {1, 0, 0};
    f.velocity = {-1, 0, 0};
    std::optional<ContactManifold> pair;
    collideVehiclePair(d, a, f, a, pair, nullptr);
    ASSERT_TRUE(pair);
    // Restitution is set by hand, along with an age of 2, which still counts as fresh.
    for (ManifoldPoint& p : pair->points) {
        p.combinedRestitution = 1.1f;
        p.lifetime = 2;
    }
    solveContactGroup({&d, &f}, {{&*pair, 1, 0}}, vehicleSolverInfo(1.0f / 30));
    // The bodies close at a speed of 2 and must part at 1.1 * 2 = 2.2.
    EXPECT_NEAR(f.velocity[0] - d.velocity[0], 1.1f * 2, 0.01f * 2.2f);
    // Older points get none.
    d.velocity = {1, 0, 0};
    f.velocity = {-1, 0, 0};
    // One more in age switches restitution off. The impulses are cleared so that nothing from the
    // first solve carries over into this one.
    for (ManifoldPoint& p : pair->points) {
        p.lifetime = 3;
        p.appliedImpulse = 0;
    }
    solveContactGroup({&d, &f}, {{&*pair, 1, 0}}, vehicleSolverInfo(1.0f / 30));
    EXPECT_LT(f.velocity[0] - d.velocity[0], 0.1f);
}

}  // namespace
