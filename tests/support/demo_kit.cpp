#include "tests/support/demo_kit.hpp"

#include "assets/particles.hpp"
#include "assets/path_name_hash.hpp"
#include "assets/pregen_traffic.hpp"
#include "assets/table.hpp"
#include "assets/text.hpp"
#include "assets/xaml.hpp"
#include "tests/support/car_level_kit.hpp"
#include "tests/support/character_fixture.hpp"
#include "tests/support/collision_fixture.hpp"
#include "tests/support/combat_kit.hpp"
#include "tests/support/controls_writer.hpp"
#include "tests/support/cutscene_level_fixture.hpp"
#include "tests/support/door_fixture.hpp"
#include "tests/support/floor_mesh_fixture.hpp"
#include "tests/support/front_end_fixture.hpp"
#include "tests/support/layout_writer.hpp"
#include "tests/support/level_effects_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/overlay_fixture.hpp"
#include "tests/support/particle_writer.hpp"
#include "tests/support/pause_menu_fixture.hpp"
#include "tests/support/pedestrian_kit.hpp"
#include "tests/support/player_fixture.hpp"
#include "tests/support/pregen_writer.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/text_writer.hpp"
#include "tests/support/traffic_level_kit.hpp"
#include "tests/support/traversal_kit.hpp"
#include "tests/support/ui_fixture.hpp"
#include "tests/support/use_objects_kit.hpp"
#include "tests/support/world_objects_kit.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace vorel::testsupport {
namespace {

constexpr const char* kAnimationTable = "tables/tablesanimations.bxls";
constexpr const char* kNewGameNav = "levels/levels/lvl_01_rizivadorezidov/lvl_01_rizivadorezidov_main_main.bfnnav";
constexpr const char* kNewGameModel = "models/lvl_01_rizivadorezidov/lvl_01_rizivadorezidov.bfnmdl";

assets::LevelParam at(std::array<float, 3> p) { return levelVec3Param("initialposition", p); }

assets::ScriptCall scriptCall(std::string command, std::vector<std::string> args) {
    assets::ScriptCall call;
    call.command = std::move(command);
    call.args = std::move(args);
    return call;
}

// The entry of `name` in the fixture, or nothing.
const Bytes* entryOf(const GameRunFixture& fixture, const std::string& name) {
    for (const auto& part : fixture.parts) {
        for (const auto& [entry, bytes] : part.second) {
            if (entry == name) return &bytes;
        }
    }
    return nullptr;
}

// The clip names the fixture's animation table holds, by id.
std::map<int, std::string> animationNames(const GameRunFixture& fixture) {
    std::map<int, std::string> names;
    const Bytes* bytes = entryOf(fixture, kAnimationTable);
    if (bytes == nullptr) return names;
    const assets::Table table = assets::parseTable(*bytes);
    if (table.sheets.size() < 2) return names;
    const assets::TableSheet& sheet = table.sheets[1];
    for (std::int32_t row = 0; row < sheet.rows; ++row) {
        const std::string name = assets::tableValue(sheet, static_cast<std::uint64_t>(row), 1).text;
        if (!name.empty()) names[static_cast<int>(assets::tableValue(sheet, static_cast<std::uint64_t>(row), 0).raw)] = name;
    }
    return names;
}

// Each kit writes the animation table with its own clips only: keep every kit's names.
void mergeAnimationNames(GameRunFixture& fixture, std::map<int, std::string>& names) {
    for (const auto& [id, name] : animationNames(fixture)) names.emplace(id, name);
}

// The player's clips of the movers: the grips (7 to 9, generic), the ladder (10 to 13,
// generic) and the zipline (21 to 23, the police folder), one second each.
void addMoverClips(GameRunFixture& fixture, std::map<int, std::string>& names) {
    PlayerClip clip;
    clip.frames = 30;
    const Bytes file = playerClipFile(clip);
    const std::pair<int, const char*> generic[] = {{7, "grip_pull"},   {8, "grip_hold"},   {9, "grip_push"},
                                                    {10, "ladder_on"}, {11, "ladder_up"},  {12, "ladder_down"},
                                                    {13, "ladder_off"}};
    for (const auto& [id, name] : generic) {
        names[id] = name;
        fixture.with("player", std::string("models/char_pelmin/class_generic/") + name + "_pelmin.bfnanm", file);
    }
    const std::pair<int, const char*> police[] = {{21, "zip_grab"}, {22, "zip_ride"}, {23, "zip_drop"}};
    for (const auto& [id, name] : police) {
        names[id] = name;
        fixture.with("player", std::string("models/char_pelmin/class_police/") + name + "_pelmin.bfnanm", file);
    }
}

// The lever pull's clip (the use-objects kit's timing: a second long, acting at 0.4 s).
void addLeverPull(GameRunFixture& fixture, std::map<int, std::string>& names) {
    names[kKitLeverClip] = "lever_pull";
    PlayerClip clip;
    clip.frames = 31;
    fixture.with("player", "models/char_pelmin/class_generic/lever_pull_pelmin.bfnanm", playerClipFile(clip));
}

// The traversal kit's classes and objects (zipline, ladder) moved into the hub.
void addTraversal(GameRunFixture& fixture, assets::Level& level) {
    TraversalLevel kit;
    addZipline(kit, kDemoZipTop, kDemoZipTopAt, kDemoZipEnd, kDemoZipEndAt);
    addLadder(kit, kDemoLadder, kDemoLadderAt);
    for (const auto& [className, classLevel] : kit.classes.levels) {
        fixture.with("level", "levels/" + className + ".blvl", levelFile(classLevel));
    }
    for (assets::LevelObject object : kit.level.objects) {
        object.roomName = "Room1";
        level.objects.push_back(std::move(object));
    }
}

// A pushable block (kind 71) with two handles, and a small carriable parcel (kind 122); both
// on the combat kit's crate mesh.
void addPushAndCarry(GameRunFixture& fixture, assets::Level& level) {
    assets::Level block;
    block.params = {levelTextParam("meshname", ""), at({0, 0, 0}), levelVec3Param("initialorientation", {0, 0, 0}),
                    levelIntParam("ObjectType", 71), levelIntParam("MoveType", 2), levelFloatParam("SinkHeight", 1),
                    levelIntParam("ActiveHandles_Front", 1), levelIntParam("ActiveHandles_Back", 1),
                    levelIntParam("ActiveHandles_Right", 0), levelIntParam("ActiveHandles_Left", 0)};
    block.objects = {levelObject("Handle0", "props/pushhandle", {}), levelObject("Handle1", "props/pushhandle", {})};
    assets::Level handle;
    handle.params = {levelIntParam("ObjectType", 72)};
    assets::LevelBound use = levelBound("usebound", {0, 1, 0.5f}, {1, 2, 0.75f});
    use.flag = 1;
    handle.bounds = {use};
    assets::Level parcel;
    parcel.params = {levelTextParam("meshname", ""), at({0, 0, 0}), levelVec3Param("initialorientation", {0, 0, 0}),
                     levelReferenceParam("TriggerPickup", ""), levelReferenceParam("TriggerOnRespawn", ""),
                     levelIntParam("ATTR_SmallObject", 1), levelIntParam("FreeplayObject", 0),
                     levelFloatParam("ResetTime", 5)};
    parcel.extraParams = {levelIntParam("ObjectType", 122), levelIntParam("ObjectType", 7)};
    fixture.with("level", "levels/props/prop_pushblock.blvl", levelFile(block))
        .with("level", "levels/props/pushhandle.blvl", levelFile(handle))
        .with("level", "levels/props/prop_parcel.blvl", levelFile(parcel));
    level.objects.push_back(levelObject(kDemoPushable, "props/prop_pushblock",
                                        {levelTextParam("meshname", kCrateMesh), at(kDemoPushableAt)}, "Room1"));
    level.objects.push_back(levelObject(kDemoCarriable, "props/prop_parcel",
                                        {levelTextParam("meshname", kCrateMesh), at(kDemoCarriableAt)}, "Room1"));
}

void addStuds(assets::Level& level) {
    int n = 0;
    for (const std::array<float, 3>& where : kDemoStuds) {
        level.objects.push_back(levelObject("DemoStud" + std::to_string(++n), "props/stud_silver",
                                            {levelTextParam("meshname", "stud_silver"), at(where)}, "Room1"));
    }
}

// The in-engine cutscene cs01 (its own cast) and the script that plays it.
void addCutscene(GameRunFixture& fixture, assets::Level& level) {
    addCutsceneTo(fixture, cutsceneCs01());
    assets::LevelScript play;
    play.nameHash = assets::nameHash(kDemoCutsceneScript);
    play.calls = {scriptCall("dcamcutsceneplay", {"\"cs01\"", "1", "0", "0", "0"})};
    level.scripts.push_back(play);
}

// The particle object, started by the level's startup script.
void addParticles(GameRunFixture& fixture, assets::Level& level) {
    fixture.with("level", kParticleObjectClassEntry, levelFile(particleObjectClass()));
    level.objects.push_back(
        levelObject("FX01", kParticleObjectClass, {levelIntParam("ParticleDef", 0), at(kDemoParticlesAt)}, "Room1"));
    for (assets::LevelScript& script : level.scripts) {
        if (script.nameHash == assets::nameHash("startup")) script.calls.push_back(scriptCall("triggerobject", {"fx01", "1"}));
    }
}

// The levels table: the save glue's, with the hub as level 3 ("t") and the new game's level as
// level 2, where a new game starts, so that both have a bottom-screen map.
SaveTables demoTables() {
    SaveTables tables = sampleSaveTables();
    tables.levels[2].scene = "lvl_01_rizivadorezidov";
    tables.levels[3].scene = "t";
    return tables;
}

// The characters table: the player (character 9) has the fight move and the abilities the
// lever asks for, the fighters the fight move.
void setDemoAbilities(GameRunFixture& fixture) {
    SaveTables tables = demoTables();
    const std::uint64_t fight = std::uint64_t{1} << kFightAbility;
    tables.characters[9].abilities = fight | (std::uint64_t{1} << 1) | (std::uint64_t{1} << kKitLeverAbility);
    tables.characters[9].attackKind = 16;
    tables.characters[kFighterEnum].abilities = fight;
    tables.lockedAbilities = {};
    fixture.without("tables/tablescharacters.bxls").with("tables", "tables/tablescharacters.bxls", tables.charactersTable());
    fixture.without("tables/tableslevels.bxls").with("tables", "tables/tableslevels.bxls", tables.levelsTable());
}

// The entry of `name` whatever the case of its letters (the archive's names are not
// case-sensitive), or nothing.
const Bytes* entryNamed(const GameRunFixture& fixture, const std::string& name) {
    const std::string wanted = assets::lowerAscii(name);
    for (const auto& part : fixture.parts) {
        for (const auto& [entry, bytes] : part.second) {
            if (assets::lowerAscii(entry) == wanted) return &bytes;
        }
    }
    return nullptr;
}

bool isTextTable(const std::string& name) { return name.size() > 4 && name.compare(name.size() - 4, 4, ".loc") == 0; }

// Adds the entry unless the fixture holds the name; a text table is merged into the one the
// fixture holds instead, the texts already there kept.
void addUnlessHeld(GameRunFixture& fixture, const std::string& part, const std::string& name, const Bytes& bytes) {
    const Bytes* held = entryNamed(fixture, name);
    if (held == nullptr) {
        fixture.with(part, name, bytes);
        return;
    }
    if (!isTextTable(name)) return;
    std::map<std::uint32_t, std::string> texts = assets::parseLocalisation(*held);
    for (const auto& [key, text] : assets::parseLocalisation(bytes)) texts.emplace(key, text);
    std::vector<LocText> list;
    for (const auto& [key, text] : texts) list.push_back({key, text});
    const Bytes merged = locFile(list);
    for (auto& p : fixture.parts) {
        for (auto& [entry, entryBytes] : p.second) {
            if (assets::lowerAscii(entry) == assets::lowerAscii(name)) entryBytes = merged;
        }
    }
}

// The front end's pages, where the level run's entries do not already hold the name; their
// texts join the level's.
void addFrontEnd(GameRunFixture& fixture) {
    for (const auto& [name, bytes] : frontEndFixture().entries) addUnlessHeld(fixture, "front", name, bytes);
    const std::string subtitles = demoSubtitles();
    fixture.with("front", std::string("cutscenes/") + kDemoMovie + "_uk.srt", Bytes(subtitles.begin(), subtitles.end()));
}

// The archive path of a picture a layout names: lower-cased, "\\" turned into "/", ".png" into
// ".bpng" and ".tga" into ".btga", in the layout's own folder.
std::string layoutPicturePath(const std::string& layoutPath, const std::string& picture) {
    std::string name = assets::lowerAscii(picture);
    std::replace(name.begin(), name.end(), '\\', '/');
    const auto ends = [&name](const std::string& tail) {
        return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (ends(".png")) {
        name.replace(name.size() - 4, 4, ".bpng");
    } else if (ends(".tga")) {
        name.replace(name.size() - 4, 4, ".btga");
    }
    return layoutPath.substr(0, layoutPath.rfind('/') + 1) + name;
}

int pictureSide(float size) { return std::clamp((static_cast<int>(std::ceil(size)) + 7) / 8 * 8, 8, 512); }

// A picture of one colour for every image of the element tree whose picture the fixture
// lacks, as large as the image: a layout's picture that is missing ends the frame that draws it.
void addElementPictures(GameRunFixture& fixture, const std::string& layoutPath, const assets::UiElement& element,
                        Rgba colour) {
    if (element.type == 2 && !element.source.empty()) {
        addUnlessHeld(fixture, "screens", layoutPicturePath(layoutPath, element.source),
                      solidPictureFile(pictureSide(element.width), pictureSide(element.height), colour));
    }
    for (const assets::UiElement& child : element.children) addElementPictures(fixture, layoutPath, child, colour);
}

void addLayout(GameRunFixture& fixture, const std::string& path, const assets::UiLayout& layout, Rgba colour) {
    fixture.without(path).with("screens", path, layoutFile(layout));
    addElementPictures(fixture, path, layout.root, colour);
}

// The pause menu with its Options and Languages pages, the award viewer and the settings
// menu's entry: the pause-menu kit's layouts and pictures, its texts joined to the level's,
// and a portrait for each level the award viewer lists.
void addPauseScreens(GameRunFixture& fixture) {
    FrontEndFixture pause;
    addPauseMenuData(pause);
    for (const auto& [name, bytes] : pause.entries) {
        if (name != "tables/tableslevels.bxls") addUnlessHeld(fixture, "screens", name, bytes);
    }
    // The top screen's items as the menu addresses them ("genericItem_0/icon"): each one a
    // layout of its own holding its icon and its lock.
    const std::string top = "sprites/blend/pausetop/";
    const auto still = [](const std::string& name, float seconds) {
        return assets::UiStoryboard{name, {timedTrack("Root", 6, 1, 1, seconds)}};
    };
    assets::UiLayout topLayout;
    std::vector<assets::UiElement> items;
    for (int i = 0; i < 6; ++i) {
        items.push_back(uiReference("genericItem_" + std::to_string(i), 20 + 60.0f * static_cast<float>(i), 60, 48, 48, "item"));
    }
    items.push_back(uiReference("abilityItem_0", 20, 130, 48, 48, "item"));
    items.push_back(uiReference("portrait", 300, 130, 64, 64, "portrait"));
    topLayout.root = uiBox("Root", 0, 0, 400, 240, std::move(items));
    topLayout.storyboards = {still("TransitionOn", kFixtureTopOn), still("TransitionOff", kFixtureTopOff)};
    addLayout(fixture, top + "pausetop.bxaml", topLayout, {50, 50, 50, 255});
    assets::UiLayout item;
    item.root = uiBox("Root", 0, 0, 48, 48,
                      {uiImage("icon", 0, 0, 48, 48, "icon.png"), uiImage("icon_Locked", 0, 0, 48, 48, "locked.png")});
    addLayout(fixture, top + "item.bxaml", item, {50, 50, 50, 255});
    assets::UiLayout portrait;
    portrait.root = uiBox("Root", 0, 0, 64, 64,
                          {uiImage("border", 0, 0, 64, 64, "border.png"), uiImage("icon_Locked", 0, 0, 64, 64, "locked.png")});
    addLayout(fixture, top + "portrait.bxaml", portrait, {70, 70, 70, 255});
    const SaveTables tables = demoTables();
    for (std::size_t level = 2; level <= 8 && level < tables.levels.size(); ++level) {
        addUnlessHeld(fixture, "screens",
                      "sprites/ui_levelselect/portraits/" + assets::lowerAscii(tables.levels[level].scene) + ".bpng",
                      solidPictureFile(40, 40, {static_cast<std::uint8_t>(30 * level), 60, 90, 255}));
    }
}

// The map buttons panel over the bottom screen: the seven buttons down its right edge, the
// fast-travel list's areas in two rows across the middle over a darkened map, both brought in
// from below the screen only while the list is open ("fastTravelOn"), each button slid in from
// the right or away by the storyboards the panel plays. What is away lies off the screen, so
// the map is not blended over with invisible pictures on every frame.
assets::UiLayout demoMapButtonsLayout() {
    const char* const buttons[] = {"buttonScan", "buttonExit", "buttonChars", "buttonAudio", "buttonRedBricks",
                                   "buttonFreeplay", "buttonHint"};
    const char* const areas[] = {"area_0", "area_1", "area_2", "area_3", "area_4", "area_5", "area_exit"};
    assets::UiElement black = uiImage("blackBG", 0, 0, 320, 240, "images/black.png");
    black.opacity = 0.7f;
    std::vector<assets::UiElement> children{black};
    for (int i = 0; i < 7; ++i) {
        children.push_back(uiReference(buttons[i], 284, 4 + 33.0f * static_cast<float>(i), 32, 32, "button"));
    }
    for (int i = 0; i < 7; ++i) {
        children.push_back(uiReference(areas[i], 16 + 64.0f * static_cast<float>(i % 4),
                                       48 + 80.0f * static_cast<float>(i / 4), 64, 64, "button"));
    }
    children.push_back(uiBox("textWindow", 16, 200, 250, 32));
    assets::UiLayout panel;
    panel.root = uiBox("Root", 0, 0, 320, 240, std::move(children));
    constexpr float kSlide = 0.25f;
    constexpr float kAway = 400;
    const auto slide = [](const std::string& target, int property, float from, float to) {
        return timedTrack(target, property, from, to, kSlide);
    };
    assets::UiStoryboard on{"fastTravelOn", {slide("blackBG", 2, kAway, 0)}};
    assets::UiStoryboard off{"fastTravelOff", {slide("blackBG", 2, 0, kAway)}};
    for (const char* area : areas) {
        on.tracks.push_back(slide(area, 2, kAway, 0));
        off.tracks.push_back(slide(area, 2, 0, kAway));
    }
    panel.storyboards = {on, off};
    const std::pair<const char*, const char*> shown[] = {{"Scan", "buttonScan"},     {"Exit", "buttonExit"},
                                                         {"Chars", "buttonChars"},   {"Audio", "buttonAudio"},
                                                         {"RedBricks", "buttonRedBricks"}, {"Freeplay", "buttonFreeplay"},
                                                         {"Hint", "buttonHint"}};
    for (const auto& [name, element] : shown) {
        panel.storyboards.push_back({std::string(name) + "OnDelay", {slide(element, 1, 60, 0)}});
        panel.storyboards.push_back({std::string(name) + "Off", {slide(element, 1, 0, 60)}});
    }
    panel.storyboards.push_back({"charsOpen", {slide("buttonChars", 1, 0, -8)}});
    panel.storyboards.push_back({"charsClose", {slide("buttonChars", 1, -8, 0)}});
    return panel;
}

// One map button: a frame with the button's icon in it, dimmed while disabled.
assets::UiLayout demoMapButtonLayout() {
    assets::UiLayout button;
    button.root = uiBox("LayoutRoot", 0, 0, 32, 32,
                        {uiImage("frame", 0, 0, 32, 32, "images/buttonframe.png"), uiImage("icon", 4, 4, 24, 24, "icon.png")});
    const auto hold = [](const std::string& name, float opacity) {
        return assets::UiStoryboard{name, {timedTrack("icon", 6, opacity, opacity, 0.1f)}};
    };
    button.storyboards = {hold("default", 1), hold("disabled", 0.35f), hold("pressed", 0.7f), hold("toggleOn", 1),
                          hold("toggleOff", 0.5f)};
    return button;
}

// The bottom screen: the map buttons and their icons, the map markers and off-map arrows, the
// world's marker sprites (objective arrows, use markers) and the scanner overlay with its
// points-of-interest table.
void addBottomScreen(GameRunFixture& fixture) {
    const std::string mapButtons = "sprites/blend/mapbuttons/";
    addLayout(fixture, mapButtons + "mapbuttons.bxaml", demoMapButtonsLayout(), {0, 0, 0, 255});
    addLayout(fixture, mapButtons + "button.bxaml", demoMapButtonLayout(), {30, 40, 70, 255});
    std::vector<std::string> icons = {"buttonicon_scan", "buttonicon_exit", "buttonicon_chars", "buttonicon_audio",
                                      "buttonicon_redbricks", "buttonicon_freeplay", "buttonicon_hint",
                                      "icon_rizivadorezidov", "icon_zirizuzodovudez", "icon_auburn",
                                      "icon_zevevuzuzod", "icon_roruvirizaro", "icon_duradiridudUvur",
                                      "icon_areaexit", "icon_locked", "icon_downtown"};
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const auto shade = static_cast<std::uint8_t>(60 + 12 * i);
        addUnlessHeld(fixture, "screens", mapButtons + "images/" + assets::lowerAscii(icons[i]) + ".bpng",
                      solidPictureFile(24, 24, {shade, static_cast<std::uint8_t>(220 - shade), 200, 255}));
    }
    const std::string maps = "sprites/ui_bottomscreen/maps/";
    const std::pair<const char*, Rgba> markers[] = {
        {"waypoint", {250, 200, 30, 255}},           {"subobjectiveenemy", {230, 40, 40, 255}},
        {"subobjectivepoint", {40, 120, 250, 255}},  {"subobjectivepointgreen", {40, 220, 80, 255}},
        {"waypointoffscreen", {250, 200, 30, 255}},  {"waypointoffscreenred", {230, 40, 40, 255}},
        {"waypointoffscreenblue", {40, 120, 250, 255}}, {"waypointoffscreengreen", {40, 220, 80, 255}},
        {"waypointoffscreenwhite", {240, 240, 240, 255}}};
    for (const auto& [name, colour] : markers) {
        addUnlessHeld(fixture, "screens", maps + name + ".btga", solidPictureFile(16, 16, colour));
    }
    for (const char* arrow : {"subobjectivearrowgoto", "subobjectivearrowenemy", "subobjectivearrowcarry"}) {
        addUnlessHeld(fixture, "screens", std::string("sprites/game/") + arrow + ".btga",
                      solidPictureFile(16, 16, {250, 200, 30, 255}));
    }
    for (const char* marker : {"usegeneric", "usepolice", "userobber", "useminer", "useastronaut", "usefarmer",
                               "usechicken", "usepig", "usefireman", "useconstruction", "uselocked"}) {
        addUnlessHeld(fixture, "screens", std::string("sprites/game/usemarkers/") + marker + ".btga",
                      solidPictureFile(16, 16, {240, 240, 240, 255}));
    }
    for (const auto& [path, layout] : scannerLayouts()) addLayout(fixture, path, layout, {60, 200, 120, 255});
    const std::string scanner = "sprites/blend/drc_scanner/images/";
    addUnlessHeld(fixture, "screens", scanner + "info_box_green.bpng", solidPictureFile(32, 16, {50, 200, 100, 255}));
    addUnlessHeld(fixture, "screens", scanner + "info_i_green.bpng", solidPictureFile(16, 16, {200, 100, 50, 255}));
    addUnlessHeld(fixture, "tables", "tables/tablespoi.bxls",
                  poiTable({"sprites/blend/drc_scanner/images/icons/ui_scanner_redbrick.png"}));
    // The button pictures the dialogue boxes put in their texts, and the head icon.
    for (const char* button : {"dsbuttona_16", "dsbuttonb_16", "dsbuttonx_16", "dsbuttony_16", "dsbuttonl", "dsbuttonr",
                               "button_analog", "dsbuttonx"}) {
        addUnlessHeld(fixture, "screens", std::string("sprites/buttons/") + button + ".btga",
                      solidPictureFile(16, 16, {220, 220, 220, 255}));
    }
}

// The map picture: 512 texels for the 1024 map units a map spans, two world units a texel,
// the hub's world point (x, z) at map unit (x, z). The ground's squares in the map's two
// greens, the crossroads' roads, a dark dot for every placed object, the sea around.
constexpr int kMapSide = 512;

Bytes demoMapPicture(const assets::Level& level) {
    constexpr int kSide = kMapSide;
    Picture picture{kSide, kSide, std::vector<Rgba>(kSide * kSide, kDemoMapSea)};
    const auto texelX = [](float x) { return static_cast<int>(std::floor(x / 2 + kMapSide / 2)); };
    const auto texelY = [](float z) { return static_cast<int>(std::floor(kMapSide / 2 - z / 2)); };
    const auto fill = [&picture](int x0, int y0, int x1, int y1, Rgba colour) {
        for (int y = std::max(y0, 0); y < std::min(y1, kMapSide); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x1, kMapSide); ++x) {
                picture.pixels[static_cast<std::size_t>(y * kMapSide + x)] = colour;
            }
        }
    };
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const float wx = 2.0f * (static_cast<float>(x) + 0.5f - kSide / 2);
            const float wz = 2.0f * (kSide / 2 - static_cast<float>(y) - 0.5f);
            const float cx = (wx + 50.3f) / 10.0f;
            const float cz = (wz + 50.1f) / 10.0f;
            if (cx < 0 || cz < 0 || cx >= 10 || cz >= 10) continue;
            picture.pixels[static_cast<std::size_t>(y * kSide + x)] =
                (static_cast<int>(cx) + static_cast<int>(cz)) % 2 == 0 ? kDemoMapGrass[0] : kDemoMapGrass[1];
        }
    }
    const Rgba road{120, 120, 130, 255};
    const float cx = kTrafficKitCentre[0];
    const float cz = kTrafficKitCentre[2];
    fill(texelX(cx - 20), texelY(cz + 2), texelX(cx + 20), texelY(cz - 2), road);
    fill(texelX(cx - 2), texelY(cz + 20), texelX(cx + 2), texelY(cz - 20), road);
    const std::uint32_t position = levelVec3Param("initialposition", {}).nameHash;
    for (const assets::LevelObject& object : level.objects) {
        for (const assets::LevelParam& param : object.params) {
            if (param.nameHash != position) continue;
            const std::optional<std::array<float, 3>> p = assets::vectorValue(&param);
            if (!p) continue;
            const int x = texelX((*p)[0]);
            const int y = texelY((*p)[2]);
            fill(x - 1, y - 1, x + 1, y + 1, {40, 40, 40, 255});
        }
    }
    return pictureFile(picture);
}

// The map file: map unit = world unit - shift, in x and z.
Bytes demoMapFile(std::array<float, 3> shift) {
    std::array<float, 16> m{};
    m[0] = 1.0f / 512;
    m[9] = 1.0f / 512;
    m[12] = -shift[0] / 512;
    m[13] = -shift[2] / 512;
    m[15] = 1.0f;
    return mapFile(m, {}, 1024, 1024);
}

// The particle object's texture: a soft round spark.
Bytes sparkTexture() {
    constexpr int kSide = 16;
    Picture picture{kSide, kSide, {}};
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - kSide / 2) / (kSide / 2);
            const float dy = (static_cast<float>(y) + 0.5f - kSide / 2) / (kSide / 2);
            const float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            picture.pixels.push_back({255, 230, 140, static_cast<std::uint8_t>(255 * a)});
        }
    }
    return pictureFile(picture);
}

// The particle object's effect (definition 0): an endless fountain of sparks rising from the
// emitter, warm at birth, fading out before they die.
Bytes demoParticleDefs() {
    ParticleRecordValues fountain;
    fountain.textureHash = assets::pjwHash("spark");
    fountain.rec0 = {0, 1, 0};  // direction: up
    fountain.rec12 = 0.5f;      // width
    fountain.rec16 = 0.5f;      // height
    fountain.rec20 = 3.0f;      // speed
    fountain.rec24 = 25.0f;     // cone, in degrees
    fountain.rec40 = 20.0f;     // particles a second
    fountain.rec56 = 100.0f;    // duration: endless
    fountain.rec124 = 0.8f;     // shortest life
    fountain.rec128 = 1.4f;     // longest life
    fountain.rec373 = 40;       // particle slots
    fountain.rec376 = 1;        // atlas columns
    fountain.rec377 = 1;        // atlas rows
    fountain.setKeys(2, {{0.0f, {255, 230, 140, 255}}, {1.0f, {255, 120, 40, 255}}});
    fountain.setKeys(3, {{0.0f, {255, 0, 0, 0}}, {0.6f, {255, 0, 0, 0}}, {1.0f, {0, 0, 0, 0}}});
    ParticleDefsValues values;
    values.emitterLimit = 8;
    values.particleLimit = 200;
    values.textures = {"spark"};
    values.definitions = {fountain};
    return particleDefsFile(values);
}

// A part of one quad with the given corners (wound counter-clockwise seen from outside).
assets::ModelPart facePart(const std::string& texture, const std::array<std::array<float, 3>, 4>& corners) {
    assets::ModelPart part = quadPart(plainTextureMaterial(), {texture});
    const std::array<float, 3> u{corners[1][0] - corners[0][0], corners[1][1] - corners[0][1], corners[1][2] - corners[0][2]};
    const std::array<float, 3> v{corners[3][0] - corners[0][0], corners[3][1] - corners[0][1], corners[3][2] - corners[0][2]};
    std::array<float, 3> n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (float& c : n) c /= length;
    std::array<float, 3> low = corners[0];
    std::array<float, 3> high = corners[0];
    for (std::size_t k = 0; k < 4; ++k) {
        part.vertices[k].position = corners[k];
        part.vertices[k].normal = n;
        for (std::size_t a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], corners[k][a]);
            high[a] = std::max(high[a], corners[k][a]);
        }
    }
    for (std::size_t a = 0; a < 3; ++a) {
        part.centre[a] = (low[a] + high[a]) / 2;
        part.extent[a] = (high[a] - low[a]) / 2;
    }
    return part;
}

// The five faces of a box from `low` to `high` that can be seen (all but the bottom), the top
// and the ends in `cap`, the sides in `side`.
std::vector<assets::ModelPart> boxParts(std::array<float, 3> low, std::array<float, 3> high, const std::string& side,
                                        const std::string& cap) {
    const float x0 = low[0], y0 = low[1], z0 = low[2], x1 = high[0], y1 = high[1], z1 = high[2];
    return {facePart(cap, {{{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}}),
            facePart(cap, {{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}}),
            facePart(cap, {{{x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}}}),
            facePart(side, {{{x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}}}),
            facePart(side, {{{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}})};
}

// The car kit's car drawn as a body box with a cabin on top; its collision stays the kit's.
void addCarLook(GameRunFixture& fixture) {
    std::vector<assets::ModelPart> parts = boxParts({-1, 0.2f, -2}, {1, 0.9f, 2}, "red.btga", "roof.btga");
    for (assets::ModelPart& part : boxParts({-0.8f, 0.9f, -1}, {0.8f, 1.5f, 0.8f}, "glass.btga", "roof.btga")) {
        parts.push_back(std::move(part));
    }
    assets::Model model = meshModel({parts});
    std::vector<FixtureTriangle> box;
    for (const auto& face : {quad({-1, 1, -2}, {-1, 1, 2}, {1, 1, 2}, {1, 1, -2}),
                             quad({-1, 0, -2}, {1, 0, -2}, {1, 0, 2}, {-1, 0, 2})}) {
        box.insert(box.end(), face.begin(), face.end());
    }
    model.collisionItems = {collisionItem(box)};
    fixture.with("models", "models/car01/car01.bfnmdl", modelFile(model))
        .with("models", "models/car01/textures/roof.btga", solidTexture(kDemoCarRoof))
        .with("models", "models/car01/textures/glass.btga", solidTexture(kDemoCarGlass));
}

// The walls along the ground's four edges, from a little below the floor at height y to far
// above any jump, facing in: the ground ends in the open, and without them the player walks
// off it and falls for ever. The floor mesh's border already keeps the cars in.
std::vector<FixtureTriangle> edgeWalls(float x0, float z0, float x1, float z1, float y) {
    constexpr float kBelow = 1;
    constexpr float kAbove = 20;
    std::vector<FixtureTriangle> walls;
    for (const auto& side : {wall(x0, z0, x0, z1, y - kBelow, y + kAbove), wall(x0, z1, x1, z1, y - kBelow, y + kAbove),
                             wall(x1, z1, x1, z0, y - kBelow, y + kAbove), wall(x1, z0, x0, z0, y - kBelow, y + kAbove)}) {
        walls.insert(walls.end(), side.begin(), side.end());
    }
    return walls;
}

// The hub's ground: the car kit's floor mesh (squares of 10, set off the whole numbers) under
// a drawn checkerboard of the same squares in two greens, both moved by `shift`, with walls
// round its edges that are collision only (nothing draws them).
Bytes groundModel(std::array<float, 3> shift) {
    constexpr float kX0 = kDemoFloorFrom[0];
    constexpr float kZ0 = kDemoFloorFrom[1];
    constexpr float kCell = kDemoFloorSize / 10;
    constexpr float kSize = kDemoFloorSize;
    std::vector<assets::ModelPart> tiles;
    for (int row = 0; row < 10; ++row) {
        for (int column = 0; column < 10; ++column) {
            const float x = kX0 + kCell * static_cast<float>(column);
            const float z = kZ0 + kCell * static_cast<float>(row);
            // A quad facing +z turned to face up: (x, y, z) becomes (x, z, -y).
            assets::ModelPart tile = quadPart(plainTextureMaterial(), {(row + column) % 2 == 0 ? "grass_a.btga" : "grass_b.btga"},
                                              {x, -(z + kCell), x + kCell, -z});
            for (assets::Vertex& v : tile.vertices) {
                v.position = {v.position[0] + shift[0], v.position[2] + shift[1], -v.position[1] + shift[2]};
                v.normal = {0, 1, 0};
            }
            tile.centre = {tile.centre[0] + shift[0], shift[1], -tile.centre[1] + shift[2]};
            tile.extent = {kCell / 2, 0, kCell / 2};
            tiles.push_back(tile);
        }
    }
    assets::Model model = meshModel({tiles});
    // The floor stays the first item: the cars drive on the first floor mesh the level has.
    const float y = kDemoFloorY + shift[1];
    model.collisionItems = {flatFloorMesh(kX0 + shift[0], kZ0 + shift[2], kCell, 10, 10, y),
                            collisionItem(edgeWalls(kX0 + shift[0], kZ0 + shift[2], kX0 + kSize + shift[0],
                                                    kZ0 + kSize + shift[2], y))};
    return modelFile(model);
}

void addGround(GameRunFixture& fixture, const std::string& model, std::array<float, 3> shift) {
    const std::string folder = model.substr(0, model.rfind('/'));
    fixture.with("models", model, groundModel(shift))
        .with("models", folder + "/textures/grass_a.btga", solidTexture({70, 130, 60, 255}))
        .with("models", folder + "/textures/grass_b.btga", solidTexture({95, 160, 80, 255}));
}

// The hub moved by `shift`: every placed object, path point and level bound.
assets::Level shiftedLevel(assets::Level level, std::array<float, 3> shift) {
    const std::uint32_t position = levelVec3Param("initialposition", {}).nameHash;
    for (assets::LevelObject& object : level.objects) {
        bool placed = false;
        for (assets::LevelParam& param : object.params) {
            if (param.nameHash != position) continue;
            const std::optional<std::array<float, 3>> p = assets::vectorValue(&param);
            if (!p) continue;
            param = levelVec3Param("initialposition", {(*p)[0] + shift[0], (*p)[1] + shift[1], (*p)[2] + shift[2]});
            placed = true;
        }
        if (!placed) object.params.push_back(at(shift));
    }
    for (assets::LevelPath& path : level.paths) {
        for (std::array<float, 3>& p : path.points) {
            for (int k = 0; k < 3; ++k) p[static_cast<std::size_t>(k)] += shift[static_cast<std::size_t>(k)];
        }
    }
    for (assets::LevelBound& bound : level.bounds) {
        for (int k = 0; k < 3; ++k) bound.centre[static_cast<std::size_t>(k)] += shift[static_cast<std::size_t>(k)];
    }
    return level;
}

constexpr float kPedestrianPathFrom = -10;
constexpr float kPedestrianPathTo = 40;

// The pedestrians' spawn points, on their path.
std::vector<assets::PregenSpawnPoint> pedestrianSpawns() {
    std::vector<assets::PregenSpawnPoint> points;
    for (const float z : {16.0f, 20.0f, 24.0f}) {
        assets::PregenSpawnPoint point;
        point.x = kDemoPedestrianX;
        point.z = z;
        point.pathId = assets::nameHash("PedestrianPath001");
        point.pathPosition = (z - kPedestrianPathFrom) / (kPedestrianPathTo - kPedestrianPathFrom);
        points.push_back(point);
    }
    return points;
}

// Two pedestrians on a path along x = kDemoPedestrianX beside the start, spawned from the
// path's spawn file, with the pedestrian kit's class, walk and dodge clips and body (its mesh
// bounds set, so that the slots have a size to fade by).
void addPedestrians(GameRunFixture& fixture, assets::Level& level) {
    const GameRunFixture kit = pedestrianKit();
    for (const std::string& name : {std::string("levels/") + kPedestrianKitClass + ".blvl",
                                    std::string("models/char_pelmin/") + kPedestrianKitClipClass + "/walk_pelmin.bfnanm",
                                    std::string("models/char_pelmin/class_generic/dodge_right01_pelmin.bfnanm"),
                                    std::string("models/char_pelmin/char_pelmin.bfnmdl")}) {
        if (const Bytes* bytes = entryOf(kit, name)) fixture.with("characters", name, *bytes);
    }
    level.params.push_back(levelIntParam("Pedestrians_Max", 2));
    level.objects.push_back(levelObject("PedSystem", "props/pedestriansystem", {}, "Room1"));
    for (int n = 1; n <= 2; ++n) {
        level.objects.push_back(levelCharacterObject("Pedestrian0" + std::to_string(n),
                                                     {kDemoPedestrianX, 0, 44 + 2.0f * static_cast<float>(n)},
                                                     kPedestrianKitClass));
    }
    constexpr float kFrom = kPedestrianPathFrom;
    constexpr float kTo = kPedestrianPathTo;
    level.paths.push_back(levelPath("PedestrianPath001", {{kDemoPedestrianX, 0, kFrom},
                                                          {kDemoPedestrianX, 0, (kFrom + kTo) / 2},
                                                          {kDemoPedestrianX, 0, kTo}}));
    fixture.with("level", assets::pregenSpawnPath(assets::PregenSpawnKind::Pedestrians, kGameRunLevel),
                 writePregenLeafFile(pedestrianSpawns(), 256, -128, -128));
}

// The traffic kit's crossroads and cars in one room over the whole hub, its startup script
// kept as the game-run level's.
TrafficLevelOptions demoTrafficOptions() {
    TrafficLevelOptions options;
    options.rooms = 1;
    return options;
}

// Builds the hub's record, writing what its objects need into `fixture`.
assets::Level populateHub(GameRunFixture& fixture) {
    assets::Level level = trafficLevel(demoTrafficOptions());
    // The car drives off along +z: nothing stands in its way. The car kit's plain character
    // stands ahead of the start, turned to the camera.
    level.objects.erase(std::remove_if(level.objects.begin(), level.objects.end(),
                                       [](const assets::LevelObject& o) { return o.name == "Crate01"; }),
                        level.objects.end());
    for (assets::LevelObject& object : level.objects) {
        // The car faces the crossroads (-z), the way the tour drives it.
        if (object.name == "Car01") object.params.push_back(levelVec3Param("initialorientation", {0, 180, 0}));
        if (object.name != "Goon1") continue;
        object.params = {at(kDemoGoonAt)};
        object.params.push_back(levelVec3Param("initialorientation", {0, 180, 0}));
    }
    addFighter(fixture, level, kDemoEnemy, kDemoEnemyAt, 4);
    level.objects.push_back(doorObject(kDemoDoor, kOneLeafDoor, kDemoDoorAt, {levelIntParam("AutoOpen", 1)}));
    addLever(fixture, level, kDemoLever, kDemoLeverAt, kKitLeverAbility);
    addSuperBrick(fixture, level, kDemoSuperBrick, kDemoSuperBrickAt, 1);
    addSuperBuildit(fixture, level, kDemoBuilditAt);
    addScannerZone(fixture, level, kDemoScannerZoneAt);
    addWobblyProp(fixture, level, "Barrel01", {8, 0, -6}, 3);
    addPushAndCarry(fixture, level);
    addTraversal(fixture, level);
    addStuds(level);
    addCutscene(fixture, level);
    addParticles(fixture, level);
    addPedestrians(fixture, level);
    return level;
}

}  // namespace

std::array<float, 3> demoNewGameShift() {
    return {kDemoNewGameStart[0] - kCarKitPlayer[0], kDemoNewGameStart[1] - kCarKitPlayer[1],
            kDemoNewGameStart[2] - kCarKitPlayer[2]};
}

assets::Level demoLevel() {
    GameRunFixture scratch = trafficLevelKit(demoTrafficOptions());
    return populateHub(scratch);
}

GameRunFixture demoFixture() {
    GameRunFixture fixture = trafficLevelKit(demoTrafficOptions());
    std::map<int, std::string> names = animationNames(fixture);
    addCombatKit(fixture);
    mergeAnimationNames(fixture, names);
    addDoorKit(fixture);
    addCharBits(fixture);

    assets::Level level = populateHub(fixture);
    mergeAnimationNames(fixture, names);
    addMoverClips(fixture, names);
    addLeverPull(fixture, names);
    fixture.with("tables", kAnimationTable, characterAnimationTable(names, {}));
    setDemoAbilities(fixture);
    fixture.with("level", kGameRunLevel, levelFile(level));

    // The new game's first level: the hub moved to the new game's start, with its floor.
    const std::array<float, 3> shift = demoNewGameShift();
    fixture.with("level", kDemoNewGameLevel, levelFile(shiftedLevel(level, shift)));
    if (const Bytes* nav = entryOf(fixture, kGameRunNavFile)) fixture.with("nav", kNewGameNav, *nav);
    // Its traffic and pedestrians: the hub names it as a world level too, and its spawn points
    // are moved with it.
    assets::Level hub = trafficKitHub();
    hub.objects.push_back(levelObject("WorldLevel_New", "levels/lvl_01_rizivadorezidov/lvl_01_rizivadorezidov_main"));
    fixture.with("hub", "levels/levels/lvl_the_city.blvl", levelFile(hub));
    const auto moved = [&shift](std::vector<assets::PregenSpawnPoint> points) {
        for (assets::PregenSpawnPoint& point : points) {
            point.x += shift[0];
            point.y += shift[1];
            point.z += shift[2];
        }
        return writePregenLeafFile(points, 256, shift[0] - 128, shift[2] - 128);
    };
    fixture.with("level", assets::pregenSpawnPath(assets::PregenSpawnKind::Traffic, kDemoNewGameLevel),
                 moved(trafficKitSpawns()));
    fixture.with("level", assets::pregenSpawnPath(assets::PregenSpawnKind::Pedestrians, kDemoNewGameLevel),
                 moved(pedestrianSpawns()));
    addGround(fixture, kNewGameModel, shift);
    addGround(fixture, "models/t/t.bfnmdl", {0, 0, 0});
    addCarLook(fixture);

    // Both levels' bottom-screen maps, and what else the screens reachable from the hub read.
    const std::string maps = "sprites/ui_bottomscreen/maps/";
    const Bytes picture = demoMapPicture(level);
    fixture.with("hud", maps + "t.txt", demoMapFile({0, 0, 0})).with("hud", maps + "t.btga", picture);
    fixture.with("hud", maps + "lvl_01_rizivadorezidov.txt", demoMapFile(shift))
        .with("hud", maps + "lvl_01_rizivadorezidov.btga", picture);
    fixture.without(kParticleDefsEntry).with("particles", kParticleDefsEntry, demoParticleDefs());
    fixture.with("particles", "particles/spark.btga", sparkTexture());
    addBottomScreen(fixture);
    addPauseScreens(fixture);
    addFrontEnd(fixture);
    return fixture;
}

std::string demoControls() {
    return controlsText({{"Up", "key", "W", "hold", ""}, {"Down", "key", "S", "hold", ""},
                         {"Left", "key", "A", "hold", ""}, {"Right", "key", "D", "hold", ""}});
}

std::string demoSubtitles() {
    return "1\n00:00:00,000 --> 00:00:01,500\nA NEW CASE\n\n2\n00:00:01,500 --> 00:00:03,000\nTO THE CITY\n";
}

std::string demoScript() {
    std::ostringstream s;
    const auto place = [&s](std::array<float, 3> p, float facing) {
        s << "at " << p[0] << ' ' << p[1] << ' ' << p[2] << ' ' << facing << ';';
    };
    // The cutscene holds the player first; then walk over the studs and jump.
    s << "0 0 130;0 156 70;0 156 10 B;0 0 20;";
    // Into the door, which opens for the player.
    place({kDemoDoorAt[0], 0, kDemoDoorAt[2] - 4}, 0);
    s << "0 156 40;0 0 10;";
    // The lever, from in front of it.
    place({kDemoLeverAt[0] + 0.5f, 0, kDemoLeverAt[2] + 0.5f}, 180);
    s << "0 0 5;0 0 1 A;0 0 45;";
    // The fight move on the enemy, then the arrest.
    place({kDemoEnemyAt[0], 0, kDemoEnemyAt[2] - 1.5f}, 0);
    s << "0 0 5;0 0 1 Y;0 0 60;0 0 1 A;0 0 60;";
    // The zipline from its top anchor.
    place({kDemoZipTopAt[0], 0, kDemoZipTopAt[2] + 0.5f}, 0);
    s << "0 0 5;0 0 1 A;0 0 200;";
    // Back beside the car: board it and drive off along the road.
    place(kCarKitPlayer, 0);
    s << "0 0 5;0 0 1 X;0 0 10;0 0 70 A";
    return s.str();
}

}  // namespace vorel::testsupport
