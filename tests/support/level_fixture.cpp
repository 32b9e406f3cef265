/*
 * Makes levels for loader tests by sending them through levelFile and parseLevel, then serves them
 * by class name. LevelClasses stores the parsed levels, and its lookup hands out pointers into
 * that map instead of copies.
 */
#include "tests/support/level_fixture.hpp"

#include "tests/support/level_writer.hpp"

namespace vorel::testsupport {

assets::Level writtenLevel(const assets::Level& level) { return assets::parseLevel(levelFile(level)); }

assets::LevelObject placedObject(const std::string& className, const std::string& name, std::array<float, 3> at,
                                 std::vector<assets::LevelParam> params) {
    assets::LevelObject object;
    object.className = className;
    object.name = name;
    object.params = std::move(params);
    // Appended last, so a caller's own "initialposition" would come before this one in the list.
    object.params.push_back(levelVec3Param("initialposition", at));
    return object;
}

void LevelClasses::add(const std::string& className, const assets::Level& classLevel) {
    // Adding a class name again replaces its earlier level.
    levels[className] = writtenLevel(classLevel);
}

void LevelClasses::addTyped(const std::string& className, std::uint32_t objectType,
                            std::vector<assets::LevelParam> params, std::vector<assets::LevelBound> bounds) {
    assets::Level classLevel;
    classLevel.params = std::move(params);
    classLevel.extraParams.push_back(levelIntParam("ObjectType", static_cast<std::int32_t>(objectType)));
    classLevel.bounds = std::move(bounds);
    add(className, classLevel);
}

assets::ClassLookup classLookupOf(const std::map<std::string, assets::Level>& classes) {
    // The map is captured by reference, so classes added later are found too. An unknown name
    // gives null.
    return [&classes](const std::string& name) -> const assets::Level* {
        const auto found = classes.find(name);
        return found == classes.end() ? nullptr : &found->second;
    };
}

assets::ClassLookup classLookupOf(const std::map<std::string, const assets::Level*>& classes) {
    return [&classes](const std::string& name) -> const assets::Level* {
        const auto found = classes.find(name);
        // A name stored with a null pointer looks the same to the caller as a name that is absent.
        return found == classes.end() ? nullptr : found->second;
    };
}

assets::ClassLookup LevelClasses::lookup() const { return classLookupOf(levels); }

}  // namespace vorel::testsupport
