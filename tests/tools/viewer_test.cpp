/*
 * Runs the viewer as a separate process against a small archive and compares its exit code, output
 * and error text, and in one test the picture it saves. Tests of the command line and the controls
 * file call runProgram directly and need no display. Tests that load and draw skip themselves
 * without a display and go through the fixture's run(), which puts the archive and controls
 * options first, asks for a hidden window and sets a time limit. The counts in the expected lines
 * follow from the models, level and cutscene that the fixture writes, so changing that data means
 * recounting them.
 */
#include "assets/anim.hpp"
#include "assets/level.hpp"
#include "tests/support/anim_writer.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/bitmap_reader.hpp"
#include "tests/support/controls_writer.hpp"
#include "tests/support/cutscene_writer.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/nav_writer.hpp"
#include "tests/support/process.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/sound_writer.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <string>
#include <vector>

namespace vorel::testsupport {
namespace {

const std::string kProgram = VOREL_VIEWER;

const std::string kUsage =
    "vorel-viewer: usage: vorel-viewer [--qar F] [--names CSV] [--config CFG] [--exclude WORD]... "
    "[--level levels/.../x.blvl]... [--room NAME] [--nav] [--characters] [--cull none|cw|ccw] "
    "[--brightness F] [--screenshot OUT.bmp] [--yaw DEG] [--pitch DEG] [--eye X,Y,Z] "
    "[--skeleton S.bfnskl --anim A.bfnanm [--frame N] [--fps F]] [--cutscene csdata/models/ID] "
    "[models/<dir>/<model>.bfnmdl...]\n";

// The folder name yard is shared on purpose with models/yard and with the navigation file
// yard_lobby in SetUp. The expected instance counts rest on these names matching.
const std::string kLevel = "levels/yard/yard.blvl";

// A variable that is set but empty counts as no display. Either of the two is enough.
bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display != nullptr && *display != 0) || (wayland != nullptr && *wayland != 0);
}

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body.
// Inside a helper it would end just the helper, and the test would go on.
#define REQUIRE_DISPLAY() \
    if (!haveDisplay()) GTEST_SKIP() << "no display to open the viewer's window on (DISPLAY is not set)"

// The object carries nothing but its mesh name. Position and orientation parameters stand in the
// class file that SetUp writes as levels/props/prop_box.blvl, so the class name here and that path
// have to change together.
assets::LevelObject placed(const std::string& name, const std::string& mesh, const std::string& room) {
    assets::LevelObject object;
    object.className = "props/prop_box";
    object.name = name;
    object.roomName = room;
    object.params = {levelTextParam("meshname", mesh)};
    return object;
}

// Room values are stored as the bit patterns of floats, not as converted integers: 2.0 becomes
// 0x40000000, not 2.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// A bouncing-ball cutscene: a skinned member, a rigid door of two nodes (one without a mesh)
// and the camera, 60 frames, with a short sound.
CutsceneValues cutscene() {
    CutsceneValues cs;
    // The mixed case is deliberate test data: the tests ask for this cutscene both as intro_a and
    // as Intro_A.
    cs.name = "Intro_A";
    MaterialValues skinned = plainTextureMaterial();
    skinned.skinning = 1;
    CutsceneActorValues hero;
    hero.modelLine = "Hero/Hero.fnmdl";
    hero.model = meshModel({{quadPart(skinned, {"red.btga"})}});
    hero.skeletonLine = "Hero/Hero.fnskl";
    // The second vector is the offset from the parent and the first is the sum along the chain:
    // the knee sits at 1 - 0.5 = 0.5. Keep both in step when moving a joint.
    hero.joints = {translatedJoint("hip", -1, {0, 1, 0}, {0, 1, 0}), translatedJoint("knee", 0, {0, 0.5f, 0}, {0, -0.5f, 0})};
    hero.clips.push_back({"Hero/hero_0000.fnanm", curveAnimation(30, {})});
    cs.actors.push_back(hero);
    CutsceneActorValues door;
    door.modelLine = "Door/Door.fnmdl";
    door.model = meshModel({{quadPart(plainTextureMaterial(), {"red.btga"})}});
    door.model.nodeNames = {"Root", "Panel"};
    // Runs parallel to nodeNames: Root has no mesh (-1), Panel uses mesh 0. The door therefore
    // still draws a single quad.
    door.model.nodeMeshes = {-1, 0};
    door.clips.push_back({"Door/door_0000.fnanm", curveAnimation(20, {})});
    cs.actors.push_back(door);
    // A member with a clip but no model is the camera. It is left out of the actor count, so the
    // viewer reports 2 actors, and its 60 frames give the "60 camera frames".
    CutsceneActorValues cam;
    cam.clips.push_back({"cam/cam.fnanm", curveAnimation(60, {})});
    cs.actors.push_back(cam);
    CwavPart part;
    part.sampleRate = 22050;
    // 2205 frames at 22050 Hz last a tenth of a second. The sample vector below has to have the
    // same length.
    part.frames = 2205;
    CwavChannel channel;
    channel.data = pcm16Bytes(std::vector<std::int16_t>(2205, 1000));
    part.channels.push_back(channel);
    cs.sound = bwavFile({cwavPart(part)});
    return cs;
}

// The fixture data: a textured quad model; a level in room Lobby with one placement whose mesh
// is the quad and one whose mesh is missing, the models lobby and attic in its model folder and
// the navigation file of its room Lobby (one grid two cells wide); a skinned model with its
// skeleton and animation; the cutscene above; and a controls file.
class Viewer : public ::testing::Test {
protected:
    void SetUp() override {
        const MaterialValues plain = plainTextureMaterial();
        // One quad of two triangles serves as three different models, which is why the expected
        // triangle counts are easy to trace back to instances.
        const Bytes quad = modelFile(meshModel({{quadPart(plain, {"red.btga"})}}));
        ArchiveWriter writer;
        writer.add("models/quad/quad.bfnmdl", quad);
        writer.add("models/quad/textures/red.btga", solidTexture({200, 60, 40, 255}));
        writer.add("models/yard/lobby.bfnmdl", quad);
        writer.add("models/yard/attic.bfnmdl", quad);

        assets::Level classLevel;
        classLevel.params = {levelTextParam("meshname", ""), levelVec3Param("initialposition", {0, 0, 0}),
                             levelVec3Param("initialorientation", {0, 0, 0})};
        writer.add("levels/props/prop_box.blvl", levelFile(classLevel));
        assets::Level level;
        // No model named gone is in the archive, so Lost is the one unresolved mesh name in the
        // level tests, while Box is the one placed instance.
        level.objects = {placed("Box", "quad", "Lobby"), placed("Lost", "gone", "Lobby")};
        assets::NavRoom room;
        room.name = "Lobby";
        // The same order as in the overlay: height scale, cell size, x origin, base height, z
        // origin.
        room.roomValues = {bits(256), bits(2), bits(10), bits(0), bits(20)};
        level.navRooms = {room};
        writer.add(kLevel, levelFile(level));
        NavGridValues grid;
        grid.width = 2;
        grid.depth = 1;
        grid.cells = {1, 0};
        // The file name joins the level's name and the room's name in lower case. There is none
        // for attic, so --nav adds nothing for that room.
        writer.add("levels/yard/yard_lobby.bfnnav", navFile({{grid}, {}}));

        MaterialValues skinned = plain;
        skinned.skinning = 1;
        // One skinned and one plain part, so posing this model must report 1 skinned part although
        // it draws 4 triangles.
        writer.add("models/skin/skin.bfnmdl", modelFile(meshModel({{quadPart(skinned, {"red.btga"}), quadPart(plain, {"red.btga"})}})));
        // Three joints in a chain, each one unit along x from its parent. Their number appears in
        // the posing line.
        writer.add("anims/skin.bfnskl",
                   skeletonFile({translatedJoint("root", -1, {0, 0, 0}, {0, 0, 0}), translatedJoint("arm", 0, {1, 0, 0}, {1, 0, 0}),
                                 translatedJoint("hand", 1, {2, 0, 0}, {1, 0, 0})}));
        writer.add("anims/wave.bfnanm", animationFile(curveAnimation(24, {})));
        addCutscene(writer, cutscene());

        const auto [qar, csv] = writer.writeTo(dir.path().string());
        // The controls file binds just two actions, which is enough to get past the check for a
        // file without bindings.
        base = {"--qar", qar, "--names", csv, "--config",
                dir.write("controls.cfg", controlsText({{"Up", "key", "W", "hold", ""}, {"Y", "key", "E", "hold", ""}}))};
        shot = (dir.path() / "o.bmp").string();
    }

    // Puts the fixture's options before the test's own and works on a copy of the settings.
    // Environment entries given by the caller, such as the audio driver, are kept and the two
    // below are added after them. The time limit replaces whatever the caller set, so that a
    // viewer that does not end cannot hold up the tests.
    ProgramResult run(std::vector<std::string> args, const RunSettings& settings = {}) {
        args.insert(args.begin(), base.begin(), base.end());
        RunSettings limited = settings;
        limited.limitSeconds = 60;
        limited.environment.emplace_back("VOREL_HIDDEN_WINDOW", "1");
        // The viewer ends SDL, which unloads the GL driver; what the driver kept until then is
        // left to the leak checker as leaks of a module that is gone, which no suppression can
        // name. Every other sanitizer check stays on.
        const char* asan = std::getenv("ASAN_OPTIONS");
        // Appending after a colon keeps the options already set in the environment and changes
        // leak detection alone.
        limited.environment.emplace_back("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0");
        return runProgram(kProgram, args, limited);
    }

    TempDir dir;
    std::vector<std::string> base;
    std::string shot;
};

// Runs without the fixture's archive options, since each of these errors has to come before a file
// is opened. Several lines break two rules at once to pin the order: a lone --skeleton with
// nothing to show gives the usage text, and --anim with just a level reports the missing partner
// before the missing model.
TEST_F(Viewer, CommandLineErrorsNameTheArgument) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // 1e39 fits a double but not a float, so --yaw calls it out of range. 1e400 overflows the
    // double too and is reported as not a number. --frame is not held to the float bounds, as the
    // next test shows with -1e300.
    const Case cases[] = {
        {{}, kUsage},
        {{"--nav", "--characters", "--room", "x"}, kUsage},
        {{"--level"}, "vorel-viewer: --level: missing value: ''\n"},
        {{"--qar", ""}, "vorel-viewer: --qar: empty value: ''\n"},
        {{"--cull", "CW", "m"}, "vorel-viewer: --cull: expected none, cw or ccw: 'CW'\n"},
        {{"--fps", "0", "m"}, "vorel-viewer: --fps: expected above 0: '0'\n"},
        {{"--fps", "-1e-300", "m"}, "vorel-viewer: --fps: expected above 0: '-1e-300'\n"},
        {{"--eye", "1,2", "m"}, "vorel-viewer: --eye: expected X,Y,Z: '1,2'\n"},
        {{"--eye", "1,2,3,4", "m"}, "vorel-viewer: --eye: expected X,Y,Z: '1,2,3,4'\n"},
        {{"--eye", "1,x,3", "m"}, "vorel-viewer: --eye: not a number: 'x'\n"},
        {{"-x"}, "vorel-viewer: -x: unknown option: '-x'\n"},
        {{"m", "--Nav"}, "vorel-viewer: --Nav: unknown option: '--Nav'\n"},
        {{"--yaw", "abc", "m"}, "vorel-viewer: --yaw: not a number: 'abc'\n"},
        {{"--pitch", "nan", "m"}, "vorel-viewer: --pitch: not a number: 'nan'\n"},
        // Any finite float: the bounds are those of float, not of double.
        {{"--yaw", "1e39", "m"}, "vorel-viewer: --yaw: out of range, allowed -3.40282e+38 to 3.40282e+38: '1e39'\n"},
        {{"--brightness", "-4e38", "m"}, "vorel-viewer: --brightness: out of range, allowed -3.40282e+38 to 3.40282e+38: '-4e38'\n"},
        {{"--frame", "1e400", "m"}, "vorel-viewer: --frame: not a number: '1e400'\n"},
        // The three final checks, in their order.
        {{"--skeleton", "s", "m"}, "vorel-viewer: --skeleton and --anim go together\n"},
        {{"--anim", "a", "--level", "l"}, "vorel-viewer: --skeleton and --anim go together\n"},
        {{"--skeleton", "s", "--anim", "a", "--level", "l"}, "vorel-viewer: --anim needs a model argument to pose\n"},
        {{"--skeleton", "s", "--anim", "a", "--cutscene", "c"}, "vorel-viewer: --anim needs a model argument to pose\n"},
        {{"--skeleton", "s"}, kUsage},
    };
    for (const Case& c : cases) {
        const ProgramResult result = runProgram(kProgram, c.args);
        EXPECT_EQ(result.exitCode, 1) << c.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "") << c.err;
    }
}

// Every one of these passes the command line: each fails at the controls file, which comes
// before anything else of the run, and with no display at all.
TEST_F(Viewer, ValidCommandLinesReachTheControlsFileWithoutADisplay) {
    const std::string missing = (dir.path() / "none.cfg").string();
    // These are the accepted edges: an empty model path, a cutscene or level without a model, a
    // frame far outside float range, a yaw just inside it, and a pitch too small for a float.
    // Options may also follow the model.
    const std::vector<std::vector<std::string>> lines = {
        {"m"},
        {""},
        {"--cutscene", "csdata/models/intro_a"},
        {"--level", "l", "--room", "Lobby", "--nav", "--characters", "--exclude", "Glass"},
        {"--cull", "none", "--fps", "0.5", "--eye", "1,2,3", "--frame", "-1e300", "m"},
        {"--skeleton", "s", "--anim", "a", "--frame", "0", "m", "--yaw", "-3.4e38", "--pitch", "1e-50"},
    };
    // Taken by value, because the config option is inserted into each list before it is used.
    for (std::vector<std::string> args : lines) {
        args.insert(args.begin(), {"--config", missing});
        RunSettings headless;
        headless.environment = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
        const ProgramResult result = runProgram(kProgram, args, headless);
        EXPECT_EQ(result.exitCode, 1) << args.back();
        EXPECT_EQ(result.err, "vorel-viewer: cannot open controls: " + missing + "\n") << args.back();
        EXPECT_EQ(result.out, "");
    }
}

// A controls file that is there but cannot be used is named, as the game names it.
TEST_F(Viewer, AControlsFileThatCannotBeUsedIsNamed) {
    // A folder exists and is still not readable as a file, so the message carries the system's
    // reason after the path, unlike the one for a missing file.
    std::filesystem::create_directory(dir.path() / "folder.cfg");
    const std::string folder = (dir.path() / "folder.cfg").string();
    const std::string empty = dir.write("empty.cfg", std::string("# nothing bound\n"));
    const std::string bad = dir.write("bad.cfg", std::string("Up key W hold\nUp key W\n"));
    const struct {
        std::string config, err;
    } cases[] = {
        {folder, "cannot open controls: " + folder + ": Is a directory"},
        {empty, empty + ": Controls configuration has no bindings"},
        {bad, bad + ": Invalid controls configuration at line 2"},
    };
    for (const auto& c : cases) {
        RunSettings headless;
        headless.environment = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
        const ProgramResult result = runProgram(kProgram, {"--config", c.config, "m"}, headless);
        EXPECT_EQ(result.exitCode, 1) << c.config;
        EXPECT_EQ(result.err, "vorel-viewer: " + c.err + "\n");
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(Viewer, ModelScreenshotIsTheSecondFrame) {
    REQUIRE_DISPLAY();
    // Culling is switched off so that the result does not depend on which way round the quad's
    // triangles are wound.
    const ProgramResult result = run({"--cull", "none", "--screenshot", shot, "models/quad/quad.bfnmdl"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "loaded 1 instance(s) (0 placed, 0 unresolved meshnames), 2 triangles, 0 missing textures\nsaved " +
                              shot + "\n");
    EXPECT_EQ(result.err, "");
    const Bitmap bmp = readBitmap(shot);
    EXPECT_EQ(bmp.width, 960);
    // A bitmap may store a negative height to say that its rows run from top to bottom, so the
    // sign is ignored here.
    EXPECT_EQ(std::abs(bmp.height), 600);
    // The clear colour (0.16, 0.17, 0.2) in bytes is (41, 43, 51), stored blue first.
    const std::array<int, 3> clear{51, 43, 41};
    // Two opposite corners, which the quad must leave uncovered. The tolerance of 2 allows for
    // rounding of the colour on its way to bytes.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{959, 599}}) {
        const std::array<int, 3> got = bmp.bgr(x, y);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], clear[c], 2) << x << "," << y;
    }
    EXPECT_NE(bmp.bgr(480, 300), clear) << "the quad fills the middle of the picture";
}

TEST_F(Viewer, LevelPlacementsFollowTheRoom) {
    REQUIRE_DISPLAY();
    // The whole level gives Box, lobby and attic: 3 instances of 2 triangles each. Room Lobby
    // drops attic and leaves 2. Room attic keeps its own model alone, and Lost is not counted as
    // unresolved there because it belongs to Lobby. The overlay then adds 1 instance and 4
    // triangles, for example 3 + 1 = 4 and 6 + 4 = 10.
    struct Case {
        std::vector<std::string> args;
        std::string loaded;
    };
    // Unplaced folder models count as instances, not as placed; the missing mesh is unresolved.
    const Case cases[] = {
        {{}, "loaded 3 instance(s) (1 placed, 1 unresolved meshnames), 6 triangles, 0 missing textures\n"},
        {{"--room", "LOBBY"}, "loaded 2 instance(s) (1 placed, 1 unresolved meshnames), 4 triangles, 0 missing textures\n"},
        {{"--room", "attic"}, "loaded 1 instance(s) (0 placed, 0 unresolved meshnames), 2 triangles, 0 missing textures\n"},
        // The overlay of the two cells adds one instance of four triangles.
        {{"--nav"}, "loaded 4 instance(s) (1 placed, 1 unresolved meshnames), 10 triangles, 0 missing textures\n"},
        {{"--nav", "--room", "Lobby"}, "loaded 3 instance(s) (1 placed, 1 unresolved meshnames), 8 triangles, 0 missing textures\n"},
        {{"--nav", "--room", "attic"}, "loaded 1 instance(s) (0 placed, 0 unresolved meshnames), 2 triangles, 0 missing textures\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // The screenshot also makes the viewer end by itself; without one it would keep running
        // until it is asked to stop.
        args.insert(args.end(), {"--screenshot", shot, "--level", kLevel});
        const ProgramResult result = run(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, c.loaded + "saved " + shot + "\n");
    }
}

TEST_F(Viewer, CutsceneStartsAloneAndSkipsSoundForAScreenshot) {
    REQUIRE_DISPLAY();
    const std::string cutsceneLine = "cutscene: 2 actor(s), 60 camera frames\n";
    // Hero and door each count as one instance of one quad, giving 4 triangles. The door's node
    // without a mesh adds nothing.
    const std::string loaded = "loaded 2 instance(s) (0 placed, 0 unresolved meshnames), 4 triangles, 0 missing textures\n";
    const ProgramResult result = run({"--cutscene", "csdata/models/intro_a", "--screenshot", shot});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, cutsceneLine + loaded + "saved " + shot + "\n");

    // Without a screenshot the sound is opened; an output that cannot be had leaves the
    // viewer running silently. It runs until asked to end.
    RunSettings noDevice;
    noDevice.environment = {{"SDL_AUDIODRIVER", "no_such_driver"}};
    // This text marks the point in the output after which the viewer is asked to end. The loaded
    // line is the last one printed, so the whole output is there to compare.
    noDevice.endAfter = "loaded ";
    const ProgramResult silent = run({"--cutscene", "intro_a"}, noDevice);
    EXPECT_EQ(silent.exitCode, 0) << silent.err;
    // rfind with position 0 tests for a prefix. The reason after the colon comes from the audio
    // library and is not compared.
    ASSERT_EQ(silent.out.rfind(cutsceneLine + "no audio device: ", 0), 0u) << silent.out;
    EXPECT_NE(silent.out.find("\n" + loaded), std::string::npos) << silent.out;
    // Three lines in all: cutscene, missing device, loaded. A further message would fail here.
    EXPECT_EQ(std::count(silent.out.begin(), silent.out.end(), '\n'), 3) << silent.out;

    // With a device the sound plays and nothing more is printed; a frame of 0 or more keeps
    // the sound shut.
    RunSettings dummy;
    // SDL's dummy driver accepts sound without any hardware, so this part runs on machines that
    // have no audio output.
    dummy.environment = {{"SDL_AUDIODRIVER", "dummy"}};
    dummy.endAfter = "loaded ";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--cutscene", "csdata/models/Intro_A"}, std::vector<std::string>{"--cutscene", "intro_a", "--frame", "0"},
          std::vector<std::string>{"--cutscene", "intro_a", "--frame", "12.5", "--fps", "24"}}) {
        const ProgramResult played = run(args, dummy);
        EXPECT_EQ(played.exitCode, 0) << played.err;
        EXPECT_EQ(played.out, cutsceneLine + loaded);
    }
}

TEST_F(Viewer, PosingReportsTheSkinnedPartsFirst) {
    REQUIRE_DISPLAY();
    const std::string loaded = "loaded 1 instance(s) (0 placed, 0 unresolved meshnames), 4 triangles, 0 missing textures\n";
    const ProgramResult result = run({"--skeleton", "anims/skin.bfnskl", "--anim", "anims/wave.bfnanm", "--frame", "0",
                                      "--screenshot", shot, "models/skin/skin.bfnmdl"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "posing 1 skinned part(s) with 3 joints, 24 frames\n" + loaded + "saved " + shot + "\n");

    // The posed model is the first model argument; the cutscene's line follows the posing line.
    const ProgramResult both = run({"--skeleton", "anims/skin.bfnskl", "--anim", "anims/wave.bfnanm", "--screenshot", shot,
                                    "--cutscene", "intro_a", "models/quad/quad.bfnmdl", "models/skin/skin.bfnmdl"});
    EXPECT_EQ(both.exitCode, 0) << both.err;
    // The quad comes first and has no skinned part, hence 0, even though the second model has one.
    // The total is quad 2, skin 4, hero 2 and door 2: 10 triangles in 4 instances.
    EXPECT_EQ(both.out, "posing 0 skinned part(s) with 3 joints, 24 frames\ncutscene: 2 actor(s), 60 camera frames\n"
                        "loaded 4 instance(s) (0 placed, 0 unresolved meshnames), 10 triangles, 0 missing textures\nsaved " +
                            shot + "\n");
}

TEST_F(Viewer, LoadingFailuresEndTheRunBeforeAnyLine) {
    REQUIRE_DISPLAY();
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // In the first case a good model precedes the missing one, and the output must still be empty,
    // so nothing is reported until loading has succeeded as a whole. A missing skeleton and a
    // missing animation share one message that does not say which it was. The cutscene is given as
    // a folder, and the error names the manifest looked up inside it.
    const Case cases[] = {
        {{"models/quad/quad.bfnmdl", "models/none.bfnmdl"}, "vorel-viewer: not in archive: models/none.bfnmdl\n"},
        {{"--level", "levels/none/none.blvl"}, "vorel-viewer: not in archive: levels/none/none.blvl\n"},
        {{"--skeleton", "anims/none.bfnskl", "--anim", "anims/wave.bfnanm", "models/skin/skin.bfnmdl"},
         "vorel-viewer: skeleton or animation not in archive\n"},
        {{"--skeleton", "anims/skin.bfnskl", "--anim", "anims/none.bfnanm", "models/skin/skin.bfnmdl"},
         "vorel-viewer: skeleton or animation not in archive\n"},
        {{"--cutscene", "csdata/models/outro"}, "vorel-viewer: not in archive: csdata/models/outro/manifest.bstxt\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--screenshot", shot});
        const ProgramResult result = run(args);
        EXPECT_EQ(result.exitCode, 1) << c.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "") << c.err;
    }
}

}  // namespace
}  // namespace vorel::testsupport
