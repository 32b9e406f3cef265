#pragma once

// The settings menu's game options over the pause menu's own Options and Languages page logic,
// so every limit, side effect and gain change of the game applies unchanged; and the game port
// that ties them to the save file they come from and go to.

#include "frontend/languages_page.hpp"
#include "frontend/options_page.hpp"
#include "qol/game_options.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vorel::runtime {

class QolGameOptions : public qol::GameOptions {
public:
    QolGameOptions(OptionsPage& page, std::uint8_t* options, OptionVolumes& volumes);

    int sfxVolume() const override;
    int musicVolume() const override;
    bool invertCamera() const override;
    // Throws std::out_of_range for a language byte outside 1..9.
    int language() const override;
    // Throw std::out_of_range outside 0..10.
    void setSfxVolume(int volume) override;
    void setMusicVolume(int volume) override;
    void setInvertCamera(bool on) override;
    void openLanguages() override;
    // Throws std::out_of_range outside 1..9.
    void chooseLanguage(int id);

    int collect(const OptionsPageActions& actions);
    std::optional<float> takeSoundGain();
    std::optional<float> takeMusicGain();
    int takePageRequest();
    // The options were stored: nothing is waiting to be saved any more.
    void saved();

    bool languageChosen() const { return languageChosen_; }
    bool changed() const { return page_.changed || languageChosen_; }

private:
    int current(int row) const;
    void setVolume(int row, int v);

    OptionsPage& page_;
    std::uint8_t* options_;
    OptionVolumes& volumes_;
    LanguagesPage languages_;
    bool languageChosen_ = false;
    int pageRequest_ = 0;
    std::optional<float> soundGain_;
    std::optional<float> musicGain_;
};

// What the game program hands the factory.
struct QolGameSetup {
    std::string loadPath;  // a save file to read the options from; empty for none
    std::string savePath;  // where they are saved; empty: loadPath when given, else the default
    int startLanguage = 1;
    int soundVolume = 10;
    int musicVolume = 8;
    std::function<void(std::optional<float>, std::optional<float>)> applyGains;  // may be empty
};

// Builds a new game port on every call. A bad loadPath throws std::runtime_error from the call.
std::function<std::unique_ptr<qol::GamePort>()> qolGamePortFactory(QolGameSetup setup);

}  // namespace vorel::runtime
