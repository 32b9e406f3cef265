/*
 * Turns input on the Options page into edits of the options block and the live volumes, and
 * returns a record of what the owner has to do next. The changed flag ties the calls together: a
 * volume step or a toggle sets it, b reads it without clearing it, and saveDone or languagesSaved
 * clears it, so the owner has to report a finished save. Volume bytes are reached through
 * optionsSlot, which decides whether the block or the live copy counts.
 */
#include "frontend/options_page.hpp"

namespace vorel::runtime {

namespace {

// Maps a volume of 0..10 to a gain of 0..1, so 7 gives 0.7.
float gainOf(std::uint8_t volume) { return static_cast<float>(volume) / 10.0f; }

void toggleInvert(std::uint8_t* options) { options[kOptionBits] ^= kOptionInvertCamera; }

}  // namespace

std::optional<std::uint8_t> optionsSlot(const std::uint8_t* options) {
    const std::uint8_t slot = options[kOptionSlot];
    if (slot <= 1) return slot;
    return std::nullopt;
}

void loadingScreenVolumes(const std::uint8_t* options, OptionVolumes& volumes) {
    if (const auto slot = optionsSlot(options)) {
        volumes.sound = options[kOptionSoundBase + *slot];
        volumes.music = options[kOptionMusicBase + *slot];
    }
}

void restoreSoundVolume(const std::uint8_t* options, OptionVolumes& volumes) {
    if (const auto slot = optionsSlot(options)) volumes.sound = options[kOptionSoundBase + *slot];
}

std::string optionsRowText(int row, const OptionsTexts& texts, const std::uint8_t* options,
                           const OptionVolumes& volumes, int language) {
    const std::string separator = language == 2 ? " : " : ": ";
    const auto slot = optionsSlot(options);
    switch (row) {
        case 0:
            // The uint8_t promotes to int for to_string, so a volume of 10 prints as digits and
            // not as a character.
            return texts.soundLabel + separator +
                   std::to_string(slot ? options[kOptionSoundBase + *slot] : volumes.sound);
        case 1:
            return texts.musicLabel + separator +
                   std::to_string(slot ? options[kOptionMusicBase + *slot] : volumes.music);
        case 2:
            return texts.invertLabel + separator +
                   (cameraInverted(options) ? texts.onText : texts.offText);
        case 3:
            return texts.languageLabel;
        default:
            return {};
    }
}

// Leaves changed and selection as they were, so an edit that is not yet stored still counts on the
// next visit.
OptionsPageActions OptionsPage::enter() {
    OptionsPageActions actions;
    actions.backPrompt = true;
    actions.rewriteTexts = true;
    return actions;
}

OptionsPageActions OptionsPage::selectionChanged(int row) {
    OptionsPageActions actions;
    // Compared unsigned, so a negative row shows the prompt too: it is shown only where A acts.
    actions.selectPrompt = static_cast<unsigned>(row) > 1u;
    return actions;
}

OptionsPageActions OptionsPage::update(int row, bool increase, bool decrease, std::uint8_t* options,
                                       OptionVolumes& volumes) {
    OptionsPageActions actions;
    // With both inputs set the decrease runs first: 5 goes to 4 and back to 5, while 0 ignores the
    // decrease and ends at 1. On row 2 the two toggles cancel out.
    if (decrease) step(row, -1, options, volumes, actions);
    if (increase) step(row, +1, options, volumes, actions);
    return actions;
}

void OptionsPage::step(int row, int delta, std::uint8_t* options, OptionVolumes& volumes,
                       OptionsPageActions& actions) {
    actions.rewriteTexts = true;
    const auto slot = optionsSlot(options);
    if (row == 0 || row == 1) {
        std::uint8_t& live = row == 0 ? volumes.sound : volumes.music;
        // At either limit the step ends before changed, the gain or the sound is touched, and the
        // byte cannot wrap from 0 to 255. The row texts are still rewritten.
        if ((delta < 0 && live == 0) || (delta >= 0 && live > 9)) return;
        changed = true;
        live = static_cast<std::uint8_t>(live + (delta < 0 ? -1 : 1));
        if (row == 0) {
            if (slot) options[kOptionSoundBase + *slot] = live;
            actions.soundGain = gainOf(live);
        } else {
            if (slot) options[kOptionMusicBase + *slot] = live;
            actions.musicGain = gainOf(live);
            // The step sound plays at the music level while the music row is adjusted; the
            // stored sound byte is left alone and restored from later.
            volumes.sound = live;
            actions.soundGain = gainOf(live);
        }
        actions.sounds.push_back(kOptionsSoundStep);
    } else if (row == 2) {
        changed = true;
        toggleInvert(options);
    }
}

OptionsPageActions OptionsPage::a(int row, std::uint8_t* options) {
    OptionsPageActions actions;
    selection = row;
    if (row == 3) {
        actions.sounds.push_back(kOptionsSoundSelect);
        actions.pageRequest = 2;
    } else if (row == 2) {
        actions.sounds.push_back(kOptionsSoundSelect);
        toggleInvert(options);
        // A toggle made with A must be stored by the next B like one made with Up or Down.
        changed = true;
        actions.rewriteTexts = true;
    }
    return actions;
}

OptionsPageActions OptionsPage::b() {
    OptionsPageActions actions;
    selection = 0;
    // After an edit no page is requested yet: the menu's items close for the save, and saveDone
    // asks for page 1 later. Without an edit the request goes out at once.
    if (changed) {
        actions.save = true;
        actions.closeMenu = true;
        actions.backPrompt = false;
        actions.selectPrompt = false;
    } else {
        actions.sounds.push_back(kOptionsSoundBack);
        actions.pageRequest = 1;
    }
    return actions;
}

OptionsPageActions OptionsPage::leaveRequest(const std::uint8_t* options, OptionVolumes& volumes) {
    OptionsPageActions actions;
    // Adjusting the music row leaves the music level in the live sound volume, so the stored byte
    // has to return before the gain is computed. Without a slot the live value stands.
    restoreSoundVolume(options, volumes);
    actions.soundGain = gainOf(volumes.sound);
    actions.closeMenu = true;
    actions.backPrompt = false;
    actions.selectPrompt = false;
    return actions;
}

OptionsPageActions OptionsPage::saveDone() {
    OptionsPageActions actions;
    changed = false;
    actions.pageRequest = 1;
    return actions;
}

OptionsPageActions OptionsPage::languagesSaved() {
    OptionsPageActions actions;
    changed = false;
    actions.pageRequest = 3;
    return actions;
}

}  // namespace vorel::runtime
