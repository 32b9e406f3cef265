/*
 * Keeps the timers and opacities of the script-driven tip, dialogue line and heading.
 * ScriptRunner::textNative translates a call into a change of textState, and stepTextNatives
 * advances that state once per update. Each box starts with its timers reset, runs for its
 * duration and then closes by itself. The tip borrows its opacity from the background fade, so
 * update steps the background before the tip. Dialogue lines and character introductions share one
 * box, so each replaces the other.
 */
#include "runtime/script/text_natives.hpp"

#include "assets/level.hpp"
#include "assets/path_name_hash.hpp"
#include "runtime/script/script_runner.hpp"

#include <algorithm>
#include <stdexcept>

namespace vorel::runtime {

namespace {

constexpr float kDefaultDuration = 4;
constexpr float kTipOnceSeconds = 5;
// Time a tip stays in its closing state before it counts as closed. The background is asked to
// stay up for that time too, so the visible fade begins only afterwards.
constexpr float kTipCloseSeconds = 0.25f;

// A character number of a script value: the low 16 bits of its integer part.
std::uint32_t characterOf(float value) { return assets::truncatedLowBits(value, 16); }

}  // namespace

// Restarts a box even if it is already showing. Opacity, portrait and name are left alone for the
// callers to settle. Only a duration of exactly 0 gets the default; a negative one starts closing
// on the first step.
void ScriptTextState::start(TimedText& text, std::uint32_t key, float duration) {
    text.active = true;
    text.textKey = key;
    text.duration = duration == 0 ? kDefaultDuration : duration;
    text.elapsed = 0;
    text.closing = false;
    text.closed = false;
    text.closeTime = 0;
}

void ScriptTextState::showTip(std::uint32_t key, float duration) {
    start(tip, key, duration);
    // Copying the opacity now keeps the tip in line with the background if the state is read
    // before the next update.
    tip.alpha = backgroundFade.alpha;
}

void ScriptTextState::showDialogue(std::uint32_t key, std::uint32_t portrait, const std::string& name, float duration) {
    // The opacity stays, so a line that replaces a shown line does not fade in again.
    start(dialogue, key, duration);
    dialogue.portrait = portrait;
    dialogue.name = name;
    dialogue.characterIntro = false;
}

void ScriptTextState::showCharacterIntro(std::uint32_t portrait) {
    // An introduction carries no text, so its key is 0; characterIntro is what tells it apart from
    // a spoken line.
    start(dialogue, 0, kDefaultDuration);
    dialogue.portrait = portrait;
    dialogue.name.clear();
    dialogue.characterIntro = true;
}

// Unlike a dialogue line, a heading that replaces another starts again from zero opacity.
void ScriptTextState::showHeading(std::uint32_t key, bool intro) {
    heading.active = true;
    heading.intro = intro;
    heading.textKey = key;
    heading.time = 0;
    heading.alpha = 0;
}

void ScriptTextState::record(TextNativeKind kind, std::span<const float>) {
    const auto index = static_cast<std::size_t>(kind);
    // Kinds beyond the array are ignored, and a full counter stays at its maximum instead of
    // wrapping to 0.
    if (index < calls.size() && calls[index] < UINT32_MAX) ++calls[index];
}

std::uint32_t ScriptTextState::recordedCalls(TextNativeKind kind) const {
    const auto index = static_cast<std::size_t>(kind);
    return index < calls.size() ? calls[index] : 0;
}

// The tip has no fade of its own: it shows with the dialogue background's opacity.
void ScriptTextState::stepTip(float dt) {
    tip.alpha = backgroundFade.alpha;
    if (!tip.active) return;
    tip.elapsed += dt;
    // The states are tested from last to first, so a tip moves at most one stage per step. A 5 s
    // tip starts closing at 5 s, is closed after another 0.25 s of steps, and stays active until
    // the background has faded to 0.
    if (tip.closed) {
        if (tip.alpha <= 0) tip.active = false;
        return;
    }
    if (tip.closing) {
        tip.closeTime += dt;
        if (tip.closeTime >= kTipCloseSeconds) tip.closed = true;
        return;
    }
    if (tip.elapsed >= tip.duration) tip.closing = true;
}

void ScriptTextState::stepDialogue(TimedText& text, float dt) {
    if (!text.active) return;
    text.elapsed += dt;
    if (text.closing) {
        text.closeTime += dt;
        // The opacity is computed from closeTime and not decremented: 0.1 s into closing it is
        // 0.6, and from 0.25 s on it is 0, which ends the box.
        text.alpha = std::max(1 - 4 * text.closeTime, 0.0f);  // a 0.25 s fade-out
        if (text.alpha <= 0) text.active = false;
        return;
    }
    // A line that replaces one at full opacity stays at 1, while one that starts at 0.4 needs 0.12
    // s to get there.
    text.alpha = std::min(text.alpha + 5 * dt, 1.0f);  // a 0.2 s fade-in from where it is
    if (text.elapsed >= text.duration) text.closing = true;
}

void ScriptTextState::update(float dt, bool mapBlackout) {
    // The background must be stepped first because stepTip copies its opacity. It sees the tip's
    // closed flag from the previous update, so the fade-out is requested one update after the tip
    // closes.
    backgroundFade.update(tip.active && !tip.closed, mapBlackout);
    stepTip(dt);
    stepDialogue(dialogue, dt);
    if (!heading.active) return;
    // 0.5 s in, 5 s shown, 0.5 s out.
    heading.time += dt;
    // Worked values: 0.25 s gives 0.5, anything from 0.5 s up to 5.5 s gives 1, and 5.75 s gives
    // 0.5 again. At 6 s the heading becomes inactive.
    if (heading.time < 0.5f) {
        heading.alpha = 2 * heading.time;
    } else if (heading.time < 5.5f) {
        heading.alpha = 1;
    } else {
        heading.alpha = std::max(1 - 2 * (heading.time - 5.5f), 0.0f);
        if (heading.time >= 6) heading.active = false;
    }
}

// ---- The runner's text group.

int ScriptRunner::textNative(const assets::ScriptCall& call) {
    const auto kind = textNativeKind(assets::lowerAscii(call.command));
    const std::vector<std::string>& a = call.args;
    // An unknown command or a call with too few arguments counts as done, so the script carries
    // on.
    if (!kind || a.size() < textNativeArguments(*kind)) return kCallDone;
    // Arguments are evaluated before any state is changed, so a call that faults on an
    // out-of-range read leaves the text state as it was.
    try {
        switch (*kind) {
        case TextNativeKind::ShowTipTextOnce: textState.showTip(textKeyOf(a[0]), kTipOnceSeconds); break;
        case TextNativeKind::ShowTipTextTimed: textState.showTip(textKeyOf(a[0]), read(a[1])); break;
        case TextNativeKind::ShowDialogueText:
            textState.showDialogue(textKeyOf(a[0]), characterOf(read(a[1])), assets::lowerAscii(a[2]), kDefaultDuration);
            break;
        case TextNativeKind::ShowDialogueTextTimed:
            textState.showDialogue(textKeyOf(a[0]), characterOf(read(a[1])), assets::lowerAscii(a[2]), read(a[3]));
            break;
        case TextNativeKind::ShowDialogBg: textState.dialogBackground = read(a[0]) != 0; break;
        case TextNativeKind::SetMissionTitle: textState.missionTitle = textKeyOf(a[0]); break;
        case TextNativeKind::SetMissionSummary: textState.missionSummary = textKeyOf(a[0]); break;
        case TextNativeKind::ShowIntroText: textState.showHeading(textKeyOf(a[0]), true); break;
        case TextNativeKind::ShowLevelText:
            // Key 0 means the level has no heading; the call is then only counted and a heading
            // already showing is not disturbed.
            if (textState.levelHeading != 0) {
                textState.showHeading(textState.levelHeading, false);
            } else {
                textState.record(*kind, {});
            }
            break;
        case TextNativeKind::ShowCharacterIntro: textState.showCharacterIntro(characterOf(read(a[0]))); break;
        default: {
            // Counted only: every argument is read, as the call would.
            std::vector<float> values;
            values.reserve(a.size());
            for (const std::string& arg : a) values.push_back(read(arg));
            textState.record(*kind, values);
            break;
        }
        }
    } catch (const std::out_of_range& e) {
        fault(call.command + ": " + e.what());
        return kCallFault;
    }
    return kCallDone;
}

// The blackout state is sampled at every step, so the background fade follows the map's current
// state and not the one at the time of the call.
void ScriptRunner::stepTextNatives(float step) { textState.update(step, mapBlackedOut()); }

FadeScreens ScriptRunner::fadeScreensChoice() const { return fadeScreensFor(textState.dialogBackground); }

}  // namespace vorel::runtime
