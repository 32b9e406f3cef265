// Character deaths: a script's kill of a level character played out as falling apart, a
// brick burst, a stud drop and, for a friendly character that respawns, its return to where
// it was placed.
#include "game/session/level_session.hpp"

#include "assets/printable_text.hpp"
#include "render/render_math.hpp"
#include "runtime/player/character_death.hpp"
#include "runtime/props/destroy_reaction.hpp"

#include <iostream>

namespace game_level {

namespace {

// Plays out a character's death within a single call. The object's kind decides whether the
// message is handled at all, and the object with its class then gives the steps to take. The place
// of death comes from the live pose or, failing that, from the placement. Falling apart, the brick
// burst, the stud drop and the return to the spawn place follow in that order, and one log line
// closes the call.
constexpr std::uint16_t kFallApartSound = 548;

}  // namespace

bool LevelSession::characterDeathMessage(const std::string& name) {
    const std::optional<std::uint8_t> kind = runner.objectNatives.kindOf(name);
    // False means that the name has no known kind or that its kind uses another effect set;
    // nothing has been changed by then.
    if (!kind || vorel::runtime::destroyEffectSet(*kind) != vorel::runtime::DestroyEffectSet::Set5) return false;
    const vorel::assets::LevelObject* object = nullptr;
    for (const vorel::assets::LevelObject& candidate : level.objects) {
        // Only the candidate is lowered, so the name passed in must already be in lower case.
        if (vorel::render::lower(candidate.name) == name) {
            object = &candidate;
            break;
        }
    }
    const vorel::assets::Level* classLevel = object != nullptr && classLookup ? classLookup(object->className) : nullptr;
    // The message counts as handled, but without the class there is nothing to work out the steps
    // from, so no effect plays and nothing is logged.
    if (classLevel == nullptr) return true;
    const vorel::runtime::CharacterDeathInput input = vorel::runtime::characterDeathInput(*kind, *object, *classLevel);
    const vorel::runtime::DeathSteps steps = vorel::runtime::characterDeathSteps(input);

    const vorel::assets::CharacterObject* character = nullptr;
    for (const vorel::assets::CharacterObject& candidate : drawables.characters) {
        if (vorel::render::lower(candidate.placement.name) == name) {
            character = &candidate;
            break;
        }
    }
    std::optional<game_characters::LevelCharacters::BodyPose> pose;
    if (characters) pose = characters->bodyPose(name);
    std::array<float, 16> matrix{};
    if (pose) {
        // The pose comes first because the character may have moved away from its placement.
        matrix = pose->world;
    } else if (character != nullptr) {
        matrix = vorel::assets::placementMatrix(character->placement);
    }
    const std::array<float, 3> position{matrix[12], matrix[13], matrix[14]};
    // Without a pose or a character object there is no place to die at: nothing bursts or
    // drops at the world's origin.
    const bool placed = pose.has_value() || character != nullptr;

    bool fellApart = false;
    // Falling apart needs the drawable character for its appearance and hat, so a pose alone is
    // not enough. Without a pose, the head and hat matrices keep their defaults.
    if (steps.burst != 0 && character != nullptr) {
        game_fall_apart::DeadCharacter dead;
        dead.name = name;
        dead.appearance = character->appearance;
        dead.hatModel = character->hatModel;
        dead.matrix = matrix;
        if (pose) {
            dead.headMatrix = pose->head;
            dead.hatMatrix = pose->hat;
        }
        fellApart = fallApart.start(*scene, archive, dead);
        // The sound follows the result of the start, so a character that could not be taken apart
        // stays silent.
        if (fellApart) playPropSound(kFallApartSound, position);
    }
    const vorel::runtime::DebrisLineQuery line = debrisLineStandIn();
    // Unlike falling apart, the burst needs only a place, so a posed character without a drawable
    // still gets one.
    if (steps.colourBurst != 0 && effects.loaded && placed) {
        effects.debris.burst(
            vorel::runtime::characterSmashBurst({input.smashColour, input.smashColour2}, *object, *classLevel, position),
            line, line);
    }
    std::optional<std::pair<std::uint8_t, std::uint32_t>> drop;
    const std::optional<vorel::runtime::StudDropRequest> request = vorel::runtime::characterStudDropRequest(
        static_cast<vorel::runtime::CharacterStudDrop>(steps.studDrop), position);
    if (request && studDrops.loaded && placed) {
        // Set only when the drop reports a mode, so the log names a stud drop only if one took
        // place.
        if (const auto mode = studDrops.drop(request, line, line)) drop.emplace(*mode, request->value);
    }
    std::string after;
    if (steps.followUp != 0) {
        // The after-death facts are, in order, whether the character is friendly, whether a
        // friendly one respawns, and whether it mills about.
        const int next = vorel::runtime::characterAfterDeath({input.friendly, input.respawnIfFriendly, input.millAbout});
        if (next == 1) {
            if (characters && character != nullptr) {
                // Uses the original placement, not the matrix above, which may hold the spot where
                // the character died.
                characters->place(name, vorel::assets::placementMatrix(character->placement));
                after = ", back to its spawn place";
            }
        } else if (next == 2) {
            after = " (handing it over to mill about is not carried out)";
        } else {
            after = " (leaving the engaged table is not carried out)";
        }
    }

    std::cout << "character " << vorel::assets::printableText(name) << ": dies at update " << updates;
    if (fellApart) std::cout << ", falls apart";
    if (steps.colourBurst != 0) std::cout << ", bricks";
    if (drop) std::cout << ", stud drop mode " << static_cast<unsigned>(drop->first) << " count " << drop->second;
    std::cout << after;
    if (steps.comesBack != 0) std::cout << " (coming back is not shown)";
    std::cout << " (character sounds and dropped weapons are not produced)\n";
    return true;
}

}  // namespace game_level
