// The pedestrians' stream rooms: each spawned pedestrian is kept in the room it stands in, so
// that it leaves with its room; every move is logged.
#include "game/session/level_session.hpp"
#include "game/session/pedestrians.hpp"

#include <iostream>

namespace game_pedestrians {

// Gathers the pedestrians that can move, lets the room mover decide, and writes the new rooms back
// before returning the changes, so the caller needs only to report them.
std::vector<vorel::runtime::RoomChange> LevelPedestrians::moveRooms(const vorel::runtime::StreamRooms& rooms,
                                                                    const vorel::runtime::RoomBoxes& boxes,
                                                                    int currentRoom, int extraRoom,
                                                                    const vorel::assets::PlacedObjectState& state) {
    std::vector<vorel::runtime::PedestrianRoomCandidate> entries;
    for (std::size_t s = 0; s < system.slotRooms.size() && s < system.bodies.size(); ++s) {
        // Slots with room 0 and disabled pedestrians are left out, so their stored room does not
        // change here.
        if (system.slotRooms[s] == 0 || state.isDisabled(slotName(s))) continue;
        // A slot without an entry in the list uses a zero centre, so its frame position counts
        // alone.
        const std::array<float, 3> centre = s < slots.size() ? slots[s].boundsCentre : std::array<float, 3>{};
        entries.push_back({s, system.slotRooms[s], system.bodies[s].frame[3], centre});
    }
    const std::vector<vorel::runtime::RoomChange> changes =
        vorel::runtime::movePedestrianRooms(roomMover, rooms, boxes, currentRoom, extraRoom, entries);
    // The index in a change is the slot number stored in the entry, not its place in the list,
    // which differs once a slot has been skipped.
    for (const vorel::runtime::RoomChange& change : changes) system.slotRooms.at(change.index) = change.to;
    return changes;
}

}  // namespace game_pedestrians

namespace game_level {

void LevelSession::movePedestrianRooms() {
    const vorel::runtime::RoomStreamer& streamer = *roomStreamer;
    // The current room is passed as the extra room too, so no second room takes part. The streamer
    // and the pedestrians must exist before this call, as neither is tested.
    for (const vorel::runtime::RoomChange& change :
         pedestrians->moveRooms(streamer.rooms, streamer.boxes, streamer.current, streamer.current, objectState)) {
        std::cout << "pedestrian slot " << change.index << ": room " << change.from << " -> " << change.to
                  << " at update " << updates << '\n';
    }
}

}  // namespace game_level
