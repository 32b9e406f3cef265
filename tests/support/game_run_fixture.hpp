#pragma once

#include "assets/level.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/nav_world_builder.hpp"
#include "tests/support/texture_writer.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorel::testsupport {

// The data of the smallest level run of the game program, as archive entries by part:
// - "hub": the city level "levels/levels/lvl_the_city.blvl", with no objects;
// - "level": "levels/levels/t/t_main.blvl" with the background colour kGameRunBackground, one
//   prop "Box" (class props/prop_box, mesh "quad", at the origin, facing +z), one silver stud
//   at (0, 2, 0) in group 0, a "startup" script of kGameRunStartupUpdates updates and a script
//   "faulty" that waits one update and then calls a script the level does not have; the level
//   kGameRunPlayerLevel that holds only a player start; the class levels of the prop and the
//   stud; level "t" also has one navigation room "Main" (gameRunNavRoom());
// - "nav": that room's navigation file kGameRunNavFile (the level fails to load without it);
// - "models": the prop's quad model (one 2 x 2 quad of texture colour kGameRunPropColour) and
//   the level model "models/t/t.bfnmdl" (no meshes, one collision item of kGameRunCollision
//   triangles);
// - "tables": the save glue's tables (sampleSaveTables), whose level 3 is the scene "t" and
//   whose characters table holds the vehicle rows "Taxi" and "Van";
// - "sound": the sound table (no effects, no music);
// - "particles": the particle definitions every level loads (levelParticleDefs);
// - "player": the player's character (addPlayerCharacter with its defaults), which the player
//   start of kGameRunPlayerLevel places; with the tables above it has no sounds;
// - "hud": what the player's HUD and the bottom-screen map draw from: the HUD entries of
//   addHudEntries (loop duration 1 s), the map's player icon kGameRunPlayerIcon (8 x 8 of
//   kGameRunPlayerIconColour), a map-buttons panel that is one empty box (no level has a map
//   picture), solid pictures of the dialog boxes, their buttons and the dialog background's
//   halves (160 x 240 each) and of the loading page (400 x 240), and
//   the text tables: the game text kGameRunDialogKey is kGameRunDialogText and the warning
//   dialog's default message (0xFD849176) kGameRunWarningText; the system texts
//   of the script dialog's default labels (0xD12F028B, 0x994B0CC9) are kGameRunDialogYes and
//   kGameRunDialogNo, that of the scene-change page (0xE3F70996) kGameRunSceneChangeText; the
//   hint text kGameRunDialogKey is kGameRunHintText;
// - "studs": the stud sprite sheet every level draws its studs with (the HUD's stud icon reads
//   the same sheet), 4 x 4 frames of hudStudFrameColour.
inline constexpr Rgba kGameRunPropColour{220, 40, 30, 255};
inline constexpr Rgba kGameRunPlayerIconColour{250, 240, 10, 255};
inline constexpr std::uint32_t kGameRunDialogKey = 0x1234;
inline constexpr const char* kGameRunDialogText = "OPEN THE GATE";
inline constexpr const char* kGameRunWarningText = "ARE YOU SURE";
inline constexpr const char* kGameRunHintText = "USE THE LEVER";
inline constexpr const char* kGameRunDialogYes = "YES";
inline constexpr const char* kGameRunDialogNo = "NO";
inline constexpr const char* kGameRunSceneChangeText = "PRESS A";
inline constexpr const char* kGameRunPlayerIcon = "sprites/ui_bottomscreen/maps/playericon.btga";
inline constexpr std::array<std::uint8_t, 3> kGameRunBackground{40, 90, 160};
inline constexpr int kGameRunStartupUpdates = 3;
inline constexpr int kGameRunCollision = 2;
inline constexpr const char* kGameRunLevel = "levels/levels/t/t_main.blvl";
inline constexpr const char* kGameRunPlayerLevel = "levels/levels/p/p_main.blvl";
inline constexpr const char* kGameRunNavFile = "levels/levels/t/t_main_main.bfnnav";
// What withFullPlayerLevel adds to level "p" (the player starts at the origin): a stud of kind 1
// (100) in reach of the start, "NearStud", always shown; a stud of kind 0 in group 2 far from
// it, "FarStud"; the object "Sea" kGameRunSeaDepth below the start; the sky box "Sky" (class
// props/prop_skybox, the quad model); and the waypoint prop kGameRunWaypoint (class
// props/map_waypoint, the quad model, in "Room1") at kGameRunWaypointAt.
inline constexpr std::array<float, 3> kGameRunNearStud{0.5f, 0.0f, 0.5f};
inline constexpr std::array<float, 3> kGameRunFarStud{30.0f, 0.0f, 30.0f};
inline constexpr float kGameRunSeaDepth = 60.0f;
inline constexpr const char* kGameRunWaypoint = "wp1";
inline constexpr std::array<float, 3> kGameRunWaypointAt{5.0f, 0.0f, 8.0f};

struct GameRunFixture {
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, Bytes>>>> parts;

    // Leaves out a whole part, or one entry of it by archive name.
    GameRunFixture& without(const std::string& partOrEntry);
    GameRunFixture& with(const std::string& part, const std::string& name, const Bytes& bytes);
    // Gives the player level "p" a bottom-screen map with this world-to-map matrix: the levels
    // table names it (as level 4) and the map file is added.
    GameRunFixture& withPlayerLevelMap(const std::array<float, 16>& worldToMap);
    // Writes level "p" as gameRunPlayerLevel(true) gives it, with the class levels it needs.
    GameRunFixture& withFullPlayerLevel();
    // Gives the player level "p" a number without a map: the levels table names it as level
    // kGameRunPlayerLevelNumber, beside "t" as level 3.
    GameRunFixture& withPlayerLevelNumbered();
    ArchiveWriter writer() const;
};

inline constexpr std::uint32_t kGameRunPlayerLevelNumber = 4;

// The "p" variant: withPlayerLevelNumbered, and level "p" holding
// - "Player1Start" at the origin, on a 100 x 100 floor (the level model "models/p/p.bfnmdl");
// - "Gold1", a gold stud (kind 1, worth 100) at kGameRunVariantGold, within the player's reach;
// - "Group2", a silver stud (class props/stud_group) of group 2, so hidden at start
//   (DisabledOnStartUp 1, GroupOrder 2), at kGameRunVariantGroup2, out of the player's reach;
// - "Sea" (class props/prop_box, no mesh) at height kGameRunVariantSea;
// - a sky box (class "props/prop_skybox", mesh "quad");
// - "wp1", a "props/map_waypoint" prop with mesh "quad" at kGameRunVariantWaypoint;
// - the scripts "startup" (addstuds kGameRunVariantScriptStuds) and "save40" (40 waits of one
//   update, then quicksave), and the level variable "StoryProgress".
inline constexpr std::array<float, 3> kGameRunVariantGold{0.0f, 0.5f, 0.5f};
inline constexpr std::array<float, 3> kGameRunVariantGroup2{30.0f, 0.5f, 30.0f};
inline constexpr std::array<float, 3> kGameRunVariantWaypoint{10.0f, 0.0f, -12.0f};
inline constexpr float kGameRunVariantSea = -60.0f;
inline constexpr std::uint64_t kGameRunVariantScriptStuds = 250;
GameRunFixture gameRunPlayerVariant();

// A valid save file of the fixture's tables whose slot 0 is a new game resuming at "p" (its
// current level kGameRunPlayerLevelNumber, as withPlayerLevelNumbered names it) with `studs` on
// its stud counter; the options block's last-used slot is 0 with sound volume 10 and music
// volume 8; slot 1 is empty.
Bytes gameRunPlayerSave(std::uint64_t studs);

GameRunFixture gameRunFixture();
// The level "t" record the fixture writes, for tests that add to it and write it back with
// with("level", kGameRunLevel, levelFile(...)); its navigation room.
assets::Level gameRunLevel();
// The level "p" record: its player start alone, or with what withFullPlayerLevel adds.
assets::Level gameRunPlayerLevel(bool full = false);
NavRoomSpec gameRunNavRoom();

}  // namespace vorel::testsupport
