#pragma once
// World objects for level "t" of the game-run fixture, whose flat floor reaches 50 units each
// way: each adder writes its objects into the level record and its class levels, models and
// tables into the fixture; the caller writes the level back.
#include "assets/level.hpp"
#include "tests/support/game_run_fixture.hpp"

#include <array>

namespace vorel::testsupport {

// The scanner zone "Zone" (kind 201, scanner mode 1) taking the player within 1.5 units each
// way of `at`; its pre-enter, enter and exit triggers are the plain objects "ZPre", "ZEnter"
// and "ZExit". The scanner overlay gets its layouts (scannerLayouts()) and pictures.
void addScannerZone(GameRunFixture& fixture, assets::Level& level, std::array<float, 3> at);

// The super build-it "SB01" at `at`: 5 bricks, the movie "sbmovie" (which the archive lacks),
// the prompt text kGameRunDialogKey, type 1, and a model (mesh "sb") whose box of half size 1
// about (0, 1, 0) makes a use zone reaching 1.5 units across and 1.2 up and down around
// (0, 1, 0) above `at`. The prompt gets its layout (buildPromptLayout()) and pictures, those
// of type 1 ("images/pic_big") among them. The picture table lists "Pic_Small.png" and "Pic_Big.png"; the HUD's brick
// counter gets its model and texture.
void addSuperBuildit(GameRunFixture& fixture, assets::Level& level, std::array<float, 3> at);

// The station "Station" at `at` holding the fast-travel pad "Pad" at (2, 0, 0) of it, which
// takes the player within 1 unit across and 2 up of (2, 0, 1), and the helicopter
// "Helicopter" (mesh "heli": a quad with a two-joint skeleton) 5 above it, whose landing,
// idling and take-off clips last 4 frames. The map buttons panel becomes mapButtonsLayout()
// with its button and the pictures of the panel and of every icon, so the fast-travel list's
// exit "area_exit" lies at (248, 100), 16 x 16.
void addFastTravelStation(GameRunFixture& fixture, assets::Level& level, std::array<float, 3> at);

// Where worldObjectsKit() puts them.
inline constexpr std::array<float, 3> kKitScannerZone{20, 0, 0};
inline constexpr std::array<float, 3> kKitSuperBuildit{0, 0, 20};
inline constexpr std::array<float, 3> kKitStation{-20, 0, 0};

// The game-run fixture whose level "t" has a player start at the origin and all three above.
GameRunFixture worldObjectsKit();

}  // namespace vorel::testsupport
