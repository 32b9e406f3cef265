#pragma once

// Moves between world levels by the names scripts give to "scenechange": the hub level's
// scene-change objects lead to entry points of other world levels, a level's own ones to entry
// points inside it; two small flows pace the switch.

#include "assets/level.hpp"
#include "assets/placements.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

struct WorldLevelEntry {
    std::string name;  // the world level object's name
    std::string file;  // its level file
};

struct SceneChangeDestination {
    std::string worldLevel;  // as the hub writes it
    std::string levelFile;   // "levels/" + class name + ".blvl"
    std::uint32_t entryHash = 0;       // name hash of the entry object in the destination level
    std::uint32_t fastTravelHash = 0;  // the "FastTravel" reference's object, 0 when none
};

struct SceneChangeObject {
    std::string objectName;
    std::string scene;  // the "SceneChangeBound" text before its first dot
    std::string bound;  // the text after that dot: the name scripts pass to "scenechange"
    std::optional<SceneChangeDestination> destination;
};

struct SameLevelEntry {
    std::string objectName;
    std::string name;  // the name scripts use for it
    std::uint32_t entryHash = 0;
};

inline constexpr std::uint32_t kSceneChangeBoundHash = 0xF5B7BA6Cu;
inline constexpr std::uint32_t kSceneChangeToHash = 0xD2FB9421u;

// Objects named "WorldLevel_..." of a class under "levels/" (both exactly, letter case included).
std::vector<WorldLevelEntry> worldLevels(const assets::Level& level);
// The first world level whose file equals the given one, letter case ignored; both fields
// empty when none does.
WorldLevelEntry worldLevelOfFile(const assets::Level& level, const std::string& file);
// The objects of class "scenechange" (exactly), in level order, with their destinations.
std::vector<SceneChangeObject> sceneChangeObjects(const assets::Level& level);
const SceneChangeObject* findSceneChange(const std::vector<SceneChangeObject>& objects, const std::string& scene,
                                         const std::string& bound);
// The start placement of the first object whose name hash is the destination's entry; none
// when no object has that hash, so that a missing entry point cannot pass for the origin.
std::optional<assets::Placement> destinationPoint(const assets::Level& level, const SceneChangeDestination& destination);
bool destinationInLoadedLevel(const SceneChangeDestination& destination, const std::string& loaded);
// The level's own scene-change objects that lead into the level itself.
std::vector<SameLevelEntry> levelSceneChangeEntries(const assets::Level& level);
// The hub's exits of the loaded world level that lead back into it.
std::vector<SameLevelEntry> masterSameLevelEntries(const std::vector<SceneChangeObject>& objects,
                                                   const std::string& loaded);
std::vector<SameLevelEntry> sameLevelEntries(const assets::Level& level, const std::vector<SceneChangeObject>& objects,
                                             const std::string& loaded);
const SameLevelEntry* findSameLevelEntry(const std::vector<SameLevelEntry>& entries, const std::string& name);

// Hands a destination out once the caller has been ready for more than three updates.
struct SceneChangeFlow {
    std::optional<SceneChangeDestination> pending;
    bool ready = false;
    std::uint32_t readyUpdates = 0;

    // False, keeping the pending destination, while one is pending.
    bool request(const SceneChangeDestination& destination);
    void update(bool callerReady);
    std::optional<SceneChangeDestination> takeSwitch();
};

// Hands an entry out in the update after its request.
struct SameLevelEntryFlow {
    std::optional<SameLevelEntry> pending;
    std::uint32_t updates = 0;

    bool request(const SameLevelEntry& entry);
    void update();
    std::optional<SameLevelEntry> takeEntry();
};

}  // namespace vorel::runtime
