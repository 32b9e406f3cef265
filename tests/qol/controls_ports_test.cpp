/*
 * Checks the ports that edit bindings and keep them in step with their file. An accepted edit
 * changes the in-memory tab and is then written out; if the write throws, the tab goes back to its
 * earlier state, so memory and disk agree. ReloadingControls holds one port, made by a factory for
 * the current set, passes edits on to it and replaces it when the set is switched or a reload is
 * asked for. The game-level functions choose between controls.cfg and the PC files beside it by a
 * switch. Tests work in real temporary folders and fake just the final rename.
 */
#include "qol/controls_ports.hpp"

#include "tests/support/controls_writer.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <sstream>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <stdexcept>

namespace vorel::testsupport {
namespace {

namespace fs = std::filesystem;
using qol::BindingEntry;
using qol::ControlsResult;
using qol::ControlsSet;
using runtime::QolControlsBindings;

// Reads from disk at each call, so a check sees what was really saved and not what a port holds in
// memory.
std::string fileText(const std::string& path) {
    const Bytes bytes = readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> folderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// File operations whose final rename fails while `failing` is set, counting the writes made.
struct Disk {
    bool failing = false;
    int replaced = 0;

    // The returned functions keep a pointer to this Disk, so it must outlive a port that uses
    // them. In return, setting `failing` later affects a port that already exists.
    save::FileCalls calls() {
        save::FileCalls c = save::posixFileCalls();
        // The original is copied out first, because the member is overwritten next and the new
        // function still needs it.
        const auto real = c.moveReplace;
        c.moveReplace = [this, real](const std::string& from, const std::string& to) {
            // A refused rename returns before the counter, so `replaced` leaves it out.
            if (failing) return EIO;
            ++replaced;
            return real(from, to);
        };
        return c;
    }
};

// Up on W and Down on S are the pair that the swap tests exchange. A sits on the mouse as a
// toggle, so the file also covers another source and the other mode.
const std::string kFile = controlsText({
    {"Up", "key", "W", "hold", "walk forward"},
    {"Down", "key", "S", "hold", ""},
    {"A", "mouse", "Left", "toggle", ""},
});
// These differ from the file for Up and Down and leave A out, so a reset has a visible effect.
// "Up" appears both as an action and as the name of the arrow key.
const std::vector<BindingEntry> kDefaults = {{"Up", "key", "Up", "hold"}, {"Down", "key", "Down", "hold"}};

TEST(ControlsKeyNames, ComeFromSdl) {
    EXPECT_EQ(runtime::sdlKeyResolver("Left Ctrl"), SDLK_LCTRL);
    EXPECT_EQ(runtime::sdlKeyResolver("W"), SDLK_w);
    EXPECT_EQ(runtime::sdlKeyResolver("Keypad Enter"), SDLK_KP_ENTER);
    // The resolver knows SDL's spelling alone; turning underscores into blanks is left to the code
    // that reads the file. An unknown name gives 0.
    EXPECT_EQ(runtime::sdlKeyResolver("Left_Ctrl"), 0);
    EXPECT_EQ(runtime::sdlKeyResolver(""), 0);
    // The explicit length keeps the NUL inside the string. The name is refused, not cut down to
    // "W".
    EXPECT_EQ(runtime::sdlKeyResolver(std::string("W\0", 2)), 0);
    EXPECT_EQ(runtime::sdlKeyNamer(SDLK_LCTRL), "Left Ctrl");
    EXPECT_EQ(runtime::sdlKeyNamer(SDLK_w), "W");
    EXPECT_EQ(runtime::sdlKeyNamer(0), "");
}

TEST(ControlsShippedDefaults, LieBesideTheFile) {
    // Just the folder is taken from the given path and the defaults' file name is fixed, so
    // "/x/y/z.cfg" also leads to controls.default.cfg.
    EXPECT_EQ(runtime::shippedPathNextTo("config/controls.cfg"), "config/controls.default.cfg");
    EXPECT_EQ(runtime::shippedPathNextTo("controls.cfg"), "controls.default.cfg");
    EXPECT_EQ(runtime::shippedPathNextTo("/x/y/z.cfg"), "/x/y/controls.default.cfg");
}

TEST(ControlsFilePort, ReadsTheFileAndItsDefaults) {
    TempDir dir;
    const std::string path = dir.write("controls.cfg", kFile);
    dir.write("controls.default.cfg", std::string("Up key w hold\n"));
    // Given one path, the port looks for the defaults beside it. They pass through the same
    // reader, so the "w" written above is reported as "W".
    const QolControlsBindings port(path);
    EXPECT_EQ(port.tab().bindings,
              (std::vector<BindingEntry>{
                  {"Up", "key", "W", "hold"}, {"Down", "key", "S", "hold"}, {"A", "mouse", "Left", "toggle"}}));
    EXPECT_EQ(port.tab().defaults, (std::vector<BindingEntry>{{"Up", "key", "W", "hold"}}));
    EXPECT_EQ(port.tab().actions, qol::controlActions());
    // A port over a single file offers no sets and reports the on-foot one.
    EXPECT_FALSE(port.hasSets());
    EXPECT_EQ(port.set(), ControlsSet::OnFoot);

    // A defaults path given by the caller wins over the controls.default.cfg that also lies beside
    // the file.
    const std::string other = dir.write("mine/defaults.cfg", std::string("Down key Up toggle\n"));
    EXPECT_EQ(QolControlsBindings(path, other).tab().defaults,
              (std::vector<BindingEntry>{{"Down", "key", "Up", "toggle"}}));
}

TEST(ControlsFilePort, ReportsFilesItCannotRead) {
    TempDir dir;
    const std::string missing = (dir.path() / "none.cfg").string();
    const std::string shipped = (dir.path() / "controls.default.cfg").string();
    // The defaults are read first, so they are named even when the controls file is missing too.
    EXPECT_EQ(errorText([&] { QolControlsBindings port(missing); }), "Cannot open controls file " + shipped);
    dir.write("controls.default.cfg", std::string("Up key W hold\n"));
    EXPECT_EQ(errorText([&] { QolControlsBindings port(missing); }), "Cannot open controls file " + missing);
    // With the defaults passed as a list, no defaults file is needed and the controls file is the
    // first thing opened.
    EXPECT_EQ(errorText([&] { QolControlsBindings port(missing, kDefaults); }), "Cannot open controls file " + missing);
    const std::string bad = dir.write("bad.cfg", std::string("Up key W hold\n# c\nUp pad A hold\n"));
    EXPECT_EQ(errorText([&] { QolControlsBindings port(bad, kDefaults); }),
              bad + ": Invalid controls configuration at line 3");
    const std::string empty = dir.write("empty.cfg", std::string());
    EXPECT_EQ(errorText([&] { QolControlsBindings port(empty, kDefaults); }),
              empty + ": Controls configuration has no bindings");
    // A folder opens as a stream but reads as nothing: it is no file to read, and says why.
    std::filesystem::create_directory(dir.path() / "folder.cfg");
    const std::string folder = (dir.path() / "folder.cfg").string();
    EXPECT_EQ(errorText([&] { QolControlsBindings port(folder, kDefaults); }),
              "Cannot open controls file " + folder + ": Is a directory");
}

TEST(ControlsFilePort, WritesOnlyAfterAChange) {
    TempDir dir;
    const std::string path = dir.write("controls.cfg", kFile);
    Disk disk;
    QolControlsBindings port(path, kDefaults, disk.calls());

    // Picking a slot and offering an input that Up already uses: nothing written yet.
    EXPECT_EQ(port.activate(1, 0), ControlsResult::Listening);
    // Row 1 is Down in the action list, and W belongs to Up. The port keeps the offer open as a
    // conflict until it is confirmed or cancelled.
    EXPECT_EQ(port.assignInput("key", "W"), ControlsResult::Conflict);
    EXPECT_EQ(port.tab().message, "key W is already used by Up");
    // A rejected input leaves the pending conflict alone, which is why the swap can still be
    // confirmed below.
    EXPECT_EQ(port.assignInput("key", "Nope"), ControlsResult::Rejected);
    EXPECT_EQ(disk.replaced, 0);
    EXPECT_EQ(fileText(path), kFile);

    // Confirming the swap writes the file once, listing the swapped keys.
    EXPECT_EQ(port.confirmSwap(), ControlsResult::Changed);
    EXPECT_EQ(disk.replaced, 1);
    // The two keys trade places: Down takes W and Up gets Down's old S. Lines keep their order,
    // and the third binding is untouched.
    EXPECT_EQ(fileText(path), "Up key S hold\nDown key W hold\nA mouse Left toggle\n");

    struct Step {
        std::function<ControlsResult(QolControlsBindings&)> call;
        ControlsResult want;
        bool writes;
    };
    // The steps share one port, so each depends on the state left by those before it. A has
    // nothing in its second slot, so toggling that is rejected. "F" goes nowhere because no slot
    // is listening, while Left_Ctrl lands in the Walk slot picked just before. The second reset
    // request is unchanged because the bindings already equal the defaults.
    const Step steps[] = {
        {[](auto& p) { return p.toggleMode(4, 0); }, ControlsResult::Changed, true},
        {[](auto& p) { return p.toggleMode(4, 1); }, ControlsResult::Rejected, false},
        {[](auto& p) { return p.assignKey("F"); }, ControlsResult::Unchanged, false},
        {[](auto& p) { return p.activate(12, 0); }, ControlsResult::Listening, false},
        {[](auto& p) { return p.assignKey("Left_Ctrl"); }, ControlsResult::Changed, true},
        {[](auto& p) { return p.clearSlot(0, 0); }, ControlsResult::Changed, true},
        {[](auto& p) { return p.cancel(); }, ControlsResult::Unchanged, false},
        {[](auto& p) { return p.requestReset(); }, ControlsResult::ResetPending, false},
        {[](auto& p) { return p.confirmReset(); }, ControlsResult::Changed, true},
        {[](auto& p) { return p.requestReset(); }, ControlsResult::Unchanged, false},
        {[](auto& p) { return p.cancelConflict(); }, ControlsResult::Unchanged, false},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        // Measuring from the count before the step ties a write to the step that caused it.
        const int before = disk.replaced;
        EXPECT_EQ(steps[i].call(port), steps[i].want);
        EXPECT_EQ(disk.replaced - before, steps[i].writes ? 1 : 0);
        // The file on disk always holds the model's bindings.
        std::istringstream in(fileText(path));
        EXPECT_EQ(qol::readBindingEntries(in, runtime::sdlKeyResolver, runtime::sdlKeyNamer), port.tab().bindings);
    }
    EXPECT_EQ(fileText(path), "Up key Up hold\nDown key Down hold\n");
    EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"controls.cfg"});
}

TEST(ControlsFilePort, AFailedWriteLeavesFileAndModelAgreeing) {
    TempDir dir;
    const std::string path = dir.write("controls.cfg", kFile);
    Disk disk;
    QolControlsBindings port(path, kDefaults, disk.calls());
    // A copy, taken before the edit, to compare with the bindings after the failed write.
    const std::vector<BindingEntry> read = port.tab().bindings;

    port.activate(1, 0);
    // This must hold before going on: without a pending conflict, the failing swap below would
    // test nothing.
    ASSERT_EQ(port.assignKey("W"), ControlsResult::Conflict);
    disk.failing = true;
    EXPECT_EQ(errorText([&] { port.confirmSwap(); }), "Cannot replace " + path);
    EXPECT_EQ(fileText(path), kFile);
    EXPECT_EQ(port.tab().bindings, read);
    // The model is back where it was before the swap: still asking to confirm it.
    EXPECT_TRUE(port.tab().listening);
    EXPECT_TRUE(port.tab().conflict);
    EXPECT_EQ(port.tab().message, "key W is already used by Up");
    EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"controls.cfg"});

    // Once the disk works again, the same confirmation succeeds without picking the slot or
    // offering the key again.
    disk.failing = false;
    EXPECT_EQ(port.confirmSwap(), ControlsResult::Changed);
    EXPECT_EQ(fileText(path), "Up key S hold\nDown key W hold\nA mouse Left toggle\n");

    // A change the file format cannot hold (no binding left at all) is refused the same way.
    port.clearSlot(0, 0);
    // With Up and Down cleared, A's mouse binding is the last one left.
    port.clearSlot(1, 0);
    const std::string before = fileText(path);
    // Clearing it would leave an empty list, which the formatter refuses with a logic error before
    // any file is touched. The tab gets the binding back, as after a failed rename.
    EXPECT_THROW(port.clearSlot(4, 0), std::invalid_argument);
    EXPECT_EQ(port.tab().bindings, (std::vector<BindingEntry>{{"A", "mouse", "Left", "toggle"}}));
    EXPECT_EQ(fileText(path), before);
}

// A factory over in-memory models, one per set, that counts what it builds.
struct Models {
    // The ports refer to these tabs and do not copy them, so tests can tell which model is in use
    // by comparing addresses.
    qol::ControlsTab onFoot{qol::AnyInput{},
                            qol::controlActions(),
                            {{"Up", "key", "W", "hold"}},
                            {},
                            qol::fileInputValidator(runtime::sdlKeyResolver)};
    qol::ControlsTab vehicle{qol::AnyInput{},
                             qol::controlActions(),
                             {{"A", "key", "W", "hold"}},
                             {},
                             qol::fileInputValidator(runtime::sdlKeyResolver)};
    std::vector<ControlsSet> built;
    bool broken = false;

    // The factory keeps a pointer to this object, so the Models must outlive the ReloadingControls
    // built on it.
    qol::ReloadingControls::Factory factory() {
        return [this](ControlsSet set) -> std::unique_ptr<qol::ControlsPort> {
            // Throwing before the set is recorded keeps `built` to ports that were really made.
            if (broken) throw std::runtime_error("cannot open controls: gone");
            built.push_back(set);
            return std::make_unique<qol::ControlsTabPort>(set == ControlsSet::Vehicle ? vehicle : onFoot);
        };
    }
};

TEST(ControlsReloading, SwitchesSetsOnlyWhenFreeTo) {
    Models models;
    bool pcOn = false;
    // The switch is a function over a local variable, so changing pcOn takes effect at the next
    // question without a reload.
    qol::ReloadingControls port(models.factory(), [&pcOn] { return pcOn; });
    // The constructor already builds the on-foot port, so there is one to forward to from the
    // start.
    EXPECT_EQ(models.built, std::vector<ControlsSet>{ControlsSet::OnFoot});
    EXPECT_EQ(&port.tab(), &models.onFoot);

    // The sets are not offered: nothing changes.
    EXPECT_FALSE(port.hasSets());
    port.selectSet(ControlsSet::Vehicle);
    EXPECT_EQ(port.set(), ControlsSet::OnFoot);

    pcOn = true;
    EXPECT_TRUE(port.hasSets());
    port.selectSet(ControlsSet::OnFoot);  // already the set
    // Picking the current set again does not call the factory.
    EXPECT_EQ(models.built.size(), 1u);

    // Waiting for a key, or for a reset to be confirmed: ignored until cancelled.
    EXPECT_EQ(port.activate(0, 1), ControlsResult::Listening);
    port.selectSet(ControlsSet::Vehicle);
    EXPECT_EQ(port.set(), ControlsSet::OnFoot);
    port.cancel();
    // Edited directly on the model; the port sees the change because it refers to the same tab.
    models.onFoot.bindings.push_back({"Down", "key", "S", "hold"});
    EXPECT_EQ(port.requestReset(), ControlsResult::ResetPending);
    port.selectSet(ControlsSet::Vehicle);
    EXPECT_EQ(port.set(), ControlsSet::OnFoot);
    port.cancel();

    port.selectSet(ControlsSet::Vehicle);
    EXPECT_EQ(port.set(), ControlsSet::Vehicle);
    EXPECT_EQ(&port.tab(), &models.vehicle);
    EXPECT_EQ(port.assignInput("key", "S"), ControlsResult::Unchanged);  // forwarded: not listening

    // Reload rebuilds for the set in hand.
    port.reload();
    // One build came from the constructor, one from the switch to the vehicle set and one from the
    // reload.
    EXPECT_EQ(models.built,
              (std::vector<ControlsSet>{ControlsSet::OnFoot, ControlsSet::Vehicle, ControlsSet::Vehicle}));

    // A factory that fails leaves the set and its port as they were.
    models.broken = true;
    // A new port must be obtained before the old one and the set are given up; otherwise a
    // throwing factory would leave nothing usable behind.
    EXPECT_EQ(errorText([&] { port.selectSet(ControlsSet::OnFoot); }), "cannot open controls: gone");
    EXPECT_EQ(port.set(), ControlsSet::Vehicle);
    EXPECT_EQ(&port.tab(), &models.vehicle);
    EXPECT_EQ(errorText([&] { port.reload(); }), "cannot open controls: gone");
    EXPECT_EQ(&port.tab(), &models.vehicle);
}

TEST(ControlsReloading, WithoutASwitchOrAFactory) {
    Models models;
    // A missing switch function counts as off, so set changes are ignored.
    qol::ReloadingControls port(models.factory(), {});
    EXPECT_FALSE(port.hasSets());
    port.selectSet(ControlsSet::Vehicle);
    EXPECT_EQ(port.set(), ControlsSet::OnFoot);
    // The constructor calls the factory at once, so an empty one fails here and not at first use.
    EXPECT_THROW(qol::ReloadingControls(qol::ReloadingControls::Factory(), [] { return true; }),
                 std::bad_function_call);
    // A factory that returns null is refused too, because there would be no port to forward to.
    EXPECT_THROW(qol::ReloadingControls([](ControlsSet) { return nullptr; }, {}), std::logic_error);
}

TEST(ControlsGamePort, FollowsThePcControlsSwitch) {
    TempDir dir;
    const std::string controls = dir.write("config/controls.cfg", kFile);
    dir.write("config/controls.default.cfg", std::string("Up key Up hold\n"));
    bool pcOn = false;
    std::unique_ptr<qol::ControlsPort> port = runtime::makeActiveControls(controls, [&pcOn] { return pcOn; });

    // Off: the game's own file with the shipped defaults; no sets, no PC files.
    EXPECT_FALSE(port->hasSets());
    EXPECT_EQ(port->tab().bindings.size(), 3u);
    EXPECT_EQ(port->tab().defaults, (std::vector<BindingEntry>{{"Up", "key", "Up", "hold"}}));
    port->selectSet(ControlsSet::Vehicle);
    EXPECT_EQ(port->set(), ControlsSet::OnFoot);
    EXPECT_EQ(folderNames(dir.path() / "config"), (std::vector<std::string>{"controls.cfg", "controls.default.cfg"}));

    // On: the on-foot PC file, made from its defaults, then the vehicle file.
    pcOn = true;
    // The port in hand was made while the switch was off, so a reload is needed to move to the PC
    // file.
    port->reload();
    EXPECT_TRUE(port->hasSets());
    EXPECT_EQ(port->tab().bindings, qol::pcControlsDefaults());
    EXPECT_EQ(port->tab().defaults, qol::pcControlsDefaults());
    port->selectSet(ControlsSet::Vehicle);
    EXPECT_EQ(port->set(), ControlsSet::Vehicle);
    EXPECT_EQ(port->tab().bindings, qol::pcVehicleDefaults());
    EXPECT_EQ(port->toggleMode(4, 0), ControlsResult::Changed);  // A's W becomes a toggle
    const std::string vehicle = (dir.path() / "config" / "controls.pc.vehicle.cfg").string();
    // Row 4 is A, whose W is the fifth line. The comparison stops after it, so later vehicle
    // defaults can change without breaking this test.
    const std::string head =
        "Left key A hold\nLeft key Left hold\nRight key D hold\nRight key Right hold\nA key W toggle\n";
    EXPECT_EQ(fileText(vehicle).substr(0, head.size()), head);

    // Off again while the vehicle set is selected: the game's own file, the set stays.
    pcOn = false;
    port->reload();
    EXPECT_EQ(port->set(), ControlsSet::Vehicle);
    EXPECT_EQ(port->tab().bindings.size(), 3u);
    // With the switch off, the edit goes to the game's own file even though the vehicle set is
    // still selected. Clearing Up leaves the other two lines of kFile.
    EXPECT_EQ(port->clearSlot(0, 0), ControlsResult::Changed);
    EXPECT_EQ(fileText(controls), "Down key S hold\nA mouse Left toggle\n");
}

TEST(ControlsGameBindings, ReadTheFileInForce) {
    TempDir dir;
    const std::string controls = dir.write("config/controls.cfg", std::string("Up key Left_Ctrl hold\n"));
    // With the switch off, just the named file is read: no defaults file is needed and no PC file
    // appears beside it.
    const std::vector<Binding> own = runtime::readActiveBindings(controls, false);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].code, SDLK_LCTRL);
    EXPECT_EQ(folderNames(dir.path() / "config"), std::vector<std::string>{"controls.cfg"});

    // No PC file exists in the folder yet, so these bindings come from the PC defaults. The checks
    // below go by position and depend on the order of that list.
    const std::vector<Binding> pc = runtime::readActiveBindings(controls, true);
    ASSERT_EQ(pc.size(), 24u);
    EXPECT_EQ(pc[20].action, Action::Walk);
    EXPECT_EQ(pc[20].code, SDLK_LCTRL);
    EXPECT_EQ(pc[22].mode, kToggle);
    const std::vector<Binding> vehicle = runtime::readVehicleBindings(controls);
    ASSERT_EQ(vehicle.size(), 21u);
    EXPECT_EQ(vehicle[4].action, Action::A);
    // This is the same fifth vehicle binding, W for A, that the port test turns into a toggle.
    EXPECT_EQ(vehicle[4].code, SDLK_w);

    // A file that does not open: the system's cause follows the path, except where nothing is;
    // the PC file beside the controls file is read the same way.
    std::filesystem::create_directory(dir.path() / "folder.cfg");
    std::filesystem::create_directories(dir.path() / "pc/controls.pc.cfg");
    // A regular file, used below as if it were a folder, which makes the system answer "Not a
    // directory".
    const std::string file = dir.write("file", std::string("Up key W hold\n"));
    const std::string folder = (dir.path() / "folder.cfg").string();
    const std::string missing = (dir.path() / "none.cfg").string();
    const struct {
        std::string path;
        bool pcOn;
        std::string error;
    } unopened[] = {
        {missing, false, "cannot open controls: " + missing},
        {folder, false, "cannot open controls: " + folder + ": Is a directory"},
        {file + "/controls.cfg", false, "cannot open controls: " + file + "/controls.cfg: Not a directory"},
        {(dir.path() / "pc/controls.cfg").string(), true,
         "cannot open controls: " + (dir.path() / "pc/controls.pc.cfg").string() + ": Is a directory"},
    };
    // In the last row the caller passes controls.cfg, but the message names controls.pc.cfg, the
    // file that was actually opened.
    for (const auto& c : unopened) {
        EXPECT_EQ(errorText([&] { runtime::readActiveBindings(c.path, c.pcOn); }), c.error) << c.path;
    }
    const std::string bad = dir.write("bad/controls.cfg", std::string("Up key W hold\n"));
    // The controls file beside it is valid, so the error shows that the PC file was read. Its
    // second line has no mode.
    dir.write("bad/controls.pc.cfg", std::string("Up key W hold\nUp key W\n"));
    EXPECT_EQ(errorText([&] { runtime::readActiveBindings(bad, true); }),
              (dir.path() / "bad/controls.pc.cfg").string() + ": Invalid controls configuration at line 2");
}

}  // namespace
}  // namespace vorel::testsupport
