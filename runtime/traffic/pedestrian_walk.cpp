/*
 * Runs one pedestrian body as a state machine driven by its state and requestedState. When the two
 * agree the state's handler runs, and when they differ the requested state is entered; the timers
 * and clip checks then follow in step. State 1 prepares a walk and leads to 2, the walk itself; 3
 * and 4 are dodges and 5 is a bump, which return to 1 when their clip ends; 6 lies down and leads
 * to 7, which gets up and returns to 1. A walk steers to a target point, and the path, a sidestep
 * or a reversal supplies the next one.
 */
#include "runtime/traffic/pedestrian_walk.hpp"

#include "runtime/ai/ai_heading.hpp"
#include "runtime/player/angles.hpp"

#include <cmath>
#include <numbers>

namespace vorel::runtime {

namespace {

using Vec3 = PedestrianVector;

constexpr float kTiny = 1.1920929e-7f;  // 2^-23
constexpr float kPi = std::numbers::pi_v<float>;

// These numbers index the name table in pedestrianClipName, so the two must change together. Clips
// 1 to 4 are the dodges, and 6 is the second bump.
enum : PedestrianClip { kWalkClip = 0, kBumpClip = 5, kSplatClip = 7, kSplatUpClip = 8 };

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

float length(const Vec3& v) { return std::sqrt(dot(v, v)); }

Vec3 normalised(const Vec3& v) {
    const float l = length(v);
    // A zero vector comes back unchanged instead of being divided by zero; the negated test sends
    // a NaN length the same way.
    if (!(l > 0.0f)) return v;
    return {v[0] / l, v[1] / l, v[2] / l};
}

void request(PedestrianWalkUpdate& out, PedestrianClip clip, std::int32_t mode, bool endsState) {
    PedestrianClipRequest r;
    r.clip = clip;
    r.mode = mode;
    r.endsState = endsState;
    out.clips.push_back(r);
}

bool hasSampler(const PedestrianWalkWorld& world) { return world.path != nullptr && world.path->sampler; }

void sampleTarget(PedestrianBody& body, const PedestrianWalkWorld& world, float t) {
    Vec3 position{}, direction{0, 0, 1};
    world.path->sampler(t, position, direction);
    // The lane offset is level and at right angles to the path: for direction (0, 0, 1) and an
    // offset of 1, the target lies 1 toward -X of the path.
    body.target = {position[0] - body.laneOffset * direction[2], position[1], position[2] + body.laneOffset * direction[0]};
}

// Moves the path parameter and aims at the new point. One wrap is enough because the steps used
// here are below 1: with 10 points, 9.9 + 0.3 becomes 0.2.
void moveAlongPath(PedestrianBody& body, const PedestrianWalkWorld& world, float d) {
    if (!hasSampler(world)) return;
    const auto count = static_cast<float>(world.path->pointCount);
    body.pathParam += d;
    if (body.pathParam < 0.0f) {
        body.pathParam += count;
    } else if (body.pathParam >= count) {
        body.pathParam -= count;
    }
    sampleTarget(body, world, body.pathParam);
}

// Aims at a point 1.3 ahead and 1.3 to the side, about 1.84 away; side 1 goes along the X axis and
// -1 against it. The cooldown, counted down once per update in step, keeps avoidance from choosing
// again meanwhile.
void sidestep(PedestrianBody& body, float side) {
    body.sidestepCooldown = 30;
    const Vec3& x = body.frame[0];
    const Vec3& z = body.frame[2];
    const Vec3& p = body.frame[3];
    for (int k = 0; k < 3; ++k) body.target[k] = p[k] + 1.3f * z[k] + 1.3f * side * x[k];
}

// In these two player states a nearby player pushes the body, and a walking body is bumped.
bool movingIntoPeople(std::uint16_t playerState) { return playerState == 2 || playerState == 3; }

}  // namespace

PedestrianBody pedestrianCreate(bool male, const PedestrianFrame& frame) {
    PedestrianBody body;
    body.kind = male ? 4 : 8;
    body.frame = frame;
    return body;
}

std::string pedestrianClipName(PedestrianClip clip) {
    static const char* const kNames[] = {"walk_pelmin",          "dodge_right01_pelmin", "dodge_left01_pelmin",
                                         "dodge_right02_pelmin", "dodge_left02_pelmin",  "bump01_pelmin",
                                         "bump02_pelmin",        "splat_pelmin",         "splat_up_pelmin"};
    return clip < 9 ? kNames[clip] : "";
}

PedestrianEntityBox pedestrianEntityBox(const Vec3& centre, const Vec3& halfExtents) {
    PedestrianEntityBox box;
    for (int k = 0; k < 3; ++k) {
        const float lo = centre[k] - halfExtents[k], hi = centre[k] + halfExtents[k];
        box.centre[k] = (lo + hi) * 0.5f;
        box.halfExtents[k] = (hi - lo) * 0.5f;
    }
    // The radius reaches from the centre to a corner: half extents (3, 4, 0) give 5.
    box.radius = length(box.halfExtents);
    return box;
}

// Looks for ground from 0.25 above the position to 0.25 below it. Without a hit the height stays
// as it was.
void pedestrianGroundProbe(Vec3& position, const std::function<std::optional<float>(const Vec3&, const Vec3&)>& ground) {
    if (!ground) return;
    if (const std::optional<float> y = ground({position[0], position[1] + 0.25f, position[2]},
                                              {position[0], position[1] - 0.25f, position[2]})) {
        position[1] = *y;
    }
}

float pedestrianDistanceSquared(const Vec3& a, const Vec3& b) {
    const Vec3 d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    return dot(d, d);
}

// Projects the offset onto the box's X and Z axes. Its Y axis is not tested, and a point exactly
// on an edge counts as outside.
bool pedestrianUnderVehicle(const PedestrianVehicleBox& box, const Vec3& point) {
    const Vec3 d{point[0] - box.position[0], point[1] - box.position[1], point[2] - box.position[2]};
    return std::fabs(dot(d, box.x)) < box.halfWidth && std::fabs(dot(d, box.z)) < box.halfLength;
}

// Points Z from one place to the other and builds X and Y around it. The frame's position is left
// alone, which lets callers pass that same position as the start. Places closer than the tiny
// limit give the identity axes.
void pedestrianLookAt(PedestrianFrame& frame, const Vec3& from, const Vec3& to) {
    const Vec3 d{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const float l = length(d);
    if (l <= kTiny) {
        frame[0] = {1, 0, 0};
        frame[1] = {0, 1, 0};
        frame[2] = {0, 0, 1};
        return;
    }
    const Vec3 z{d[0] / l, d[1] / l, d[2] / l};
    // A direction close to vertical would make the cross product with up nearly vanish, so X
    // serves as the reference there.
    const Vec3 reference = std::fabs(z[1]) <= 0.98f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    frame[2] = z;
    frame[0] = normalised(cross(reference, z));
    frame[1] = cross(z, frame[0]);
}

// Takes the rotation about X out of the axes. The same axes fit two angle triples, (a, b, c) and
// (a + pi, pi - b, c + pi), and the one with the smaller total turn is used. A level frame facing
// -Z has a = c = -pi and b = 0, so the second triple wins and the tilt is 0, not half a turn.
float pedestrianTiltAngle(const PedestrianFrame& frame) {
    const Vec3& x = frame[0];
    const Vec3& y = frame[1];
    const Vec3& z = frame[2];
    const float h = std::sqrt(x[0] * x[0] + y[0] * y[0]);
    float a = 0, b = 0, c = 0, cPlusPiSquared = 0;
    if (h > 1.9073486e-6f) {  // 2^-19
        a = std::atan2(-z[1], z[2]);
        b = std::atan2(z[0], h);
        c = std::atan2(-y[0], x[0]);
        cPlusPiSquared = (c + kPi) * (c + kPi);
    } else {
        // With Z along the world X axis, a and c turn about the same line and cannot be told
        // apart, so c stays 0 and a takes the whole turn.
        a = std::atan2(y[2], y[1]);
        b = std::atan2(z[0], h);
        cPlusPiSquared = kPi * kPi;
    }
    const float direct = std::sqrt(a * a + b * b + c * c);
    const float flipped = std::sqrt((a + kPi) * (a + kPi) + (kPi - b) * (kPi - b) + cPlusPiSquared);
    return direct < flipped ? a : a + kPi;
}

bool pedestrianNodeDrawn(const PedestrianNode& node, unsigned layer, const DistanceFadeTable& table, float distanceSquared) {
    const int tier = pedestrianFadeTier(node, table);
    // A node of another layer, or one without a fade tier, counts as drawn at whatever distance.
    // This also keeps tier -1 from reading the wrong word below.
    if ((node.flags & 31) != layer || tier == -1) return true;
    const float reach = table.word(3 + tier);
    return distanceSquared < reach * reach;
}

// Performs at most one state entry per update. A body entering state 1 is asked for 2 by step,
// enters 2 on the next update and first walks on the one after.
PedestrianWalkUpdate PedestrianWalk::update(PedestrianBody& body, const PedestrianWalkWorld& world, GameRandom& random) {
    PedestrianWalkUpdate out;
    if (body.state == body.requestedState) {
        bool ran = true;
        switch (body.state) {
            case 2: walk(body, world, out); break;
            case 3:
            case 4:
            case 7:
                if (world.rootMotion) rootMotion(body, world, out);
                break;
            case 5: bumped(body, world, out); break;
            default: ran = false; break;
        }
        // A state requested by the handler is entered at once: a bump found while walking starts
        // its clip in the same update.
        if (ran && body.requestedState != body.state) enter(body, world, random, out);
    } else {
        enter(body, world, random, out);
    }
    step(body, world);
    return out;
}

void PedestrianWalk::enter(PedestrianBody& body, const PedestrianWalkWorld& world, GameRandom& random,
                           PedestrianWalkUpdate& out) {
    body.state = body.requestedState;
    switch (body.state) {
        case 1:
            // Aims 0.1 past the stored parameter in the walking direction, so the target does not
            // lie at the body's own path point. The parameter itself stays.
            if (hasSampler(world)) sampleTarget(body, world, body.pathParam + (body.forward ? 0.1f : -0.1f));
            // For a non-negative draw this gives 10 to 59 updates.
            body.keepAlive = random.next() % 50 + 10;
            body.canDodge = 1;
            request(out, kWalkClip, 1, false);
            break;
        case 3:
        case 4:
            // State 3 adds 1 and variant 1 adds 2. State 4 with another variant gives 0 and plays
            // clip 1; state 3 with variant 1 gives 3 and plays clip 4.
            body.dodgeClip = static_cast<std::uint8_t>((body.state == 3 ? 1 : 0) + (body.dodgeVariant == 1 ? 2 : 0));
            request(out, static_cast<PedestrianClip>(body.dodgeClip + 1), 0, true);
            break;
        case 5: {
            body.bumpVariant = static_cast<std::uint8_t>(random.next() & 1);
            request(out, static_cast<PedestrianClip>(kBumpClip + body.bumpVariant), 0, false);
            // Face the player along a whole 16-bit heading, as characters turn.
            const std::uint16_t heading = aiHeading(body.frame[3], world.playerPosition);
            const float angle = headingRadians(static_cast<std::int16_t>(heading));
            const float s = std::sin(angle), c = std::cos(angle);
            // Level axes for the heading: angle 0 faces +Z, and a lean left in the frame is
            // dropped.
            body.frame[0] = {c, 0, -s};
            body.frame[1] = {0, 1, 0};
            body.frame[2] = {s, 0, c};
            break;
        }
        case 6:
            request(out, kSplatClip, 1, false);
            body.lieTimer = 3.0f;
            break;
        case 7: request(out, kSplatUpClip, 0, true); break;
        default: break;
    }
}

// Turns toward the target, settles contact with the player, lets the block callback change the
// move, then moves and picks the next target. The order matters, as contact and block both alter
// the move before it is applied.
void PedestrianWalk::walk(PedestrianBody& body, const PedestrianWalkWorld& world, PedestrianWalkUpdate& out) {
    out.walking = true;
    // Share of the turn made in this update: with dt = 0.02 a tenth of the remaining difference is
    // closed.
    const float k = 5.0f * world.dt;
    Vec3& position = body.frame[3];
    PedestrianFrame look = body.frame;
    pedestrianLookAt(look, position, body.target);
    for (int i = 0; i < 3; ++i) {
        body.frame[0][i] += (look[0][i] - body.frame[0][i]) * k;
        body.frame[2][i] += (look[2][i] - body.frame[2][i]) * k;
    }
    Vec3 move{};
    // Z still has its vertical part here, so the body can rise or sink toward a target at another
    // height. Flattening the axes before this line would lose that.
    for (int i = 0; i < 3; ++i) move[i] = body.frame[2][i] * body.speed * world.dt;

    bool notify = true;
    // With a shared flag, the first walker to find it clear is repositioned. Later ones are
    // repositioned just while sidestepping with a tilt above about 20 degrees. Without a flag this
    // walker is repositioned.
    if (world.onceFlag != nullptr) {
        if (!*world.onceFlag) {
            *world.onceFlag = true;
        } else {
            notify = false;
            if (body.sidestepCooldown > 0) {
                float tilt = pedestrianTiltAngle(body.frame);
                // Folds an angle past a quarter turn back, so 3.0 counts as a tilt of about 0.14.
                if (std::fabs(tilt) > kPi / 2) tilt = std::fabs(std::fabs(tilt) - kPi);
                notify = tilt > 0.34906587f;
            }
        }
    }
    if (contact(body, world, move, false, notify, out) && movingIntoPeople(world.playerState)) {
        body.requestedState = 5;
        if (world.ground) {
            // The probe runs from the body down to height -1, and a hit puts the body on the
            // ground before the bump is entered.
            if (const std::optional<float> y = world.ground(position, {position[0], -1.0f, position[2]})) position[1] = *y;
        }
    }
    int answer = 0;
    if (world.block) {
        // position refers into the body, which the callback may change, so it gets a copy.
        const Vec3 at = position;
        answer = world.block(body, at, move, world.dt);
    }
    for (int i = 0; i < 3; ++i) position[i] += move[i];

    // The body stands upright after its move: the vertical part of Z is dropped and X is rebuilt
    // at right angles to it. If Z was vertical no heading is left, and the body faces -X.
    const Vec3 flat{body.frame[2][0], 0, body.frame[2][2]};
    body.frame[1] = {0, 1, 0};
    if (length(flat) <= kTiny) {
        body.frame[0] = {0, 0, 1};
        body.frame[2] = {-1, 0, 0};
    } else {
        body.frame[2] = normalised(flat);
        body.frame[0] = {body.frame[2][2], 0, -body.frame[2][0]};
    }

    const bool atTarget = std::sqrt(pedestrianDistanceSquared(position, body.target)) < world.radius;
    // Answer 0 leaves the way free, 1 sidesteps along X, 3 sidesteps against X once the target is
    // reached, 4 turns back, and other answers sidestep against X at once.
    switch (answer) {
        case 0: {
            // Avoiding someone comes before advancing on the path, and it waits for the cooldown
            // to run out.
            const int avoid = body.sidestepCooldown == 0 ? avoidance(body, world) : 0;
            if (avoid == 1) {
                sidestep(body, 1.0f);
            } else if (avoid == 2) {
                sidestep(body, -1.0f);
            } else if (atTarget) {
                moveAlongPath(body, world, body.forward ? 0.3f : -0.3f);
            }
            break;
        }
        case 1: sidestep(body, 1.0f); break;
        case 3:
            if (atTarget) sidestep(body, -1.0f);
            break;
        case 4:
            // The direction flips before the step is chosen: walking forward at 5.0, the body
            // turns and aims at 4.25.
            body.forward = body.forward ? 0 : 1;
            moveAlongPath(body, world, body.forward ? 0.75f : -0.75f);
            break;
        default: sidestep(body, -1.0f); break;
    }
    // The block callback can request a dodge through the body; the body then faces the player
    // before that state is entered.
    if (body.requestedState == 3 || body.requestedState == 4) pedestrianLookAt(body.frame, position, world.playerPosition);
}

// Returns 2 for someone on the X side, 1 for the other side and 0 for nobody. It counts people
// within 2 on the ground and less than 1 off the body's line, ahead or behind. Someone 1 ahead and
// 0.5 toward X gives 2, so walk steps away from X. The player is tested before the others.
int PedestrianWalk::avoidance(const PedestrianBody& body, const PedestrianWalkWorld& world) {
    const auto test = [&](const Vec3& point) {
        const float dx = point[0] - body.frame[3][0], dz = point[2] - body.frame[3][2];
        if (!(std::sqrt(dx * dx + dz * dz) < 2.0f)) return 0;
        const float c = dx * body.frame[0][0] + dz * body.frame[0][2];
        if (!(std::fabs(c) < 1.0f)) return 0;
        return c > 0 ? 2 : 1;
    };
    if (const int a = test(world.playerPosition)) return a;
    for (const Vec3& other : world.others) {
        if (const int a = test(other)) return a;
    }
    return 0;
}

// Applies the horizontal move at once and rewrites move to what was really covered. The vertical
// part stays in move for the caller and is not added to the position.
void PedestrianWalk::wallTest(PedestrianBody& body, const PedestrianWalkWorld& world, Vec3& move) {
    Vec3& position = body.frame[3];
    if (world.wallSlide) {
        const Vec3 slid = world.wallSlide(position, {move[0], 0, move[2]}, 1.5f * world.radius);
        position[0] += slid[0];
        position[2] += slid[2];
        move = {slid[0], move[1] + slid[1], slid[2]};
    } else {
        position[0] += move[0];
        position[2] += move[2];
    }
}

bool PedestrianWalk::contact(PedestrianBody& body, const PedestrianWalkWorld& world, Vec3& move, bool wall, bool notify,
                             PedestrianWalkUpdate& out) {
    // For a driving player, a walker that is not to be repositioned skips the contact test.
    if (world.playerDriving && !notify) return false;
    Vec3& position = body.frame[3];
    const float dx = position[0] - world.playerPosition[0], dz = position[2] - world.playerPosition[2];
    // The limit applies to the squared ground distance, so contact begins at about 1.22.
    const bool close = dx * dx + dz * dz < 1.5f;
    if (close && movingIntoPeople(world.playerState)) {
        const float d = std::sqrt(pedestrianDistanceSquared(world.playerPosition, position));
        // With both at the same place there is no direction to push in, so the body gives way
        // along +Z.
        if (d <= kTiny) {
            move[2] += 0.1f;
        } else {
            move[0] += 0.1f * dx / d;
            move[2] += 0.1f * dz / d;
        }
    }
    if (close && wall) wallTest(body, world, move);
    if (notify) {
        out.repositioned = true;
        if (world.reposition) world.reposition(position);
    }
    return close;
}

void PedestrianWalk::bumped(PedestrianBody& body, const PedestrianWalkWorld& world, PedestrianWalkUpdate& out) {
    Vec3 push{};
    if (contact(body, world, push, true, true, out)) {
        // The wall test has moved the body by the push already; it gives way once more.
        for (int i = 0; i < 3; ++i) body.frame[3][i] += push[i];
    }
}

void PedestrianWalk::rootMotion(PedestrianBody& body, const PedestrianWalkWorld& world, PedestrianWalkUpdate& out) {
    const Vec3& rm = *world.rootMotion;
    Vec3 delta{};
    // Root motion comes in the body's own axes and is turned into world space before the wall
    // test.
    for (int i = 0; i < 3; ++i) delta[i] = body.frame[0][i] * rm[0] + body.frame[1][i] * rm[1] + body.frame[2][i] * rm[2];
    wallTest(body, world, delta);
    out.repositioned = true;
    if (world.reposition) world.reposition(body.frame[3]);
}

void PedestrianWalk::step(PedestrianBody& body, const PedestrianWalkWorld& world) {
    // Without the callback no clip counts as finished, and step does not end states 3, 4, 5 and 7.
    const auto finished = [&](PedestrianClip clip) { return world.clipFinished && world.clipFinished(clip); };
    switch (body.state) {
        case 1: body.requestedState = 2; break;
        case 3:
        case 4:
            if (finished(static_cast<PedestrianClip>(body.dodgeClip + 1))) body.requestedState = 1;
            break;
        case 5:
            if (finished(static_cast<PedestrianClip>(kBumpClip + body.bumpVariant))) body.requestedState = 1;
            break;
        case 7:
            if (finished(kSplatUpClip)) body.requestedState = 1;
            break;
        case 6: {
            const bool under = world.vehicleBox ? pedestrianUnderVehicle(*world.vehicleBox, body.frame[3]) : world.underFallback;
            bool counted = false;
            if (under) {
                // A vehicle above restarts the wait, so the body gets up about three seconds after
                // it has left. With dt = 0.5 the timer stands at 2.5 and reaches 0 five updates
                // later.
                body.lieTimer = 3.0f - world.dt;
                counted = true;
            } else if (body.lieTimer > 0.0f) {
                body.lieTimer -= world.dt;
                counted = true;
            }
            // Getting up is requested just in an update that changed the timer.
            if (counted && body.lieTimer <= 0.0f) body.requestedState = 7;
            break;
        }
        default: break;
    }
    bool drawn = world.drawnFallback;
    bool hidden = world.hiddenFallback;
    // A draw test replaces both fallback answers, using the body's position after this update's
    // move.
    if (world.drawTest) {
        const PedestrianDrawTest& test = *world.drawTest;
        drawn = pedestrianNodeDrawn(test.node, test.layer, test.fadeTable, pedestrianDistanceSquared(body.frame[3], test.viewer));
        hidden = pedestrianNodeHidden(test.node);
    }
    // The counter falls while the body is out of sight or idle in state 0, and stops at 0. In
    // sight it is raised to at least 10, so a body that disappears from view has 10 or more
    // updates left.
    if (hidden || !drawn || (body.state == 0 && body.requestedState == 0)) {
        if (body.keepAlive != 0) --body.keepAlive;
    } else if (body.keepAlive <= 10) {
        body.keepAlive = 10;
    }
    if (body.sidestepCooldown != 0) --body.sidestepCooldown;
}

}  // namespace vorel::runtime
