#pragma once

// Which rooms of a world level are loaded: the player's room, its neighbours, up to three
// rooms beyond the loaded neighbour the camera faces, and the rooms the caller requires. A
// wanted room loads after a fixed delay of 9 updates; an unwanted one is dropped at once. The
// room boxes also tell which room holds a point, for the player and for moving objects.

#include "assets/archive.hpp"
#include "assets/level.hpp"
#include "assets/model.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vorel::runtime {

struct RoomBox {
    std::array<float, 3> min{};
    std::array<float, 3> max{};
};

struct StreamRoom {
    std::array<float, 3> centre{};
    // In link-record order; a room the level lists twice appears twice.
    std::vector<std::int32_t> neighbours;
};

struct RoomRequest {
    std::int32_t room = 0;
    // 255 current room, 254 down for its neighbours, 200 to 198 look-ahead, 0 required.
    std::int32_t priority = 0;
    std::uint8_t lookAhead = 0;
};

struct RoomStreamInput {
    std::int32_t currentRoom = 0;
    std::array<float, 3> position{};
    std::array<float, 3> viewDirection{};  // the camera's forward unit vector
    std::set<std::int32_t> loaded;
    std::set<std::int32_t> required;
};

struct RoomStreamPlan {
    std::set<std::int32_t> keep;  // every room that may stay or become loaded
    std::vector<RoomRequest> requests;
    std::int32_t focusRoom = 0;  // the loaded neighbour the look-ahead grew from; 0 for none
};

struct MovingObject {
    std::uint64_t index = 0;
    std::array<float, 3> position{};
};

struct PedestrianRoomCandidate {
    std::uint64_t index = 0;
    std::int32_t room = 0;
    std::array<float, 3> position{};
    std::array<float, 3> offset{};
};

struct RoomChange {
    std::uint64_t index = 0;
    std::int32_t from = 0;
    std::int32_t to = 0;
};

struct BoxApproach {
    float distance = 0.0f;
    float depth = 0.0f;
};

using StreamRooms = std::map<std::int32_t, StreamRoom>;
using RoomBoxes = std::map<std::int32_t, RoomBox>;

// Delay between a room's request and the update from which it counts as loaded.
inline constexpr unsigned kRoomLoadDelay = 9;

// The box of a room model: every vertex of every mesh but the first. Nothing with fewer than
// two meshes or without a vertex.
std::optional<RoomBox> roomBoxOf(const assets::Model& model);
// The boxes of rooms 1 to 200 found in the archive at "<folder>/room<N>.bfnmdl". Read and
// parse errors of a room model pass out unchanged.
RoomBoxes roomBoxesOf(assets::VaskArchive& archive, const std::string& modelFolder);
// The stream rooms of the world named `worldName` from the level's room-link records.
StreamRooms streamRoomsOf(const assets::Level& worldLevel, const std::string& worldName,
                          const std::map<std::int32_t, std::array<float, 3>>& centres);
StreamRooms streamRoomsOf(const assets::Level& worldLevel, const std::string& worldName, const RoomBoxes& boxes);

// Pure planning of one update's streaming.
RoomStreamPlan planRoomStreaming(const StreamRooms& rooms, const RoomStreamInput& input);

class RoomStreamer {
public:
    StreamRooms rooms;
    RoomBoxes boxes;
    std::set<std::int32_t> loaded;
    std::map<std::int32_t, unsigned> pending;  // updates left before the room counts as loaded
    std::int32_t current = 0;

    RoomStreamer(StreamRooms streamRooms, RoomBoxes roomBoxes);

    // Nothing when the level has no usable room graph: no stream room, a stream room without
    // a box, or a neighbour that is no stream room.
    static std::optional<RoomStreamer> forWorldLevel(const assets::Level& worldLevel, const std::string& worldName,
                                                     assets::VaskArchive& archive, const std::string& modelFolder);

    // The room whose box holds the point in x and z, the smallest such box winning; the
    // current room when none does.
    std::int32_t roomAt(const std::array<float, 3>& point) const;
    // Makes the room current and loads its surroundings at once.
    void settle(std::int32_t room, const std::array<float, 3>& position, const std::array<float, 3>& viewDirection);
    void update(const std::array<float, 3>& position, const std::array<float, 3>& viewDirection, const std::set<std::int32_t>& required);
    void apply(const RoomStreamPlan& plan);
};

bool roomContains(const RoomBox& box, const std::array<float, 3>& point);
// The nearest point of the box to the position: its distance and its depth along `direction`.
BoxApproach approachToBox(const RoomBox& box, const std::array<float, 3>& position, const std::array<float, 3>& direction);
std::int32_t objectRoomAfterMove(const StreamRooms& rooms, const RoomBoxes& boxes, std::int32_t ownRoom,
                                 std::int32_t otherRoom, const std::array<float, 3>& point);
std::int32_t roomAfterMove(const StreamRooms& rooms, const RoomBoxes& boxes, std::int32_t room, const std::array<float, 3>& position);

// Re-locates the objects of one room of the current neighbourhood per update, cycling through
// the current room and its neighbours.
struct ObjectRoomMover {
    std::uint64_t count = 0;

    // `objectRooms` holds each object's room at its index and is updated in place; an object
    // index beyond it is an error, raised before anything changes.
    std::vector<RoomChange> update(const StreamRooms& rooms, const RoomBoxes& boxes, std::int32_t currentRoom,
                                   std::int32_t extraRoom, const std::vector<MovingObject>& objects,
                                   std::vector<std::int32_t>& objectRooms);
};

std::array<float, 3> pedestrianRoomTestPoint(const std::array<float, 3>& position, const std::array<float, 3>& offset);
std::vector<RoomChange> movePedestrianRooms(ObjectRoomMover& mover, const StreamRooms& rooms, const RoomBoxes& boxes,
                                            std::int32_t currentRoom, std::int32_t extraRoom,
                                            const std::vector<PedestrianRoomCandidate>& pedestrians);

}  // namespace vorel::runtime
