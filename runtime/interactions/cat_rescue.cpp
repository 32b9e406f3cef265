/*
 * Runs a small state machine for each cat spot and reports the clips to start and the objects to
 * disable. Loading builds the spots, a request only stores the wanted state, and the next update
 * enters it. Names to disable pile up until they are taken, apart from the clips that update
 * returns.
 */
#include "runtime/interactions/cat_rescue.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/interactions/object_references.hpp"

#include <utility>

namespace vorel::runtime {
namespace {

AnimationPlay catClip(const std::string& cat, const char* clip, bool loop) {
    AnimationPlay play;
    play.object = cat;
    play.request.clip = clip;
    play.request.loop = loop;
    play.request.mode = loop ? 1 : 0;
    play.request.transitionSeconds = 0.0f;
    return play;
}

}  // namespace

void CatRescueSet::load(const assets::Level& level,
                        const std::function<const assets::Level*(const std::string&)>& classLookup) {
    spots.clear();
    disabled.clear();
    const LevelObjectNames names = levelObjectNames(level);
    for (const assets::LevelObject& object : level.objects) {
        if (object.className != kCatRescueClass) continue;
        const assets::Level* classLevel = classLookup(object.className);
        // Without the class level the "Cat" reference cannot be resolved, so the spot is left out
        // altogether.
        if (classLevel == nullptr) continue;
        CatRescueSpot spot;
        spot.spot = assets::lowerAscii(object.name);
        spot.cat = referencedObject(object, *classLevel, "Cat", names);
        spots.push_back(std::move(spot));
    }
}

std::vector<AnimationPlay> CatRescueSet::update(float dt) {
    std::vector<AnimationPlay> plays;
    for (CatRescueSpot& spot : spots) {
        // A new spot has state 0 and next 1, so its first update enters state 1 and starts the
        // sitting loop. Nothing here moves on when a clip ends; later states come from request.
        if (spot.state == spot.next) {
            spot.time += dt;
            continue;
        }
        const char* clip = nullptr;
        bool loop = false;
        switch (spot.next) {
            case 1: clip = "idle_sat", loop = true; break;
            case 4: clip = "rescuecat_jump"; break;
            case 6: clip = "rescuecat_jump_idle", loop = true; break;
            case 7: clip = "rescuecat_rescue"; break;
            case 8:
                if (!spot.cat.empty()) disabled.push_back(spot.cat);
                disabled.push_back(spot.spot);
                break;
            // A state without a clip is still entered and resets the time, but the cat gets no new
            // clip.
            default: break;
        }
        if (clip != nullptr && !spot.cat.empty()) plays.push_back(catClip(spot.cat, clip, loop));
        spot.state = spot.next;
        spot.time = 0.0f;
    }
    return plays;
}

void CatRescueSet::request(const std::string& spot, std::uint32_t state) {
    for (CatRescueSpot& s : spots) {
        // Only the last request before an update counts, and asking for the current state cancels
        // a pending change.
        if (s.spot == spot) s.next = static_cast<std::int32_t>(state);
    }
}

// The exchange empties the list as it is returned, so each entry is handed out once.
std::vector<std::string> CatRescueSet::takeDisabled() { return std::exchange(disabled, {}); }

std::vector<std::string> CatRescueSet::cats() const {
    std::vector<std::string> out;
    for (const CatRescueSpot& spot : spots) {
        if (!spot.cat.empty()) out.push_back(spot.cat);
    }
    return out;
}

}  // namespace vorel::runtime
