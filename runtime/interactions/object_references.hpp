#pragma once

// How the scanner and detective loaders resolve the object references of their parameters:
// one table per load from the name key of every level object to its lower-cased name.

#include "assets/level.hpp"

#include <cstdint>
#include <map>
#include <string>

namespace vorel::runtime {

using LevelObjectNames = std::map<std::uint32_t, std::string>;

// nameHash of every object's name to that name lower-cased, in level order: a later object
// with the same key replaces an earlier one.
LevelObjectNames levelObjectNames(const assets::Level& level);

// The lower-cased name of the object that the effective parameter `name` references; empty
// when the parameter is absent, is no object reference or names no object of the table.
std::string referencedObject(const assets::LevelObject& object, const assets::Level& classLevel, const char* name,
                             const LevelObjectNames& names);

}  // namespace vorel::runtime
