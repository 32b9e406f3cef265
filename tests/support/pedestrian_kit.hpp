#pragma once
// A level with pedestrians and traffic lights: level "t" of the game-run fixture as the world
// level kPedestrianKitWorld of the hub, with
// - two stream rooms in a row along +z: room 1 over x -30..30, z -10..40 and room 2 over
//   z 40..90 (each linked to the other), on one floor at height 0 that spans both;
// - the player start at the origin in room 1, facing +z;
// - the pedestrian system object, the slots "Pedestrian01" and "Pedestrian02" (or more; class
//   kPedestrianKitClass on the level body "char_pelmin", clip folder kPedestrianKitClipClass)
//   and the root parameter "Pedestrians_Max";
// - the pedestrian path "PedestrianPath001" along +z at x = 0 from z = 0 to z = 80, and its
//   spawn file with the points kPedestrianKitPoints (each on that path);
// - the walk clip of the slots' own folder (kPedestrianKitWalkFrames frames, looping) and the
//   first right dodge, "dodge_right01_pelmin", of "class_generic" only
//   (kPedestrianKitDodgeFrames frames);
// - a crossroads of traffic paths centred on kPedestrianKitJunction whose junction "XJ" names
//   the lights "TrafficLight01" (with the slave light "TrafficLight01Slave") and
//   "TrafficLight02", each placed beside the junction with the light model kTrafficLightModel:
//   node 0 the pole, node 1 "red", node 2 "yellow", node 3 "green".
#include "assets/level.hpp"
#include "tests/support/game_run_fixture.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace vorel::testsupport {

inline constexpr const char* kPedestrianKitWorld = "WorldLevel_T";
inline constexpr const char* kPedestrianKitClass = "chars/pedestrian";
inline constexpr const char* kPedestrianKitClipClass = "class_ped";
inline constexpr std::uint32_t kPedestrianKitWalkFrames = 12;
inline constexpr std::uint32_t kPedestrianKitDodgeFrames = 8;
// The half extents of the body's mesh bounds, about the body's origin.
inline constexpr std::array<float, 3> kPedestrianKitBodyHalf{1, 2, 0.5f};
inline constexpr std::array<float, 3> kPedestrianKitJunction{0, 0, 150};
inline constexpr const char* kTrafficLightModel = "models/trafficlight/trafficlight.bfnmdl";
inline constexpr std::array<float, 3> kPedestrianKitPoints[] = {{0, 0, 26}, {0, 0, 30}, {0, 0, 34}};

struct PedestrianKitOptions {
    int slots = 2;            // "Pedestrian01" ... up to 20, in a row 2 apart behind the start
    int limit = 2;            // "Pedestrians_Max"
    bool spawnFile = true;    // false: the level has no pedestrian spawn file
    bool rooms = true;        // false: no room models or links, so no streaming
    // Room 1 alone, 20 x 10 x 20 about the origin (x and z -10..10, y -5..5), spanned by a
    // static shape of the level's collision beside its floor.
    bool gridRoom = false;
    bool yellowNode = true;   // false: the light model's node 2 is named "amber"
    bool lightsPlaced = true; // false: the light objects have no mesh, so no placement draws them
};

assets::Level pedestrianKitLevel(const PedestrianKitOptions& options = {});
// The kit's fixture; the session's hub must name the world (pedestrianKitHub) to stream.
GameRunFixture pedestrianKit(const PedestrianKitOptions& options = {});
// The hub level naming level "t" as kPedestrianKitWorld (the kit writes it as the hub too).
assets::Level pedestrianKitHub();

}  // namespace vorel::testsupport
