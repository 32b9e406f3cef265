#pragma once

// In-memory levels for the loaders: class levels by name behind a class lookup and placed
// objects, every level written with the level writer and read back.

#include "assets/level.hpp"
#include "assets/object_classes.hpp"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace vorel::testsupport {

// The level as the level reader gives it back after the writer wrote it.
assets::Level writtenLevel(const assets::Level& level);

// An object of a class placed at a position ("initialposition"), with its own parameters.
assets::LevelObject placedObject(const std::string& className, const std::string& name, std::array<float, 3> at,
                                 std::vector<assets::LevelParam> params = {});

// A class lookup over class levels by class name; valid while the map lives and holds them.
assets::ClassLookup classLookupOf(const std::map<std::string, assets::Level>& classes);
assets::ClassLookup classLookupOf(const std::map<std::string, const assets::Level*>& classes);

// Class levels by class name, each written and read back when added.
struct LevelClasses {
    std::map<std::string, assets::Level> levels;

    void add(const std::string& className, const assets::Level& classLevel);
    // A class level whose second parameter list holds "ObjectType" (type 7) and whose first
    // holds the given parameters, with the given bounds.
    void addTyped(const std::string& className, std::uint32_t objectType, std::vector<assets::LevelParam> params = {},
                  std::vector<assets::LevelBound> bounds = {});
    // Valid while this set lives and is not changed.
    assets::ClassLookup lookup() const;
};

}  // namespace vorel::testsupport
