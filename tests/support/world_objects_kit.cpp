/*
 * Builds the class levels, models, layouts, pictures and tables behind three kinds of world
 * object, and places one of each in a level. An adder works on two things at once: it appends
 * objects to the caller's level record, which stays in memory, and stores the files those objects
 * need in the fixture under archive paths. An object finds its class by name, so "props/plain"
 * needs "levels/props/plain.blvl". The level record must be written into the fixture after the
 * last adder has run, as worldObjectsKit() does, or the file lacks the objects added later.
 */
#include "tests/support/world_objects_kit.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/interactions/super_buildits.hpp"
#include "tests/support/anim_writer.hpp"
#include "tests/support/layout_writer.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/overlay_fixture.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/ui_fixture.hpp"

namespace vorel::testsupport {
namespace {

// Serves both sides of the same parameter: class levels pass zeros as the default, placed objects
// pass their real position.
assets::LevelParam at(std::array<float, 3> p) { return levelVec3Param("initialposition", p); }

}  // namespace

// The class level declares the scanner parameters with neutral values, and the placed object gives
// each of them its own.
void addScannerZone(GameRunFixture& fixture, assets::Level& level, std::array<float, 3> where) {
    assets::Level zone;
    zone.params = {levelIntParam("ScannerMode", 0), levelReferenceParam("PreEnterScanTriggerObject", ""),
                   levelReferenceParam("EnterScanTriggerObject", ""), levelReferenceParam("ExitScanTriggerObject", "")};
    zone.extraParams = {levelIntParam("ObjectType", 201)};
    // Centre and half size, relative to the object: placed at x = 20, the zone spans x from 18.5
    // to 21.5.
    zone.bounds = {levelBound("UseBound", {0, 0, 0}, {1.5f, 1.5f, 1.5f})};
    level.objects.push_back(levelObject("Zone", "props/scan_zone",
                                        {at(where), levelIntParam("ScannerMode", 1),
                                         levelReferenceParam("PreEnterScanTriggerObject", "ZPre"),
                                         levelReferenceParam("EnterScanTriggerObject", "ZEnter"),
                                         levelReferenceParam("ExitScanTriggerObject", "ZExit")}));
    // The zone refers to its triggers by object name, so these names must match the three
    // reference values above exactly.
    for (const char* trigger : {"ZPre", "ZEnter", "ZExit"}) level.objects.push_back(levelObject(trigger, "props/plain"));
    fixture.with("level", "levels/props/scan_zone.blvl", levelFile(zone));
    // The overlay's layouts and the pictures of what it shows.
    const std::string folder = "sprites/blend/drc_scanner/";
    for (const auto& [path, layout] : scannerLayouts()) fixture.with("hud", path, layoutFile(layout));
    // A name may carry a subfolder, since it is simply joined between the folder and the
    // extension.
    for (const char* name : {"corner", "needle", "ring", "dot", "meter", "images/info_i_green"}) {
        fixture.with("hud", folder + name + ".bpng", pictureFile(solidPicture(16, 16, {200, 100, 50, 255})));
    }
    fixture.with("hud", folder + "ret.bpng", pictureFile(solidPicture(32, 32, {50, 100, 200, 255})));
    fixture.with("hud", folder + "images/info_box_green.bpng", pictureFile(solidPicture(32, 16, {50, 200, 100, 255})));
    // The triggers need nothing but a class that loads, so an empty level is enough.
    fixture.with("level", "levels/props/plain.blvl", levelFile(assets::Level{}));
}

// The object overrides six of the class defaults; the rest, such as SaveState 1 and the empty
// object references, stay as the class declares them.
void addSuperBuildit(GameRunFixture& fixture, assets::Level& level, std::array<float, 3> where) {
    assets::Level superClass;
    superClass.params = {levelTextParam("meshname", ""), at({0, 0, 0}), levelIntParam("SuperBuildType", 0),
                         levelIntParam("SuperBuildValue", 0), levelTextParam("FMVToPlay", ""),
                         levelIntParam("ATTR_SFXBuilt", 0), levelIntParam("SaveState", 1),
                         levelIntParam("TextPopup", -1), levelReferenceParam("PropToReveal", ""),
                         levelReferenceParam("UseObject", ""), levelReferenceParam("HideObject", ""),
                         levelReferenceParam("BuildCompleteTriggerObject", "")};
    level.objects.push_back(levelObject("SB01", runtime::kSuperBuilditClass,
                                        {levelTextParam("meshname", "sb"), at(where), levelIntParam("SuperBuildValue", 5),
                                         levelIntParam("SuperBuildType", 1), levelTextParam("FMVToPlay", "sbmovie"),
                                         levelIntParam("TextPopup", static_cast<std::int32_t>(kGameRunDialogKey))}));
    // The object's meshname "sb" leads to models/sb/sb.bfnmdl, and the material's texture name to
    // the textures folder beside it, so these names have to change together.
    assets::Model model = meshModel({{quadPart(plainTextureMaterial(), {"red.btga"})}});
    // Offset is the centre and extent the half size, so the box stands on the object's origin: y
    // runs from 0 to 2, x and z from -1 to 1.
    model.meshes[0].offset = {0, 1, 0};
    model.meshes[0].extent = {1, 1, 1};
    fixture.with("level", std::string("levels/") + runtime::kSuperBuilditClass + ".blvl", levelFile(superClass));
    fixture.with("models", "models/sb/sb.bfnmdl", modelFile(model));
    fixture.with("models", "models/sb/textures/red.btga", solidTexture(kGameRunPropColour));
    // The prompt's layout, its pictures and that of type 1.
    const std::string menu = "sprites/blend/breakandbuildmenu/";
    fixture.with("hud", menu + "breakandbuildmenu.bxaml", layoutFile(buildPromptLayout()));
    // Type 1 picks the second table row, "Pic_Big.png", whose picture is stored here in lower case
    // as images/pic_big.bpng. Another type would need its own picture added.
    for (const char* name : {"images/default", "images/pic_big", "buy"}) {
        fixture.with("hud", menu + name + ".bpng", pictureFile(solidPicture(16, 16, {100, 200, 50, 255})));
    }
    // The HUD's brick counter, which slides in while the prompt is up.
    fixture.with("hud", "models/pickup_debris_small/pickup_debris_small.bfnmdl", brickModelFile({BrickQuad{}}));
    fixture.with("hud", "models/textures/pickup_debris.btga", pictureFile(solidPicture(8, 8, {255, 0, 0, 255})));
    // A table whose first sheet holds the picture names in column 1, one row per type.
    fixture.with("tables", "tables/tablessuperbuildit.bxls", poiTable({"Pic_Small.png", "Pic_Big.png"}));
}

// Only the station goes into the level. The helicopter and the pad are objects of the station's
// class level, so their positions are relative to it: with the station at (-20, 0, 0) the pad lies
// at (-18, 0, 0) and the helicopter at (-20, 5, 0).
void addFastTravelStation(GameRunFixture& fixture, assets::Level& level, std::array<float, 3> where) {
    assets::Level padClass;
    padClass.params = {levelIntParam("ObjectType", 227)};
    // The zone's centre is one unit along z from the pad. For a pad at (-18, 0, 0) it covers x
    // from -19 to -17 and z from 0 to 2.
    padClass.bounds = {levelBound("UseBound", {0, 0, 1}, {1, 2, 1})};
    assets::Level heliClass;
    heliClass.params = {levelTextParam("meshname", ""), at({0, 0, 0})};
    assets::Level station;
    station.objects = {
        levelObject("Helicopter", "props/heli", {levelTextParam("meshname", "heli"), at({0, 5, 0})}),
        levelObject("Pad", "props/pad", {at({2, 0, 0})}),
    };
    level.objects.push_back(levelObject("Station", "props/station", {at(where)}));

    // Four root positions give four frames, rising one unit per frame from 0 to 3. Landing, idling
    // and take-off share these same bytes.
    const Bytes clip = animationFile(rootMotionAnimation({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}}, 1));
    fixture.with("level", "levels/props/pad.blvl", levelFile(padClass))
        .with("level", "levels/props/heli.blvl", levelFile(heliClass))
        .with("level", "levels/props/station.blvl", levelFile(station))
        .with("models", "models/heli/heli.bfnmdl", modelFile(meshModel({{quadPart(plainTextureMaterial(), {"red.btga"})}})))
        .with("models", "models/heli/textures/red.btga", solidTexture(kGameRunPropColour))
        .with("models", "models/heli/heli.bfnskl",
              skeletonFile({translatedJoint("root", -1, {0, 0, 0}, {0, 0, 0}),
                            translatedJoint("rotor", 0, {0, 1, 0}, {0, 1, 0})}))
        .with("models", "models/heli/land.bfnanm", clip)
        .with("models", "models/heli/idle.bfnanm", clip)
        .with("models", "models/heli/takeoff.bfnanm", clip)
        .with("hud", "sprites/blend/mapbuttons/mapbuttons.bxaml", layoutFile(mapButtonsLayout()))
        .with("hud", "sprites/blend/mapbuttons/button.bxaml", layoutFile(mapButtonLayout()))
        .with("hud", "sprites/blend/mapbuttons/black.bpng", pictureFile(solidPicture(8, 8, {0, 0, 0, 255})))
        .with("hud", "sprites/blend/mapbuttons/icon.bpng", pictureFile(solidPicture(8, 8, {200, 200, 200, 255})));
    // Each button's icon, the fast-travel list's destinations and its lock among them.
    for (const char* icon : {"buttonicon_scan", "buttonicon_exit", "buttonicon_chars", "buttonicon_audio",
                             "buttonicon_redbricks", "buttonicon_freeplay", "buttonicon_hint", "icon_rizivadorezidov",
                             "icon_zirizuzodovudez", "icon_auburn", "icon_zevevuzuzod", "icon_roruvirizaro",
                             "icon_DuradiriDudUvur", "icon_areaexit", "icon_locked", "icon_downtown"}) {
        // Paths are stored in lower case, while one of the names above has capitals.
        fixture.with("hud", "sprites/blend/mapbuttons/images/" + assets::lowerAscii(icon) + ".bpng",
                     pictureFile(solidPicture(8, 8, {200, 200, 200, 255})));
    }
}

GameRunFixture worldObjectsKit() {
    GameRunFixture fixture = gameRunFixture();
    assets::Level level = gameRunLevel();
    level.objects.push_back(levelObject("Player1Start", "props/prop_box", {at({0, 0, 0})}));
    // The three places lie 20 units from the player's start at the origin, on different sides, so
    // the player begins outside every zone and can enter one without touching another.
    addScannerZone(fixture, level, kKitScannerZone);
    addSuperBuildit(fixture, level, kKitSuperBuildit);
    addFastTravelStation(fixture, level, kKitStation);
    // Has to come last: the adders changed only the local record, and this puts the finished level
    // into the fixture.
    fixture.with("level", kGameRunLevel, levelFile(level));
    return fixture;
}

}  // namespace vorel::testsupport
