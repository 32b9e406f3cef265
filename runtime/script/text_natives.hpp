#pragma once

// The text natives: a level script's tip box, dialogue line with a speaker portrait,
// character introduction, timed heading, mission title and summary, and the darkened
// dialogue background. The natives only set keys and timers; the level session reads the
// state after each update and draws the boxes from the localised text tables.

#include "runtime/script/effect_natives.hpp"
#include "runtime/script/native_catalogue.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vorel::runtime {

// One timed box: the tip or the dialogue.
struct TimedText {
    bool active = false;
    std::uint32_t textKey = 0;
    std::uint32_t portrait = 0;  // dialogue: the speaker's character, or the character introduced
    std::string name;            // dialogue: the lower-cased speaker name argument
    bool characterIntro = false;
    float duration = 0;  // seconds shown before closing; a requested 0 becomes 4
    float elapsed = 0;
    float alpha = 0;
    bool closing = false;
    bool closed = false;  // tip: closing time over, waiting for the background to fade
    float closeTime = 0;
};

struct TextHeading {
    bool active = false;
    bool intro = false;  // an intro text (hint table), else the level heading (game table)
    std::uint32_t textKey = 0;
    float time = 0;
    float alpha = 0;
};

inline constexpr std::size_t kTextNativeCount = 16;

struct ScriptTextState {
    TimedText tip;
    TimedText dialogue;
    TextHeading heading;
    bool dialogBackground = false;  // the fade words cover only the top screen while set
    DialogBackgroundFade backgroundFade;
    std::uint32_t missionTitle = 0;
    std::uint32_t missionSummary = 0;
    std::array<std::uint32_t, kTextNativeCount> calls{};
    std::uint32_t levelHeading = 0;  // the level's heading key, set by the level session

    static void start(TimedText& text, std::uint32_t key, float duration);
    void showTip(std::uint32_t key, float duration);
    void showDialogue(std::uint32_t key, std::uint32_t portrait, const std::string& name, float duration);
    void showCharacterIntro(std::uint32_t portrait);
    void showHeading(std::uint32_t key, bool intro);
    // Counts a call of a native that is only counted; the values are not kept.
    void record(TextNativeKind kind, std::span<const float> values);
    std::uint32_t recordedCalls(TextNativeKind kind) const;

    void stepTip(float dt);
    static void stepDialogue(TimedText& text, float dt);
    // Once per script update, before the effects and the threads.
    void update(float dt, bool mapBlackout);
};

}  // namespace vorel::runtime
