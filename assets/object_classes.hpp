#pragma once

#include "assets/archive.hpp"
#include "assets/level.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace vorel::assets {

// Maps an object's class name to its class level ("levels/" + class name + ".blvl"). A null
// result means the class has no class level; every loader skips such objects.
using ClassLookup = std::function<const Level*(const std::string&)>;

// The standard lookup over the archive. It never returns null: each class file is parsed once
// and cached by its exact name, a missing file is cached as an empty level, and a read or
// parse failure propagates without caching anything. Copies share one cache; the archive must
// outlive every copy. Returned pointers stay valid for the cache's life.
ClassLookup archiveClassLookup(VaskArchive& archive);

// Behaviour bits of a placed object, as the level census reports them.
inline constexpr std::uint32_t kBehaviourCollision = 1;
inline constexpr std::uint32_t kBehaviourDoor = 2;
inline constexpr std::uint32_t kBehaviourStud = 4;
inline constexpr std::uint32_t kBehaviourVehicle = 8;
inline constexpr std::uint32_t kBehaviourSuperBrick = 16;

// Kind 61 with no "pickuptype", a non-integer one, or one of at most 3.
bool isStudObject(const LevelObject& object, const Level& classLevel);
// Kind 132 with "pickuptype" 103.
bool isSuperBuildBrickObject(const LevelObject& object, const Level& classLevel);
// Kinds 0, 64 and 67 create their model as a prop.
bool createsModelAsProp(std::uint8_t kind);
// The level's first integer "ObjectType" declaration (params, then extraParams) is 183.
bool isVehicleClassFile(const Level& level);
// The set bits' names in bit order joined by ","; bits above 4 are ignored.
std::string behaviourNames(std::uint32_t bits);

// Class-name tests; letter case does not matter.
bool isPropClass(const std::string& className);
bool isDoorClass(const std::string& className);
bool isPropFamilyClass(const std::string& className);
bool isDummyCollisionClass(const std::string& className);

std::uint32_t objectBehaviours(const LevelObject& object, const Level& classLevel);

}  // namespace vorel::assets
