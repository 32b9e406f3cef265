/*
 * Moves a rider between acrobat poles as a state machine of swings (93), flips (94) and jumps (95
 * to 98). acrobatPoleClips measures the three clips and acrobatPoleStart puts the rider on a bar;
 * each acrobatPoleUpdate then handles a finished clip, enters the state waiting in rider.next,
 * moves the rider and advances the clip time. Decisions are written to rider.next and take effect
 * at the transition step, which copies rider.target to rider.pole for a flip or jump. State 5 ends
 * the ride. Position and heading come in with the input and go out with the step.
 */
#include "runtime/traversal/acrobat_poles.hpp"

#include "runtime/player/angles.hpp"
#include "runtime/player/vertical_motion.hpp"
#include "runtime/script/script_arguments.hpp"
#include "runtime/traversal/root_motion_sample.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vorel::runtime {

// A full turn is 65536 units, so a quarter turn gives 16384. Masking the low 16 bits wraps larger
// and negative angles: half a turn gives 32768, which a short holds as -32768. Non-finite or huge
// products return 0.
short barFacingHeading(float radians) {
    const double product = static_cast<double>(radians) * 10430.3779296875;
    if (!std::isfinite(product) || std::fabs(product) > 1e15) return 0;
    return static_cast<short>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(std::llround(product)) & 0xFFFFu));
}

std::array<float, 3> acrobatPoleCentre(const ClimbBar& bar, float up, float forward) {
    const auto line = hangLine(bar, up, forward);
    return {(line[0][0] + line[1][0]) * 0.5f, (line[0][1] + line[1][1]) * 0.5f, (line[0][2] + line[1][2]) * 0.5f};
}

// A bar can be faced from two sides; the dot product, the cosine of the angle between heading and
// bar yaw, picks the nearer one. With a yaw of 180 degrees and heading 0 it is -1, so another 180
// degrees are added and the result is heading 0.
short acrobatPoleFacing(const ClimbBar& bar, short heading) {
    const float a = bar.yaw * 0.017453292f;
    const float h = static_cast<float>(static_cast<std::uint16_t>(heading)) / kHeadingsPerRadian;
    if (std::sin(h) * std::sin(a) + std::cos(h) * std::cos(a) > 0.0f) return barFacingHeading(a);
    return barFacingHeading(a + 3.1415927f);
}

namespace {

using V3 = std::array<float, 3>;

constexpr std::uint32_t kJumpEventTrack = 0xc3fcea91u;
constexpr float kSwingUp = -2.0104117f, kSwingForward = -0.027031898f;
constexpr float kJumpUp = -2.0569799f, kJumpForward = 0.017829999f;

float headingAngle(short heading) { return static_cast<float>(static_cast<std::uint16_t>(heading)) / kHeadingsPerRadian; }
bool swingOrJump(int state) { return state == 88 || state == 93 || state == 95 || state == 96; }
bool jumping(int state) { return state >= 95 && state <= 98; }
int clipOf(int state) { return state == 94 ? 45 : (state == 95 || state == 96) ? 46 : jumping(state) ? 47 : 44; }

struct Update {
    AcrobatPoleRider& rider;
    const ClimbBarSet& set;
    const AcrobatPoleClips& clips;
    const AcrobatPoleInput& input;
    AcrobatPoleStep step;

    bool valid(int bar) const { return bar >= 0 && static_cast<std::size_t>(bar) < set.bars.size(); }
    void sound(std::uint16_t id) {
        if (id != 0) step.sounds.push_back({id});
    }
    // Picks the hang offsets once and keeps them while offsetsSet holds. A jump transition clears
    // the flag, so a jump from a swing takes the jump pair, and the swing after landing still
    // hangs by it. Leaving a flip does not qualify, so the old pair stays until the jump reaches
    // its bar.
    void choosePair(int left, int forState) {
        if (!swingOrJump(left) || rider.offsetsSet) return;
        rider.hangUp = jumping(forState) ? kJumpUp : kSwingUp;
        rider.hangForward = jumping(forState) ? kJumpForward : kSwingForward;
        rider.offsetsSet = true;
    }
    void place() {
        if (!valid(rider.pole)) return;
        const ClimbBar& pole = set.bars[static_cast<std::size_t>(rider.pole)];
        step.position = acrobatPoleCentre(pole, rider.hangUp, rider.hangForward);
        step.heading = acrobatPoleFacing(pole, step.heading);
    }
    void choice(int from) {
        if (!valid(from)) {
            rider.next = 5;
            return;
        }
        const ClimbBar& pole = set.bars[static_cast<std::size_t>(from)];
        const std::uint64_t packed =
            acrobatPoleJump(pole, step.heading, rider.state, input.stickActive, input.stickHeading, input.linkUsable);
        const int state = static_cast<int>(static_cast<std::uint32_t>(packed));
        const int link = static_cast<int>(static_cast<std::uint32_t>(packed >> 32));
        rider.hasTarget = false;
        rider.targetBar = -1;
        rider.targetType = -1;
        rider.targetPoint = {};
        if (link >= 0) {
            const ClimbBarLink& l = pole.links[static_cast<std::size_t>(link)];
            rider.hasTarget = true;
            rider.targetBar = l.barIndex;
            rider.targetType = l.objectType;
            rider.targetPoint = valid(l.barIndex) ? climbBarGrabCentre(set.bars[static_cast<std::size_t>(l.barIndex)]) : l.position;
        }
        rider.next = state;
    }
    // Fits the one jump clip to the gap. With a clip reach of 2 and a target 3 away on the ground
    // plane, reachScale is 1.5; a target 1 higher and 0.5 seconds in the air give a rise speed of
    // 2.
    void jumpStart() {
        if (!valid(rider.pole)) return;
        const V3 g = climbBarGrabCentre(set.bars[static_cast<std::size_t>(rider.pole)]);
        const float dx = rider.targetPoint[0] - g[0];
        const float dz = rider.targetPoint[2] - g[2];
        const float dist = std::sqrt(dx * dx + dz * dz);
        if (clips.jumpReach > 0.0f) {
            // No air time (an event track that never switches off in time) gives no rise.
            const float airSeconds = clips.jumpAirFrames / clips.jumpRate;
            rider.riseSpeed = airSeconds > 0.0f ? (rider.targetPoint[1] - g[1]) / airSeconds : 0.0f;
            rider.reachScale = dist / clips.jumpReach;
        }
        if (dist > 0.0f) step.heading = barFacingHeading(std::atan2(dx, dz));
    }
    // Decides what follows when a clip ends, or when a jump without a target bar passes its second
    // event. After a landing or a flip, a pressed jump comes first, then another flip, then the
    // swing.
    void eventOne() {
        if (rider.state == 97 || rider.state == 98) {
            rider.next = 5;
        } else if (rider.state == 95 || rider.state == 96) {
            if (!valid(rider.targetBar)) {
                rider.next = 5;
                return;
            }
            rider.target = rider.targetBar;
            const ClimbBar& landed = set.bars[static_cast<std::size_t>(rider.target)];
            sound(landed.swingSound);
            sound(landed.grabSound);
            if (input.jumpPressed) {
                choice(rider.target);
            } else if (acrobatPoleFlipTest(step.heading, input.stickActive, input.stickHeading, input.cameraYaw)) {
                rider.next = 94;
            } else {
                rider.next = landed.acrobatPole ? 93 : 5;
            }
        } else if (rider.state == 94) {
            if (valid(rider.pole)) sound(set.bars[static_cast<std::size_t>(rider.pole)].swingSound);
            step.heading = static_cast<short>(wrapHeading(step.heading + 32768));
            if (input.jumpPressed) {
                rider.target = rider.pole;
                choice(rider.pole);
            } else if (acrobatPoleFlipTest(step.heading, input.stickActive, input.stickHeading, input.cameraYaw)) {
                // A flip after a flip restarts here instead of through rider.next, so the
                // transition step is skipped and place has to be called directly.
                rider.state = 94;
                rider.pole = rider.target;
                rider.time = 0;
                rider.prevTime = 0;
                rider.clipDone = false;
                place();
            } else {
                rider.next = 93;
            }
        }
    }
};

}  // namespace

AcrobatPoleClips acrobatPoleClips(const assets::Animation& swing, const assets::Animation& flip,
                                  const assets::Animation& jump) {
    AcrobatPoleClips c;
    c.swingFrames = assets::animationLength(swing);
    c.swingRate = clipFramesPerSecond(swing);
    c.flipFrames = assets::animationLength(flip);
    c.flipRate = clipFramesPerSecond(flip);
    c.jumpFrames = assets::animationLength(jump);
    c.jumpRate = clipFramesPerSecond(jump);
    const assets::RootMotion motion = assets::rootMotion(jump);
    if (motion.valid) c.jumpMotion = motion.offsets;
    for (const V3& p : c.jumpMotion) c.jumpReach = std::max(c.jumpReach, p[2]);
    const assets::AnimTrack* events = nullptr;
    for (const auto& tracks : jump.subTracks) {
        for (const assets::AnimTrack& track : tracks) {
            if (!events && track.id == kJumpEventTrack) events = &track;
        }
    }
    c.jumpAirFrames = c.jumpFrames;
    if (events) {
        const auto& keys = events->keys;
        // A change of value between neighbouring keys is an event. Key times are fractions of the
        // clip: a track that switches on at 0.25 and off at 0.75 of a 40-frame clip gives events
        // at frames 10 and 30, which the update treats as take-off and arrival.
        for (std::size_t i = 1; i < keys.size(); ++i) {
            if (keys[i].value != keys[i - 1].value) c.jumpEvents.push_back(keys[i].time * c.jumpFrames);
        }
        // Air time runs from the first key above zero to the next key below one, or to the clip's
        // end. In the same example that is 30 - 10 = 20 frames.
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (!(keys[i].value > 0.0f)) continue;
            const float start = keys[i].time * c.jumpFrames;
            float end = c.jumpFrames;
            for (std::size_t j = i + 1; j < keys.size(); ++j) {
                if (keys[j].value < 1.0f) {
                    end = keys[j].time * c.jumpFrames;
                    break;
                }
            }
            c.jumpAirFrames = end - start;
            break;
        }
    }
    return c;
}

void acrobatPoleStart(AcrobatPoleRider& rider, int bar) {
    rider = AcrobatPoleRider{};
    rider.state = 88;
    rider.next = 93;
    rider.pole = bar;
    rider.target = bar;
    rider.offsetsSet = true;
    rider.hangUp = kSwingUp;
    rider.hangForward = kSwingForward;
}

// True when the stick points sideways, opposite to the side the rider faces as seen from the
// camera. With camera yaw 0, a stick at 16384 asks for a flip from heading -16384 (sine -1) but
// not from 16384. Stick directions near forward or backward return false.
bool acrobatPoleFlipTest(short heading, bool stickActive, short stickHeading, float cameraYaw) {
    if (!stickActive) return false;
    const std::uint32_t yaw = static_cast<std::uint32_t>(saturatedInt32(cameraYaw * kHeadingsPerRadian));
    const std::uint32_t s = (static_cast<std::uint32_t>(static_cast<std::uint16_t>(stickHeading)) - yaw) & 0xFFFFu;
    const float d = std::sin(headingAngle(heading) - cameraYaw);
    if (s >= 8193 && s <= 24575) return d <= 0.0f;
    if (s >= 40961 && s <= 57343) return d >= 0.0f;
    return false;
}

std::uint64_t acrobatPoleJump(const ClimbBar& pole, short heading, int state, bool stickActive, short stickHeading,
                              const std::function<bool(const ClimbBarLink&)>& linkUsable) {
    const float h = headingAngle(heading);
    const float fx = std::sin(h), fz = std::cos(h);
    // A link counts when it lies ahead of the rider on the ground plane, not beside or behind. An
    // empty linkUsable lets valid links through unasked.
    auto eligible = [&](int k) {
        const ClimbBarLink& l = pole.links[static_cast<std::size_t>(k)];
        if (!l.valid || (linkUsable && !linkUsable(l))) return false;
        return (l.position[0] - pole.position[0]) * fx + (l.position[2] - pole.position[2]) * fz > 0.0f;
    };
    // The first choice is the lowest eligible index of links 0 and 1. The second is the highest
    // eligible index left among all four, as later hits overwrite earlier ones: with 0, 2 and 3
    // eligible the pair is 0 and 3.
    int first = -1;
    for (int k = 0; k < 2 && first < 0; ++k) {
        if (eligible(k)) first = k;
    }
    int second = -1;
    for (int k = 0; k < 4; ++k) {
        if (k != first && eligible(k)) second = k;
    }
    int chosen = first;
    if (first < 0) {
        chosen = second;
    } else if (second >= 0 && stickActive) {
        const bool ahead = std::abs(static_cast<int>(stickHeading)) < 16384;
        const bool lower = pole.links[static_cast<std::size_t>(second)].position[1] <
                           pole.links[static_cast<std::size_t>(first)].position[1];
        // Stick ahead picks the lower of the two links and stick back the higher. At equal
        // heights, ahead keeps the first and back takes the second.
        chosen = ahead == lower ? second : first;
    }
    int next = 97;
    if (chosen >= 0) {
        // A link without a bar gives 98, and no link at all leaves 97. Jumps to bars alternate, so
        // one that follows directly on a 95 becomes a 96.
        next = pole.links[static_cast<std::size_t>(chosen)].barIndex < 0 ? 98 : state == 95 ? 96 : 95;
    }
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(next)) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(chosen)) << 32;
}

AcrobatPoleStep acrobatPoleUpdate(AcrobatPoleRider& rider, const ClimbBarSet& set, const AcrobatPoleClips& clips,
                                  const AcrobatPoleInput& input) {
    Update u{rider, set, clips, input, {}};
    u.step.active = true;
    u.step.position = input.position;
    u.step.heading = input.heading;
    u.step.clip = 44;
    if (rider.clipDone) u.eventOne();
    if (rider.next == 5) {
        rider.next = 0;
        rider.state = 0;
        u.step.active = false;
        u.step.state = 5;
        return u.step;
    }
    if (rider.next != 0) {
        const int code = rider.next;
        const int left = rider.state;
        rider.next = 0;
        if (code == 93) {
            rider.state = 93;
            rider.jumpRequested = false;
            rider.time = rider.prevTime = 0;
            rider.clipDone = false;
        } else if (code == 94) {
            rider.state = 94;
            rider.time = rider.prevTime = 0;
            rider.clipDone = false;
            rider.pole = rider.target;
            u.choosePair(left, 94);
            u.place();
        } else {
            rider.pole = rider.target;
            rider.state = code;
            rider.time = rider.prevTime = rider.events = 0;
            rider.clipDone = false;
            rider.offsetsSet = false;
            rider.reachScale = 1.0f;
            u.choosePair(left, code);
            u.place();
            // This comes after place, which sets the heading to the bar's facing; jumpStart then
            // turns it toward the target.
            if (rider.hasTarget) u.jumpStart();
        }
    }
    if (rider.state == 93 && u.valid(rider.pole)) {
        const ClimbBar& pole = set.bars[static_cast<std::size_t>(rider.pole)];
        u.choosePair(93, 93);
        u.place();
        if (input.jumpPressed) rider.jumpRequested = true;
        if (input.jumpPressed && pole.immediateJump) {
            rider.target = rider.pole;
            u.choice(rider.pole);
        } else if (rider.time >= clips.swingFrames - 1.0f) {
            u.sound(pole.swingSound);
            if (rider.jumpRequested || input.jumpPressed) {
                rider.target = rider.pole;
                u.choice(rider.pole);
            } else if (acrobatPoleFlipTest(u.step.heading, input.stickActive, input.stickHeading, input.cameraYaw)) {
                rider.next = 94;
            }
        }
    } else if (jumping(rider.state)) {
        // Time advances at the end of an update, so the motion applied here is the stretch played
        // by the previous one. In a jump's first update both times are 0 and the clip adds no
        // movement.
        const float oldPrev = rider.prevTime;
        rider.prevTime = rider.time;
        float extra = 0;
        if (rider.hasTarget) {
            // events is 0 before take-off, 1 in the air and above 1 after arrival. The rise is
            // added in the air alone; after arrival the target bar becomes the pole and the rider
            // is placed on it.
            if (rider.events <= 1.0f) {
                extra = rider.events > 0.0f ? rider.riseSpeed * input.dt : 0.0f;
            } else {
                rider.pole = rider.targetBar;
                if (u.valid(rider.pole)) {
                    u.choosePair(rider.state, rider.state);
                    u.place();
                }
            }
        }
        const V3 a = rootMotionAt(clips.jumpMotion, rider.time);
        const V3 b = rootMotionAt(clips.jumpMotion, oldPrev);
        const float dx = (a[0] - b[0]) * rider.reachScale;
        const float dz = (a[2] - b[2]) * rider.reachScale;
        const float h = headingAngle(u.step.heading);
        // Turns the clip's motion into the heading: at a quarter turn, one unit of forward motion
        // in z becomes one unit in x. The vertical part below is not scaled by reachScale.
        const float tx = dx * std::cos(h) + dz * std::sin(h);
        const float tz = dz * std::cos(h) - dx * std::sin(h);
        const float dy = (a[1] - b[1]) + extra;
        V3& p = u.step.position;
        if (!rider.hasTarget || (rider.targetType == 11 && rider.time > 10.0f)) {
            p[0] += tx;
            p[2] += tz;
            const std::optional<float> g = input.groundHeight ? input.groundHeight(p.data(), dy <= 0.0f ? -dy : 0.0f)
                                                              : std::optional<float>{};
            // Compares the ground with the height after this step: from height 2 with dy -0.5,
            // ground at 1.7 is above 1.5, so the rider is set to 1.7.
            if (g && *g >= p[1] + dy) {
                p[1] = *g;
            } else {
                p[1] += dy;
            }
        } else {
            p[0] += tx;
            p[1] += dy;
            p[2] += tz;
        }
        // A state 98 jump has its events counted and so ends after the second one without waiting
        // for the clip. State 97 counts none and ends with the clip.
        if (rider.targetBar < 0 && rider.events > 1.0f) u.eventOne();
    }
    u.step.state = rider.state;
    u.step.clip = clipOf(rider.state);
    const float old = rider.time;
    if (rider.state == 93) {
        rider.time += input.dt * clips.swingRate;
        if (clips.swingFrames > 0.0f) rider.time = std::fmod(rider.time, clips.swingFrames);
    } else if (rider.state == 94) {
        rider.time += input.dt * clips.flipRate;
        if (rider.time >= clips.flipFrames) {
            rider.time = clips.flipFrames;
            rider.clipDone = true;
        }
    } else if (rider.state != 0) {
        rider.time += input.dt * clips.jumpRate;
        if (rider.time >= clips.jumpFrames) {
            rider.time = clips.jumpFrames;
            rider.clipDone = true;
        }
        if (rider.state == 95 || rider.state == 96 || rider.state == 98) {
            for (float e : clips.jumpEvents) {
                // Open at the old time and closed at the new one, so an event at frame 10 counts
                // once: in the step from 9 to 10, not in the one from 10 to 11.
                if (old < e && e <= rider.time) rider.events += 1.0f;
            }
        }
    }
    return u.step;
}

}  // namespace vorel::runtime
