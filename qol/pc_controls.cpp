/*
 * Chooses which controls file is in force and keeps the PC files usable. With PC controls on, a
 * walking or a vehicle file beside the ordinary controls file is used; it is written from a
 * default table when absent, and otherwise only gains entries for actions it lacks. The
 * activeControls functions return the path together with the defaults that belong to it, after the
 * file has been brought up to date. SeatedControls tells the caller when to change between the two
 * sets.
 */
#include "qol/pc_controls.hpp"

#include "qol/settings.hpp"

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <system_error>

namespace qol {

namespace {

// The slash is kept, so "conf/controls.cfg" gives "conf/" and the PC file lands beside it. A bare
// file name gives an empty folder, which leaves the PC file's path relative as well.
std::string folderOf(const std::string& controlsPath) {
    const std::size_t slash = controlsPath.rfind('/');
    return slash == std::string::npos ? std::string() : controlsPath.substr(0, slash + 1);
}

// The physical input an entry names: two spellings of one key are one input.
std::string identity(const BindingEntry& e, const KeyResolver& resolveKey) {
    // Only keys are resolved to a code. Other sources compare by their exact name, and the source
    // in front keeps the mouse's "Left" apart from the key "Left".
    if (e.source != "key") return e.source + ":" + e.name;
    std::string name = e.name;
    for (char& c : name) {
        if (c == '_') c = ' ';
    }
    return "key:" + std::to_string(resolveKey(name));
}

bool nothingAt(const std::string& path) {
    // symlink_status does not follow links, so a dangling link counts as something there. A failed
    // query, such as a denied folder, does not give not_found either, so neither case is mistaken
    // for a missing file and filled with defaults.
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found;
}

}  // namespace

std::string pcControlsPathFor(const std::string& controlsPath) { return folderOf(controlsPath) + "controls.pc.cfg"; }

std::string pcVehiclePathFor(const std::string& controlsPath) {
    return folderOf(controlsPath) + "controls.pc.vehicle.cfg";
}

// An action has one entry for each of its inputs, and one input may serve two actions, as the
// middle mouse button does for L and R. A changed entry here does not reach an existing file that
// already binds the action; an entry for a new action does, if its input is free.
std::vector<BindingEntry> pcControlsDefaults() {
    return {
        {"Up", "key", "W", "hold"},
        {"Up", "key", "Up", "hold"},
        {"Down", "key", "S", "hold"},
        {"Down", "key", "Down", "hold"},
        {"Left", "key", "A", "hold"},
        {"Left", "key", "Left", "hold"},
        {"Right", "key", "D", "hold"},
        {"Right", "key", "Right", "hold"},
        {"A", "key", "E", "hold"},
        {"A", "key", "Return", "hold"},
        {"B", "key", "Space", "hold"},
        {"X", "key", "F", "hold"},
        {"Y", "mouse", "Left", "hold"},
        {"Y", "key", "R", "hold"},
        {"L", "key", "Z", "hold"},
        {"L", "mouse", "Middle", "hold"},
        {"R", "key", "C", "hold"},
        {"R", "mouse", "Middle", "hold"},
        {"Start", "key", "Keypad_Enter", "hold"},
        {"Select", "key", "Tab", "hold"},
        {"Walk", "key", "Left_Ctrl", "hold"},
        {"Walk", "key", "Left_Alt", "hold"},
        {"DebugOverlay", "key", "F3", "toggle"},
        {"Fullscreen", "key", "F11", "hold"},
    };
}

// A full table of its own, not a change on top of the walking one, so an action wanted in both
// sets has to be added to both.
std::vector<BindingEntry> pcVehicleDefaults() {
    // No Up and Down: W and S accelerate and brake as A and B.
    return {
        {"Left", "key", "A", "hold"},
        {"Left", "key", "Left", "hold"},
        {"Right", "key", "D", "hold"},
        {"Right", "key", "Right", "hold"},
        {"A", "key", "W", "hold"},
        {"A", "key", "Up", "hold"},
        {"B", "key", "S", "hold"},
        {"B", "key", "Down", "hold"},
        {"B", "key", "Space", "hold"},
        {"X", "key", "F", "hold"},
        {"Y", "key", "H", "hold"},
        {"L", "key", "Z", "hold"},
        {"L", "mouse", "Middle", "hold"},
        {"R", "key", "C", "hold"},
        {"R", "mouse", "Middle", "hold"},
        {"Start", "key", "Keypad_Enter", "hold"},
        {"Select", "key", "Tab", "hold"},
        {"Walk", "key", "Left_Ctrl", "hold"},
        {"Walk", "key", "Left_Alt", "hold"},
        {"DebugOverlay", "key", "F3", "toggle"},
        {"Fullscreen", "key", "F11", "hold"},
    };
}

// Appends the defaults whose action and input are both unused in the existing entries, which stay
// first and in order. If a file binds only A to W, the default Up on W is skipped because W is
// taken, Up on the Up key is added, and A on E is skipped because A is bound.
std::vector<BindingEntry> addMissingActions(const std::vector<BindingEntry>& existing,
                                            const std::vector<BindingEntry>& defaults, const KeyResolver& resolveKey) {
    std::set<std::string> actions;
    std::set<std::string> inputs;
    for (const BindingEntry& e : existing) {
        actions.insert(e.action);
        inputs.insert(identity(e, resolveKey));
    }
    // The sets stay as the existing file made them: defaults appended here may share an input
    // (the middle mouse button on L and R).
    std::vector<BindingEntry> merged = existing;
    for (const BindingEntry& d : defaults) {
        if (actions.count(d.action) != 0 || inputs.count(identity(d, resolveKey)) != 0) continue;
        merged.push_back(d);
    }
    return merged;
}

void keepControlsFile(const std::string& path, const std::vector<BindingEntry>& defaults, const KeyResolver& resolveKey,
                      const KeyNamer& nameKey) {
    keepControlsFile(path, defaults, resolveKey, nameKey, vorel::save::posixFileCalls());
}

void keepControlsFile(const std::string& path, const std::vector<BindingEntry>& defaults, const KeyResolver& resolveKey,
                      const KeyNamer& nameKey, const vorel::save::FileCalls& calls) {
    // A new file takes the defaults as they are. An existing one is read first, so the player's
    // own entries survive the merge.
    if (nothingAt(path)) {
        writeBindingFile(path, defaults, resolveKey, calls);
        return;
    }
    const std::vector<BindingEntry> existing =
        readBindingEntryFile(path, resolveKey, nameKey, "cannot open controls: ");
    const std::vector<BindingEntry> merged = addMissingActions(existing, defaults, resolveKey);
    // Merging only ever appends, so an equal size means nothing was added and the file is left
    // unwritten.
    if (merged.size() > existing.size()) writeBindingFile(path, merged, resolveKey, calls);
}

ActiveControls activeControls(const std::string& controlsPath, bool pcOn, const KeyResolver& resolveKey,
                              const KeyNamer& nameKey) {
    // With PC controls off the ordinary file is used untouched and no defaults are handed back.
    if (!pcOn) return ActiveControls{controlsPath, std::nullopt};
    const std::string path = pcControlsPathFor(controlsPath);
    std::vector<BindingEntry> defaults = pcControlsDefaults();
    // The file is completed before its path is returned, so a caller finds it there; the table is
    // moved out only after this use.
    keepControlsFile(path, defaults, resolveKey, nameKey);
    return ActiveControls{path, std::move(defaults)};
}

ActiveControls activeControls(const std::string& controlsPath, const KeyResolver& resolveKey, const KeyNamer& nameKey) {
    return activeControls(controlsPath, enabled(Feature::PcControls), resolveKey, nameKey);
}

std::string vehicleControlsPath(const std::string& controlsPath, const KeyResolver& resolveKey,
                                const KeyNamer& nameKey) {
    const std::string path = pcVehiclePathFor(controlsPath);
    keepControlsFile(path, pcVehicleDefaults(), resolveKey, nameKey);
    return path;
}

ActiveControls activeControlsForSet(const std::string& controlsPath, ControlsSet set, bool pcOn,
                                    const KeyResolver& resolveKey, const KeyNamer& nameKey) {
    // The vehicle set exists only with PC controls on. With them off, a request for it falls
    // through to the ordinary controls file.
    if (set == ControlsSet::Vehicle && pcOn) {
        return ActiveControls{vehicleControlsPath(controlsPath, resolveKey, nameKey), pcVehicleDefaults()};
    }
    return activeControls(controlsPath, pcOn, resolveKey, nameKey);
}

ActiveControls activeControlsForSet(const std::string& controlsPath, ControlsSet set, const KeyResolver& resolveKey,
                                    const KeyNamer& nameKey) {
    return activeControlsForSet(controlsPath, set, enabled(Feature::PcControls), resolveKey, nameKey);
}

// Gives a value only when the set in use changes: true for the vehicle set, false for leaving it.
// Starting from false, (true, true) gives true, a repeat gives nothing, and then (false, true)
// gives false, as turning PC controls off while seated ends the vehicle set too.
std::optional<bool> SeatedControls::update(bool pcOn, bool seated) {
    const bool wanted = pcOn && seated;
    if (wanted == vehicle_) return std::nullopt;
    vehicle_ = wanted;
    return wanted;
}

}  // namespace qol
