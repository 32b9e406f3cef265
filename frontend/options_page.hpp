#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

// The live sound-effect and music volumes (0..10) kept beside the options block. With a slot
// recorded in the block they mirror that slot's bytes; without one they are the only copy.
struct OptionVolumes {
    std::uint8_t sound = 0;
    std::uint8_t music = 0;
};

// Option-block bytes read or written by the Options and Languages pages.
inline constexpr std::size_t kOptionLanguage = 1;
inline constexpr std::size_t kOptionSlot = 2;
inline constexpr std::size_t kOptionBits = 3;
inline constexpr std::size_t kOptionSoundBase = 4;  // + slot
inline constexpr std::size_t kOptionMusicBase = 6;  // + slot
inline constexpr std::uint8_t kOptionInvertCamera = 0x02;

// Whether an options block (at least kOptionBits + 1 bytes) has the camera inverted.
inline bool cameraInverted(const std::uint8_t* options) { return (options[kOptionBits] & kOptionInvertCamera) != 0; }

inline constexpr int kOptionsSoundBack = 17;
inline constexpr int kOptionsSoundSelect = 20;
inline constexpr int kOptionsSoundStep = 18;

// The captions the rows are built from, in this order.
struct OptionsTexts {
    std::string soundLabel;
    std::string musicLabel;
    std::string invertLabel;
    std::string onText;
    std::string offText;
    std::string languageLabel;
};

// What one call of the Options page asks its owner to do; empty, false or 0 is "nothing".
struct OptionsPageActions {
    std::vector<std::int32_t> sounds;
    std::optional<float> soundGain;
    std::optional<float> musicGain;
    std::uint32_t pageRequest = 0;  // 1 round menu, 2 Languages page, 3 Options page
    bool save = false;
    bool closeMenu = false;  // close the round menu's items without ending the menu
    std::optional<bool> backPrompt;
    std::optional<bool> selectPrompt;
    bool rewriteTexts = false;
};

// The slot whose volumes are current: byte 2 when it is 0 or 1.
std::optional<std::uint8_t> optionsSlot(const std::uint8_t* options);
// With a slot, both live volumes from the slot's bytes; otherwise unchanged.
void loadingScreenVolumes(const std::uint8_t* options, OptionVolumes& volumes);
// With a slot, the live sound volume from the slot's sound byte; otherwise unchanged.
void restoreSoundVolume(const std::uint8_t* options, OptionVolumes& volumes);
// Row 0 sound, 1 music, 2 invert camera, 3 language; any other row is empty. A recorded
// slot's stored bytes are shown, not the live values.
std::string optionsRowText(int row, const OptionsTexts& texts, const std::uint8_t* options,
                           const OptionVolumes& volumes, int language);

// The model behind the pause menu's Options page. It keeps only the row last confirmed and
// whether an option changed since the last store; everything else lives in the options block
// and the live volumes, and every call returns the record its owner applies.
class OptionsPage {
public:
    OptionsPageActions enter();
    OptionsPageActions selectionChanged(int row);
    OptionsPageActions update(int row, bool increase, bool decrease, std::uint8_t* options, OptionVolumes& volumes);
    void step(int row, int delta, std::uint8_t* options, OptionVolumes& volumes, OptionsPageActions& actions);
    OptionsPageActions a(int row, std::uint8_t* options);
    OptionsPageActions b();
    OptionsPageActions leaveRequest(const std::uint8_t* options, OptionVolumes& volumes);
    OptionsPageActions saveDone();
    OptionsPageActions languagesSaved();

    std::int32_t selection = 0;
    bool changed = false;
};

}  // namespace vorel::runtime
