// Writes a seed corpus for each fuzz target from the fixture writers: valid files of every
// format, so the fuzzers start from inputs the readers accept.
#include "tests/support/anim_writer.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/config_writer.hpp"
#include "tests/support/controls_writer.hpp"
#include "tests/support/cutscene_writer.hpp"
#include "tests/support/demo_kit.hpp"
#include "assets/path_name_hash.hpp"
#include "tests/support/layout_writer.hpp"
#include "tests/support/level_session_entries.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/material_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/nav_writer.hpp"
#include "tests/support/nav_world_builder.hpp"
#include "tests/support/particle_writer.hpp"
#include "tests/support/pooled_writer.hpp"
#include "tests/support/pregen_writer.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/sound_writer.hpp"
#include "tests/support/table_writer.hpp"
#include "tests/support/overlay_fixture.hpp"
#include "tests/support/text_writer.hpp"
#include "tests/support/texture_writer.hpp"
#include "tests/support/traffic_junction_level.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace {

using namespace vorel::testsupport;
namespace fs = std::filesystem;

// Writes one input as root/target/name. Existing folders are reused and an existing file is
// replaced, so two seeds of one target need different names or the later one wins. Binary mode
// keeps line-end bytes as they are on every platform.
void seed(const fs::path& root, const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path folder = root / target;
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A stream that failed to open stays failed, so this one check covers both the opening and the
    // write.
    if (!out) throw std::runtime_error("cannot write seed " + (folder / name).string());
}

// Bytes from 0 to 14 that repeat every 13 positions, with an offset of 0, 1 or 2 that changes
// every 50 bytes. Index 1 gives 7, index 2 gives 14 % 13 = 1, and index 50 gives 12 + 1 = 13. The
// repeats give a compressor matches to find, and the changing offset interrupts them.
Bytes sample(std::size_t size) {
    Bytes data;
    for (std::size_t i = 0; i < size; ++i) data.push_back(static_cast<std::uint8_t>((i * 7) % 13 + (i / 50) % 3));
    return data;
}

void archiveSeeds(const fs::path& root) {
    const Bytes data = sample(2000);
    Bytes refpack;
    // The refpack input starts with the unpacked size, here 2000, as a 32-bit number; the
    // compressed stream follows directly.
    putU32(refpack, static_cast<std::uint32_t>(data.size()));
    putBytes(refpack, encodeRefPack(data));
    seed(root, "fuzz_refpack", "mixed", refpack);

    using vorel::assets::Pool;
    // The last block is empty on purpose, so the seed also covers a pool entry without data.
    seed(root, "fuzz_pooled", "three-pools",
         PooledWriter().block(Pool::Static, textBytes("name")).block(Pool::Main, {1, 2, 3}).block(Pool::Extra, {}).finish());

    ArchiveWriter writer;
    // The same bytes are stored three ways, so the entries differ only in how they have to be
    // unpacked.
    writer.add("a.bin", data, Storage::Stored);
    writer.add("b.bin", data, Storage::RefPackChunks);
    writer.add("c.bin", data, Storage::PlainChunks);
    seed(root, "fuzz_archive", "three-codecs", writer.archive());
}

void textureSeeds(const fs::path& root) {
    using vorel::assets::PicaFormat;
    // The format's number goes into the file name, which keeps the six seeds apart. The pixel data
    // is a constant filler, but its length comes from levelBytes, because the formats need
    // different numbers of bytes for the same 16 by 16 picture.
    for (const PicaFormat format : {PicaFormat::Rgba8, PicaFormat::Rgb565, PicaFormat::La4, PicaFormat::L4,
                                    PicaFormat::Etc1, PicaFormat::Etc1A4}) {
        TextureHeader header;
        header.width = 16;
        header.height = 16;
        header.format = format;
        header.mips = 2;
        const Bytes level(levelBytes(format, 16, 16), 0x5A);
        seed(root, "fuzz_texture", "format" + std::to_string(static_cast<int>(format)),
             textureFile(header, textureData(header, {level})));
    }
    // A cube texture has six faces, one buffer each. Width and height stay at the header's
    // defaults while the faces are sized for 8 by 8, so a change of those defaults has to be
    // repeated here.
    TextureHeader cube;
    cube.cube = true;
    seed(root, "fuzz_texture", "cube",
         textureFile(cube, textureData(cube, std::vector<Bytes>(6, Bytes(levelBytes(cube.format, 8, 8), 1)))));
}

void soundSeeds(const fs::path& root) {
    using vorel::assets::SoundEncoding;
    CwavPart pcm;
    // The frame count has to match the data: eight samples for eight frames. They include both
    // 16-bit limits, 32767 and -32768.
    pcm.frames = 8;
    pcm.loops = true;
    pcm.channels = {{pcm16Bytes({0, 100, -100, 32767, -32768, 5, 6, 7})}};
    CwavPart ima;
    ima.encoding = SoundEncoding::ImaAdpcm;
    ima.frames = 16;
    CwavChannel imaChannel;
    imaChannel.data = imaBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0});
    // Both channels share one block of data, which gives the file a stereo part beside the mono
    // ones.
    ima.channels = {imaChannel, imaChannel};
    CwavPart dsp;
    dsp.encoding = SoundEncoding::DspAdpcm;
    // Eight predictor pairs in fixed point, where 2048 stands for 1. The pair (2048, 0) predicts
    // the previous sample again; (4096, -2048) continues the line through the last two, so 500 and
    // 1000 predict 2 * 1000 - 500 = 1500. The remaining pairs are 0.
    std::array<std::int16_t, 16> coefficients{};
    coefficients[0] = 2048;
    coefficients[2] = 4096;
    coefficients[3] = -2048;
    const DspEncoding encoded = encodeDsp({0, 500, 1000, 1500, 1000, 500, 0, -500, -1000, -1500, -1000, -500, 0, 1, 2, 3},
                                          coefficients);
    dsp.frames = 16;
    CwavChannel dspChannel;
    dspChannel.data = encoded.data;
    // A decoder needs the same coefficients the samples were encoded with, so they travel in the
    // channel beside the data.
    dspChannel.coefficients = coefficients;
    dsp.channels = {dspChannel};
    seed(root, "fuzz_sound", "three-parts", bwavFile({cwavPart(pcm), cwavPart(ima), cwavPart(dsp)}));
    CwavPart pcm8;
    pcm8.encoding = SoundEncoding::Pcm8;
    pcm8.frames = 4;
    pcm8.channels = {{Bytes{0, 0x7F, 0x80, 0xFF}}};
    seed(root, "fuzz_sound", "pcm8", bwavFile({cwavPart(pcm8)}));
}

void tableSeeds(const fs::path& root) {
    TableSheetSpec sheet;
    // The first eleven columns take the type numbers 0 to 10, each once, so a single sheet leads a
    // reader through all of them.
    sheet.types = {1, 5, 4, 3, 2, 8, 9, 10, 6, 7, 0, 1, 1, 1, 1, 1, 1};
    sheet.stored = {5, 7};
    // The second row leans to the limits: a negative number, a negative fraction, and 255 and
    // 65535, the largest 8-bit and 16-bit values.
    sheet.rows = {{1, "one", TableCell::real(0.5f), 3, 4, 5, 6, 7, "six", 8},
                  {-1, "two", TableCell::real(-2.0f), 255, 65535, 1, 2, 3, "", 9}};
    // Four copies, of which the last is turned into a different shape: 35 columns of one type,
    // with a single row. The row has to be widened together with the type list, since a cell
    // belongs to the column at its position.
    std::vector<TableSheetSpec> sheets(4, sheet);
    sheets[3].types = std::vector<std::uint8_t>(35, 2);
    sheets[3].stored = {};
    sheets[3].rows = {std::vector<TableCell>(35, 7)};
    seed(root, "fuzz_table", "four-sheets", writeTable(sheets));
}

void textSeeds(const fs::path& root) {
    // The first byte of a fuzz_text input differs by kind: 0 for a localisation file, 1 for a font
    // with a character list and a text, 2 for decoding a text with a list.
    Bytes loc{0};
    // The literal is split after \x01 because a hex escape takes every hex digit that follows;
    // unsplit, the 20 would become part of the escape. The last string holds bytes above 0x7F that
    // are not valid UTF-8, under the largest 32-bit id.
    putBytes(loc, locFile({{1, "Hello"}, {2, "A \x01" "20 B"}, {0xFFFFFFFF, "\xE4\xF6"}}));
    seed(root, "fuzz_text", "localisation", loc);
    const Bytes font = fontFile(32, 12, {{4, 8, 0, 0}, {5, 8, 4, 0}, {6, 8, 9, 0}});
    const Bytes list = extendedList({"\xE2\x98\x85", "\xC3\xA9"}, true, "\r\n");
    Bytes layout{1};
    // Font and list each follow a 16-bit length, so each must stay below 65536 bytes. The text
    // needs no length, because it takes the rest of the input.
    putU16(layout, static_cast<std::uint32_t>(font.size()));
    putBytes(layout, font);
    putU16(layout, static_cast<std::uint32_t>(list.size()));
    putBytes(layout, list);
    putText(layout, " !\"\xE2\x98\x85", false);
    seed(root, "fuzz_text", "font", layout);
    Bytes decode{2};
    putU16(decode, static_cast<std::uint32_t>(list.size()));
    putBytes(decode, list);
    putText(decode, "a\x01" "21b\xE9", false);
    seed(root, "fuzz_text", "decode", decode);
    // The second cue has the single byte 0xE9, an accented letter in Latin-1 but not valid UTF-8,
    // and the lines end in CR LF. This target takes the bare file, without a leading kind byte.
    seed(root, "fuzz_subtitles", "two-cues",
         srtFile({{1, 0, 1500, {"First line", "second"}}, {2, 2000, 3000, {"\xE9t\xE9"}}}, "\r\n", true));
}

void configSeeds(const fs::path& root) {
    ConfigTextBlock bound{"Bound",
                          {{"Name", "Start"}, {"Type", "2"}, {"Distance", "5.5"}, {"Location", "1,2,3"},
                           {"Lookat", "0,0,1"}, {"Offset", "0,1,0"}, {"Filters", "0.5,0.25"}, {"FOV", "60"},
                           {"RotationY", "0"}, {"RotationX", "10"}, {"BlendTime", "0.5"}, {"ShakeAmp", "0"},
                           {"ShakeRate", "0"}, {"ShakeRoll", "0"}, {"3DOffset", "0.1"}},
                          {}};
    // The same bound is listed twice, so a reader also meets a repeated name within one camera
    // entry.
    const std::string text = writeConfigText({{"CameraFollow", {}, {bound, bound}}});
    seed(root, "fuzz_config_text", "camera", textBytes(text));

    // Camera records: a count byte, 20 bytes a bound (name, shape, transform and switch
    // choices, x, z, size, reach), then a camera file configuring "Camera1".
    Bytes records{3};
    const float values[3][4] = {{0, 20, 5, 10}, {6, 20, 5, 10}, {0, -40, 5, 0}};
    const std::uint8_t choices[3][4] = {{0, 3, 1, 1}, {5, 3, 1, 1}, {2, 2, 0, 1}};
    // Each record is 4 choice bytes and 4 floats, 20 bytes in all. With the count byte the three
    // records end at offset 61, where the camera text begins.
    for (int b = 0; b < 3; ++b) {
        records.insert(records.end(), choices[b], choices[b] + 4);
        for (const float v : values[b]) putF32(records, v);
    }
    const std::string camera = cameraFollowText({cameraFollowEntry(
        "Bound", "Camera1", {{"Type", "7"}, {"Location", "0,10,20"}, {"FOV", "50"}, {"BlendTime", "0.5"}})});
    const Bytes cameraBytes = textBytes(camera);
    // The text has no length of its own: the count byte fixes where it starts, and it runs to the
    // end of the input.
    records.insert(records.end(), cameraBytes.begin(), cameraBytes.end());
    seed(root, "fuzz_camera_records", "three", records);
}

void pregenSeeds(const fs::path& root) {
    // A cell of size 64 split into children. Their points are positions in the spawn list written
    // along with the tree, so with two spawns only 0 and 1 are valid. Spawn 1 is listed under two
    // children, and the children not filled here keep their defaults.
    PregenCellSpec tree = pregenSplitCell(64, 0, 0);
    tree.children[0].points = {0, 1};
    tree.children[3].points = {1};
    seed(root, "fuzz_pregen", "split",
         writePregenSpawns({{1, 2, 3, 0, 7, 0.5f}, {40, 0, 40, 0, 8, 0.25f}}, tree));
    // Points on the fuzz target's small paths (hashes 1 to 3) and over its floor.
    seed(root, "fuzz_pedestrian_spawns", "paths",
         writePregenLeafFile({{1, 0, 3, 0, 1, 0.5f}, {5, 0, 20, 0, 3, 1.25f}, {-3, 0, 1, 0, 2, 0.5f}}, 64, -32, -32));
}

// ---- Traffic junctions: a crossroads whose junction names two lights, one with a slave.
void trafficJunctionSeeds(const fs::path& root) {
    vorel::assets::Level level = vorel::testsupport::crossroadsLevel("", {0, 0, 0});
    vorel::testsupport::TrafficJunctionSpec lit{"J2", std::array<float, 3>{0, 0, 0}, {"InW", "InE"}, {"OutN", "OutS"},
                                                {{1, "L1", {"InW"}, "L1s", {"InE"}}, {2, "L2", {"InE"}, "", {}}}};
    // Changes the level in place, so it has to come before the level is turned into bytes. The
    // first light governs "InW" and its slave "InE"; the second governs "InE" and has no slave.
    vorel::testsupport::addTrafficJunction(level, lit);
    seed(root, "fuzz_traffic_junctions", "crossroads", levelFile(level));
}

void layoutSeeds(const fs::path& root) {
    vorel::assets::UiLayout layout;
    layout.root.name = "root";
    layout.root.width = 400;
    vorel::assets::UiElement image;
    image.type = 2;
    image.name = "logo";
    image.source = "logo.tga";
    vorel::assets::UiElement ref;
    ref.type = 3;
    ref.name = "button";
    ref.source = "button";
    // The reference element gets a child of its own, so the tree is three levels deep and "logo"
    // occurs twice in it, once under the root and once under "button".
    ref.children = {image};
    layout.root.children = {image, ref};
    vorel::assets::UiTrack track;
    track.name = "logo";
    track.property = 6;
    // Two keyframes left at their defaults share one time, so the segment between them has no
    // length. This is the case in which an interpolation could divide by zero.
    track.keyframes = {{}, {}};
    layout.storyboards = {{"Fade", {track}}};
    seed(root, "fuzz_layout", "tree", layoutFile(layout));

    // The drawing target serves the layout as "ui/main", with "ui/sub" and "ui/pic.bpng" beside it.
    layout.root.children[0].source = "pic.png";
    // The elements were copied into the tree, so the sources have to be changed there; changing
    // the locals image and ref would have no effect on the file.
    layout.root.children[1].source = "sub";
    layout.root.children[1].children[0].source = "pic.png";
    vorel::assets::UiTrack move;
    move.name = "logo";
    move.property = 1;
    move.repeat = 2;
    move.duration = 1;
    move.keyframes = {{}, {}};
    // Moves the element from the default value to 20 within one second. The track lasts 1 and
    // repeats twice, so it is 2 seconds long in all. "Fade" stays in the layout, which gives the
    // drawing target two storyboards.
    move.keyframes[1].value = 20;
    move.keyframes[1].time = 1;
    layout.storyboards.push_back({"Move", {move}});
    seed(root, "fuzz_layout_draw", "tree", layoutFile(layout));
    Bytes canvasCalls;
    // 37 is odd, so the products modulo 256 run through every byte value exactly once in a
    // scattered order: index 7 gives 259, stored as 3.
    for (int i = 0; i < 256; ++i) canvasCalls.push_back(static_cast<std::uint8_t>(i * 37));
    seed(root, "fuzz_canvas", "bytes", canvasCalls);
    // The two inputs of this target have different forms: text in the style of Linux's process
    // status, with tabs and padded numbers, and a short run of plain bytes.
    seed(root, "fuzz_room_streaming", "status", textBytes("VmRSS:\t 123 kB\nVmHWM:\t 456 kB\n"));
    seed(root, "fuzz_room_streaming", "rooms", Bytes{1, 2, 2, 1, 1, 3, 3, 1, 2, 4});
}

void particleSeeds(const fs::path& root) {
    ParticleDefsValues defs;
    defs.emitterLimit = 8;
    defs.particleLimit = 64;
    defs.textures = {"spark.tga", "smoke.tga"};
    ParticleRecordValues record;
    // Two keys at times 0 and 1, the ends of the range, with four values each. Both definitions
    // are copies of this one record.
    record.setKeys(0, {{0.0f, {1, 2, 3, 4}}, {1.0f, {5, 6, 7, 8}}});
    defs.definitions = {record, record};
    seed(root, "fuzz_particles", "two", particleDefsFile(defs));
}

// A level with one record of every kind; its own parameter list declares what the
// placement, light, fog and drawable queries read, so it also serves as its own class level.
vorel::assets::Level seedLevel() {
    using namespace vorel::assets;
    Level level;
    // The value types are mixed on purpose: text, vectors, floats, integers and raw blocks, one of
    // them with two blocks of one byte each.
    level.params = {levelTextParam("meshname", "Props\\Crate"), levelVec3Param("initialposition", {1, 2, 3}),
                    levelVec3Param("initialorientation", {0, 90, 0}), levelVec3Param("FogColour", {200, 100, 50}),
                    levelFloatParam("FogStart", 10), levelFloatParam("LightType", 2), levelIntParam("CastShadows", 1),
                    levelIntParam("ObjectType", 61), levelIntParam("pickuptype", 3),
                    levelFloatParam("DisabledOnStartUp", 0), levelIntParam("CharacterEnum", 4),
                    levelFloatParam("SuperBuildValue", 5), levelParam("target", 4, 1, 2, {Bytes(8, 1)}),
                    levelParam("pair", 8, 0, 2, {Bytes{1}, Bytes{2}})};
    // The colour sits at the edges of an 8-bit conversion: 255.9 and 256 around the top, and 0.5
    // between the two lowest steps.
    level.extraParams = {levelFloatParam("ShadowRadius", 4), levelVec3Param("BackgroundColour", {255.9f, 0.5f, 256})};
    for (const char* cls : {"ab", "abc", "dummy/dummycollision"}) {
        LevelObject object;
        object.className = cls;
        object.name = std::string("Object_") + cls;
        object.roomName = "room3";
        // The same names also appear in the level's own parameters with other values, for instance
        // position (1, 2, 3) there and (4, 5, 6) here. Since the level serves as its own class, a
        // lookup finds both an object's value and a class value.
        object.params = {levelTextParam("meshname", "tree"), levelVec3Param("initialposition", {4, 5, 6})};
        level.objects.push_back(object);
    }
    level.objects[0].name = "Player1Start";
    // Scripts are stored under the hash of their name, while the trigger below refers to "startup"
    // by its text, so a reader has to hash the text to bring the two together.
    level.scripts = {{nameHash("startup"), {{"SetVariable", {"a", "1"}}, {"Wait", {}}}}};
    level.triggers = {{"Object_ab", "startup", "objecttriggered", "CollisionBound", "", nameHash("t1")}};
    level.paths = {{nameHash("Path01"), 0, true, 1.5f, "Level.Path01", {{0, 0, 0}, {1, 0, 1}}, {{0, 0, 0, 1}}, {{1, 0, 0, 0}}}};
    level.bounds = {{"CollisionBound", {0, 0, 0}, {1, 1, 1}, 0, 3, 1, 0, 0.5f, "room3"}};
    level.boundMatrices = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    level.roomLinks = {{3, nameHash("room3"), {{4, 0, 0}}}};
    level.navRooms = {{"Street", {1, 2, 3, 4, 5}, {1, 2, 3, 4}, 0}, {"Yard", {1, 2, 3, 4, 5}, {5, 6, 7, 8}, 0}};
    return level;
}

void levelSeeds(const fs::path& root) {
    LevelFileOptions options;
    // An order of the three objects: each position from 0 to 2 appears once. If seedLevel gets
    // more objects, this list has to grow with it.
    options.objectSecondList = {1, 0, 2};
    options.emptyNavRooms = {{1, {9, 9, 9, 9, 9}}};
    const Bytes full = levelFile(seedLevel(), options);
    seed(root, "fuzz_level", "empty", levelFile({}));
    seed(root, "fuzz_level", "full", full);
    // The same bytes go to two targets: one reads the file, the other asks questions of the level
    // read from it.
    seed(root, "fuzz_level_queries", "full", full);

    // Interactions: a level that is its own class level, so every object is a fast-travel pad
    // with a use bound, the super build-it sits directly and inside instances, and the rescue
    // spot names its cat.
    vorel::assets::Level interactions;
    // These parameters apply to every object below, because the level stands in for their classes.
    // An object that needs a different value carries its own, as "Helicopter" does with its mesh
    // name.
    interactions.params = {levelIntParam("ObjectType", 227), levelReferenceParam("Cat", "Kitty"),
                           levelTextParam("meshname", ""), levelIntParam("SuperBuildValue", 3),
                           levelReferenceParam("PropToReveal", "Kitty")};
    interactions.bounds = {levelBound("UseBound", {0, 0, 0}, {5, 5, 5})};
    vorel::assets::LevelObject spot;
    spot.className = "props/ability_freeplay_fireman_cat_usespot";
    spot.name = "Spot";
    vorel::assets::LevelObject kitty;
    kitty.className = "props/plain";
    kitty.name = "Kitty";
    vorel::assets::LevelObject build;
    build.className = "props/prop_superbuildit";
    build.name = "SB";
    vorel::assets::LevelObject helicopter;
    helicopter.className = "props/plain";
    helicopter.name = "Helicopter";
    helicopter.params = {levelTextParam("meshname", "heli")};
    interactions.objects = {spot, kitty, build, helicopter};
    seed(root, "fuzz_interaction_sets", "level", levelFile(interactions));

    // Vehicles: a vehicle class that is its own level, with two wheel placements.
    vorel::assets::Level car;
    // numWheels is 2 and matches the two wheel placements below; a change to one needs the other.
    car.params = {levelIntParam("ObjectType", 183), levelIntParam("numWheels", 2),
                  levelTextParam("meshname", "wheel"), levelVec3Param("initialposition", {0, 0, 0}),
                  levelFloatParam("FrontWheelRadius", 0.4f), levelFloatParam("FrontShockTravelMax", 0.5f),
                  levelFloatParam("FrontShockStiffness", 3), levelFloatParam("MaxRPM", 6000),
                  levelFloatParam("TopSpeed", 25), levelFloatParam("Inertia", 0.5f)};
    for (const char* name : {"Car01", "Wheel01", "wheel02"}) {
        vorel::assets::LevelObject object;
        object.className = "car";
        object.name = name;
        // Only a name with a capital W goes to -0.8, so "Wheel01" and "wheel02" end up on opposite
        // sides of the car. The two spellings also put names in both cases before whatever looks
        // the wheels up.
        object.params = {levelVec3Param("initialposition", {name[0] == 'W' ? -0.8f : 0.8f, 0, 1})};
        car.objects.push_back(object);
    }
    seed(root, "fuzz_vehicles", "car", levelFile(car));

    // Scripts with control words, waits, self-calls, a missing callee and a few natives;
    // triggers on both bound shapes.
    using vorel::assets::nameHash;
    vorel::assets::Level scripted;
    // "startup" sets x to 7 and then computes y as x divided by 0, calls a script that does not
    // exist and finally calls itself. "helper" waits half a second and spawns itself again, so it
    // never comes to an end by itself.
    scripted.scripts = {
        {nameHash("startup"),
         {{"=", {"x", "7"}}, {"=+", {"y", "x", "/", "0"}}, {"?", {"x", "=", "7"}}, {"spawnscript", {"helper"}},
          {"callscript", {"missing"}}, {"wait", {"0"}}, {"!?", {"y"}}, {"informationbox", {"1A2B"}},
          {"??", {}}, {"callscript", {"startup"}}}},
        {nameHash("helper"), {{"wait", {"0.5"}}, {"=", {"z", "x"}}, {"spawnscript", {"helper"}}}},
        {nameHash("onenter"), {{"=+", {"count", "count", "+", "1"}}}},
    };
    scripted.bounds = {{"BoxBound", {0, 0, 0}, {2, 2, 2}, 255, 3, 1, 0, 0, "room1"},
                       {"Ball", {5, 0, 0}, {1, 0, 0}, 0, 2, 1, 0, 0, ""}};
    scripted.boundMatrices = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    scripted.triggers = {{"", "onenter", "boundentered", "BoxBound", "", nameHash("t1")},
                         {"Crate", "onenter", "objectboundinside", "Ball", "", nameHash("t2")},
                         {"Crate", "onenter", "dead", "", "", nameHash("t3")}};
    // The second and third triggers name "Crate", so an object of that name has to exist for them
    // to refer to.
    vorel::assets::LevelObject crate;
    crate.className = "props/crate";
    crate.name = "Crate";
    crate.roomName = "room1";
    scripted.objects = {crate};
    seed(root, "fuzz_script", "scripts", levelFile(scripted));
    vorel::assets::Level forks;
    // Each run starts two more of itself, so the number of scripts doubles with every generation:
    // 1, 2, 4, 8, and past a thousand after ten. It puts unbounded growth straight into the
    // corpus.
    forks.scripts = {{nameHash("startup"), {{"spawnscript", {"startup"}}, {"spawnscript", {"startup"}}}}};
    seed(root, "fuzz_script", "forks", levelFile(forks));
    // The actor natives: animations and attachments, objectives, a waypoint (the level is its
    // own class, so it carries the trigger bound and the waypoint parameters), vehicle AI,
    // bullet time, cutscenes, particles and debris.
    vorel::assets::Level actors;
    // Several names return in another case, such as "Gate" loaded and "gate" played, or "Crate"
    // and "crate", so the natives meet both spellings. Bullet time is changed near the start and
    // again in the last command.
    actors.scripts = {{nameHash("startup"),
                       {{"loadanimation", {"Gate", "Open", "f", "x"}},
                        {"playanimation", {"gate", "open", "1", "257", "0.1"}},
                        {"playcharanim", {"Guard", "Run", "f", "1"}},
                        {"attachtobonerot", {"a", "b", "c", "d", "1", "2"}},
                        {"attachtoworldroot", {"b"}}, {"setactivewaypoint", {"Waypoint", "1"}},
                        {"subobjectivegotoenable", {"g", "Crate", "1"}},
                        {"subobjectivearrowgotoenable", {"crate", "1"}},
                        {"blackoutmap", {"1"}}, {"vehiclesetai", {"Car"}}, {"vehiclesetvoreld", {"Car", "p", "2"}},
                        {"vehiclesetthrowobjects", {"car", "1"}}, {"bullettime", {"0.5", "0", "1"}},
                        {"dcamcutsceneload", {"ab"}}, {"dcamcutsceneplay", {"ab", "1", "0", "0", "0"}},
                        {"playcutscene", {"m"}}, {"playparticlesgo", {"3", "crate", "0", "1", "0", "1"}},
                        {"spawndebris2colour", {"crate", "300", "0", "0", "0", "0", "255"}},
                        {"waitforcurrentanim", {"gate"}}, {"bullettime", {"1", "-1", "0"}}}}};
    actors.bounds = {{"TriggerBound", {0, 0, 0}, {2, 2, 2}, 255, 3, 1, 1, 0, ""}};
    // The three parameters written out as LevelParam give their id as a number, where the helpers
    // take a name.
    actors.params = {levelParam("WaypointType", 7, 2), levelFloatParam("BadgeFadeInTime", 0.1f),
                     vorel::assets::LevelParam{0xc93e4625, 2, 7, 1, {}},
                     vorel::assets::LevelParam{0x59521dda, 2, 7, 1, {}},
                     vorel::assets::LevelParam{0x190be976, 2, 0, 0x3dcccccd, {}}};
    vorel::assets::LevelObject waypoint;
    waypoint.className = "props/map_waypoint";
    waypoint.name = "Waypoint";
    // The crate is the object made for the script seed above, used again because the natives here
    // refer to it by name.
    actors.objects = {crate, waypoint};
    seed(root, "fuzz_script", "actors", levelFile(actors));
}

void navSeeds(const fs::path& root) {
    NavGridValues a;
    a.width = 3;
    a.depth = 3;
    // One byte per cell, so the length has to be width times depth, 9 here. The padding brings it
    // to 12, a multiple of four; the second grid does the same with 2 + 2 = 4.
    a.cells = Bytes(9, 0x0C);
    a.cellPadding = 3;
    a.links[0] = 1;
    a.links[1] = 7;
    a.flagWord = 0xC002;
    a.gates = {{0x40, 1, 0xFF, 1}, {0x31, 0, 1, 0}};
    NavGridValues b;
    // The first grid is 3 wide, so a start at x = 3 places the second directly beside it, without
    // overlap.
    b.x = 3;
    b.width = 2;
    b.depth = 1;
    b.cells = {1, 2};
    b.cellPadding = 2;
    NavPathValues path;
    path.values = {1, 2, 3, 4, 5, 6};
    path.indices = {0, 1, 2};
    path.indexPadding = 2;
    seed(root, "fuzz_nav", "two-grids", navFile({{a, b}, {path}}));
    seed(root, "fuzz_nav", "empty", navFile({}));
}

// Navigation worlds: two bytes of first grid id, then a navigation file.
Bytes navWorldSeed(std::uint16_t firstGridId, const NavRoomSpec& room) {
    // The first grid id comes ahead of the file because links name grids by id, and the ids of the
    // grids follow on from it.
    Bytes out;
    putU16(out, firstGridId);
    putBytes(out, room.file());
    return out;
}

void navWorldSeeds(const fs::path& root) {
    seed(root, "fuzz_nav_world", "lattice", navWorldSeed(0, navLatticeRoom(3, 2, 6)));
    // A grid of 300 cells among grids numbered from 9000.
    NavRoomSpec large = navLatticeRoom(2, 1, 8, 9000);
    // 20 by 15 makes 300 cells, more than a single byte can number. It starts at x = 16, where the
    // two lattice grids of width 8 end.
    NavGridSpec wide;
    wide.x = 16;
    wide.width = 20;
    wide.depth = 15;
    // The link has to go both ways. The lattice holds grids 9000 and 9001, so the grid appended
    // below becomes 9002: 9001 points to it and it points back.
    large.grids[1].link(1, 9002);
    wide.link(0, 9001);
    wide.portal(0, 0, 0, -1, 0);
    // Stores a copy, so everything about the grid has to be set before this line.
    large.grids.push_back(wide);
    seed(root, "fuzz_nav_world", "large-grid-9000", navWorldSeed(9000, large));
    // Portals naming entries past the gates, gate steps far out of the grid, a link past
    // the world's ids.
    NavRoomSpec damaged = navLatticeRoom(2, 2, 4);
    // Puts 31, the largest number five bits hold, above the three low bits: 4 + 248 = 252. So few
    // gates exist that the entry lies beyond them.
    damaged.grids[0].cells[5] = 0x04 | (31 << 3);
    // 0x7F is 127, the largest step a signed byte can hold, far more than a grid of this size
    // spans.
    damaged.grids[0].gates[0][2] = 0x7F;
    // The four grids here have the ids 0 to 3, so 40000 names none of them.
    damaged.grids[1].link(2, 40000);
    seed(root, "fuzz_nav_world", "damaged-tables", navWorldSeed(0, damaged));
}

void modelSeeds(const fs::path& root) {
    // A model with nothing in it still makes a complete file, which covers the lists of length
    // zero.
    seed(root, "fuzz_model", "empty", modelFile(vorel::assets::Model{}));
    vorel::assets::Model model;
    vorel::assets::ModelMesh mesh;
    mesh.parts = {gridPart(2, 2)};
    model.meshes = {mesh};
    // Two collision items of different size, made with the flag on and off, so both variants of
    // the item appear in one file.
    model.collisionItems = {gridCollision(2, 2, true), gridCollision(1, 1, false)};
    seed(root, "fuzz_model", "grid", modelFile(model));

    // Override (10 bytes), texture-record length, texture records, material record.
    MaterialValues values;
    values.combinerMode = 1;
    values.lighting = 4;
    values.lightingStages = true;
    values.texture = 7;
    values.textureCount = 3;
    values.alphaMode = 2;
    const Bytes roles = textureRoles({0, 1, 2});
    // The first input overrides nothing but zeros, the second has most of its bytes set. The
    // seed's name is chosen from the first byte, so the two must differ there; otherwise the
    // second file would replace the first.
    for (const Bytes& override : {Bytes(10, 0), Bytes{0xD5, 3, 0, 0, 0, 0, 0x26, 0x81, 0xAB, 0xFF}}) {
        Bytes input = override;
        // The length is a single byte, so the texture records may take up 255 bytes at most. It
        // tells the reader where the material record begins.
        input.push_back(static_cast<std::uint8_t>(roles.size()));
        putBytes(input, roles);
        putBytes(input, materialBytes(values));
        seed(root, "fuzz_material", override[0] == 0 ? "plain" : "overridden", input);
    }
}

void saveSeeds(const fs::path& root) {
    SaveFileSpec spec;
    // The slot is filled first and the level block is then written into it; the other way round,
    // this assignment would wipe the block. The remaining slots keep their defaults.
    spec.slots[0] = newGameSlotBytes(sampleSaveTables());
    const Bytes records = levelStateRecords({{0, Bytes(4)}, {7, Bytes(4)}}, 3);
    putLevelBlock(spec.slots[0], 3, records, 5);
    seed(root, "fuzz_save", "new-game", writeSaveFile(spec));
    // The second input is a bare list of records, not a whole save file.
    seed(root, "fuzz_save", "records", levelStateRecords({{0, Bytes(4)}, {7, Bytes(4)}}, 2));
}

void cutsceneSeeds(const fs::path& root) {
    // The names vary around the expected pattern: a number alone, a number followed by a word, an
    // animation without a number or model, and a file that is no asset at all.
    seed(root, "fuzz_cutscene", "cast",
         manifestFile(std::vector<std::string>{"Hero/Hero.fnmdl", "Hero/Hero.fnskl", "Hero/hero_0000.fnanm",
                                               "Hero/hero_0120_run.fnanm", "cam/cam.fnanm", "readme.txt"}));
    // Harder names: a two-digit number, digits that run straight into a letter, and an entry
    // without a folder.
    seed(root, "fuzz_cutscene", "names",
         manifestFile(std::vector<std::string>{"a/a.fnmdl", "a/a_12.fnanm", "a/a_0012x.fnanm", "solo.fnanm"}));
}

void controlsSeeds(const fs::path& root) {
    std::string text = controlsText({{"Up", "key", "W", "hold", ""},
                                     {"Down", "key", "S", "hold", ""},
                                     {"A", "pad", "a", "hold", "jump"},
                                     {"Walk", "key", "Left_Ctrl", "toggle", "slow walk"},
                                     {"L", "mouse", "Middle", "hold", ""},
                                     {"Start", "key", "Return", "hold", ""}});
    // Appended by hand to cover what a user's file may hold besides the table: a comment, CR LF
    // line ends, and a binding without the last column.
    text += "# a comment line\r\nFullscreen key F11 hold\r\n";
    seed(root, "fuzz_controls", "mixed", textBytes(text));
}

// qol.cfg: every key once, a comment, a blank line and a CR line end.
void qolSettingsSeeds(const fs::path& root) {
    // The CR ends just one line and the trailing comment follows a value, so a reader has to strip
    // both before it can use the words "windowed" and "0.75".
    seed(root, "fuzz_qol_settings", "every-key",
         textBytes("# PC settings\nmaster Custom\nwindow_mode windowed\r\n\nresolution 1280x720\n"
                   "view_distance 2.25\nmouse_sensitivity 0.75 # slow\nwidened_view on\npc_controls off\n"));
}

void animationSeeds(const fs::path& root) {
    // Each joint names its parent by position: -1 marks the root, and "arm" hangs from joint 0.
    // The parent stands before its child.
    seed(root, "fuzz_skeleton", "two-joints",
         skeletonFile({translatedJoint("root", -1, {0, 0, 0}, {0, 0, 0}), translatedJoint("arm", 0, {0, 1, 0}, {0, 1, 0})}));

    vorel::assets::Animation header;
    header.frames = 10;
    // Ten frames are declared but no joint data is set, so a reader must cope with a clip that
    // moves nothing.
    seed(root, "fuzz_animation", "header-only", animationFile(header));

    // Four frames; a packed, a raw-matrix and a second packed joint block.
    std::vector<vorel::assets::JointChannels> frames(5);
    // Pose i is turned by 0.1 * i and raised by i. The mask names the two channels that are
    // filled; whatever else a joint can have stays out of the packed block. The packed blocks take
    // five poses, while the raw block takes one matrix for each of the four frames.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i].rotation = {0.1f * static_cast<float>(i), 0.0f, -0.2f};
        frames[i].translation = {0.0f, static_cast<float>(i), 0.0f};
        frames[i].mask = vorel::assets::kRotationBits | vorel::assets::kTranslationBits;
    }
    std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    vorel::assets::Animation animation;
    animation.frames = 4;
    animation.hasJointTable = true;
    // The first number is 3, as many as the joint blocks set below; the two have to agree.
    animation.jointFlags = jointFlagsWord(3, 1, 0, false, true);
    animation.jointBlocks = {packedBlock(frames), rawMatrixBlock({identity, identity, identity, identity}),
                             packedBlock(frames)};
    seed(root, "fuzz_animation", "joints", animationFile(animation));
}

// Bottom-screen map files: a scaling matrix, and one whose weight reaches 0 inside the map.
void mapFileSeeds(const fs::path& root) {
    std::array<float, 16> m{};
    // Scales x by 1 / 320 and the third coordinate by 1 / 240, so 320 and 240 both map to 1. The
    // weight stays at 1 for every point.
    m[0] = 1.0f / 320;
    m[9] = 1.0f / 240;
    m[15] = 1.0f;
    seed(root, "fuzz_map_file", "scaled", mapFile(m, {10, 20, 0.5f}, 640, 480));
    // The weight now depends on x as x / 100 + 1. At x = -100, the origin given below, it is 0, so
    // a projection that divides by it meets its worst case.
    m[3] = 1.0f / 100;
    seed(root, "fuzz_map_file", "tilted", mapFile(m, {-100, 0, 0}, 1024, 1024));
}

void commandScriptSeeds(const fs::path& root) {
    seed(root, "fuzz_command_scripts", "pad", textBytes("0 0 10 AS;at 1 2 3 90;touch 160 120 5;left-vehicle a b"));
    // The same target takes other forms too: the first seed has timed pad steps, this one has menu
    // steps, and the last a command line.
    seed(root, "fuzz_command_scripts", "front", textBytes("run 5; press A; until slot 30; shot a.bmp"));
    const std::string line[] = {"--level", "x.blvl", "--script", "60 0 30", "--window", "1280x720", "--start",
                                "1 2 3", "--set-variable", "a=1", "--front-save", "f.dat"};
    std::string args;
    // The arguments contain spaces, so a zero byte separates them. It is built as string(1, '\0')
    // because a literal "\0" would convert to an empty string and the arguments would run
    // together. No separator goes before the first one.
    for (const std::string& arg : line) args += (args.empty() ? "" : std::string(1, '\0')) + arg;
    seed(root, "fuzz_command_scripts", "arguments", textBytes(args));
}

}  // namespace

// --- combat data: a six-sheet takedown table and an attack clip, each behind the byte that
// picks its reader.
void combatSeeds(const fs::path& root) {
    TableSheetSpec sheet;
    // The row has one cell for each of the 13 types, and the sheet is repeated six times below, so
    // a change to the columns has to be made in both lists.
    sheet.types = {1, 1, 1, 1, 3, 3, 1, 1, 1, 1, 1, 1, 1};
    sheet.rows = {{0, TableCell::real(1.0f), TableCell::real(2.0f), 122, 0, 1, 9, 0, 0, 0, 0, 0, 0}};
    // 0 as the first byte picks the table reader; the clip further down starts with 1 for the
    // other one. The file itself follows unchanged.
    Bytes table{0};
    const Bytes written = writeTable(std::vector<TableSheetSpec>(6, sheet));
    table.insert(table.end(), written.begin(), written.end());
    seed(root, "fuzz_combat_data", "takedown-table", table);
    // The root moves forward in two equal steps, from 0 to 0.5 to 1 along the third axis. The keys
    // of the two tracks added next are at 0.5 and 0.7.
    vorel::assets::Animation clip = rootMotionAnimation({{0, 0, 0}, {0, 0, 0.5}, {0, 0, 1}}, 0);
    clip.tracks = {{0xb684fd50, {{0.5f, 0, 0, 1, 0, 0}}}, {0xc99766ba, {{0.7f, 0, 0, 1, 0, 0}}}};
    Bytes animation{1};
    const Bytes file = animationFile(clip);
    animation.insert(animation.end(), file.begin(), file.end());
    seed(root, "fuzz_combat_data", "attack-clip", animation);
}

// --- enemy combat facts: a characters table of raw 25-byte rows (melee, ranged and wind-up
// flags, weapon index 1) and a weapons table, behind the two bytes that split them.
void aiCombatFactSeeds(const fs::path& root) {
    // The character rows name weapon 1, counted from 0, so the weapons table needs at least the
    // two rows it gets.
    Bytes row(25, 0);
    row[16] = 0x02;
    row[17] = 0x18;
    row[21] = 0x40;
    row[23] = 1;
    row[24] = 1;
    Bytes weapon(24, 0);
    weapon[22] = 9;
    const Bytes characters = writeRawRowTable({row, row});
    const Bytes weapons = writeRawRowTable({weapon, weapon});
    // The length of the first table, low byte first: 300 would be written as 0x2C, 0x01. It marks
    // where the weapons table starts, and the cast keeps 16 bits, so the characters table must
    // stay below 65536 bytes.
    Bytes input{static_cast<std::uint8_t>(characters.size()), static_cast<std::uint8_t>(characters.size() >> 8)};
    input.insert(input.end(), characters.begin(), characters.end());
    input.insert(input.end(), weapons.begin(), weapons.end());
    seed(root, "fuzz_ai_combat_facts", "two-tables", input);
}

// ---- Clip event channels: a pulse sound, a character sound, a hand item and a lever action.
static void clipEventSeeds(const fs::path& root) {
    vorel::assets::Animation clip;
    clip.frames = 31;
    clip.rateIndex = 1;
    // Makes a track with a single key, which is enough to mark one moment in the clip.
    const auto track = [](std::uint32_t id, float time, float value) {
        vorel::assets::AnimTrack t;
        t.id = id;
        vorel::assets::CurveKey key;
        key.time = time;
        key.value = value;
        t.keys = {key};
        return t;
    };
    Bytes pulse, character;
    // The fields are written one after another without padding: 17 bytes for the pulse (three
    // integers, a float and a byte) and 13 for the character sound.
    putU32(pulse, 40);
    putU32(pulse, 0);
    putU32(pulse, 0);
    putF32(pulse, 0.5f);
    putU8(pulse, 0);
    putU32(character, 5);
    putF32(character, 1.0f);
    putU32(character, 0);
    putU8(character, 0);
    // The four lists run in parallel: entry i of the tracks, aspects, blocks and targets together
    // describes channel i. Each needs four entries even where a channel has nothing to say, hence
    // the empty blocks and targets. Only the third channel, the hand item, names targets.
    clip.subTracks = {{track(0x0FFE43CF, 0.2f, 1)}, {track(0x13E3511C, 0.4f, 1)}, {track(0xBA1E5B53, 0.3f, 1)},
                      {track(0x98D31B7E, 0.6f, 1)}};
    clip.subAspects = {0x6C22818F, 0x3A01A706, 0, 0};
    clip.subBlocks = {pulse, character, {}, {}};
    clip.subTargets = {{}, {}, {{0, "Gun"}, {4, "R_Hand"}}, {}};
    seed(root, "fuzz_clip_events", "four-channels", animationFile(clip));
}

// The demo archive's own bytes of each entry the level session target replaces, after the
// entry's number and an empty pad.
void levelSessionSeeds(const fs::path& root) {
    const GameRunFixture demo = demoFixture();
    // The number written into the input is the position in this list, so reordering the list
    // changes what existing seeds mean. It is stored in one byte, which limits the list to 256
    // entries.
    for (std::size_t e = 0; e < kLevelSessionEntries.size(); ++e) {
        const std::string name = kLevelSessionEntries[e];
        for (const auto& part : demo.parts) {
            for (const auto& [entry, bytes] : part.second) {
                // An entry the demo does not contain produces no seed and no error. If several
                // parts contain it, the last one found is kept, because they all write to the same
                // file.
                if (entry != name) continue;
                Bytes input{static_cast<std::uint8_t>(e), 0};
                putBytes(input, bytes);
                // Only the last part of the entry's path becomes the file name, so entries from
                // different folders need different file names.
                seed(root, "fuzz_level_session", fs::path(name).filename().string(), input);
            }
        }
    }
}

int main(int argc, char** argv) {
    try {
        // Thrown inside the try block, so a wrong call is reported like any other failure, with
        // the program's name in front and exit code 1.
        if (argc != 2) throw std::runtime_error("usage: vorel-fuzzseeds FOLDER");
        const fs::path root = argv[1];
        // The groups share no data, so their order does not matter. The first exception ends the
        // run; seeds written up to then stay on disk, and a new run replaces them.
        archiveSeeds(root);
        textureSeeds(root);
        soundSeeds(root);
        tableSeeds(root);
        textSeeds(root);
        configSeeds(root);
        pregenSeeds(root);
        trafficJunctionSeeds(root);
        layoutSeeds(root);
        particleSeeds(root);
        levelSeeds(root);
        navSeeds(root);
        navWorldSeeds(root);
        modelSeeds(root);
        saveSeeds(root);
        cutsceneSeeds(root);
        controlsSeeds(root);
        qolSettingsSeeds(root);
        animationSeeds(root);
        commandScriptSeeds(root);
        combatSeeds(root);
        aiCombatFactSeeds(root);
        mapFileSeeds(root);
        clipEventSeeds(root);
        levelSessionSeeds(root);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "vorel-fuzzseeds: " << e.what() << '\n';
        return 1;
    }
}
