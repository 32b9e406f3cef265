/*
 * Reads scene-change objects out of level data and holds two small state machines that carry
 * requests through to the switch. sceneChangeObjects resolves references to world levels listed in
 * the same level, while levelSceneChangeEntries collects those that stay inside their own level;
 * sameLevelEntries joins the latter with the records that lead from the loaded level back into it.
 * Lookups by name ignore letter case, and references are matched by name hash. Each flow holds one
 * request at a time and hands it out once, after enough calls of update.
 */
#include "runtime/world/scene_change.hpp"

#include "assets/archive.hpp"
#include "assets/path_name_hash.hpp"
#include "assets/pooled.hpp"

namespace vorel::runtime {

namespace {

using assets::Level;
using assets::LevelParam;
using assets::lowerAscii;

bool sameName(const std::string& a, const std::string& b) { return lowerAscii(a) == lowerAscii(b); }

bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// The first parameter of that hash in the object's own list.
const LevelParam* ownParam(const assets::LevelObject& object, std::uint32_t hash) {
    for (const LevelParam& p : object.params) {
        if (p.nameHash == hash) return &p;
    }
    return nullptr;
}

// Accepts the null that ownParam gives for an absent parameter, so the two can be chained. Just
// the first block is read.
std::optional<std::string> textOf(const LevelParam* p) {
    if (!p || p->type != assets::kParamText || p->blocks.empty()) return std::nullopt;
    return assets::detail::cString(p->blocks.front());
}

struct Reference {
    std::uint32_t level = 0;   // 0: the parameter's own level, else a world level's name hash
    std::uint32_t object = 0;  // name hash of the referenced object
};

// A reference counts only with exactly one block of at least 8 bytes.
std::optional<Reference> referenceOf(const LevelParam* p) {
    if (!p || p->type != assets::kParamReference || p->blocks.size() != 1 || p->blocks.front().size() < 8) {
        return std::nullopt;
    }
    return Reference{assets::readU32(p->blocks.front(), 0), assets::readU32(p->blocks.front(), 4)};
}

// Compared exactly, so letter case matters here, unlike in the sameName lookups.
constexpr const char* kSceneChangeClass = "scenechange";

}  // namespace

std::vector<WorldLevelEntry> worldLevels(const Level& level) {
    std::vector<WorldLevelEntry> out;
    for (const auto& object : level.objects) {
        if (startsWith(object.name, "WorldLevel_") && startsWith(object.className, "levels/")) {
            // The class name keeps its own prefix: class levels/a gives the file
            // levels/levels/a.blvl.
            out.push_back({object.name, "levels/" + object.className + ".blvl"});
        }
    }
    return out;
}

WorldLevelEntry worldLevelOfFile(const Level& level, const std::string& file) {
    // The first match wins, and no match gives a default-constructed entry rather than an error.
    for (auto& entry : worldLevels(level)) {
        if (sameName(entry.file, file)) return entry;
    }
    return {};
}

std::vector<SceneChangeObject> sceneChangeObjects(const Level& level) {
    const std::vector<WorldLevelEntry> worlds = worldLevels(level);
    const std::uint32_t fastTravelHash = assets::nameHash("FastTravel");
    std::vector<SceneChangeObject> out;
    for (const auto& object : level.objects) {
        if (object.className != kSceneChangeClass) continue;
        SceneChangeObject record;
        record.objectName = object.name;
        if (const auto text = textOf(ownParam(object, kSceneChangeBoundHash))) {
            // Splits at the first dot: a.b.c gives scene a and bound b.c. Without a dot both stay
            // empty, yet the record is still returned.
            const auto dot = text->find('.');
            if (dot != std::string::npos) {
                record.scene = text->substr(0, dot);
                record.bound = text->substr(dot + 1);
            }
        }
        if (const auto to = referenceOf(ownParam(object, kSceneChangeToHash)); to && !worlds.empty()) {
            for (const auto& world : worlds) {
                // A hash that matches no listed world leaves the destination unset. The loop runs
                // on after a match, so the later of two worlds with the same hash wins.
                if (assets::nameHash(world.name) == to->level) {
                    record.destination = SceneChangeDestination{world.name, world.file, to->object, 0};
                }
            }
        }
        if (record.destination) {
            // Without a valid reference the hash stays 0. The level half of the reference is not
            // looked at.
            if (const auto fast = referenceOf(ownParam(object, fastTravelHash))) {
                record.destination->fastTravelHash = fast->object;
            }
        }
        out.push_back(std::move(record));
    }
    return out;
}

// The pointer refers into the given vector and is valid only while that vector keeps its elements
// in place.
const SceneChangeObject* findSceneChange(const std::vector<SceneChangeObject>& objects, const std::string& scene,
                                         const std::string& bound) {
    for (const auto& object : objects) {
        if (sameName(object.scene, scene) && sameName(object.bound, bound)) return &object;
    }
    return nullptr;
}

std::optional<assets::Placement> destinationPoint(const Level& level, const SceneChangeDestination& destination) {
    for (const auto& object : level.objects) {
        // A hash cannot be turned back into a name, so the first object whose name hashes to it
        // supplies the name for the start lookup.
        if (assets::nameHash(object.name) == destination.entryHash) return assets::objectStart(level, object.name);
    }
    return std::nullopt;
}

bool destinationInLoadedLevel(const SceneChangeDestination& destination, const std::string& loaded) {
    return !loaded.empty() && sameName(destination.worldLevel, loaded);
}

std::vector<SameLevelEntry> levelSceneChangeEntries(const Level& level) {
    std::vector<SameLevelEntry> out;
    for (const auto& object : level.objects) {
        if (object.className != kSceneChangeClass) continue;
        const auto text = textOf(ownParam(object, kSceneChangeBoundHash));
        const auto to = referenceOf(ownParam(object, kSceneChangeToHash));
        // The text is kept whole, not split at a dot, and level 0 limits the list to references
        // within this level.
        if (text && to && to->level == 0) out.push_back({object.name, *text, to->object});
    }
    return out;
}

std::vector<SameLevelEntry> masterSameLevelEntries(const std::vector<SceneChangeObject>& objects,
                                                   const std::string& loaded) {
    std::vector<SameLevelEntry> out;
    for (const auto& object : objects) {
        // The record must start in the loaded level as well as lead to it. Records whose text had
        // no dot drop out through their empty bound.
        if (!object.destination || object.bound.empty() || !sameName(object.scene, loaded)) continue;
        if (!destinationInLoadedLevel(*object.destination, loaded)) continue;
        out.push_back({object.objectName, object.bound, object.destination->entryHash});
    }
    return out;
}

std::vector<SameLevelEntry> sameLevelEntries(const Level& level, const std::vector<SceneChangeObject>& objects,
                                             const std::string& loaded) {
    // The level's own entries go first, so findSameLevelEntry prefers them to a table entry of the
    // same name.
    std::vector<SameLevelEntry> out = levelSceneChangeEntries(level);
    for (auto& entry : masterSameLevelEntries(objects, loaded)) out.push_back(std::move(entry));
    return out;
}

const SameLevelEntry* findSameLevelEntry(const std::vector<SameLevelEntry>& entries, const std::string& name) {
    for (const auto& entry : entries) {
        if (sameName(entry.name, name)) return &entry;
    }
    return nullptr;
}

bool SceneChangeFlow::request(const SceneChangeDestination& destination) {
    if (pending) return false;
    pending = destination;
    ready = false;
    readyUpdates = 0;
    return true;
}

void SceneChangeFlow::update(bool callerReady) {
    if (!pending) return;
    // Readiness latches: once seen, later callerReady values are ignored. The update that sees it
    // leaves the count at 0 and each later one adds 1.
    if (!ready) {
        ready = callerReady;
        readyUpdates = 0;
    } else {
        ++readyUpdates;
    }
}

std::optional<SceneChangeDestination> SceneChangeFlow::takeSwitch() {
    // The count must reach 4, so the switch is available after the fifth update, counting the one
    // that became ready.
    if (!pending || !ready || readyUpdates <= 3) return std::nullopt;
    std::optional<SceneChangeDestination> out = std::move(pending);
    // A moved-from optional still holds a value; without the reset the flow would stay pending and
    // refuse further requests.
    pending.reset();
    ready = false;
    return out;
}

bool SameLevelEntryFlow::request(const SameLevelEntry& entry) {
    if (pending) return false;
    pending = entry;
    updates = 0;
    return true;
}

void SameLevelEntryFlow::update() {
    if (pending) ++updates;
}

std::optional<SameLevelEntry> SameLevelEntryFlow::takeEntry() {
    // At least one update must follow the request, so a take straight after it gets nothing.
    if (!pending || updates == 0) return std::nullopt;
    std::optional<SameLevelEntry> out = std::move(pending);
    pending.reset();
    return out;
}

}  // namespace vorel::runtime
