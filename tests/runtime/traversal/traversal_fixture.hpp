/*
 * Builds levels without files: a test fills a map of classes, places objects that refer to its
 * keys by name, and passes the level and the map's lookup to a loader.
 */
#pragma once

// In-memory levels for the traversal fixtures: placed objects of named classes, and the class
// lookup the loaders take.

#include "assets/level.hpp"
#include "tests/support/level_fixture.hpp"
#include "tests/support/level_writer.hpp"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vorel::testsupport {

inline assets::LevelObject placedObject(const std::string& name, const std::string& className,
                                        std::array<float, 3> position, float yawDegrees,
                                        std::vector<assets::LevelParam> extra = {}) {
    assets::LevelObject object;
    object.name = name;
    object.className = className;
    // The pose is stored as ordinary parameters, with the yaw in degrees as the middle component,
    // so 90 becomes {0, 90, 0}.
    object.params = {levelVec3Param("initialposition", position), levelVec3Param("initialorientation", {0, yawDegrees, 0})};
    // Extras follow the pose in the order given.
    for (auto& p : extra) object.params.push_back(std::move(p));
    return object;
}

struct ClassSet {
    std::map<std::string, assets::Level> classes;
    std::function<const assets::Level*(const std::string&)> lookup() const {
        return vorel::testsupport::classLookupOf(classes);
    }
};

}  // namespace vorel::testsupport
