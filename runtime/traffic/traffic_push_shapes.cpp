/*
 * Works out how a pushed box meets its surroundings and corrects its move. At the bottom, slideBox
 * gathers triangles at the box's destination, filters them and takes out of the move what runs
 * into those it hits; slideWorldBox does this over the collision world, meshEntryPush over a
 * single entry. Above that, trafficPushVector sorts a contact into mesh, oriented box or simple
 * box and handles each through the hooks of TrafficPushShapes. connectTrafficPushShapes fills
 * three of these hooks with the functions here; a hook that is needed but empty throws.
 */
#include "runtime/traffic/traffic_push_shapes.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace vorel::runtime {

namespace {

// Normals this close to opposite count as two walls facing each other.
constexpr float kOppositeNormals = -0.99999994f;
// A move smaller than this on every axis tests the box where it stands.
constexpr float kStillMove = 1e-4f;
constexpr float kTinyLength = 1.1920929e-7f;  // 2^-23

// Hooks are checked at the moment of use, so an unset one only matters on a path that needs it,
// and the error names it.
template <typename Hook>
const Hook& hookOf(const Hook& hook, const char* prefix, const char* name) {
    if (!hook) throw std::logic_error(std::string(prefix) + name);
    return hook;
}

template <typename Hook>
const Hook& worldHook(const Hook& hook, const char* name) {
    return hookOf(hook, "traffic push world: missing hook ", name);
}

template <typename Hook>
const Hook& shapeHook(const Hook& hook, const char* name) {
    return hookOf(hook, "traffic push shapes: missing hook ", name);
}

float dot(const AiVector& a, const AiVector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The point in the frame's own coordinates (the axes are taken as orthonormal).
AiVector inFrame(const AiPose& frame, const AiVector& p) {
    const AiVector d{p[0] - frame[3][0], p[1] - frame[3][1], p[2] - frame[3][2]};
    return {dot(d, frame[0]), dot(d, frame[1]), dot(d, frame[2])};
}

// Needs bit 0 or 1 of the layer and neither 0x10 nor 0x80: layer 1 takes part, layer 0x11 does
// not.
bool collides(const CollisionWorld::Entry& entry) {
    return entry.enabled && (entry.layer & 3u) != 0 && (entry.layer & 0x90u) == 0;
}

// The level's own static shapes carry collision type 1.
bool levelShape(const CollisionWorld::Entry& entry) { return entry.layer == 1; }

// Points into the entries being visited and owns nothing, so it must not outlive the pass that
// collected it.
struct SlideCandidate {
    const CollisionWorld::Entry* entry = nullptr;
    const assets::CollisionTriangle* triangle = nullptr;  // null: the whole entry
};

// filter decides which triangles stay candidates, response what a hit does to the move.
// slideWorldBox and meshEntryPush fill this by position, so the order of the fields must stay in
// step with them.
struct SlideQuery {
    AiVector centre{};
    AiVector half{};
    std::uint32_t filter = 0;
    std::uint32_t response = 0;
    float slope = 0;
    float facing = 0;
    std::uint32_t mask = 0;
};

struct SlidePass {
    std::size_t candidates = 0;
    std::size_t hits = 0;
    std::vector<AiVector> normals;  // of the hit triangles
};

// out is shared by the entries of one pass, so the limit holds for the pass as a whole; whatever
// comes after it is full is ignored.
void collectCandidates(const CollisionWorld::Entry& entry, const AiVector& min, const AiVector& max,
                       std::uint32_t mask, std::vector<SlideCandidate>& out) {
    if (entry.item.nodes.empty() || out.size() >= kSlideCandidateLimit) return;
    // A placed box moves with its object: it is taken whole, as one candidate.
    if (entry.isBox) {
        if (!CollisionWorld::nodeApart(entry.item.nodes[0], min, max)) out.push_back({&entry, nullptr});
        return;
    }
    CollisionWorld::walkSources(entry.item, 0, min, max, [&](const assets::CollisionTriangle& triangle) {
        if (out.size() >= kSlideCandidateLimit) return;
        // Bit n of the mask leaves out surface n, so mask 4 skips surface 2. Surfaces above 31
        // have no bit and stay in; the range check also keeps the shift within the mask's width.
        if (triangle.surface <= 31 && ((mask >> triangle.surface) & 1u) != 0) return;
        out.push_back({&entry, &triangle});
    });
}

// A triangle's nine corner coordinates with a hash of them, so that telling repeated
// triangles apart mostly costs one integer compare.
struct TriangleCorners {
    std::uint64_t hash = 0;
    std::array<float, 9> values{};

    TriangleCorners(const CollisionWorld::Entry& entry, const assets::CollisionTriangle& triangle) {
        hash = 1469598103934665603ull;
        for (int c = 0; c < 3; ++c) {
            for (int i = 0; i < 3; ++i) {
                // + 0 folds -0 into 0: the two are the same corner.
                const float v = entry.item.vertices[std::size_t{triangle.corners[c]} * 3 + i] + 0.0f;
                values[c * 3 + i] = v;
                std::uint32_t bits = 0;
                std::memcpy(&bits, &v, sizeof bits);
                hash = (hash ^ bits) * 1099511628211ull;
            }
        }
    }

    // The values are compared as well, so two triangles with the same hash are not mistaken for
    // one. Corner order counts: the same corners listed from another start are a different
    // triangle.
    bool operator==(const TriangleCorners& other) const { return hash == other.hash && values == other.values; }
};

// Whole boxes pass unfiltered, and a filter of 0 keeps everything. Level triangles skip the slope,
// facing and plane tests unless the facing or level plane flag is set, but the duplicate test
// applies to them either way.
std::vector<SlideCandidate> filterCandidates(const std::vector<SlideCandidate>& all, const SlideQuery& q,
                                             const AiVector& move) {
    if (q.filter == 0) return all;
    AiVector direction = move;
    // Normalised, the facing test depends only on the angle to the move; otherwise a longer move
    // also scales the value compared with q.facing.
    if ((q.filter & kSlideFilterNormalise) != 0) normaliseVector(direction.data());
    std::vector<SlideCandidate> kept;
    std::vector<TriangleCorners> seen;
    for (const SlideCandidate& candidate : all) {
        if (candidate.triangle == nullptr) {
            kept.push_back(candidate);
            continue;
        }
        const assets::CollisionTriangle& t = *candidate.triangle;
        const bool level = levelShape(*candidate.entry);
        const bool tested = !level || (q.filter & (kSlideFilterFacing | kSlideFilterLevelPlanes)) != 0;
        if (tested) {
            if ((q.filter & kSlideFilterSlope) != 0) {
                // One flag picks the side of the limit: with slope 0.7 a normal with y 0.9 stays
                // when kSlideFilterSlopeAbove is set and is dropped when it is not.
                const bool above = t.normal[1] > q.slope;
                if (above != ((q.filter & kSlideFilterSlopeAbove) != 0)) continue;
            }
            if ((q.filter & kSlideFilterFacing) != 0 && !(dot(t.normal, direction) < q.facing)) continue;
            // The box must stand on or in front of the plane; level shapes only when asked.
            if ((!level || (q.filter & kSlideFilterLevelPlanes) != 0) && dot(t.normal, q.centre) - t.distance < 0) {
                continue;
            }
        }
        if ((q.filter & kSlideFilterDuplicates) != 0) {
            TriangleCorners corners(*candidate.entry, t);
            if (std::find(seen.begin(), seen.end(), corners) != seen.end()) continue;
            seen.push_back(corners);
        }
        kept.push_back(candidate);
    }
    return kept;
}

// Takes out the part of the move that goes into the surface; a move along it or away from it stays
// as it is. For normal (0.6, 0.8, 0) and move (-1, 0, 0), the plain form gives (-0.64, 0.48, 0),
// which climbs the slope. The horizontal form flattens the normal to (1, 0, 0) first and stops the
// move, leaving y alone. A level floor has no ground direction and changes nothing there.
void slideAlong(AiVector& move, const AiVector& normal, bool horizontal) {
    if (horizontal) {
        AiVector flat{normal[0], 0, normal[2]};
        const float length = std::sqrt(flat[0] * flat[0] + flat[2] * flat[2]);
        if (length <= kTinyLength) return;
        flat[0] /= length;
        flat[2] /= length;
        const float d = flat[0] * move[0] + flat[2] * move[2];
        if (d < 0) {
            move[0] -= flat[0] * d;
            move[2] -= flat[2] * d;
        }
        return;
    }
    const float d = dot(normal, move);
    if (d < 0)
        for (int i = 0; i < 3; ++i) move[i] -= normal[i] * d;
}

// One query and response over the entries `forEach` offers (it calls its visitor with each
// entry whose root box may meet [min, max]).
template <typename ForEach>
SlidePass slidePass(ForEach&& forEach, const SlideQuery& q, AiVector& move) {
    SlidePass pass;
    AiVector min{}, max{};
    // The bounds enclose the box at the end of its move, not the path to it. They are taken once,
    // so slides later in this pass do not bring in new candidates.
    for (int i = 0; i < 3; ++i) {
        min[i] = q.centre[i] + move[i] - q.half[i];
        max[i] = q.centre[i] + move[i] + q.half[i];
    }
    std::vector<SlideCandidate> all;
    forEach(min, max, [&](const CollisionWorld::Entry& entry) { collectCandidates(entry, min, max, q.mask, all); });
    const std::vector<SlideCandidate> candidates = filterCandidates(all, q, move);
    pass.candidates = candidates.size();
    if (candidates.empty()) return pass;
    // Checked only once there is something to respond to; an empty pass has already returned.
    if ((q.response & kSlideUnsupported) != 0) {
        throw std::logic_error("traffic push shapes: slide response mode 8 is not supported");
    }
    const bool everyHit = (q.response & kSlideEveryHit) != 0;
    const bool horizontal = (q.response & kSlideHorizontal) != 0;
    // Tests one triangle at the box's current place; false when the tests must end.
    const auto test = [&](const CollisionWorld::Entry& entry, const assets::CollisionTriangle& source) {
        // Worked out anew for each triangle, because an earlier hit may have shortened the move;
        // later triangles are met at the corrected place.
        const bool still = std::fabs(move[0]) < kStillMove && std::fabs(move[1]) < kStillMove &&
                           std::fabs(move[2]) < kStillMove;
        AiVector at = q.centre;
        if (!still)
            for (int i = 0; i < 3; ++i) at[i] += move[i];
        const CollisionWorld::Triangle triangle = CollisionWorld::triangleOf(entry.item, source);
        if (!boxOverlapsTriangle(at, q.half, triangle.points, source.normal, source.distance)) return true;
        ++pass.hits;
        pass.normals.push_back(source.normal);
        // Without kSlideEveryHit the pass only answers whether something is hit: it stops at the
        // first overlap and leaves the move unchanged.
        if (!everyHit) return false;
        slideAlong(move, source.normal, horizontal);
        return true;
    };
    for (const SlideCandidate& candidate : candidates) {
        bool going = true;
        if (candidate.triangle != nullptr) {
            going = test(*candidate.entry, *candidate.triangle);
        } else {
            const auto& item = candidate.entry->item;
            const std::size_t vertexCount = item.vertices.size() / 3;
            for (const assets::CollisionTriangle& source : item.triangles) {
                // A triangle naming a vertex the item does not have is passed over before its
                // corners are read.
                if (source.corners[0] >= vertexCount || source.corners[1] >= vertexCount ||
                    source.corners[2] >= vertexCount) {
                    continue;
                }
                going = test(*candidate.entry, source);
                if (!going) break;
            }
        }
        if (!going) break;
    }
    return pass;
}

template <typename ForEach>
std::size_t slideBox(ForEach&& forEach, const SlideQuery& q, AiVector& move) {
    // Taken before the first pass, which may shrink the move to nothing.
    const bool moving =
        std::fabs(move[0]) >= kStillMove || std::fabs(move[1]) >= kStillMove || std::fabs(move[2]) >= kStillMove;
    const SlidePass first = slidePass(forEach, q, move);
    if ((q.response & kSlideCornerCheck) == 0 || !moving || first.hits == 0) return first.hits;
    // Corner check: slide once more; a wall facing one of the walls just met means the box is
    // wedged between them and keeps no horizontal move.
    SlideQuery again = q;
    again.response &= ~kSlideCornerCheck;
    const SlidePass second = slidePass(forEach, again, move);
    // Walls with normals (1, 0, 0) and (-1, 0, 0) give a dot product of -1 and stop the box on the
    // ground; y is kept. The limit expects unit normals.
    for (const AiVector& a : second.normals) {
        for (const AiVector& b : first.normals) {
            if (dot(a, b) <= kOppositeNormals) {
                move[0] = 0;
                move[2] = 0;
            }
        }
    }
    // After a corner check this is the number of candidates, not of hits, so only zero against
    // non-zero means the same on both ways out. It is at least 1 here, since the first pass hit
    // something.
    return std::max<std::size_t>(first.candidates, 1);
}

AiPose identityPose() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}}; }

}  // namespace

std::size_t slideWorldBox(const CollisionWorld& world, const WorldBoxSlide& slide, AiVector& move) {
    const SlideQuery q{slide.centre, slide.halfExtents, slide.filter, slide.response,
                       slide.slope,  slide.facing,      slide.mask};
    const auto forEach = [&world](const AiVector& min, const AiVector& max, auto&& visit) {
        world.entriesNear(min, max, [&](const CollisionWorld::Entry& entry) {
            if (collides(entry)) visit(entry);
        });
    };
    return slideBox(forEach, q, move);
}

// Asks about this one entry, without the layer test that slideWorldBox applies. With no push
// given, a zero move stands in and the box is tested where it is.
bool meshEntryPush(const CollisionWorld::Entry& entry, const TrafficWorldBox& box, AiVector* push,
                   std::uint32_t filter, std::uint32_t response, float slope) {
    AiVector still{};
    AiVector& move = push != nullptr ? *push : still;
    const SlideQuery q{box.centre, box.halfExtents, filter, response, slope, 0.0f, 0};
    const auto forEach = [&entry](const AiVector&, const AiVector&, auto&& visit) { visit(entry); };
    return slideBox(forEach, q, move) != 0;
}

bool orientedBoxPush(const CollisionWorld& world, const AiVector& pusherHalf, AiVector& push,
                     const AiVector& entryCentre, const AiVector& entryHalf, const AiPose& entryFrame,
                     const AiVector& previousCentre, const AiVector& movedCentre, bool slide, float slope) {
    // Measured in the entry's frame, with the two half extents added so that the pusher shrinks to
    // a point. The pusher's box is taken as lined up with that frame. The loop returns before push
    // is written, so a miss leaves it unchanged, and mere touching is a miss.
    AiVector local = inFrame(entryFrame, movedCentre);
    AiVector before = inFrame(entryFrame, previousCentre);
    AiVector extent{};
    for (int i = 0; i < 3; ++i) {
        local[i] -= entryCentre[i];
        before[i] -= entryCentre[i];
        extent[i] = entryHalf[i] + pusherHalf[i];
        if (!(std::fabs(local[i]) < extent[i])) return false;
    }
    if (!slide) return true;
    const auto along = [&push, &entryFrame](int axis, float amount) {
        for (int i = 0; i < 3; ++i) push[i] += entryFrame[axis][i] * amount;
    };
    // Starts from the previous centre, so movedCentre must be previousCentre plus push; otherwise
    // the corrections below would be measured from a different place than the slide.
    WorldBoxSlide box{previousCentre, pusherHalf, 92, 3, slope, 0, 0};
    const bool wasOutside = std::fabs(before[0]) >= extent[0] || std::fabs(before[1]) >= extent[1] ||
                            std::fabs(before[2]) >= extent[2];
    if (wasOutside) {
        // Back out through each face it crossed, a hair beyond it.
        for (int j = 0; j < 3; ++j) {
            // With extent 2, a centre that went from 3 to 1.5 on an axis gets 0.5 plus the
            // back-off added along it, ending just outside the face it came through.
            if (before[j] >= extent[j]) along(j, extent[j] - local[j] + kPushBackOff);
            else if (before[j] <= -extent[j]) along(j, -extent[j] - local[j] - kPushBackOff);
        }
    } else {
        // Already inside: out along the frame axis it is least deep in (y only for a frame
        // that is not upright), when that beats the rest of the push.
        int axes[3] = {0, 2, 1};
        // For a nearly upright frame the vertical axis is left out, so the box is not lifted over
        // or pressed under the entry.
        const int count = std::fabs(entryFrame[1][1]) > 0.9f ? 2 : 3;
        int best = axes[0];
        for (int k = 1; k < count; ++k) {
            const int j = axes[k];
            // With extents 2 on x and 3 on z and a centre at x 1.5, z 1, the depths are 0.5 and 2,
            // so x wins. On a tie the axis earlier in the list stays.
            if (extent[j] - std::fabs(local[j]) < extent[best] - std::fabs(local[best])) best = j;
        }
        const float depth = extent[best] - std::fabs(local[best]) + kPushBackOff;
        const float correction = local[best] >= 0 ? depth : -depth;
        const float onAxis = dot(push, entryFrame[best]);
        AiVector rest = push;
        for (int i = 0; i < 3; ++i) rest[i] -= entryFrame[best][i] * onAxis;
        // Compared with the part of the push that runs across the chosen axis: a correction of
        // about 0.5 is added when that part is 0.3 long and left out when it is 0.8.
        if (std::fabs(correction) > std::sqrt(dot(rest, rest))) along(best, correction);
        box.response = 1;
    }
    // The corrected push is checked against the world last, so that leaving the entry does not
    // carry the pusher into a wall. Its count is dropped because the entry itself was already hit.
    slideWorldBox(world, box, push);
    return true;
}

bool trafficPushVector(const TrafficPushShapes& shapes, std::uint32_t pusher, AiVector& push,
                       const TrafficContactEntry& contact, AiVector* out, bool slide) {
    const std::uint32_t e = contact.id;
    const AiPose m = worldHook(shapes.nodeMatrix, "nodeMatrix")(pusher);
    AiPose entryFrame = worldHook(shapes.entryMatrix, "entryMatrix")(contact);
    // Cleared before the first return, so a miss, a mesh or an oriented box leaves the contact
    // with no move of its own.
    if (out != nullptr) *out = {0, 0, 0};
    const auto& flags = worldHook(shapes.flags, "flags");
    const std::uint16_t fp = flags(pusher);
    const std::uint16_t fe = flags(e);
    // Meshes are settled before the excluded kinds are looked at, and slide has no say in them.
    if (worldHook(shapes.meshEntry, "meshEntry")(contact) != nullptr) {
        const bool hit = worldHook(shapes.meshPush, "meshPush")(pusher, push, contact);
        if (hit) worldHook(shapes.lastHit, "lastHit")(e);
        return hit;
    }
    const std::uint8_t kind = worldHook(shapes.kind, "kind")(e);
    if (std::find(shapes.excludedKinds.begin(), shapes.excludedKinds.end(), kind) != shapes.excludedKinds.end()) {
        return false;
    }
    const auto& boxOf = worldHook(shapes.box, "box");
    const TrafficPushBox pusherBox = boxOf(pusher);
    const AiVector previous = posePoint(m, pusherBox.centre);
    AiVector moved = previous;
    for (int i = 0; i < 3; ++i) moved[i] += push[i];
    // A solid pusher does not push against a solid contact; that pair is only reported as hit.
    const bool mayPush = (fp & kPushOwnerSolid) != 0 ? slide && (fe & kPushOwnerSolid) == 0 : slide;
    TrafficPushBox entryBox = boxOf(e);

    // Only a simple box shares the push with the pusher. In the other case the contact stays put
    // and the pusher's own push is corrected by the hook.
    const bool simpleBox = (fp & kPushOwnerNoPassOn) == 0 && (fe & (kPushOwnerSolid | kPushOwnerParts)) == 0;
    if (!simpleBox) {
        const bool hit = worldHook(shapes.orientedPush, "orientedPush")(pusher, push, contact, entryFrame, entryBox,
                                                                        previous, moved, mayPush);
        if (hit) worldHook(shapes.lastHit, "lastHit")(e);
        return hit;
    }
    // The x axis may lean by about 8 degrees (cosine 0.99) before the contact counts as turned. A
    // half turn gives -1 and passes too, as a box turned halfway round covers the same space.
    if (std::fabs(entryFrame[0][0]) < 0.99f) {
        // A turned contact is met by its world box instead.
        const TrafficWorldBox world = trafficShapeWorldBox(entryFrame, entryBox.centre, entryBox.halfExtents);
        entryBox = {world.centre, world.halfExtents};
        entryFrame = identityPose();
    }
    const AiVector local = inFrame(entryFrame, moved);
    for (int i = 0; i < 3; ++i) {
        if (!(std::fabs(local[i] - entryBox.centre[i]) < pusherBox.halfExtents[i] + entryBox.halfExtents[i])) {
            return false;
        }
    }
    // The boxes overlap, but nothing may be moved: a plain hit, for which out may be null.
    if (!mayPush) return true;
    if (out == nullptr) throw std::logic_error("traffic push shapes: the push of a box entry with slide has no output vector");
    // The two share the push: each takes half, apart along the ground, and the pusher also
    // takes what the contact could not move.
    const AiVector contactCentre = posePoint(entryFrame, entryBox.centre);
    float ux = moved[0] - contactCentre[0];
    float uz = moved[2] - contactCentre[2];
    const float apart = std::sqrt(ux * ux + uz * uz);
    // With the centres on top of each other there is no direction to divide out, so +z is used.
    if (apart < kTinyLength) {
        ux = 0;
        uz = 1;
    } else {
        ux /= apart;
        uz /= apart;
    }
    const float share = 0.5f * std::sqrt(dot(push, push));
    const AiVector half{share * ux, 0, share * uz};
    AiVector contactMove{-half[0], 0, -half[2]};
    const AiVector wanted = contactMove;
    const auto& slideMove = worldHook(shapes.slideMove, "slideMove");
    slideMove(e, contactMove, 88, 0.0f);
    AiVector pusherMove{};
    // For a push of length 2 with the pusher on the +x side, each wants to move 1. If the contact
    // gets only 0.4 of its way, the missing 0.6 is added and the pusher moves 1.6. The contact
    // must therefore slide first.
    for (int i = 0; i < 3; ++i) pusherMove[i] = half[i] + (contactMove[i] - wanted[i]);
    slideMove(pusher, pusherMove, 92, shapes.walkSlope);
    // The pusher is moved right here, while the contact's move is only handed back through out,
    // without its y part. push itself keeps its value.
    worldHook(shapes.moveNode, "moveNode")(pusher, pusherMove);
    *out = {contactMove[0], 0, contactMove[2]};
    return true;
}

std::function<bool(std::uint32_t, AiVector&, const TrafficContactEntry&, AiVector*, bool)> makeTrafficPushVector(
    const TrafficPushShapes& shapes) {
    // Holds a reference, so shapes must outlive the returned function; hooks set on it later are
    // still seen.
    return [&shapes](std::uint32_t pusher, AiVector& push, const TrafficContactEntry& contact, AiVector* out,
                     bool slide) { return trafficPushVector(shapes, pusher, push, contact, out, slide); };
}

// Sets meshPush, orientedPush and slideMove; the other hooks are left to the caller and may be set
// afterwards, as they are looked up on each call. The lambdas keep the addresses of shapes and
// world, so both must stay alive and in place. A copy of shapes would still read the box, matrices
// and slope of the original.
void connectTrafficPushShapes(TrafficPushShapes& shapes, const TrafficPushShapeWorld& world) {
    TrafficPushShapes* const self = &shapes;
    const TrafficPushShapeWorld* const source = &world;
    const auto worldBoxOf = [self](std::uint32_t id) {
        const TrafficPushBox box = shapeHook(self->box, "box")(id);
        return trafficShapeWorldBox(shapeHook(self->nodeMatrix, "nodeMatrix")(id), box.centre, box.halfExtents);
    };
    shapes.meshPush = [self, source, worldBoxOf](std::uint32_t pusher, AiVector& push,
                                                 const TrafficContactEntry& contact) {
        const CollisionWorld::Entry* entry = shapeHook(source->meshOf, "meshOf")(contact);
        if (entry == nullptr) throw std::logic_error("traffic push shapes: a mesh entry without its collision item");
        return meshEntryPush(*entry, worldBoxOf(pusher), &push, 93, 3, self->walkSlope);
    };
    shapes.orientedPush = [self, source](std::uint32_t pusher, AiVector& push, const TrafficContactEntry& contact,
                                         const AiPose& entryFrame, const TrafficPushBox& entryBox,
                                         const AiVector& previousCentre, const AiVector& movedCentre, bool slide) {
        if (source->world == nullptr) throw std::logic_error("traffic push shapes: no collision world");
        const AiVector pusherHalf = shapeHook(self->box, "box")(pusher).halfExtents;
        // Without the parts flag the contact is one box in its own frame. With it, the box passed
        // in is ignored and the parts stand for the contact.
        if ((shapeHook(self->flags, "flags")(contact.id) & kPushOwnerParts) == 0) {
            return orientedBoxPush(*source->world, pusherHalf, push, entryBox.centre, entryBox.halfExtents,
                                   entryFrame, previousCentre, movedCentre, slide, self->walkSlope);
        }
        const auto parts = shapeHook(source->parts, "parts")(contact.id);
        if (!parts) return false;
        for (const TrafficPushPart& part : *parts) {
            // Each part's frame is combined with the contact's to place it. A part that is missed
            // leaves push unchanged, so the next one starts from the same push, and the first hit
            // ends the search.
            if (orientedBoxPush(*source->world, pusherHalf, push, part.box.centre, part.box.halfExtents,
                                composeTrafficFrames(part.frame, entryFrame), previousCentre, movedCentre, slide,
                                self->walkSlope)) {
                return true;
            }
        }
        return false;
    };
    shapes.slideMove = [source, worldBoxOf](std::uint32_t id, AiVector& move, std::uint32_t filter,
                                            const float& slope) {
        if (source->world == nullptr) throw std::logic_error("traffic push shapes: no collision world");
        // The box is taken from the node's current matrix on each call, so a node moved earlier
        // slides from its new place.
        const TrafficWorldBox box = worldBoxOf(id);
        slideWorldBox(*source->world, WorldBoxSlide{box.centre, box.halfExtents, filter, 17, slope, 0, 0}, move);
    };
}

}  // namespace vorel::runtime
