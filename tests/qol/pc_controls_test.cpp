/*
 * Checks the PC controls files: where they lie, how they are made and completed from built-in
 * defaults, and which one is in force. keepControlsFile is the centre: it writes a missing file,
 * leaves a complete one untouched, appends defaults for actions without a binding, and refuses a
 * file it cannot read as bindings. activeControls and activeControlsForSet build on it and pick
 * the file for walking or driving. Most tests work in a temporary folder and compare whole file
 * contents and the folder's listing, so a stray temporary file shows up as well.
 */
#include "qol/pc_controls.hpp"
#include "qol/controls_ports.hpp"

#include "tests/support/controls_writer.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <cerrno>
#include <filesystem>

namespace vorel::testsupport {
namespace {

namespace fs = std::filesystem;
using qol::BindingEntry;
using runtime::sdlKeyNamer;
using runtime::sdlKeyResolver;

// Reads raw bytes, so line endings, comments and spacing count in each comparison.
std::string fileText(const std::string& path) {
    const Bytes bytes = readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Sorted, because a directory iterator gives its entries in no fixed order.
std::vector<std::string> folderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The built-in files, line for line as the PC defaults are documented.
const char* const kOnFootFile =
    "Up key W hold\nUp key Up hold\nDown key S hold\nDown key Down hold\nLeft key A hold\nLeft key Left hold\n"
    "Right key D hold\nRight key Right hold\nA key E hold\nA key Return hold\nB key Space hold\nX key F hold\n"
    "Y mouse Left hold\nY key R hold\nL key Z hold\nL mouse Middle hold\nR key C hold\nR mouse Middle hold\n"
    "Start key Keypad_Enter hold\nSelect key Tab hold\nWalk key Left_Ctrl hold\nWalk key Left_Alt hold\n"
    "DebugOverlay key F3 toggle\nFullscreen key F11 hold\n";
// Driving has no Up or Down lines: W and the Up key press A, while S, Down and Space press B. That
// makes 21 lines against the 24 for walking. In both files L and R share the middle mouse button.
const char* const kVehicleFile =
    "Left key A hold\nLeft key Left hold\nRight key D hold\nRight key Right hold\nA key W hold\nA key Up hold\n"
    "B key S hold\nB key Down hold\nB key Space hold\nX key F hold\nY key H hold\nL key Z hold\nL mouse Middle hold\n"
    "R key C hold\nR mouse Middle hold\nStart key Keypad_Enter hold\nSelect key Tab hold\nWalk key Left_Ctrl hold\n"
    "Walk key Left_Alt hold\nDebugOverlay key F3 toggle\nFullscreen key F11 hold\n";

// File operations that count the temporary files made.
save::FileCalls countingCalls(int& created) {
    save::FileCalls calls = save::posixFileCalls();
    // Copied out before the member is replaced; a wrapper that called calls.createNew would end up
    // calling itself. The counter is held by reference and must outlive the returned calls.
    const auto real = calls.createNew;
    calls.createNew = [&created, real](const std::string& path, int& handle) {
        ++created;
        return real(path, handle);
    };
    return calls;
}

// Only the folder of the given path matters. Its file name is replaced, so mine.cfg leads to the
// same two names as controls.cfg.
TEST(PcControlsFiles, LieBesideTheControlsFile) {
    struct Case {
        const char* controls;
        const char* onFoot;
        const char* vehicle;
    };
    // A backslash is not a separator: "config\\controls.cfg" counts as a bare name, and the PC
    // files go to the current folder. A path ending in a slash is a folder without a file name.
    const Case cases[] = {
        {"config/controls.cfg", "config/controls.pc.cfg", "config/controls.pc.vehicle.cfg"},
        {"controls.cfg", "controls.pc.cfg", "controls.pc.vehicle.cfg"},
        {"config\\controls.cfg", "controls.pc.cfg", "controls.pc.vehicle.cfg"},
        {"/a/b/mine.cfg", "/a/b/controls.pc.cfg", "/a/b/controls.pc.vehicle.cfg"},
        {"dir/", "dir/controls.pc.cfg", "dir/controls.pc.vehicle.cfg"},
        {"", "controls.pc.cfg", "controls.pc.vehicle.cfg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controls);
        EXPECT_EQ(qol::pcControlsPathFor(c.controls), c.onFoot);
        EXPECT_EQ(qol::pcVehiclePathFor(c.controls), c.vehicle);
    }
}

TEST(PcControlsKeep, MakesAMissingFileFromTheDefaults) {
    struct Case {
        std::vector<BindingEntry> defaults;
        const char* text;
    };
    const Case cases[] = {{qol::pcControlsDefaults(), kOnFootFile}, {qol::pcVehicleDefaults(), kVehicleFile}};
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = (dir.path() / "controls.pc.cfg").string();
        qol::keepControlsFile(path, c.defaults, sdlKeyResolver, sdlKeyNamer);
        EXPECT_EQ(fileText(path), c.text);
        // The temporary file used for writing must be gone, leaving just the finished one.
        EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"controls.pc.cfg"});
    }
    // Pins the sizes, so a default added to or dropped from the lists is noticed here too.
    EXPECT_EQ(qol::pcControlsDefaults().size(), 24u);
    EXPECT_EQ(qol::pcVehicleDefaults().size(), 21u);
}

TEST(PcControlsKeep, LeavesACompleteFileAlone) {
    TempDir dir;
    // Every action bound, in a spelling of our own, with comments and odd spacing.
    std::string text = "# my keys\r\n";
    // The same key for each action is allowed. What makes a file complete is that no action lacks
    // a binding, not that the inputs differ.
    for (const std::string& action : qol::controlActions()) text += action + "   key\tw hold   # same key everywhere\n";
    const std::string path = dir.write("controls.pc.cfg", text);
    int created = 0;
    qol::keepControlsFile(path, qol::pcControlsDefaults(), sdlKeyResolver, sdlKeyNamer, countingCalls(created));
    // No temporary file means that no write was even begun, which comparing the text alone could
    // not show.
    EXPECT_EQ(created, 0);
    EXPECT_EQ(fileText(path), text);
}

// A default is appended only if its action has no binding and its input is not used by an existing
// entry. Inputs are compared as resolved keys, not as spelled, so "w" blocks a default on W.
TEST(PcControlsKeep, CompletesAFileWithTheActionsItLacks) {
    struct Case {
        const char* what;
        std::vector<ControlsLine> existing;
        const char* appended;  // the default lines that must follow the existing entries
    };
    // Everything but the named actions, on keys that none of the defaults use.
    auto allBut = [](std::vector<std::string> missing, std::vector<ControlsLine> extra) {
        // F7 is in neither list of defaults, so the filler entries never block one; only the extra
        // lines do.
        std::vector<ControlsLine> lines;
        for (const std::string& a : qol::controlActions()) {
            if (std::find(missing.begin(), missing.end(), a) == missing.end())
                lines.push_back({a, "key", "F7", "hold", ""});
        }
        lines.insert(lines.end(), extra.begin(), extra.end());
        return lines;
    };
    // In the first row Walk has two defaults, Left_Ctrl and Left_Alt. Up already holds Left_Ctrl,
    // so just Left_Alt is added. In the second row L and R both get the middle button, since
    // appended defaults do not block each other; in the third Y holds it and both lose it.
    const Case cases[] = {
        {"Walk missing, Left_Ctrl taken by Up", allBut({"Walk"}, {{"Up", "key", "Left_Ctrl", "hold", "crouch"}}),
         "Walk key Left_Alt hold\n"},
        {"L and R missing, neither Z, C nor the middle button used", allBut({"L", "R"}, {}),
         "L key Z hold\nL mouse Middle hold\nR key C hold\nR mouse Middle hold\n"},
        {"L and R missing, the middle button used", allBut({"L", "R"}, {{"Y", "mouse", "Middle", "hold", ""}}),
         "L key Z hold\nR key C hold\n"},
        {"Up missing, W used in lower case", allBut({"Up"}, {{"Down", "key", "w", "hold", ""}}), "Up key Up hold\n"},
        {"a toggle default", allBut({"DebugOverlay"}, {}), "DebugOverlay key F3 toggle\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.write("controls.pc.cfg", "# comment that goes\n" + controlsText(c.existing));
        qol::keepControlsFile(path, qol::pcControlsDefaults(), sdlKeyResolver, sdlKeyNamer);
        // Rewritten in canonical form: no comments, SDL's own key names.
        std::string canonical;
        // Taken by value, because the expected line is altered while the case stays const.
        for (ControlsLine line : c.existing) {
            if (line.name == "w") line.name = "W";
            line.comment.clear();
            canonical += controlsText({line});
        }
        // The existing entries keep their order and the added defaults follow them.
        EXPECT_EQ(fileText(path), canonical + c.appended);
        EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"controls.pc.cfg"});
    }
}

TEST(PcControlsKeep, ABadFileIsReportedAndKept) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"Up key W hold\n\nDown key S Hold\n", "Invalid controls configuration at line 3"},
        {"# nothing yet\n", "Controls configuration has no bindings"},
        {"", "Controls configuration has no bindings"},
        {"Up key NoSuchKey hold\n", "Invalid controls configuration at line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir dir;
        const std::string path = dir.write("controls.pc.cfg", std::string(c.text));
        int created = 0;
        EXPECT_EQ(errorText([&] {
                      qol::keepControlsFile(path, qol::pcControlsDefaults(), sdlKeyResolver, sdlKeyNamer,
                                            countingCalls(created));
                  }),
                  path + ": " + c.error);
        // The error comes before any write begins.
        EXPECT_EQ(created, 0);
        EXPECT_EQ(fileText(path), c.text);
    }
}

TEST(PcControlsKeep, AFailedMergeWriteKeepsTheOldFile) {
    TempDir dir;
    const std::string text = "Up key W hold # only this\n";
    const std::string path = dir.write("controls.pc.cfg", text);
    save::FileCalls calls = save::posixFileCalls();
    // Fails the replacing step, when the new text is already in a temporary file. The old file
    // must survive that, and the temporary one must be cleaned up.
    calls.moveReplace = [](const std::string&, const std::string&) { return EIO; };
    EXPECT_EQ(
        errorText([&] { qol::keepControlsFile(path, qol::pcControlsDefaults(), sdlKeyResolver, sdlKeyNamer, calls); }),
        "Cannot replace " + path);
    EXPECT_EQ(fileText(path), text);
    EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"controls.pc.cfg"});
}

// Works on the lists alone, without files. Up is both an action and a key name here, and the two
// must not be confused.
TEST(PcControlsMerge, AnActionWithAnyBindingGetsNothingMore) {
    const std::vector<BindingEntry> existing = {{"Up", "key", "Up", "toggle"}, {"B", "pad", "a", "hold"}};
    const std::vector<BindingEntry> defaults = {
        {"Up", "key", "W", "hold"},                                          // Up is there already
        {"A", "pad", "a", "hold"},                                           // pad a is taken by B
        {"A", "key", "E", "hold"},                                           // free
        {"X", "key", "Up", "hold"},                                          // the Up key is taken
        {"L", "mouse", "Middle", "hold"}, {"R", "mouse", "Middle", "hold"},  // appended defaults may share an input
    };
    // X ends up without a binding, as its only default wants a key that is taken. A loses the pad
    // default but still gets key E.
    const std::vector<BindingEntry> want = {existing[0], existing[1], defaults[2], defaults[4], defaults[5]};
    EXPECT_EQ(qol::addMissingActions(existing, defaults, sdlKeyResolver), want);
}

TEST(PcControlsActive, ChoosesTheFileInForce) {
    TempDir dir;
    const std::string controls = dir.write("config/controls.cfg", std::string("Up key W hold\n"));
    const std::string onFoot = (dir.path() / "config" / "controls.pc.cfg").string();
    const std::string vehicle = (dir.path() / "config" / "controls.pc.vehicle.cfg").string();

    // PC controls off: the command-line file, no defaults and no PC files, for either set.
    for (const qol::ControlsSet set : {qol::ControlsSet::OnFoot, qol::ControlsSet::Vehicle}) {
        // With PC controls off the set makes no difference, and the result carries no defaults.
        const qol::ActiveControls off = qol::activeControlsForSet(controls, set, false, sdlKeyResolver, sdlKeyNamer);
        EXPECT_EQ(off.path, controls);
        EXPECT_FALSE(off.defaults);
    }
    EXPECT_EQ(qol::activeControls(controls, false, sdlKeyResolver, sdlKeyNamer).path, controls);
    // Asking with PC controls off must not create the PC files as a side effect.
    EXPECT_EQ(folderNames(dir.path() / "config"), std::vector<std::string>{"controls.cfg"});

    // The form without a set gives the walking file, and asking for it creates the file on first
    // use.
    const qol::ActiveControls foot = qol::activeControls(controls, true, sdlKeyResolver, sdlKeyNamer);
    EXPECT_EQ(foot.path, onFoot);
    EXPECT_EQ(foot.defaults, qol::pcControlsDefaults());
    EXPECT_EQ(fileText(onFoot), kOnFootFile);

    const qol::ActiveControls seated =
        qol::activeControlsForSet(controls, qol::ControlsSet::Vehicle, true, sdlKeyResolver, sdlKeyNamer);
    EXPECT_EQ(seated.path, vehicle);
    EXPECT_EQ(seated.defaults, qol::pcVehicleDefaults());
    EXPECT_EQ(fileText(vehicle), kVehicleFile);
    EXPECT_EQ(qol::activeControlsForSet(controls, qol::ControlsSet::OnFoot, true, sdlKeyResolver, sdlKeyNamer).path,
              onFoot);
    EXPECT_EQ(qol::vehicleControlsPath(controls, sdlKeyResolver, sdlKeyNamer), vehicle);
    // The original controls file is only a starting point for the paths; its content never
    // changes.
    EXPECT_EQ(fileText(controls), "Up key W hold\n");
}

TEST(PcControlsSeated, SwitchesOnlyOnChange) {
    struct Step {
        bool pcOn;
        bool seated;
        // Empty means nothing to switch. Otherwise true asks for the vehicle controls and false
        // for a return to the others.
        std::optional<bool> want;
    };
    // What counts is pcOn and seated together. From {true, true} to {false, true} the player still
    // sits, yet turning PC controls off gives false; standing up after that gives nothing more.
    const Step steps[] = {
        {false, false, std::nullopt}, {false, true, std::nullopt}, {true, true, true},
        {true, true, std::nullopt},   {false, true, false},        {false, false, std::nullopt},
        {true, false, std::nullopt},  {true, true, true},          {true, false, false},
    };
    // One object runs through all the steps, so each expected value depends on the steps before
    // it. It starts as not seated, which is why the first step reports no change.
    qol::SeatedControls seated;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seated.update(steps[i].pcOn, steps[i].seated), steps[i].want);
    }
}

}  // namespace
}  // namespace vorel::testsupport
