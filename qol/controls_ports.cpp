/*
 * Connects the controls menu to the files on disk. ReloadingControls builds a port for one binding
 * set through a factory and replaces it on reload or a set change, while QolControlsBindings loads
 * one file into a ControlsTab and passes each edit through saved(), which writes the file or
 * restores the model. makeActiveControls joins the two by choosing the file in force for a set,
 * and the read functions at the end fetch bindings for play. SDL supplies the key names and codes
 * throughout.
 */
#include "qol/controls_ports.hpp"

#include "assets/utf8.hpp"
#include "qol/settings.hpp"

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace qol {

namespace {

// Every forwarding call goes through the inner port, so a factory that gives none is refused
// at once.
std::unique_ptr<ControlsPort> made(const ReloadingControls::Factory& factory, ControlsSet set) {
    std::unique_ptr<ControlsPort> port = factory(set);
    if (!port) throw std::logic_error("controls factory gave no port");
    return port;
}

}  // namespace

// The members are initialised in declaration order, so factory_ is filled before inner_ calls it;
// the parameter is already moved from by then. Editing starts with the on-foot set, and an
// exception from the factory leaves no object.
ReloadingControls::ReloadingControls(Factory factory, std::function<bool()> canSwitch)
    : factory_(std::move(factory)), canSwitch_(std::move(canSwitch)), inner_(made(factory_, ControlsSet::OnFoot)) {}

ReloadingControls::ReloadingControls(Factory factory)
    : ReloadingControls(std::move(factory), [] { return enabled(Feature::PcControls); }) {}

// The new port is complete before the old one is destroyed, so a throwing factory keeps the old
// port. On success any capture or pending reset in the old model is gone.
void ReloadingControls::reload() {
    std::unique_ptr<ControlsPort> fresh = made(factory_, current_);
    inner_ = std::move(fresh);
}

// Calling an empty std::function would throw, hence the test first.
bool ReloadingControls::hasSets() const { return canSwitch_ ? canSwitch_() : false; }

void ReloadingControls::selectSet(ControlsSet wanted) {
    if (!canSwitch_ || !canSwitch_()) return;
    if (wanted == current_) return;
    const ControlsTab& model = inner_->tab();
    // A capture or reset question lives in the current port's model and would be lost with it, so
    // the switch is refused until that is finished or cancelled.
    if (model.listening || model.resetPending) return;
    // Make the new port before switching, so that a failing factory leaves the set and the
    // port it is edited through as they were.
    std::unique_ptr<ControlsPort> fresh = made(factory_, wanted);
    inner_ = std::move(fresh);
    // Set last, so that current_ names the set inner_ was made for; reload() relies on this.
    current_ = wanted;
}

}  // namespace qol

namespace vorel::runtime {

namespace {

std::vector<qol::BindingEntry> readFile(const std::string& path) {
    return qol::readBindingEntryFile(path, sdlKeyResolver, sdlKeyNamer, "Cannot open controls file ");
}

// Gives the bindings as the game uses them, where readFile gives the menu's entries with their
// names.
std::vector<Binding> readFrom(const std::string& path) { return readBindingsFile(path, sdlKeyResolver); }

}  // namespace

int sdlKeyResolver(const std::string& name) {
    // SDL reads the name up to its first NUL; a name with one inside is not SDL's name. SDL's
    // names are well-formed UTF-8, while SDL itself takes an overlong or broken sequence as the
    // key of its low bits, so such bytes would name keys ("#", "_") that no controls line can
    // hold and that could never be written back.
    if (name.find('\0') != std::string::npos || !vorel::assets::isUtf8(name)) return 0;
    // SDL answers an unknown name with SDLK_UNKNOWN, which is 0, the same value as the refusal
    // above.
    return static_cast<int>(SDL_GetKeyFromName(name.c_str()));
}

std::string sdlKeyNamer(int code) {
    // SDL may reuse the buffer behind this pointer on a later call, so the name is copied into a
    // string at once.
    const char* name = SDL_GetKeyName(static_cast<SDL_Keycode>(code));
    return name ? name : "";
}

std::string shippedPathNextTo(const std::string& path) {
    // A bare file name has an empty parent, so "controls.cfg" gives "controls.default.cfg" in the
    // working directory, and "cfg/controls.pc.cfg" gives "cfg/controls.default.cfg".
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return (folder / "controls.default.cfg").string();
}

QolControlsBindings::QolControlsBindings(std::string path, const std::string& defaultsPath)
    : QolControlsBindings(path, readFile(defaultsPath)) {}

// The path is copied, not moved, since the other argument reads it too and the order of evaluating
// arguments isn't fixed.
QolControlsBindings::QolControlsBindings(std::string path)
    : QolControlsBindings(path, readFile(shippedPathNextTo(path))) {}

QolControlsBindings::QolControlsBindings(std::string path, std::vector<qol::BindingEntry> defaults)
    : QolControlsBindings(std::move(path), std::move(defaults), vorel::save::posixFileCalls()) {}

QolControlsBindings::QolControlsBindings(std::string path, std::vector<qol::BindingEntry> defaults,
                                         vorel::save::FileCalls calls)
    : path_(std::move(path)), calls_(std::move(calls)) {
    // Reads through path_ because the parameter has been moved from. A file that can't be read or
    // parsed throws here, so a finished object has a loaded model.
    std::vector<qol::BindingEntry> bindings = readFile(path_);
    tab_ = std::make_unique<qol::ControlsTab>(qol::AnyInput{}, qol::controlActions(), std::move(bindings),
                                              std::move(defaults), qol::fileInputValidator(sdlKeyResolver));
}

// The single route for edits: run one on the model, then write the file if the result is Changed.
// Starting a capture or meeting a conflict gives another result, so the model keeps that new state
// and the disk isn't touched.
template <typename Edit>
qol::ControlsResult QolControlsBindings::saved(Edit edit) {
    // A full copy taken before the edit, as afterwards the old bindings and listening state could
    // not be rebuilt.
    qol::ControlsTab before = *tab_;
    const qol::ControlsResult result = edit(*tab_);
    if (result != qol::ControlsResult::Changed) return result;
    try {
        // The whole list is written, not just the edited row. If this throws, the model returns to
        // the copy and the caller gets the same exception.
        qol::writeBindingFile(path_, tab_->bindings, sdlKeyResolver, calls_);
    } catch (...) {
        *tab_ = std::move(before);
        throw;
    }
    return result;
}

qol::ControlsResult QolControlsBindings::activate(std::uint64_t row, std::uint64_t slot) {
    return saved([&](qol::ControlsTab& t) { return t.activate(row, slot); });
}

qol::ControlsResult QolControlsBindings::assignInput(const std::string& source, const std::string& name) {
    return saved([&](qol::ControlsTab& t) { return t.assignInput(source, name); });
}

qol::ControlsResult QolControlsBindings::assignKey(const std::string& name) {
    return saved([&](qol::ControlsTab& t) { return t.assignKey(name); });
}

qol::ControlsResult QolControlsBindings::toggleMode(std::uint64_t row, std::uint64_t slot) {
    return saved([&](qol::ControlsTab& t) { return t.toggleMode(row, slot); });
}

qol::ControlsResult QolControlsBindings::clearSlot(std::uint64_t row, std::uint64_t slot) {
    return saved([&](qol::ControlsTab& t) { return t.clearSlot(row, slot); });
}

qol::ControlsResult QolControlsBindings::cancel() {
    return saved([](qol::ControlsTab& t) { return t.cancel(); });
}

qol::ControlsResult QolControlsBindings::confirmSwap() {
    return saved([](qol::ControlsTab& t) { return t.confirmSwap(); });
}

qol::ControlsResult QolControlsBindings::cancelConflict() {
    return saved([](qol::ControlsTab& t) { return t.cancelConflict(); });
}

qol::ControlsResult QolControlsBindings::requestReset() {
    return saved([](qol::ControlsTab& t) { return t.requestReset(); });
}

qol::ControlsResult QolControlsBindings::confirmReset() {
    return saved([](qol::ControlsTab& t) { return t.confirmReset(); });
}

std::unique_ptr<qol::ControlsPort> makeActiveControls(const std::string& path, std::function<bool()> pcControlsOn) {
    // Captures its own copy of pcControlsOn, so moving the original into ReloadingControls below
    // leaves the factory working. It asks again on each call, which is how reload() picks up a
    // changed setting.
    auto factory = [path, pcControlsOn](qol::ControlsSet set) -> std::unique_ptr<qol::ControlsPort> {
        const bool on = pcControlsOn && pcControlsOn();
        qol::ActiveControls active = qol::activeControlsForSet(path, set, on, sdlKeyResolver, sdlKeyNamer);
        // Defaults that come with the chosen file are used as they are; without them the
        // constructor reads the shipped file beside that path.
        if (active.defaults) return std::make_unique<QolControlsBindings>(active.path, std::move(*active.defaults));
        return std::make_unique<QolControlsBindings>(active.path);
    };
    return std::make_unique<qol::ReloadingControls>(std::move(factory), std::move(pcControlsOn));
}

std::unique_ptr<qol::ControlsPort> makeActiveControls(const std::string& path) {
    return makeActiveControls(path, [] { return qol::enabled(qol::Feature::PcControls); });
}

// The setting is asked once, at this call, unlike the port from makeActiveControls, which asks
// again later.
std::vector<Binding> readActiveBindings(const std::string& path) {
    return readActiveBindings(path, qol::enabled(qol::Feature::PcControls));
}

std::vector<Binding> readActiveBindings(const std::string& path, bool pcControlsOn) {
    return readFrom(qol::activeControls(path, pcControlsOn, sdlKeyResolver, sdlKeyNamer).path);
}

// Takes no account of whether the PC controls are on; a caller that cares must check first.
std::vector<Binding> readVehicleBindings(const std::string& path) {
    return readFrom(qol::vehicleControlsPath(path, sdlKeyResolver, sdlKeyNamer));
}

}  // namespace vorel::runtime
