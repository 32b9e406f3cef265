// Rooms, the level's collision and the fog of the current room. On a world level with a
// player, only the rooms around the player and the camera are loaded: the others' models are
// hidden, the scripts see them as not loaded, vehicles move between rooms as they drive and
// the fog follows the player's room. Without streaming every room counts as shown and the
// fog is room 0's.
#include "game/session/level_session.hpp"

#include "assets/model.hpp"
#include "assets/placements.hpp"
#include "assets/printable_text.hpp"
#include "qol/settings.hpp"
#include "qol/view_rooms.hpp"
#include "render/frame_state.hpp"
#include "render/render_math.hpp"
#include "render/scene_textures.hpp"
#include "runtime/player/camera_pose.hpp"
#include "runtime/world/room_number.hpp"

#include <algorithm>
#include <iostream>

namespace game_level {
namespace {

// How far the camera looks for rooms when the PC settings ask for the rooms it sees.
constexpr float kViewRoomRange = 260.0f;

// Decides which rooms of a world level are loaded and passes that on to the scene, the scripts and
// the fog. Starting up settles the streamer in a first room and sorts the level's models by room.
// Each update then moves vehicles and pedestrians between rooms, advances the streamer and
// refreshes visibility when the loaded set has changed. An unset streamer means no streaming, and
// the other methods rely on that. Building the collision world stands apart and needs only the
// archive and the object collisions.
std::string roomScriptName(int room) { return "Room" + std::to_string(room); }

// The room a level model file stands for: "room<N>.bfnmdl" with N at least 1, else -1.
int roomOfModel(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string extension = ".bfnmdl";
    // The least length is 4 for "room", 1 for a digit and 7 for the extension, so "room3.bfnmdl"
    // just fits with 12. Checking it first also keeps the start of the extension compare from
    // going below zero.
    if (file.size() < 12 || file.compare(0, 4, "room") != 0 ||
        file.compare(file.size() - extension.size(), extension.size(), extension) != 0) {
        return -1;
    }
    // The extension is cut off first, so "room12.bfnmdl" passes on "room12". A number below 1
    // becomes -1, and startRoomStreaming then leaves that model out of the room lists, so
    // streaming never hides it.
    const int room = vorel::runtime::roomNumber(file.substr(0, file.size() - extension.size()));
    return room >= 1 ? room : -1;
}

}  // namespace

// When the level's model is not in the archive, the returned world is empty: the object collisions
// are not added either, and vehicleBoxes keeps what the caller passed. Otherwise the model's own
// items go in first, then the objects, then the nested ones.
vorel::runtime::CollisionWorld loadCollision(vorel::assets::VaskArchive& archive, const std::string& levelPath,
                                             const std::vector<vorel::assets::ObjectCollision>& objects,
                                             const std::vector<vorel::assets::ObjectCollision>& nested,
                                             std::vector<vorel::runtime::BulletBox>& vehicleBoxes) {
    vorel::runtime::CollisionWorld world;
    const std::string name = levelKeyOf(levelPath);
    // The level key names both the folder and the file: key abc gives models/abc/abc.bfnmdl.
    const vorel::assets::VaskEntry* entry = archive.find("models/" + name + "/" + name + ".bfnmdl");
    if (entry == nullptr) return world;
    const vorel::assets::Model model = archive.parse(*entry, vorel::assets::parseModel);
    for (const vorel::assets::CollisionItem& item : model.collisionItems) {
        vorel::runtime::CollisionWorld::Entry static_;
        static_.item = item;
        static_.layer = 1;  // the value object entries take from their object collision
        static_.defaultEnabled = true;
        static_.enabled = true;
        world.entries.push_back(std::move(static_));
    }
    vehicleBoxes = vorel::runtime::levelVehicleBoxes(model);
    for (const vorel::assets::ObjectCollision& object : objects) world.addObject(object);
    for (const vorel::assets::ObjectCollision& object : nested) world.addObject(object);
    return world;
}

// The camera rig must exist, so callers test for it first. The right axis is filled only because
// cameraAxes gives both.
std::array<float, 3> LevelSession::cameraForward() const {
    std::array<float, 3> forward{};
    std::array<float, 3> right{};
    vorel::render::cameraAxes(vorel::runtime::poseYaw(cameraRig->pose), vorel::runtime::posePitch(cameraRig->pose),
                              forward.data(), right.data());
    return forward;
}

// Needs the player and the camera rig to be set up already. Each early return leaves roomStreamer
// without a value, and the level then runs without streaming.
void LevelSession::startRoomStreaming() {
    if (!player || !cameraRig || worldLevel.empty()) return;
    roomStreamer = vorel::runtime::RoomStreamer::forWorldLevel(level, worldLevel, archive, "models/" + levelKey);
    if (!roomStreamer) return;
    vorel::runtime::RoomStreamer& streamer = *roomStreamer;
    const std::array<float, 3> position = player->position();

    int start = -1;
    // The startRoom option comes first, then the room the player stands in when options.start is
    // set, then the room of the level's player start. -1 stands for no answer, so an option that
    // gives room 5 wins even if the player stands in room 2.
    const int fromOption = options.startRoom.empty() ? -1 : vorel::runtime::roomNumber(options.startRoom);
    const int whereStanding = options.start ? streamer.roomAt(position) : -1;
    if (fromOption >= 0) {
        start = fromOption;
    } else if (whereStanding >= 0) {
        start = whereStanding;
    } else if (const auto placement = vorel::assets::playerStart(level)) {
        start = vorel::runtime::roomNumber(placement->roomName);
    }
    // The chosen number may be one the streamer does not have. The room at the player's position
    // is then the last resort, and without it streaming is dropped before the scripts are told to
    // go by single rooms.
    if (streamer.rooms.count(start) == 0) {
        start = streamer.roomAt(position);
        if (streamer.rooms.count(start) == 0) {
            roomStreamer.reset();
            return;
        }
    }
    streamer.settle(start, position, cameraForward());

    const std::vector<std::string> models = vorel::render::levelModels(archive, options.levelPath, "");
    for (std::size_t k = 0; k < models.size(); ++k) {
        const int room = roomOfModel(models[k]);
        // The position in the model list is used as the scene instance id, so this relies on the
        // scene holding the level's models in the same order from 0.
        if (room >= 1) roomInstances[room].push_back(k);
    }

    // The scripts get the full set of room names before showLoadedRooms tells them which of these
    // are loaded.
    runner.allRoomsLoaded = false;
    std::set<std::string> names;
    for (const auto& entry : streamer.rooms) names.insert(roomScriptName(entry.first));
    runner.setSceneRooms(names);
    showLoadedRooms();
    std::cout << "room streaming: " << streamer.rooms.size() << " rooms, start Room" << start << ", "
              << streamer.loaded.size() << " loaded\n";
}

// Needs a streamer. It sets every known room that has models, not just the changed ones, so it can
// be called at any time; a room without a model is not reported to the scripts here.
void LevelSession::showLoadedRooms() {
    const vorel::runtime::RoomStreamer& streamer = *roomStreamer;
    for (const auto& [room, instances] : roomInstances) {
        if (streamer.rooms.count(room) == 0) continue;
        // hideRoom wins over loading: with room 4 loaded and hideRoom 4, its models are hidden and
        // the scripts see it as not loaded.
        const bool shown = streamer.loaded.count(room) != 0 && options.hideRoom != room;
        for (const std::uint64_t id : instances) scene->setInstanceVisible(id, shown);
        runner.setRoomLoaded(roomScriptName(room), shown);
    }
}

void LevelSession::updateRoomStreaming() {
    if (!roomStreamer || !player || !cameraRig) return;
    vorel::runtime::RoomStreamer& streamer = *roomStreamer;
    const int before = streamer.current;
    // This has to be a copy, because the streamer changes its set in place and the comparison
    // below needs the old one.
    const std::set<std::int32_t> loadedBefore = streamer.loaded;

    // Vehicles move before the streamer's update, so they are judged by the room that was current
    // after the previous one.
    moveVehicleRooms();
    movePedestrianRooms();

    const std::array<float, 3> eye = refreshDrawnEye();
    const std::array<float, 3> forward = cameraForward();
    const std::set<int> wanted = qol::withViewRooms(requestedRooms, streamer.boxes, eye, forward,
                                                    cameraRig->verticalFieldOfView(), kViewRoomRange);
    streamer.update(player->position(), forward, wanted);

    if (streamer.current != before) {
        std::cout << "room " << before << " -> " << streamer.current << " at update " << updates << '\n';
    }
    // The current room can change while the loaded set stays the same; visibility then needs no
    // work.
    if (streamer.loaded == loadedBefore) return;
    showLoadedRooms();
    std::cout << "rooms loaded: " << streamer.loaded.size() << " at update " << updates << '\n';
    for (const std::int32_t room : streamer.loaded) {
        // Only newly loaded rooms are logged: going from rooms 1 and 2 to rooms 2 and 3 reports
        // room 3 alone.
        if (loadedBefore.count(room) != 0) continue;
        const auto box = streamer.boxes.find(room);
        if (box == streamer.boxes.end()) continue;
        const vorel::runtime::BoxApproach approach = vorel::runtime::approachToBox(box->second, eye, forward);
        std::cout << "room " << room << " loaded at update " << updates << ": nearest box point " << approach.distance
                  << " from the camera, depth " << approach.depth << '\n';
    }
}

void LevelSession::moveVehicleRooms() {
    const vorel::runtime::RoomStreamer& streamer = *roomStreamer;
    std::vector<vorel::runtime::MovingObject> objects;
    for (const vorel::runtime::MovingObject& object : boardableVehicleRoomPoints()) {
        // The index refers to both propRooms and placedProps, so points beyond the room list are
        // dropped before the mover works on it.
        if (object.index < propRooms.size()) objects.push_back(object);
    }
    const std::vector<vorel::runtime::RoomChange> changes = vehicleRoomMover.update(
        streamer.rooms, streamer.boxes, streamer.current, streamer.current, objects, propRooms);
    for (const vorel::runtime::RoomChange& change : changes) {
        std::cout << "vehicle " << vorel::assets::printableText(placedProps[change.index].name) << ": room "
                  << change.from << " -> " << change.to << " at update " << updates << '\n';
    }
}

// A room number the streamer does not know, such as -1, counts as shown, so what belongs to no
// streamed room stays visible. For known rooms the test matches the one in showLoadedRooms.
bool LevelSession::roomShown(int room) const {
    if (!roomStreamer || roomStreamer->rooms.count(room) == 0) return true;
    return roomStreamer->loaded.count(room) != 0 && options.hideRoom != room;
}

void LevelSession::applyFog(const vorel::runtime::ClipPlanes& planes) const {
    const vorel::runtime::FogSettings fog = vorel::runtime::levelFog(fogs, roomStreamer ? roomStreamer->current : 0);
    if (!fog.enabled) return;  // the fog set before stays
    // Both distances are adjusted before the table is built, so the table already includes the
    // view distance setting.
    const float start = qol::viewDistance(fog.start);
    const float end = qol::viewDistance(fog.end);
    vorel::render::FogParameters parameters;
    parameters.table = vorel::runtime::buildFogLut(start, end, planes);
    parameters.colour = fog.colour;
    // The planes must be the ones the table was built with, so that table and projection agree on
    // depth.
    parameters.projection = {planes.near, planes.far};
    vorel::render::setFog(parameters);
}

}  // namespace game_level
