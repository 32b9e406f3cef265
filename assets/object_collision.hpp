#pragma once

#include "assets/archive.hpp"
#include "assets/level.hpp"
#include "assets/model_collision.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vorel::assets {

// The live state of a level's placed objects, by object name. The owners insert and erase
// names directly and must store them lower-cased: the queries lower-case the name they get.
struct PlacedObjectState {
    std::set<std::string> hidden;    // not drawn, and counted as disabled
    std::set<std::string> disabled;
    std::map<std::string, bool> collisionSwitches;  // collision switched on or off explicitly

    bool isHidden(const std::string& name) const;
    bool isDisabled(const std::string& name) const;  // hidden or disabled
    // The switch stored for the name, else the fallback.
    bool collisionEnabled(const std::string& name, bool fallback) const;
};

// The kind every placed object's collision carries into the collision world.
inline constexpr std::uint32_t kObjectCollisionKind = 6;

// The collision one placed object gives the collision world: a box in the object's frame,
// the collision mesh of its model, or both.
struct ObjectCollision {
    // For an object inside a class level, the dotted path of names from the level's object
    // down to it, in the letter case the levels store.
    std::string name;
    std::string className;
    bool enabledByDefault = false;  // on when the placed-object state has no switch for it
    std::string modelPath;          // empty when no model was consulted
    std::uint32_t kind = kObjectCollisionKind;
    std::array<float, 16> matrix{};  // world matrix, column order
    // Entries made by one walk from the same model share one item.
    std::shared_ptr<const CollisionItem> item;
    std::array<float, 3> centre{};      // box centre in the object's frame
    std::array<float, 3> halfExtent{};  // box half extents along the object's axes
};

// The walks below read class levels and models from the archive, each at most once per call,
// and change nothing else. A class level or model that is missing is no error; one that
// exists but does not parse fails the whole call.

// The entries of the level's own objects that are on for the state.
std::vector<ObjectCollision> objectCollisions(VaskArchive& archive, const Level& level,
                                              const PlacedObjectState& state);
// Every possible entry of the level's own objects, each carrying its default switch.
std::vector<ObjectCollision> objectCollisionCandidates(VaskArchive& archive, const Level& level);
// Every possible entry of the objects inside the class levels of the level's objects, at
// most nine class levels deep.
std::vector<ObjectCollision> nestedObjectCollisionCandidates(VaskArchive& archive, const Level& level);

// Both read and parse the model on every call; the two outputs (three floats each) are
// written only when the result is true.
// The box around the model's node meshes in its own frame (nodes named "NoBounds..." left out).
bool modelBounds(VaskArchive& archive, const std::string& modelPath, float* centre, float* halfExtent);
// The root box of the model's first collision item, when it has a box tree.
bool modelCollisionBox(VaskArchive& archive, const std::string& modelPath, float* centre, float* halfExtent);

}  // namespace vorel::assets
