/*
 * Builds the archive entries for test runs of the game in memory, grouped into named parts so that
 * a test can drop or replace a single piece. The base fixture is assembled first, the modifying
 * methods then change it in place and return the same object for chaining, and the writer finally
 * flattens the parts into one archive. Level records, class levels, models and tables refer to
 * each other by name: the scene names "t" and "p" in the levels table are also the folder names in
 * the level and model paths, so a rename has to reach all of them.
 */
#include "tests/support/game_run_fixture.hpp"

#include "assets/level.hpp"
#include "assets/model.hpp"
#include "assets/path_name_hash.hpp"
#include "render/studs.hpp"
#include "tests/support/collision_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/layout_writer.hpp"
#include "tests/support/level_effects_fixture.hpp"
#include "tests/support/nav_world_builder.hpp"
#include "tests/support/overlay_fixture.hpp"
#include "tests/support/player_fixture.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/sound_table_writer.hpp"
#include "tests/support/text_writer.hpp"

#include <algorithm>

namespace vorel::testsupport {
namespace {

// Places the object in "Room1", whatever its class; a position or mesh has to come in through the
// parameters.
assets::LevelObject object(const std::string& name, const std::string& className, std::vector<assets::LevelParam> params) {
    assets::LevelObject o;
    o.name = name;
    o.className = className;
    o.roomName = "Room1";
    o.params = std::move(params);
    return o;
}

// Gives a class level the three parameters shared by the classes here, then appends the class's
// own. An object can carry a parameter of the same name with another value, as the box does with
// its mesh name.
assets::Level classLevel(std::vector<assets::LevelParam> extra) {
    assets::Level level;
    level.params = {levelTextParam("meshname", ""), levelVec3Param("initialposition", {0, 0, 0}),
                    levelVec3Param("initialorientation", {0, 0, 0})};
    for (assets::LevelParam& param : extra) level.params.push_back(std::move(param));
    return level;
}

assets::ScriptCall call(std::string command, std::vector<std::string> args) {
    assets::ScriptCall c;
    c.command = std::move(command);
    c.args = std::move(args);
    return c;
}

}  // namespace

// The name is compared with part names and with the entry names in each remaining part, so "hud"
// removes a whole group while a path removes just that entry wherever it occurs. An unknown name
// changes nothing, and a part that loses its last entry stays in the list, empty.
GameRunFixture& GameRunFixture::without(const std::string& partOrEntry) {
    parts.erase(std::remove_if(parts.begin(), parts.end(), [&](const auto& part) { return part.first == partOrEntry; }),
                parts.end());
    for (auto& part : parts) {
        auto& entries = part.second;
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const auto& entry) { return entry.first == partOrEntry; }),
                      entries.end());
    }
    return *this;
}

// Replaces the bytes in place if the part already has the entry, appends the entry if it does not,
// and creates the part if it is missing. Other parts are not searched, so using a different part
// name for an existing path leaves two entries with the same name in the archive.
GameRunFixture& GameRunFixture::with(const std::string& part, const std::string& name, const Bytes& bytes) {
    for (auto& p : parts) {
        if (p.first != part) continue;
        for (auto& entry : p.second) {
            if (entry.first == name) {
                entry.second = bytes;
                return *this;
            }
        }
        p.second.emplace_back(name, bytes);
        return *this;
    }
    parts.push_back({part, {{name, bytes}}});
    return *this;
}

ArchiveWriter GameRunFixture::writer() const {
    ArchiveWriter writer;
    for (const auto& part : parts) {
        // Part names are dropped here; the archive receives the entries in part order, then in
        // their order within the part.
        for (const auto& [name, bytes] : part.second) writer.add(name, bytes);
    }
    return writer;
}

// Both the room record inside level "t" and the separate navigation file are made from this one
// spec, which keeps the two in agreement.
NavRoomSpec gameRunNavRoom() { return navLatticeRoom(1, 1, 4); }

assets::Level gameRunLevel() {
    assets::Level level;
    // The colour bytes are widened to floats without scaling, so the level holds 40, 90, 160 and
    // not fractions of 1.
    level.params = {levelVec3Param("BackgroundColour", {static_cast<float>(kGameRunBackground[0]),
                                                        static_cast<float>(kGameRunBackground[1]),
                                                        static_cast<float>(kGameRunBackground[2])})};
    level.objects = {object("Box", "props/prop_box", {levelTextParam("meshname", "quad"), levelVec3Param("initialorientation", {0, 180, 0})}),
                     object("Stud1", "props/stud_silver", {levelTextParam("meshname", "stud_silver"), levelVec3Param("initialposition", {0, 2, 0})})};
    std::vector<assets::ScriptCall> startup;
    // Each "wait 0" takes one update, so the three calls make the script last three updates.
    for (int k = 0; k < kGameRunStartupUpdates; ++k) startup.push_back(call("wait", {"0"}));
    assets::LevelScript script;
    script.nameHash = assets::nameHash("startup");
    script.calls = startup;
    assets::LevelScript faulty;
    faulty.nameHash = assets::nameHash("faulty");
    faulty.calls = {call("wait", {"0"}), call("callscript", {"missing"})};
    level.scripts = {script, faulty};
    assets::NavRoom navRecord = gameRunNavRoom().room();
    navRecord.roomIndex = 0;
    level.navRooms = {navRecord};
    return level;
}

// The table is built afresh from the sample, so row 3 must be named "t" again or level "t" would
// lose its number, and earlier changes to the levels table are lost. Row 4 equals
// kGameRunPlayerLevelNumber, so combining this with withPlayerLevelNumbered gives the same table
// in either order. The map file is named after the scene, "p".
GameRunFixture& GameRunFixture::withPlayerLevelMap(const std::array<float, 16>& worldToMap) {
    SaveTables tables = sampleSaveTables();
    tables.levels[3].scene = "t";
    tables.levels[4].scene = "p";
    return without("tables/tableslevels.bxls")
        .with("tables", "tables/tableslevels.bxls", tables.levelsTable())
        .with("hud", "sprites/ui_bottomscreen/maps/p.txt", mapFile(worldToMap, {}, 1024, 1024));
}

assets::Level gameRunPlayerLevel(bool full) {
    assets::Level level;
    level.objects = {object("Player1Start", "props/prop_box", {})};
    if (!full) return level;
    // The stud lies about 0.71 from the start, the root of 0.5² + 0.5². It sets its own kind 1
    // because the silver stud's class level says 0.
    level.objects.push_back(object("NearStud", "props/stud_silver",
                                   {levelTextParam("meshname", "stud_silver"), levelIntParam("pickuptype", 1),
                                    levelVec3Param("initialposition", kGameRunNearStud)}));
    // About 42.4 from the start along the ground, so the player does not collect it by standing
    // still. Its kind is left to the class level, which says 0.
    level.objects.push_back(object("FarStud", "props/stud_silver",
                                   {levelTextParam("meshname", "stud_silver"), levelFloatParam("GroupOrder", 2),
                                    levelVec3Param("initialposition", kGameRunFarStud)}));
    level.objects.push_back(object("Sea", "props/prop_box", {levelVec3Param("initialposition", {0, -kGameRunSeaDepth, 0})}));
    level.objects.push_back(object("Sky", "props/prop_skybox", {levelTextParam("meshname", "quad")}));
    level.objects.push_back(object(kGameRunWaypoint, "props/map_waypoint",
                                   {levelTextParam("meshname", "quad"), levelVec3Param("initialposition", kGameRunWaypointAt)}));
    return level;
}

// Overwrites the level that held just the player start. Only the sky box and waypoint classes are
// added, since the box and silver stud classes come with the base fixture; a fixture stripped of
// those would leave objects without their class levels.
GameRunFixture& GameRunFixture::withFullPlayerLevel() {
    return with("level", kGameRunPlayerLevel, levelFile(gameRunPlayerLevel(true)))
        .with("level", "levels/props/prop_skybox.blvl", levelFile(classLevel({})))
        .with("level", "levels/props/map_waypoint.blvl", levelFile(classLevel({})));
}

GameRunFixture& GameRunFixture::withPlayerLevelNumbered() {
    SaveTables tables = sampleSaveTables();
    tables.levels[3].scene = "t";
    tables.levels[kGameRunPlayerLevelNumber].scene = "p";
    return without("tables/tableslevels.bxls").with("tables", "tables/tableslevels.bxls", tables.levelsTable());
}

// The tables are set up as in withPlayerLevelNumbered, so the level number stored in the slot
// leads to "p" when the save is used with that fixture.
Bytes gameRunPlayerSave(std::uint64_t studs) {
    SaveTables tables = sampleSaveTables();
    tables.levels[3].scene = "t";
    tables.levels[kGameRunPlayerLevelNumber].scene = "p";
    SaveFileSpec spec;
    // Going by the values, entry 2 is the last-used slot, entry 4 the sound volume and entry 6 the
    // music volume.
    spec.options[2] = 0;
    spec.options[4] = 10;
    spec.options[6] = 8;
    Bytes& slot = spec.slots[0];
    // The new-game bytes must be assigned before the single-byte changes below, which they would
    // otherwise overwrite. The slot is a reference into the spec, so the changes reach the written
    // file.
    slot = newGameSlotBytes(tables);
    slot[6] = static_cast<std::uint8_t>(kGameRunPlayerLevelNumber);
    // Stores the 64-bit count with its lowest byte first: 300 is 0x12C, so byte 20808 becomes
    // 0x2C, byte 20809 becomes 0x01 and the other six become 0.
    for (int k = 0; k < 8; ++k) slot[20808 + k] = static_cast<std::uint8_t>(studs >> (8 * k));  // the stud counter
    return writeSaveFile(spec);
}

GameRunFixture gameRunPlayerVariant() {
    // This has to be a copy: the chained call returns a reference to a temporary fixture that is
    // gone after this statement.
    GameRunFixture fixture = gameRunFixture().withPlayerLevelNumbered();
    assets::Level level;
    level.params = {levelFloatParam("StoryProgress", 0)};
    const auto at = [](const std::array<float, 3>& p) { return levelVec3Param("initialposition", p); };
    // "Gold1" sets no kind and relies on its class level's 1. "Group2" does carry its own
    // DisabledOnStartUp 1 and GroupOrder 2, where its class level has 0 for both.
    level.objects = {
        object("Player1Start", "props/prop_box", {}),
        object("Gold1", "props/stud_gold", {levelTextParam("meshname", "stud_gold"), at(kGameRunVariantGold)}),
        object("Group2", "props/stud_group",
               {levelTextParam("meshname", "stud_silver"), at(kGameRunVariantGroup2),
                levelFloatParam("DisabledOnStartUp", 1), levelFloatParam("GroupOrder", 2)}),
        object("Sea", "props/prop_box", {at({0, kGameRunVariantSea, 0})}),
        object("Sky", "props/prop_skybox", {levelTextParam("meshname", "quad")}),
        object("wp1", "props/map_waypoint", {levelTextParam("meshname", "quad"), at(kGameRunVariantWaypoint)}),
    };
    assets::LevelScript startup;
    startup.nameHash = assets::nameHash("startup");
    startup.calls = {call("addstuds", {std::to_string(kGameRunVariantScriptStuds)})};
    assets::LevelScript save40;
    save40.nameHash = assets::nameHash("save40");
    for (int k = 0; k < 40; ++k) save40.calls.push_back(call("wait", {"0"}));
    save40.calls.push_back(call("quicksave", {}));
    level.scripts = {startup, save40};
    fixture.with("level", kGameRunPlayerLevel, levelFile(level));
    fixture.with("level", "levels/props/stud_gold.blvl",
                 levelFile(classLevel({levelIntParam("ObjectType", 61), levelIntParam("pickuptype", 1)})));
    fixture.with("level", "levels/props/stud_group.blvl",
                 levelFile(classLevel({levelIntParam("ObjectType", 61), levelIntParam("pickuptype", 0),
                                       levelFloatParam("DisabledOnStartUp", 0), levelFloatParam("GroupOrder", 0)})));
    fixture.with("level", "levels/props/prop_skybox.blvl", levelFile(classLevel({})));
    fixture.with("level", "levels/props/map_waypoint.blvl", levelFile(classLevel({})));
    assets::Model floor = meshModel({});
    // The corners run from -50 to 50 on x and z at height 0, giving the 100 x 100 floor. Their
    // order matters: the first edge (0, 0, 100) crossed with the second (100, 0, 0) points to +y,
    // so reversing the corners would turn the face downwards.
    floor.collisionItems = {collisionItem(testsupport::quad({-50, 0, -50}, {-50, 0, 50}, {50, 0, 50}, {50, 0, -50}))};
    fixture.with("models", "models/p/p.bfnmdl", modelFile(floor));
    return fixture;
}

GameRunFixture gameRunFixture() {
    GameRunFixture fixture;
    fixture.with("hub", "levels/levels/lvl_the_city.blvl", levelFile(assets::Level{}));

    fixture.with("level", kGameRunLevel, levelFile(gameRunLevel()));
    fixture.with("nav", kGameRunNavFile, gameRunNavRoom().file());
    fixture.with("level", kGameRunPlayerLevel, levelFile(gameRunPlayerLevel()));
    fixture.with("level", "levels/props/prop_box.blvl", levelFile(classLevel({})));
    fixture.with("level", "levels/props/stud_silver.blvl",
                 levelFile(classLevel({levelIntParam("ObjectType", 61), levelIntParam("pickuptype", 0),
                                       levelFloatParam("GroupOrder", 0)})));

    // The texture name given here has to match the file name of the texture entry stored under the
    // model's folder two lines below.
    const Bytes quad = modelFile(meshModel({{quadPart(plainTextureMaterial(), {"red.btga"})}}));
    fixture.with("models", "models/quad/quad.bfnmdl", quad);
    fixture.with("models", "models/quad/textures/red.btga", solidTexture(kGameRunPropColour));
    assets::Model levelModel = meshModel({});
    // The local variable quad hides the helper function of that name, so the call needs its
    // namespace. The four corners make up the two triangles that kGameRunCollision counts.
    levelModel.collisionItems = {collisionItem(testsupport::quad({-50, 0, -50}, {-50, 0, 50}, {50, 0, 50}, {50, 0, -50}))};
    fixture.with("models", "models/t/t.bfnmdl", modelFile(levelModel));

    SaveTables tables = sampleSaveTables();
    tables.levels[3].scene = "t";
    // A scratch writer collects what the helper adds, and its items are then copied into a part.
    // That way a test can still remove or replace one table by name; the player and HUD entries
    // below take the same route.
    ArchiveWriter tableWriter;
    addSaveTables(tableWriter, tables);
    for (const auto& item : tableWriter.items()) fixture.with("tables", item.name, item.data);

    fixture.with("sound", "tables/tablessoundfx.bxls", soundEffectTable({}));
    fixture.with("particles", kParticleDefsEntry, levelParticleDefs());
    ArchiveWriter player;
    addPlayerCharacter(player);
    for (const auto& item : player.items()) fixture.with("player", item.name, item.data);

    ArchiveWriter hud;
    addHudEntries(hud, 1.0f);
    // The stud sheet is the level's as much as the HUD's: a level without a HUD still draws studs.
    for (const auto& item : hud.items()) {
        fixture.with(item.name == render::kStudSheetPath ? "studs" : "hud", item.name, item.data);
    }
    fixture.with("hud", kGameRunPlayerIcon, pictureFile(solidPicture(8, 8, kGameRunPlayerIconColour)));
    assets::UiLayout buttons;
    buttons.root = uiElement(1, "Root", 0, 0, 320, 240);
    fixture.with("hud", "sprites/blend/mapbuttons/mapbuttons.bxaml", layoutFile(buttons));
    // The eight colours all differ, so a sampled pixel tells which picture was drawn. The pictures
    // share one size, though just the last two are background halves; side by side those cover 320
    // x 240.
    const std::pair<const char*, Rgba> boxes[] = {
        {"sprites/ui_dialog/ui_dialog_box.btga", {90, 90, 200, 255}},
        {"sprites/ui_dialog/ui_dialog_badge.btga", {200, 90, 90, 255}},
        {"sprites/ui_dialog/ui_dialog_infoicon.btga", {90, 200, 90, 255}},
        {"sprites/buttons/dsbuttona.btga", {230, 230, 20, 255}},
        {"sprites/buttons/dsbuttonb.btga", {20, 230, 230, 255}},
        {"sprites/blend/ui_frontend/images/screen_selectbutton.bpng", {230, 20, 230, 255}},
        {"sprites/ui_dialog/ui_dialog_a.btga", {60, 30, 90, 255}},
        {"sprites/ui_dialog/ui_dialog_b.btga", {30, 90, 60, 255}},
    };
    // The dialog background's halves are as tall as the bottom screen.
    for (const auto& [name, colour] : boxes) fixture.with("hud", name, pictureFile(solidPicture(160, 240, colour)));
    fixture.with("hud", "sprites/ui_loadingscreens/ui_ls_generic1.btga",
                 pictureFile(solidPicture(400, 240, {120, 60, 30, 255})));
    fixture.with("hud", "localisation/gametext_uk.loc", locFile(std::vector<LocText>{{kGameRunDialogKey, kGameRunDialogText}, {0xFD849176u, kGameRunWarningText}}));
    // The hint uses the same key as the dialog text in the game text table but different words, so
    // the text on screen shows which table it was read from.
    fixture.with("hud", "localisation/hinttext_uk.loc", locFile(std::vector<LocText>{{kGameRunDialogKey, kGameRunHintText}}));
    fixture.with("hud", "localisation/systemtext_uk.loc",
                 locFile(std::vector<LocText>{{0x994B0CC9u, kGameRunDialogNo}, {0xD12F028Bu, kGameRunDialogYes},
                                              {0xE3F70996u, kGameRunSceneChangeText}}));
    return fixture;
}

}  // namespace vorel::testsupport
