/*
 * Builds the zipline anchors of a level and carries a player along the line between two of them.
 * Loading collects the anchors and links them by index, and linking then derives the axes and grab
 * boxes that the use and grab tests read. A test returns an anchor index, which ziplineEnter turns
 * into a ride from the upper end to the lower one. From then on ziplineUpdate advances the rider
 * once per update through starting, sliding and dropping until a step reports that the player has
 * left. The rider holds all state between updates, and positions come in through the input and go
 * out through the step.
 */
#include "runtime/traversal/zipline.hpp"

#include "assets/archive.hpp"
#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "runtime/interactions/turn_towards.hpp"
#include "runtime/traversal/jump_tick.hpp"
#include "runtime/player/angles.hpp"
#include "runtime/script/script_arguments.hpp"
#include "runtime/world/effective_param.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <map>

namespace vorel::runtime {

namespace {

using Vec = std::array<float, 3>;

// At or below this length a vector is left as it is, since dividing by it could blow up.
constexpr float kTiny = 1.1920929e-7f;
constexpr std::uint32_t kAnchorObjectType = 101;
constexpr int kRideTurn = 6400;
// Each slide update closes this share of the gap to the moving target: a player 5 units away moves
// 1 unit, so the body eases onto the line instead of snapping to it.
constexpr float kFollow = 0.2f;

float dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float length(const Vec& a) { return std::sqrt(dot(a, a)); }
Vec minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec normalisedOrSame(const Vec& v) {
    const float l = length(v);
    return l > kTiny ? Vec{v[0] / l, v[1] / l, v[2] / l} : v;
}

// A missing parameter reads as 0. The value is stored as raw bits, so a float has to be
// reinterpreted before it is converted to an integer.
int intParam(const assets::LevelObject& object, const assets::Level& classLevel, const char* name) {
    const assets::LevelParam* p = effectiveParam(object, classLevel, assets::nameHash(name));
    if (!p) return 0;
    if (p->type != assets::kParamFloat) return static_cast<std::int32_t>(p->value);
    return saturatedInt32(std::bit_cast<float>(p->value));
}

// The link is an index into the same vector, and a negative or out-of-range one means no partner.
// The pointer returned goes stale if the vector grows.
const ZiplineAnchor* partnerOf(const std::vector<ZiplineAnchor>& anchors, const ZiplineAnchor& anchor) {
    if (anchor.link < 0 || static_cast<std::size_t>(anchor.link) >= anchors.size()) return nullptr;
    return &anchors[static_cast<std::size_t>(anchor.link)];
}

// The dot products are coordinates along the anchor's axes, so for a linked anchor z measures
// horizontal distance toward its partner.
Vec toLocal(const ZiplineAnchor& anchor, const Vec& point) {
    const Vec d = minus(point, anchor.position);
    return {dot(d, anchor.axisX), dot(d, anchor.axisY), dot(d, anchor.axisZ)};
}

// A line is open when both of its ends pass the filter, and an empty filter lets every anchor
// through.
bool anchorEnabled(const std::vector<ZiplineAnchor>& anchors, const ZiplineAnchor& anchor, const ZiplineFilter& filter) {
    if (!filter) return true;
    if (!filter(anchor)) return false;
    const ZiplineAnchor* partner = partnerOf(anchors, anchor);
    return !partner || filter(*partner);
}

// The ride a line gives when entered through an anchor: the start (upper) anchor, the end
// anchor, the two ride points and the line's length. False for a line that cannot be ridden:
// an unlinked anchor, an upper end reached through its partner that has no partner of its own,
// or ride points that coincide (no length to divide by).
struct RideEnds {
    std::size_t start = 0, end = 0;
    Vec a{}, b{};
    float length = 0;
};

bool rideEnds(const std::vector<ZiplineAnchor>& anchors, int index, RideEnds& ends) {
    if (index < 0 || static_cast<std::size_t>(index) >= anchors.size()) return false;
    const ZiplineAnchor* s = &anchors[static_cast<std::size_t>(index)];
    const ZiplineAnchor* e = partnerOf(anchors, *s);
    if (!e) return false;
    ends.start = static_cast<std::size_t>(index);
    ends.end = static_cast<std::size_t>(s->link);
    // Rides run downward, so entering at the lower end swaps the roles. With anchor 0 at height 5
    // and anchor 1 at height 10 linked to each other, index 0 gives start 1 and end 0. On equal
    // heights the entered anchor stays the start.
    if (e->position[1] > s->position[1]) {
        const ZiplineAnchor* further = partnerOf(anchors, *e);
        if (!further) return false;
        ends.start = ends.end;
        ends.end = static_cast<std::size_t>(e->link);
        s = e;
        e = further;
    }
    // Both points use the start anchor's offset, each along its own axisZ. On a mutually linked
    // pair these axes point at each other, so a negative offset lengthens the ride at both ends.
    for (int k = 0; k < 3; ++k) {
        ends.a[k] = s->position[k] + s->axisZ[k] * s->startOffset;
        ends.b[k] = e->position[k] + e->axisZ[k] * s->startOffset;
    }
    ends.length = length(minus(ends.b, ends.a));
    // The finite check also turns away anchors with broken coordinates, which would otherwise
    // spread into progress and rate.
    return ends.length > 0 && std::isfinite(ends.length);
}

void resetIdle(ZiplineRider& rider) { rider = ZiplineRider{}; }

// Indexes the anchors without checking, so the caller must have made sure that rider.anchor and
// its link are valid. It changes position and heading in place.
void slideStep(ZiplineRider& rider, const std::vector<ZiplineAnchor>& anchors, float dt, Vec& position,
               std::int16_t& heading) {
    const ZiplineAnchor& s = anchors[static_cast<std::size_t>(rider.anchor)];
    const ZiplineAnchor& e = anchors[static_cast<std::size_t>(s.link)];
    rider.progress += dt * rider.rate;
    bool move = true;
    // Progress past the end does not finish the ride by itself, because the body trails its
    // target. The target keeps running on along the line until the end anchor lies behind the
    // player's facing.
    if (rider.progress > 1 || rider.progress < 0) {
        const float h = headingRadians(heading);
        const float ahead = (e.position[0] - position[0]) * gameSin(h) + (e.position[2] - position[2]) * gameCos(h);
        if (ahead < 0) {
            // The flag is acted on by the next ziplineUpdate. In this update the position and
            // lastDrop stay as they were and just the heading still turns.
            rider.endReached = true;
            move = false;
        }
    }
    if (move) {
        const float oldY = position[1];
        for (int k = 0; k < 3; ++k) {
            // The target runs between the anchor positions themselves, not between the offset ride
            // points used to measure progress.
            const float target = s.position[k] + (e.position[k] - s.position[k]) * rider.progress;
            position[k] += kFollow * (target - position[k]);
        }
        // Positive while descending. It is kept in the rider so that the leaving step can hand on
        // the speed of the fall.
        rider.lastDrop = oldY - position[1];
    }
    heading = turnTowards(heading, rider.rideHeading, kRideTurn);
}

ZiplineStep leavingStep(ZiplineRider& rider, const ZiplineInput& input, std::vector<ZiplineSound> sounds) {
    ZiplineStep step;
    step.position = input.position;
    step.heading = input.heading;
    step.left = true;
    step.lastDrop = rider.lastDrop;
    step.dropRate = rider.dropRate;
    step.sounds = std::move(sounds);
    // The reset comes last because it wipes the lastDrop and dropRate copied into the step above.
    resetIdle(rider);
    return step;
}

// Plays the drop clip from the point where the rider let go. Without a motion the player hangs in
// place, but the updates still count, so the drop ends on time either way.
ZiplineStep dropStep(ZiplineRider& rider, const ZiplineInput& input, std::vector<ZiplineSound> sounds) {
    if (rider.updates >= input.dropUpdates) return leavingStep(rider, input, std::move(sounds));
    Vec position = input.position;
    if (input.dropMotion) {
        const std::vector<std::array<float, 3>>& offsets = input.dropMotion->offsets;
        const std::size_t n = offsets.size();
        // Updates are counted from 0, so the first drop update samples frame 0. At dt 1/30 and 30
        // frames per second, update 3 samples frame 3.
        float m = static_cast<float>(rider.updates) * input.dt * input.dropFps;
        if (!(m >= 0)) m = 0;  // a NaN rate samples the first frame
        Vec s{};
        if (n > 0) {
            // Past its last sample the clip holds its final offset, which also keeps the index
            // below in range.
            const float u = std::min(m, static_cast<float>(n - 1));
            const auto k = static_cast<std::size_t>(std::floor(u));
            if (k + 1 >= n) {
                s = offsets[n - 1];
            } else {
                const float f = u - static_cast<float>(k);
                for (int a = 0; a < 3; ++a) s[a] = offsets[k][a] + (offsets[k + 1][a] - offsets[k][a]) * f;
            }
        }
        // Offsets are added to dropStart rather than to the last position, so errors do not build
        // up and a moved player is pulled back onto the clip's path.
        const float newY = rider.dropStart[1] + s[1];
        rider.lastDrop = input.position[1] - newY;
        rider.dropRate = rider.lastDrop;
        // While falling, the rate is the clip's own height loss over one sample interval instead
        // of the distance covered in this update. Frame 2.5 and frame 3 both use samples 2 and 3,
        // and frame 0 uses samples 0 and 1. At least two samples are needed, and past the end the
        // last pair is used.
        if (rider.lastDrop > 0 && n >= 2) {
            const float c = std::ceil(m) - 1;
            std::size_t j = c > 0 ? static_cast<std::size_t>(std::min(c, static_cast<float>(n - 2))) : 0;
            j = std::min(j, n - 2);
            rider.dropRate = offsets[j][1] - offsets[j + 1][1];
        }
        const float h = headingRadians(input.heading);
        const float sn = gameSin(h), cs = gameCos(h);
        // Turns the clip's sideways and forward offsets by the heading; at heading 0 they map
        // straight onto x and z.
        position[0] = rider.dropStart[0] + s[0] * cs + s[2] * sn;
        position[1] = newY;
        position[2] = rider.dropStart[2] + s[2] * cs - s[0] * sn;
    }
    ZiplineStep step;
    step.active = true;
    step.position = position;
    step.heading = input.heading;
    step.clip = kZiplineDropClip;
    step.sounds = std::move(sounds);
    rider.updates += 1;
    return step;
}

}  // namespace

// Works in two passes, because an anchor may target one that comes later in the level. Objects
// without a class level, a matching type or a placement are skipped, and without a lookup the
// result is empty.
std::vector<ZiplineAnchor> loadZiplineAnchors(const assets::Level& level,
                                              const std::function<const assets::Level*(const std::string&)>& lookup) {
    std::vector<ZiplineAnchor> anchors;
    std::vector<std::uint32_t> targets;
    std::map<std::uint32_t, std::size_t> byName;
    const std::uint32_t typeHash = assets::nameHash("ObjectType");
    for (std::size_t oi = 0; oi < level.objects.size(); ++oi) {
        const assets::LevelObject& object = level.objects[oi];
        const assets::Level* classLevel = lookup ? lookup(object.className) : nullptr;
        if (!classLevel) continue;
        const assets::LevelParam* type = nullptr;
        // The loop does not stop at a match, so the last ObjectType entry wins.
        for (const assets::LevelParam& p : classLevel->extraParams) {
            if (p.nameHash == typeHash) type = &p;
        }
        if (!type || type->value != kAnchorObjectType) continue;
        if (intParam(object, *classLevel, "GrappleLineType") != 1) continue;
        const auto placement = assets::objectStart(level, object.name);
        if (!placement) continue;

        ZiplineAnchor anchor;
        anchor.name = assets::lowerAscii(object.name);
        anchor.objectIndex = oi;
        anchor.position = placement->position;
        if (const assets::LevelParam* speed = effectiveParam(object, *classLevel, assets::nameHash("ZipLineSpeed"))) {
            anchor.speed = speed->type == assets::kParamFloat ? std::bit_cast<float>(speed->value)
                                                              : static_cast<float>(static_cast<std::int32_t>(speed->value));
        }
        // Just the low three bits are kept, so 9 reads as 1.
        anchor.faceTowards = intParam(object, *classLevel, "FaceTowards") & 7;
        for (const assets::LevelBound& bound : classLevel->bounds) {
            const std::string name = assets::lowerAscii(bound.name);
            if (name == "usebound") {
                anchor.hasUseBound = true;
                anchor.useCentre = bound.centre;
                anchor.useHalf = bound.extent;
            } else if (name == "walkbound") {
                anchor.walkCentre = bound.centre;
                anchor.walkHalf = bound.extent;
            }
        }
        const assets::LevelParam* target = effectiveParam(object, *classLevel, assets::nameHash("TargetTightropeAnchor"));
        // Pushed once per kept anchor, so targets[i] belongs to anchors[i]; 0 stands for no
        // target.
        targets.push_back(target ? assets::objectReferenceHash(*target) : 0);
        // Taken before the push, so the size is the new anchor's index. If two names share a hash,
        // the later anchor replaces the earlier one.
        byName[assets::nameHash(object.name)] = anchors.size();
        anchors.push_back(anchor);
    }
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        if (targets[i] == 0) continue;
        const auto found = byName.find(targets[i]);
        // An anchor that targets itself or something that is not a loaded anchor gets no link
        // here.
        if (found != byName.end() && found->second != i) anchors[i].link = static_cast<std::int32_t>(found->second);
    }
    linkZiplineAnchors(anchors);
    return anchors;
}

// Derives its results from positions, walk bounds and links alone, so it can be run again after
// any of these change. Unlinked anchors keep their axes and get the plain walk bound as grab box.
void linkZiplineAnchors(std::vector<ZiplineAnchor>& anchors) {
    for (ZiplineAnchor& anchor : anchors) {
        anchor.grabCentre = anchor.walkCentre;
        anchor.grabHalf = anchor.walkHalf;
        anchor.startOffset = anchor.walkCentre[2] - anchor.walkHalf[2];
        anchor.grabOwner = false;
        const ZiplineAnchor* partner = partnerOf(anchors, anchor);
        if (!partner) continue;
        const Vec& p = anchor.position;
        const Vec& q = partner->position;
        const float h = 0.5f * std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[2] - q[2]) * (p[2] - q[2]));
        // Stretches the walk bound over the whole line. For anchors 20 apart horizontally, with
        // walk centre 1 and half extent 3 along z, h is 10 and the start offset -2, so the box is
        // centred at 10 with half extent 12 and reaches from -2 to 22.
        anchor.grabCentre[2] = h;
        anchor.grabHalf[2] = std::fabs(anchor.walkCentre[2] - anchor.walkHalf[2]) + h;
        const Vec d = normalisedOrSame(minus(q, p));
        // The axes stay level however steep the line is: axisZ points horizontally at the partner
        // and axisX lies across it. A line straight up and down has no horizontal direction and
        // gets zero axes for both.
        anchor.axisX = normalisedOrSame(Vec{d[2], 0, -d[0]});
        anchor.axisY = {0, 1, 0};
        anchor.axisZ = {-anchor.axisX[2], 0, anchor.axisX[0]};
    }
    // Of two anchors linked to each other, the one later in the level owns the grab box, so the
    // grab test does not check the same line twice.
    for (ZiplineAnchor& anchor : anchors) {
        const ZiplineAnchor* partner = partnerOf(anchors, anchor);
        anchor.grabOwner = partner && anchor.objectIndex >= partner->objectIndex;
    }
}

// Returns the lowest-indexed anchor whose use box holds the player, or -1. It accepts an anchor
// just at the higher end of its line; level lines are refused.
int ziplineUseTest(const std::vector<ZiplineAnchor>& anchors, const float* position, short heading,
                   const ZiplineFilter& filter) {
    const Vec at{position[0], position[1], position[2]};
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        const ZiplineAnchor& anchor = anchors[i];
        const ZiplineAnchor* partner = partnerOf(anchors, anchor);
        if (!anchor.hasUseBound || !partner || !anchorEnabled(anchors, anchor, filter)) continue;
        if (anchor.faceTowards == 1) {
            const Vec u = normalisedOrSame(minus(anchor.position, at));
            const float h = headingRadians(heading);
            // Negative means the anchor is behind the player. Standing exactly on it gives 0 and
            // passes.
            if (u[0] * gameSin(h) + u[2] * gameCos(h) < 0) continue;
        }
        const Vec local = toLocal(anchor, at);
        bool inside = true;
        // A point on the face of the use box is outside, while the grab test below counts its
        // faces as inside.
        for (int k = 0; k < 3; ++k) inside = inside && std::fabs(local[k] - anchor.useCentre[k]) < anchor.useHalf[k];
        if (!inside || !(partner->position[1] < anchor.position[1])) continue;
        RideEnds ends;
        if (!rideEnds(anchors, static_cast<int>(i), ends)) continue;
        return static_cast<int>(i);
    }
    return -1;
}

int ziplineGrabTest(const std::vector<ZiplineAnchor>& anchors, const float* probe, const ZiplineFilter& filter) {
    const Vec at{probe[0], probe[1], probe[2]};
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        const ZiplineAnchor& anchor = anchors[i];
        const ZiplineAnchor* partner = partnerOf(anchors, anchor);
        if (!anchor.grabOwner || !partner || !anchorEnabled(anchors, anchor, filter)) continue;
        Vec a = toLocal(anchor, at);
        const Vec b = toLocal(anchor, partner->position);
        // With the partner at local height -10 and z 20, a probe at z 10 and height -4 has the
        // line at -5 beside it and so ends up at 1. On a vertical line this is 0 / 0, and the NaN
        // fails the box check.
        a[1] -= a[2] / b[2] * b[1];  // height above the straight line between the anchors
        bool inside = true;
        for (int k = 0; k < 3; ++k) inside = inside && std::fabs(a[k] - anchor.grabCentre[k]) <= anchor.grabHalf[k];
        if (!inside) continue;
        RideEnds ends;
        if (!rideEnds(anchors, static_cast<int>(i), ends)) continue;
        return static_cast<int>(i);
    }
    return -1;
}

// A refused entry clears the rider and returns the player where they were. The ride may start from
// the partner of the given index when that one is higher.
ZiplineStep ziplineEnter(ZiplineRider& rider, const std::vector<ZiplineAnchor>& anchors, int index,
                         const ZiplineInput& input) {
    RideEnds ends;
    if (!rideEnds(anchors, index, ends)) {
        resetIdle(rider);
        ZiplineStep refused;
        refused.position = input.position;
        refused.heading = input.heading;
        return refused;
    }
    const ZiplineAnchor& s = anchors[ends.start];
    rider.updates = 0;
    rider.endReached = false;
    rider.dropStart = {};
    rider.lastDrop = 0;
    rider.dropRate = 0;
    rider.jumpCount = -1;
    rider.state = ZiplineRider::kStarting;
    rider.anchor = static_cast<std::int32_t>(ends.start);
    // The player joins the line where they are: 10 units from the start point of a line of length
    // 40 gives 0.25.
    rider.progress = length(minus(input.position, ends.a)) / ends.length;
    // Fixed for the whole ride, with a longer line giving a smaller share per update. At dt 1/30,
    // speed 10 and length 50 the rate is 0.2.
    rider.rate = 30.0f * input.dt * s.speed / ends.length;
    rider.rideHeading = static_cast<std::int16_t>(radiansHeading(gameAtan2(ends.b[0] - ends.a[0], ends.b[2] - ends.a[2])));

    ZiplineStep step;
    step.position = input.position;
    step.heading = input.heading;
    // The first slide step happens within the entering call, which is why the update count is set
    // to 1 afterwards.
    slideStep(rider, anchors, input.dt, step.position, step.heading);
    step.active = true;
    step.clip = kZiplineStartClip;
    step.sounds.push_back({false, kZiplineSound});
    rider.updates = 1;
    return step;
}

// The count lives in the rider between calls and is set to -1 on entering a line.
bool ziplineJumpTick(ZiplineRider& rider, bool jumpStarted, bool airborne) {
    return jumpTick(rider.jumpCount, jumpStarted, airborne);
}

ZiplineStep ziplineUpdate(ZiplineRider& rider, const std::vector<ZiplineAnchor>& anchors, const ZiplineInput& input) {
    if (rider.state == ZiplineRider::kIdle) return {};
    std::vector<ZiplineSound> sounds;
    if (rider.state == ZiplineRider::kStarting || rider.state == ZiplineRider::kSliding) {
        // Tested before any movement, so a jump or a reached end turns into the first drop step in
        // this same update, and the anchors are not needed from here on.
        if (rider.endReached || input.jump) {
            sounds.push_back({true, kZiplineSound});
            rider.updates = 0;
            rider.state = ZiplineRider::kDropping;
            rider.endReached = false;
            rider.dropStart = input.position;
            // A starting value for a drop that ends before any motion is sampled: with dropUpdates
            // 0 the player leaves at once with lastDrop 1 and dropRate 0. The first sampled frame
            // overwrites both.
            rider.lastDrop = 1.0f;
            rider.dropRate = 0;
            return dropStep(rider, input, std::move(sounds));
        }
        // Falls through to the slide below, so the change of clip costs no update without
        // movement.
        if (rider.state == ZiplineRider::kStarting && rider.updates >= input.startUpdates) {
            rider.state = ZiplineRider::kSliding;
            rider.updates = 0;
        }
        // The anchors are passed in anew on each update, so the indices that slideStep relies on
        // are checked again here.
        const bool known = rider.anchor >= 0 && static_cast<std::size_t>(rider.anchor) < anchors.size() &&
                           partnerOf(anchors, anchors[static_cast<std::size_t>(rider.anchor)]);
        // A line that is gone or filtered out mid-ride lets the player go directly, skipping the
        // drop clip but keeping the lastDrop of the last slide.
        if (!known || (input.filter && !anchorEnabled(anchors, anchors[static_cast<std::size_t>(rider.anchor)], input.filter))) {
            sounds.push_back({true, kZiplineSound});
            return leavingStep(rider, input, std::move(sounds));
        }
        ZiplineStep step;
        step.position = input.position;
        step.heading = input.heading;
        slideStep(rider, anchors, input.dt, step.position, step.heading);
        step.active = true;
        step.clip = rider.state == ZiplineRider::kStarting ? kZiplineStartClip : kZiplineSlideClip;
        step.sounds = std::move(sounds);
        rider.updates += 1;
        return step;
    }
    if (rider.state == ZiplineRider::kDropping) return dropStep(rider, input, std::move(sounds));
    return {};
}

}  // namespace vorel::runtime
