/*
 * Lets the player hang from bricks and move between linked ones. Loading turns link names into
 * indexes into the brick list, so the list must keep its order afterwards. A grab found by
 * brickGrabTest goes to brickGrabEnter, and from then on brickGrabUpdate runs the climber's state:
 * hanging and leaning, moving to a neighbour, climbing over a top brick, or letting go. The
 * climber's brick and target and the bricks' held flags change together, mostly in enterHolding
 * and letGo. updateGrabBricks turns the held flag into a countdown that keeps a released brick
 * from being grabbed again at once.
 */
#include "runtime/traversal/grab_bricks.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "runtime/interactions/switches.hpp"
#include "runtime/player/angles.hpp"
#include "runtime/traversal/clip_rate.hpp"
#include "runtime/traversal/jump_tick.hpp"
#include "runtime/traversal/obb_overlap.hpp"
#include "runtime/traversal/root_motion_sample.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace vorel::runtime {
namespace {

using V3 = std::array<float, 3>;

// Pi divided by 32768, so the whole range of a short is one full turn.
constexpr float kBrickRadiansPerHeading = 9.58738e-5f;

V3 column(const std::array<float, 16>& m, int c) { return {m[4 * c], m[4 * c + 1], m[4 * c + 2]}; }
float dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// A vector of almost no length comes back as it is, which makes its dot products near 0 instead of
// NaN.
V3 normalised(V3 v) {
    const float length = std::sqrt(dot(v, v));
    if (length > 1.1920929e-7f) {
        for (float& x : v) x /= length;
    }
    return v;
}
bool valid(const std::vector<GrabBrick>& bricks, std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < bricks.size();
}

// Null when the input holds no clip for the state's animation; the callers then treat the state as
// finished.
const BrickClip* clipFor(const BrickInput& input, std::int32_t state) {
    const auto it = input.clips.find(brickStateAnimation(static_cast<BrickState>(state)));
    return it == input.clips.end() ? nullptr : &it->second;
}
bool hasMotion(const BrickClip* c) { return c && c->motion && !c->motion->offsets.empty(); }

// Enters a state in which the player hangs still, on the brick in climber.target, so the target
// must be set first. The old brick is released before the new one is marked, which leaves the flag
// set when both are the same brick.
BrickStep enterHolding(BrickClimber& climber, std::vector<GrabBrick>& bricks, std::int32_t state) {
    if (valid(bricks, climber.brick)) bricks[static_cast<std::size_t>(climber.brick)].held = false;
    climber.updates = 0;
    climber.time = 0;
    climber.state = state;
    climber.brick = climber.target;
    BrickStep step;
    step.active = true;
    step.clip = brickStateAnimation(static_cast<BrickState>(state));
    step.newState = state;
    if (valid(bricks, climber.brick)) {
        GrabBrick& b = bricks[static_cast<std::size_t>(climber.brick)];
        b.held = true;
        // The player's origin hangs 2 below the brick's, and the heading looks against the brick's
        // z axis, towards its face.
        step.position = {b.matrix[12], b.matrix[13] - 2.0f, b.matrix[14]};
        step.heading = static_cast<short>(radiansHeading(std::atan2(-b.matrix[8], -b.matrix[10])));
    }
    return step;
}

BrickStep plain(const BrickInput& input, int clip, bool active = true) {
    BrickStep step;
    step.active = active;
    step.position = input.position;
    step.heading = input.heading;
    step.clip = clip;
    return step;
}

// Ends the climb. The leave code is 1 for a drop or a brick the filter refuses, and 2 for a jump
// that finds no neighbour.
BrickStep letGo(BrickClimber& climber, std::vector<GrabBrick>& bricks, const BrickInput& input, int leave) {
    if (valid(bricks, climber.brick)) bricks[static_cast<std::size_t>(climber.brick)].held = false;
    climber.state = 0;
    climber.updates = 0;
    climber.jumpCount = -1;
    BrickStep step = plain(input, 90, false);
    step.leave = leave;
    return step;
}

}  // namespace

int brickStateAnimation(BrickState state) {
    // Indexed from state 141, so 141 gives 95 and 152 gives 91; a state outside the table gives
    // 90.
    static constexpr int clips[12] = {95, 98, 96, 97, 90, 101, 99, 100, 94, 92, 93, 91};
    const int s = static_cast<int>(state);
    return s >= 141 && s <= 152 ? clips[s - 141] : 90;
}

// Works in two passes, because a brick may link to one that comes later in the level: the first
// gathers bricks and link hashes, the second looks the hashes up.
std::vector<GrabBrick> loadGrabBricks(const assets::Level& level,
                                      const std::function<const assets::Level*(const std::string&)>& classLookup) {
    std::vector<GrabBrick> bricks;
    std::vector<std::array<std::uint32_t, 8>> wanted;
    std::unordered_map<std::uint32_t, std::int32_t> byHash;
    const std::uint32_t typeHash = assets::nameHash("ObjectType");
    for (const assets::LevelObject& object : level.objects) {
        const assets::Level* classLevel = classLookup(object.className);
        if (!classLevel) continue;
        const assets::LevelParam* type = nullptr;
        for (const auto* list : {&classLevel->extraParams, &classLevel->params}) {
            for (const assets::LevelParam& p : *list) {
                // Keeps the first match, so a value in extraParams wins over the one in params.
                if (!type && p.nameHash == typeHash) type = &p;
            }
        }
        if (!type || type->value != 20) continue;
        const std::optional<assets::Placement> start = assets::objectStart(level, object.name);
        if (!start) continue;
        GrabBrick brick;
        brick.name = assets::lowerAscii(object.name);
        brick.matrix = assets::placementMatrix(*start);
        brick.isTop = switchIntParam(object, *classLevel, "IsTopBrick", 0) != 0;
        for (const assets::LevelBound& bound : classLevel->bounds) {
            if (assets::lowerAscii(bound.name) != "grabbound") continue;
            brick.hasGrabBound = true;
            brick.grabCentre = bound.centre;
            brick.grabHalf = bound.extent;
        }
        std::array<std::uint32_t, 8> links{};
        for (int k = 1; k <= 8; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "AdjacentBrick%02d", k);
            if (const assets::LevelParam* p = assets::effectiveParam(object, *classLevel, assets::nameHash(name))) {
                links[static_cast<std::size_t>(k - 1)] = assets::objectReferenceHash(*p);
            }
        }
        // Of two bricks with the same name hash the later one receives the links.
        byHash[assets::nameHash(object.name)] = static_cast<std::int32_t>(bricks.size());
        bricks.push_back(brick);
        // Pushed together with the brick, and not before the last skip, so that both lists share
        // their indexes.
        wanted.push_back(links);
    }
    for (std::size_t i = 0; i < bricks.size(); ++i) {
        for (std::size_t k = 0; k < 8; ++k) {
            // A hash of 0 stands for no link. A hash that matches no loaded brick is passed over
            // in the same way, and the entry keeps its initial value.
            if (wanted[i][k] == 0) continue;
            const auto it = byHash.find(wanted[i][k]);
            if (it != byHash.end()) bricks[i].adjacent[k] = it->second;
        }
    }
    return bricks;
}

void updateGrabBricks(std::vector<GrabBrick>& bricks) {
    // Meant for one call per tick: a released brick goes from 15 to 14 on the next call and can be
    // grabbed again after the fifteenth.
    for (GrabBrick& b : bricks) b.memory = b.held ? 15 : std::max(0, b.memory - 1);
}

// Returns the first brick in list order whose grab box overlaps a box around the player's raised
// hands, or -1. An empty usable function admits each brick.
int brickGrabTest(const std::vector<GrabBrick>& bricks, const float* position, short heading,
                  const std::function<bool(const GrabBrick&)>& usable) {
    const float a = static_cast<float>(heading) * kBrickRadiansPerHeading;
    const float s = std::sin(a);
    const float c = std::cos(a);
    const V3 playerCentre{position[0], position[1] + 2.0124998f, position[2] + 0.08f};
    const std::array<V3, 3> playerAxes{V3{c, 0, -s}, V3{0, 1, 0}, V3{s, 0, c}};
    const V3 playerHalf{0.6f, 0.2125f, 0.52f};
    for (std::size_t i = 0; i < bricks.size(); ++i) {
        const GrabBrick& b = bricks[i];
        if (b.held || b.memory != 0 || !b.hasGrabBound || (usable && !usable(b))) continue;
        const std::array<V3, 3> axes{column(b.matrix, 0), column(b.matrix, 1), column(b.matrix, 2)};
        // The player has to face the brick's front, which is against its z axis; a look within
        // about 41 degrees of that axis would be a grab from behind.
        if (dot(axes[2], V3{s, 0, c}) > 0.75f) continue;
        V3 centre;
        for (int k = 0; k < 3; ++k) {
            // Moves the box centre from the brick's own axes into the world, as the overlap test
            // takes both boxes there.
            centre[k] = b.matrix[12 + k] + axes[0][k] * b.grabCentre[0] + axes[1][k] * b.grabCentre[1] +
                        axes[2][k] * b.grabCentre[2];
        }
        if (orientedBoxesOverlap(playerCentre, playerAxes, playerHalf, centre, axes, b.grabHalf)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

BrickStep brickGrabEnter(BrickClimber& climber, std::vector<GrabBrick>& bricks, int index) {
    climber.target = index;
    climber.jumpCount = -1;
    return enterHolding(climber, bricks, kBrickGrab);
}

bool brickJumpTick(BrickClimber& climber, bool jumpStarted, bool airborne) {
    return jumpTick(climber.jumpCount, jumpStarted, airborne);
}

// Advances the climber by one tick. Moves and the climb over the top run to their end without
// looking at jump, drop or filter; the holding states look at jump first. Clip lengths are counted
// in calls through climber.updates, while the root motion follows the summed dt.
BrickStep brickGrabUpdate(BrickClimber& climber, std::vector<GrabBrick>& bricks, const BrickInput& input) {
    climber.updates += 1;
    const std::int32_t state = climber.state;
    // climber.brick stays on the old brick during a move, so this check and the axes below refer
    // to the brick being left.
    if (state == 0 || !valid(bricks, climber.brick)) return {};
    GrabBrick& held = bricks[static_cast<std::size_t>(climber.brick)];
    const V3 x = column(held.matrix, 0), y = column(held.matrix, 1), z = column(held.matrix, 2);

    if (state >= kBrickMoveUp && state <= kBrickMoveOther) {
        const BrickClip* c = clipFor(input, state);
        climber.time += input.dt;
        V3 at = climber.start;
        if (hasMotion(c)) {
            const V3 r = rootMotionAt(*c->motion, climber.time * traversalClipRate(c->fps));
            for (int k = 0; k < 3; ++k) {
                // The player faces against the brick's z axis, so the clip's sideways and forward
                // offsets run against the brick's x and z; the scales were chosen with this in
                // mind.
                at[k] = climber.start[k] - x[k] * (climber.scale[0] * r[0]) + y[k] * (climber.scale[1] * r[1]) -
                        z[k] * (climber.scale[2] * r[2]);
            }
        }
        // With a clip of 10 updates, calls 1 to 9 follow the motion and the tenth arrives. Arrival
        // takes its position from the new brick, so rounding in the motion does not add up from
        // brick to brick.
        if (c && climber.updates < c->updates) {
            BrickStep step = plain(input, brickStateAnimation(static_cast<BrickState>(state)));
            step.position = at;
            return step;
        }
        return enterHolding(climber, bricks, state == kBrickMoveUp ? kBrickArriveBelow
                                             : state == kBrickMovePositiveX ? kBrickArrivePositiveX
                                                                            : kBrickArriveOther);
    }

    if (state == kBrickClimbUp) {
        const BrickClip* c = clipFor(input, state);
        climber.time += input.dt;
        // Kept from the previous call so that the last one can report how far the player sank in
        // that single update; the value is negative while rising.
        const float previousY = climber.lastY;
        V3 at = climber.start;
        if (!c) {
            climber.lastY = climber.start[1];
        } else if (hasMotion(c)) {
            const V3 r = rootMotionAt(*c->motion, climber.time * traversalClipRate(c->fps));
            const float a = static_cast<float>(input.heading) * kBrickRadiansPerHeading;
            // Unlike a move between bricks, the climb uses the clip's offsets unscaled and turned
            // by the player's heading.
            at = {climber.start[0] + r[0] * std::cos(a) + r[2] * std::sin(a), climber.start[1] + r[1],
                  climber.start[2] + r[2] * std::cos(a) - r[0] * std::sin(a)};
            climber.lastY = at[1];
        }
        if (c && climber.updates < c->updates) {
            BrickStep step = plain(input, 91);
            step.position = at;
            return step;
        }
        held.held = false;
        climber.state = 0;
        climber.updates = 0;
        climber.jumpCount = -1;
        BrickStep step = plain(input, 90, false);
        step.position = at;
        step.leave = 1;
        step.drop = previousY - climber.lastY;
        return step;
    }

    if (!input.jump) {
        if (input.drop || (input.filter && !input.filter(held))) return letGo(climber, bricks, input, 1);
        // Grab and arrival clips play out before the stick counts, then change to the hang. A jump
        // does not come through here and cuts them short.
        if (state < kBrickHang) {
            const BrickClip* c = clipFor(input, state);
            if (c && climber.updates < c->updates) return plain(input, brickStateAnimation(static_cast<BrickState>(state)));
            climber.target = climber.brick;
            return enterHolding(climber, bricks, kBrickHang);
        }
        std::int32_t wanted = kBrickHang;
        if (input.stickActive) {
            const float a = static_cast<float>(input.stickHeading) * kBrickRadiansPerHeading;
            const V3 d{std::sin(a), 0, std::cos(a)};
            // A lean needs the stick within 60 degrees of an axis. The x axis is tried first, so a
            // push halfway between x and -z, 0.707 on both, leans along x; a push along +z stays
            // in the plain hang.
            if (dot(x, d) > 0.5f) {
                wanted = kBrickLeanPositiveX;
            } else if (dot(x, d) < -0.5f) {
                wanted = kBrickLeanNegativeX;
            } else if (dot(z, d) < -0.5f) {
                wanted = kBrickLeanNegativeZ;
            }
        }
        // Entering the same state again would set updates and time back to 0 on each tick.
        if (wanted == state) return plain(input, brickStateAnimation(static_cast<BrickState>(state)));
        climber.target = climber.brick;
        return enterHolding(climber, bricks, wanted);
    }

    // On a top brick a jump climbs over, whatever the stick says and even if the brick has
    // neighbours.
    if (held.isTop) {
        held.held = false;
        climber.updates = 0;
        climber.time = 0;
        climber.state = kBrickClimbUp;
        climber.start = input.position;
        climber.lastY = input.position[1];
        BrickStep step = plain(input, 91);
        step.newState = kBrickClimbUp;
        return step;
    }
    float a = 0;
    if (input.stickActive) {
        a = static_cast<float>(input.stickHeading) * kBrickRadiansPerHeading;
    } else {
        const V3 back = normalised({-z[0], -z[1], -z[2]});
        // Without the stick the direction comes from the camera. The clamp keeps a product such as
        // 1.0000001 from making acos return NaN.
        a = std::acos(std::clamp(dot(back, normalised(input.cameraView)), -1.0f, 1.0f)) + input.cameraYaw;
    }
    V3 d{std::sin(a), 0, std::cos(a)};
    // A push towards the wall also means upwards. With upright axes (0, 0, -1) becomes (0, 0.707,
    // -0.707), so a brick straight above scores 0.707; without the lift it would score 0 and could
    // not be chosen.
    if (dot(z, d) < -0.5f) {
        d[1] = y[1];
        d = normalised(d);
    }
    const V3 from = column(held.matrix, 3);
    std::int32_t best = -1;
    float bestDot = 0;
    V3 bestU{};
    for (std::int32_t n : held.adjacent) {
        if (!valid(bricks, n)) continue;
        const GrabBrick& other = bricks[static_cast<std::size_t>(n)];
        // The countdown in memory is not asked here, so the player can move straight back to the
        // brick just left.
        if (other.held || (input.filter && !input.filter(other))) continue;
        const V3 to = column(other.matrix, 3);
        const V3 u = normalised({to[0] - from[0], to[1] - from[1], to[2] - from[2]});
        const float score = dot(d, u);
        // Starts from 0, so a neighbour square to the direction or behind it is never taken; on
        // equal scores the earlier link stays.
        if (score > bestDot) {
            best = n;
            bestDot = score;
            bestU = u;
        }
    }
    if (best < 0) return letGo(climber, bricks, input, 2);
    const GrabBrick& next = bricks[static_cast<std::size_t>(best)];
    // Picks the clip by the neighbour's own axes, within about 45 degrees of its y and then its x.
    // Moves down or towards -x fall to the last case.
    const std::int32_t moveState = dot(column(next.matrix, 1), bestU) > 0.707f   ? kBrickMoveUp
                                   : dot(column(next.matrix, 0), bestU) > 0.707f ? kBrickMovePositiveX
                                                                                 : kBrickMoveOther;
    held.held = false;
    climber.updates = 0;
    climber.time = 0;
    // Only the target changes now; enterHolding makes it the current brick and marks it held when
    // the move ends.
    climber.target = best;
    climber.state = moveState;
    const V3 to = column(next.matrix, 3);
    const V3 delta{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const V3 o{dot(x, delta), dot(y, delta), dot(z, delta)};
    climber.scale = {};
    const BrickClip* c = clipFor(input, moveState);
    if (c && c->motion) {
        for (int k = 0; k < 3; ++k) {
            const float extent = c->motion->maximum[k] - c->motion->minimum[k];
            // Fits the clip to the gap on each axis: a gap of 1.5 and an extent of 0.75 give 2. An
            // axis the clip does not move along gets 0.
            climber.scale[k] = extent == 0.0f ? 0.0f : o[k] / extent;
        }
    }
    // Undoes the minus signs used when the motion is applied. A gap of -1.5 along x over an extent
    // of 0.75 gives -2, turned to 2 here, so a clip offset of 0.75 shifts the player by -1.5 along
    // x.
    if (moveState == kBrickMoveOther) climber.scale[0] = -climber.scale[0];
    climber.scale[2] = -climber.scale[2];
    climber.start = input.position;
    BrickStep step = plain(input, brickStateAnimation(static_cast<BrickState>(moveState)));
    step.newState = moveState;
    return step;
}

}  // namespace vorel::runtime
