/*
 * Builds the poles of a level, decides which one the player may grab, and runs the climb from
 * mounting to letting go or clambering off the top. A test returns an index, poleMount prepares
 * the climber, and poleUpdate is then called once per update with the position and heading that
 * the last step gave. Climb height comes from the clips' root motion where there is some, and from
 * a fixed step otherwise. The box touch test and the stick quadrant are also used for ladders.
 */
#include "runtime/traversal/poles.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "runtime/player/angles.hpp"
#include "runtime/script/script_arguments.hpp"
#include "runtime/traversal/climb_frame.hpp"
#include "runtime/traversal/clip_rate.hpp"
#include "runtime/traversal/root_motion_sample.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vorel::runtime {
namespace {

using V3 = std::array<float, 3>;

constexpr float kClimbReach = 1.8325f;     // from the feet to the hands
constexpr float kPushOff = 0.6f + 0.02038f;  // beyond the collision box when letting go
constexpr float kFixedClimbStep = 0.05f;

// The x difference goes first, so heading 0 points along positive z, in line with the sine for x
// and cosine for z used in the tests below.
short headingOf(float dx, float dz) { return static_cast<short>(radiansHeading(gameAtan2(dx, dz))); }

// Keeps a difference within half a turn either way: 30000 less -30000 is 60000, which becomes
// -5536, the short way round.
short wrapped(int difference) { return static_cast<short>(wrapHeading(difference)); }

float dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

bool usable(const assets::RootMotion* motion) { return motion && !motion->offsets.empty(); }

// Puts the player out in front of the pole instead of leaving them at the hold: a half extent of
// 0.2 gives a distance of 0.82038 from the pole's origin. The height is the caller's, and the
// climber is reset.
PoleStep release(PoleClimber& climber, const PoleObject& pole, int leave, int clip, short heading, float y) {
    PoleStep step;
    const float push = pole.collisionHalfExtent[2] + kPushOff;
    step.position = {pole.position[0] + pole.axisZ[0] * push, y, pole.position[2] + pole.axisZ[2] * push};
    step.heading = heading;
    step.clip = clip;
    step.leave = leave;
    climber = PoleClimber{};
    // Index 0 is a real pole, so the default value cannot stand for none.
    climber.pole = -1;
    return step;
}

PoleStep holding(const PoleInput& input, int clip) {
    PoleStep step;
    step.active = true;
    step.position = input.position;
    step.heading = input.heading;
    step.clip = clip;
    return step;
}

}  // namespace

std::vector<PoleObject> loadPoles(const assets::Level& level,
                                  const std::function<const assets::Level*(const std::string&)>& classLookup) {
    std::vector<PoleObject> poles;
    for (const assets::LevelObject& object : level.objects) {
        const assets::Level* classLevel = classLookup(object.className);
        if (!classLevel) continue;
        const std::uint32_t typeHash = assets::nameHash("ObjectType");
        // The type is read from the class and not from the placed object. A class without it keeps
        // -1 and is skipped; if it occurs more than once, the last one counts.
        std::int32_t type = -1;
        for (const assets::LevelParam& p : classLevel->extraParams) {
            if (p.nameHash == typeHash) type = static_cast<std::int32_t>(p.value);
        }
        if (type != 187) continue;
        const std::optional<assets::Placement> start = assets::objectStart(level, object.name);
        if (!start) continue;
        PoleObject pole;
        placeClimbable(pole, object, *start);
        if (const assets::LevelParam* p =
                assets::effectiveParam(object, *classLevel, assets::nameHash("ATTR_CharacterSnapToOffset"))) {
            pole.snapOffset = p->type == assets::kParamFloat ? std::bit_cast<float>(p->value) : static_cast<float>(p->value);
        }
        if (const assets::LevelParam* p = assets::effectiveParam(object, *classLevel, assets::nameHash("CanDismount"))) {
            // The two kinds are read differently: a float counts as true when its whole part is
            // not zero, an integer when its lowest bit is set. So 2.0 allows the dismount and an
            // integer 2 does not.
            pole.canDismount = p->type == assets::kParamFloat ? saturatedInt32(std::bit_cast<float>(p->value)) != 0
                                                              : (p->value & 1u) != 0;
        }
        readClimbBounds(pole, *classLevel);
        poles.push_back(pole);
    }
    return poles;
}

bool poleZoneHolds(const PoleObject& pole, const float* position, short heading) {
    const V3 d{pole.position[0] - position[0], pole.position[1] - position[1], pole.position[2] - position[2]};
    const float length = std::sqrt(dot(d, d));
    if (length > 1.1920929e-7f) {
        const float h = headingRadians(heading);
        // The pole must not lie behind the player; exactly sideways still passes. A player on the
        // pole's origin has no direction to it, so the check is skipped.
        if ((d[0] * gameSin(h) + d[2] * gameCos(h)) / length < 0.0f) return false;
    }
    const V3 rel{position[0] - pole.position[0], position[1] - pole.position[1], position[2] - pole.position[2]};
    const V3 local{dot(rel, pole.axisX), dot(rel, pole.axisY), dot(rel, pole.axisZ)};
    for (int i = 0; i < 3; ++i) {
        // A position on the face of the use box counts as outside.
        if (!(std::fabs(local[i] - pole.useCentre[i]) < pole.useHalfExtent[i])) return false;
    }
    return true;
}

// Tests the player's box against an upright object box: heights first, then a separating-axis test
// in the ground plane. The centre is given in the object's frame, and boxes that just touch count
// as touching.
bool playerBoxTouches(const float* origin, const float* axisX, const float* axisY, const float* axisZ,
                      const float* centre, const float* halfExtent, const float* position, short heading) {
    float w[3];
    for (int k = 0; k < 3; ++k) w[k] = origin[k] + axisX[k] * centre[0] + axisY[k] * centre[1] + axisZ[k] * centre[2];
    // The player's box is centred 1.15 above the feet with a half height of 0.85, so it spans 0.3
    // to 2.0 and ignores anything lower than that.
    if (std::fabs((position[1] + 1.15f) - w[1]) > halfExtent[1] + 0.85f) return false;
    const float h = headingRadians(heading);
    const float s = gameSin(h);
    const float c = gameCos(h);
    // The box sits 0.08 ahead of the feet. With a half depth of 0.52 it reaches 0.6 forwards and
    // 0.44 backwards.
    const float px = position[0] + 0.08f * s;
    const float pz = position[2] + 0.08f * c;
    const float dx = w[0] - px;
    const float dz = w[2] - pz;
    // The four axes are the player's right and forward, then the object's x and z as seen from
    // above. For two rectangles in a plane these are enough to find a gap.
    const float axes[4][2] = {{c, -s}, {s, c}, {axisX[0], axisX[2]}, {axisZ[0], axisZ[2]}};
    for (const auto& l : axes) {
        const float objectReach = std::fabs(axisX[0] * l[0] + axisX[2] * l[1]) * halfExtent[0] +
                                  std::fabs(axisZ[0] * l[0] + axisZ[2] * l[1]) * halfExtent[2];
        const float playerReach = std::fabs(c * l[0] - s * l[1]) * 0.6f + std::fabs(s * l[0] + c * l[1]) * 0.52f;
        if (std::fabs(l[0] * dx + l[1] * dz) > objectReach + playerReach) return false;
    }
    return true;
}

bool poleTouched(const PoleObject& pole, const float* position, short heading) {
    return playerBoxTouches(pole.position.data(), pole.axisX.data(), pole.axisY.data(), pole.axisZ.data(),
                            pole.collisionCentre.data(), pole.collisionHalfExtent.data(), position, heading);
}

// Picks the touched pole first and checks it afterwards. When several are touched the highest
// index is taken, and if that one is blocked or fails a check, no other is tried.
int poleWalkInTest(const std::vector<PoleObject>& poles, const float* position, short heading, bool moving,
                   short moveHeading, const std::function<bool(const PoleObject&)>& blocked) {
    int found = -1;
    for (std::size_t i = 0; i < poles.size(); ++i) {
        if (poleTouched(poles[i], position, heading)) found = static_cast<int>(i);
    }
    if (found < 0) return -1;
    const PoleObject& pole = poles[static_cast<std::size_t>(found)];
    if (blocked && blocked(pole)) return -1;
    if (moving) {
        const short toward = headingOf(pole.position[0] - position[0], pole.position[2] - position[2]);
        // 16384 is a quarter turn, so a moving player must be heading no more than 90 degrees away
        // from the pole. Standing still skips this.
        if (std::abs(static_cast<int>(wrapped(moveHeading - toward))) > 16384) return -1;
    }
    return poleZoneHolds(pole, position, heading) ? found : -1;
}

// Needs no body contact, and unlike the walk-in test goes on past blocked or unsuitable poles to
// return the lowest index that fits.
int poleUseTest(const std::vector<PoleObject>& poles, const float* position, short heading,
                const std::function<bool(const PoleObject&)>& blocked) {
    for (std::size_t i = 0; i < poles.size(); ++i) {
        if (blocked && blocked(poles[i])) continue;
        if (poleZoneHolds(poles[i], position, heading)) return static_cast<int>(i);
    }
    return -1;
}

// Only sets up the climber: the returned step keeps the player's position, and the movement begins
// with the next poleUpdate. An index out of range throws from at().
PoleStep poleMount(PoleClimber& climber, const std::vector<PoleObject>& poles, int index, const PoleInput& input,
                   bool keepHeading) {
    const PoleObject& pole = poles.at(static_cast<std::size_t>(index));
    climber = PoleClimber{};
    climber.state = 1;
    climber.pole = index;
    climber.start = input.position;
    // The target is at the player's own height, snapOffset out from the pole along its front.
    climber.target = {pole.position[0] + pole.snapOffset * pole.axisZ[0], input.position[1],
                      pole.position[2] + pole.snapOffset * pole.axisZ[2]};
    PoleStep step;
    step.active = true;
    step.position = input.position;
    step.clip = 219;
    step.heading = keepHeading ? input.heading : wrapped(pole.heading - 32768);
    return step;
}

// Gives the height change for one update as the difference of two samples, because root motion is
// stored as offsets from the clip's start. Counter must rise by one per update for the steps to
// join up.
float poleClimbStep(const assets::RootMotion& motion, unsigned loopFrames, unsigned counter, float rate, float dt) {
    return rootMotionAt(motion, static_cast<float>(counter + 1) * rate * dt, loopFrames)[1] -
           rootMotionAt(motion, static_cast<float>(counter) * rate * dt, loopFrames)[1];
}

// Returns the quarter turn the stick points to relative to the camera: 0 along its yaw, 2 against
// it.
int stickQuadrant(short stickHeading, float cameraYaw) {
    const std::uint32_t yaw = static_cast<std::uint32_t>(saturatedInt32(cameraYaw * kHeadingsPerRadian));
    const std::uint32_t stick = static_cast<std::uint16_t>(stickHeading);
    // Adding 8192, an eighth of a turn, centres the quarters on their directions: with yaw 0,
    // stick headings from -8192 to 8191 give 0, and 8192 gives 1. Unsigned wrap does no harm, as
    // only bits 14 and 15 are kept.
    return static_cast<int>(((stick + 8192u - yaw) >> 14) & 3u);
}

PoleStep poleUpdate(PoleClimber& climber, const std::vector<PoleObject>& poles, const PoleInput& input) {
    if (climber.state == 0 || climber.pole < 0 || static_cast<std::size_t>(climber.pole) >= poles.size()) {
        return {};
    }
    const PoleObject& pole = poles[static_cast<std::size_t>(climber.pole)];
    // Top and bottom are heights above the pole's origin, the same measure progress has after
    // mounting.
    const float top = pole.collisionCentre[1] + pole.collisionHalfExtent[1];
    const float bottom = pole.collisionCentre[1] - pole.collisionHalfExtent[1];
    const int q = stickQuadrant(input.stickHeading, input.cameraYaw);

    if (climber.state == 1) {
        V3 face;
        for (int k = 0; k < 3; ++k) {
            // The point to face is set 0.5 behind the collision centre, so a direction remains
            // even when the player is close to the pole.
            face[k] = pole.position[k] + pole.axisX[k] * pole.collisionCentre[0] +
                      pole.axisY[k] * pole.collisionCentre[1] + pole.axisZ[k] * (pole.collisionCentre[2] - 0.5f);
        }
        const short wanted = headingOf(face[0] - input.position[0], face[2] - input.position[2]);
        // At most 6400 units, about 35 degrees, are turned per update.
        const int turn = std::clamp<int>(wrapped(wanted - input.heading), -6400, 6400);
        PoleStep step;
        step.active = true;
        step.clip = 219;
        step.heading = wrapped(input.heading + turn);
        // Mounting takes 0.15 seconds; at a dt of 1/30 that is five updates, the last one cut off
        // at 1.
        climber.progress = std::min(1.0f, climber.progress + input.dt * 6.6666665f);
        for (int k = 0; k < 3; ++k) {
            step.position[k] = climber.start[k] + (climber.target[k] - climber.start[k]) * climber.progress;
        }
        if (climber.progress >= 1.0f) {
            climber.state = 2;
            climber.counter = 0;
            // Progress changes from a fraction into the height of the feet above the pole's
            // origin.
            climber.progress = climber.target[1] - pole.position[1];
            step.position = climber.target;
            // The heading is set outright here, so a turn that the limit has not let finish still
            // ends facing the pole.
            step.heading = wrapped(pole.heading - 32768);
        }
        return step;
    }

    if (climber.state == 2) {
        if (input.stickActive) {
            // The hands must still be below the top: with a top of 5, climbing up can start while
            // progress is under 3.1675.
            if (q == 0 && climber.progress + kClimbReach < top) {
                climber.state = 3;
                climber.counter = 0;
            } else if (q == 2) {
                climber.state = 4;
                climber.counter = 0;
            }
        }
        if (input.usePressed) return release(climber, pole, 1, 219, input.heading, input.position[1]);
        if (input.jumpPressed) return release(climber, pole, 2, 0, input.heading, input.position[1]);
        // The clip changes at once, but the player stays in place until the climbing branch runs
        // on the next update.
        return holding(input, climber.state == 3 ? 220 : climber.state == 4 ? 221 : 219);
    }

    if (climber.state == 3 || climber.state == 4) {
        if (!input.stickActive) {
            climber.state = 2;
            return holding(input, 219);
        }
        const bool up = climber.state == 3;
        const assets::RootMotion* motion = up ? input.climbUpMotion : input.climbDownMotion;
        // Without usable root motion the step is 0.05 per update, whatever dt is.
        float step = up ? kFixedClimbStep : -kFixedClimbStep;
        if (usable(motion)) {
            step = poleClimbStep(*motion, up ? input.climbUpFrames : input.climbDownFrames, climber.counter,
                                 traversalClipRate(up ? input.climbUpRate : input.climbDownRate), input.dt);
        }
        const float before = climber.progress;
        climber.progress += step;
        if (climber.progress < bottom) return release(climber, pole, 1, 219, input.heading, input.position[1]);
        // The feet are carried by progress, but the hands decide when the top is reached. With a
        // top of 5 the dismount starts at 3.1675, and the player is not moved on that update.
        if (climber.progress + kClimbReach >= top) {
            if (pole.canDismount) {
                climber.state = 5;
                climber.counter = 0;
                return holding(input, 222);
            }
            // Where dismounting is not allowed, an upward step past the limit is taken back, so
            // progress still matches the unmoved player, who returns to holding.
            climber.progress = before;
            if (up) {
                climber.state = 2;
                return holding(input, 219);
            }
        }
        float y = input.position[1];
        int clip = up ? 220 : 221;
        // On the way down the ground is probed over the length of the step before it is taken, and
        // contact lets go at the old height.
        if (!up && input.groundContact && input.groundContact(input.position.data(), std::fabs(step))) {
            return release(climber, pole, 1, 219, wrapped(input.heading - 12288), input.position[1]);
        }
        y = input.position[1] + step;
        climber.counter += 1;
        // During a climb the use button lets go only above a height of 5; the holding state has no
        // such limit.
        if (input.usePressed && climber.progress > 5.0f) return release(climber, pole, 1, 219, input.heading, y);
        // A reversed stick takes effect on the next update: the step and clip of this one belong
        // to the old direction. The counter restarts because the other clip begins from its first
        // frame.
        if (input.stickActive && q == 0 && climber.state != 3) {
            climber.state = 3;
            climber.counter = 0;
        } else if (input.stickActive && q == 2 && climber.state != 4) {
            climber.state = 4;
            climber.counter = 0;
        }
        if (input.jumpPressed) return release(climber, pole, 2, 0, input.heading, y);
        PoleStep out;
        out.active = true;
        out.position = {input.position[0], y, input.position[2]};
        out.heading = input.heading;
        out.clip = clip;
        return out;
    }

    // State 5: clambering off the top, moved by the clip's own root motion when it has one.
    PoleStep out;
    out.active = true;
    out.heading = input.heading;
    out.clip = 222;
    out.position = input.position;
    const float rate = traversalClipRate(input.dismountRate);
    std::array<float, 3> d{};
    if (usable(input.dismountMotion)) {
        // The movement is the difference between this update's sample and the next, so the first
        // clamber update already moves. Without usable motion the offset stays zero.
        const V3 a = rootMotionAt(*input.dismountMotion, static_cast<float>(climber.counter) * input.dt * rate, 0);
        const V3 b = rootMotionAt(*input.dismountMotion, static_cast<float>(climber.counter + 1) * input.dt * rate, 0);
        d = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    }
    out.position = clamberMove(input.position, input.heading, d, input.groundHeight);
    climber.counter += 1;
    // The counter has already been raised, so at one frame per update a clip of 20 frames ends on
    // the twentieth update. The tolerance absorbs float rounding, and the last step is still
    // active, with leave 3.
    if (static_cast<float>(climber.counter) * input.dt * rate >= static_cast<float>(input.dismountFrames) - 0.001f) {
        climber = PoleClimber{};
        climber.pole = -1;
        out.leave = 3;
    }
    return out;
}

}  // namespace vorel::runtime
