// The demo as a new user plays it: the demo data written by vorel-demodata and the game runs of
// scripts/demo (the front end, a new game into the hub, the pause menu, the scripted tour). The
// tour's report shows the lever used, the enemy arrested, the car entered and studs collected;
// each screenshot shows the screens, the player, a character and the HUD over the background,
// the hub's map on the bottom screen, or the pause menu over both screens.
#include "game/game_options.hpp"
#include "tests/support/bitmap_reader.hpp"
#include "tests/support/character_fixture.hpp"
#include "tests/support/demo_kit.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/pause_menu_fixture.hpp"
#include "tests/support/process.hpp"
#include "tests/support/traffic_level_kit.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/window_shot.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <regex>
#include <set>
#include <string>

namespace vorel::testsupport {
namespace {

// The top and bottom screens of the 960 x 600 window, y counted down from the top.
std::pair<Area, Area> screens() { return windowScreens(960, 600); }

// The colours of the demo car's body, roof and windows.
const std::set<Colour> kDemoCarColours = {colourOf(kGameRunPropColour), colourOf(kDemoCarRoof), colourOf(kDemoCarGlass)};

// The update number of the first line matching `pattern` followed by " at update N", or -1.
long updateOf(const std::string& text, const std::string& pattern) {
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(pattern + " at update ([0-9]+)"))) return -1;
    return std::stol(match[1].str());
}

class DemoRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == 0) return;
        folder = std::make_unique<TempDir>();
        demo = (folder->path() / "demo").string();
        data = runProgram(VOREL_DEMODATA, {demo});
        if (data.exitCode != 0) return;
        RunSettings settings;
        settings.limitSeconds = 100;
        settings.environment = {{"SDL_AUDIODRIVER", std::string("dummy")}, {"APPDATA", std::nullopt}};
        // Ending SDL unloads the GL driver, whose remaining buffers then look like leaks; and
        // the sanitizers make the three runs several times slower.
        const char* asan = std::getenv("ASAN_OPTIONS");
        settings.environment.emplace_back("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0");
#if defined(__SANITIZE_ADDRESS__)
        settings.limitSeconds = 600;
#endif
        played = runProgram("/bin/bash", {VOREL_DEMO_SCRIPT, VOREL_BUILD_FOLDER, demo}, settings);
    }
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override {
        if (!folder) GTEST_SKIP() << "no display to open the game's window on (DISPLAY is not set)";
        ASSERT_EQ(data.exitCode, 0) << data.err;
        ASSERT_EQ(played.exitCode, 0) << played.out << played.err;
    }

    static std::string file(const std::string& name) { return demo + "/" + name; }
    void checkReport();
    void checkFrontEndShot();
    void checkHubShot();
    void checkPauseShot();
    void checkDrivingShot();

    static std::unique_ptr<TempDir> folder;
    static std::string demo;
    static ProgramResult data;
    static ProgramResult played;
};

std::unique_ptr<TempDir> DemoRun::folder;
std::string DemoRun::demo;
ProgramResult DemoRun::data;
ProgramResult DemoRun::played;

// One test for the whole demo: ctest runs each test in a process of its own, and the demo's
// runs take a while.
TEST_F(DemoRun, PlaysTheFrontEndANewGameAndTheTourWithTheirReportAndScreenshots) {
    checkReport();
    checkFrontEndShot();
    checkHubShot();
    checkPauseShot();
    checkDrivingShot();
}


TEST(DemoKit, TheNewGameLevelHoldsTheHubWhereANewGameStarts) {
    EXPECT_EQ(kDemoNewGameStart, game_options::kNewGameStart);
}

void DemoRun::checkReport() {
    SCOPED_TRACE("the tour's report");
    const std::string& out = played.out;
    const long lever = updateOf(out, "switch lever01: used");
    const long arrested = updateOf(out, "character thug1: arrested \\(destroyed, disabled\\)");
    const long zipline = updateOf(out, "zipline: use zip01");
    const long entered = updateOf(out, "vehicle car01: entered");
    EXPECT_GE(lever, 0) << out;
    EXPECT_GT(arrested, lever) << out;
    EXPECT_GT(zipline, arrested) << out;
    EXPECT_GT(entered, zipline) << out;
    std::smatch studs;
    ASSERT_TRUE(std::regex_search(out, studs, std::regex("studs: counter ([0-9]+), [0-9]+ collecting, ([0-9]+) collected")))
        << out;
    EXPECT_GT(std::stoi(studs[1].str()), 0) << out;
    EXPECT_GE(std::stoi(studs[2].str()), static_cast<int>(kDemoStuds.size())) << out;
    EXPECT_NE(out.find("super bricks: total 1, 0 collecting, 1 collected"), std::string::npos) << out;
    // The traffic runs: its cars spawned and the crossroads' lights changed; the player's car
    // ended past the crossroads.
    EXPECT_NE(out.find("traffic: 2 cars"), std::string::npos) << out;
    EXPECT_NE(out.find("pedestrians: 2 slots, limit 2, 3 spawn points, spawn data loaded"), std::string::npos) << out;
    // The new game's copy of the hub has its traffic and pedestrians too.
    const std::string hub = readFileText(file("hub.txt"));
    EXPECT_NE(hub.find("traffic: 2 cars, limit 2, 4 spawn points"), std::string::npos) << hub;
    EXPECT_NE(hub.find("pedestrians: 2 slots, limit 2, 3 spawn points, spawn data loaded"), std::string::npos) << hub;
    EXPECT_GE(updateOf(out, "traffic junction 0: pair [01] green"), 0) << out;
    std::smatch ended;
    ASSERT_TRUE(std::regex_search(out, ended, std::regex("player ended at (\\S+) (\\S+) (\\S+)"))) << out;
    EXPECT_LT(std::stof(ended[3].str()), kTrafficKitCentre[2]) << out;
    EXPECT_NE(out.find(file("drive.bmp")), std::string::npos) << out;
    // The program's stderr holds its own lines only.
    for (const char* run : {"front.err", "hub.err", "pause.err", "tour.err"}) {
        const std::string err = readFileText(file(run));
        std::smatch foreign;
        EXPECT_FALSE(std::regex_search(err, foreign, std::regex("(^|\n)(ALSA|Mesa|MESA|libEGL|libGL)")))
            << run << ": " << err;
    }
}

void DemoRun::checkFrontEndShot() {
    SCOPED_TRACE("front.bmp");
    const Bitmap shot = readBitmap(file("front.bmp"));
    ASSERT_EQ(shot.width, 960);
    const auto [top, bottom] = screens();
    const auto lit = [](const Colour& c) { return c != Colour{0, 0, 0}; };
    const int topArea = (top.x1 - top.x0) * (top.y1 - top.y0);
    const int bottomArea = (bottom.x1 - bottom.x0) * (bottom.y1 - bottom.y0);
    EXPECT_GT(count(shot, top, lit), topArea * 9 / 10);
    EXPECT_GT(count(shot, bottom, lit), bottomArea * 9 / 10);
}

void DemoRun::checkHubShot() {
    SCOPED_TRACE("hub.bmp");
    const Bitmap shot = readBitmap(file("hub.bmp"));
    const auto [top, bottom] = screens();
    const auto drawn = [](const Colour& c) { return !hubBackground(c); };
    // The player stands in the middle of the top screen, the camera behind it.
    EXPECT_GT(count(shot, part(top, 0.4f, 0.25f, 0.6f, 0.75f), drawn), 500);
    // The car kit's character stands ahead to the right, in the characters' own colour.
    EXPECT_GT(count(shot, top, [](const Colour& c) { return c == colourOf(kGoonColour); }), 200);
    // The HUD's hearts and stud counter in the top left corner.
    EXPECT_GT(count(shot, part(top, 0, 0, 0.2f, 0.25f), drawn), 100);
    // The bottom screen's map shows the player's icon over the map's picture of the ground.
    EXPECT_GT(count(shot, bottom, [](const Colour& c) { return c == colourOf(kGameRunPlayerIconColour); }), 20);
    const int bottomArea = (bottom.x1 - bottom.x0) * (bottom.y1 - bottom.y0);
    EXPECT_GT(count(shot, bottom,
                    [](const Colour& c) { return c == colourOf(kDemoMapGrass[0]) || c == colourOf(kDemoMapGrass[1]); }),
              bottomArea / 10);
}

void DemoRun::checkPauseShot() {
    SCOPED_TRACE("pause.bmp");
    const std::string out = readFileText(file("pause.txt"));
    EXPECT_NE(out.find("pause menu opened at update"), std::string::npos) << out;
    const Bitmap shot = readBitmap(file("pause.bmp"));
    const auto [top, bottom] = screens();
    // The round menu's ring on the bottom screen with Resume in its middle, the collectables'
    // icons on the top screen.
    EXPECT_GT(count(shot, bottom, [](const Colour& c) { return c == colourOf(pausecolour::kResume); }), 500);
    EXPECT_GT(count(shot, top, [](const Colour& c) { return c == colourOf(pausecolour::kTopIcon); }), 500);
}

void DemoRun::checkDrivingShot() {
    SCOPED_TRACE("drive.bmp");
    const Bitmap shot = readBitmap(file("drive.bmp"));
    const auto [top, bottom] = screens();
    const auto drawn = [](const Colour& c) { return !hubBackground(c); };
    // The car (the player is in it) in the middle of the top screen, in the car's colours.
    EXPECT_GT(count(shot, part(top, 0.3f, 0.2f, 0.7f, 0.8f), [](const Colour& c) { return kDemoCarColours.count(c) != 0; }),
              500);
    EXPECT_GT(count(shot, part(top, 0, 0, 0.2f, 0.25f), drawn), 100);
    EXPECT_GT(count(shot, bottom, [](const Colour& c) { return c == colourOf(kGameRunPlayerIconColour); }), 20);
}

}  // namespace
}  // namespace vorel::testsupport
