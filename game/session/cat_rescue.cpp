// The level's rescue cats: their spots load with the animated-prop names, which the cats join so
// that their clips can play.
#include "game/session/level_session.hpp"

namespace game_level {

void LevelSession::addCatNames(std::set<std::string>& names) {
    cats.load(level, classLookup);
    for (const std::string& cat : cats.cats()) names.insert(cat);
}

}  // namespace game_level
