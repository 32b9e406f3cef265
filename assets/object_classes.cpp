#include "assets/object_classes.hpp"

#include <stdexcept>

namespace vorel::assets {

ClassLookup archiveClassLookup(VaskArchive&) { throw std::runtime_error("class lookup not built yet"); }
bool isStudObject(const LevelObject&, const Level&) { return false; }
bool isSuperBuildBrickObject(const LevelObject&, const Level&) { return false; }
bool createsModelAsProp(std::uint8_t) { return false; }
bool isVehicleClassFile(const Level&) { return false; }
std::string behaviourNames(std::uint32_t) { return ""; }
bool isPropClass(const std::string&) { return false; }
bool isDoorClass(const std::string&) { return false; }
bool isPropFamilyClass(const std::string&) { return false; }
bool isDummyCollisionClass(const std::string&) { return false; }
std::uint32_t objectBehaviours(const LevelObject&, const Level&) { return 0; }

}  // namespace vorel::assets
