#pragma once
// Combat and prop objects for level "t" of the game-run fixture (flat floor 50 units each
// way): each adder writes its objects into the level record and its class levels and models
// into the fixture; the caller writes the level back with
// with("level", kGameRunLevel, levelFile(level)).
#include "assets/level.hpp"
#include "tests/support/game_run_fixture.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorel::testsupport {

// The class files of the kit's objects.
inline constexpr const char* kWobblyClass = "koprops/koprop_wobblydestructible";
inline constexpr const char* kBouncerClass = "koprops/koprop_bouncer";
// The mesh "crate": a 1 x 1 x 1 box standing on its origin, drawn as two quads; its
// collision item is the box's top face. The kit's prop classes give it the collision bound
// of centre (0, 0.5, 0) and half size 0.5.
inline constexpr const char* kCrateMesh = "crate";

// The player start "Player1Start" at `at`, facing +z.
void addPlayerStart(assets::Level& level, std::array<float, 3> at);

// A wobbly prop of mesh "crate" at `at` with "WobbleHealth" `health`, its hit sound
// `hitSound` and destroyed sound `destroyedSound` ("ATTR_SFX_HIT", "ATTR_SFX_DESTROYED").
void addWobblyProp(GameRunFixture& fixture, assets::Level& level, const std::string& name,
                   std::array<float, 3> at, std::int32_t health, std::uint16_t hitSound = 0,
                   std::uint16_t destroyedSound = 0);

// A bounce pad of mesh "crate" at `at` (its top 1 above `at`): take-off speeds between
// `lowest` and `highest`, "FallSpeedLoss" 0 (every bounce chains), sound `sound`.
void addBouncer(GameRunFixture& fixture, assets::Level& level, const std::string& name, std::array<float, 3> at,
                float lowest, float highest, std::uint16_t sound = 0);

// A prop of object kind `kind` (119 plays the first set of destroy effects, 67 the second)
// and mesh "crate" at `at` that scripts may destroy: explosion particle `particle`,
// "SpawnDebris" 1 with `bricks` pieces, destroyed sound `sound`. Its class file is
// "props/prop_smashable" + kind.
void addSmashableProp(GameRunFixture& fixture, assets::Level& level, const std::string& name,
                      std::array<float, 3> at, std::int32_t kind, std::int32_t particle, std::int32_t bricks,
                      std::uint16_t sound = 0);

// ---- Fighting characters -------------------------------------------------------------------
// Clip ids and the names the kit's animation table gives them: the attack clips 122 to 126,
// the fight move's clip, the hit reactions 177 (knocked down), 178 (get up) and 180
// (punched), the takedown move's five clips and the arrest clip 314.
inline constexpr int kFightMoveClip = 230;
inline constexpr int kTakedownThrowClip = 240;  // entering 227
inline constexpr int kTakedownStunClip = 241;   // looped in 309
inline constexpr int kTakedownGetUpClip = 242;  // 313 and 314
inline constexpr int kTakedownArrestClip = 243;
inline constexpr int kTakedownCuffedClip = 244;
inline constexpr int kArrestClip = 314;
// The fighters' "CharacterEnum" and the fight move's ability bit.
inline constexpr std::uint32_t kFighterEnum = 30;
inline constexpr std::uint8_t kFightAbility = 5;

struct CombatKitSpec {
    std::uint8_t attackKind = 16;       // byte 23 of the player's row; 16 lets combo punches hurt characters
    bool fighterAbility = true;         // fighters share the fight move's ability with the tables
    bool withArrestClip = true;
    std::vector<int> missingClips;      // clip ids whose files the archive lacks
    std::uint32_t clipFrames = 11;      // every clip's length at 30 frames a second
    float stunSeconds = 0.5f;           // the stun time of every timer row
    float arrestableSeconds = 5.0f;     // the arrestable time of every timer row
    std::uint8_t arrestDamage = 1;      // the takedown move's arrest value
    std::uint16_t fallArrestSound = 0;  // the fall-arrest sound of character-sound row 0 (fighters' and the player's)
};

// The combat kit: the character table (sampleSaveTables' with the player's row 9 holding the
// fight ability and `attackKind`, the fighters' row kFighterEnum the ability when
// `fighterAbility`), the combat table (one fight move of clip kFightMoveClip and ability
// kFightAbility using timing row 0: clips 240 to 244 and the arrest value; sheet 5 two rows of
// timer values), the sound table with one character-sound row (its fall-arrest sound
// `fallArrestSound`), the animation table naming every kit clip, and the clips themselves under
// "models/char_pelmin/class_generic/": each `clipFrames` frames long; the attack and fight
// clips hit at their middle frame and open the combo after it.
void addCombatKit(GameRunFixture& fixture, const CombatKitSpec& spec = {});

// Level "t" with the player at the origin facing +z, the combat kit and what `populate` adds.
GameRunFixture combatLevelFixture(const std::function<void(GameRunFixture&, assets::Level&)>& populate,
                                  const CombatKitSpec& spec = {});

// The AI spawner `name` (object kind 14) at `at` holding the named characters ("target1"
// ...), with "StartSpawned" 0 (they start held), "MaxSpawn" `maxSpawn` and `extra`.
void addSpawner(GameRunFixture& fixture, assets::Level& level, const std::string& name, std::array<float, 3> at,
                const std::vector<std::string>& targets, std::int32_t maxSpawn,
                std::vector<assets::LevelParam> extra = {});

// A fighter: a level character of class "chars/fighter" (the kit's body "char_pelmin" and
// generic clips, a collision bound 0.8 wide and 2 high standing on its origin) at `at` facing
// +z, with "Health" `health`, "CharacterEnum" kFighterEnum, "AIBadGuy" 1 and `extra`
// parameters. The class and the character body come with the first fighter; each call writes
// the class again, declaring the kit's parameters and `classExtra`.
void addFighter(GameRunFixture& fixture, assets::Level& level, const std::string& name, std::array<float, 3> at,
                std::int32_t health, std::vector<assets::LevelParam> extra = {},
                std::vector<assets::LevelParam> classExtra = {});

}  // namespace vorel::testsupport
