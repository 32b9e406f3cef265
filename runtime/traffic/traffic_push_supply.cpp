/*
 * Turns a traffic car's move into pushes of the things it touches, and those pushes into queued
 * hit records for characters. TrafficPushSupply wires the hooks: object ids resolve to its car map
 * or to the character feed, and the shape code decides whether a push meets a contact. A function
 * from pushOf runs the push, and its message hook leads back into messageToCharacter. That builds
 * a delivery, applies the hit to characters other than the player and queues a record until
 * takePushes. A car must be stored with setCar before a push of it runs, because lookups of an
 * unknown id throw.
 */
#include "runtime/traffic/traffic_push_supply.hpp"

#include "runtime/player/angles.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace vorel::runtime {

namespace {

// Hooks are fetched where they are used, so an empty one fails only on a path that needs it. The
// result refers to the world's own hook and is not a copy.
template <typename Hook>
const Hook& pushHook(const Hook& hook, const char* name) {
    if (!hook) throw std::logic_error(std::string("traffic push: missing hook ") + name);
    return hook;
}

bool isCarId(std::uint32_t id) { return id >= kTrafficCarIdBase; }

// Serves as both moveNode hooks of the supply: a push that gets as far as moving an owner stops
// with an exception instead of silently losing the move.
[[noreturn]] void noNodeMove() {
    throw std::logic_error("traffic push supply: no node move is supplied for a push that needs one");
}

// A set hit and closing flag tell this event from the empty one that superKnockbackEvent returns.
// The heading stays unset unless the caller fills it.
CharacterCollisionEvent eventWithHit(std::uint32_t otherId, const CharacterHitMessage& hit) {
    CharacterCollisionEvent event;
    event.otherId = otherId;
    event.hit = hit;
    event.closing = true;
    return event;
}

}  // namespace

// The car is copied into the returned function, which lets pushOf pass a local one, while the
// world is held by reference.
TrafficPushFunction makeTrafficCarPush(const TrafficPushCar& car, const TrafficPushWorld& world) {
    return [car, &world](AiVector& push, std::uint64_t index, std::vector<TrafficContactEntry>& contacts,
                         bool slide) {
        const TrafficContactEntry e = contacts.at(index);
        const std::uint32_t a = e.id;
        const auto& ignorePair = pushHook(world.ignorePair, "ignorePair");
        if (ignorePair(car.id, a, contacts)) return false;
        const auto& flags = pushHook(world.flags, "flags");
        // Both sides must be pushable. The supply's car flags 0x1300 contain 0x200, so for its
        // cars the contact's flags decide.
        if ((car.flags & kPushOwnerPushable) == 0 || (flags(a) & kPushOwnerPushable) == 0) return false;
        const auto& pushVector = pushHook(world.pushVector, "pushVector");
        AiVector out{};
        if (!pushVector(car.id, push, e, &out, slide)) return false;
        const auto& message45 = pushHook(world.message45, "message45");
        // The message goes out before the slide test, so the pushed owner hears of a plain push as
        // well as a sliding one.
        message45(a, car.id, &out);
        if (!slide) return true;
        // bit3 is asked first, so the isCharacter and squash hooks may stay empty in a world where
        // it is never set.
        if (pushHook(world.bit3, "bit3")(a) && pushHook(world.isCharacter, "isCharacter")(car.id)) {
            pushHook(world.squash, "squash")(car.id, a);
            return false;
        }
        // The car also meets the solid things around it with the same push.
        for (const TrafficContactEntry& r : contacts) {
            if (r.id == car.id || r.id == a) continue;
            // Only solid owners count here, and a contact with bit 4 in its kinds is passed over.
            if ((flags(r.id) & kPushOwnerSolid) == 0 || (r.kinds & 4u) != 0 || ignorePair(car.id, r.id, contacts)) {
                continue;
            }
            AiVector scratch{};
            // pushVector may change the push, so a contact that stops it can also alter what the
            // caller gets back. The first one met ends the search, and its share in scratch is
            // dropped.
            if (pushVector(car.id, push, r, &scratch, true)) break;
        }
        if ((car.flags & kPushOwnerNoPassOn) == 0 && (flags(a) & kPushOwnerSolid) == 0) {
            // The pushed owner passes its push on to the first pushable thing it meets.
            const auto& moveNode = pushHook(world.moveNode, "moveNode");
            for (const TrafficContactEntry& r : contacts) {
                if ((flags(r.id) & kPushOwnerPushable) == 0 || ignorePair(a, r.id, contacts)) continue;
                AiVector q{};
                if (pushVector(a, out, r, &q, true)) {
                    // A solid owner stays where it is but still ends the search, so the push never
                    // goes on to a second thing.
                    if ((flags(r.id) & kPushOwnerSolid) == 0) moveNode(r.id, q);
                    break;
                }
            }
            // The pushed owner moves last because the pushVector call above may have changed its
            // share in out.
            moveNode(a, out);
            return false;
        }
        // Without passing on, the car gets a message in return, with a null push since no vector
        // belongs to it.
        message45(car.id, a, nullptr);
        return true;
    };
}

CarPushHit receiveCarPush(const std::optional<CharacterPushSender>& pusher, const AiVector& position,
                          std::uint8_t flag) {
    CarPushHit out;
    // An id of 0 counts as no pusher, and the result then carries neither a direct id nor a hit.
    if (!pusher || pusher->id == 0) return out;
    // A direct push only reports its sender. deliverCarPush uses that id for the second event, and
    // speed and reach are not looked at.
    if (pusher->direct != 0) {
        out.directId = pusher->id;
        out.direct = true;
        return out;
    }
    const std::uint8_t kind = pusher->kind;
    // The speed test is negated so that a speed that is not a number also gives no hit.
    if ((kind != 179 && kind != 183 && kind != 243) || !(pusher->speed >= kCarPushHitSpeed)) return out;
    const AiPose& f = pusher->frame;
    const AiVector& c = pusher->boxCentre;
    const AiVector front = posePoint(f, {c[0], c[1], c[2] + 0.5f * pusher->depth});
    float ahead = 0;
    // Projects the offset from the middle of the front face onto the forward axis, so sideways
    // distance does not count. With a unit axis, a box centred at 0 and depth 4, the front is at
    // 2: a character at 2.7 is 0.7 ahead and is hit, one at 2.5 is 0.5 ahead and is not.
    for (int i = 0; i < 3; ++i) ahead += (position[i] - front[i]) * f[2][i];
    if (ahead >= kCarPushHitReach) {
        out.hit = characterHitFrom(CharacterHitSender{{1, 0, 0, kind}}, flag, 3, 1);
        out.force = pusher->speed;
    }
    return out;
}

std::optional<CharacterCollisionEvent> throwFinisherEvent(const CharacterHitSender& sender, std::uint32_t id,
                                                          const AiVector& position,
                                                          const std::optional<ThrowFinisherOther>& other) {
    if (!other || other->id == 0) return std::nullopt;
    const CharacterHitMessage hit = characterHitFrom(sender, 1, 15, 0);
    // An other that is both in flight and thrown is settled in this block and never reaches the
    // state and kind tests below.
    if (other->inFlight != 0 && other->thrown != 0) {
        // Its own thrower is not hit by it, nor is anyone once it is finished or no longer active.
        if (other->throwerId == id || other->finished != 0 || other->active == 0) return std::nullopt;
        float dx = position[0] - other->position[0];
        float dz = position[2] - other->position[2];
        const float dy = position[1] - other->position[1];
        // Two positions that practically coincide give no direction, so the +Z direction is used
        // instead.
        if (std::sqrt(dx * dx + dy * dy + dz * dz) <= 1.1920929e-7f) {
            dx = 0;
            dz = 1;
        }
        CharacterCollisionEvent event = eventWithHit(other->id, hit);
        // Within half a turn either way, so the product fits an int before wrapping to 16 bits;
        // a position that is not a number faces the default way rather than reach the cast.
        const float heading = gameAtan2(dx, dz) * 10430.378f;
        event.heading = std::isfinite(heading) ? static_cast<std::uint16_t>(static_cast<std::int32_t>(heading)) : 0;
        return event;
    }
    const bool grabbable = other->throwable != 0 && other->blocked == 0 &&
                           (other->state == 1 || other->state == 7 || other->state == 11);
    // These kinds are hit whatever their throwable, blocked and state values are.
    const bool alwaysHit = other->kind == 119 || other->kind == 85 || other->kind == 214;
    if (grabbable || alwaysHit) return eventWithHit(other->id, hit);
    return std::nullopt;
}

std::optional<CharacterCollisionEvent> superKnockbackEvent(std::uint16_t code, std::optional<std::uint32_t> otherId) {
    if (code != 17 && code != 18) return std::nullopt;
    // Without another party the event is still present, just empty. Callers that test only for
    // presence, such as applyCarPushToCharacter, count it as a strike.
    if (!otherId || *otherId == 0) return CharacterCollisionEvent{};
    return eventWithHit(*otherId, characterHitFrom(CharacterHitSender{}, 1, 0, 0));
}

// Picks the event rule by the receiver's kind. Kinds other than 153 and 409 give no event, and
// that includes the 27 and 197 used by messageToCharacter.
std::optional<CharacterCollisionEvent> characterCollisionEvent(std::uint16_t kind, std::uint16_t code,
                                                               const CharacterHitSender& sender, std::uint32_t id,
                                                               const AiVector& position,
                                                               const std::optional<ThrowFinisherOther>& other) {
    if (code != 17 && code != 18) return std::nullopt;
    if (kind == 153) return superKnockbackEvent(code, other ? std::optional<std::uint32_t>(other->id) : std::nullopt);
    if (kind == 409) return throwFinisherEvent(sender, id, position, other);
    return std::nullopt;
}

CarPushDelivery deliverCarPush(const CarPushCharacter& character, const std::optional<CharacterPushSender>& pusher,
                               const std::optional<ThrowFinisherOther>& other, std::uint16_t code,
                               const CharacterHitSender& sender, const AiVector& position,
                               const std::optional<ThrowFinisherOther>& secondOther) {
    const bool pusherKnown = pusher && pusher->id != 0;
    CarPushDelivery delivery;
    delivery.first = characterCollisionEvent(character.kind, 17, character.sender, character.id, character.position,
                                             pusherKnown ? other : std::nullopt);
    delivery.push = receiveCarPush(pusher, character.position, character.flag);
    if (delivery.push.direct) {
        // The code parameter goes in as the receiver's kind here, while 18 is the event code.
        delivery.second = characterCollisionEvent(code, 18, sender, delivery.push.directId, position, secondOther);
        // Marks that the second step ran, which second alone cannot show because it may be empty
        // for the given kind.
        delivery.secondPresent = true;
    }
    return delivery;
}

std::optional<HitOutcome> applyCarPushToCharacter(CarPushTarget& target, const CarPushDelivery& delivery) {
    // The flag is only ever set here, so it stays up over later deliveries that have no first
    // event.
    if (delivery.first) target.struck = true;
    if (!delivery.push.hit) return std::nullopt;
    return receiveHit(target.hits, *delivery.push.hit);
}

CharacterHitMessage trafficSquashHit(const CharacterHitSender& sender, std::uint8_t tier) {
    return characterHitFrom(sender, 32000, 0, tier);
}

// Gives one box for each unowned mesh entry on layer 1, taken from its first node. Entries without
// nodes are skipped before that node is read.
std::vector<TrafficWorldBox> trafficStaticShapeBoxes(const CollisionWorld& world) {
    std::vector<TrafficWorldBox> boxes;
    for (const CollisionWorld::Entry& entry : world.entries) {
        if (!entry.owner.empty() || entry.layer != 1 || entry.isBox || entry.item.nodes.empty()) continue;
        boxes.push_back({entry.item.nodes[0].centre, entry.item.nodes[0].halfExtent});
    }
    return boxes;
}

TrafficPushSupply::TrafficPushSupply(const CollisionWorld& collision, const TrafficCharacterFeed& characterFeed)
    : feed(characterFeed) {
    // The shapes and the push world share this lookup so that both judge an owner by the same
    // bits.
    const auto flagsOf = [this](std::uint32_t id) -> std::uint16_t {
        return isCarId(id) ? kTrafficCarPushFlags : characterEntry(id).classBits;
    };
    shapes.flags = flagsOf;
    shapes.kind = [](std::uint32_t id) -> std::uint8_t {
        if (isCarId(id)) return kTrafficCarPushKind;
        return id == kPlayerPushId ? kPlayerPushKind : kCharacterPushKind;
    };
    shapes.nodeMatrix = [this](std::uint32_t id) { return isCarId(id) ? vehicle(id).frame : characterEntry(id).frame; };
    shapes.box = [this](std::uint32_t id) {
        if (isCarId(id)) {
            const TrafficPushVehicle& car = vehicle(id);
            return TrafficPushBox{car.boxCentre, car.boxHalfExtents};
        }
        const TrafficGridEntry& entry = characterEntry(id);
        return TrafficPushBox{entry.boxCentre, entry.boxHalfExtents};
    };
    // Looks only in the character feed, so a contact that is a car throws here.
    shapes.entryMatrix = [this](const TrafficContactEntry& contact) { return characterEntry(contact.id).frame; };
    shapes.meshEntry = [](const TrafficContactEntry&) -> const CollisionWorld::Entry* { return nullptr; };
    shapes.moveNode = [](std::uint32_t, const AiVector&) { noNodeMove(); };
    shapes.lastHit = [this](std::uint32_t id) { lastHit = id; };
    shapes.walkSlope = kWalkableNormalY;
    shapeWorld.world = &collision;
    shapeWorld.meshOf = [](const TrafficContactEntry&) -> const CollisionWorld::Entry* { return nullptr; };
    shapeWorld.parts = [](std::uint32_t) { return std::optional<std::vector<TrafficPushPart>>(); };
    // The responses keep references to shapes and shapeWorld, both members, so they stay valid as
    // long as the supply does.
    connectTrafficPushShapes(shapes, shapeWorld);

    world.flags = flagsOf;
    world.bit3 = [](std::uint32_t) { return false; };
    world.ignorePair = [](std::uint32_t, std::uint32_t, const std::vector<TrafficContactEntry>&) { return false; };
    world.pushVector = makeTrafficPushVector(shapes);
    // The push vector is dropped: the delivery works from the stored frame, box and speed of the
    // car.
    world.message45 = [this](std::uint32_t to, std::uint32_t from, const AiVector*) { messageToCharacter(to, from); };
    world.isCharacter = [](std::uint32_t id) { return !isCarId(id); };
    world.squash = [](std::uint32_t, std::uint32_t) {
        throw std::logic_error("traffic push supply: the squash needs a pushing character; a traffic car is none");
    };
    world.moveNode = [](std::uint32_t, const AiVector&) { noNodeMove(); };
}

// Replaces what was stored for the slot. Pushes read these values when they run, so they must be
// current by then.
void TrafficPushSupply::setCar(std::uint64_t slot, const TrafficPushVehicle& vehicle) { cars[slot] = vehicle; }

// Slot 2 becomes id 65538. The function refers to this supply's world and must not outlive the
// supply.
TrafficPushFunction TrafficPushSupply::pushOf(std::uint64_t slot) const {
    const TrafficPushCar car{static_cast<std::uint32_t>(kTrafficCarIdBase + slot), kTrafficCarPushFlags};
    return makeTrafficCarPush(car, world);
}

// The swap leaves the queue empty, so each record is handed out once. The hit states in targets
// are kept.
std::vector<TrafficPushRecord> TrafficPushSupply::takePushes() {
    std::vector<TrafficPushRecord> out;
    out.swap(pushes);
    return out;
}

// Searches the feed from the start and returns the first match. The reference points into the
// feed's entries, so don't keep it across a change of them.
const TrafficGridEntry& TrafficPushSupply::characterEntry(std::uint32_t id) const {
    for (const TrafficGridEntry& entry : feed.grid.entries) {
        if (entry.id == id) return entry;
    }
    throw std::logic_error("traffic push supply: no grid entry for the owner " + std::to_string(id));
}

const TrafficPushVehicle& TrafficPushSupply::vehicle(std::uint32_t id) const {
    if (isCarId(id)) {
        const auto at = cars.find(std::uint64_t{id} - kTrafficCarIdBase);
        if (at != cars.end()) return at->second;
    }
    throw std::logic_error("traffic push supply: no car for the owner " + std::to_string(id));
}

void TrafficPushSupply::messageToCharacter(std::uint32_t to, std::uint32_t from) {
    // Only messages from a car to a character are handled. Both checks come before anything is
    // stored or queued.
    if (isCarId(to)) throw std::logic_error("traffic push supply: message 45 to a car is not read");
    if (!isCarId(from)) throw std::logic_error("traffic push supply: message 45 from a character is not supplied");
    const TrafficGridEntry& entry = characterEntry(to);
    const TrafficPushVehicle& car = vehicle(from);
    const bool player = to == kPlayerPushId;
    CarPushCharacter character;
    character.id = to;
    character.kind = player ? kPlayerPushKind : kCharacterPushKind;
    character.position = entry.frame[3];
    character.flag = player ? 1 : 0;
    CharacterPushSender pusher;
    pusher.id = from;
    pusher.kind = kTrafficCarPushKind;
    pusher.frame = car.frame;
    pusher.boxCentre = car.boxCentre;
    // The whole length: half of it puts the hit line's start on the car's front face.
    pusher.depth = 2.0f * car.boxHalfExtents[2];
    pusher.speed = car.speed;
    TrafficPushRecord record;
    record.carSlot = from - kTrafficCarIdBase;
    record.characterId = to;
    record.isPlayer = player;
    // The pusher's direct field is left at 0, so receiveCarPush takes the speed and reach path and
    // no second event arises.
    record.delivery = deliverCarPush(character, pusher, std::nullopt, 1, CharacterHitSender{}, car.frame[3],
                                     std::nullopt);
    if (!player) {
        // The entry is created on a character's first push and kept, so hit state carries over
        // between pushes, while the flag bit is refreshed each time.
        CarPushTarget& target = targets[to];
        target.flags = entry.classBits & 1u;
        record.outcome = applyCarPushToCharacter(target, record.delivery);
    }
    // The record is queued even when the push gave no hit. For the player it has no outcome, only
    // the delivery.
    pushes.push_back(std::move(record));
}

}  // namespace vorel::runtime
