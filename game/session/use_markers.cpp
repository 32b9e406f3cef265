// Use markers: the icons on the ground under the use spots, detective spots and levers near
// the player, each showing the ability its object needs or a lock, faded in and out by the
// marker slots, reported when shown or gone and drawn as textured quads.
#include "game/session/level_session.hpp"

#include "assets/printable_text.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace game_level {

namespace {

// Gathers use spots, detective spots and levers into one candidate list and hands it to the marker
// slots together with the viewer, the player and a hook that measures the ground. A second list of
// probe points runs parallel to the candidates, so the hook can find the point for candidate i.
// Comparing the slotted names before and after the slot update tells which markers to report.
// Drawing is separate: it turns the quads of the slots into one batch each.
constexpr const char* kCharacterTable = "tables/tablescharacters.bxls";
constexpr const char* kMarkerFolder = "sprites/game/usemarkers/";
// The order gives the texture numbers their meaning: 0 is usegeneric and 10 is uselocked. The log
// line indexes this array and the renderer receives the same list, so moving a name changes both.
const std::array<const char*, 11> kMarkerTextures{"usegeneric", "usepolice",     "userobber",     "useminer",
                                                  "useastronaut", "usefarmer",   "usechicken",    "usepig",
                                                  "usefireman", "useconstruction", "uselocked"};
// The kinds of the three sources, for the abilities they need.
constexpr std::uint32_t kUseSpotKind = 165;
constexpr std::uint32_t kDetectiveSpotKind = 182;
// The character whose abilities the icons show, and where in the progress image an
// ability's unlocked bit lies.
constexpr std::uint32_t kMarkerCharacter = 9;
constexpr std::uint64_t kUnlockedAbilities = 20974;

}  // namespace

void LevelSession::loadUseMarkers(vorel::assets::VaskArchive& files) {
    // If the archive lacks the table, abilities keeps what it held and no error is raised.
    if (const auto table = files.parseIfPresent(kCharacterTable, vorel::assets::parseTable)) abilities.load(*table);
}

// The ground under a candidate is measured only when it takes a slot (by the update's ground
// hook): most candidates of a busy level never do, and each measure is a probe of the world.
vorel::runtime::UseMarkerCandidate LevelSession::useMarkerCandidate(const std::string& name,
                                                                    const std::array<float, 16>& matrix, bool shown,
                                                                    int ability) const {
    vorel::runtime::UseMarkerCandidate candidate;
    candidate.name = name;
    candidate.matrix = matrix;
    // A hidden object still becomes a candidate, only not a visible one. updateUseMarkers reports
    // changes by walking the candidates, so an object left out of the list would get no line when
    // its marker goes.
    candidate.visible = !playerSeated() && shown && !objectState.isDisabled(name);
    // Locked means that the ability starts locked and its progress bit is still clear; for ability
    // 3 the call is bit(20974, 3). A negative ability is never locked, and testing it first keeps
    // it from being cast to a huge index.
    const bool locked = ability >= 0 && abilities.startsLocked(ability) &&
                        !runner.progress.bit(kUnlockedAbilities, static_cast<std::uint64_t>(ability));
    candidate.texture =
        vorel::runtime::useMarkerTexture(ability, locked, abilities.characterHas(kMarkerCharacter, ability));
    return candidate;
}

// Both lists must grow together, since the ground hook reads probes[i] for candidate i. With four
// use spots, two detective spots and one lever, the lever has index 6 in both. A push missing from
// one list would make later markers look for the ground at another object's point.
std::vector<vorel::runtime::UseMarkerCandidate> LevelSession::useMarkerCandidates(
    std::vector<std::array<float, 3>>& probes) const {
    std::vector<vorel::runtime::UseMarkerCandidate> candidates;
    probes.clear();
    for (const vorel::runtime::UseSpot& spot : useSpots.spots) {
        candidates.push_back(useMarkerCandidate(spot.name, spot.matrix, spot.active && !spot.trigger.empty(),
                                                vorel::runtime::useMarkerKindAbility(kUseSpotKind)));
        probes.push_back(spot.zoneCentre);
    }
    for (const vorel::runtime::DetectiveSpot& spot : detective.spots) {
        candidates.push_back(useMarkerCandidate(spot.name, spot.placement, spot.available && spot.state == 0,
                                                vorel::runtime::useMarkerKindAbility(kDetectiveSpotKind)));
        probes.push_back(spot.useBound.offset);
    }
    for (std::size_t i = 0; i < switches.objects.size(); ++i) {
        const vorel::runtime::SwitchObject& lever = switches.objects[i];
        // Skips before either push, so the lists stay level. The index i still counts the skipped
        // switches, because markerShown takes the position in switches.objects.
        if (!lever.isLever || !lever.lever.hasUseBound) continue;
        candidates.push_back(useMarkerCandidate(lever.name, lever.placement, switches.markerShown(i, buildits.references),
                                                static_cast<int>(lever.lever.ability)));
        probes.push_back(lever.lever.useBoundCentre);
    }
    return candidates;
}

// Works with names instead of slot numbers, so an object that merely changes its slot is not
// reported as gone and shown again.
std::set<std::string> LevelSession::slottedMarkers() const {
    std::set<std::string> names;
    for (const vorel::runtime::UseMarkers::Slot& slot : useMarkers.slots) {
        if (slot.used) names.insert(slot.name);
    }
    return names;
}

void LevelSession::updateUseMarkers(float dt) {
    // Without a player or a camera rig the slots stay as they are, fades included.
    if (!player || !cameraRig) return;
    std::vector<std::array<float, 3>> probes;
    const std::vector<vorel::runtime::UseMarkerCandidate> candidates = useMarkerCandidates(probes);
    const std::set<std::string> before = slottedMarkers();
    const std::array<float, 3> viewer = refreshDrawnEye();
    const std::array<float, 3> position = player->position();
    // The hook borrows the local lists by reference, so it must not be kept beyond this call.
    useMarkers.update(candidates, viewer.data(), position.data(), dt, [&](std::size_t i) {
        return vorel::runtime::useMarkerGround(collision, candidates[i].matrix, probes[i].data());
    });
    const std::set<std::string> after = slottedMarkers();
    for (const vorel::runtime::UseMarkerCandidate& candidate : candidates) {
        const bool now = after.count(candidate.name) != 0;
        if (now == (before.count(candidate.name) != 0)) continue;
        std::cout << "use marker: " << vorel::assets::printableText(candidate.name);
        if (now) {
            const auto texture = static_cast<std::size_t>(candidate.texture);
            // A texture number outside the list prints empty parentheses instead of reading past
            // the array.
            std::cout << " shown (" << (texture < kMarkerTextures.size() ? kMarkerTextures[texture] : "") << ')';
        } else {
            std::cout << " gone";
        }
        std::cout << " at update " << updates << '\n';
    }
}

void LevelSession::drawUseMarkers(const std::array<float, 16>& viewProjection) {
    const std::vector<vorel::runtime::UseMarkerQuad> quads = useMarkers.quads();
    if (quads.empty()) return;
    // The renderer is created with the first quad to draw, so a level that shows no marker never
    // loads these textures here.
    if (!useMarkerRenderer) {
        useMarkerRenderer.emplace(archive, std::vector<std::string>(kMarkerTextures.begin(), kMarkerTextures.end()),
                                  kMarkerFolder);
    }
    std::vector<vorel::runtime::ParticleBatch> batches;
    batches.reserve(quads.size());
    for (const vorel::runtime::UseMarkerQuad& quad : quads) {
        vorel::runtime::ParticleBatch batch;
        batch.texture = quad.texture;
        // Rounding comes first, then the clamp, so the narrowing to a byte cannot wrap: 0.5 gives
        // 128, and 1.2 gives 306, which is held at 255.
        const auto alpha = static_cast<std::uint8_t>(std::clamp(std::lround(quad.alpha * 255.0f), 0L, 255L));
        for (const vorel::runtime::UseMarkerQuad::Corner& corner : quad.corners) {
            batch.vertices.push_back({{corner.x, corner.y, corner.z}, {corner.u, corner.v}, {255, 255, 255, alpha}});
        }
        batches.push_back(std::move(batch));
    }
    useMarkerRenderer->draw(viewProjection, batches);
}

}  // namespace game_level
