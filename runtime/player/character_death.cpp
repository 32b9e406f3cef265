/*
 * Decides how a character's death plays out and runs the timing of its return. characterDeathInput
 * reads the object's parameters, and characterDeathSteps turns them into flags for the visible
 * break-up and for either coming back or disappearing. Its studDrop value is a CharacterStudDrop,
 * the kind characterStudDropRequest expects. The one state kept between calls is
 * CharacterComeBack, which characterComeBackStep advances once per call.
 */
#include "runtime/player/character_death.hpp"

#include "runtime/props/prop_params.hpp"

#include <bit>

namespace vorel::runtime {

namespace {

std::optional<std::int32_t> integerParam(const assets::LevelObject& object, const assets::Level& classLevel,
                                         const char* name) {
    return propInteger(propParam(object, classLevel, name));
}

std::optional<std::uint32_t> colourParam(const assets::LevelObject& object, const assets::Level& classLevel,
                                         const char* name) {
    const std::optional<std::array<float, 3>> rgb = assets::vectorValue(propParam(object, classLevel, name));
    if (!rgb) return std::nullopt;
    return debrisColourOf(*rgb);
}

}  // namespace

// Leaves gone, keepA and keepB at 0; they do not come from parameters and must be set before
// characterDeathSteps for them to count.
CharacterDeathInput characterDeathInput(std::uint8_t kind, const assets::LevelObject& object,
                                        const assets::Level& classLevel) {
    CharacterDeathInput input;
    input.fallApartSetting = static_cast<std::uint8_t>(integerParam(object, classLevel, "DisableFallapart").value_or(0) & 3);
    const bool boss = integerParam(object, classLevel, "Boss_IsBoss").value_or(0) != 0;
    // The boss test comes first, so a boss of kind 121 is judged by CharacterEnum and not by
    // IsPelmin. A missing CharacterEnum reads as 0 and therefore breaks apart.
    if (kind == 27 || kind == 149 || boss) {
        input.breaksApart = integerParam(object, classLevel, "CharacterEnum").value_or(0) != 145 ? 1 : 0;
    } else if (kind == 121) {
        input.breaksApart = integerParam(object, classLevel, "IsPelmin").value_or(0) != 0 ? 1 : 0;
    }
    if (const auto colour = colourParam(object, classLevel, "SmashDebrisColour")) {
        input.hasSmashColour = 1;
        input.smashColour = *colour;
        // The second colour is read only when the first exists, and repeats it when absent.
        input.smashColour2 = colourParam(object, classLevel, "SmashDebrisColour2").value_or(*colour);
    }
    // Only the lowest bit counts here, so 2 reads as not friendly, whereas the next two settings
    // accept any non-zero value.
    input.friendly = static_cast<std::uint8_t>(integerParam(object, classLevel, "AIFriendly").value_or(0) & 1);
    input.respawnIfFriendly = integerParam(object, classLevel, "AIRespawnIfFriendly").value_or(1) != 0 ? 1 : 0;
    input.millAbout = integerParam(object, classLevel, "AIMillAbout").value_or(0) != 0 ? 1 : 0;
    return input;
}

DeathSteps characterDeathSteps(const CharacterDeathInput& input) {
    DeathSteps steps;
    if (input.gone == 0) {
        // Setting 0 bursts a character that breaks apart and drops others into pieces, 1 gives
        // pieces for both, and 2 or 3 shows nothing.
        if (input.fallApartSetting == 0 && input.breaksApart != 0) {
            steps.burst = 1;
            steps.effect = 1;
        } else if (input.fallApartSetting <= 1) {
            steps.pieces = 1;
            steps.effect = 1;
            steps.colourBurst = input.hasSmashColour;
        }
    }
    // Coming back returns early, so studDrop stays none and neither disappear nor followUp is set.
    if (input.keepA != 0 || input.keepB != 0 || (input.friendly != 0 && input.respawnIfFriendly != 0)) {
        steps.comesBack = 1;
        return steps;
    }
    steps.studDrop = static_cast<std::uint8_t>(input.gone != 0 ? CharacterStudDrop::hurt : CharacterStudDrop::death);
    steps.disappear = 1;
    steps.followUp = 1;
    return steps;
}

std::optional<StudDropRequest> characterStudDropRequest(CharacterStudDrop kind, const std::array<float, 3>& position) {
    if (kind == CharacterStudDrop::none) return std::nullopt;
    StudDropRequest request;
    request.mode = kind == CharacterStudDrop::hurt ? 0 : 1;
    request.value = kind == CharacterStudDrop::hurt ? 30 : 0;
    request.position = position;
    request.spread = 1.0f;
    request.countdown = 30;
    request.slowFall = true;
    return request;
}

DebrisBurst characterSmashBurst(std::pair<std::uint32_t, std::uint32_t> defaultColours, const assets::LevelObject& object,
                                const assets::Level& classLevel, const std::array<float, 3>& position) {
    DebrisBurst burst;
    burst.position = position;
    burst.spread = 1.0f;
    const assets::LevelParam* amount = propParam(object, classLevel, "DebrisAmount");
    const std::optional<float> count = propFloat(amount);
    // A missing, zero or negative amount becomes 2.
    burst.amount = count && *count > 0 ? static_cast<std::int32_t>(assets::truncatedLowBits(*count, 32)) : 2;
    burst.colour = colourParam(object, classLevel, "DebrisColour").value_or(defaultColours.first);
    burst.colour2 = colourParam(object, classLevel, "DebrisColour2").value_or(defaultColours.second);
    burst.ratio = propFloat(propParam(object, classLevel, "DebrisRatio")).value_or(0.0f);
    return burst;
}

int characterAfterDeath(const CharacterAfterDeathInput& input) {
    if (input.followUpA == 0 && input.followUpB == 0) return 0;
    return input.mode + 1;
}

std::uint32_t characterComeBackColour(std::uint8_t step) {
    if (step == 136) return 0xFFFFFFFF;
    const unsigned low = step & 15u;
    // Folds the low four bits into a wave, 0 up to 7 and back to 0, so the middle bytes run from
    // 31 to 255. Step 66 has v 2 and middle 95, giving 0xFF5F5FFF; step 74 has low 10, v 5 and
    // middle 191, giving 0xFFBFBFFF.
    const unsigned v = (step & 8u) != 0 ? 15u - low : low;
    const std::uint32_t middle = 31u + 32u * v;
    return 0xFF0000FFu | middle << 8 | middle << 16;
}

ComeBackStep characterComeBackStep(CharacterComeBack& back, bool finishFlag, std::uint8_t kind) {
    ComeBackStep step;
    const std::uint8_t c = back.step;
    // The counter stops at 136; from then on a call does nothing until a finish is requested.
    if (c <= 135) ++back.step;
    // Clearing the request makes each one report finished once. The counter is not reset here.
    const auto finish = [&] {
        step.finished = 1;
        step.finishFlag = finishFlag ? 1 : 0;
        back.finishRequested = 0;
    };
    if (c < 65) {
        // A request made earlier stays pending until the counter reaches 64; after that it is met
        // on the next call.
        if (back.finishRequested != 0 && c == 64) finish();
        return step;
    }
    if (back.finishRequested != 0) {
        finish();
        return step;
    }
    if (c <= 135) {
        step.flashing = 1;
        if (kind != 159) {
            // Uses the advanced count, so the flash covers steps 66 to 136 and ends on 0xFFFFFFFF.
            // Kind 159 flashes without a colour.
            step.colour = characterComeBackColour(static_cast<std::uint8_t>(c + 1));
            step.hasColour = 1;
        }
    }
    return step;
}

}  // namespace vorel::runtime
