/*
 * Collects the collision entries of a level's placed objects: a box in the object's frame, a
 * shared collision item, or both, with a world matrix and a default switch. The collecting
 * functions each build one walk, run it over the level's own objects or over the contents of their
 * classes, and take its output list. Both routes end in one method that filters by class and kind,
 * picks the box and item, settles the switch and appends the entry. Models are read once per walk
 * through a cache, while the two model queries at the end read theirs directly.
 */
#include "assets/object_collision.hpp"

#include "assets/anim.hpp"
#include "assets/model.hpp"
#include "assets/object_classes.hpp"
#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <optional>
#include <utility>

namespace vorel::assets {

bool PlacedObjectState::isHidden(const std::string& name) const { return hidden.count(lowerAscii(name)) != 0; }

bool PlacedObjectState::isDisabled(const std::string& name) const {
    const std::string key = lowerAscii(name);
    return hidden.count(key) != 0 || disabled.count(key) != 0;
}

bool PlacedObjectState::collisionEnabled(const std::string& name, bool fallback) const {
    const auto found = collisionSwitches.find(lowerAscii(name));
    // A stored false is an answer of its own and differs from no entry, so the iterator is tested
    // and not the value.
    return found == collisionSwitches.end() ? fallback : found->second;
}

namespace {

using Vec3 = std::array<float, 3>;
using Matrix = std::array<float, 16>;


// A walk at depth d goes one class level further while d is at most this, so objects at most
// nine class levels below a level object are visited.
constexpr unsigned kDeepestRecursingWalk = 7;

// Applied only to boxes taken from mesh bounds, so that a flat mesh still gives a box with some
// thickness.
constexpr float kMinimumHalfExtent = 0.05f;
// Comes off both ends of x and z, so a door's box loses 0.48 of its full width on each of those
// axes before the minimum is applied.
constexpr float kDoorInset = 0.24f;

// What one walk keeps of a model.
struct ModelData {
    // Stays false when the archive has no entry for the path; the other fields then keep their
    // empty values.
    bool loaded = false;
    // Shared ownership lets the returned entries keep the item after the walk and its cache are
    // gone.
    std::shared_ptr<const CollisionItem> item;  // the model's first collision item
    std::vector<CollisionBox> boxes;
    bool hasBounds = false;
    Vec3 centre{};
    Vec3 halfExtent{};
};

// The translation sits in elements 12 to 14 and the bottom row is ignored. An identity matrix with
// m[12] = 5 takes (1, 2, 3) to (6, 2, 3).
Vec3 transformPoint(const Matrix& m, const Vec3& p) {
    return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
            m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}

ModelData loadModel(VaskArchive& archive, const std::string& path) {
    ModelData data;
    const VaskEntry* entry = archive.find(path);
    if (!entry) return data;
    Model model = archive.parse(*entry, parseModel);
    data.loaded = true;
    // The boxes and the first item can be moved out because the bounds below read only the meshes
    // and the node arrays.
    data.boxes = std::move(model.collisionBoxes);
    if (!model.collisionItems.empty()) {
        data.item = std::make_shared<const CollisionItem>(std::move(model.collisionItems.front()));
    }

    // The range starts inside out so that the first corner replaces both ends. If no mesh is
    // counted, high stays below low and the test after the loop leaves hasBounds false.
    constexpr float kMax = std::numeric_limits<float>::max();
    Vec3 low{kMax, kMax, kMax};
    Vec3 high{-kMax, -kMax, -kMax};
    // A mesh named by several nodes counts once, placed by the first node that is not skipped.
    std::vector<bool> used(model.meshes.size(), false);
    for (std::size_t node = 0; node < model.nodeMeshes.size(); ++node) {
        const std::int32_t mesh = model.nodeMeshes[node];
        // The negative test must come before the cast, which would turn -1 into a huge index, and
        // both range tests must come before used[mesh] is read.
        if (mesh < 0 || static_cast<std::size_t>(mesh) >= model.meshes.size() || used[mesh]) continue;
        // Such a node leaves its mesh free for a later node to count.
        const std::string& name = node < model.nodeNames.size() ? model.nodeNames[node] : std::string();
        if (name.size() >= 8 && name.compare(0, 8, "NoBounds") == 0) continue;
        // A NaN in the last element also counts as a stored matrix.
        const bool placed = node < model.nodeMatrices.size() && !(model.nodeMatrices[node][15] == 0.0f);
        const ModelMesh& m = model.meshes[mesh];
        // Each bit of the corner number picks a side on one axis: corner 5, binary 101, is +x, -y,
        // +z. All eight are needed because a rotation can bring any of them to the outside.
        for (unsigned corner = 0; corner < 8; ++corner) {
            Vec3 p{};
            for (unsigned k = 0; k < 3; ++k) {
                p[k] = (corner >> k & 1) != 0 ? m.offset[k] + m.extent[k] : m.offset[k] - m.extent[k];
            }
            if (placed) p = transformPoint(model.nodeMatrices[node], p);
            for (unsigned k = 0; k < 3; ++k) {
                // Two separate tests and no else, since the very first corner has to set both low
                // and high.
                if (p[k] < low[k]) low[k] = p[k];
                if (p[k] > high[k]) high[k] = p[k];
            }
        }
        used[mesh] = true;
    }
    if (high[0] >= low[0]) {
        data.hasBounds = true;
        for (unsigned k = 0; k < 3; ++k) {
            // A range from 2 to 6 gives centre 4 and half extent 2.
            data.centre[k] = (low[k] + high[k]) * 0.5f;
            data.halfExtent[k] = (high[k] - low[k]) * 0.5f;
        }
    }
    return data;
}

// A float parameter's value truncated toward zero; the raw value of any other type.
std::uint32_t integerValue(const LevelParam& p) {
    // A float 6.9 reads as 6, so a comparison with 6 works for a float parameter as well as for an
    // integer one.
    return p.type == kParamFloat ? truncatedLowBits(std::bit_cast<float>(p.value), 32) : p.value;
}

struct Hashes {
    std::uint32_t position = nameHash("initialposition");
    std::uint32_t orientation = nameHash("initialorientation");
    std::uint32_t meshCollision = nameHash("MeshCollision");
    std::uint32_t boundCollision = nameHash("BoundCollision");
    std::uint32_t collisionBound = nameHash("CollisionBound");
    std::uint32_t hasCollisionMesh = nameHash("HasCollisionMesh");
    std::uint32_t destructable = nameHash("Destructable");
    std::uint32_t noBoundCollisions = nameHash("NoBoundCollisions");
    // Compared with script names in walkClass, unlike the others, which are looked up among
    // parameters.
    std::uint32_t startup = nameHash("startup");
};

// One walk serves one pass: levelObjects or nestedObjects fills the list and take empties it. The
// archive and the state are held by reference and must outlive the walk.
class ObjectCollisionWalk {
public:
    // With candidates set, the state is not read at all and each entry only carries its default
    // switch.
    ObjectCollisionWalk(VaskArchive& archive, const PlacedObjectState& state, bool candidates)
        : archive_(archive), lookup_(archiveClassLookup(archive)), state_(state), candidates_(candidates) {}

    void levelObjects(const Level& level) {
        // The null parent marks an object that stands directly in the level; collide drops it if
        // it has no position.
        for (const LevelObject& object : level.objects) collide(object, object.name, nullptr);
    }

    // Gives no entry for the level objects themselves, only for what their classes contain. One
    // without a position is passed over, as its contents would have no world matrix to build on.
    void nestedObjects(const Level& level) {
        for (const LevelObject& object : level.objects) {
            // Only bit 0 excludes an object here; inside classes walkClass excludes bit 1 as well,
            // and levelObjects tests neither.
            if ((object.flags & 1) != 0) continue;
            const Level& classLevel = classOf(object);
            const std::optional<Vec3> position = vectorValue(effectiveParam(object, classLevel, hashes_.position));
            if (!position) continue;
            std::vector<std::string> chain;
            walkClass(object, object.name, placedMatrix(object, classLevel, position), 0, chain);
        }
    }

    std::vector<ObjectCollision> take() { return std::move(out_); }

private:
    // An unknown class reads as an empty level, so callers need no null test and their loops over
    // it find nothing.
    const Level& classOf(const LevelObject& object) {
        const Level* found = lookup_(object.className);
        return found ? *found : noClass_;
    }

    // A missing model is cached too, so it is not searched for again. References stay valid while
    // more models are added, because inserting into a std::map does not move its elements.
    const ModelData& model(const std::string& path) {
        auto found = models_.find(path);
        if (found == models_.end()) found = models_.emplace(path, loadModel(archive_, path)).first;
        return found->second;
    }

    // A missing position or rotation becomes zeros. Callers that must tell a missing position
    // apart test it before calling.
    Matrix placedMatrix(const LevelObject& object, const Level& classLevel, std::optional<Vec3> position) {
        Placement placed;
        placed.position = position.value_or(Vec3{});
        placed.rotation = vectorValue(effectiveParam(object, classLevel, hashes_.orientation)).value_or(Vec3{});
        return placementMatrix(placed);
    }

    // `chain` holds the lower-cased classes being walked above this one: a class that holds
    // an object of its own class (directly or through others) would otherwise be walked
    // again at every depth, multiplying its entries.
    void walkClass(const LevelObject& object, const std::string& name, const Matrix& world, unsigned depth,
                   std::vector<std::string>& chain) {
        const Level& classLevel = classOf(object);
        // Ends the walk before anything inside the class is collected. A nested object of such a
        // class still has its own entry, because collide runs on it before walkClass does.
        for (const LevelScript& script : classLevel.scripts) {
            if (script.nameHash == hashes_.startup) return;
        }
        if ((objectKind(object, classLevel) & 0xFF) == 65) return;
        std::string key = lowerAscii(object.className);
        // If class A holds a B and B holds an A, the inner A gets its entry from collide but its
        // contents are not walked again. Keys are lower-cased so that another spelling of the
        // class still matches.
        if (std::find(chain.begin(), chain.end(), key) != chain.end()) return;
        chain.push_back(std::move(key));
        for (const LevelObject& inner : classLevel.objects) {
            if ((inner.flags & 3) != 0) continue;
            const Level& innerClass = classOf(inner);
            const Matrix local =
                placedMatrix(inner, innerClass, vectorValue(effectiveParam(inner, innerClass, hashes_.position)));
            const std::string innerName = name + "." + inner.name;
            // Receives the container's matrix, not the object's own: collide multiplies in the
            // local matrix itself, and passing the product would apply it twice.
            collide(inner, innerName, &world);
            // Depths 0 to 7 recurse; depth 8 still collides its objects but goes no further.
            if (depth <= kDeepestRecursingWalk) walkClass(inner, innerName, multiply(local, world), depth + 1, chain);
        }
        // The chain lists ancestors, not every class seen, so a sibling of the same class is still
        // walked. The returns above come before the push and leave the chain balanced.
        chain.pop_back();
    }

    // Appends at most one entry. The box comes from the dummy's own parameter or the class bound,
    // then from the mesh bounds if there was none, and the model's collision data may replace it.
    // A null parent means the object belongs to the level itself.
    void collide(const LevelObject& object, const std::string& name, const Matrix* parent) {
        const bool prop = isPropClass(object.className);
        const bool door = isDoorClass(object.className);
        const bool dummy = isDummyCollisionClass(object.className);
        const bool family = isPropFamilyClass(object.className);
        const Level& classLevel = classOf(object);
        const bool vehicle = isVehicleClassFile(classLevel);
        const std::uint8_t kind = static_cast<std::uint8_t>(objectKind(object, classLevel) & 0xFF);
        const bool solid = kind == 67 || kind == 64;
        if (!prop && !dummy && !vehicle && !solid) return;
        // Kind 98 alone does not get past the test above; it only brings in the model for an
        // object that already did.
        const bool consultModel = family || vehicle || solid || kind == 98;
        if (!candidates_ && state_.isDisabled(name)) return;

        const auto param = [&](std::uint32_t hash) { return effectiveParam(object, classLevel, hash); };
        const std::optional<Vec3> position = vectorValue(param(hashes_.position));
        // An object inside a class may lack a position and then sits at its container's origin.
        if (!position && !parent) return;

        bool hasBox = false;
        std::shared_ptr<const CollisionItem> item;
        std::string modelPath;
        Vec3 centre{};
        Vec3 halfExtent{};

        if (dummy) {
            // The object's own box, not the effective one: a class default does not count.
            const auto own = std::find_if(object.params.begin(), object.params.end(),
                                          [&](const LevelParam& p) { return p.nameHash == hashes_.collisionBound; });
            const std::optional<Vec3> box = vectorValue(own == object.params.end() ? nullptr : &*own);
            if (!box) return;
            // The centre stays zero, so a dummy's box is centred on the object's origin.
            halfExtent = *box;
            hasBox = true;
        } else {
            for (const LevelBound& bound : classLevel.bounds) {
                if (lowerAscii(bound.name) != "collisionbound") continue;
                centre = bound.centre;
                halfExtent = bound.extent;
                hasBox = true;
                break;
            }
        }

        if (consultModel) {
            const std::string mesh = effectiveString(object, classLevel, "meshname");
            if (!mesh.empty()) {
                // Kept even when the archive lacks the model; the entry then rests on the class
                // box alone.
                modelPath = meshModelPath(mesh);
                const ModelData& data = model(modelPath);
                if (data.loaded) {
                    // Mesh bounds only fill a gap: a box declared by the class is neither
                    // replaced, inset nor enlarged here.
                    if (!hasBox && data.hasBounds) {
                        hasBox = true;
                        centre = data.centre;
                        halfExtent = data.halfExtent;
                        // The inset comes before the minimum, so a thin door cannot turn inside
                        // out: 0.25 - 0.24 leaves 0.01, which is then raised to 0.05.
                        if (door) {
                            halfExtent[0] -= kDoorInset;
                            halfExtent[2] -= kDoorInset;
                        }
                        halfExtent[0] = std::max(halfExtent[0], kMinimumHalfExtent);
                        halfExtent[2] = std::max(halfExtent[2], kMinimumHalfExtent);
                        if (halfExtent[1] < kMinimumHalfExtent) {
                            // Must run before the half extent is overwritten. A half height of
                            // 0.01 lifts the centre by 0.02, so the top rises by 0.06 while the
                            // bottom drops by only 0.02.
                            centre[1] += (kMinimumHalfExtent - halfExtent[1]) * 0.5f;
                            halfExtent[1] = kMinimumHalfExtent;
                        }
                    }
                    const auto firstBox = [&] {
                        const CollisionBox& box = data.boxes.front();
                        centre = transformPoint(box.matrix, box.centre);
                        halfExtent = box.halfExtent;
                    };
                    if (const LevelParam* meshCollision = param(hashes_.meshCollision);
                        meshCollision && meshCollision->value != 0) {
                        // The collision item is preferred and leaves the box as it is, so the
                        // entry can carry both.
                        if (data.item) {
                            item = data.item;
                        } else if (!data.boxes.empty()) {
                            firstBox();
                        }
                    }
                    const LevelParam* hasMesh = param(hashes_.hasCollisionMesh);
                    // Kind 98 always takes this step. A solid object takes it only if
                    // MeshCollision gave no item, which keeps the box chosen so far beside such an
                    // item.
                    if (kind == 98 || (solid && !item && hasMesh && integerValue(*hasMesh) != 0)) {
                        // An item without nodes has no root box to copy, so the model's first
                        // stored box is used.
                        if (data.item && !data.item->nodes.empty()) {
                            item = data.item;
                            centre = data.item->nodes.front().centre;
                            halfExtent = data.item->nodes.front().halfExtent;
                        } else if (!data.boxes.empty()) {
                            firstBox();
                        }
                    }
                }
            }
        }

        // A raw value test: -0.0 leaves the bound collision on.
        const LevelParam* boundCollision = param(hashes_.boundCollision);
        const bool boundOn = !boundCollision || boundCollision->value != 0;
        bool enabled = false;
        bool meshOnly = false;
        if (!solid) {
            enabled = boundOn;
            // With BoundCollision off, kind 98 can still collide through its item; other objects
            // that are not solid just become off by default.
            meshOnly = !boundOn && kind == 98;
        } else {
            const LevelParam* destructable = param(hashes_.destructable);
            const LevelParam* noBound = param(hashes_.noBoundCollisions);
            // Destructable 6 turns the default off for kind 67 but not for kind 64.
            enabled = boundOn && (!destructable || integerValue(*destructable) != 6 || kind == 64) &&
                      (!noBound || integerValue(*noBound) == 0);
            meshOnly = !enabled;
        }
        if (meshOnly && !item) return;

        // An explicit switch overrides the default both ways, so this has to wait until enabled is
        // settled.
        if (!candidates_ && !state_.collisionEnabled(name, enabled)) return;
        if (!hasBox && !item) return;

        const Matrix local = placedMatrix(object, classLevel, position);
        ObjectCollision entry;
        entry.name = name;
        entry.className = object.className;
        entry.enabledByDefault = enabled;
        entry.modelPath = std::move(modelPath);
        entry.matrix = parent ? multiply(local, *parent) : local;
        entry.item = std::move(item);
        entry.centre = centre;
        entry.halfExtent = halfExtent;
        out_.push_back(std::move(entry));
    }

    VaskArchive& archive_;
    ClassLookup lookup_;
    const PlacedObjectState& state_;
    bool candidates_;
    Hashes hashes_;
    Level noClass_;
    std::map<std::string, ModelData> models_;
    std::vector<ObjectCollision> out_;
};

enum class Scope { LevelObjects, Nested };

std::vector<ObjectCollision> collectObjectCollisions(VaskArchive& archive, const Level& level,
                                                     const PlacedObjectState& state, bool candidates, Scope scope) {
    ObjectCollisionWalk walk(archive, state, candidates);
    if (scope == Scope::LevelObjects) {
        walk.levelObjects(level);
    } else {
        walk.nestedObjects(level);
    }
    return walk.take();
}

}  // namespace

std::vector<ObjectCollision> objectCollisions(VaskArchive& archive, const Level& level,
                                              const PlacedObjectState& state) {
    return collectObjectCollisions(archive, level, state, false, Scope::LevelObjects);
}

std::vector<ObjectCollision> objectCollisionCandidates(VaskArchive& archive, const Level& level) {
    // The temporary state lives until the return statement ends, longer than the walk that refers
    // to it.
    return collectObjectCollisions(archive, level, PlacedObjectState{}, true, Scope::LevelObjects);
}

std::vector<ObjectCollision> nestedObjectCollisionCandidates(VaskArchive& archive, const Level& level) {
    return collectObjectCollisions(archive, level, PlacedObjectState{}, true, Scope::Nested);
}

bool modelBounds(VaskArchive& archive, const std::string& modelPath, float* centre, float* halfExtent) {
    const ModelData data = loadModel(archive, modelPath);
    if (!data.hasBounds) return false;
    std::copy(data.centre.begin(), data.centre.end(), centre);
    std::copy(data.halfExtent.begin(), data.halfExtent.end(), halfExtent);
    return true;
}

bool modelCollisionBox(VaskArchive& archive, const std::string& modelPath, float* centre, float* halfExtent) {
    const ModelData data = loadModel(archive, modelPath);
    // Unlike the walk, this does not fall back on the model's stored boxes.
    if (!data.item || data.item->nodes.empty()) return false;
    const CollisionNode& root = data.item->nodes.front();
    std::copy(root.centre.begin(), root.centre.end(), centre);
    std::copy(root.halfExtent.begin(), root.halfExtent.end(), halfExtent);
    return true;
}

}  // namespace vorel::assets
