#pragma once

#include "qol/bindings.hpp"
#include "qol/controls_editing.hpp"
#include "qol/controls_file.hpp"
#include "qol/pc_controls.hpp"
#include "save/save_folder.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qol {

// How the controls menu edits bindings without knowing where they are kept. The editing
// operations mean what the ControlsTab operations of the same names mean.
class ControlsPort {
public:
    virtual ~ControlsPort() = default;

    virtual const ControlsTab& tab() const = 0;
    virtual ControlsResult activate(std::uint64_t row, std::uint64_t slot) = 0;
    virtual ControlsResult assignInput(const std::string& source, const std::string& name) = 0;
    virtual ControlsResult toggleMode(std::uint64_t row, std::uint64_t slot) = 0;
    virtual ControlsResult clearSlot(std::uint64_t row, std::uint64_t slot) = 0;
    virtual ControlsResult cancel() = 0;
    virtual ControlsResult confirmSwap() = 0;
    virtual ControlsResult cancelConflict() = 0;
    virtual ControlsResult requestReset() = 0;
    virtual ControlsResult confirmReset() = 0;
    virtual void reload() {}
    // Whether the port offers the on-foot and vehicle sets.
    virtual bool hasSets() const { return false; }
    virtual ControlsSet set() const { return ControlsSet::OnFoot; }
    virtual void selectSet(ControlsSet) {}
};

// Forwards to a model kept elsewhere, without any file; the model must outlive the port.
class ControlsTabPort : public ControlsPort {
public:
    explicit ControlsTabPort(ControlsTab& tab) : tab_(&tab) {}

    const ControlsTab& tab() const override { return *tab_; }
    ControlsResult activate(std::uint64_t row, std::uint64_t slot) override { return tab_->activate(row, slot); }
    ControlsResult assignInput(const std::string& source, const std::string& name) override {
        return tab_->assignInput(source, name);
    }
    ControlsResult toggleMode(std::uint64_t row, std::uint64_t slot) override { return tab_->toggleMode(row, slot); }
    ControlsResult clearSlot(std::uint64_t row, std::uint64_t slot) override { return tab_->clearSlot(row, slot); }
    ControlsResult cancel() override { return tab_->cancel(); }
    ControlsResult confirmSwap() override { return tab_->confirmSwap(); }
    ControlsResult cancelConflict() override { return tab_->cancelConflict(); }
    ControlsResult requestReset() override { return tab_->requestReset(); }
    ControlsResult confirmReset() override { return tab_->confirmReset(); }

private:
    ControlsTab* tab_;
};

// Holds the port of the binding set being edited, made by the factory, and makes it again
// when the set changes or on reload. A reference from tab() lasts until the next rebuild.
class ReloadingControls : public ControlsPort {
public:
    using Factory = std::function<std::unique_ptr<ControlsPort>(ControlsSet)>;

    // `canSwitch` says whether the two sets are offered; an empty one offers none.
    ReloadingControls(Factory factory, std::function<bool()> canSwitch);
    // Offers the sets while the active settings have the PC controls on, asked at each call.
    explicit ReloadingControls(Factory factory);

    const ControlsTab& tab() const override { return inner_->tab(); }
    ControlsResult activate(std::uint64_t row, std::uint64_t slot) override { return inner_->activate(row, slot); }
    ControlsResult assignInput(const std::string& source, const std::string& name) override {
        return inner_->assignInput(source, name);
    }
    ControlsResult toggleMode(std::uint64_t row, std::uint64_t slot) override { return inner_->toggleMode(row, slot); }
    ControlsResult clearSlot(std::uint64_t row, std::uint64_t slot) override { return inner_->clearSlot(row, slot); }
    ControlsResult cancel() override { return inner_->cancel(); }
    ControlsResult confirmSwap() override { return inner_->confirmSwap(); }
    ControlsResult cancelConflict() override { return inner_->cancelConflict(); }
    ControlsResult requestReset() override { return inner_->requestReset(); }
    ControlsResult confirmReset() override { return inner_->confirmReset(); }
    void reload() override;
    bool hasSets() const override;
    ControlsSet set() const override { return current_; }
    void selectSet(ControlsSet set) override;

private:
    Factory factory_;
    std::function<bool()> canSwitch_;
    ControlsSet current_ = ControlsSet::OnFoot;
    std::unique_ptr<ControlsPort> inner_;
};

}  // namespace qol

namespace vorel::runtime {

// SDL's key code for a key name, 0 when SDL knows no such key.
int sdlKeyResolver(const std::string& name);
// SDL's name for a key code, "" when SDL has none.
std::string sdlKeyNamer(int code);

// "controls.default.cfg" in the folder of the path.
std::string shippedPathNextTo(const std::string& path);

// A port over one controls file: it edits the file's bindings in a ControlsTab and writes the
// file after every change. When the write fails the model goes back to where it was before
// the change, so that the file and the model never disagree, and the error reaches the caller.
class QolControlsBindings : public qol::ControlsPort {
public:
    QolControlsBindings(std::string path, const std::string& defaultsPath);
    explicit QolControlsBindings(std::string path);
    QolControlsBindings(std::string path, std::vector<qol::BindingEntry> defaults);
    // The same, writing through the given file operations (tests fail one of them).
    QolControlsBindings(std::string path, std::vector<qol::BindingEntry> defaults, vorel::save::FileCalls calls);

    const qol::ControlsTab& tab() const override { return *tab_; }
    qol::ControlsResult activate(std::uint64_t row, std::uint64_t slot) override;
    qol::ControlsResult assignInput(const std::string& source, const std::string& name) override;
    qol::ControlsResult toggleMode(std::uint64_t row, std::uint64_t slot) override;
    qol::ControlsResult clearSlot(std::uint64_t row, std::uint64_t slot) override;
    qol::ControlsResult cancel() override;
    qol::ControlsResult confirmSwap() override;
    qol::ControlsResult cancelConflict() override;
    qol::ControlsResult requestReset() override;
    qol::ControlsResult confirmReset() override;
    qol::ControlsResult assignKey(const std::string& name);

    const std::string& path() const { return path_; }

private:
    template <typename Edit>
    qol::ControlsResult saved(Edit edit);

    std::string path_;
    std::unique_ptr<qol::ControlsTab> tab_;
    vorel::save::FileCalls calls_;
};

// The game program's controls port over the file named by --config: a ReloadingControls over
// the file in force for each set; `pcControlsOn` says, each time it is asked, whether the PC
// controls are on.
std::unique_ptr<qol::ControlsPort> makeActiveControls(const std::string& path, std::function<bool()> pcControlsOn);
// The same, asking the active settings whether the PC controls are on.
std::unique_ptr<qol::ControlsPort> makeActiveControls(const std::string& path);

// The bindings in force on foot: the (kept) PC on-foot file with the PC controls on, else the
// file itself.
std::vector<Binding> readActiveBindings(const std::string& path, bool pcControlsOn);
std::vector<Binding> readActiveBindings(const std::string& path);
// The bindings of the (kept) PC vehicle file.
std::vector<Binding> readVehicleBindings(const std::string& path);

}  // namespace vorel::runtime
