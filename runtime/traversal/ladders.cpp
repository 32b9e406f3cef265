/*
 * Builds the ladders of a level from its placed objects, decides whether the player may take hold
 * of one, and then moves the player along it one update at a time. A walk-in or use test yields an
 * index, ladderMount starts the climb with it, and ladderUpdate carries it on until a step comes
 * back with leave set. LadderClimber holds what must last between updates, while the player's
 * position and heading come in through the input, so the caller has to feed back the results of
 * the previous step. While mounting, progress is a fraction of the way to the ladder; afterwards
 * it is the height of the feet above the ladder's base.
 */
#include "runtime/traversal/ladders.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "runtime/player/angles.hpp"
#include "runtime/script/script_arguments.hpp"
#include "runtime/traversal/climb_frame.hpp"
#include "runtime/traversal/clip_rate.hpp"
#include "runtime/traversal/poles.hpp"
#include "runtime/traversal/root_motion_sample.hpp"

#include <bit>
#include <cmath>

namespace vorel::runtime {
namespace {

using V3 = std::array<float, 3>;

constexpr float kLowestHold = -0.85f;  // below the base, the player drops off

short wrapped(int value) { return static_cast<short>(wrapHeading(value)); }

const assets::LevelParam* param(const assets::LevelObject& object, const assets::Level& classLevel, const char* name) {
    return assets::effectiveParam(object, classLevel, assets::nameHash(name));
}

// Low bits of an integer parameter, or of a float one truncated to an integer.
std::uint32_t lowBits(const assets::LevelParam* p, std::uint32_t mask, std::uint32_t fallback) {
    if (!p) return fallback;
    // A float's bits are turned back into the number before truncation, so 3.7 under mask 1
    // becomes 3 and then 1. Masking the raw bits instead would test part of the mantissa.
    const std::uint32_t raw = p->type == assets::kParamFloat
                                  ? static_cast<std::uint32_t>(saturatedInt32(std::bit_cast<float>(p->value)))
                                  : p->value;
    // Bits above the mask are dropped rather than counted as set: an integer 2 under mask 1 reads
    // as 0.
    return raw & mask;
}

// Stick handling of the holding and climbing states: returns the climb step for `direction`.
float ladderInputStep(LadderClimber& climber, const LadderInput& input, int direction) {
    if (!input.stickActive) {
        // Releasing the stick keeps the hold at the top as it is, since state 3 is what refuses a
        // further climb; the other states go back to plain holding.
        climber.state = climber.state == 3 ? 3 : 2;
        return 0.0f;
    }
    const int q = stickQuadrant(input.stickHeading, input.cameraYaw);
    // Pushing up does nothing in state 3, so the way out of it by stick is down. Sideways pushes,
    // quadrants 1 and 3, leave the state as it was.
    if (q == 0 && climber.state != 3) climber.state = 4;
    if (q == 2) climber.state = 5;
    // The step follows the caller's direction and not a state chosen just above, so a reversed
    // stick changes the movement from the next update on. The speed is 1.5 units per second, or
    // 0.05 at a dt of 1/30.
    return static_cast<float>(direction) * 0.05f * 30.0f * input.dt;
}

int clipFor(int state) { return state == 4 ? 11 : state == 5 ? 12 : state == 6 ? 13 : 10; }

LadderStep activeStep(V3 position, short heading, int clip) {
    LadderStep step;
    step.active = true;
    step.position = position;
    step.heading = heading;
    step.targetHeading = heading;
    step.clip = clip;
    return step;
}

// Ends the climb where the player is. The step stays inactive and leave tells the caller why;
// heading applies now and targetHeading is handed on beside it.
LadderStep release(LadderClimber& climber, const LadderInput& input, int leave, short heading, short targetHeading) {
    LadderStep step;
    step.position = input.position;
    step.heading = heading;
    step.targetHeading = targetHeading;
    step.leave = leave;
    climber = LadderClimber{};
    // A default climber points at ladder 0, which is a valid index, so -1 is set to mark that none
    // is held.
    climber.ladder = -1;
    return step;
}

// Letting go turns the heading by 12288 of the 65536 units in a full turn, 67.5 degrees, and gives
// a half turn as the target.
LadderStep fall(LadderClimber& climber, const LadderInput& input) {
    return release(climber, input, 1, wrapped(input.heading - 12288), wrapped(input.heading - 32768));
}

}  // namespace

std::vector<LadderObject> loadLadders(const assets::Level& level,
                                      const std::function<const assets::Level*(const std::string&)>& classLookup) {
    std::vector<LadderObject> ladders;
    for (const assets::LevelObject& object : level.objects) {
        const assets::Level* classLevel = classLookup(object.className);
        if (!classLevel) continue;
        // Only the low byte of the kind is compared, so higher bits do not keep an object from
        // being a ladder.
        if ((assets::objectKind(object, *classLevel) & 0xFF) != 56) continue;
        const std::optional<assets::Placement> start = assets::objectStart(level, object.name);
        if (!start) continue;
        LadderObject ladder;
        placeClimbable(ladder, object, *start);
        if (const assets::LevelParam* p = param(object, *classLevel, "ATTR_CharacterSnapToOffset")) {
            ladder.snapOffset = p->type == assets::kParamFloat ? std::bit_cast<float>(p->value) : static_cast<float>(p->value);
        }
        // A ladder without these parameters can be dismounted at the top, is not furled, is active
        // and has no facing rule.
        ladder.canDismount = lowBits(param(object, *classLevel, "CanDismount"), 1, 1) != 0;
        ladder.startFurled = lowBits(param(object, *classLevel, "StartFurled"), 1, 0) != 0;
        ladder.useActive = lowBits(param(object, *classLevel, "UseStartActive"), 1, 1) != 0;
        ladder.faceTowards = static_cast<int>(lowBits(param(object, *classLevel, "FaceTowards"), 7, 0));
        ladder.hasUseBound = readClimbBounds(ladder, *classLevel);
        ladders.push_back(ladder);
    }
    return ladders;
}

// Checks the facing rule first, then whether the player's position lies inside the use box. The
// comparisons are written as negated passes, so a NaN fails them.
bool ladderZoneHolds(const LadderObject& ladder, const float* position, short heading) {
    if (!ladder.hasUseBound || !ladder.useActive) return false;
    // Values 0, 6 and 7 can come out of the three-bit mask and set no facing rule.
    if (ladder.faceTowards >= 1 && ladder.faceTowards <= 5) {
        V3 d{ladder.position[0] - position[0], ladder.position[1] - position[1], ladder.position[2] - position[2]};
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // A player standing on the ladder's origin gives a length near zero; d is then left
        // undivided to avoid blowing up.
        if (length > 1.1920929e-7f) {
            for (float& v : d) v /= length;
        }
        const float h = headingRadians(heading);
        const float sh = gameSin(h);
        const float ch = gameCos(h);
        // f is negative when the player faces against the ladder's front, and s is negative when
        // the player stands on its front side. Rule 2 therefore wants a player in front and facing
        // the ladder, rule 3 the reverse side, and rules 4 and 5 look at the heading alone.
        const float f = sh * ladder.axisZ[0] + ch * ladder.axisZ[2];
        const float s = d[0] * ladder.axisZ[0] + d[1] * ladder.axisZ[1] + d[2] * ladder.axisZ[2];
        switch (ladder.faceTowards) {
            case 1:
                if (!(sh * d[0] + ch * d[2] >= 0.0f)) return false;
                break;
            case 2:
                if (!(f <= 0.0f && s <= 0.0f)) return false;
                break;
            case 3:
                if (!(f >= 0.0f && s >= 0.0f)) return false;
                break;
            case 4:
                if (!(f <= 0.0f)) return false;
                break;
            default:
                if (!(f >= 0.0f)) return false;
                break;
        }
    }
    const V3 rel{position[0] - ladder.position[0], position[1] - ladder.position[1], position[2] - ladder.position[2]};
    const V3* axes[3] = {&ladder.axisX, &ladder.axisY, &ladder.axisZ};
    for (int i = 0; i < 3; ++i) {
        const V3& ax = *axes[i];
        const float local = rel[0] * ax[0] + rel[1] * ax[1] + rel[2] * ax[2];
        // The comparison is strict, so a point on the box's face is outside and a zero half extent
        // holds nothing.
        if (!(std::fabs(local - ladder.useCentre[i]) < ladder.useHalfExtent[i])) return false;
    }
    return true;
}

bool ladderAccepts(const LadderObject& ladder, const float* position, float clamberRise) {
    // With the base at height 0, a box centre of 2, a half extent of 2 and a rise of 1, the feet
    // may be at 3 at most. That is the height at which ladderUpdate starts the clamber.
    return !ladder.startFurled &&
           position[1] <= ladder.position[1] + ladder.collisionCentre[1] + ladder.collisionHalfExtent[1] - clamberRise;
}

int ladderWalkInTest(const std::vector<LadderObject>& ladders, const float* position, short heading, float clamberRise,
                     const std::function<bool(const LadderObject&)>& blocked) {
    for (std::size_t i = 0; i < ladders.size(); ++i) {
        const LadderObject& l = ladders[i];
        if (!playerBoxTouches(l.position.data(), l.axisX.data(), l.axisY.data(), l.axisZ.data(), l.collisionCentre.data(),
                              l.collisionHalfExtent.data(), position, heading)) {
            continue;
        }
        // An empty callback blocks nothing. A blocked ladder is passed over and the search goes on
        // to the next one.
        if (blocked && blocked(l)) continue;
        if (ladderZoneHolds(l, position, heading) && ladderAccepts(l, position, clamberRise)) return static_cast<int>(i);
    }
    return -1;
}

int ladderUseTest(const std::vector<LadderObject>& ladders, const float* position, short heading, float clamberRise,
                  const std::function<bool(const LadderObject&)>& blocked) {
    for (std::size_t i = 0; i < ladders.size(); ++i) {
        const LadderObject& l = ladders[i];
        if (blocked && blocked(l)) continue;
        if (ladderZoneHolds(l, position, heading) && ladderAccepts(l, position, clamberRise)) return static_cast<int>(i);
    }
    return -1;
}

// Resets the climber and runs the first update at once, so the returned step is already part of
// the way to the ladder. An index out of range throws from at().
LadderStep ladderMount(LadderClimber& climber, const std::vector<LadderObject>& ladders, int index,
                       const LadderInput& input, bool keepHeading) {
    const LadderObject& ladder = ladders.at(static_cast<std::size_t>(index));
    climber = LadderClimber{};
    climber.state = 1;
    climber.ladder = index;
    climber.start = input.position;
    // The target lies snapOffset out along the ladder's front at the player's present height, so
    // mounting moves the player sideways only.
    climber.target = {ladder.position[0] + ladder.snapOffset * ladder.axisZ[0], input.position[1],
                      ladder.position[2] + ladder.snapOffset * ladder.axisZ[2]};
    LadderInput first = input;
    // A half turn from the ladder's own heading makes the player face it. With keepHeading the old
    // heading lasts until mounting ends, when it is replaced anyway.
    if (!keepHeading) first.heading = wrapped(ladder.heading - 32768);
    return ladderUpdate(climber, ladders, first);
}

LadderStep ladderUpdate(LadderClimber& climber, const std::vector<LadderObject>& ladders, const LadderInput& input) {
    if (climber.state == 0 || climber.ladder < 0 || static_cast<std::size_t>(climber.ladder) >= ladders.size()) return {};
    const LadderObject& ladder = ladders[static_cast<std::size_t>(climber.ladder)];
    const float top = ladder.collisionCentre[1] + ladder.collisionHalfExtent[1];

    if (climber.state == 1) {
        // Progress grows by 7.5 per second: at a dt of 1/30 that is 0.25, so mounting takes four
        // updates, counting the one made by ladderMount.
        climber.progress += input.dt * 30.0f * 0.25f;
        if (climber.progress >= 1.0f) {
            climber.state = 2;
            climber.counter = 0;
            // From here on progress is a height above the base, which the limits at both ends are
            // compared with.
            climber.progress = climber.target[1] - ladder.position[1];
            return activeStep(climber.target, wrapped(ladder.heading - 32768), 10);
        }
        V3 at;
        for (int k = 0; k < 3; ++k) at[k] = climber.start[k] + (climber.target[k] - climber.start[k]) * climber.progress;
        return activeStep(at, input.heading, 10);
    }

    if (climber.state == 6) {
        const std::uint32_t c = climber.counter;
        climber.counter = c + 1;
        const float rate = traversalClipRate(input.clamberRate);
        V3 at = input.position;
        // The first clamber update, with c at 0, does not move the player. Later ones add the
        // difference between two neighbouring samples, because the motion holds offsets from its
        // start and not steps.
        if (c >= 1 && input.clamberMotion && !input.clamberMotion->offsets.empty()) {
            const V3 a = rootMotionAt(*input.clamberMotion, static_cast<float>(c - 1) * input.dt * rate);
            const V3 b = rootMotionAt(*input.clamberMotion, static_cast<float>(c) * input.dt * rate);
            at = clamberMove(input.position, input.heading, {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, input.groundHeight);
        }
        LadderStep step = activeStep(at, input.heading, 13);
        // The small tolerance keeps float rounding from adding an update: at one frame per update
        // and 20 frames, the clamber ends when c is 20. This last step is still active and carries
        // the final movement along with leave 3.
        if (static_cast<float>(c) * input.dt * rate >= static_cast<float>(input.clamberFrames) - 0.001f) {
            climber = LadderClimber{};
            climber.ladder = -1;
            step.leave = 3;
        }
        return step;
    }

    // The buttons are read after the mounting and clambering branches, so neither can be broken
    // off. Use wins when both are pressed.
    if (input.usePressed) return fall(climber, input);
    if (input.jumpPressed) return release(climber, input, 2, input.heading, input.heading);

    if (climber.state == 2 || climber.state == 3) {
        const int before = climber.state;
        // Direction 0 makes the step zero; the call is made for its change of state, and movement
        // starts with the next update.
        ladderInputStep(climber, input, 0);
        if (climber.state != before) climber.counter = 0;
        return activeStep(input.position, input.heading, 10);
    }

    const V3& p = input.position;
    if (climber.state == 5) {
        const float step = ladderInputStep(climber, input, -1);
        climber.counter = climber.state == 5 ? climber.counter + 1 : 0;
        // The probe reaches 0.1 past the coming step, so the player lets go before moving into the
        // ground.
        if (input.groundContact && input.groundContact(p.data(), std::fabs(step) + 0.1f)) return fall(climber, input);
        climber.progress += step;
        if (climber.progress >= kLowestHold) return activeStep({p[0], p[1] + step, p[2]}, input.heading, clipFor(climber.state));
        return fall(climber, input);
    }

    // State 4: climbing up.
    const float step = ladderInputStep(climber, input, 1);
    climber.counter = climber.state == 4 ? climber.counter + 1 : 0;
    const float before = climber.progress;
    climber.progress += step;
    // With a top of 4 and a rise of 1, this holds once progress reaches 3.
    if (top <= input.clamberRise + climber.progress) {
        if (ladder.canDismount) {
            climber.state = 6;
            climber.counter = 0;
            return activeStep(p, input.heading, 13);
        }
        // The player is not moved on this update, so progress must go back too or it would drift
        // from the real height of the feet.
        climber.progress = before;
        if (step > 0.0f) {
            climber.state = 3;
            return activeStep(p, input.heading, 10);
        }
    }
    return activeStep({p[0], p[1] + step, p[2]}, input.heading, clipFor(climber.state));
}

}  // namespace vorel::runtime
