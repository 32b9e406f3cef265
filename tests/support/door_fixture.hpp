#pragma once
// Doors in a game-run level: the door class level with its zone, door models of one and of
// two leaves (each leaf a quad with a rest node matrix and a hinge point), and door objects.
#include "assets/level.hpp"
#include "tests/support/game_run_fixture.hpp"

#include <array>
#include <string>
#include <vector>

namespace vorel::testsupport {

inline constexpr const char* kDoorClass = "props/prop_door";
inline constexpr const char* kOneLeafDoor = "door_single";  // mesh names
inline constexpr const char* kTwoLeafDoor = "door_double";
// The rest translation of leaf i and its hinge point, as the models store them.
inline constexpr std::array<std::array<float, 3>, 2> kDoorLeafRest{{{0.5f, 0, 0}, {-0.5f, 0, 0}}};
inline constexpr std::array<std::array<float, 3>, 2> kDoorHinges{{{-1, 0, 0}, {1, 0, 0}}};
// The class level's zone: a box of these half extents around (0, 1, 0) in the door's frame.
inline constexpr std::array<float, 3> kDoorZoneHalfSize{2, 1, 2};

// The part "doors": the class level of kDoorClass (door type 0, opening 90 degrees over 0.5 s,
// closing again after 1 s, not opening for the player unless the object says "AutoOpen", the
// zone above as its collision bound) and the two door models.
void addDoorKit(GameRunFixture& fixture);
// The class level of kDoorClass as addDoorKit writes it.
assets::Level doorClassLevel();

// A door object on the mesh, with its own parameters added (for instance AutoOpen).
assets::LevelObject doorObject(const std::string& name, const std::string& mesh, std::array<float, 3> position,
                               std::vector<assets::LevelParam> params = {});

}  // namespace vorel::testsupport
