#pragma once

// The shape side of a car's push: whether a pusher moved by a push vector meets a contact,
// and how the pusher's or the contact's move changes then. It works on the two boxes, each in
// its own frame, and for sliding on the triangles of the collision world.

#include "runtime/traffic/traffic_contact.hpp"
#include "runtime/traffic/traffic_grid.hpp"
#include "runtime/world/collision_world.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vorel::runtime {

// Owner flag bits.
inline constexpr std::uint16_t kPushOwnerSolid = 0x100;     // never moved by a push
inline constexpr std::uint16_t kPushOwnerPushable = 0x200;
inline constexpr std::uint16_t kPushOwnerParts = 0x800;     // made of several boxes
inline constexpr std::uint16_t kPushOwnerNoPassOn = 0x2000;

// How far a pusher is put back outside a box it entered.
inline constexpr float kPushBackOff = 0.007f;
// Slide candidates beyond this many are ignored.
inline constexpr std::size_t kSlideCandidateLimit = 300;

// Slide filter bits.
inline constexpr std::uint32_t kSlideFilterNormalise = 0x1;
inline constexpr std::uint32_t kSlideFilterSlopeAbove = 0x2;
inline constexpr std::uint32_t kSlideFilterSlope = 0x4;
inline constexpr std::uint32_t kSlideFilterFacing = 0x8;
inline constexpr std::uint32_t kSlideFilterLevelPlanes = 0x10;
inline constexpr std::uint32_t kSlideFilterDuplicates = 0x40;
// Slide response bits.
inline constexpr std::uint32_t kSlideEveryHit = 0x1;
inline constexpr std::uint32_t kSlideHorizontal = 0x2;
inline constexpr std::uint32_t kSlideUnsupported = 0x8;
inline constexpr std::uint32_t kSlideCornerCheck = 0x10;

struct TrafficPushBox {
    AiVector centre{};
    AiVector halfExtents{};
};

// One box of an owner made of parts, placed in the owner's frame.
struct TrafficPushPart {
    AiPose frame{};
    TrafficPushBox box;
};

// The hooks a push runs on. `connectTrafficPushShapes` fills meshPush, orientedPush and
// slideMove; the owner of the shapes fills the rest.
struct TrafficPushShapes {
    std::function<std::uint16_t(std::uint32_t id)> flags;
    std::function<std::uint8_t(std::uint32_t id)> kind;
    std::function<AiPose(std::uint32_t id)> nodeMatrix;
    std::function<TrafficPushBox(std::uint32_t id)> box;
    std::function<AiPose(const TrafficContactEntry&)> entryMatrix;
    std::function<const CollisionWorld::Entry*(const TrafficContactEntry&)> meshEntry;
    std::function<bool(std::uint32_t pusher, AiVector& push, const TrafficContactEntry&)> meshPush;
    std::function<bool(std::uint32_t pusher, AiVector& push, const TrafficContactEntry&, const AiPose& entryFrame,
                       const TrafficPushBox& entryBox, const AiVector& previousCentre, const AiVector& movedCentre,
                       bool slide)>
        orientedPush;
    std::function<void(std::uint32_t id, AiVector& move, std::uint32_t filter, const float& slope)> slideMove;
    std::function<void(std::uint32_t id, const AiVector& move)> moveNode;
    std::function<void(std::uint32_t id)> lastHit;
    std::vector<std::uint8_t> excludedKinds;  // contacts of these kinds are never pushed
    float walkSlope = kWalkableNormalY;
};

// What the connected responses read: the collision world (may be null) and two hooks.
struct TrafficPushShapeWorld {
    const CollisionWorld* world = nullptr;
    std::function<const CollisionWorld::Entry*(const TrafficContactEntry&)> meshOf;
    std::function<std::optional<std::vector<TrafficPushPart>>(std::uint32_t id)> parts;
};

struct WorldBoxSlide {
    AiVector centre{};
    AiVector halfExtents{};
    std::uint32_t filter = 0;
    std::uint32_t response = 0;
    float slope = 0;
    float facing = 0;
    std::uint32_t mask = 0;  // bit s drops triangles of surface s (s <= 31)
};

// Fills the three responses over the shape world. Both the world and `shapes` itself must
// stay where they are while the responses are used: they refer to both.
void connectTrafficPushShapes(TrafficPushShapes& shapes, const TrafficPushShapeWorld& world);

// Whether `pusher` moved by `push` meets the contact; may change `push` and writes the
// contact's share of a shared push to `out`. Missing hooks: std::logic_error.
bool trafficPushVector(const TrafficPushShapes& shapes, std::uint32_t pusher, AiVector& push,
                       const TrafficContactEntry& contact, AiVector* out, bool slide);
// The push world's "pushVector" hook over the shapes, which must outlive it.
std::function<bool(std::uint32_t, AiVector&, const TrafficContactEntry&, AiVector*, bool)> makeTrafficPushVector(
    const TrafficPushShapes& shapes);

bool orientedBoxPush(const CollisionWorld& world, const AiVector& pusherHalf, AiVector& push,
                     const AiVector& entryCentre, const AiVector& entryHalf, const AiPose& entryFrame,
                     const AiVector& previousCentre, const AiVector& movedCentre, bool slide, float slope);
// The box slid against one entry's triangles; true when anything was hit. A null push is a
// box standing still.
bool meshEntryPush(const CollisionWorld::Entry& entry, const TrafficWorldBox& box, AiVector* push,
                   std::uint32_t filter, std::uint32_t response, float slope);
// The box slid against every colliding entry of the world; the number of hits (or of
// candidates after a corner check).
std::size_t slideWorldBox(const CollisionWorld& world, const WorldBoxSlide& slide, AiVector& move);

}  // namespace vorel::runtime
