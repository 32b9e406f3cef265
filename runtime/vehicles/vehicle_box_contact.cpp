/*
 * Finds where two oriented boxes touch and builds the boxes and transforms for that test.
 * Transforms come from a vehicle body or from a model's column-major matrix, and boxes are stored
 * as an inner size plus a margin. boxBoxContacts takes full half extents, looks for the axis of
 * least overlap and stops at the first axis that separates the boxes. An edge pair then gives one
 * point, while a face has the other box's face clipped against it by clipQuad and thinned by
 * chooseFour when more than four points remain.
 */
#include "runtime/vehicles/vehicle_box_contact.hpp"

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vorel::runtime {

namespace {

using Vec = VehicleVec3;

// The basis is row-major, so box axis k in world space is read down a column.
Vec column(const BulletTransform& t, int k) {
    const auto j = static_cast<std::size_t>(k);
    return {t.basis[0][j], t.basis[1][j], t.basis[2][j]};
}

// Comparisons against tiny limits made on the bit pattern read as a signed integer: every
// negative value (and a negative zero) counts as not above the limit.
bool bitsAbove(float value, float limit) {
    // For values that are not negative, integer order equals float order. A NaN with a clear sign
    // bit counts as above every finite limit, unlike in a float comparison.
    return std::bit_cast<std::int32_t>(value) > std::bit_cast<std::int32_t>(limit);
}

constexpr float kEpsilon = 1.1920929e-7f;

struct Point2 {
    float x = 0, y = 0;
};

// Clips the quad to the rectangle [-rect, rect]; stops at 8 points.
std::vector<Point2> clipQuad(const std::array<Point2, 4>& quad, const float rect[2]) {
    // Cuts the polygon by one side of the rectangle at a time, each pass working on the last one's
    // output. A corner exactly on a side counts as outside and comes back as a crossing point. An
    // empty polygon passes through unchanged, as the inner loop never reaches the modulo.
    std::vector<Point2> working(quad.begin(), quad.end());
    for (int dir = 0; dir < 2; ++dir) {
        for (const float sign : {-1.0f, 1.0f}) {
            std::vector<Point2> next;
            const std::size_t n = working.size();
            for (std::size_t i = 0; i < n; ++i) {
                const Point2 q = working[i];
                const Point2 r = working[(i + 1) % n];
                const float qd = dir == 0 ? q.x : q.y, qo = dir == 0 ? q.y : q.x;
                const float rd = dir == 0 ? r.x : r.y, ro = dir == 0 ? r.y : r.x;
                const bool qIn = sign * qd < rect[dir];
                const bool rIn = sign * rd < rect[dir];
                if (qIn) {
                    next.push_back(q);
                    // Each side adds at most one corner to a convex shape, so a quad grows from 4
                    // to 8 only at the last side, and leaving early loses no clipping.
                    if (next.size() == 8) return next;
                }
                if (qIn != rIn) {
                    const float at = sign * rect[dir];
                    // One end is inside and the other is not, so rd and qd differ and the division
                    // holds. With a limit of 1, the edge from (0, 0) to (2, 1) is cut at (1, 0.5).
                    const float other = qo + (ro - qo) / (rd - qd) * (at - qd);
                    next.push_back(dir == 0 ? Point2{at, other} : Point2{other, at});
                    if (next.size() == 8) return next;
                }
            }
            working = std::move(next);
        }
    }
    return working;
}

// Four of n > 4 points: the deepest, then those nearest to a quarter turn, a half and three
// quarters around the centroid.
std::array<int, 4> chooseFour(const std::vector<Point2>& p, const std::vector<float>& depth) {
    // Returns indices into p, the deepest first. Spreading the others around the centroid keeps a
    // wide base of support, where the four deepest could all lie along one edge.
    const int n = static_cast<int>(p.size());
    int i0 = 0;
    for (int i = 1; i < n; ++i) {
        if (depth[static_cast<std::size_t>(i)] > depth[static_cast<std::size_t>(i0)]) i0 = i;
    }
    float a = 0, cx = 0, cy = 0;
    for (int i = 0; i + 1 < n; ++i) {
        const Point2& u = p[static_cast<std::size_t>(i)];
        const Point2& v = p[static_cast<std::size_t>(i + 1)];
        // Shoelace sums: a gathers twice the signed area, and cx and cy the weighted corners. The
        // edge from the last point back to the first is added after the loop, so the points must
        // be in order around the outline.
        const float q = u.x * v.y - v.x * u.y;
        a += q;
        cx += q * (u.x + v.x);
        cy += q * (u.y + v.y);
    }
    const Point2& last = p[static_cast<std::size_t>(n - 1)];
    const Point2& first = p[0];
    const float q = last.x * first.y - first.x * last.y;
    // With twice the area in a + q, the centroid divisor is 3 * (a + q). An outline of almost no
    // area takes a large finite factor in place of a division by zero.
    const float f = std::fabs(a + q) > kEpsilon ? 1 / (3 * (a + q)) : 1e18f;
    cx = f * (cx + q * (last.x + first.x));
    cy = f * (cy + q * (last.y + first.y));
    std::vector<float> angle(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        angle[static_cast<std::size_t>(i)] = std::atan2(p[static_cast<std::size_t>(i)].y - cy, p[static_cast<std::size_t>(i)].x - cx);
    }
    std::vector<bool> available(static_cast<std::size_t>(n), true);
    available[static_cast<std::size_t>(i0)] = false;
    std::array<int, 4> chosen{i0, i0, i0, i0};
    for (int j = 1; j < 4; ++j) {
        float target = static_cast<float>(j) * 1.5707964f + angle[static_cast<std::size_t>(i0)];
        // atan2 gives angles within -pi to pi, so the target is wrapped into the same range. From
        // a deepest point at 2.0 the targets are about -2.71, -1.14 and 0.43.
        if (target > 3.1415927f) target -= 6.2831855f;
        float best = 1e9f;
        // If no angle compares as closer, as with NaN angles, the slot repeats the deepest point
        // and the index stays valid.
        int choice = i0;
        for (int i = 0; i < n; ++i) {
            if (!available[static_cast<std::size_t>(i)]) continue;
            float d = std::fabs(angle[static_cast<std::size_t>(i)] - target);
            // Takes the shorter way round: 3.0 and -3.0 are about 0.28 apart, not 6.
            if (d > 3.1415927f) d = 6.2831855f - d;
            if (d < best) {
                best = d;
                choice = i;
            }
        }
        available[static_cast<std::size_t>(choice)] = false;
        chosen[static_cast<std::size_t>(j)] = choice;
    }
    return chosen;
}

}  // namespace

VehicleVec3 bulletApply(const BulletTransform& t, const VehicleVec3& v) {
    Vec out = t.origin;
    for (std::size_t i = 0; i < 3; ++i) out[i] += t.basis[i][0] * v[0] + t.basis[i][1] * v[1] + t.basis[i][2] * v[2];
    return out;
}

VehicleVec3 bulletInverseApply(const BulletTransform& t, const VehicleVec3& v) {
    const Vec d = sub(v, t.origin);
    Vec out{};
    // Multiplies by the transpose, which undoes bulletApply only while the basis is a pure
    // rotation; a scaled basis would not be undone.
    for (std::size_t j = 0; j < 3; ++j) out[j] = t.basis[0][j] * d[0] + t.basis[1][j] * d[1] + t.basis[2][j] * d[2];
    return out;
}

BulletTransform bulletBodyTransform(const VehicleRigidBody& body) {
    const VehicleAxes a = bodyAxes(body);
    BulletTransform t;
    // The body axes become the columns, so local x, y and z mean side, up and forward, measured
    // from the centre of mass.
    for (std::size_t i = 0; i < 3; ++i) t.basis[i] = {a.side[i], a.up[i], a.forward[i]};
    t.origin = body.position;
    return t;
}

BulletTransform bulletTransformFromMatrix(const float* m) {
    BulletTransform t;
    for (std::size_t i = 0; i < 3; ++i) {
        // m holds 16 floats in column-major order, the layout vehicleNodeMatrix returns. The
        // bottom row is ignored, and any scale in the matrix stays in the basis.
        for (std::size_t j = 0; j < 3; ++j) t.basis[i][j] = m[4 * j + i];
    }
    t.origin = {m[12], m[13], m[14]};
    return t;
}

BulletBox bulletBox(const BulletTransform& t, const VehicleVec3& h) {
    // The half extents passed in are the outer ones: 0.5 is stored as 0.46 inside plus the 0.04
    // margin. bulletBoxHalfExtents adds the margin back, which is the size boxBoxContacts needs.
    return {t, {h[0] - kBoxMargin, h[1] - kBoxMargin, h[2] - kBoxMargin}, kBoxMargin};
}

VehicleVec3 bulletBoxHalfExtents(const BulletBox& box) {
    return {box.innerHalfExtents[0] + box.margin, box.innerHalfExtents[1] + box.margin,
            box.innerHalfExtents[2] + box.margin};
}

void bulletBoxAabb(const BulletBox& box, const BulletTransform& t, VehicleVec3& min, VehicleVec3& max) {
    const Vec h = bulletBoxHalfExtents(box);
    for (std::size_t i = 0; i < 3; ++i) {
        // The reach along a world axis is the sum of the half extents weighted by the absolute
        // axis parts: halves of 1 and 1 turned by 45 degrees reach 1.414. The transform comes from
        // t; the one stored in the box is not used.
        const float e = std::fabs(t.basis[i][0]) * h[0] + std::fabs(t.basis[i][1]) * h[1] + std::fabs(t.basis[i][2]) * h[2];
        min[i] = t.origin[i] - e;
        max[i] = t.origin[i] + e;
    }
}

float bulletBoxBreakingThreshold(const BulletBox& box) {
    Vec min{}, max{};
    // Measured under the identity transform, so the centre term is 0 and the result depends on
    // size alone: 2% of the half diagonal. Half extents 1, 0.5 and 2 give about 0.046.
    bulletBoxAabb(box, BulletTransform{}, min, max);
    const Vec half = scale(sub(max, min), 0.5f);
    const Vec centre = scale(add(max, min), 0.5f);
    return 0.02f * (std::sqrt(dot(half, half)) + std::sqrt(dot(centre, centre)));
}

std::vector<BulletBox> levelVehicleBoxes(const assets::Model& model) {
    static constexpr char kPrefix[] = "collision_vehicle";
    constexpr std::size_t kLength = sizeof(kPrefix) - 1;
    std::vector<BulletBox> boxes;
    for (const assets::CollisionBox& box : model.collisionBoxes) {
        // Shorter names are dropped first, so the loop below can index the whole prefix. Only the
        // box's letters are lowered, so kPrefix itself has to stay lower case.
        if (box.name.size() < kLength) continue;
        bool match = true;
        for (std::size_t i = 0; i < kLength && match; ++i) {
            // std::tolower is undefined for negative values other than EOF, hence the cast to
            // unsigned char.
            match = std::tolower(static_cast<unsigned char>(box.name[i])) == kPrefix[i];
        }
        if (match) boxes.push_back(bulletBox(bulletTransformFromMatrix(box.matrix.data()), box.halfExtent));
    }
    return boxes;
}

std::vector<BoxBoxContact> boxBoxContacts(const BulletTransform& ta, const VehicleVec3& A, const BulletTransform& tb,
                                          const VehicleVec3& B) {
    const Vec p1 = ta.origin, p2 = tb.origin;
    const Vec R1[3] = {column(ta, 0), column(ta, 1), column(ta, 2)};
    const Vec R2[3] = {column(tb, 0), column(tb, 1), column(tb, 2)};
    const Vec p = sub(p2, p1);
    // The centre offset in the first box's axes, and the rotation between the boxes with its
    // absolute values. All 15 axis tests below are built from these.
    float pp[3], Q[3][3], Qa[3][3];
    for (int i = 0; i < 3; ++i) {
        pp[i] = dot(R1[i], p);
        for (int j = 0; j < 3; ++j) {
            Q[i][j] = dot(R1[i], R2[j]);
            Qa[i][j] = std::fabs(Q[i][j]);
        }
    }
    // Holds the largest signed gap so far. Overlap is negative, so the largest value marks the
    // axis of least overlap, along which the boxes are parted by the shortest move.
    float s = -3.4028235e38f;
    Vec bestAxis{};
    bool invert = false;
    // Records the winning axis: 1 to 3 for a face of the first box, 4 to 6 for a face of the
    // second, 7 to 15 for an edge pair, and 0 for none.
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        const float expr1 = pp[i];
        const float expr2 = A[static_cast<std::size_t>(i)] + B[0] * Qa[i][0] + B[1] * Qa[i][1] + B[2] * Qa[i][2];
        // Distance between the centres along the axis less the reach of both boxes: centres 1.5
        // apart with a reach of 1 each give -0.5. Exactly touching boxes give 0 and still count as
        // in contact.
        const float s2 = std::fabs(expr1) - expr2;
        if (s2 > 0) return {};
        if (s2 > s) {
            s = s2;
            bestAxis = R1[i];
            invert = expr1 < 0;
            code = i + 1;
        }
    }
    for (int j = 0; j < 3; ++j) {
        const float expr1 = dot(R2[j], p);
        const float expr2 = A[0] * Qa[0][j] + A[1] * Qa[1][j] + A[2] * Qa[2][j] + B[static_cast<std::size_t>(j)];
        const float s2 = std::fabs(expr1) - expr2;
        if (s2 > 0) return {};
        // The strict comparison leaves a tie with the first box's faces.
        if (s2 > s) {
            s = s2;
            bestAxis = R2[j];
            invert = expr1 < 0;
            code = j + 4;
        }
    }
    for (auto& row : Qa) {
        // Nearly parallel edges have a cross product close to zero, where rounding could fake a
        // gap. The padding adds a little reach to prevent that; it comes after the face tests,
        // which use the exact values.
        for (float& q : row) q += 1e-5f;
    }
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            const int a1 = (a + 1) % 3, a2 = (a + 2) % 3, b1 = (b + 1) % 3, b2 = (b + 2) % 3;
            const float expr1 = pp[a2] * Q[a1][b] - pp[a1] * Q[a2][b];
            const float expr2 = A[static_cast<std::size_t>(a1)] * Qa[a2][b] + A[static_cast<std::size_t>(a2)] * Qa[a1][b] +
                                B[static_cast<std::size_t>(b1)] * Qa[a][b2] + B[static_cast<std::size_t>(b2)] * Qa[a][b1];
            Vec n{};
            // The cross product of axis a of the first box and axis b of the second, in the first
            // box's coordinates. It is not of unit length, so expr1, expr2 and s2 are all scaled
            // by its length until the division by l.
            n[static_cast<std::size_t>(a1)] = -Q[a2][b];
            n[static_cast<std::size_t>(a2)] = Q[a1][b];
            float s2 = std::fabs(expr1) - expr2;
            if (bitsAbove(s2, kEpsilon)) return {};
            const float l = std::sqrt(dot(n, n));
            // Parallel edges leave no usable direction. They are skipped, as the face axes already
            // cover that case.
            if (bitsAbove(l, kEpsilon)) {
                s2 /= l;
                // Overlap is negative, so the factor makes an edge axis win only by a clear
                // margin: against -0.5, -0.48 becomes -0.504 and loses, while -0.47 becomes
                // -0.4935 and wins. This favours faces, which can give several contact points.
                if (s2 * 1.05f > s) {
                    s = s2;
                    const Vec unit = scale(n, 1 / l);
                    bestAxis = add(add(scale(R1[0], unit[0]), scale(R1[1], unit[1])), scale(R1[2], unit[2]));
                    invert = expr1 < 0;
                    code = 7 + 3 * a + b;
                }
            }
        }
    }
    // Comparisons with NaN are false, so NaN input can get through the tests without any axis
    // being chosen.
    if (code == 0) return {};
    // From here on the normal points from the first box to the second; the contacts return it
    // reversed.
    const Vec normal = invert ? scale(bestAxis, -1) : bestAxis;

    if (code >= 7) {
        // Edge against edge: pa becomes the first box's corner furthest along the normal and pb
        // the second box's corner furthest against it. Each lies on its box's touching edge, so
        // either end of that edge will do.
        Vec pa = p1, pb = p2;
        for (int j = 0; j < 3; ++j) {
            const float sigma = dot(normal, R1[j]) > 0 ? 1.0f : -1.0f;
            pa = add(pa, scale(R1[j], sigma * A[static_cast<std::size_t>(j)]));
            const float tau = dot(normal, R2[j]) > 0 ? -1.0f : 1.0f;
            pb = add(pb, scale(R2[j], tau * B[static_cast<std::size_t>(j)]));
        }
        const Vec ua = R1[(code - 7) / 3], ub = R2[(code - 7) % 3];
        const float uaub = dot(ua, ub);
        const float d = 1 - uaub * uaub;
        const Vec pab = sub(pb, pa);
        float beta = 0;
        // Distance along the second edge from pb to its closest point to the first edge's line. d
        // is the squared sine of the angle between the edges; when it is tiny the corner pb itself
        // is used.
        if (bitsAbove(d, 0.0001f)) beta = (dot(ua, pab) * uaub - dot(ub, pab)) / d;
        const BoxBoxContact contact{scale(normal, -1), add(pb, scale(ub, beta)), s};
        if (!std::isfinite(contact.pointOnB[0]) || !std::isfinite(contact.pointOnB[1]) ||
            !std::isfinite(contact.pointOnB[2])) {
            return {};
        }
        return {contact};
    }

    // Face contact: the box that owns the winning face is the reference (a names) and the other is
    // the incident box (b names). normal2 points out of the reference face, whichever box that is.
    const bool firstIsReference = code <= 3;
    const Vec* Ra = firstIsReference ? R1 : R2;
    const Vec* Rb = firstIsReference ? R2 : R1;
    const Vec pa = firstIsReference ? p1 : p2;
    const Vec pb = firstIsReference ? p2 : p1;
    const Vec& Sa = firstIsReference ? A : B;
    const Vec& Sb = firstIsReference ? B : A;
    const Vec normal2 = firstIsReference ? normal : scale(normal, -1);
    float nr[3], anr[3];
    for (int k = 0; k < 3; ++k) {
        nr[k] = dot(Rb[k], normal2);
        anr[k] = std::fabs(nr[k]);
    }
    int lanr, a1, a2;
    // Picks the incident box's axis most nearly parallel to the normal; a1 and a2 are the two that
    // span its face.
    if (anr[1] > anr[0]) {
        if (anr[1] > anr[2]) {
            lanr = 1, a1 = 0, a2 = 2;
        } else {
            lanr = 2, a1 = 0, a2 = 1;
        }
    } else if (anr[0] > anr[2]) {
        lanr = 0, a1 = 1, a2 = 2;
    } else {
        lanr = 2, a1 = 0, a2 = 1;
    }
    const auto at = [](const Vec& v, int k) { return v[static_cast<std::size_t>(k)]; };
    Vec centre = sub(pb, pa);
    // Of the two faces on that axis, takes the one turned towards the reference box. centre is
    // relative to the reference box's centre.
    if (nr[lanr] >= 0) {
        centre = sub(centre, scale(Rb[lanr], at(Sb, lanr)));
    } else {
        centre = add(centre, scale(Rb[lanr], at(Sb, lanr)));
    }
    // codeN is the reference face's own axis, and c1ax and c2ax are the remaining two: 0 leaves 1
    // and 2, 1 leaves 0 and 2, 2 leaves 0 and 1.
    const int codeN = firstIsReference ? code - 1 : code - 4;
    const int c1ax = codeN == 0 ? 1 : 0;
    const int c2ax = codeN == 2 ? 1 : 2;
    const float c1 = dot(centre, Ra[c1ax]), c2 = dot(centre, Ra[c2ax]);
    const float m11 = dot(Ra[c1ax], Rb[a1]), m12 = dot(Ra[c1ax], Rb[a2]);
    const float m21 = dot(Ra[c2ax], Rb[a1]), m22 = dot(Ra[c2ax], Rb[a2]);
    const float k1 = m11 * at(Sb, a1), k2 = m21 * at(Sb, a1), k3 = m12 * at(Sb, a2), k4 = m22 * at(Sb, a2);
    // The incident face's corners in the reference face's plane, listed in order around the
    // outline because clipQuad treats neighbours as edges.
    const std::array<Point2, 4> quad{{{c1 - k1 - k3, c2 - k2 - k4},
                                      {c1 - k1 + k3, c2 - k2 + k4},
                                      {c1 + k1 + k3, c2 + k2 + k4},
                                      {c1 + k1 - k3, c2 + k2 - k4}}};
    const float rect[2] = {at(Sa, c1ax), at(Sa, c2ax)};
    const std::vector<Point2> clipped = clipQuad(quad, rect);
    if (clipped.empty()) return {};
    const float det = 1 / (m11 * m22 - m12 * m21);
    std::vector<Point2> kept;
    std::vector<Vec> points;
    std::vector<float> depths;
    for (const Point2& q : clipped) {
        // Inverts the 2x2 projection to get a clipped point's coordinates on the incident face,
        // then lifts it back to three dimensions in that face's plane.
        const float u = (m22 * (q.x - c1) - m12 * (q.y - c2)) * det;
        const float v = (-m21 * (q.x - c1) + m11 * (q.y - c2)) * det;
        const Vec point = add(add(centre, scale(Rb[a1], u)), scale(Rb[a2], v));
        // Depth below the reference face: with a half extent of 1, a point 0.7 along the normal is
        // 0.3 deep. Points above the face come out negative and are dropped.
        const float dep = at(Sa, codeN) - dot(normal2, point);
        // A degenerate incident face (det not finite) gives no usable point.
        if (!(dep >= 0) || !std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2])) continue;
        // The three lists grow together, so an index from chooseFour fits all of them.
        kept.push_back(q);
        points.push_back(point);
        depths.push_back(dep);
    }
    if (kept.empty()) return {};
    const auto contactOf = [&](std::size_t k) {
        Vec world = add(points[k], pa);
        // The points lie on the incident face. When that face belongs to the first box, the point
        // moves back along the normal by its depth so that it lands on the second box's surface.
        if (!firstIsReference) world = sub(world, scale(normal, depths[k]));
        return BoxBoxContact{scale(normal, -1), world, -depths[k]};
    };
    std::vector<BoxBoxContact> out;
    if (kept.size() <= 4) {
        for (std::size_t k = 0; k < kept.size(); ++k) out.push_back(contactOf(k));
        return out;
    }
    for (int k : chooseFour(kept, depths)) out.push_back(contactOf(static_cast<std::size_t>(k)));
    return out;
}

}  // namespace vorel::runtime
