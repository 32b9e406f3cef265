#pragma once
// Objects the player uses and collects, for level "t" of the game-run fixture (flat floor 50
// units each way): each adder writes its objects into the level record and its class levels,
// models, clips and tables into the fixture; the caller writes the level back.
#include "assets/level.hpp"
#include "tests/support/game_run_fixture.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace vorel::testsupport {

// The lever `name` (class "props/lever", kind 58, mesh "lever") at `at`, needing `ability`
// besides ability 1. Its use zone reaches 1.5 units across and 2 up around its origin; its
// model has the use node "char_pelmin_use" 1 unit along +z, facing -z, and the prop's "use"
// clip (models/lever/use.bfnanm) lasts 4 frames. A lever pull plays character clip 185.
void addLever(GameRunFixture& fixture, assets::Level& level, const std::string& name, std::array<float, 3> at,
              int ability);
// The switch `name` (class "props/switch", kind 38) at `at`; "ResetTime" -1 keeps it on.
void addSwitch(GameRunFixture& fixture, assets::Level& level, const std::string& name, std::array<float, 3> at);
// The use spot `name` (class "props/prop_simpleuse") at `at`, whose zone reaches 1.5 units
// each way, firing the plain object `trigger`.
void addUseSpot(GameRunFixture& fixture, assets::Level& level, const std::string& name, std::array<float, 3> at,
                const std::string& trigger);
// The detective spot `name` (kind 182) at `at` with a 1.5-unit use box and a trail 6 units
// along +x (the path `name` + "path"), solved by the reveal spot `name` + "reveal" (kind 238)
// 6 units along +x. The footprint models are in the archive.
void addDetectiveTrail(GameRunFixture& fixture, assets::Level& level, const std::string& name,
                       std::array<float, 3> at);
// The super brick `name` (kind 132, pickup type 103, mesh "sbrick") of `value` at `at`; the
// HUD's brick counter gets its model and texture.
void addSuperBrick(GameRunFixture& fixture, assets::Level& level, const std::string& name, std::array<float, 3> at,
                   int value);
// The character-bits level with the five piece objects (BrokenHead01 ... BrokenHips01, each
// its own quad mesh "piece_head" ...), Debris01 and the super-debris objects SBDebris01 to
// SBDebris03 of value 1.
void addCharBits(GameRunFixture& fixture);
// The characters table with character 9 holding the abilities of `mask`, and `locked`
// starting locked.
void setAbilities(GameRunFixture& fixture, std::uint64_t mask, std::initializer_list<int> locked);

// Killable level characters: the level-character kit (addLevelCharacterKit), the character
// bits (addCharBits) and the class "chars/killable" of kind 27 on the character body.
void addKillableCharacters(GameRunFixture& fixture);
// The class level "chars/killable", for kits that derive classes from it.
assets::Level killableClass();
// A killable character in room "Room1"; "DisableFallapart" given when not 0.
assets::LevelObject killableCharacter(const std::string& name, std::array<float, 3> at, int disableFallApart = 0);
// The script "kill": waits one update, then kills `victim`.
void addKillScript(assets::Level& level, const std::string& victim);

// Where the use-objects kit puts them, and the ability the lever needs.
inline constexpr std::array<float, 3> kKitLever{6, 0, 0};
inline constexpr std::array<float, 3> kKitSwitch{-6, 0, 0};
inline constexpr std::array<float, 3> kKitUseSpot{0, 0, 2};
inline constexpr std::array<float, 3> kKitDetectiveSpot{0, 0, -8};
inline constexpr int kKitLeverAbility = 29;  // its icon is "usefarmer"
inline constexpr int kKitLeverClip = 185;
inline constexpr std::uint32_t kLeverActionTrack = 0x98D31B7E;

// The game-run fixture whose level "t" has a player start at the origin, "lever01",
// "switch01", the use spot "spot01" (firing "target01") and the detective trail "trail01";
// character 9 has abilities 1 and kKitLeverAbility; the animation table names the lever pull
// (clip kKitLeverClip), whose clip lasts 1 s and acts at 0.4 s.
GameRunFixture useObjectsKit();

}  // namespace vorel::testsupport
