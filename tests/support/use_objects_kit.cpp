/*
 * Fills a game-run fixture with usable props, collectable bricks and killable characters. The prop
 * adders work in two halves: a class level with default parameters goes into the fixture as
 * "levels/<class>.blvl", and an object naming that class, with the parameters it sets itself, goes
 * into the caller's level record. Objects find their targets, paths and reveal spots by name, so
 * these names must agree. levelFile turns a record into bytes, so a level has to be written after
 * the last adder has changed it, as useObjectsKit does.
 */
#include "tests/support/use_objects_kit.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/anim_fixture.hpp"
#include "tests/support/anim_writer.hpp"
#include "tests/support/character_fixture.hpp"
#include "tests/support/level_effects_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/overlay_fixture.hpp"
#include "tests/support/player_fixture.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/ui_fixture.hpp"

namespace vorel::testsupport {
namespace {

// Serves both halves: with {0, 0, 0} it declares the parameter in a class level, with a real
// position it places an object.
assets::LevelParam at(std::array<float, 3> p) { return levelVec3Param("initialposition", p); }

// A one-quad model of its own colour under "models/<mesh>/".
void addQuadModel(GameRunFixture& fixture, const std::string& mesh, Rgba colour) {
    // The model names its texture by bare file name, and the texture is stored in the "textures"
    // folder beside that model, so meshes can share the name "c.btga" and still differ in colour.
    fixture.with("models", "models/" + mesh + "/" + mesh + ".bfnmdl",
                 modelFile(meshModel({{quadPart(plainTextureMaterial(), {"c.btga"})}})));
    fixture.with("models", "models/" + mesh + "/textures/c.btga", solidTexture(colour));
}

// The switch parameters every switch and lever class declares.
std::vector<assets::LevelParam> switchParams(int kind) {
    // Just the kind differs between the classes built from this list. A placed object repeats a
    // parameter to give its own value, as addLever does with "LeverAbility" against the 0 here;
    // the rest stay at these defaults.
    return {levelTextParam("meshname", ""),       at({0, 0, 0}),
            levelIntParam("ObjectType", kind, 0), levelFloatParam("ResetTime", -1),
            levelIntParam("StartOn", 0),          levelIntParam("ATTR_SFXOn", 0),
            levelIntParam("ATTR_SFXOff", 0),      levelIntParam("ATTR_SFX_USE", 0),
            levelReferenceParam("TriggerObject", ""), levelIntParam("LeverType", 6),
            levelIntParam("LeverAbility", 0),     levelIntParam("Strong", 0)};
}

}  // namespace

void addLever(GameRunFixture& fixture, assets::Level& level, const std::string& name, std::array<float, 3> where,
              int ability) {
    assets::Level lever;
    lever.params = switchParams(58);
    lever.bounds = {levelBound("UseBound", {0, 0, 0}, {1.5f, 2, 1.5f})};
    level.objects.push_back(levelObject(name, "props/lever",
                                        {levelTextParam("meshname", "lever"), at(where),
                                         levelIntParam("LeverAbility", ability)}));
    // Built here and not by addQuadModel because the lever needs a second node, the use node,
    // besides its quad.
    assets::Model model = meshModel({{quadPart(plainTextureMaterial(), {"c.btga"})}});
    const std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // A half turn about y, 1 along +z: the player stands in front of the lever facing it.
    const std::array<float, 16> use{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 1, 1};
    // Node names, meshes and matrices run in parallel. The use node is appended as index 1 with
    // mesh -1, as it draws nothing, while the matrices are assigned whole: identity for the quad's
    // node, then the use node's. For the kit's lever at (6, 0, 0) the use node lies at (6, 0, 1).
    model.nodeNames.push_back("char_pelmin_use");
    model.nodeMeshes.push_back(-1);
    model.nodeMatrices = {identity, use};
    // The four root positions of the "use" clip are all zero, so playing it does not move the
    // lever from its place.
    fixture.with("level", "levels/props/lever.blvl", levelFile(lever))
        .with("models", "models/lever/lever.bfnmdl", modelFile(model))
        .with("models", "models/lever/textures/c.btga", solidTexture({90, 90, 90, 255}))
        .with("models", "models/lever/use.bfnanm",
              animationFile(rootMotionAnimation({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 1)));
}

void addSwitch(GameRunFixture& fixture, assets::Level& level, const std::string& name, std::array<float, 3> where) {
    assets::Level plain;
    plain.params = switchParams(38);
    // No model is added for "quad", so the fixture must already hold one. Unlike the lever, the
    // switch class declares no use bound and the object keeps the default "LeverAbility" of 0.
    level.objects.push_back(levelObject(name, "props/switch", {levelTextParam("meshname", "quad"), at(where)}));
    fixture.with("level", "levels/props/switch.blvl", levelFile(plain));
}

void addUseSpot(GameRunFixture& fixture, assets::Level& level, const std::string& name, std::array<float, 3> where,
                const std::string& trigger) {
    assets::Level spot;
    spot.params = {at({0, 0, 0}), levelReferenceParam("TriggerObject", ""), levelIntParam("UseStartActive", 1)};
    spot.bounds = {levelBound("UseBound", {0, 0, 0}, {1.5f, 1.5f, 1.5f})};
    level.objects.push_back(levelObject(name, "props/prop_simpleuse",
                                        {at(where), levelReferenceParam("TriggerObject", trigger)}));
    // The target has to exist under the name the spot refers to. Its class is an empty level, so
    // it has no mesh, bounds or parameters; a second spot with the same trigger would add a second
    // object of that name.
    level.objects.push_back(levelObject(trigger, "props/plain"));
    fixture.with("level", "levels/props/prop_simpleuse.blvl", levelFile(spot))
        .with("level", "levels/props/plain.blvl", levelFile(assets::Level{}));
}

// Ties four records together by names derived from `name`: "trail01" refers to the path
// "trail01path" and the reveal spot "trail01reveal". A level with several trails therefore needs a
// distinct name for each.
void addDetectiveTrail(GameRunFixture& fixture, assets::Level& level, const std::string& name,
                       std::array<float, 3> where) {
    assets::Level spot;
    spot.params = {at({0, 0, 0}), levelIntParam("ObjectType", 182, 0), levelTextParam("DetectivePath", ""),
                   levelReferenceParam("RevealSwitch", ""), levelReferenceParam("TriggerObject", ""),
                   levelIntParam("FootprintType", 0)};
    spot.bounds = {levelBound("UseBound", {0, 0, 0}, {1.5f, 1.5f, 1.5f})};
    assets::Level reveal;
    reveal.params = {at({0, 0, 0}), levelIntParam("ObjectType", 238, 0), levelFloatParam("RevealTime", 1),
                     levelReferenceParam("FadeObject", ""), levelReferenceParam("RevealObject", ""),
                     levelReferenceParam("TriggerObject", "")};
    reveal.bounds = {levelBound("UseBound", {0, 0, 0}, {1.5f, 1.5f, 1.5f})};
    // The path's last point and the reveal spot share this position, so following the trail leads
    // into the reveal spot's use box. The kit's trail runs from (0, 0, -8) to (6, 0, -8).
    const std::array<float, 3> end{where[0] + 6, where[1], where[2]};
    level.objects.push_back(levelObject(name, "props/detective_spot",
                                        {at(where), levelTextParam("DetectivePath", name + "path"),
                                         levelReferenceParam("RevealSwitch", name + "reveal")}));
    level.objects.push_back(levelObject(name + "reveal", "props/detective_reveal", {at(end)}));
    level.paths.push_back(levelPath(name + "path", {where, end}));
    // Both footprint models are added whatever "FootprintType" says, in colours that differ in
    // red, so one can be told from the other when drawn.
    addQuadModel(fixture, "ability_detective_foot", {30, 30, 30, 255});
    addQuadModel(fixture, "ability_detective_dog", {60, 30, 30, 255});
    fixture.with("level", "levels/props/detective_spot.blvl", levelFile(spot))
        .with("level", "levels/props/detective_reveal.blvl", levelFile(reveal));
}

void addSuperBrick(GameRunFixture& fixture, assets::Level& level, const std::string& name, std::array<float, 3> where,
                   int value) {
    assets::Level brick;
    brick.params = {levelTextParam("meshname", ""), at({0, 0, 0}), levelIntParam("ObjectType", 132, 0),
                    levelIntParam("pickuptype", 103), levelFloatParam("SuperBuildValue", 0)};
    // The value is passed as a float because the class declares "SuperBuildValue" as a float
    // parameter, with 0 as its default.
    level.objects.push_back(levelObject(name, "props/superbrick",
                                        {levelTextParam("meshname", "sbrick"), at(where),
                                         levelFloatParam("SuperBuildValue", static_cast<float>(value))}));
    // addCharBits writes this same class entry and the same "sbrick" model, so a change to either
    // belongs in both functions.
    fixture.with("level", "levels/props/superbrick.blvl", levelFile(brick));
    addQuadModel(fixture, "sbrick", {250, 250, 250, 255});
    // The HUD's brick counter, which slides in when a brick is collected.
    fixture.with("hud", "models/pickup_debris_small/pickup_debris_small.bfnmdl", brickModelFile({BrickQuad{}}));
    // This texture lies in the common "models/textures" folder, not in the model's own. 8 x 8 is
    // the smallest size pictureFile accepts.
    fixture.with("hud", "models/textures/pickup_debris.btga", pictureFile(solidPicture(8, 8, {255, 0, 0, 255})));
}

void addCharBits(GameRunFixture& fixture) {
    assets::Level bits = charBitsLevel({"Debris01"});
    // Pairs of object name and mesh name. Each piece has its own mesh, so pieces can be told apart
    // by mesh even though they share one colour.
    const char* const pieces[][2] = {{"BrokenHead01", "piece_head"}, {"BrokenBody01", "piece_body"},
                                     {"BrokenArm01", "piece_arm"},   {"BrokenLegs01", "piece_legs"},
                                     {"BrokenHips01", "piece_hips"}};
    for (const auto& [object, mesh] : pieces) {
        bits.objects.push_back(levelObject(object, "props/prop_box", {levelTextParam("meshname", mesh)}));
        addQuadModel(fixture, mesh, {200, 120, 40, 255});
    }
    assets::Level brick;
    brick.params = {levelTextParam("meshname", ""), at({0, 0, 0}), levelIntParam("ObjectType", 132, 0),
                    levelIntParam("pickuptype", 103), levelFloatParam("SuperBuildValue", 0)};
    for (const char* name : {"SBDebris01", "SBDebris02", "SBDebris03"}) {
        // No position is given, so the class default of (0, 0, 0) stands.
        bits.objects.push_back(levelObject(name, "props/superbrick",
                                           {levelTextParam("meshname", "sbrick"), levelFloatParam("SuperBuildValue", 1)}));
    }
    // The level is turned into bytes after both loops; an object pushed later would not reach the
    // file.
    fixture.with("level", kCharBitsEntry, levelFile(bits)).with("level", "levels/props/superbrick.blvl", levelFile(brick));
    addQuadModel(fixture, "sbrick", {250, 250, 250, 255});
}

// Bit n of `mask` stands for ability n: the kit's bits 1 and 29 give 0x20000002. The rest of the
// table comes from the sample tables, so the other characters keep their sample abilities.
void setAbilities(GameRunFixture& fixture, std::uint64_t mask, std::initializer_list<int> locked) {
    SaveTables tables = sampleSaveTables();
    tables.levels[3].scene = "t";
    tables.characters[9].abilities = mask;
    // Drops the locks the sample tables may carry, so an empty `locked` list leaves nothing
    // locked. The numbers are used directly as indices and must be valid abilities.
    tables.lockedAbilities = {};
    for (const int ability : locked) tables.lockedAbilities[static_cast<std::size_t>(ability)] = true;
    // The old table is taken out first so that the new one replaces it instead of joining it under
    // the same name.
    fixture.without("tables/tablescharacters.bxls").with("tables", "tables/tablescharacters.bxls", tables.charactersTable());
}

// Returned as a record and not written, so a caller can change parameters before turning it into a
// file. "DisableFallapart" is declared as 0 here, the value a character has unless its object says
// otherwise.
assets::Level killableClass() {
    assets::Level killable;
    killable.params = {levelTextParam("meshname", "char_pelmin"),      at({0, 0, 0}),
                       levelVec3Param("initialorientation", {0, 0, 0}), levelTextParam("HeadModel", "head_goon"),
                       levelTextParam("FaceTexture", "goon_face.btga"),  levelTextParam("LowerTexture", "goon_legs.btga"),
                       levelTextParam("UpperTexture", "goon_torso.btga"), levelTextParam("AnimationClass", kGoonClipFolder),
                       levelIntParam("ObjectType", 27, 0),              levelIntParam("DisableFallapart", 0)};
    return killable;
}

void addKillableCharacters(GameRunFixture& fixture) {
    addLevelCharacterKit(fixture, {{"models/char_pelmin/class_generic/idle_pelmin.bfnanm", characterStepClip(2)}});
    addCharBits(fixture);
    // The path must match the class name "chars/killable" that killableCharacter gives its
    // objects.
    fixture.with("characters", "levels/chars/killable.blvl", levelFile(killableClass()));
}

assets::LevelObject killableCharacter(const std::string& name, std::array<float, 3> where, int disableFallApart) {
    assets::LevelObject object = levelCharacterObject(name, where, "chars/killable");
    // Pushed only when it differs from the class default, so with 0 the object carries no such
    // parameter and the class value is what a reader finds.
    if (disableFallApart != 0) object.params.push_back(levelIntParam("DisableFallapart", disableFallApart));
    return object;
}

void addKillScript(assets::Level& level, const std::string& victim) {
    assets::ScriptCall wait;
    wait.command = "wait";
    wait.args = {"0"};
    assets::ScriptCall kill;
    kill.command = "killobject";
    kill.args = {victim};
    assets::LevelScript script;
    // The record holds the hash of the name and not its text, so the script has to be looked up by
    // the hash of "kill".
    script.nameHash = assets::nameHash("kill");
    // The calls run in this order; with the wait in front, the victim is still alive in the update
    // that starts the script.
    script.calls = {wait, kill};
    level.scripts.push_back(script);
}

GameRunFixture useObjectsKit() {
    GameRunFixture fixture = gameRunFixture();
    assets::Level level = gameRunLevel();
    // The start lies outside the use zones: the nearest, around "spot01" at z = 2, reaches 1.5
    // units and so begins at z = 0.5, and the lever's begins at x = 4.5. A test has to move the
    // player before using something.
    level.objects.push_back(levelObject("Player1Start", "props/prop_box", {at({0, 0, 0})}));
    addLever(fixture, level, "lever01", kKitLever, kKitLeverAbility);
    addSwitch(fixture, level, "switch01", kKitSwitch);
    addUseSpot(fixture, level, "spot01", kKitUseSpot, "target01");
    addDetectiveTrail(fixture, level, "trail01", kKitDetectiveSpot);
    setAbilities(fixture, (std::uint64_t{1} << 1) | (std::uint64_t{1} << kKitLeverAbility), {});
    // The lever pull's clip: a second long, the lever acting at 0.4 s.
    SubAnimationSpec action;
    // A step track holds each value until the next key: 0 from the start, then 1 from 0.4 s on.
    action.tracks = {stepTrack(kLeverActionTrack, {{0, 0}, {0.4f, 1}})};
    // The table ties clip number kKitLeverClip to the name "lever_pull", and the clip's file name
    // is that name plus "_pelmin", so the two strings must change together.
    fixture.with("tables", "tables/tablesanimations.bxls", characterAnimationTable({{kKitLeverClip, "lever_pull"}}, {}))
        .with("player", "models/char_pelmin/class_generic/lever_pull_pelmin.bfnanm",
              animationFile(clipWithSubAnimations(31, 1, {action})));
    fixture.with("level", kGameRunLevel, levelFile(level));
    return fixture;
}

}  // namespace vorel::testsupport
