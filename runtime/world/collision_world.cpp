/*
 * Keeps level and object collision as world-space triangle lists with box trees, and answers wall
 * and ground queries for a character's box against them. Objects are added from a mesh or as a
 * generated box and can be moved or switched afterwards; roots_ mirrors the entries' root boxes so
 * that a query can pass over distant ones. Wall sliding runs one or two passes that take the
 * blocked part out of the horizontal move. Ground probing collects the triangles under a shrunken
 * footprint and bisects that box vertically to the highest surface. Both rely on the same
 * separating-axis test to confirm a contact.
 */
#include "runtime/world/collision_world.hpp"

#include "assets/path_name_hash.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace vorel::runtime {

namespace {

using Vec3 = CollisionVec3;
using Matrix = std::array<float, 16>;

float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Elements 12 to 14 hold the translation. The last row is not read, so there is no perspective
// divide.
Vec3 transformPoint(const Matrix& m, const Vec3& p) {
    Vec3 out;
    for (int i = 0; i < 3; ++i) out[i] = m[i] * p[0] + m[4 + i] * p[1] + m[8 + i] * p[2] + m[12 + i];
    return out;
}

// Translation is left out and the result is not rescaled, so a unit normal stays unit length only
// under a matrix without scale.
Vec3 transformDirection(const Matrix& m, const Vec3& p) {
    Vec3 out;
    for (int i = 0; i < 3; ++i) out[i] = m[i] * p[0] + m[4 + i] * p[1] + m[8 + i] * p[2];
    return out;
}

// The box item's faces by corner index (corner k has +x, +y, +z for bits 0, 1, 2 of k),
// wound so that the edge cross product points along the face normal.
constexpr std::array<std::array<std::uint32_t, 3>, 12> kBoxTriangles{{
    {0, 2, 1}, {3, 1, 2}, {4, 5, 6}, {7, 6, 5}, {0, 4, 2}, {6, 2, 4},
    {1, 3, 5}, {7, 5, 3}, {0, 1, 4}, {5, 4, 1}, {2, 6, 3}, {7, 3, 6},
}};
// Entry t is the normal of triangle t, so the two tables must stay in the same order. Triangle 0
// has corners 0, 2, 1: its edges run along +y and +x, and y × x gives -z, as listed.
constexpr std::array<Vec3, 12> kBoxNormals{{
    {0, 0, -1}, {0, 0, -1}, {0, 0, 1}, {0, 0, 1}, {-1, 0, 0}, {-1, 0, 0},
    {1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, -1, 0}, {0, 1, 0}, {0, 1, 0},
}};

// A leaf of 12 triangles from triangle 0.
constexpr std::uint32_t kBoxLeafWord = 12u << 1 | 1u;

}  // namespace

void normaliseVector(float v[3]) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Also catches NaN: the comparison fails and the fallback axis is used.
    if (!(length > kSmallestLength)) {
        v[0] = 0;
        v[1] = 0;
        v[2] = 1;
        return;
    }
    const float scale = 1.0f / length;
    v[0] *= scale;
    v[1] *= scale;
    v[2] *= scale;
}

assets::CollisionItem movedItem(const assets::CollisionItem& source, const Matrix& matrix) {
    assets::CollisionItem item = source;
    for (std::size_t v = 0; v + 2 < item.vertices.size(); v += 3) {
        const Vec3 p = transformPoint(matrix, {item.vertices[v], item.vertices[v + 1], item.vertices[v + 2]});
        item.vertices[v] = p[0];
        item.vertices[v + 1] = p[1];
        item.vertices[v + 2] = p[2];
    }
    // The vertices must already be moved at this point, because each plane distance is taken from
    // a moved corner.
    const std::size_t vertexCount = item.vertices.size() / 3;
    for (assets::CollisionTriangle& triangle : item.triangles) {
        triangle.normal = transformDirection(matrix, triangle.normal);
        const std::uint32_t first = triangle.corners[0];
        // A triangle whose first corner index is out of range keeps its source distance instead of
        // reading past the vertices.
        if (first < vertexCount) {
            const float* p = &item.vertices[std::size_t{first} * 3];
            triangle.distance = dot(triangle.normal, {p[0], p[1], p[2]});
        }
    }
    // Each node box becomes the axis-aligned box around its transformed self, so it still encloses
    // what it did before. A 45 degree turn about y takes half extents (1, 2, 3) to about (2.83, 2,
    // 2.83). The node words are copied unchanged, since the indices they hold do not move.
    for (assets::CollisionNode& node : item.nodes) {
        const Vec3 h = node.halfExtent;
        node.centre = transformPoint(matrix, node.centre);
        for (int i = 0; i < 3; ++i) {
            node.halfExtent[i] =
                std::fabs(matrix[i]) * h[0] + std::fabs(matrix[4 + i]) * h[1] + std::fabs(matrix[8 + i]) * h[2];
        }
    }
    return item;
}

assets::CollisionItem boxItem(const Matrix& matrix, const Vec3& centre, const Vec3& half) {
    assets::CollisionItem item;
    item.name = "Box";
    // The extremes start reversed so that the first corner replaces them.
    Vec3 low{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vec3 high{-low[0], -low[1], -low[2]};
    std::array<Vec3, 8> corners;
    for (std::uint32_t k = 0; k < 8; ++k) {
        Vec3 local;
        for (int i = 0; i < 3; ++i) local[i] = (k >> i & 1) ? centre[i] + half[i] : centre[i] - half[i];
        corners[k] = transformPoint(matrix, local);
        for (int i = 0; i < 3; ++i) {
            item.vertices.push_back(corners[k][i]);
            low[i] = std::min(low[i], corners[k][i]);
            high[i] = std::max(high[i], corners[k][i]);
        }
    }
    for (std::size_t t = 0; t < kBoxTriangles.size(); ++t) {
        assets::CollisionTriangle triangle;
        triangle.corners = kBoxTriangles[t];
        triangle.normal = transformDirection(matrix, kBoxNormals[t]);
        triangle.distance = dot(triangle.normal, corners[kBoxTriangles[t][0]]);
        item.triangles.push_back(triangle);
    }
    // The single node encloses the transformed corners, so for a rotated box it is larger than the
    // box itself.
    assets::CollisionNode node;
    for (int i = 0; i < 3; ++i) {
        node.centre[i] = (low[i] + high[i]) / 2;
        node.halfExtent[i] = (high[i] - low[i]) / 2;
    }
    // The word is 25: bit 0 marks a leaf, the next four bits give 12 triangles, and the bits from
    // 5 up give first index 0.
    node.word = kBoxLeafWord;
    item.nodes.push_back(node);
    return item;
}

CollisionWorld::RootBox CollisionWorld::rootOf(const Entry& entry) {
    RootBox box;
    if (entry.item.nodes.empty()) {
        // An inverted box fails the overlap test in entriesNear, so an entry without nodes is
        // passed over.
        box.min.fill(std::numeric_limits<float>::infinity());
        box.max.fill(-std::numeric_limits<float>::infinity());
        return box;
    }
    const assets::CollisionNode& root = entry.item.nodes[0];
    for (int i = 0; i < 3; ++i) {
        box.min[i] = root.centre[i] - root.halfExtent[i];
        box.max[i] = root.centre[i] + root.halfExtent[i];
    }
    return box;
}

// Keeps roots_[i] matched to entries[i]. Only the sizes are compared: a shorter entry list
// rebuilds everything and a longer one appends what is new, so code that changes geometry in place
// must refresh its own root, as moveObject does. Because roots_ is mutable, even a const query can
// write to it.
void CollisionWorld::syncRoots() const {
    if (roots_.size() > entries.size()) roots_.clear();
    for (std::size_t i = roots_.size(); i < entries.size(); ++i) roots_.push_back(rootOf(entries[i]));
}

void CollisionWorld::addObject(const assets::ObjectCollision& object) {
    Entry entry;
    entry.owner = assets::lowerAscii(object.name);
    entry.layer = object.kind;
    entry.defaultEnabled = object.enabledByDefault;
    // Starts true whatever the default says; the default is consulted only when
    // applyObjectCollisionState runs.
    entry.enabled = true;
    if (object.item) {
        entry.item = movedItem(*object.item, object.matrix);
        // The model-space source and the box parameters below are kept so that later moves can
        // start from them again.
        entry.source = object.item;
    } else {
        entry.item = boxItem(object.matrix, object.centre, object.halfExtent);
        entry.isBox = true;
        entry.matrix = object.matrix;
        entry.boxCentre = object.centre;
        entry.boxHalf = object.halfExtent;
    }
    entries.push_back(std::move(entry));
}

bool CollisionWorld::moveObject(const std::string& name, const Matrix& matrix) {
    if (name.empty()) return false;
    // The loop writes roots_[i] directly, so every entry needs its root before it starts.
    syncRoots();
    bool matched = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Entry& entry = entries[i];
        // Owners are stored in lower case, so an object added as "Gate" is found by "gate" and not
        // by "Gate".
        if (entry.owner.empty() || entry.owner != name) continue;
        matched = true;
        // The new geometry is derived from the object-space data and not from the current item, so
        // repeated moves do not add up rounding errors. The old triangle list is replaced, which
        // means triangle pointers from earlier queries on this entry must not be used afterwards.
        if (entry.isBox) {
            entry.item = boxItem(matrix, entry.boxCentre, entry.boxHalf);
            entry.matrix = matrix;
        } else if (entry.source) {
            entry.item = movedItem(*entry.source, matrix);
        }
        roots_[i] = rootOf(entry);
    }
    return matched;
}

std::size_t CollisionWorld::triangleCount() const {
    std::size_t count = 0;
    for (const Entry& entry : entries) count += entry.item.triangles.size();
    return count;
}

// Finds the owner by address, so the pointer must refer to a triangle stored in the world and not
// to a copy of one.
const std::string& CollisionWorld::ownerOf(const assets::CollisionTriangle* triangle) const {
    static const std::string kNone;
    if (triangle == nullptr) return kNone;
    // std::less gives a total order even for pointers into different arrays, where the plain
    // operator does not promise one.
    const std::less<const assets::CollisionTriangle*> before;
    for (const Entry& entry : entries) {
        const auto& list = entry.item.triangles;
        if (list.empty()) continue;
        if (!before(triangle, list.data()) && before(triangle, list.data() + list.size())) return entry.owner;
    }
    return kNone;
}

void applyObjectCollisionState(CollisionWorld& world, const assets::PlacedObjectState& state) {
    for (CollisionWorld::Entry& entry : world.entries) {
        if (entry.owner.empty()) continue;
        if (state.isDisabled(entry.owner)) {
            entry.enabled = false;
            continue;
        }
        bool parentDisabled = false;
        // Each dotted prefix counts as a parent: for "yard.gate.lock" the loop asks about "yard"
        // and then "yard.gate". One disabled parent is enough to switch the entry off.
        for (std::size_t dot = entry.owner.find('.'); dot != std::string::npos;
             dot = entry.owner.find('.', dot + 1)) {
            if (state.isDisabled(entry.owner.substr(0, dot))) {
                parentDisabled = true;
                break;
            }
        }
        entry.enabled = parentDisabled ? false : state.collisionEnabled(entry.owner, entry.defaultEnabled);
    }
}

bool boxOverlapsTriangle(const Vec3& c, const Vec3& h, const std::array<Vec3, 3>& points, const Vec3& n, float d) {
    // Compares the centre's distance from the plane with the box's reach along the normal. With n
    // = (0, 1, 0), d = 0, centre y 2 and half height 1, 2 > 1 means apart. The comparisons in this
    // function are strict, so touching counts as overlap.
    if (std::fabs(dot(n, c) - d) > std::fabs(n[0]) * h[0] + std::fabs(n[1]) * h[1] + std::fabs(n[2]) * h[2]) {
        return false;
    }
    // With the corners taken relative to the centre, the box covers [-r, r] on each axis tested
    // below.
    std::array<Vec3, 3> w;
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 3; ++i) w[k][i] = points[k][i] - c[i];
    }
    for (int i = 0; i < 3; ++i) {
        const float lo = std::min({w[0][i], w[1][i], w[2][i]});
        const float hi = std::max({w[0][i], w[1][i], w[2][i]});
        if (lo > h[i] || -h[i] > hi) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const Vec3& from = w[j];
        const Vec3& to = w[(j + 1) % 3];
        float e[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
        normaliseVector(e);
        // u × e for u the three box axes.
        const Vec3 axes[3] = {{0, -e[2], e[1]}, {e[2], 0, -e[0]}, {-e[1], e[0], 0}};
        for (const Vec3& a : axes) {
            // An edge parallel to a box axis gives a zero cross product, which cannot separate
            // anything.
            if (a[0] == 0 && a[1] == 0 && a[2] == 0) continue;
            const float r = std::fabs(a[0]) * h[0] + std::fabs(a[1]) * h[1] + std::fabs(a[2]) * h[2];
            const float q0 = dot(w[0], a), q1 = dot(w[1], a), q2 = dot(w[2], a);
            if (std::min({q0, q1, q2}) > r || -r > std::max({q0, q1, q2})) return false;
        }
    }
    return true;
}

namespace {

// `count` holds exact overlaps, while `normals` also takes triangles that only passed the
// bounding-box check, so it can be the longer of the two.
struct WallPassResult {
    int count = 0;
    std::vector<Vec3> normals;
};

struct BoxFrame {
    Vec3 position;
    Vec3 side;
    Vec3 up;
    Vec3 forward;
};

// One pass over the walls near the moved box. The search bounds and `motion` stay fixed at the
// incoming move, while `delta` is corrected after each hit, so later triangles are tested against
// the position already corrected and the visiting order can affect the result.
WallPassResult wallPass(const CollisionWorld& world, const BoxFrame& frame, const PlayerBox& box, Vec3& delta,
                        unsigned ignoredSurfaces) {
    WallPassResult result;
    const Vec3& p = frame.position;
    const Vec3 motion = delta;
    Vec3 current, min, max;
    for (int i = 0; i < 3; ++i) {
        current[i] = p[i] + box.offset[0] * frame.side[i] + box.offset[1] * frame.up[i] +
                     box.offset[2] * frame.forward[i];
        // Half extent of the axis-aligned box around the turned one; it serves the search, while
        // the exact test works in the box's own frame.
        const float half = std::fabs(frame.side[i]) * box.half[0] + std::fabs(frame.up[i]) * box.half[1] +
                           std::fabs(frame.forward[i]) * box.half[2];
        const float moved = current[i] + delta[i];
        min[i] = moved - half;
        max[i] = moved + half;
    }
    world.entriesNear(min, max, [&](const CollisionWorld::Entry& entry) {
        if (!entry.enabled || !kWallGroundLayer.passes(entry.layer)) return;
        CollisionWorld::walkSources(entry.item, 0, min, max, [&](const assets::CollisionTriangle& t) {
            const Vec3& n = t.normal;
            const float d = t.distance;
            // The cheap rejections come first, before the corners are even read.
            if (entry.layer != 1 && d > dot(n, current)) return;  // objects block only from the front
            if (n[1] > kWalkableNormalY) return;
            // The limit of 32 keeps the shift within the mask's width, so higher surface numbers
            // cannot be ignored. A mask of 4 skips surface 2.
            if (t.surface < 32 && (ignoredSurfaces >> t.surface & 1u)) return;
            // A triangle the incoming move runs along or away from does not block.
            if (dot(n, motion) >= 0) return;
            const CollisionWorld::Triangle triangle = CollisionWorld::triangleOf(entry.item, t);
            for (int i = 0; i < 3; ++i) {
                const float lo = std::min({triangle.points[0][i], triangle.points[1][i], triangle.points[2][i]});
                const float hi = std::max({triangle.points[0][i], triangle.points[1][i], triangle.points[2][i]});
                if (hi < min[i] || lo > max[i]) return;
            }
            result.normals.push_back(n);

            // Uses the current `delta`, including what earlier triangles in this pass took out of
            // it.
            const Vec3 moved{p[0] + delta[0], p[1] + delta[1], p[2] + delta[2]};
            std::array<Vec3, 3> local;
            for (int k = 0; k < 3; ++k) {
                const Vec3 r{triangle.points[k][0] - moved[0], triangle.points[k][1] - moved[1],
                             triangle.points[k][2] - moved[2]};
                local[k] = {dot(frame.side, r), dot(frame.up, r), dot(frame.forward, r)};
            }
            // Corners and normal go into the box's frame, where the box is axis-aligned. Moving
            // the origin shifts the plane distance as well: n = (1, 0, 0), d = 5 and moved x = 4
            // leave 1.
            const Vec3 localNormal{dot(frame.side, n), dot(frame.up, n), dot(frame.forward, n)};
            if (!boxOverlapsTriangle(box.offset, box.half, local, localNormal, d - dot(n, moved))) return;
            ++result.count;

            float a = n[0], c = n[2];
            // The normal is flattened to a horizontal unit vector. One pointing straight down
            // skips this and keeps zero x and z, so a level ceiling is counted but takes nothing
            // from the move.
            if (std::fabs(n[1]) < 1) {
                const float length = std::sqrt(a * a + c * c);
                if (length > kSmallestLength) {
                    a /= length;
                    c /= length;
                } else {
                    a = 0;
                    c = 1;
                }
            }
            // Only the part of the move going into the wall is removed. For a wall normal (-1, 0,
            // 0) and a horizontal move (0.3, 0.4), j is -0.3 and (0, 0.4) remains.
            const float j = delta[0] * a + delta[2] * c;
            if (j < 0) {
                delta[0] -= a * j;
                delta[2] -= c * j;
            }
        });
    });
    return result;
}

}  // namespace

int slideAlongWalls(const CollisionWorld& world, float x, float y, float z, float dirX, float dirZ, float& dx,
                    float& dz, const PlayerBox& box, unsigned ignoredSurfaces, float dy) {
    const BoxFrame frame{{x, y, z}, {dirZ, 0, -dirX}, {0, 1, 0}, {dirX, 0, dirZ}};
    Vec3 delta{dx, dy, dz};
    const WallPassResult first = wallPass(world, frame, box, delta, ignoredSurfaces);
    if (first.count > 0) {
        // The second pass tests the move already corrected by the first, to see whether sliding
        // along one wall leads into another.
        const WallPassResult second = wallPass(world, frame, box, delta, ignoredSurfaces);
        if (second.count > 0) {
            bool corner = false;
            for (const Vec3& a : second.normals) {
                for (const Vec3& b : first.normals) {
                    const float ab = dot(a, b);
                    // True for normals more than 90 degrees apart but not exactly opposite, as in
                    // a narrowing corner. (1, 0, 0) with (-0.6, 0, 0.8) gives -0.6 and stops the
                    // move; perpendicular walls give 0 and do not.
                    if (-1 < ab && ab < 0) corner = true;
                }
                if (corner) break;
            }
            if (corner) {
                delta[0] = 0;
                delta[2] = 0;
            }
        }
    }
    // The vertical move only takes part in the tests; it is not changed or handed back.
    dx = delta[0];
    dz = delta[2];
    return first.count;
}

namespace {

// `source` points into the world's own triangle list, so a candidate is valid only while that
// entry's geometry stays in place.
struct Candidate {
    const assets::CollisionTriangle* source;
    std::array<Vec3, 3> points;
};

bool overlaps(const Vec3& c, const Vec3& h, const Candidate& t) {
    return boxOverlapsTriangle(c, h, t.points, t.source->normal, t.source->distance);
}

// Halves the box toward the highest candidate surface in it. Each round halves the box, so
// a finite box stops within about 140 rounds; the cap only matters for boxes that are not.
float bisect(Vec3 c, Vec3 h, std::vector<Candidate> list, const assets::CollisionTriangle*& deciding) {
    for (int round = 0; round < 256; ++round) {
        // Half of the current half height, plus a tiny margin so that the two halves overlap
        // slightly. Starting from a half height of 1, the eighth value is about 0.0039, which is
        // below kBisectionStop and ends the search.
        const float a = h[1] / 2 + kSmallestLength;
        if (a < kBisectionStop) return c[1];
        const Vec3 upper{c[0], c[1] + a, c[2]};
        const Vec3 half{h[0], a, h[2]};
        bool upperHit = false;
        // The upper half is tried first, so the highest surface wins. One hit settles it, and the
        // list is not trimmed because the remaining candidates have not been tested.
        for (const Candidate& t : list) {
            if (overlaps(upper, half, t)) {
                deciding = t.source;
                upperHit = true;
                break;
            }
        }
        if (upperHit) {
            c = upper;
            h = half;
            continue;
        }
        const Vec3 lower{c[0], c[1] - a, c[2]};
        const assets::CollisionTriangle* last = nullptr;
        // Everything missed the upper half, so candidates that also miss the lower half can be
        // dropped. The last element fills the gap, which is why i does not advance after a
        // removal.
        for (std::size_t i = 0; i < list.size();) {
            if (overlaps(lower, half, list[i])) {
                last = list[i].source;
                ++i;
            } else {
                list[i] = list.back();
                list.pop_back();
            }
        }
        // No candidate lies in either half, so the top of the current box is the answer.
        if (list.empty()) return c[1] + h[1];
        deciding = last;
        c = lower;
        h = half;
    }
    return c[1];
}

bool finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

}  // namespace

std::optional<GroundContact> groundContact(const CollisionWorld& world, const GroundProbe& probe,
                                           const PlayerBox& box) {
    const float e = kClimbFactor * probe.moveLength;
    // The probe starts at the bottom of the character's box, 0.3 above the feet for
    // kPlayerGroundBox. Updates longer than 1/30 second raise it further: with dt = 0.1 the factor
    // is 2, which adds 2e.
    const float top = probe.position[1] + (box.offset[1] - box.half[1]) + std::max(0.0f, 30 * probe.dt - 1) * e;
    // Without a fixed or larger minimum drop, the probe reaches max(0.15, e) below the feet once
    // the 0.1 on the next line is included. A moveLength of 0.5 gives e of about 0.397, a drop of
    // 0.297 and a bottom 0.397 below.
    const float drop = probe.useFixedDrop ? probe.fixedDrop : std::max(0.05f, e - 0.1f);
    const float bottom = probe.position[1] - 0.1f - std::max(probe.minDrop, drop);
    const float s = box.half[0] - kFootprintShrink;
    const float f = box.half[2] - kFootprintShrink;
    const float m = std::max(s, f);
    // Axis-aligned extents of the turned footprint, capped at its longer half side so that a
    // diagonal heading does not widen it. For kPlayerGroundBox at 45 degrees, x would be about
    // 0.45 and is held to 0.36.
    Vec3 half{std::min(m, f * std::fabs(probe.dirX) + s * std::fabs(probe.dirZ)), (top - bottom) / 2,
              std::min(m, s * std::fabs(probe.dirX) + f * std::fabs(probe.dirZ))};
    const Vec3 centre{probe.position[0] + probe.dirX * box.offset[2], top - half[1],
                      probe.position[2] + probe.dirZ * box.offset[2]};
    // A probe that is not a finite box finds nothing rather than bisecting without end.
    if (!finite(centre) || !finite(half)) return std::nullopt;
    const Vec3 min{centre[0] - half[0], centre[1] - half[1], centre[2] - half[2]};
    const Vec3 max{centre[0] + half[0], centre[1] + half[1], centre[2] + half[2]};

    std::vector<Candidate> list;
    world.queryEntries(min, max, kWallGroundLayer,
                       [&](const CollisionWorld::Entry&, const CollisionWorld::Triangle& triangle) {
                           list.push_back({triangle.source, triangle.points});
                       });
    // The query only compared leaf boxes, so each triangle still needs the exact test.
    for (std::size_t i = 0; i < list.size();) {
        if (overlaps(centre, half, list[i])) {
            ++i;
        } else {
            list[i] = list.back();
            list.pop_back();
        }
    }
    if (list.empty()) return std::nullopt;

    std::vector<Candidate> candidates;
    for (const Candidate& t : list) {
        if (t.source->normal[1] > kWalkableNormalY) candidates.push_back(t);
    }
    // Steep surfaces count only when no walkable one touches the probe, even if the steep one is
    // higher.
    if (candidates.empty()) {
        for (const Candidate& t : list) {
            if (t.source->normal[1] > kSteepGroundNormalY) candidates.push_back(t);
        }
    }
    if (candidates.empty()) return std::nullopt;

    const assets::CollisionTriangle* deciding = nullptr;
    const float found = bisect(centre, half, std::move(candidates), deciding);
    GroundContact contact;
    // The bisection can end almost 0.01 away from the surface, so a difference that small keeps
    // the current height.
    contact.height = std::fabs(probe.position[1] - found) < kHeightSnap ? probe.position[1] : found;
    // `deciding` stays null when the bisection ends before it has matched any triangle; the
    // contact then keeps its default upward normal and hasTriangle stays false.
    if (deciding != nullptr) {
        contact.normal = deciding->normal;
        contact.surface = deciding->surface;
        contact.hasTriangle = true;
        contact.triangle = deciding;
    }
    return contact;
}

std::optional<float> groundHeight(const CollisionWorld& world, const GroundProbe& probe, const PlayerBox& box) {
    const std::optional<GroundContact> contact = groundContact(world, probe, box);
    if (!contact) return std::nullopt;
    return contact->height;
}

}  // namespace vorel::runtime
