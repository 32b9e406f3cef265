// Traffic and characters: the grid of characters the traffic cars search, built over the
// level's room and static boxes at the first drive with room streaming, fed with the player
// and the pedestrians before every drive; the drive's contact hooks over it; and a log line for
// every push (the car's message 45) a drive made.
#include "game/session/level_session.hpp"

#include "assets/printable_text.hpp"
#include "runtime/player/angles.hpp"

#include <cmath>
#include <iostream>
#include <stdexcept>

namespace game_pedestrians {

// Lists disabled pedestrians too and only flags them, so entry number and slot stay equal. It
// stops at the shorter of the slot infos and the bodies.
std::vector<PedestrianCharacter> LevelPedestrians::allCharacters(const vorel::assets::PlacedObjectState& state) const {
    std::vector<PedestrianCharacter> characters;
    for (std::size_t s = 0; s < system.slotInfos.size() && s < system.bodies.size(); ++s) {
        PedestrianCharacter character;
        character.slot = s;
        character.disabled = state.isDisabled(slotName(s));
        character.placement = system.bodies[s].frame;
        // A slot without bounds keeps the default box.
        if (s < slots.size()) {
            const vorel::runtime::PedestrianEntityBox box =
                vorel::runtime::pedestrianEntityBox(slots[s].boundsCentre, slots[s].boundsHalf);
            // Centre in the first three numbers, half extents in the last three;
            // feedTrafficCharacters takes them apart in this order.
            character.box = {box.centre[0],      box.centre[1],      box.centre[2],
                             box.halfExtents[0], box.halfExtents[1], box.halfExtents[2]};
        }
        characters.push_back(character);
    }
    return characters;
}

}  // namespace game_pedestrians

namespace game_level {
namespace {

// The player's box in the grid, about its feet.
constexpr vorel::runtime::AiVector kPlayerBoxCentre{0, 1.15f, 0.08f};
constexpr vorel::runtime::AiVector kPlayerBoxHalf{0.6f, 0.85f, 0.52f};

}  // namespace

// Built once; a level whose boxes give no grid (flat or disjoint) drives without characters,
// as a level without room streaming does, instead of ending the run.
bool LevelSession::buildTrafficCharacterGrid() {
    // An existing feed is the sign that the grid was built, so later drives return here.
    if (trafficFeed) return true;
    // A rejected layout is remembered and not tried again. Missing room boxes are not, so the grid
    // can still be built at a later drive once there are some.
    if (trafficGridRejected || !roomStreamer || roomStreamer->boxes.empty()) return false;
    std::vector<vorel::runtime::TrafficWorldBox> rooms;
    for (const auto& [room, box] : roomStreamer->boxes) {
        vorel::runtime::TrafficWorldBox world;
        for (std::size_t k = 0; k < 3; ++k) {
            // Corners become centre and half size: a box from 2 to 10 gets centre 6 and half
            // extent 4.
            world.centre[k] = (box.min[k] + box.max[k]) / 2;
            world.halfExtents[k] = (box.max[k] - box.min[k]) / 2;
        }
        rooms.push_back(world);
    }
    std::vector<vorel::runtime::TrafficWorldBox> shapes = vorel::runtime::trafficStaticShapeBoxes(collision);
    // A level without static shapes uses its room boxes in their place.
    if (shapes.empty()) shapes = rooms;
    vorel::runtime::TrafficGridLayout layout;
    try {
        layout = vorel::runtime::buildTrafficGridLayout(shapes, rooms);
    } catch (const std::invalid_argument&) {
        // Only this exception means an unusable layout; others pass through to the caller.
        trafficGridRejected = true;
        return false;
    }
    trafficFeed = std::make_unique<vorel::runtime::TrafficCharacterFeed>(layout);
    // Takes the feed by dereferencing it, so the feed has to be created first.
    trafficPushSupply = std::make_unique<vorel::runtime::TrafficPushSupply>(collision, *trafficFeed);
    std::cout << "traffic character grid: " << static_cast<int>(layout.cellCounts[0]) << " x "
              << static_cast<int>(layout.cellCounts[1]) << " x " << static_cast<int>(layout.cellCounts[2])
              << " cells at update " << updates << '\n';
    return true;
}

// Refreshes the characters and then hangs the traffic hooks on the drive step, so it must run
// before the drive. When there is no grid the step is left exactly as it came.
void LevelSession::feedTrafficCharacters(vorel::runtime::TrafficDriveStep& step) {
    if (!buildTrafficCharacterGrid()) return;

    std::vector<vorel::runtime::TrafficFedCharacter> fed;
    if (player) {
        // The heading becomes a direction in the ground plane through sine and cosine, so heading
        // 0 faces along positive z.
        const float heading = vorel::runtime::headingRadians(static_cast<std::int16_t>(player->locomotion.heading));
        // A seated player carries the same flag as a disabled pedestrian.
        fed.push_back({vorel::runtime::kPlayerPushId,
                       vorel::runtime::pedestrianPlacement(player->position(), {std::sin(heading), 0, std::cos(heading)}),
                       kPlayerBoxCentre, kPlayerBoxHalf, static_cast<std::uint8_t>(playerSeated() ? 1 : 0)});
    }
    for (const game_pedestrians::PedestrianCharacter& pedestrian : pedestrians->allCharacters(objectState)) {
        // Pedestrian ids are the slot plus 2, so slot 3 is fed as 5. reportTrafficPushes subtracts
        // the 2 again, and the two places must change together.
        fed.push_back({static_cast<std::uint32_t>(pedestrian.slot + 2), pedestrian.placement,
                       {pedestrian.box[0], pedestrian.box[1], pedestrian.box[2]},
                       {pedestrian.box[3], pedestrian.box[4], pedestrian.box[5]},
                       static_cast<std::uint8_t>(pedestrian.disabled ? 1 : 0)});
    }
    trafficFeed->update(fed);

    vorel::runtime::TrafficPushSupply* supply = trafficPushSupply.get();
    // Wraps the hook that was already there: the old one is moved into the capture before the new
    // one is assigned. Asking for a car's body now also gives its box and speed to the push
    // supply. A missing old hook counts as no car.
    step.body = [body = std::move(step.body), supply](std::uint64_t slot) {
        std::optional<vorel::runtime::TrafficCarBody> car = body ? body(slot) : std::nullopt;
        if (car) {
            vorel::runtime::TrafficPushVehicle vehicle;
            vehicle.frame = car->pose;
            vehicle.boxHalfExtents = {car->halfWidth, car->halfHeight, car->halfLength};
            vehicle.speed = car->forwardSpeed;
            supply->setCar(slot, vehicle);
        }
        return car;
    };
    // Resizing keeps the counts of earlier drives, which the gather hook compares against.
    trafficGatherCounts.resize(traffic.system.cars.size(), 0);
    step.gather = [this, gather = vorel::runtime::makeTrafficContactGather(
                             trafficFeed->grid,
                             [](std::uint64_t slot) {
                                 return static_cast<std::uint32_t>(vorel::runtime::kTrafficCarIdBase + slot);
                             })](std::uint64_t slot, const vorel::runtime::AiVector& centre,
                                 const vorel::runtime::AiVector& halfExtents,
                                 const vorel::runtime::TrafficContactDescriptor& descriptor, std::uint32_t limit) {
        std::vector<vorel::runtime::TrafficContactEntry> entries = gather(slot, centre, halfExtents, descriptor, limit);
        std::uint64_t& count = trafficGatherCounts.at(slot);
        // Logs only when the number changes: counts of 0, 2, 2 and 1 print a line for the first 2
        // and for the 1.
        if (entries.size() != count) {
            count = entries.size();
            std::cout << "traffic car " << vorel::assets::printableText(traffic.system.cars.at(slot).name)
                      << ": contact gather lists " << count << " characters at update " << updates << '\n';
        }
        return entries;
    };
    step.ignorePair = [](std::uint32_t) { return false; };
    step.pushOf = [supply](std::uint64_t slot) { return supply->pushOf(slot); };
}

// Belongs after the drive, when the supply holds the pushes made in it. Without a grid there is no
// supply and nothing to report.
void LevelSession::reportTrafficPushes() {
    if (!trafficPushSupply) return;
    for (const vorel::runtime::TrafficPushRecord& push : trafficPushSupply->takePushes()) {
        std::cout << "traffic car " << vorel::assets::printableText(traffic.system.cars.at(push.carSlot).name)
                  << ": message 45 to ";
        if (push.isPlayer) {
            std::cout << "the player";
        } else {
            // Turns the fed id back into the slot, so 5 prints as pedestrian 3. The cast to a
            // signed type comes before the subtraction, so an id below 2 would print as negative
            // instead of wrapping.
            std::cout << "pedestrian " << static_cast<std::int64_t>(push.characterId) - 2;
        }
        const vorel::runtime::CarPushHit& hit = push.delivery.push;
        if (hit.hit) {
            std::cout << ", hit (kind " << static_cast<int>(hit.hit->hitKind) << ", damage " << hit.hit->damage
                      << ", force " << hit.force << ")";
            if (push.outcome) std::cout << ", outcome " << static_cast<int>(push.outcome->outcome);
        } else {
            std::cout << ", no hit";
        }
        std::cout << " at update " << updates << '\n';
    }
}

}  // namespace game_level
