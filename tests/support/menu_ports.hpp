#pragma once

// Fake ports for the settings menu: game options kept in plain fields with a call log, and a
// controls port over an in-memory editing model that counts reloads and can offer two sets.

#include "qol/controls_ports.hpp"
#include "qol/game_options.hpp"

#include <memory>
#include <string>
#include <vector>

namespace vorel::testsupport {

class FakeGamePort : public qol::GamePort {
public:
    int sfx = 10;
    int music = 8;
    bool invert = false;
    int lang = 1;
    int start = 1;
    std::vector<std::string>* log = nullptr;  // shared call log, may be null

    int sfxVolume() const override { return sfx; }
    int musicVolume() const override { return music; }
    bool invertCamera() const override { return invert; }
    int language() const override { return lang; }
    void setSfxVolume(int v) override { sfx = v; note("sfx " + std::to_string(v)); }
    void setMusicVolume(int v) override { music = v; note("music " + std::to_string(v)); }
    void setInvertCamera(bool on) override { invert = on; note(on ? "invert on" : "invert off"); }
    void openLanguages() override { note("languages"); }
    int startLanguage() const override { return start; }
    void chooseLanguage(int l) override { lang = l; note("choose " + std::to_string(l)); }
    void applied() override { note("applied"); }
    void left() override { note("left"); }

private:
    void note(const std::string& line) {
        if (log) log->push_back(line);
    }
};

// Accepts any non-empty input of the three sources.
inline qol::InputValidator anyNamedInput() {
    return [](const std::string& source, const std::string& name) {
        return !name.empty() && (source == "key" || source == "mouse" || source == "pad");
    };
}

// A controls model over the given bindings, whose defaults are the same bindings.
inline std::unique_ptr<qol::ControlsTab> controlsModel(std::vector<std::string> actions,
                                                       std::vector<qol::BindingEntry> bindings) {
    auto defaults = bindings;
    return std::make_unique<qol::ControlsTab>(qol::AnyInput{}, std::move(actions), std::move(bindings),
                                              std::move(defaults), anyNamedInput());
}

class FakeControls : public qol::ControlsTabPort {
public:
    explicit FakeControls(std::unique_ptr<qol::ControlsTab> model) : ControlsTabPort(*model), model_(std::move(model)) {}

    void reload() override {
        ++reloads;
        if (log) log->push_back("reload");
    }
    bool hasSets() const override { return sets; }
    qol::ControlsSet set() const override { return current; }
    void selectSet(qol::ControlsSet s) override { current = s; }

    qol::ControlsTab& model() { return *model_; }

    int reloads = 0;
    bool sets = false;
    qol::ControlsSet current = qol::ControlsSet::OnFoot;
    std::vector<std::string>* log = nullptr;

private:
    std::unique_ptr<qol::ControlsTab> model_;
};

}  // namespace vorel::testsupport
