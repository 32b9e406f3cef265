#pragma once

#include "assets/model_collision.hpp"
#include "assets/object_collision.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

using CollisionVec3 = std::array<float, 3>;

// Which entries a query sees: an entry passes when its layer has any wanted bit and no
// excluded bit.
struct CollisionLayer {
    std::uint32_t wanted = 0;
    std::uint32_t excluded = 0;

    bool passes(std::uint32_t layer) const { return (layer & wanted) != 0 && (layer & excluded) == 0; }
};

// The filter of the wall and ground queries.
inline constexpr CollisionLayer kWallGroundLayer{0x1 | 0x2, 0x10 | 0x80};

// A character's collision box: the centre relative to the character's position along its
// side, up and forward axes, and the half extents along the same axes.
struct PlayerBox {
    CollisionVec3 offset{};
    CollisionVec3 half{};
};

// The player's ground box.
inline constexpr PlayerBox kPlayerGroundBox{{0.0f, 1.15f, 0.08f}, {0.6f, 0.85f, 0.52f}};

struct GroundProbe {
    CollisionVec3 position{};  // the feet
    float dirX = 0;            // sine of the heading
    float dirZ = 0;            // cosine of the heading
    float moveLength = 0;      // horizontal distance covered in one update
    float dt = 0;
    float minDrop = 0;
    float fixedDrop = 0;
    bool useFixedDrop = false;
};

struct GroundContact {
    float height = 0;
    CollisionVec3 normal{0.0f, 1.0f, 0.0f};
    std::uint8_t surface = 0;
    bool hasTriangle = false;
    const assets::CollisionTriangle* triangle = nullptr;
};

// A surface whose normal y is strictly above this is floor; anything else is wall.
inline constexpr float kWalkableNormalY = 0.608761f;
// Ground steeper than walkable is still found when nothing walkable is under the box.
inline constexpr float kSteepGroundNormalY = 0.087155f;
inline constexpr float kFootprintShrink = 0.24f;
inline constexpr float kClimbFactor = 0.7933537f;
inline constexpr float kSmallestLength = 1.1920929e-7f;
inline constexpr float kBisectionStop = 0.005f;
inline constexpr float kHeightSnap = 0.010000001f;

// The collision of the loaded scene, every entry kept in world space so that queries never
// transform geometry; only moving an entry re-derives it from its model-space source.
class CollisionWorld {
public:
    struct Entry {
        assets::CollisionItem item;  // world space
        std::uint32_t layer = 0;
        bool isBox = false;
        std::array<float, 16> matrix{};  // box entries: the object's world matrix
        CollisionVec3 boxCentre{};       // box entries: in object space
        CollisionVec3 boxHalf{};
        std::shared_ptr<const assets::CollisionItem> source;  // mesh entries: model space
        std::string owner;  // lower-cased; empty for the level's own geometry
        bool defaultEnabled = false;
        bool enabled = true;
    };

    // What a query hands its visitor: the stored triangle and its three world-space corners.
    struct Triangle {
        const assets::CollisionTriangle* source = nullptr;
        std::array<CollisionVec3, 3> points{};
    };

    // In insertion order, which is the order every query visits them. Entries may be
    // appended and switched directly; their geometry changes through moveObject, because the
    // world keeps a compact copy of each root box to pass over far entries quickly.
    std::vector<Entry> entries;

    void addObject(const assets::ObjectCollision& object);
    // Re-derives every entry owned by exactly `name` (byte for byte) for the new matrix;
    // true when any matched. The empty name matches nothing.
    bool moveObject(const std::string& name, const std::array<float, 16>& matrix);
    std::size_t triangleCount() const;
    // The owner of the entry whose triangle list holds the triangle; empty when none does.
    const std::string& ownerOf(const assets::CollisionTriangle* triangle) const;

    // Depth-first walk of an item's box tree from `node`, visiting in order the triangles of
    // every leaf whose box overlaps [min, max] (touching counts). Ranges that run outside the
    // item's lists are passed over, and the walk goes no deeper than the reader allows, so a
    // hand-built item cannot make it read out of bounds or recurse without end.
    template <typename Visitor>
    static void walk(const assets::CollisionItem& item, std::uint32_t node, const CollisionVec3& min,
                     const CollisionVec3& max, Visitor&& visitor) {
        const auto gather = [&](const assets::CollisionTriangle& source) {
            const Triangle triangle = triangleOf(item, source);
            visitor(triangle);
        };
        walkSources(item, node, min, max, gather);
    }

    // Every triangle under [min, max] of every enabled entry with a tree that passes the
    // filter, entry by entry in list order; the visitor gets the entry and the triangle.
    template <typename Visitor>
    void queryEntries(const CollisionVec3& min, const CollisionVec3& max, CollisionLayer layer,
                      Visitor&& visitor) const {
        entriesNear(min, max, [&](const Entry& entry) {
            if (!entry.enabled || !layer.passes(entry.layer)) return;
            walk(entry.item, 0, min, max, [&](const Triangle& triangle) { visitor(entry, triangle); });
        });
    }

    // Every entry with a tree whose root box overlaps [min, max], in list order; the same
    // entries a walk from the root would enter.
    template <typename Visitor>
    void entriesNear(const CollisionVec3& min, const CollisionVec3& max, Visitor&& visitor) const {
        syncRoots();
        // Held in locals: the visitor may touch anything, so the compiler would reload them.
        const RootBox* const roots = roots_.data();
        const Entry* const list = entries.data();
        const std::size_t count = entries.size();
        for (std::size_t i = 0; i < count; ++i) {
            const RootBox& root = roots[i];
            if (root.min[0] > max[0] || min[0] > root.max[0] || root.min[1] > max[1] || min[1] > root.max[1] ||
                root.min[2] > max[2] || min[2] > root.max[2]) {
                continue;
            }
            visitor(list[i]);
        }
    }

    static bool nodeApart(const assets::CollisionNode& node, const CollisionVec3& min, const CollisionVec3& max) {
        for (int i = 0; i < 3; ++i) {
            if (node.centre[i] - node.halfExtent[i] > max[i] || min[i] > node.centre[i] + node.halfExtent[i]) {
                return true;
            }
        }
        return false;
    }

private:
    // Node 0's box as corners (c - h, c + h), or an inverted box for an entry without nodes.
    struct RootBox {
        CollisionVec3 min{};
        CollisionVec3 max{};
    };
    mutable std::vector<RootBox> roots_;

    static RootBox rootOf(const Entry& entry);
    // Appends the boxes of entries added directly since the last query.
    void syncRoots() const;

    template <typename Visitor>
    static void walkFrom(const assets::CollisionItem& item, std::uint32_t node, const CollisionVec3& min,
                         const CollisionVec3& max, Visitor& visitor, std::uint32_t depth) {
        if (node >= item.nodes.size() || depth > assets::kCollisionTreeMaxDepth) return;
        const assets::CollisionNode& box = item.nodes[node];
        if (nodeApart(box, min, max)) return;
        const std::uint32_t count = (box.word >> 1) & 0xF;
        const std::uint32_t first = box.word >> 5;
        if (box.word & 1) {
            const std::size_t vertexCount = item.vertices.size() / 3;
            for (std::uint32_t k = 0; k < count; ++k) {
                const std::size_t index = std::size_t{first} + k;
                if (index >= item.triangles.size()) break;
                const assets::CollisionTriangle& source = item.triangles[index];
                if (source.corners[0] >= vertexCount || source.corners[1] >= vertexCount ||
                    source.corners[2] >= vertexCount) {
                    continue;
                }
                visitor(source);
            }
        } else {
            for (std::uint32_t k = 0; k < count; ++k) {
                const std::size_t child = std::size_t{first} + k;
                if (child >= item.nodes.size()) break;
                walkFrom(item, static_cast<std::uint32_t>(child), min, max, visitor, depth + 1);
            }
        }
    }

public:
    // As walk, handing the visitor the stored triangle alone (its corners are checked to lie
    // in the vertex list), so that a query can reject it before gathering its points.
    template <typename Visitor>
    static void walkSources(const assets::CollisionItem& item, std::uint32_t node, const CollisionVec3& min,
                            const CollisionVec3& max, Visitor&& visitor) {
        walkFrom(item, node, min, max, visitor, 1);
    }

    static Triangle triangleOf(const assets::CollisionItem& item, const assets::CollisionTriangle& source) {
        Triangle triangle;
        triangle.source = &source;
        for (int c = 0; c < 3; ++c) {
            const float* v = &item.vertices[std::size_t{source.corners[c]} * 3];
            triangle.points[c] = {v[0], v[1], v[2]};
        }
        return triangle;
    }
};

// Recomputes `enabled` of every owned entry from the placed-object state; the level's own
// geometry is never changed.
void applyObjectCollisionState(CollisionWorld& world, const assets::PlacedObjectState& state);

// Limits the horizontal move (dx, dz) of a box at (x, y, z) facing (dirX, dirZ) with vertical
// move dy against walls and writes the allowed move back; returns how many wall triangles
// the box touched in the first pass. Bit s of `ignoredSurfaces` makes surface s no wall.
int slideAlongWalls(const CollisionWorld& world, float x, float y, float z, float dirX, float dirZ, float& dx,
                    float& dz, const PlayerBox& box, unsigned ignoredSurfaces, float dy);

std::optional<GroundContact> groundContact(const CollisionWorld& world, const GroundProbe& probe,
                                           const PlayerBox& box);
std::optional<float> groundHeight(const CollisionWorld& world, const GroundProbe& probe, const PlayerBox& box);

// Exact separating-axis test of an axis-aligned box against a triangle with its plane.
bool boxOverlapsTriangle(const CollisionVec3& centre, const CollisionVec3& half,
                         const std::array<CollisionVec3, 3>& points, const CollisionVec3& normal, float d);

// Scales v to length 1 in place; a vector of length 2^-23 or less becomes (0, 0, 1).
void normaliseVector(float v[3]);

// The world-space item of a model-space item under a column-ordered matrix.
assets::CollisionItem movedItem(const assets::CollisionItem& source, const std::array<float, 16>& matrix);
// The 12-triangle, one-leaf item of an object-space box under a world matrix.
assets::CollisionItem boxItem(const std::array<float, 16>& matrix, const CollisionVec3& centre,
                              const CollisionVec3& half);

}  // namespace vorel::runtime
