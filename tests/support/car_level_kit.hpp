#pragma once
// A level with a car to board, drive, wreck and whistle beside: level "t" of the game-run
// fixture with a floor mesh (squares of 10, set off the whole numbers) in place of its plain
// floor, the car "Car01" (class
// kCarKitClass: four wheel parts, body point (0, 0.5, 0), a collision box of half size
// (1, 0.5, 2) about (0, 0.5, 0), 3 hearts) at kCarKitCar facing +z, the player start 1.5 to
// the car's right at kCarKitPlayer, the level character "Goon1" at kCarKitGoon, the plain
// object "Crate01" ahead of the car at kCarKitCrate, the path kCarKitPath, the question-mark vehicle portrait, the
// board
// icon picture, and the player's whistle clip 709 ("whistle", 20 frames long at 30 fps, so
// 21 frame samples) named by the animation table.
#include "assets/level.hpp"
#include "assets/model.hpp"
#include "tests/support/game_run_fixture.hpp"

#include <array>

namespace vorel::testsupport {

inline constexpr const char* kCarKitClass = "vehicles/kitcar";
inline constexpr std::array<float, 3> kCarKitCar{0, 0, 10};
inline constexpr std::array<float, 3> kCarKitPlayer{2.5f, 0, 10};
inline constexpr std::array<float, 3> kCarKitGoon{-6, 0, 10};
inline constexpr std::array<float, 3> kCarKitCrate{0, 0, 16};
// A straight level path from the car forward (+z) for 30 units.
inline constexpr const char* kCarKitPath = "Road";
inline constexpr std::uint32_t kCarKitWhistleFrames = 20;
inline constexpr const char* kCarKitIcon = "sprites/buttons/dsbuttonx.btga";

struct CarLevelOptions {
    bool carPlaced = true;    // false: Car01's mesh has no model, so nothing draws it
    bool playerStart = true;  // false: no Player1Start
    bool icon = true;
    bool whistle = true;
    int cars = 1;               // more: "Car02", ... in a row 6 apart behind the first (-z)
    std::uint32_t floorCells = 10;  // the floor's squares each way over its 100 x 100 units
    std::array<float, 2> floorCorner{-50.3f, -50.1f};  // x and z of the floor's first corner
};

// The car body's collision: the top and bottom faces of the box from (-1, 0, -2) to (1, 1, 2).
assets::CollisionItem carCollisionBox();
// The class level of kCarKitClass, for kits that derive classes from it.
assets::Level carClass();
// The level record the kit writes, for a test to add to and write back.
assets::Level carLevel(const CarLevelOptions& options = {});
GameRunFixture carLevelKit(const CarLevelOptions& options = {});

}  // namespace vorel::testsupport
