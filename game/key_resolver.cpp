/*
 * Looks up a key code after turning underscores into blanks, so "Left_Shift" is asked for as "Left
 * Shift".
 */
#include "game/key_resolver.hpp"

#include "qol/controls_ports.hpp"

#include <algorithm>

int resolveKey(const std::string& name) {
    std::string spaced = name;
    std::replace(spaced.begin(), spaced.end(), '_', ' ');
    return vorel::runtime::sdlKeyResolver(spaced);
}
