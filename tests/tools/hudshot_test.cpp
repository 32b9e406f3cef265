/*
 * Runs the hudshot program on a small archive and checks its printed lines, the bitmaps it writes
 * and the way it fails. hudshotFixture adds HUD and map data to the pause menu's, and ShotRun
 * writes that to disk and supplies the arguments for a script. The failure tests fix an order:
 * options are checked first, then the data is opened, then the whole script is parsed, and
 * commands run last. The other tests cover HUD shots, pause shots with buttons and touch, and map
 * shots.
 */
#include "tests/support/archive_writer.hpp"
#include "tests/support/bitmap_reader.hpp"
#include "tests/support/layout_writer.hpp"
#include "tests/support/overlay_fixture.hpp"
#include "tests/support/pause_menu_fixture.hpp"
#include "tests/support/process.hpp"
#include "tests/support/text_writer.hpp"
#include "tests/support/ui_fixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vorel::testsupport {
namespace {

ProgramResult hudshot(const std::vector<std::string>& args) { return runProgram(VOREL_HUDSHOT, args); }

constexpr Rgba kHeart{200, 0, 0, 255};
constexpr Rgba kPortrait{70, 80, 90, 255};
constexpr Rgba kMapRed{255, 0, 0, 255};

// The pause menu's data with a HUD whose stud counter box is (300, 10, 60, 20), and a
// bottom-screen map for "level3".
FrontEndFixture hudshotFixture() {
    FrontEndFixture f = pauseMenuFixture();
    assets::UiLayout main = hudMainLayout();
    for (assets::UiElement& e : main.root.children) {
        if (e.name == "Stud_Count") e.x = 280;  // its "Studs_Count" sits at (20, 10) inside it
    }
    f.with("sprites/ui_hud/blend/main.bxaml", layoutFile(main));
    f.with("sprites/ui_hud/blend/images/ui_hearts_control.bxaml", layoutFile(hudHeartLayout(0.4f)));
    f.with("sprites/ui_hud/blend/images/heartsbg_cop.bpng", pictureFile(solidPicture(16, 16, {10, 20, 30, 255})));
    f.with("sprites/ui_hud/blend/images/heartsbg_generic.bpng", pictureFile(solidPicture(16, 16, {40, 50, 60, 255})));
    f.with("sprites/portraits/police.bpng", pictureFile(solidPicture(16, 16, kPortrait)));
    f.with("sprites/ui_hud/blend/images/heart.bpng", pictureFile(solidPicture(8, 8, kHeart)));
    f.with("sprites/ui_hud/blend/images/ui_heartvehicle_3ds.bpng", pictureFile(solidPicture(8, 8, {0, 0, 200, 255})));
    f.with("sprites/commonkolv/pickups_commonstud.btga", pictureFile(solidPicture(128, 128, {10, 250, 77, 255})));
    f.with("sprites/ui_hud/ui_cameralocked.btga", pictureFile(solidPicture(16, 24, {0, 200, 0, 255})));

    std::array<float, 16> m{};
    // These two factors scale 512 units to 1; the elements not set here stay zero from the braces.
    m[0] = 1.0f / 512;
    m[9] = 1.0f / 512;
    m[15] = 1.0f;
    f.with("sprites/ui_bottomscreen/maps/level3.txt", mapFile(m, {}, 1024, 1024));
    f.with("sprites/ui_bottomscreen/maps/level3.btga", pictureFile(solidPicture(64, 64, kMapRed)));
    f.with("sprites/ui_bottomscreen/maps/playericon.btga", pictureFile(solidPicture(8, 8, {0, 255, 0, 255})));
    f.with("sprites/ui_bottomscreen/maps/waypoint.btga", pictureFile(solidPicture(16, 16, {0, 0, 255, 255})));
    f.with("sprites/ui_bottomscreen/maps/waypointoffscreen.btga", pictureFile(solidPicture(24, 8, {0, 0, 255, 255})));
    assets::UiLayout panel;  // an empty map buttons panel
    panel.root = uiElement(1, "Root", 0, 0, 320, 240);
    f.with("sprites/blend/mapbuttons/mapbuttons.bxaml", layoutFile(panel));
    return f;
}

struct ShotRun {
    // The program does not create its output folder, as the last test shows, so it is made here,
    // after archive has set up the directory it sits in.
    ShotRun() : archive(hudshotFixture().entries) { std::filesystem::create_directories(output()); }
    std::string output() const { return (archive.dir.path() / "out").string(); }
    std::string file(const std::string& name) const { return output() + "/" + name; }
    // The order matters: tests replace the archive path as element 1 and the output folder as
    // element 5.
    std::vector<std::string> args(const std::string& script) const {
        return {"--qar", archive.qar, "--names", archive.names, "--output", output(), "--script", script};
    }
    ArchiveFolder archive;
};

TEST(Hudshot, CommandLineFailures) {
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, "vorel-hudshot: --script is required\n"},
        {{"--frob", "x"}, "vorel-hudshot: --frob: unknown option: '--frob'\n"},
        {{"--script"}, "vorel-hudshot: --script: missing value: ''\n"},
        {{"--output", ""}, "vorel-hudshot: --output: empty value: ''\n"},
        {{"--Script", "run 1"}, "vorel-hudshot: --Script: unknown option: '--Script'\n"},
        // A value that begins with two hyphens is a value; the data is then looked for.
        {{"--qar", "/nonexistent/x.qar", "--output", "--qar"}, "vorel-hudshot: --script is required\n"},
    };
    // In the last row the archive path does not exist, yet the missing script is what gets
    // reported, so required options are checked before the archive is opened.
    for (const auto& c : cases) {
        const ProgramResult r = hudshot(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

TEST(Hudshot, ScriptFailuresComeBeforeAnyShot) {
    ShotRun run;
    // A closing semicolon counts as an empty command. Touch takes x up to 319, the last column of
    // the 320-wide bottom screen, and a ring of 3.5 is refused for its range, not for being a
    // fraction.
    const struct {
        std::string script;
        std::string err;
    } cases[] = {
        {"hearts 7", "out of range, allowed 0 to 6: '7'"},
        {"shot a;run 5;", "empty command: ''"},
        {"   ", "empty command: '   '"},
        {"shot a;run", "expected run N: 'run'"},
        {"shot a;press Start", "unknown button: 'Start'"},
        {"brickbank", "expected brickcount TOTAL / brickbank TOTAL: 'brickbank'"},
        {"brickcount 1 2", "expected brickcount TOTAL / brickbank TOTAL: 'brickcount 1 2'"},
        {"ring 3.5", "out of range, allowed 0 to 3: '3.5'"},
        {"touch 320 10 1", "out of range, allowed 0 to 319: '320'"},
        {"marker 1 inf", "not a number: 'inf'"},
        {"shot a b", "expected shot NAME: 'shot a b'"},
        {"jump 3", "unknown command: 'jump'"},
        {"studs 4 1", "out of range, allowed 0 to 3: '4'"},
    };
    // The script is parsed to its end before its first command runs: "shot a;run" is a valid shot
    // followed by a bad command, and it must leave no a.bmp.
    for (const auto& c : cases) {
        const ProgramResult r = hudshot(run.args(c.script));
        EXPECT_EQ(r.exitCode, 1) << c.script;
        EXPECT_EQ(r.err, "vorel-hudshot: " + c.err + "\n") << c.script;
        EXPECT_EQ(r.out, "") << c.script;
        EXPECT_FALSE(std::filesystem::exists(run.file("a.bmp"))) << c.script;
    }
}

TEST(Hudshot, DataIsOpenedBeforeTheScriptIsRead) {
    ShotRun run;
    std::vector<std::string> args = run.args("hearts 7");
    // Archive and script are both bad here, and the error has to name the archive.
    args[1] = run.archive.qar + ".missing";
    const ProgramResult r = hudshot(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.find("out of range"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(".missing"), std::string::npos) << r.err;
}

TEST(Hudshot, PressBeforePauseFailsAfterEarlierShots) {
    ShotRun run;
    // Whether pause came first is checked as the command runs, not during parsing, so the shot
    // before it is already on disk when the run fails.
    for (const std::string command : {"press START", "touch 10 10 2"}) {
        const ProgramResult r = hudshot(run.args("shot early;" + command));
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, std::string("vorel-hudshot: ") + (command[0] == 'p' ? "press" : "touch") +
                             " needs pause first\n");
        EXPECT_TRUE(std::filesystem::exists(run.file("early.bmp")));
    }
}

TEST(Hudshot, HudShotWritesColourAndMask) {
    ShotRun run;
    const ProgramResult r = hudshot(run.args("hearts 3;run 30;shot a"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The sink is the centre of the stud counter's box (300, 10, 60, 20): 300 + 60 / 2 = 330 and
    // 10 + 20 / 2 = 20.
    EXPECT_EQ(r.out, "a: hearts 3, studs 0, bar state 0, sink 330 20\n");
    const Bitmap colour = readBitmap(run.file("a.bmp"));
    const Bitmap mask = readBitmap(run.file("a-mask.bmp"));
    EXPECT_EQ(colour.width, 400);
    // A bitmap's height field is negative when its rows are stored from the top down, so the sign
    // is dropped before comparing.
    EXPECT_EQ(std::abs(colour.height), 240);
    EXPECT_EQ(mask.width, 400);
    EXPECT_EQ(std::abs(mask.height), 240);
    // The portrait at (16, 0) is opaque: its colour over black, a white mask.
    EXPECT_EQ(colour.bgr(20, 4), (std::array<int, 3>{kPortrait.b, kPortrait.g, kPortrait.r}));
    EXPECT_EQ(mask.bgr(20, 4), (std::array<int, 3>{255, 255, 255}));
    // Nothing drawn at the bottom right: black and a black mask.
    EXPECT_EQ(colour.bgr(390, 230), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(mask.bgr(390, 230), (std::array<int, 3>{0, 0, 0}));
}

TEST(Hudshot, StudsShowTheBar) {
    ShotRun run;
    const ProgramResult r = hudshot(run.args("studs 1 1234;run 2;shot s"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // rfind at position 0 is a prefix test. It leaves the bar state number open but still fixes
    // the 4 hearts shown when the script sets none.
    EXPECT_EQ(r.out.rfind("s: hearts 4, studs 1234, bar state ", 0), 0u) << r.out;
}

TEST(Hudshot, PauseShots) {
    ShotRun run;
    {
        // B comes right after pause with no run between: no sound is printed and the menu is in
        // state 2, not closed.
        const ProgramResult r = hudshot(run.args("pause;press B;shot p"));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "p: pause selected 0, menu state 2, text Resume\n");
        const Bitmap p = readBitmap(run.file("p.bmp"));
        EXPECT_EQ(p.width, 400);
        // A pause shot holds both screens in one 480-row picture and has no mask beside it.
        EXPECT_EQ(std::abs(p.height), 480);
        EXPECT_FALSE(std::filesystem::exists(run.file("p-mask.bmp")));
    }
    {
        // With 40 updates before it, B does print its sounds, and the 40 after it let the menu
        // close before the shot.
        const ProgramResult r = hudshot(run.args("pause;run 40;press B;run 40;shot q"));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "pause sound 17\npause sound 17\nq: pause selected 0, menu state 0, closed, text Resume\n");
    }
    {
        // Credits: the entry has no action here; Options after a volume step asks for a save.
        const ProgramResult r =
            hudshot(run.args("pause;run 20;press RIGHT;run 10;press RIGHT;run 10;press A;shot c"));
        // Two RIGHT steps take the selection from 0 to 2, with one sound 18 each; A adds sound 20
        // and the entry line, and the menu stays open.
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "pause sound 18\npause sound 18\npause sound 20\npause entry 2 (not available here)\n"
                         "c: pause selected 2, menu state 1, text Credits\n");
    }
    {
        // One RIGHT selects entry 1. A opens its page, DOWN changes a setting and B leaves it, so
        // the save line comes after the last sound and before the shot.
        const ProgramResult r = hudshot(
            run.args("pause;run 20;press RIGHT;run 10;press A;run 30;press DOWN;press B;run 30;shot o"));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // B after the step: the ring's close sound, then the save, then the main page again.
        EXPECT_EQ(r.out, "pause sound 18\npause sound 20\npause sound 17\npause sound 18\npause sound 17\n"
                         "pause options save\no: pause selected 1, menu state 1, text Options\n");
    }
}

TEST(Hudshot, TouchSendsHeldUpdatesThenARelease) {
    ShotRun run;
    // A tap of the middle ring button, held three updates: the release chooses Resume.
    const ProgramResult r = hudshot(run.args("pause;run 20;touch 160 170 3;run 30;shot t"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Choosing by touch prints sounds 20 and 17, where B prints 17 twice; both end closed on
    // Resume.
    EXPECT_EQ(r.out, "pause sound 20\npause sound 17\nt: pause selected 0, menu state 0, closed, text Resume\n");
}

TEST(Hudshot, MapShotWritesTheBottomScreenAndPrintsNothing) {
    ShotRun run;
    // map writes its own bitmap, named by its last argument, so the script has no shot command. A
    // level without map data is not an error: the second map still writes a file.
    const ProgramResult r = hudshot(run.args("marker 10 20;ring 2;map level3 0 0 0 0 m;map nomap 0 0 0 0 n"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const Bitmap m = readBitmap(run.file("m.bmp"));
    EXPECT_EQ(m.width, 320);
    EXPECT_EQ(std::abs(m.height), 240);
    EXPECT_EQ(m.bgr(40, 40), (std::array<int, 3>{0, 0, 255}));  // the red map
    const Bitmap n = readBitmap(run.file("n.bmp"));
    EXPECT_EQ(n.bgr(40, 40), (std::array<int, 3>{0, 0, 0}));
}

TEST(Hudshot, MissingOutputFolderFailsTheFirstShot) {
    ShotRun run;
    std::vector<std::string> args = run.args("shot a");
    // Points --output at a folder that was not created, so writing the first bitmap fails.
    args[5] = run.output() + "/missing";
    const ProgramResult r = hudshot(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind("vorel-hudshot: cannot write ", 0), 0u) << r.err;
}

}  // namespace
}  // namespace vorel::testsupport
