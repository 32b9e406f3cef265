#pragma once

#include "qol/controls_file.hpp"
#include "save/save_folder.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qol {

// The two binding sets of the PC controls.
enum class ControlsSet : std::int32_t { OnFoot = 0, Vehicle = 1 };

// The controls file in force and, for a PC controls file, its built-in defaults (none for the
// command-line file, whose defaults are the shipped file beside it).
struct ActiveControls {
    std::string path;
    std::optional<std::vector<BindingEntry>> defaults;
};

// "controls.pc.cfg" and "controls.pc.vehicle.cfg" in the folder of the controls file (only '/'
// separates folders; a path without one gives the bare name).
std::string pcControlsPathFor(const std::string& controlsPath);
std::string pcVehiclePathFor(const std::string& controlsPath);

// The built-in PC bindings on foot and in a vehicle; a fresh list on every call.
std::vector<BindingEntry> pcControlsDefaults();
std::vector<BindingEntry> pcVehicleDefaults();

// The existing entries followed by the defaults of actions they lack, leaving out defaults
// whose input the existing entries already use.
std::vector<BindingEntry> addMissingActions(const std::vector<BindingEntry>& existing,
                                            const std::vector<BindingEntry>& defaults, const KeyResolver& resolveKey);

// Makes a missing PC file from its defaults, or completes an existing one with the defaults of
// actions it lacks; a file that lacks nothing is not touched, and a bad file is reported and
// left as it is. The second form lets tests fail a chosen file operation.
void keepControlsFile(const std::string& path, const std::vector<BindingEntry>& defaults, const KeyResolver& resolveKey,
                      const KeyNamer& nameKey);
void keepControlsFile(const std::string& path, const std::vector<BindingEntry>& defaults, const KeyResolver& resolveKey,
                      const KeyNamer& nameKey, const vorel::save::FileCalls& calls);

// The controls file in force: the command-line file with the PC controls off, else the kept
// on-foot PC file with its defaults.
ActiveControls activeControls(const std::string& controlsPath, bool pcOn, const KeyResolver& resolveKey,
                              const KeyNamer& nameKey);
// The same, with the PC controls as the active settings have them now.
ActiveControls activeControls(const std::string& controlsPath, const KeyResolver& resolveKey, const KeyNamer& nameKey);

// Keeps the vehicle PC file and gives its path.
std::string vehicleControlsPath(const std::string& controlsPath, const KeyResolver& resolveKey,
                                const KeyNamer& nameKey);

// The controls file to edit for a binding set: the vehicle PC file with its defaults for the
// vehicle set while the PC controls are on, else what activeControls gives.
ActiveControls activeControlsForSet(const std::string& controlsPath, ControlsSet set, bool pcOn,
                                    const KeyResolver& resolveKey, const KeyNamer& nameKey);
ActiveControls activeControlsForSet(const std::string& controlsPath, ControlsSet set, const KeyResolver& resolveKey,
                                    const KeyNamer& nameKey);

// Tracks whether the vehicle set is in force; starts on foot.
class SeatedControls {
public:
    // The new state (true: vehicle set) when it changes, else nothing.
    std::optional<bool> update(bool pcOn, bool seated);

private:
    bool vehicle_ = false;
};

}  // namespace qol
