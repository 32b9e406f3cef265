/*
 * Assembles small combat levels for tests from props, spawners and fighters, plus the tables,
 * clips and sounds that fighting reads. An adder for a prop, spawner or fighter writes a class
 * file into the fixture and pushes an object into a level record that is still in memory, so the
 * level file has to be written after the last of them, as combatLevelFixture does. The class holds
 * defaults and the object overrides them. Fighters and the combat kit meet through kFighterEnum,
 * which picks the character table row, and through the class_generic clip folder of char_pelmin.
 */
#include "tests/support/combat_kit.hpp"

#include "assets/model.hpp"
#include "runtime/player/player_attack.hpp"
#include "tests/support/anim_writer.hpp"
#include "tests/support/character_fixture.hpp"
#include "tests/support/collision_fixture.hpp"
#include "tests/support/player_fixture.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/table_writer.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/sound_table_writer.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vorel::testsupport {

namespace {

// The class file of `className` under "levels/", with the common start parameters. An object
// parameter counts only where its class declares it, so the class declares every parameter
// its objects set (the values here are the defaults).
void addClass(GameRunFixture& fixture, const std::string& className, std::vector<assets::LevelParam> extra) {
    // The path depends on className alone, so objects of one class share one file and a repeated
    // call writes that file again. Parameters that an object leaves out keep the values given
    // here.
    assets::Level level;
    // The crate's box, which collision and attacks take from the class's bound.
    level.bounds = {levelBound("collisionbound", {0, 0.5f, 0}, {0.5f, 0.5f, 0.5f})};
    level.params = {levelTextParam("meshname", ""), levelVec3Param("initialposition", {0, 0, 0}),
                    levelVec3Param("initialorientation", {0, 0, 0})};
    for (assets::LevelParam& param : extra) level.params.push_back(std::move(param));
    fixture.with("level", "levels/" + className + ".blvl", levelFile(level));
}

void addCrateModel(GameRunFixture& fixture) {
    const MaterialValues material = plainTextureMaterial();
    // The drawn model is just two upright faces, at z = -0.5 and z = 0.5.
    assets::Model model = meshModel({{quadPart(material, {"red.btga"}, {-0.5f, 0, 0.5f, 1}, -0.5f),
                                      quadPart(material, {"red.btga"}, {-0.5f, 0, 0.5f, 1}, 0.5f)}});
    // The corners wind so that the normal is (0, 1, 0): the edges (0, 0, 1) and (1, 0, 1) have
    // that cross product. The sides are not in the mesh; the box comes from the class's collision
    // bound.
    model.collisionItems = {collisionItem(quad({-0.5f, 1, -0.5f}, {-0.5f, 1, 0.5f}, {0.5f, 1, 0.5f}, {0.5f, 1, -0.5f}))};
    fixture.with("models", "models/crate/crate.bfnmdl", modelFile(model));
    fixture.with("models", "models/crate/textures/red.btga", solidTexture(kGameRunPropColour));
}

// Puts the three parameters common to the crate props before the caller's own. The mesh name has
// to be set here because addClass declares it as an empty string.
assets::LevelObject placedObject(const std::string& name, const std::string& className, std::array<float, 3> at,
                                 std::vector<assets::LevelParam> params) {
    params.insert(params.begin(), {levelTextParam("meshname", kCrateMesh), levelVec3Param("initialposition", at),
                                   levelVec3Param("initialorientation", {0, 0, 0})});
    return levelObject(name, className, std::move(params));
}

}  // namespace

// Writes only the object; unlike the prop adders it puts no class file into the fixture.
void addPlayerStart(assets::Level& level, std::array<float, 3> at) {
    level.objects.push_back(levelObject("Player1Start", "props/prop_box",
                                        {levelVec3Param("initialposition", at),
                                         levelVec3Param("initialorientation", {0, 0, 0})}));
}

// Calling this again for a second prop writes the same model and class again, while health and
// sounds belong to the single object. The class default of 2 for WobbleHealth is overridden by
// health.
void addWobblyProp(GameRunFixture& fixture, assets::Level& level, const std::string& name, std::array<float, 3> at,
                   std::int32_t health, std::uint16_t hitSound, std::uint16_t destroyedSound) {
    addCrateModel(fixture);
    addClass(fixture, kWobblyClass,
             {levelIntParam("ObjectType", 119), levelIntParam("WobbleHealth", 2), levelIntParam("ATTR_SFX_HIT", 0),
              levelIntParam("ATTR_SFX_DESTROYED", 0)});
    level.objects.push_back(placedObject(name, kWobblyClass, at,
                                         {levelIntParam("WobbleHealth", health), levelIntParam("ATTR_SFX_HIT", hitSound),
                                          levelIntParam("ATTR_SFX_DESTROYED", destroyedSound)}));
}

void addBouncer(GameRunFixture& fixture, assets::Level& level, const std::string& name, std::array<float, 3> at,
                float lowest, float highest, std::uint16_t sound) {
    addCrateModel(fixture);
    // The class declares a FallSpeedLoss of 1 and the object below sets 0, so chained bounces
    // depend on the object's value being read. MeshCollision is set by the class alone.
    addClass(fixture, kBouncerClass,
             {levelIntParam("MeshCollision", 1), levelFloatParam("LowestTakeOffSpeed", 0.3f),
              levelFloatParam("HighestTakeOffSpeed", 1), levelFloatParam("FallSpeedLoss", 1), levelIntParam("ATTR_SFX", 0)});
    level.objects.push_back(placedObject(name, kBouncerClass, at,
                                         {levelFloatParam("LowestTakeOffSpeed", lowest),
                                          levelFloatParam("HighestTakeOffSpeed", highest),
                                          levelFloatParam("FallSpeedLoss", 0), levelIntParam("ATTR_SFX", sound)}));
}

void addSmashableProp(GameRunFixture& fixture, assets::Level& level, const std::string& name, std::array<float, 3> at,
                      std::int32_t kind, std::int32_t particle, std::int32_t bricks, std::uint16_t sound) {
    addCrateModel(fixture);
    // ObjectType is given by the class and not by the object, so each kind needs a class file of
    // its own: kind 67 becomes "props/prop_smashable67". With one shared name, the kind written
    // last would apply to the earlier props too.
    const std::string className = "props/prop_smashable" + std::to_string(kind);
    addClass(fixture, className,
             {levelIntParam("ObjectType", kind), levelIntParam("ExplosionParticleDef", -1), levelIntParam("SpawnDebris", 0),
              levelIntParam("DebrisAmount", 6), levelIntParam("ATTR_SFX_DESTROYED", 0)});
    // The object switches debris on against the class's 0 and replaces the default amount of 6
    // with bricks.
    level.objects.push_back(placedObject(name, className, at,
                                         {levelIntParam("ExplosionParticleDef", particle),
                                          levelIntParam("SpawnDebris", 1), levelIntParam("DebrisAmount", bricks),
                                          levelIntParam("ATTR_SFX_DESTROYED", sound)}));
}

namespace {

constexpr std::uint8_t kReal = 4;   // column types of the combat table
constexpr std::uint8_t kWord = 2;
constexpr std::uint8_t kByteColumn = 3;

// A clip that marks a hit at its middle frame and opens the combo right after.
Bytes strikeClip(std::uint32_t frames) {
    PlayerClip clip;
    clip.frames = frames;
    clip.rateIndex = 1;
    assets::AnimTrack hit;
    hit.id = runtime::kHitTrack;
    assets::CurveKey key;
    key.time = 0.5f;
    key.value = 1;
    hit.keys = {key};
    assets::AnimTrack combo;
    combo.id = runtime::kComboTrack;
    // hit.keys already holds its own copy of the key, so moving the time here changes only the
    // combo key, which keeps the value 1.
    key.time = 0.6f;
    combo.keys = {key};
    clip.tracks = {hit, combo};
    return playerClipFile(clip);
}

// Has no tracks, so a character playing it neither marks a hit nor opens a combo. Rate index 1 is
// 30 frames a second.
Bytes plainClip(std::uint32_t frames) {
    PlayerClip clip;
    clip.frames = frames;
    clip.rateIndex = 1;
    return playerClipFile(clip);
}

}  // namespace

// Writes the character, combat, sound and animation tables and then the clip files. The ids and
// row numbers in the tables refer to one another, so a changed clip id or row has to be followed
// through all of them.
void addCombatKit(GameRunFixture& fixture, const CombatKitSpec& spec) {
    SaveTables tables = sampleSaveTables();
    // The table stores abilities as a bit mask: ability 5 is the bit value 32. The assignments
    // below replace the sample row's mask instead of adding to it, so the player has this ability
    // and no other.
    const std::uint64_t ability = std::uint64_t{1} << kFightAbility;
    tables.characters[9].abilities = ability;
    tables.characters[9].attackKind = spec.attackKind;
    // With fighterAbility off, the fighters' row keeps what sampleSaveTables put there.
    if (spec.fighterAbility) tables.characters[kFighterEnum].abilities = ability;
    fixture.with("tables", "tables/tablescharacters.bxls", tables.charactersTable());

    // Sheet 0: the fight moves (columns 1, 2 reals; 3 the clip; 4, 5 the timing rows; 6 the
    // ability); sheet 2: timing rows (clips 1-5, arrest value, extra); sheet 5: timer rows.
    TableSheetSpec moves;
    moves.types = {kByteColumn, kReal, kReal, kWord, kByteColumn, kByteColumn, kByteColumn};
    // Both timing columns name row 0, the single row of the timing sheet below, and the last
    // column is the ability number 5, not its bit mask.
    moves.rows = {{0, TableCell::real(1), TableCell::real(1), kFightMoveClip, 0, 0, kFightAbility}};
    // Holds the places of sheets 1, 3 and 4 in the table, which keeps the timing rows at sheet 2
    // and the timers at sheet 5.
    TableSheetSpec empty;
    empty.types = {kByteColumn};
    empty.rows = {{0}};
    TableSheetSpec timing;
    timing.types = {kByteColumn, kWord, kWord, kWord, kWord, kWord, kByteColumn, kByteColumn};
    timing.rows = {{0, kTakedownThrowClip, kTakedownStunClip, kTakedownGetUpClip, kTakedownArrestClip,
                    kTakedownCuffedClip, spec.arrestDamage, 0}};
    TableSheetSpec timers;
    // One byte column for the row number, then twelve reals.
    timers.types.assign(13, kReal);
    timers.types[0] = kByteColumn;
    for (int row = 0; row < 2; ++row) {
        // The braces make a single cell holding the row number; parentheses would ask for that
        // many cells instead.
        std::vector<TableCell> cells{row};
        for (int column = 0; column < 12; ++column) {
            // Row 0 is filled with the stun time and row 1 with the arrestable time, by default
            // 0.5 and 5 seconds, so the result is the same whichever of the twelve columns is
            // read.
            cells.push_back(TableCell::real(row == 0 ? spec.stunSeconds : spec.arrestableSeconds));
        }
        timers.rows.push_back(cells);
    }
    fixture.with("tables", "tables/tablescombat.bxls", writeTable({moves, empty, timing, empty, empty, timers}));

    std::array<std::uint16_t, 34> characterSounds{};
    // Entry 20 is the fall-arrest sound; the other 33 entries stay 0.
    characterSounds[20] = spec.fallArrestSound;
    fixture.with("sound", "tables/tablessoundfx.bxls", soundEffectTable({}, {}, {characterSounds}));

    const std::map<int, std::string> names = {
        {122, "punch_a"}, {123, "punch_b"}, {124, "punch_c"}, {125, "punch_d"}, {126, "lunge"},
        {177, "knockdown"}, {178, "getup"}, {180, "punched"}, {kFightMoveClip, "fight_throw"},
        {kTakedownThrowClip, "td_throw"}, {kTakedownStunClip, "td_stun"}, {kTakedownGetUpClip, "td_getup"},
        {kTakedownArrestClip, "td_arrest"}, {kTakedownCuffedClip, "td_cuffed"}, {kArrestClip, "arrest"}};
    // The table names the full set, including clips whose files are skipped in the loop below. A
    // test for a missing clip therefore finds the name in the table but no file behind it.
    fixture.with("tables", "tables/tablesanimations.bxls", characterAnimationTable(names, {}));
    for (const auto& [id, name] : names) {
        if (std::find(spec.missingClips.begin(), spec.missingClips.end(), id) != spec.missingClips.end()) continue;
        // Turning withArrestClip off has the same effect as listing 314 in missingClips.
        if (id == kArrestClip && !spec.withArrestClip) continue;
        // Only the attack clips 122 to 126 and the fight move get the hit and combo tracks;
        // reactions, takedown clips and the arrest clip are plain.
        const bool strike = (id >= 122 && id <= 126) || id == kFightMoveClip;
        fixture.with("characters", "models/char_pelmin/class_generic/" + name + "_pelmin.bfnanm",
                     strike ? strikeClip(spec.clipFrames) : plainClip(spec.clipFrames));
    }
}

// populate runs after the kit is in place, so it can add to the fixture as well as to the level.
// The level record is local to this function, so a test that needs more objects has to add them
// inside populate.
GameRunFixture combatLevelFixture(const std::function<void(GameRunFixture&, assets::Level&)>& populate,
                                  const CombatKitSpec& spec) {
    GameRunFixture fixture = gameRunFixture();
    assets::Level level = gameRunLevel();
    addPlayerStart(level, {0, 0, 0});
    addCombatKit(fixture, spec);
    populate(fixture, level);
    fixture.with("level", kGameRunLevel, levelFile(level));
    return fixture;
}

void addSpawner(GameRunFixture& fixture, assets::Level& level, const std::string& name, std::array<float, 3> at,
                const std::vector<std::string>& targets, std::int32_t maxSpawn, std::vector<assets::LevelParam> extra) {
    std::vector<assets::LevelParam> declared = {levelIntParam("ObjectType", 14), levelIntParam("StartSpawned", 1),
                                                levelIntParam("MaxSpawn", 0), levelIntParam("StartActive", 1)};
    // The class declares ten targets, and an object's parameter counts only when declared, so
    // names past the tenth in targets have no effect.
    for (int i = 1; i <= 10; ++i) declared.push_back(levelReferenceParam("target" + std::to_string(i), ""));
    addClass(fixture, "props/prop_aispawner", std::move(declared));
    // StartSpawned goes from the class's 1 to 0, which holds the characters back. StartActive is
    // not set here and stays 1 unless extra changes it.
    std::vector<assets::LevelParam> params = {levelVec3Param("initialposition", at),
                                              levelVec3Param("initialorientation", {0, 0, 0}),
                                              levelIntParam("StartSpawned", 0), levelIntParam("MaxSpawn", maxSpawn)};
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // Target names count from 1 while the list counts from 0: targets[0] becomes "target1".
        // Each name should be that of a character object in the same level.
        params.push_back(levelReferenceParam("target" + std::to_string(i + 1), targets[i]));
    }
    for (assets::LevelParam& param : extra) params.push_back(std::move(param));
    level.objects.push_back(levelObject(name, "props/prop_aispawner", std::move(params)));
}

void addFighter(GameRunFixture& fixture, assets::Level& level, const std::string& name, std::array<float, 3> at,
                std::int32_t health, std::vector<assets::LevelParam> extra,
                std::vector<assets::LevelParam> classExtra) {
    // The idle clip is 30 plain frames, one second long, and goes into the folder that the class
    // below names as its AnimationClass. addCombatKit writes its clips to the same folder.
    addLevelCharacterKit(fixture, {{"models/char_pelmin/class_generic/idle_pelmin.bfnanm", plainClip(30)}});
    assets::Level fighter;
    // Health, CharacterEnum and AIBadGuy have defaults that differ from what the object sets
    // further down. AIRangeBound is declared empty so that an object can name a bound through
    // extra.
    fighter.params = {levelTextParam("meshname", "char_pelmin"), levelVec3Param("initialposition", {0, 0, 0}),
                      levelVec3Param("initialorientation", {0, 0, 0}), levelTextParam("HeadModel", "head_goon"),
                      levelTextParam("AnimationClass", "class_generic"), levelIntParam("Health", 4),
                      levelIntParam("CharacterEnum", 192), levelIntParam("AIBadGuy", 0),
                      levelTextParam("AIRangeBound", "")};
    // The class file is shared by the fighters of a level and written again on each call, so the
    // last call's classExtra is what remains. Several fighters that need an additional declared
    // parameter should pass the same list.
    for (assets::LevelParam& param : classExtra) fighter.params.push_back(std::move(param));
    // Written directly and not through addClass, whose bound is the crate's. A centre of y = 1
    // with a half height of 1 makes the box reach from 0 to 2.
    fighter.bounds = {levelBound("collisionbound", {0, 1, 0}, {0.4f, 1, 0.4f})};
    fixture.with("characters", "levels/chars/fighter.blvl", levelFile(fighter));
    std::vector<assets::LevelParam> params = {levelVec3Param("initialposition", at),
                                              levelVec3Param("initialorientation", {0, 0, 0}),
                                              levelIntParam("Health", health),
                                              levelIntParam("CharacterEnum", static_cast<std::int32_t>(kFighterEnum)),
                                              levelIntParam("AIBadGuy", 1)};
    for (assets::LevelParam& param : extra) params.push_back(std::move(param));
    level.objects.push_back(levelObject(name, "chars/fighter", std::move(params)));
}

}  // namespace vorel::testsupport
