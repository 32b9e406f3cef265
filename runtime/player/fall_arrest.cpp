/*
 * Keeps the table of engaged characters and catches those that are in the air inside a fall-arrest
 * bound. engage and release manage the slots of two sides, while setOnGround records who is
 * airborne. The member fallArrestUpdate joins this with position facts from the caller, hands the
 * list to the free function of the same name and stores the returned marks. Bounds travel as
 * indices into level.bounds, and boundEnabled is read with the same indices.
 */
#include "runtime/player/fall_arrest.hpp"

#include "assets/path_name_hash.hpp"

#include <algorithm>
#include <cmath>

namespace vorel::runtime {

EngageResult EngagedTable::engage(const std::string& name, bool primarySide) {
    EngageResult result;
    // A name engaged on either side is refused here, so it never holds slots on both.
    if (engaged.count(name) != 0) {
        result.alreadyEngaged = 1;
        return result;
    }
    result.answered = 1;
    auto& slots = primarySide ? primary : secondary;
    for (std::string& slot : slots) {
        // An empty string marks a free slot, so names passed in must not be empty. Slots freed by
        // release are filled again from the front.
        if (!slot.empty()) continue;
        slot = name;
        engaged[name] = primarySide;
        result.engaged = 1;
        return result;
    }
    result.full = 1;
    return result;
}

// force overrides keep. The side must be the one the name engaged on, since only those slots are
// searched. Marks and the airborne entry stay after a release.
bool EngagedTable::release(const std::string& name, bool primarySide, bool keep, bool force) {
    if (keep && !force) return false;
    const auto it = engaged.find(name);
    if (it == engaged.end()) return false;
    auto& slots = primarySide ? primary : secondary;
    const auto slot = std::find(slots.begin(), slots.end(), name);
    if (slot != slots.end()) slot->clear();
    engaged.erase(it);
    return true;
}

std::size_t EngagedTable::count(bool primarySide) const {
    const auto& slots = primarySide ? primary : secondary;
    return static_cast<std::size_t>(std::count_if(slots.begin(), slots.end(), [](const std::string& s) { return !s.empty(); }));
}

void EngagedTable::setOnGround(const std::string& name, bool ground) {
    // Only airborne names are stored, so a name never reported here counts as standing on the
    // ground.
    if (ground) {
        airborne.erase(name);
    } else {
        airborne.insert(name);
    }
}

bool EngagedTable::onGround(const std::string& name) const { return airborne.count(name) == 0; }

std::uint8_t EngagedTable::mark(const std::string& name) const {
    const auto it = marks.find(name);
    return it == marks.end() ? 0 : it->second;
}

std::vector<FallArrestHit> EngagedTable::fallArrestUpdate(
    const assets::Level& level, const std::vector<std::uint64_t>& bounds, const std::vector<std::uint8_t>& boundEnabled,
    const std::function<std::optional<FallArrestCharacter>(const std::string&)>& facts) {
    std::vector<FallArrestCharacter> characters;
    for (const std::string& name : primary) {
        if (name.empty() || !facts) continue;
        std::optional<FallArrestCharacter> character = facts(name);
        if (!character) continue;
        // The table's own name, ground state and mark replace whatever facts filled in.
        character->name = name;
        character->onGround = onGround(name) ? 1 : 0;
        character->mark = mark(name);
        characters.push_back(std::move(*character));
    }
    // The qualifier is needed because the member function hides the free one.
    std::vector<FallArrestHit> hits = runtime::fallArrestUpdate(level, bounds, boundEnabled, characters);
    // Without storing the marks, a caught character would be reported again on every update.
    for (const FallArrestCharacter& character : characters) marks[character.name] = character.mark;
    return hits;
}

std::vector<std::uint64_t> fallArrestBounds(const assets::Level& level) {
    std::vector<std::uint64_t> found;
    for (std::size_t i = 0; i < level.bounds.size(); ++i) {
        const std::string& name = level.bounds[i].name;
        // The prefix is 10 characters long, so "FALLARREST_2" matches and "FallArr" does not.
        if (name.size() >= 10 && assets::lowerAscii(name.substr(0, 10)) == "fallarrest") found.push_back(i);
    }
    return found;
}

// Extents are measured from the centre: with a box extent of 2 along x, a dx of 1.9 can be inside
// and exactly 2 is outside. Shapes without a case contain nothing.
bool pointInFallArrestBound(const assets::LevelBound& bound, bool enabled, const std::array<float, 3>& point) {
    if (!enabled) return false;
    const float dx = point[0] - bound.centre[0];
    const float dy = point[1] - bound.centre[1];
    const float dz = point[2] - bound.centre[2];
    switch (bound.shape) {
    case 2: return std::sqrt(dx * dx + dy * dy + dz * dz) < bound.extent[0];
    case 3:
        return std::fabs(dx) < bound.extent[0] && std::fabs(dy) < bound.extent[1] && std::fabs(dz) < bound.extent[2];
    case 4:
    case 6: return std::sqrt(dx * dx + dz * dz) < bound.extent[0] && std::fabs(dy) < bound.extent[1];
    default: return false;
    }
}

std::vector<FallArrestHit> fallArrestUpdate(const assets::Level& level, const std::vector<std::uint64_t>& bounds,
                                            const std::vector<std::uint8_t>& boundEnabled,
                                            std::vector<FallArrestCharacter>& characters) {
    std::vector<FallArrestHit> hits;
    // Six matches the slots of one side. Characters skipped as ineligible, grounded or marked
    // still use up one of the six.
    const std::size_t examined = std::min<std::size_t>(characters.size(), 6);
    for (std::size_t c = 0; c < examined; ++c) {
        FallArrestCharacter& character = characters[c];
        if (character.eligible == 0 || character.onGround != 0 || character.mark != 0) continue;
        for (const std::uint64_t index : bounds) {
            // An index must be valid in both arrays; a bound without an enabled entry is passed
            // over.
            if (index >= level.bounds.size() || index >= boundEnabled.size()) continue;
            if (!pointInFallArrestBound(level.bounds[index], boundEnabled[index] != 0, character.position)) continue;
            character.mark = kFallArrestCaught;
            hits.push_back({character.name, index});
            // One hit per character: with overlapping bounds, the first in list order is reported.
            break;
        }
    }
    return hits;
}

// The CharacterSounds overload forwards here, so the index is chosen in one place.
std::uint16_t fallArrestSoundId(const std::array<std::uint16_t, 34>& sounds) { return sounds[20]; }

std::uint16_t fallArrestSoundId(const CharacterSounds& sounds) { return fallArrestSoundId(sounds.ids); }

}  // namespace vorel::runtime
