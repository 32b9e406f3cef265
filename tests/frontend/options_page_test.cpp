/*
 * Checks the options page's logic without drawing it. The page works on a 540-byte options block
 * and on a pair of live volumes that the caller owns. Its methods change these in place and return
 * an OptionsPageActions that lists what the caller has to carry out, such as sounds, gains,
 * prompts and page requests. The page itself remembers the selection and, in changed, whether a
 * save is due; saveDone and languagesSaved clear that flag.
 */
#include "frontend/options_page.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace vorel::runtime {
namespace {

using Options = std::array<std::uint8_t, 540>;

// The block a fresh save holds, with the slot byte and the four volumes as the test says.
Options options(std::uint8_t slot, std::uint8_t sound0, std::uint8_t sound1, std::uint8_t music0,
                std::uint8_t music1, std::uint8_t bits = 0x21) {
    Options o{};
    o[0] = 0x8A;
    o[1] = 1;
    o[2] = slot;
    o[3] = bits;
    // Each volume has one byte per slot: slot s keeps its sound at 4 + s and its music at 6 + s.
    // With volumes 3, 4, 5, 6 and slot 1, the sound is 4 and the music 6.
    o[4] = sound0;
    o[5] = sound1;
    o[6] = music0;
    o[7] = music1;
    return o;
}

const OptionsTexts kTexts{"Sound", "Music", "Invert", "On", "Off", "Language"};

TEST(OptionsPage, SlotAndVolumeHelpers) {
    struct Case {
        std::uint8_t slot;
        bool recorded;
    };
    // Only slots 0 and 1 have bytes of their own. 2 is the first value past them, and 0xFF is what
    // the other tests use for no slot.
    for (const Case c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{0xFF, false}}) {
        Options o = options(c.slot, 3, 4, 5, 6);
        EXPECT_EQ(optionsSlot(o.data()).has_value(), c.recorded) << int(c.slot);
        // 9 is stored in none of the bytes, so a volume that the helper leaves alone can be told
        // from one it wrote.
        OptionVolumes v{9, 9};
        loadingScreenVolumes(o.data(), v);
        EXPECT_EQ(v.sound, c.recorded ? 3 + c.slot : 9);
        EXPECT_EQ(v.music, c.recorded ? 5 + c.slot : 9);
        // Reset first, because loadingScreenVolumes may have written both values.
        // restoreSoundVolume must then bring back the sound and leave the music at 9.
        v = {9, 9};
        restoreSoundVolume(o.data(), v);
        EXPECT_EQ(v.sound, c.recorded ? 3 + c.slot : 9);
        EXPECT_EQ(v.music, 9);
    }
}

TEST(OptionsPage, RowCaptions) {
    Options slot1 = options(1, 3, 4, 5, 6, 0x23);
    // The live values differ from the stored 4 and 6, so the captions show that a recorded slot's
    // bytes win over them.
    const OptionVolumes live{9, 2};
    EXPECT_EQ(optionsRowText(0, kTexts, slot1.data(), live, 1), "Sound: 4");
    // The last argument chooses the separator: 2 puts a space before the colon, while 1 and 4 do
    // not.
    EXPECT_EQ(optionsRowText(0, kTexts, slot1.data(), live, 2), "Sound : 4");
    EXPECT_EQ(optionsRowText(1, kTexts, slot1.data(), live, 4), "Music: 6");
    EXPECT_EQ(optionsRowText(2, kTexts, slot1.data(), live, 1), "Invert: On");
    EXPECT_EQ(optionsRowText(3, kTexts, slot1.data(), live, 2), "Language");
    // Rows outside 0 to 3 give an empty caption, on both sides of the range.
    EXPECT_EQ(optionsRowText(4, kTexts, slot1.data(), live, 1), "");
    EXPECT_EQ(optionsRowText(-1, kTexts, slot1.data(), live, 1), "");
    // Without a slot the live values are shown; 0x21 has the invert bit clear.
    Options none = options(0xFF, 3, 4, 5, 6);
    EXPECT_EQ(optionsRowText(0, kTexts, none.data(), {10, 0}, 1), "Sound: 10");
    EXPECT_EQ(optionsRowText(1, kTexts, none.data(), {10, 0}, 1), "Music: 0");
    EXPECT_EQ(optionsRowText(2, kTexts, none.data(), {10, 0}, 1), "Invert: Off");
}

TEST(OptionsPage, VolumeStepsStopAtTheirBounds) {
    struct Case {
        int row;
        std::uint8_t value;
        bool increase;
    };
    for (const Case c : {Case{0, 10, true}, Case{0, 0, false}, Case{1, 10, true}, Case{1, 0, false}}) {
        OptionsPage page;
        // The unused slot's bytes hold 7, so a step written to the wrong slot would show up when
        // the block is compared.
        Options o = options(0, c.value, 7, c.value, 7);
        OptionVolumes v{c.value, c.value};
        const Options before = o;
        const OptionsPageActions act = page.update(c.row, c.increase, !c.increase, o.data(), v);
        // Volumes run from 0 to 10. A step past either end plays no sound, sends no gain and
        // leaves changed unset, yet the texts are still rewritten.
        EXPECT_TRUE(act.sounds.empty());
        EXPECT_FALSE(act.soundGain || act.musicGain);
        EXPECT_TRUE(act.rewriteTexts);
        EXPECT_FALSE(page.changed);
        EXPECT_EQ(o, before);
        EXPECT_EQ(v.sound, c.value);
        EXPECT_EQ(v.music, c.value);
    }
}

TEST(OptionsPage, IncreaseAndDecreaseTogether) {
    OptionsPage page;
    Options o = options(0, 5, 2, 3, 3);
    OptionVolumes v{5, 3};
    // Decrease runs first, so the byte passes through 4 on its way back to 5.
    const OptionsPageActions act = page.update(0, true, true, o.data(), v);
    // Each of the two steps plays sound 18, but there is only one gain, for the final value: 5 /
    // 10 = 0.5.
    EXPECT_EQ(act.sounds, (std::vector<std::int32_t>{18, 18}));
    ASSERT_TRUE(act.soundGain);
    EXPECT_FLOAT_EQ(*act.soundGain, 0.5f);
    EXPECT_FALSE(act.musicGain);
    // The flag records that a step was made, not that the value differs, as the byte is back at 5.
    EXPECT_TRUE(page.changed);
    EXPECT_EQ(v.sound, 5);
    EXPECT_EQ(o[4], 5);

    // A fresh page with only a decrease: the byte of slot 0 goes from 5 to 4, and slot 1's byte
    // keeps its 2.
    OptionsPage down;
    down.update(0, false, true, o.data(), v);
    EXPECT_EQ(o[4], 4);
    EXPECT_EQ(o[5], 2);
}

TEST(OptionsPage, MusicStepPreviewsAtTheSoundLevel) {
    OptionsPage page;
    Options o = options(1, 3, 6, 2, 7);
    OptionVolumes v{6, 7};
    // Slot 1 stores music 7, which becomes 8. The live sound is set to 8 as well, so both gains
    // are 0.8 and sound 18 plays at the new music level.
    const OptionsPageActions act = page.update(1, true, false, o.data(), v);
    EXPECT_EQ(o[7], 8);
    EXPECT_EQ(o[5], 6);  // the stored sound byte is not touched
    EXPECT_EQ(v.music, 8);
    EXPECT_EQ(v.sound, 8);
    ASSERT_TRUE(act.soundGain && act.musicGain);
    EXPECT_FLOAT_EQ(*act.soundGain, 0.8f);
    EXPECT_FLOAT_EQ(*act.musicGain, 0.8f);
    EXPECT_EQ(act.sounds, (std::vector<std::int32_t>{18}));
    EXPECT_TRUE(page.changed);
    // The caption shows the stored byte, not the preview.
    EXPECT_EQ(optionsRowText(0, kTexts, o.data(), v, 1), "Sound: 6");
    // The preview lives only in the live volume, so reading the stored byte again brings the sound
    // back to 6.
    restoreSoundVolume(o.data(), v);
    EXPECT_EQ(v.sound, 6);
}

TEST(OptionsPage, WithoutASlotOnlyTheLiveVolumesChange) {
    OptionsPage page;
    Options o = options(0xFF, 3, 4, 5, 6);
    const Options before = o;
    OptionVolumes v{10, 8};
    // With no slot there is no byte to write. Music goes from 8 to 7 in the live pair alone, and
    // the sound follows it from 10 to 7 as the preview.
    page.update(1, false, true, o.data(), v);
    EXPECT_EQ(o, before);
    EXPECT_EQ(v.music, 7);
    EXPECT_EQ(v.sound, 7);
    restoreSoundVolume(o.data(), v);
    EXPECT_EQ(v.sound, 7);  // nothing to restore from
    EXPECT_EQ(optionsRowText(1, kTexts, o.data(), v, 1), "Music: 7");
}

TEST(OptionsPage, InvertAndLanguageRows) {
    OptionsPage page;
    Options o = options(0, 3, 3, 3, 3, 0x21);
    OptionVolumes v{3, 3};
    // Up and Down both toggle the invert bit.
    page.update(2, true, false, o.data(), v);
    // The invert bit is 0x02: 0x21 becomes 0x23, and the second toggle takes it back to 0x21.
    EXPECT_EQ(o[3], 0x23);
    EXPECT_TRUE(page.changed);
    page.update(2, false, true, o.data(), v);
    EXPECT_EQ(o[3], 0x21);

    OptionsPage language;
    const Options before = o;
    // The language row has nothing to step, so even both directions together leave the block as it
    // was.
    const OptionsPageActions act = language.update(3, true, true, o.data(), v);
    EXPECT_EQ(o, before);
    EXPECT_TRUE(act.rewriteTexts);
    EXPECT_TRUE(act.sounds.empty());
    EXPECT_FALSE(language.changed);
}

TEST(OptionsPage, PromptsOnEnterAndSelection) {
    OptionsPage page;
    const OptionsPageActions enter = page.enter();
    EXPECT_EQ(enter.backPrompt, std::optional<bool>(true));
    // This checks that the optional is empty. A prompt that is to be hidden holds false instead,
    // which is why the other checks compare with optional values.
    EXPECT_FALSE(enter.selectPrompt);
    EXPECT_TRUE(enter.rewriteTexts);
    // Shown only where A acts; a negative row compares as a large unsigned one.
    const std::pair<int, bool> cases[] = {{0, false}, {1, false}, {2, true}, {3, true}, {-1, true}, {7, true}};
    for (const auto& [row, shown] : cases) {
        const OptionsPageActions act = page.selectionChanged(row);
        EXPECT_EQ(act.selectPrompt, std::optional<bool>(shown)) << row;
        EXPECT_FALSE(act.backPrompt);
    }
}

TEST(OptionsPage, ConfirmRows) {
    OptionsPage page;
    Options o = options(0, 3, 3, 3, 3, 0x21);
    // A on the language row plays sound 20 and asks for page 2. Opening that page alone does not
    // count as a change.
    OptionsPageActions act = page.a(3, o.data());
    EXPECT_EQ(page.selection, 3);
    EXPECT_EQ(act.sounds, (std::vector<std::int32_t>{20}));
    EXPECT_EQ(act.pageRequest, 2u);
    EXPECT_FALSE(page.changed);

    // On a volume row A only moves the selection, since volumes are stepped through update.
    act = page.a(1, o.data());
    EXPECT_EQ(page.selection, 1);
    EXPECT_TRUE(act.sounds.empty());
    EXPECT_EQ(act.pageRequest, 0u);
    EXPECT_FALSE(act.rewriteTexts);

    // On the invert row A toggles the same bit as update does, but answers with sound 20.
    act = page.a(2, o.data());
    EXPECT_EQ(o[3], 0x23);
    EXPECT_EQ(act.sounds, (std::vector<std::int32_t>{20}));
    EXPECT_TRUE(act.rewriteTexts);
}

TEST(OptionsPage, InvertWithAThenBRequestsASave) {
    OptionsPage page;
    Options o = options(0, 3, 3, 3, 3, 0x21);
    page.a(2, o.data());
    EXPECT_TRUE(page.changed);
    // With a change pending, b asks for a save and closes the menu but holds back both the page
    // request and the back sound. Page 1 is requested only by saveDone, so the caller must call it
    // once the save has ended.
    const OptionsPageActions act = page.b();
    EXPECT_TRUE(act.save);
    EXPECT_TRUE(act.closeMenu);
    EXPECT_TRUE(act.sounds.empty());
    EXPECT_EQ(act.pageRequest, 0u);
    EXPECT_EQ(act.backPrompt, std::optional<bool>(false));
    EXPECT_EQ(act.selectPrompt, std::optional<bool>(false));
    EXPECT_EQ(page.selection, 0);
    EXPECT_EQ(page.saveDone().pageRequest, 1u);
    EXPECT_FALSE(page.changed);
}

TEST(OptionsPage, BWithoutAChangeGoesBack) {
    OptionsPage page;
    // Set by hand to something other than 0, so that the reset made by b is visible.
    page.selection = 2;
    const OptionsPageActions act = page.b();
    // Nothing needs saving here, so sound 17 and the request for page 1 come at once, without a
    // saveDone.
    EXPECT_EQ(act.sounds, (std::vector<std::int32_t>{17}));
    EXPECT_EQ(act.pageRequest, 1u);
    EXPECT_FALSE(act.save);
    EXPECT_EQ(page.selection, 0);
}

TEST(OptionsPage, LeaveRestoresTheSoundVolumeAndKeepsTheChange) {
    OptionsPage page;
    Options o = options(0, 4, 3, 3, 3);
    OptionVolumes v{4, 3};
    page.update(1, true, false, o.data(), v);
    ASSERT_EQ(v.sound, 4);  // 3 + 1: the music preview
    const OptionsPageActions act = page.leaveRequest(o.data(), v);
    EXPECT_EQ(v.sound, 4);
    // The preview of 4 happens to equal the stored sound, so the first call could not show a
    // restore. With 9 in place the second call must write 4 again and send the gain 4 / 10 = 0.4.
    v.sound = 9;
    const OptionsPageActions again = page.leaveRequest(o.data(), v);
    EXPECT_EQ(v.sound, 4);
    ASSERT_TRUE(again.soundGain);
    EXPECT_FLOAT_EQ(*again.soundGain, 0.4f);
    EXPECT_TRUE(act.closeMenu);
    EXPECT_EQ(act.backPrompt, std::optional<bool>(false));
    EXPECT_EQ(act.selectPrompt, std::optional<bool>(false));
    EXPECT_TRUE(page.changed);  // no store happened

    // This is the other way to clear the flag: it goes on to page 3, where saveDone goes to page
    // 1.
    const OptionsPageActions saved = page.languagesSaved();
    EXPECT_EQ(saved.pageRequest, 3u);
    EXPECT_FALSE(page.changed);
}

}  // namespace
}  // namespace vorel::runtime
