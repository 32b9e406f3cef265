/*
 * Follows which controls file is in force as the active settings change from original to improved
 * to a custom mix and back. The same path is passed in throughout; the settings decide whether
 * that file or a PC file beside it is read, and the PC file is created on first use. The order of
 * the steps matters, because the absence of the PC file has to be checked before the improved
 * settings cause it to be written.
 */
#include "qol/controls_ports.hpp"
#include "qol/pc_controls.hpp"
#include "qol/settings.hpp"

#include "tests/support/qol_settings.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>

namespace vorel::testsupport {
namespace {

namespace fs = std::filesystem;
using qol::ControlsSet;
using runtime::sdlKeyNamer;
using runtime::sdlKeyResolver;

// Counts newline bytes, so a last line without a newline would not be counted. Matching 24
// therefore also shows that the last default line is ended.
std::size_t lineCount(const std::string& path) {
    const Bytes bytes = readFileBytes(path);
    std::size_t lines = 0;
    for (std::uint8_t b : bytes) lines += b == '\n' ? 1 : 0;
    return lines;
}

// The active settings are shared by the whole process, so the reset is held for the life of each
// test.
class ControlsBySettings : public ::testing::Test {
    ActiveSettingsReset reset_;
};

// The forms without a "PC controls on?" argument ask the active settings at each call.
TEST_F(ControlsBySettings, TheActiveSettingsPickTheFileInForce) {
    TempDir dir;
    // The two files bind Up to different keys, so the key code read back tells which of them was
    // used.
    const std::string controls = dir.write("config/controls.cfg", std::string("Up key Left_Ctrl hold\n"));
    dir.write("config/controls.default.cfg", std::string("Up key Up hold\n"));
    const std::string pcFile = (dir.path() / "config" / "controls.pc.cfg").string();

    // Original: the file itself, nothing made beside it.
    std::vector<Binding> own = runtime::readActiveBindings(controls);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].code, SDLK_LCTRL);
    EXPECT_EQ(qol::activeControls(controls, sdlKeyResolver, sdlKeyNamer).path, controls);
    EXPECT_EQ(qol::activeControlsForSet(controls, ControlsSet::Vehicle, sdlKeyResolver, sdlKeyNamer).path, controls);
    // Checked after the lookups above, including the one for the vehicle set, to show that asking
    // under the original settings writes nothing.
    EXPECT_FALSE(fs::exists(pcFile));

    std::unique_ptr<qol::ControlsPort> port = runtime::makeActiveControls(controls);
    EXPECT_FALSE(port->hasSets());

    // Improved: the PC on-foot file is made from its 24 default lines and read.
    activateImproved();
    // The port was made under the original settings and is not made again. It has to ask the
    // settings at each call for its answer to change here.
    EXPECT_TRUE(port->hasSets());
    const std::vector<Binding> pc = runtime::readActiveBindings(controls);
    EXPECT_EQ(pc.size(), 24u);
    EXPECT_EQ(lineCount(pcFile), 24u);
    const qol::ActiveControls foot = qol::activeControls(controls, sdlKeyResolver, sdlKeyNamer);
    EXPECT_EQ(foot.path, pcFile);
    EXPECT_EQ(foot.defaults, qol::pcControlsDefaults());
    // The vehicle set has its own file and its own defaults, unlike under the original settings,
    // where both sets share one path.
    const qol::ActiveControls vehicle =
        qol::activeControlsForSet(controls, ControlsSet::Vehicle, sdlKeyResolver, sdlKeyNamer);
    EXPECT_EQ(vehicle.path, (dir.path() / "config" / "controls.pc.vehicle.cfg").string());
    EXPECT_EQ(vehicle.defaults, qol::pcVehicleDefaults());

    // A custom mix with the PC controls off goes back to the file itself.
    qol::Settings mix;
    // One improved feature is on, so this shows that the PC controls switch decides and not the
    // mere fact that something is improved.
    mix.setSwitch(qol::Feature::WidenedView, true);
    mix.setMaster(qol::Master::Custom);
    qol::setActiveSettings(mix);
    EXPECT_FALSE(port->hasSets());
    EXPECT_EQ(runtime::readActiveBindings(controls).size(), 1u);

    // The factory ignores the set it is asked for. The wrapper's answer still follows the settings
    // when they change after it was built.
    qol::ReloadingControls reloading([&](ControlsSet) { return runtime::makeActiveControls(controls); });
    EXPECT_FALSE(reloading.hasSets());
    activateImproved();
    EXPECT_TRUE(reloading.hasSets());
}

}  // namespace
}  // namespace vorel::testsupport
