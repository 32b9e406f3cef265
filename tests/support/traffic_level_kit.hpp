#pragma once
// A level with road traffic: the car kit's level "t" (its player, its car "Car01" and its
// floor mesh) made the world level kTrafficKitWorld of the hub, with
// - rooms: "Room1" (the player's side, z from 0 to 50) and "Room2" (z from -50 to 0), both
//   x from -50 to 50 and y from -5 to 15, linked to each other; one room spanning both in the
//   one-room variant;
// - a crossroads centred at kTrafficKitCentre (in Room2): the junction "CrossJ" joining the
//   roads "CrossInW", "CrossOutW", ... of crossroadsLevel (arms 10 long, ending 10 from the
//   centre), its light pair "TrafficLight01" the light "CrossLightWE" with the slave light
//   "CrossLightEW" (the W and E roads) and its pair "TrafficLight02" the light "CrossLightSN"
//   (the S and N roads); the lights of class "props/traffic_light" drawn by a model whose
//   three nodes are "red", "yellow" and "green";
// - the traffic cars "Traffic01" and "Traffic02" of the class kTrafficKitCarClass, the car
//   kit's class with these differences (centre of mass 0,
//   so they ride 1.0 above their spawn points), parked out of the way at kTrafficKitParked,
//   drawn by the model "trafficcar" (the car kit's collision box) whose node
//   kTrafficKitBrakeNode is their brake lamp and whose node kTrafficKitGlowNode, at
//   kTrafficKitGlowPoint, is their one glow locator, glowing with particle definition 0;
// - the traffic spawn file of level "t" (one cell over the whole level) with the points
//   kTrafficKitSpawns, each on the start of an input road, all within 76 of the player.
#include "assets/level.hpp"
#include "assets/pregen_traffic.hpp"
#include "tests/support/game_run_fixture.hpp"

#include <array>
#include <vector>

namespace vorel::testsupport {

inline constexpr const char* kTrafficKitWorld = "WorldLevel_T";
inline constexpr std::array<float, 3> kTrafficKitCentre{0, 0, -24};
inline constexpr std::array<float, 3> kTrafficKitParked{40, 0, 40};
inline constexpr const char* kTrafficKitCarClass = "vehicles/kittraffic";
inline constexpr const char* kTrafficKitBrakeNode = "brake";
inline constexpr const char* kTrafficKitGlowNode = "glow";
inline constexpr std::array<float, 3> kTrafficKitGlowPoint{0, 0.5f, -2};
inline constexpr const char* kTrafficKitLightModel = "models/trafficlight/trafficlight.bfnmdl";

struct TrafficLevelOptions {
    bool cars = true;       // false: no traffic car objects (the car-less variant)
    bool spawnFile = true;  // false: no spawn file in the archive
    int rooms = 2;          // 1: one room over the whole level
    // The level's "startup" script calls in place of the kit's waits.
    std::vector<assets::ScriptCall> startup;
};

// The spawn points: the start of "CrossInW", "CrossInE", "CrossInS" and "CrossInN", in that
// order (position 0 along the road).
std::vector<assets::PregenSpawnPoint> trafficKitSpawns();

// The level record the kit writes, and the hub that names it.
assets::Level trafficLevel(const TrafficLevelOptions& options = {});
assets::Level trafficKitHub();
GameRunFixture trafficLevelKit(const TrafficLevelOptions& options = {});

// The kit's level (one room, no spawn file of the kit's, no cars of its own) with four
// crossroads "A" to "D" of arms 4 long centred at (-14, 0, -14), (14, 0, -14), (-14, 0, 14)
// and (14, 0, 14), a spawn point at the start of each of their 32 roads, `cars` traffic cars
// and a startup script setting the car limit to `cars`: busy streets for benchmarks.
GameRunFixture busyTrafficKit(int cars);

}  // namespace vorel::testsupport
