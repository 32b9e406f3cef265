#pragma once
// The level's hinged and sliding doors: one record per door object with a placed model, its
// runtime door state, and the posing of its one or two leaves in the render scene. When a door
// opens, closes or sounds is the runtime's door rule; the session advances and poses.
#include "assets/archive.hpp"
#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "assets/object_collision.hpp"
#include "runtime/world/doors.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vorel::render {
class Scene;
}

namespace game_doors {

struct DoorObject {
    std::string name;  // the placement and collision name
    vorel::runtime::DoorParams params;
    vorel::runtime::DoorState state;  // starts closed
    std::uint64_t instance = 0;       // the placed model's scene instance
    std::array<float, 16> matrix{};   // its placement matrix
    // The rest draw matrices of model nodes 0 and 1 (identity for a node the model lacks).
    std::array<std::array<float, 16>, 2> leafMatrices{};
    // The pivot points of nodes 0 and 1 from the model's node table (zeros when absent).
    std::array<std::array<float, 3>, 2> hinges{};
    std::array<float, 3> soundPosition{};  // the translation of `matrix`
    std::uint16_t soundOwner = 0;          // set by the session after loading
};

// Placement name as written -> its scene instance and placement matrix; a later placement of
// the same name replaces an earlier one.
using PlacedInstances = std::map<std::string, std::pair<std::uint64_t, std::array<float, 16>>>;

// One door per door-class collision that has a placed instance, a model path, a level object
// of its name (the last one wins), its model in the archive and a class level. Every door
// object of the level that did not become a door gets one line on `log` naming it and why:
// what its last collision lacked, or, with no collision at all, the first thing its data lacks
// for one. Reading or parsing a present model fails with the archive's or the reader's error.
std::vector<DoorObject> loadDoors(vorel::assets::VaskArchive& archive, const vorel::assets::Level& level,
                                  const vorel::assets::ClassLookup& classLookup,
                                  const std::vector<vorel::assets::ObjectCollision>& collisions,
                                  const PlacedInstances& instances, std::ostream& log);

// Writes the leaves' node matrices: the door pose applied to each leaf's rest matrix. Leaf 1
// only for a two-leaf door.
void poseDoor(vorel::render::Scene& scene, const DoorObject& door);

}  // namespace game_doors
