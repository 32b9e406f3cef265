#include "assets/level.hpp"
#include <stdexcept>
namespace vorel::assets {
Level parseLevel(const std::vector<std::uint8_t>&) { throw std::runtime_error("level reader not built yet"); }
const LevelParam* effectiveParam(const LevelObject&, const Level&, std::uint32_t) { return nullptr; }
std::string effectiveString(const LevelObject&, const Level&, const std::string&) { return ""; }
std::string stringParam(const std::vector<LevelParam>&, const std::string&) { return ""; }
std::uint32_t objectReferenceHash(const LevelParam&) { return 0; }
std::int32_t objectKind(const LevelObject&, const Level&) { return 0; }
std::string objectCutsceneCharacter(const LevelObject&, const Level&) { return ""; }
std::optional<float> levelShadowRadius(const Level&) { return std::nullopt; }
std::array<std::uint8_t, 3> levelBackgroundColour(const Level&) { return {0, 0, 0}; }
}
