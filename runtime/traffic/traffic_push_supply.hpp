#pragma once

// Cars pushing characters: the car push that runs on a world of hooks, the supply that gives
// those hooks over the character feed and the collision world, the hit events a push turns
// into for the pushed character, and the queue of pushes the level session applies.
//
// Object ids: a character is known by its feed id (below 65536; the player is 1), a traffic
// car by 65536 + its car slot.

#include "runtime/player/character_hits.hpp"
#include "runtime/traffic/traffic_contact.hpp"
#include "runtime/traffic/traffic_grid.hpp"
#include "runtime/traffic/traffic_push_shapes.hpp"
#include "runtime/world/collision_world.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vorel::runtime {

inline constexpr std::uint32_t kTrafficCarIdBase = 65536;
inline constexpr std::uint32_t kPlayerPushId = 1;
inline constexpr std::uint16_t kTrafficCarPushFlags = 0x1300;
inline constexpr std::uint8_t kTrafficCarPushKind = 183;
inline constexpr std::uint8_t kPlayerPushKind = 27;
inline constexpr std::uint8_t kCharacterPushKind = 197;
// A pushed character is hit only this far past the pusher's front (along its forward axis).
inline constexpr float kCarPushHitReach = 0.6333192f;
inline constexpr float kCarPushHitSpeed = 5.0f;

struct TrafficPushCar {
    std::uint32_t id = 0;
    std::uint16_t flags = 0;
};

// One car as the supply knows it; the box is in the frame's space.
struct TrafficPushVehicle {
    AiPose frame{};
    AiVector boxCentre{};
    AiVector boxHalfExtents{};
    float speed = 0;
};

// The hooks a car push runs on; an empty one fails as "traffic push: missing hook " + name.
struct TrafficPushWorld {
    std::function<std::uint16_t(std::uint32_t id)> flags;
    std::function<bool(std::uint32_t id)> bit3;
    std::function<bool(std::uint32_t a, std::uint32_t b, const std::vector<TrafficContactEntry>& contacts)> ignorePair;
    std::function<bool(std::uint32_t pusher, AiVector& push, const TrafficContactEntry&, AiVector* out, bool slide)>
        pushVector;
    std::function<void(std::uint32_t to, std::uint32_t from, const AiVector* push)> message45;
    std::function<bool(std::uint32_t id)> isCharacter;
    std::function<void(std::uint32_t pusher, std::uint32_t target)> squash;
    std::function<void(std::uint32_t id, const AiVector& move)> moveNode;
};

// The car's push of one gathered contact; the car and the world must outlive it.
TrafficPushFunction makeTrafficCarPush(const TrafficPushCar& car, const TrafficPushWorld& world);

// The pusher of a delivery.
struct CharacterPushSender {
    std::uint32_t id = 0;
    std::uint8_t kind = 0;  // a car is 183
    std::uint8_t direct = 0;
    AiPose frame{};
    AiVector boxCentre{};
    float depth = 0;  // the box's length along the frame's Z
    float speed = 0;
};

// The pushed character of a delivery.
struct CarPushCharacter {
    std::uint32_t id = 0;
    std::uint16_t kind = 0;  // 27 the player, 197 others
    AiVector position{};
    std::uint8_t flag = 0;
    CharacterHitSender sender;
};

struct CarPushHit {
    std::uint8_t kind = 1;
    std::uint32_t directId = 0;
    bool direct = false;
    std::optional<CharacterHitMessage> hit;
    float force = 0;  // the message's float value: the pusher's speed
    bool closing = true;
};

// The other party of a collision event.
struct ThrowFinisherOther {
    std::uint32_t id = 0;
    std::uint8_t kind = 0;
    std::uint8_t inFlight = 0;
    std::uint8_t thrown = 0;
    std::uint32_t throwerId = 0;
    std::uint8_t finished = 0;
    std::uint8_t active = 0;
    std::uint8_t throwable = 0;
    std::uint8_t blocked = 0;
    std::uint8_t state = 0;
    AiVector position{};
};

// A hit event for a character; an event without an other id is present but carries nothing.
struct CharacterCollisionEvent {
    std::uint32_t otherId = 0;
    std::optional<std::uint16_t> heading;  // 65536 per turn
    std::optional<CharacterHitMessage> hit;
    bool closing = false;
};

struct CarPushDelivery {
    std::optional<CharacterCollisionEvent> first;  // the pushed character's collision (code 17)
    CarPushHit push;
    std::optional<CharacterCollisionEvent> second;  // code 18, after a direct push
    bool secondPresent = false;
};

// A pushed character's hit state as the supply keeps it.
struct CarPushTarget {
    CharacterHitTarget hits;
    std::uint32_t flags = 0;  // bit 0 of the character's class bits
    bool struck = false;      // set when a delivery opens with a collision event
};

struct TrafficPushRecord {
    std::uint64_t carSlot = 0;
    std::uint32_t characterId = 0;
    bool isPlayer = false;
    CarPushDelivery delivery;
    std::optional<HitOutcome> outcome;  // none for the player
};

CarPushHit receiveCarPush(const std::optional<CharacterPushSender>& pusher, const AiVector& position,
                          std::uint8_t flag);
std::optional<CharacterCollisionEvent> throwFinisherEvent(const CharacterHitSender& sender, std::uint32_t id,
                                                          const AiVector& position,
                                                          const std::optional<ThrowFinisherOther>& other);
std::optional<CharacterCollisionEvent> superKnockbackEvent(std::uint16_t code, std::optional<std::uint32_t> otherId);
std::optional<CharacterCollisionEvent> characterCollisionEvent(std::uint16_t kind, std::uint16_t code,
                                                               const CharacterHitSender& sender, std::uint32_t id,
                                                               const AiVector& position,
                                                               const std::optional<ThrowFinisherOther>& other);
CarPushDelivery deliverCarPush(const CarPushCharacter& character, const std::optional<CharacterPushSender>& pusher,
                               const std::optional<ThrowFinisherOther>& other, std::uint16_t code,
                               const CharacterHitSender& sender, const AiVector& position,
                               const std::optional<ThrowFinisherOther>& secondOther);
std::optional<HitOutcome> applyCarPushToCharacter(CarPushTarget& target, const CarPushDelivery& delivery);
CharacterHitMessage trafficSquashHit(const CharacterHitSender& sender, std::uint8_t tier);

// The boxes of the collision world's static level shapes (the first box set of the grid).
std::vector<TrafficWorldBox> trafficStaticShapeBoxes(const CollisionWorld& world);

// The push world of the traffic over the character feed. Its hooks refer to the supply, so it
// never moves; the collision world and the feed must outlive it.
class TrafficPushSupply {
public:
    TrafficPushSupply(const CollisionWorld& world, const TrafficCharacterFeed& feed);
    TrafficPushSupply(const TrafficPushSupply&) = delete;
    TrafficPushSupply& operator=(const TrafficPushSupply&) = delete;

    void setCar(std::uint64_t slot, const TrafficPushVehicle& vehicle);
    // The car push of slot's car {65536 + slot, flags 0x1300}.
    TrafficPushFunction pushOf(std::uint64_t slot) const;
    std::vector<TrafficPushRecord> takePushes();

    const TrafficGridEntry& characterEntry(std::uint32_t id) const;
    const TrafficPushVehicle& vehicle(std::uint32_t id) const;
    // Delivers a car's push to a character and queues it.
    void messageToCharacter(std::uint32_t to, std::uint32_t from);

    const TrafficCharacterFeed& feed;
    std::map<std::uint64_t, TrafficPushVehicle> cars;
    std::map<std::uint32_t, CarPushTarget> targets;
    std::vector<TrafficPushRecord> pushes;
    std::uint32_t lastHit = 0;
    TrafficPushShapeWorld shapeWorld;
    TrafficPushShapes shapes;
    TrafficPushWorld world;
};

}  // namespace vorel::runtime
