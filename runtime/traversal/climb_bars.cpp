/*
 * Builds the bars and corner rails of a level and supplies the geometry and grab logic for holding
 * them. loadClimbBars turns level objects into a ClimbBarSet and then ties the links between bars
 * to indices. At run time climbBarGrabTest finds a bar that the player's box overlaps, and
 * climbBarGrab puts the rider in state 1 on it. hangLine and hangPoint give the line that the feet
 * follow, built from climbBarGrabCentre and the yaw axes. The rider's lastBar is shared by
 * climbBarLeave, which sets it, and the grab test, which skips that bar until the boxes part.
 */
#include "runtime/traversal/climb_bars.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "runtime/interactions/switches.hpp"
#include "runtime/player/angles.hpp"
#include "runtime/traversal/jump_tick.hpp"
#include "runtime/traversal/obb_overlap.hpp"

#include <cmath>

namespace vorel::runtime {
namespace {

using V3 = std::array<float, 3>;

constexpr float kDegreesToRadians = 0.017453292f;

float dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// At 90 degrees X is (0, 0, -1) and Z is (1, 0, 0).
std::array<V3, 3> axesForYaw(float yawDegrees) {
    const float a = yawDegrees * kDegreesToRadians;
    const float s = std::sin(a);
    const float c = std::cos(a);
    return {V3{c, 0, -s}, V3{0, 1, 0}, V3{s, 0, c}};
}

// Both 180 and -180 count, as they are the same turn; the tolerance absorbs rounding.
bool halfTurn(float degrees) { return std::fabs(std::fabs(degrees) - 180.0f) <= 0.01f; }

// "ObjectType" of a class: its second list, the last entry winning; -1 without one.
int secondListType(const assets::Level& classLevel) {
    const std::uint32_t hash = assets::nameHash("ObjectType");
    int type = -1;
    for (const assets::LevelParam& p : classLevel.extraParams) {
        if (p.nameHash == hash) type = static_cast<int>(static_cast<std::int32_t>(p.value));
    }
    return type;
}

// The first "ObjectType" entry of a class, second list before first; -1 without one.
int firstType(const assets::Level& classLevel) {
    const std::uint32_t hash = assets::nameHash("ObjectType");
    for (const auto* list : {&classLevel.extraParams, &classLevel.params}) {
        for (const assets::LevelParam& p : *list) {
            if (p.nameHash == hash) return static_cast<int>(static_cast<std::int32_t>(p.value));
        }
    }
    return -1;
}

}  // namespace

// Follows a reference parameter to the object it names. Any failed lookup before the position is
// known returns a link with valid false. barIndex stays -1 here, because the bars are not all
// loaded yet; loadClimbBars fills it in.
ClimbBarLink linkParam(const assets::Level& level, const assets::LevelObject& object, const assets::Level& classLevel,
                       const char* name, const std::map<unsigned, std::string>& namesByHash,
                       const std::function<const assets::Level*(const std::string&)>& classLookup) {
    ClimbBarLink link;
    const assets::LevelParam* p = assets::effectiveParam(object, classLevel, assets::nameHash(name));
    if (!p) return link;
    const auto it = namesByHash.find(assets::objectReferenceHash(*p));
    if (it == namesByHash.end()) return link;
    const std::optional<assets::Placement> start = assets::objectStart(level, it->second);
    if (!start) return link;
    link.valid = true;
    // Lower case, to match the bar names that loadClimbBars compares it with. The lookups around
    // it use the name as stored.
    link.name = assets::lowerAscii(it->second);
    link.position = start->position;
    for (const assets::LevelObject& other : level.objects) {
        if (other.name != it->second) continue;
        const assets::Level* otherClass = classLookup(other.className);
        // A target whose class is not found keeps a valid link with type -1. If several objects
        // share the name, the last one decides.
        link.objectType = otherClass ? firstType(*otherClass) : -1;
    }
    return link;
}

ClimbBarSet loadClimbBars(const assets::Level& level,
                          const std::function<const assets::Level*(const std::string&)>& classLookup) {
    std::map<unsigned, std::string> namesByHash;
    // Filled before the main loop, so that a bar can link to an object that comes later in the
    // level. On equal hashes the last object wins.
    for (const assets::LevelObject& object : level.objects) namesByHash[assets::nameHash(object.name)] = object.name;
    ClimbBarSet set;
    for (std::size_t j = 0; j < level.objects.size(); ++j) {
        const assets::LevelObject& object = level.objects[j];
        const assets::Level* classLevel = classLookup(object.className);
        if (!classLevel) continue;
        const int type = secondListType(*classLevel);
        if (type != 29 && type != 218) continue;
        const std::optional<assets::Placement> start = assets::objectStart(level, object.name);
        if (!start) continue;
        if (type == 29) {
            ClimbBar bar;
            bar.name = assets::lowerAscii(object.name);
            bar.objectIndex = static_cast<int>(j);
            bar.position = start->position;
            bar.yaw = start->rotation[1];
            // Half turns about both X and Z together equal a half turn about Y, which a single yaw
            // can hold: a rotation of (180, 30, 180) becomes yaw 210.
            if (halfTurn(start->rotation[0]) && halfTurn(start->rotation[2])) bar.yaw += 180.0f;
            bool grab = false;
            for (const assets::LevelBound& bound : classLevel->bounds) {
                if (assets::lowerAscii(bound.name) != "grabbound") continue;
                grab = true;
                bar.grabCentre = bound.centre;
                bar.grabHalfExtent = bound.extent;
            }
            // Without a grab bound there is no box to test and no line to hang on, so the object
            // is left out.
            if (!grab) continue;
            auto flag = [&](const char* name, int fallback) { return switchIntParam(object, *classLevel, name, fallback) != 0; };
            bar.acrobatPole = flag("AcrobatPole", 0);
            bar.narrowBar = flag("NarrowBar", 0);
            bar.faceJumpDir = flag("FaceJumpDir", 1);
            bar.immediateJump = flag("ImmediateJump", 0);
            bar.ledge = flag("Ledge", 0);
            // climbBarGrab treats 0 as no sound.
            bar.grabSound = static_cast<std::uint16_t>(switchIntParam(object, *classLevel, "ATTR_SFX_GRAB", 0));
            bar.swingSound = static_cast<std::uint16_t>(switchIntParam(object, *classLevel, "ATTR_SFX_SWING", 0));
            // The order must match the order of ClimbBar::links.
            const char* linkNames[4] = {"PrimaryNextBar", "PrimaryPrevBar", "SecondaryNextBar", "SecondaryPrevBar"};
            for (int k = 0; k < 4; ++k) {
                bar.links[static_cast<std::size_t>(k)] = linkParam(level, object, *classLevel, linkNames[k], namesByHash, classLookup);
            }
            set.bars.push_back(bar);
        } else {
            CornerRail rail;
            rail.name = assets::lowerAscii(object.name);
            rail.objectIndex = static_cast<int>(j);
            rail.position = start->position;
            rail.yaw = start->rotation[1];
            bool use = false;
            for (const assets::LevelBound& bound : classLevel->bounds) {
                if (assets::lowerAscii(bound.name) != "usebound") continue;
                use = true;
                rail.useCentre = bound.centre;
                rail.useHalfExtent = bound.extent;
            }
            if (!classLevel->paths.empty()) rail.points = classLevel->paths.front().points;
            // A rail needs a box to enter by and at least one segment to follow. Its points stay
            // in local space; the movement code adds the rail's position and yaw.
            if (use && rail.points.size() >= 2) set.rails.push_back(rail);
        }
    }
    // A second pass, since an index is known only once the bars are all in place. A link to
    // something other than a loaded bar keeps -1. Reordering or removing bars after this would
    // leave the indices wrong.
    for (ClimbBar& bar : set.bars) {
        for (ClimbBarLink& link : bar.links) {
            if (!link.valid) continue;
            for (std::size_t i = 0; i < set.bars.size(); ++i) {
                if (set.bars[i].name == link.name) link.barIndex = static_cast<int>(i);
            }
        }
    }
    return set;
}

// The whole part of t picks the segment and the fraction the place within it, so four points span
// t from 0 to 3. Values past the end give the last point.
std::array<float, 3> splinePoint(const std::vector<std::array<float, 3>>& points, float t) {
    const int n = static_cast<int>(points.size()) - 1;
    const float u = std::min(t, static_cast<float>(n));
    // Written as a negation so that NaN also gives the first point, as do zero, negative t and a
    // list of one point.
    if (!(u > 0.0f)) return points.front();
    const int i = std::min(static_cast<int>(std::floor(u)), n);
    const float f = u - static_cast<float>(i);
    // Neighbours beyond either end repeat the end point, which keeps the indices in range.
    const V3& pm = points[static_cast<std::size_t>(std::max(i - 1, 0))];
    const V3& p0 = points[static_cast<std::size_t>(i)];
    const V3& p1 = points[static_cast<std::size_t>(std::min(i + 1, n))];
    const V3& p2 = points[static_cast<std::size_t>(std::min(i + 2, n))];
    const float f2 = f * f, f3 = f2 * f;
    // Hermite weights, with half the difference of the neighbouring points as each tangent. At f
    // 0.5 they are 0.5, 0.5, 0.125 and -0.125.
    const float h00 = 2 * f3 - 3 * f2 + 1, h01 = 3 * f2 - 2 * f3, h10 = f3 - 2 * f2 + f, h11 = f3 - f2;
    V3 out;
    for (int k = 0; k < 3; ++k) {
        out[k] = h00 * p0[k] + h01 * p1[k] + h10 * (p1[k] - pm[k]) / 2 + h11 * (p2[k] - p0[k]) / 2;
    }
    return out;
}

std::array<std::array<float, 3>, 3> climbBarAxes(const ClimbBar& bar) { return axesForYaw(bar.yaw); }

// The centre is stored in the bar's local axes. At yaw 90, position (10, 2, 5) and centre (1, 0.5,
// 0) give (10, 2.5, 4).
std::array<float, 3> climbBarGrabCentre(const ClimbBar& bar) {
    const auto ax = climbBarAxes(bar);
    V3 w;
    for (int k = 0; k < 3; ++k) {
        w[k] = bar.position[k] + ax[0][k] * bar.grabCentre[0] + ax[1][k] * bar.grabCentre[1] + ax[2][k] * bar.grabCentre[2];
    }
    return w;
}

// The line runs through the grab box centre for its full X extent, then both ends move by the same
// up and forward offset.
std::array<std::array<float, 3>, 2> hangLine(const ClimbBar& bar, float up, float forward) {
    const auto ax = climbBarAxes(bar);
    const V3 w = climbBarGrabCentre(bar);
    std::array<V3, 2> ends;
    for (int k = 0; k < 3; ++k) {
        const float lift = ax[1][k] * up + ax[2][k] * forward;
        ends[0][k] = w[k] + ax[0][k] * bar.grabHalfExtent[0] + lift;
        ends[1][k] = w[k] - ax[0][k] * bar.grabHalfExtent[0] + lift;
    }
    return ends;
}

// Poles and ordinary bars hang at different offsets, so the line depends on the bar's kind.
std::array<float, 3> hangPoint(const ClimbBar& bar, const std::array<float, 3>& point, float shift) {
    const auto line = bar.acrobatPole ? hangLine(bar, kAcrobatHangUp, kAcrobatHangForward)
                                      : hangLine(bar, kBarHangUp, kBarHangForward);
    const V3& a = line[0];
    const V3& b = line[1];
    const V3 ab{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float length = std::sqrt(dot(ab, ab));
    V3 d = ab;
    if (length > 1.1920929e-7f) {
        for (float& v : d) v /= length;
    }
    const V3 x = climbBarAxes(bar)[0];
    // Measured from the +X end, while shift goes along +X, so a positive shift brings the point
    // nearer to a. With ends at x 1 and -1, a point at 0.5 and shift -0.065 give 0.435.
    const float along = dot(V3{point[0] - a[0], point[1] - a[1], point[2] - a[2]}, d);
    V3 q;
    for (int k = 0; k < 3; ++k) q[k] = a[k] + d[k] * along + x[k] * shift;
    const V3 aq{q[0] - a[0], q[1] - a[1], q[2] - a[2]};
    // This sign test must come first, as the length below cannot tell which side of a the point is
    // on. It also catches a line of zero length.
    if (dot(ab, aq) <= 0.0f) return a;
    if (std::sqrt(dot(aq, aq)) >= length) return b;
    return q;
}

// Returns the first match in load order, not the nearest. It also changes the rider: seeing
// lastBar without an overlap makes that bar grabbable again from the next call.
int climbBarGrabTest(const ClimbBarSet& set, ClimbBarRider& rider, const float* position, short heading,
                     const std::function<bool(const ClimbBar&)>& usable) {
    const float h = static_cast<float>(static_cast<std::uint16_t>(heading)) / kHeadingsPerRadian;
    const float sh = std::sin(h);
    const float ch = std::cos(h);
    const std::array<V3, 3> player{V3{ch, 0, -sh}, V3{0, 1, 0}, V3{sh, 0, ch}};
    // The box centre lies 1.15 above the feet and 0.08 ahead of them.
    const V3 centre{position[0] + 0.08f * sh, position[1] + 1.15f, position[2] + 0.08f * ch};
    for (std::size_t i = 0; i < set.bars.size(); ++i) {
        const ClimbBar& bar = set.bars[i];
        if (usable && !usable(bar)) continue;
        const auto ax = climbBarAxes(bar);
        // Hanging players face the bar's -Z, so one heading within about 41 degrees of +Z is
        // turned away and cannot grab. Poles skip this, since they can be held facing front or
        // back.
        if (!bar.acrobatPole && sh * ax[2][0] + ch * ax[2][2] > 0.75f) continue;
        const V3 w = climbBarGrabCentre(bar);
        const V3 rel{w[0] - centre[0], w[1] - centre[1], w[2] - centre[2]};
        const float inPlayer[3] = {dot(player[0], rel), dot(player[1], rel), dot(player[2], rel)};
        float rotation[3][3];
        for (int r = 0; r < 3; ++r) {
            // Row r, column c is player axis r dotted with bar axis c, so the bar's box is
            // described in the player's frame, as inPlayer is.
            for (int c = 0; c < 3; ++c) rotation[r][c] = dot(player[static_cast<std::size_t>(r)], ax[static_cast<std::size_t>(c)]);
        }
        const bool overlap = obbOverlap(kClimbBarPlayerBoxHalf, inPlayer, bar.grabHalfExtent.data(), rotation);
        const int index = static_cast<int>(i);
        if (overlap) {
            if (index != rider.lastBar) return index;
        } else if (index == rider.lastBar) {
            rider.lastBar = -1;
        }
    }
    return -1;
}

// Only starts the hold: position and heading pass through unchanged, and arriveUpdate does the
// moving. The index must be valid, since at() throws, and by then the rider is already changed.
ClimbBarStep climbBarGrab(ClimbBarRider& rider, const ClimbBarSet& set, int index, const ClimbBarInput& input) {
    rider.bar = index;
    rider.state = 1;
    rider.rail = -1;
    rider.arrived = false;
    ClimbBarStep step;
    step.active = true;
    step.position = input.position;
    step.heading = input.heading;
    step.clip = 39;
    const ClimbBar& bar = set.bars.at(static_cast<std::size_t>(index));
    if (bar.grabSound != 0) step.sounds.push_back({bar.grabSound});
    return step;
}

bool climbBarJumpTick(ClimbBarRider& rider, bool jumpStarted, bool airborne) {
    return jumpTick(rider.jumpTicks, jumpStarted, airborne);
}

// Leaves the state as it is, unlike leaveBar in the movement code, which also sets it to 0.
void climbBarLeave(ClimbBarRider& rider) { rider.lastBar = rider.bar; }

}  // namespace vorel::runtime
