#include "qol/draw/game_options_port.hpp"

#include "save/save_image.hpp"
#include "save/save_writer.hpp"

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <utility>

namespace vorel::runtime {

QolGameOptions::QolGameOptions(OptionsPage& page, std::uint8_t* options, OptionVolumes& volumes)
    : page_(page), options_(options), volumes_(volumes) {}

int QolGameOptions::current(int row) const {
    const auto slot = optionsSlot(options_);
    if (row == 0) return slot ? options_[kOptionSoundBase + *slot] : volumes_.sound;
    return slot ? options_[kOptionMusicBase + *slot] : volumes_.music;
}

int QolGameOptions::sfxVolume() const { return current(0); }
int QolGameOptions::musicVolume() const { return current(1); }
bool QolGameOptions::invertCamera() const { return cameraInverted(options_); }

int QolGameOptions::language() const {
    const int id = options_[kOptionLanguage];
    if (id < 1 || id > 9) throw std::out_of_range("language out of range 1 to 9: " + std::to_string(id));
    return id;
}

void QolGameOptions::setVolume(int row, int v) {
    if (v < 0 || v > 10) throw std::out_of_range("volume out of range 0 to 10: " + std::to_string(v));
    for (;;) {
        const int before = current(row);
        if (before == v) return;
        collect(page_.update(row, v > before, v < before, options_, volumes_));
        if (current(row) == before) throw std::logic_error("volume does not move: live byte and slot byte differ");
    }
}

void QolGameOptions::setSfxVolume(int volume) { setVolume(0, volume); }

void QolGameOptions::setMusicVolume(int volume) {
    setVolume(1, volume);
    // A music step also moves the live sound volume, for its preview; put it back.
    if (optionsSlot(options_)) restoreSoundVolume(options_, volumes_);
    if (soundGain_) soundGain_ = static_cast<float>(volumes_.sound) / 10.0f;
}

void QolGameOptions::setInvertCamera(bool on) {
    if (on == invertCamera()) return;
    collect(page_.update(2, true, false, options_, volumes_));
}

void QolGameOptions::openLanguages() { collect(page_.a(3, options_)); }

void QolGameOptions::chooseLanguage(int id) {
    if (id < 1 || id > 9) throw std::out_of_range("language out of range 1 to 9: " + std::to_string(id));
    const auto row = static_cast<int>(std::find(kLanguageTable.begin(), kLanguageTable.end(), id) - kLanguageTable.begin());
    languages_.enter();
    languages_.a(row);
    if (languages_.update(false, options_).language) languageChosen_ = true;
}

int QolGameOptions::collect(const OptionsPageActions& actions) {
    if (actions.soundGain) soundGain_ = actions.soundGain;
    if (actions.musicGain) musicGain_ = actions.musicGain;
    if (actions.pageRequest != 0) pageRequest_ = static_cast<int>(actions.pageRequest);
    return static_cast<int>(actions.pageRequest);
}

std::optional<float> QolGameOptions::takeSoundGain() { return std::exchange(soundGain_, std::nullopt); }
std::optional<float> QolGameOptions::takeMusicGain() { return std::exchange(musicGain_, std::nullopt); }
int QolGameOptions::takePageRequest() { return std::exchange(pageRequest_, 0); }

void QolGameOptions::saved() {
    languageChosen_ = false;
    page_.saveDone();
}

namespace {

std::uint8_t lowByte(int v) { return static_cast<std::uint8_t>(v & 0xFF); }

// Saving goes off, with the reason on standard output.
void disableSaving(std::string& savePath, const std::string& why) {
    std::cout << "settings menu: saving disabled (" << why << ")\n";
    savePath.clear();
}

// A valid image at the path; none when the file is missing or is not a valid save. An invalid
// file is never written over: the first store moves it aside, as the level's saves do, and
// writes the options into a fresh file.
std::optional<save::SaveImage> validImageAt(const std::string& savePath) {
    save::LoadedSave loaded = save::load(savePath);
    if (!loaded.exists || loaded.status != save::kSaveValid || !loaded.image) return std::nullopt;
    return std::move(loaded.image);
}

class QolGamePort : public qol::GamePort {
public:
    explicit QolGamePort(const QolGameSetup& setup)
        : applyGains_(setup.applyGains), startLanguage_(setup.startLanguage), savePath_(setup.savePath) {
        if (savePath_.empty()) savePath_ = setup.loadPath;  // a front-end save file is written back where it came from
        if (savePath_.empty()) {
            try {
                savePath_ = save::defaultSavePath();
            } catch (const std::exception& e) {
                disableSaving(savePath_, e.what());
            }
        }
        std::optional<save::SaveImage> found;
        if (!setup.loadPath.empty()) {
            save::LoadedSave loaded = save::load(setup.loadPath);
            if (!loaded.exists) throw std::runtime_error("save file not found: " + setup.loadPath);
            if (loaded.status != save::kSaveValid || !loaded.image)
                throw std::runtime_error("not a valid save file: " + setup.loadPath);
            found = std::move(loaded.image);
        } else if (!savePath_.empty()) {
            try {
                found = validImageAt(savePath_);
            } catch (const std::exception&) {
                // A folder, or a file that cannot be read, in the save file's place: the options
                // start fresh, and leaving the menu tries the file again and says why it fails.
            }
        }
        if (found) {
            image_ = std::move(*found);
        } else {
            image_.resetOptions(lowByte(startLanguage_));
            image_.seal();
        }
        writer_ = save::SaveRequestWriter(savePath_, image_, 0, std::nullopt);
        std::copy_n(image_.options(), save::kOptionsSize, options_);
        repairOptions();
        volumes_.sound = lowByte(setup.soundVolume);
        volumes_.music = lowByte(setup.musicVolume);
        loadingScreenVolumes(options_, volumes_);
        if (applyGains_ && (volumes_.sound != lowByte(setup.soundVolume) || volumes_.music != lowByte(setup.musicVolume)))
            applyGains_(volumes_.sound / 10.0f, volumes_.music / 10.0f);
    }

    int sfxVolume() const override { return gameOptions_.sfxVolume(); }
    int musicVolume() const override { return gameOptions_.musicVolume(); }
    bool invertCamera() const override { return gameOptions_.invertCamera(); }
    int language() const override { return gameOptions_.language(); }
    void setSfxVolume(int v) override { gameOptions_.setSfxVolume(v); }
    void setMusicVolume(int v) override { gameOptions_.setMusicVolume(v); }
    void setInvertCamera(bool on) override { gameOptions_.setInvertCamera(on); }
    void openLanguages() override { gameOptions_.openLanguages(); }
    int startLanguage() const override { return startLanguage_; }

    void chooseLanguage(int id) override {
        gameOptions_.chooseLanguage(id);
        std::cout << "settings menu: language " << id << " chosen (the texts and pictures of the other languages are not loaded)\n";
    }

    void applied() override {
        const auto sound = gameOptions_.takeSoundGain();
        const auto music = gameOptions_.takeMusicGain();
        if ((sound || music) && applyGains_) applyGains_(sound, music);
        gameOptions_.takePageRequest();
    }

    void left() override {
        if (!page_.changed && !gameOptions_.languageChosen()) return;
        const int slot = optionsSlot(options_).value_or(0);
        bool ok = false;
        try {
            ok = store();
        } catch (const std::exception& e) {
            // As with the level's saves, a file that cannot be stored loses this save, not the
            // game: the options stay unsaved and marked, so the next leave tries again.
            reportSetAside();
            std::cout << "settings menu: options not saved to " << savePath_ << ": " << e.what() << '\n';
            return;
        }
        reportSetAside();
        std::cout << "settings menu: options saved" << (ok ? " to " + writer_.path() : std::string(" (writing disabled)"))
                  << ", slot " << slot << " sound volume " << int{options_[kOptionSoundBase + static_cast<std::size_t>(slot)]}
                  << ", music volume " << int{options_[kOptionMusicBase + static_cast<std::size_t>(slot)]}
                  << ", invert camera " << (gameOptions_.invertCamera() ? "on" : "off") << '\n';
        gameOptions_.saved();
    }

private:
    // Option bytes the game cannot show are read as the nearest value it can: a language
    // outside 1..9 as the start language, a volume over 10 as 10. Only the working copy
    // changes; the file does only when the options are saved.
    void repairOptions() {
        if (options_[kOptionLanguage] < 1 || options_[kOptionLanguage] > 9) {
            const int start = startLanguage_ >= 1 && startLanguage_ <= 9 ? startLanguage_ : 1;
            options_[kOptionLanguage] = lowByte(start);
        }
        for (std::size_t i = kOptionSoundBase; i < kOptionMusicBase + 2; ++i)
            options_[i] = std::min<std::uint8_t>(options_[i], 10);
    }

    // The level may have written newer progress since the port was made: the options go into
    // the file as it is now, when it is still a valid save.
    bool store() {
        if (savePath_.empty()) return false;
        if (auto current = validImageAt(savePath_)) writer_ = save::SaveRequestWriter(savePath_, std::move(*current), 0, std::nullopt);
        return writer_.storeOptions(options_);
    }

    // A store moved an unreadable file aside before writing, whether the write then succeeded.
    void reportSetAside() {
        if (const std::optional<std::string> kept = save::takeSetAsideReport(writer_)) std::cout << *kept << '\n';
    }

    std::function<void(std::optional<float>, std::optional<float>)> applyGains_;
    int startLanguage_;
    std::string savePath_;
    save::SaveImage image_;
    save::SaveRequestWriter writer_;
    OptionsPage page_;
    std::uint8_t options_[save::kOptionsSize] = {};
    OptionVolumes volumes_;
    QolGameOptions gameOptions_{page_, options_, volumes_};
};

}  // namespace

std::function<std::unique_ptr<qol::GamePort>()> qolGamePortFactory(QolGameSetup setup) {
    return [setup = std::move(setup)]() -> std::unique_ptr<qol::GamePort> { return std::make_unique<QolGamePort>(setup); };
}

}  // namespace vorel::runtime
