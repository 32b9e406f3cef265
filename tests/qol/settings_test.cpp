/*
 * Pins down the QoL settings record: its text format, the rules its setters keep, the step scales,
 * and how the file is loaded and saved. Two helpers turn text into a record and back through
 * string streams, so the format tests need no files; the last tests work in a temporary folder and
 * swap in failing file calls. A stored mix of feature switches runs through many of them: the
 * Custom preset is refused without one, and under another preset the mix is kept but not applied.
 * The process-wide active settings are exercised separately from local records.
 */
#include "qol/settings.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/qol_settings.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace vorel::testsupport {
namespace {

namespace fs = std::filesystem;
using qol::Feature;
using qol::Master;
using qol::Resolution;
using qol::Settings;
using qol::WindowMode;

// Bad text comes out as an exception, which the tests catch as text through errorText.
Settings readText(const std::string& text) {
    std::istringstream in(text);
    return qol::readSettings(in);
}

std::string written(const Settings& s) {
    std::ostringstream out;
    qol::writeSettings(out, s);
    return out.str();
}

class SettingsTest : public ::testing::Test {
    ActiveSettingsReset reset_;
};

TEST_F(SettingsTest, ReadsPresetsSwitchesAndCustomAtTheEnd) {
    // Custom is applied after the whole file, so the feature line may come after it.
    for (const char* text : {"master Custom\npc_controls off\n", "pc_controls off\nmaster Custom\n"}) {
        const Settings s = readText(text);
        EXPECT_EQ(s.master, Master::Custom) << text;
        EXPECT_TRUE(s.hasMix);
        // One feature line is enough to make a mix; the feature that is not mentioned counts as
        // off.
        EXPECT_FALSE(s.enabled(Feature::WidenedView));
        EXPECT_FALSE(s.enabled(Feature::PcControls));
    }
    const Settings mixed = readText("widened_view on\npc_controls off\nmaster Custom\n");
    EXPECT_TRUE(mixed.enabled(Feature::WidenedView));
    EXPECT_FALSE(mixed.enabled(Feature::PcControls));
    // A stored mix under another preset only keeps the switches.
    const Settings improved = readText("master Improved\nwidened_view off\n");
    EXPECT_EQ(improved.master, Master::Improved);
    // enabled() answers for the preset in force, and Improved turns the feature on. customSwitch()
    // returns the stored value, which is still off.
    EXPECT_TRUE(improved.enabled(Feature::WidenedView));
    EXPECT_FALSE(improved.customSwitch(Feature::WidenedView));

    // The message has no line number, because a missing mix is known only once the whole text has
    // been read.
    EXPECT_EQ(errorText([] { readText("master Custom\n"); }),
              "Invalid QoL configuration: master Custom without a stored mix");
    EXPECT_EQ(errorText([] { readText("# only a comment\n\nmaster Custom # later\n"); }),
              "Invalid QoL configuration: master Custom without a stored mix");
}

TEST_F(SettingsTest, EmptyAndCommentFilesGiveTheDefaults) {
    // Blank lines, lines of white space, comments and a carriage return at the end are all
    // skipped. The commented-out Custom line would throw if it were read.
    for (const char* text : {"", "\n\n", "# a comment\n   \t\n#master Custom\n", "master Original # trailing\r\n"}) {
        EXPECT_EQ(readText(text), Settings{}) << text;
    }
}

TEST_F(SettingsTest, ReadsEveryKey) {
    // The text mixes line endings, a leading tab, doubled spaces and a trailing comment, none of
    // which may change a value.
    const Settings s = readText(
        "window_mode windowed\r\nresolution 1280x720\n\tview_distance  20.0\nmouse_sensitivity 3.0 # fast\n");
    EXPECT_EQ(s.windowMode, WindowMode::Windowed);
    EXPECT_EQ(s.resolution, (Resolution{1280, 720}));
    // 20.0 is the last of the 29 distances, counted from 0; likewise 3.0 is the last of the 12
    // sensitivities.
    EXPECT_EQ(s.viewDistanceStep, 28);
    EXPECT_EQ(s.mouseSensitivityStep, 11);
    // Five digits a side is the widest size accepted, and 400x240 is the smallest.
    EXPECT_EQ(readText("resolution 99999x99999\n").resolution, (Resolution{99999, 99999}));
    EXPECT_EQ(readText("resolution 400x240\n").resolution, (Resolution{400, 240}));
}

TEST_F(SettingsTest, BadLinesNameTheirNumberAndTheWholeLine) {
    struct Case {
        // A std::string, since one case contains a zero byte, where a plain C string would end.
        // That case passes its length, 14, for the same reason.
        std::string text;
        std::string error;
    };
    // Numbers must be spelled as the writer spells them: 1.00 is refused although it equals 1.0,
    // and 4.5 lies between the steps 4.0 and 5.0. A repeated key is an error even with a new
    // value. Blank and comment lines count towards the line number, and the message keeps a
    // trailing comment.
    const Case cases[] = {
        {"master Original\n\nresolution 320x200\n", "Invalid QoL configuration at line 3: resolution 320x200"},
        {"# c\nresolution 399x240\n", "Invalid QoL configuration at line 2: resolution 399x240"},
        {"resolution 400x239\n", "Invalid QoL configuration at line 1: resolution 400x239"},
        {"resolution 0400x240\n", "Invalid QoL configuration at line 1: resolution 0400x240"},
        {"resolution 400x\n", "Invalid QoL configuration at line 1: resolution 400x"},
        {"resolution 123456x480\n", "Invalid QoL configuration at line 1: resolution 123456x480"},
        {"resolution 400X240\n", "Invalid QoL configuration at line 1: resolution 400X240"},
        {"resolution +400x240\n", "Invalid QoL configuration at line 1: resolution +400x240"},
        {"view_distance 4.5\n", "Invalid QoL configuration at line 1: view_distance 4.5"},
        {"view_distance 1.00\n", "Invalid QoL configuration at line 1: view_distance 1.00"},
        {"mouse_sensitivity 1\n", "Invalid QoL configuration at line 1: mouse_sensitivity 1"},
        {"master Original\nmaster Improved\n", "Invalid QoL configuration at line 2: master Improved"},
        {"widened_view on\npc_controls on\nwidened_view off # again\n",
         "Invalid QoL configuration at line 3: widened_view off # again"},
        {"master\n", "Invalid QoL configuration at line 1: master"},
        {"window_mode windowed now\n", "Invalid QoL configuration at line 1: window_mode windowed now"},
        {"Master Original\n", "Invalid QoL configuration at line 1: Master Original"},
        {"master original\n", "Invalid QoL configuration at line 1: master original"},
        {"widened_view yes\n", "Invalid QoL configuration at line 1: widened_view yes"},
        {"fov 90\n", "Invalid QoL configuration at line 1: fov 90"},
        // The line as read keeps its carriage return, escaped like every byte that is not printable.
        {"master Custom\nwindow_mode big\r\n", "Invalid QoL configuration at line 2: window_mode big\\x0d"},
        {std::string("master\0 \x7f\x80\xff\tx\n", 14),
         "Invalid QoL configuration at line 1: master\\x00 \\x7f\\x80\\xff\\x09x"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorText([&] { readText(c.text); }), c.error) << c.text;
}

TEST_F(SettingsTest, WritesInTheFixedOrderAndReadsBack) {
    // The preset and window mode are written even at their defaults; the other lines appear only
    // for values that were set or differ from the default.
    EXPECT_EQ(written(Settings{}), "master Original\nwindow_mode fullscreen\n");

    Settings mix;
    // Setting one switch creates the whole mix, so both features are written, the untouched one as
    // off. The preset stays Original.
    mix.setSwitch(Feature::PcControls, false);
    EXPECT_EQ(written(mix), "master Original\nwindow_mode fullscreen\nwidened_view off\npc_controls off\n");

    Settings full;
    // The switch has to come first: Custom is refused as long as there is no mix.
    full.setSwitch(Feature::WidenedView, true);
    ASSERT_TRUE(full.setMaster(Master::Custom));
    full.windowMode = WindowMode::Windowed;
    ASSERT_TRUE(full.setResolution({1920, 1080}));
    ASSERT_TRUE(full.setViewDistanceStep(13));
    // Step 0 is written as 0.25 because the default sensitivity is step 3, not 0.
    ASSERT_TRUE(full.setMouseSensitivityStep(0));
    EXPECT_EQ(written(full),
              "master Custom\nwindow_mode windowed\nresolution 1920x1080\nview_distance 5.0\n"
              "mouse_sensitivity 0.25\nwidened_view on\npc_controls off\n");
    // Reading back must give an equal record, including a mix that the preset does not use.
    for (const Settings& s : {Settings{}, mix, full}) EXPECT_EQ(readText(written(s)), s);
}

TEST_F(SettingsTest, SettersKeepTheRecordValid) {
    Settings s;
    // A size the file could not hold back is refused as well as one below the minimum.
    for (const Resolution r : {Resolution{399, 240}, Resolution{400, 239}, Resolution{100000, 500},
                               Resolution{500, 100000}, Resolution{-400, -240}}) {
        EXPECT_FALSE(s.setResolution(r)) << qol::resolutionText(r);
        EXPECT_FALSE(s.resolution.has_value());
    }
    EXPECT_TRUE(s.setResolution({99999, 99999}));
    EXPECT_EQ(readText(written(s)), s);

    EXPECT_FALSE(s.setMaster(Master::Custom));
    EXPECT_EQ(s.master, Master::Original);
    // Without a mix the cycle has two stops, Original and Improved. Once a switch is set, Custom
    // joins between Improved and Original.
    EXPECT_EQ(s.cycleMaster(), Master::Improved);
    EXPECT_EQ(s.cycleMaster(), Master::Original);
    s.setSwitch(Feature::WidenedView, false);
    EXPECT_TRUE(s.hasMix);
    EXPECT_EQ(s.master, Master::Original);
    EXPECT_EQ(s.cycleMaster(), Master::Improved);
    EXPECT_EQ(s.cycleMaster(), Master::Custom);
    EXPECT_EQ(s.cycleMaster(), Master::Original);

    // A refused step returns false and leaves the old value, here the defaults 0 and 3.
    EXPECT_FALSE(s.setViewDistanceStep(29));
    EXPECT_FALSE(s.setViewDistanceStep(-1));
    EXPECT_FALSE(s.setMouseSensitivityStep(12));
    EXPECT_EQ(s.viewDistanceStep, 0);
    EXPECT_EQ(s.mouseSensitivityStep, 3);
    // The features are numbered 0 and 1, so 2 is the first value outside. Unlike the step setters,
    // this throws.
    EXPECT_THROW(s.setSwitch(static_cast<Feature>(2), true), std::out_of_range);
    EXPECT_THROW(static_cast<void>(s.customSwitch(static_cast<Feature>(2))), std::out_of_range);

    // Without a stored size the desktop's is used, provided it reaches 400x240; 320x200 gives no
    // result. A stored size wins even when it is larger than the desktop.
    EXPECT_EQ(Settings{}.effectiveResolution({1920, 1080}), (Resolution{1920, 1080}));
    EXPECT_FALSE(Settings{}.effectiveResolution({320, 200}).has_value());
    EXPECT_EQ(s.effectiveResolution({1920, 1080}), (Resolution{99999, 99999}));
}

TEST_F(SettingsTest, NamesAndTexts) {
    EXPECT_STREQ(qol::masterName(Master::Improved), "Improved");
    EXPECT_STREQ(qol::masterName(Master::Custom), "Custom");
    // Values outside the enums get a fallback name instead of an error.
    EXPECT_STREQ(qol::masterName(static_cast<Master>(7)), "Original");
    EXPECT_STREQ(qol::windowModeName(static_cast<WindowMode>(5)), "windowed");
    // The text is made without any range check, so it can also describe a refused size.
    EXPECT_EQ(qol::resolutionText({-3, 720}), "-3x720");
    // Wrapping one side in std::string compares the characters even if the table holds plain
    // pointers.
    EXPECT_EQ(qol::featureTable[1].key, std::string("pc_controls"));
    EXPECT_EQ(qol::featureTable[0].label, std::string("Widened view"));
}

TEST_F(SettingsTest, StepScales) {
    // The menu's lists of texts, written out independently of the formula.
    const char* const distances[] = {"1.0",  "1.25", "1.5",  "1.75", "2.0",  "2.25", "2.5",  "2.75",
                                     "3.0",  "3.25", "3.5",  "3.75", "4.0",  "5.0",  "6.0",  "7.0",
                                     "8.0",  "9.0",  "10.0", "11.0", "12.0", "13.0", "14.0", "15.0",
                                     "16.0", "17.0", "18.0", "19.0", "20.0"};
    // Steps 0 to 12 rise by a quarter from 1.0 to 4.0, and from there each step adds 1: step 8 is
    // 3.0, step 13 is 5.0 and step 28 is 20.0.
    for (int step = 0; step <= 28; ++step) {
        EXPECT_EQ(qol::viewDistanceText(step), distances[step]);
        EXPECT_EQ(qol::parseViewDistance(distances[step]), step);
        EXPECT_FLOAT_EQ(qol::viewDistanceFactor(step), std::stof(distances[step]));
    }
    const char* const sensitivities[] = {"0.25", "0.5", "0.75", "1.0", "1.25", "1.5",
                                         "1.75", "2.0", "2.25", "2.5", "2.75", "3.0"};
    // This scale has no bend: the factor is (step + 1) / 4, so step 3 gives 1.0 and step 11 gives
    // 3.0.
    for (int step = 0; step <= 11; ++step) {
        EXPECT_EQ(qol::mouseSensitivityText(step), sensitivities[step]);
        EXPECT_EQ(qol::parseMouseSensitivity(sensitivities[step]), step);
        EXPECT_FLOAT_EQ(qol::mouseSensitivityFactor(step), std::stof(sensitivities[step]));
    }
    EXPECT_EQ(qol::viewDistanceLabel(2), "1.5x");
    EXPECT_EQ(qol::mouseSensitivityLabel(3), "1.0x");
    // The decimal part is required: 20.0 is a valid text and 20 is not.
    EXPECT_FALSE(qol::parseViewDistance("20").has_value());
    EXPECT_FALSE(qol::parseMouseSensitivity("").has_value());

    struct Bad {
        std::function<void()> call;
        std::string error;
    };
    const Bad bad[] = {
        {[] { qol::viewDistanceFactor(29); }, "view distance step 29 is outside 0..28"},
        {[] { qol::viewDistanceText(-1); }, "view distance step -1 is outside 0..28"},
        {[] { qol::viewDistanceLabel(30); }, "view distance step 30 is outside 0..28"},
        {[] { qol::mouseSensitivityFactor(12); }, "mouse sensitivity step 12 is outside 0..11"},
        {[] { qol::mouseSensitivityLabel(-2); }, "mouse sensitivity step -2 is outside 0..11"},
        {[] {
             Settings s;
             // The field is written directly because the setter would refuse 12, and the range
             // check in the reading function has to be reached.
             s.mouseSensitivityStep = 12;
             qol::mouseSecondsPerPixel(s);
         },
         "mouse sensitivity step 12 is outside 0..11"},
    };
    for (const Bad& b : bad) {
        try {
            b.call();
            ADD_FAILURE() << "no error for " << b.error;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), b.error);
        }
    }
}

TEST_F(SettingsTest, EffectiveFactorsAndTheActiveCopy) {
    // The call without an argument uses the active settings, whose default factor of 1.0 leaves
    // 0.0018 seconds per pixel.
    EXPECT_FLOAT_EQ(qol::mouseSecondsPerPixel(), 0.0018f);
    Settings s;
    s.setMouseSensitivityStep(11);
    // The preset is still Original here, so sensitivity applies under it, unlike the view distance
    // below.
    EXPECT_EQ(qol::mouseSecondsPerPixel(s), 3.0f * 0.0018f);

    ASSERT_TRUE(s.setViewDistanceStep(28));
    // Step 28 is stored, but under Original it counts as step 0 and the factor is 1.
    EXPECT_EQ(qol::effectiveViewDistanceStep(s), 0);
    EXPECT_EQ(qol::effectiveViewDistanceFactor(s), 1.0f);
    qol::setActiveSettings(s);
    EXPECT_EQ(qol::viewDistance(260.0f), 260.0f);
    EXPECT_FALSE(qol::enabled(Feature::PcControls));

    s.master = Master::Improved;
    qol::setActiveSettings(s);
    EXPECT_EQ(qol::effectiveViewDistanceStep(s), 28);
    // With Improved active the stored step takes effect: 260 x 20 = 5200.
    EXPECT_EQ(qol::viewDistance(260.0f), 5200.0f);
    EXPECT_TRUE(qol::enabled(Feature::PcControls));
    EXPECT_EQ(qol::activeSettings(), s);
    EXPECT_EQ(qol::mouseSecondsPerPixel(), 3.0f * 0.0018f);
}

TEST_F(SettingsTest, PathBesideTheControlsFile) {
    // The file name after the last slash is replaced. A path without a slash gets the current
    // folder in front.
    EXPECT_EQ(qol::settingsPathFor("config/controls.cfg"), "config/qol.cfg");
    EXPECT_EQ(qol::settingsPathFor("controls.cfg"), "./qol.cfg");
    EXPECT_EQ(qol::settingsPathFor("/etc/vorel/c.cfg"), "/etc/vorel/qol.cfg");
    EXPECT_EQ(qol::settingsPathFor("/c.cfg"), "/qol.cfg");
    // A backslash does not separate folders here, so the whole text counts as a file name.
    EXPECT_EQ(qol::settingsPathFor("a\\b\\c.cfg"), "./qol.cfg");
}

TEST_F(SettingsTest, LoadsAndSavesTheFile) {
    TempDir dir;
    const std::string path = (dir.path() / "qol.cfg").string();
    // A missing file is not an error and gives the defaults.
    EXPECT_EQ(qol::loadSettings(path), Settings{});

    Settings s;
    s.master = Master::Improved;
    s.setResolution({800, 600});
    qol::saveSettings(path, s);
    // Nothing but the target may remain in the folder, so any temporary file of the save has to be
    // gone.
    EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"qol.cfg"});
    EXPECT_EQ(readFileText(path), "master Improved\nwindow_mode fullscreen\nresolution 800x600\n");
    EXPECT_EQ(qol::loadSettings(path), s);

    // A fault of the text names the file in front.
    const std::string bad = dir.write("bad.cfg", std::string("master Original\nmaster Custom\n"));
    EXPECT_EQ(errorText([&] { qol::loadSettings(bad); }), bad + ": Invalid QoL configuration at line 2: master Custom");
    const std::string custom = dir.write("custom.cfg", std::string("master Custom\n"));
    EXPECT_EQ(errorText([&] { qol::loadSettings(custom); }),
              custom + ": Invalid QoL configuration: master Custom without a stored mix");
    // Something at the path that does not open as a file: the system's cause follows the path.
    fs::create_directory(dir.path() / "folder.cfg");
    const std::string folder = (dir.path() / "folder.cfg").string();
    EXPECT_EQ(errorText([&] { qol::loadSettings(folder); }), "Cannot read QoL configuration " + folder + ": Is a directory");
    const std::string loop = (dir.path() / "loop.cfg").string();
    // A link to itself cannot be resolved, which gives a second cause that is not a missing file.
    fs::create_symlink(loop, loop);
    EXPECT_EQ(errorText([&] { qol::loadSettings(loop); }),
              "Cannot read QoL configuration " + loop + ": Too many levels of symbolic links");
}

TEST_F(SettingsTest, EveryFailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
    TempDir dir;
    const std::string path = (dir.path() / "qol.cfg").string();
    // A good file comes first, so that each failed save has old content to keep.
    qol::saveSettings(path, Settings{});
    Settings changed;
    changed.windowMode = WindowMode::Windowed;

    enum class Fail { Create, Write, Sync, Close, Replace };
    for (const Fail fail : {Fail::Create, Fail::Write, Fail::Sync, Fail::Close, Fail::Replace}) {
        // Each round starts from the real calls and replaces one, so the steps before the fault
        // really happen and leave something to clean up.
        save::FileCalls calls = save::posixFileCalls();
        if (fail == Fail::Create) calls.createNew = [](const std::string&, int&) { return EACCES; };
        if (fail == Fail::Write) {
            calls.write = [](int, const std::uint8_t*, std::size_t, std::size_t&) { return ENOSPC; };
        }
        if (fail == Fail::Sync) calls.sync = [](int) { return EIO; };
        if (fail == Fail::Close) {
            // The real call is copied before it is replaced; calling calls.close from inside the
            // lambda would reach the lambda itself. The handle is truly closed, so no descriptor
            // leaks, and only the reported result is a failure.
            const auto realClose = calls.close;
            calls.close = [realClose](int handle) {
                realClose(handle);
                return EIO;
            };
        }
        if (fail == Fail::Replace) calls.moveReplace = [](const std::string&, const std::string&) { return EXDEV; };
        EXPECT_EQ(errorText([&] { qol::saveSettings(path, changed, calls); }), "Cannot write QoL configuration " + path)
            << static_cast<int>(fail);
        // The old text is still whole after every kind of failure, so the new text must not go
        // into the target directly.
        EXPECT_EQ(readFileText(path), "master Original\nwindow_mode fullscreen\n");
        EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"qol.cfg"});
    }

    // A folder where the file should be: the real rename fails.
    const fs::path blocked = dir.path() / "blocked";
    fs::create_directories(blocked / "qol.cfg");
    const std::string target = (blocked / "qol.cfg").string();
    // Unlike a failed load, a failed save names only the path and not the system's cause.
    EXPECT_EQ(errorText([&] { qol::saveSettings(target, changed); }), "Cannot write QoL configuration " + target);
    EXPECT_EQ(folderNames(blocked), std::vector<std::string>{"qol.cfg"});
    EXPECT_TRUE(fs::is_directory(target));
}

}  // namespace
}  // namespace vorel::testsupport
