#pragma once
// The demo hub: level "t" of the game-run fixture (the car level's floor of 100 x 100) holding
// one of every feature a new user should see working, the front end's pages, and the same hub
// again as the new game's first level, moved so that the new game's start lands on its player
// start. The demo program writes it with a scripted tour; the demo test and the whole-frame
// benchmark read the same places.
#include "assets/level.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/texture_writer.hpp"

#include <array>
#include <string>

namespace vorel::testsupport {

// Where the hub puts things (level "t" coordinates). The hub is the traffic kit's level: the
// player starts at kCarKitPlayer facing +z beside the car "Car01" at kCarKitCar, which faces
// the crossroads at kTrafficKitCentre (-z) with its lights and the traffic cars "Traffic01" and
// "Traffic02"; the car kit's plain character "Goon1" stands ahead of the player.
inline constexpr std::array<float, 3> kDemoGoonAt{5, 0, 18};
// The two pedestrians walk a path along x = kDemoPedestrianX from z = -10 to 40.
inline constexpr float kDemoPedestrianX = -8;
// The car is drawn as a box of the car kit's red with a roof and windows of these colours.
inline constexpr Rgba kDemoCarRoof{150, 20, 20, 255};
inline constexpr Rgba kDemoCarGlass{40, 50, 70, 255};
inline constexpr const char* kDemoEnemy = "Thug1";  // a fighter with the fight move
inline constexpr std::array<float, 3> kDemoEnemyAt{12, 0, 1.5f};
inline constexpr const char* kDemoDoor = "Door01";  // one leaf, opening for the player
inline constexpr std::array<float, 3> kDemoDoorAt{-12, 0, 0};
inline constexpr const char* kDemoLever = "Lever01";
inline constexpr std::array<float, 3> kDemoLeverAt{20, 0, -10};
inline constexpr const char* kDemoPushable = "Block01";
inline constexpr std::array<float, 3> kDemoPushableAt{-20, 0, 10};
inline constexpr const char* kDemoCarriable = "Parcel01";
inline constexpr std::array<float, 3> kDemoCarriableAt{-24, 0, 14};
inline constexpr const char* kDemoZipTop = "Zip01";
inline constexpr std::array<float, 3> kDemoZipTopAt{-30, 0.5f, -30};
inline constexpr const char* kDemoZipEnd = "Zip02";
inline constexpr std::array<float, 3> kDemoZipEndAt{-30, 0, -12};
inline constexpr const char* kDemoLadder = "Ladder01";
inline constexpr std::array<float, 3> kDemoLadderAt{-34, 0, 10};
inline constexpr const char* kDemoSuperBrick = "SBrick01";
inline constexpr std::array<float, 3> kDemoSuperBrickAt{2.5f, 0.5f, 20};
inline constexpr std::array<float, 3> kDemoParticlesAt{5, 1, 5};
inline constexpr std::array<float, 3> kDemoBuilditAt{30, 0, 20};
// The world-objects kit's scanner zone "Zone": A within 1.5 units of it takes the scanner out.
inline constexpr std::array<float, 3> kDemoScannerZoneAt{-20, 0, 30};
// The studs along the player's first walk (+z from the start).
inline constexpr std::array<std::array<float, 3>, 4> kDemoStuds{
    {{2.5f, 0.5f, 12}, {2.5f, 0.5f, 13.5f}, {2.5f, 0.5f, 15}, {2.5f, 0.5f, 16.5f}}};
// The in-engine cutscene the script "play" starts.
inline constexpr const char* kDemoCutsceneScript = "play";
// Where a new game starts the player (the game program's own value; the demo test checks that
// the two agree), and the new game's first level, holding the hub moved so that this start
// falls on the hub's player start.
inline constexpr std::array<float, 3> kDemoNewGameStart{886.764f, 16.589f, 1111.166f};
inline constexpr const char* kDemoNewGameLevel = "levels/levels/lvl_01_rizivadorezidov/lvl_01_rizivadorezidov_main.blvl";
std::array<float, 3> demoNewGameShift();

// The bottom-screen map of the hub (and of the new game's copy): the ground's squares in these
// two greens, the sea around it in the third colour.
inline constexpr std::array<Rgba, 2> kDemoMapGrass{{{60, 150, 70, 255}, {90, 180, 100, 255}}};
inline constexpr Rgba kDemoMapSea{30, 60, 110, 255};

// The hub's floor: x and z from kDemoFloorFrom over kDemoFloorSize each way, at height
// kDemoFloorY (the new game's copy moved by demoNewGameShift), walled round its edges so that
// the player stays on it; the walls are collision only.
inline constexpr std::array<float, 2> kDemoFloorFrom{-50.3f, -50.1f};  // x, z
inline constexpr float kDemoFloorSize = 100;
inline constexpr float kDemoFloorY = 0;

// The hub's level record (level "t").
assets::Level demoLevel();
// The whole demo archive: the hub and its kits, the front end's data, the new game's level.
GameRunFixture demoFixture();
// The scripted tour (--script) over the hub: walk and jump, the door, the lever, the fight and
// arrest, the zipline, then into the car and away through the crossroads.
std::string demoScript();
// The demo's controls file (the directions on W, A, S and D besides the defaults), written both
// as the controls file and as the shipped defaults beside it ("controls.default.cfg") that the
// settings menu's Controls tab reads.
std::string demoControls();
// The movie clip's subtitles (SubRip text), stored in the archive and beside the clip.
std::string demoSubtitles();
inline constexpr const char* kDemoMovie = "01_gameintro";

}  // namespace vorel::testsupport
