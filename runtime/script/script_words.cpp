// The dispatch of native words and the natives the runner carries out itself: objects,
// triggers, bounds, progress queries, dialogs, fades, placements, scene changes, killing
// scripts, the runner side of the vehicle and AI groups, and the platform words.
#include "assets/path_name_hash.hpp"
#include "runtime/script/script_arguments.hpp"
#include "runtime/script/script_runner.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace vorel::runtime {

namespace {

using assets::lowerAscii;

constexpr std::uint32_t kWarningDialogKind = 0x994b0cc9;
constexpr std::uint32_t kDialogDefaultText = 0xfd849176;
constexpr std::uint32_t kDialogTitle = 0xd12f028b;

// Accepts plain unsigned decimal text only: "120" passes, while "-1", "1.5" and the empty string
// fail and are left to the caller's other path.
bool allDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A float cut toward zero to 64 bits, saturating; NaN gives 0.
std::int64_t saturatedInt64(float value) {
    if (std::isnan(value)) return 0;
    // The bound is 2^63, which a float holds exactly while the largest 64-bit integer does not fit
    // one. Both range tests and the NaN test must come before the cast, because converting a float
    // outside the target range is undefined in C++.
    if (value >= 9223372036854775808.0f) return std::numeric_limits<std::int64_t>::max();
    if (value <= -9223372036854775808.0f) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

}  // namespace

// Digit text is parsed as an integer instead of going through read, because a float cannot hold
// every large key: 16777217 would come back as 16777216. Other text is evaluated by read, cut
// toward zero and reduced to its low 32 bits, so a value of -1 gives 0xffffffff.
std::uint32_t ScriptRunner::textKeyOf(const std::string& text) const {
    if (allDigits(text)) {
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Since the text is known to be all digits, the only possible failure is a number too
        // large for 64 bits. Smaller numbers above 32 bits do not throw but keep their low half:
        // "4294967297" gives 1.
        if (error != std::errc()) throw std::out_of_range("text key out of range: " + text);
        return static_cast<std::uint32_t>(value);
    }
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(saturatedInt64(read(text))));
}

// Records the first answer to the open dialog and drops later ones. The dialog stays open here;
// the native that opened it closes it when its thread runs the call again and finds dialogAnswered
// set.
void ScriptRunner::answerDialog(int answer) {
    if (!dialogOpen || dialogAnswered) return;
    // Back does not close an information box.
    if (answer == 1 && dialogKind == kInformationBoxKind) return;
    dialogAnswer = answer;
    dialogAnswered = true;
}

// Runs one native word for a thread and tells the runner whether the call is done, blocked or
// faulted. A blocked call comes back here with kThreadRerun set, so words that wait do their setup
// only on the first run and merely test for completion afterwards. A call with too few arguments
// generally does nothing and counts as done, so it cannot stall its thread.
int ScriptRunner::native(ScriptThread& thread, const assets::ScriptCall& call, int word) {
    const std::vector<std::string>& a = call.args;
    const bool rerun = (thread.flags & kThreadRerun) != 0;
    switch (word) {
    case kWordEnableObject:
        if (a.size() >= 2) showObject(lowerAscii(a[0]), read(a[1]));
        return kCallDone;
    case kWordEnableCollision:
        if (a.size() >= 2) objects.collisionSwitches[lowerAscii(a[0])] = read(a[1]) != 0;
        return kCallDone;
    case kWordTriggerObject:
        if (a.size() >= 2) {
            const bool on = read(a[1]) != 0;
            const std::string name = lowerAscii(a[0]);
            // The object gets its message, 255 for on and 254 for off, before the matching script
            // event is fired.
            sendObjectMessage(name, on ? 255 : 254);
            fireObjectEvent(on ? "objecttriggered" : "objectuntriggered", name);
        }
        return kCallDone;
    case kWordEnableTrigger:
        if (a.size() >= 2) {
            // The test is "above zero", unlike the collision switch, which takes any non-zero
            // value: -1 disables a trigger but enables collision. A name without a trigger is
            // ignored.
            if (const auto index = triggerIndex(a[0])) triggerStates[*index].enabled = read(a[1]) > 0;
        }
        return kCallDone;
    case kWordEnableBound:
        if (a.size() >= 2) {
            const int index = boundIndex(a[0]);
            if (index >= 0) boundSwitches[static_cast<std::size_t>(index)] = read(a[1]) > 0;
        }
        return kCallDone;
    case kWordGetGameComplete:
        if (!a.empty()) variables[assets::nameHash(a[0])] = gameComplete ? 1.0f : 0.0f;
        return kCallDone;
    case kWordIsLevelUnlocked:
    case kWordIsRedBrickExtraActive:
        if (a.size() >= 2) {
            const std::int32_t n = saturatedInt32(read(a[0]));
            const bool levels = word == kWordIsLevelUnlocked;
            const std::int32_t last = levels ? 8 : 31;
            const std::uint32_t mask = levels ? levelsUnlocked : activeExtras;
            // The range test must stand before the shift, since shifting a 32-bit value by a
            // negative count or by 32 and more is undefined. With mask 0b1000, n = 3 stores 1 and
            // n = 2 stores 0; an index out of range also stores 0, so the variable is written
            // either way.
            const bool set = n >= 0 && n <= last && ((mask >> n) & 1u) != 0;
            variables[assets::nameHash(a[1])] = set ? 1.0f : 0.0f;
        }
        return kCallDone;
    case kWordWarningDialogBox:
        if (!rerun) {
            dialogText = kDialogDefaultText;
            dialogTitle = kDialogTitle;
            dialogKind = kWarningDialogKind;
            dialogOpen = true;
            dialogAnswered = false;
            dialogAnswer = 0;
            return kCallBlocked;
        }
        if (!dialogAnswered) return kCallBlocked;
        // Clearing both flags makes answerDialog ignore input until another box opens. The answer
        // itself is kept in dialogAnswer and copied to the script's variable next.
        dialogOpen = dialogAnswered = false;
        if (!a.empty()) variables[assets::nameHash(a[0])] = static_cast<float>(dialogAnswer);
        return kCallDone;
    case kWordInformationBox:
        if (!rerun) {
            if (a.empty()) return kCallDone;
            // The text key is resolved before any other dialog field changes, so a key that does
            // not fit leaves no half-opened box. The exception ends here and becomes a script
            // fault.
            try {
                dialogText = textKeyOf(a[0]);
            } catch (const std::out_of_range& e) {
                fault(call.command + ": " + e.what());
                return kCallFault;
            }
            dialogTitle = kDialogTitle;
            dialogKind = kInformationBoxKind;
            dialogAnswer = 0;
            dialogOpen = true;
            dialogAnswered = false;
            return kCallBlocked;
        }
        if (!dialogAnswered) return kCallBlocked;
        dialogOpen = dialogAnswered = false;
        return kCallDone;
    case kWordFadeScreen:
        // The fade starts on the first run only; starting it again on each rerun would keep it
        // from ever finishing. A non-zero argument fades in, zero fades out, and the thread waits
        // in both cases.
        if (!rerun) {
            if (a.empty()) return kCallDone;
            if (read(a[0]) != 0) {
                screenFade.start(0, 1, 0.5f, fadeScreensChoice());  // in, from black
            } else {
                screenFade.start(1, -1, 0.5f, fadeScreensChoice());  // out, to black
            }
        }
        return screenFade.stillRunning() ? kCallBlocked : kCallDone;
    case kWordPositionObject:
    case kWordPositionPlayer:
        if (a.size() >= 2) {
            const std::string object = lowerAscii(a[0]);
            const std::string target = lowerAscii(a[1]);
            // The placement is queued even if the target has no known position. The AI side is
            // told only when the objectPosition callback is set and finds the target.
            placements.push_back({object, target});
            std::array<float, 3> where{};
            if (objectPosition && objectPosition(target, where.data())) ai_->setPosition(object, where.data());
        }
        return kCallDone;
    case kWordSceneChange:
        if (!a.empty()) sceneChanges.push_back(a[0]);
        return kCallDone;
    case kWordKillScript:
        if (!a.empty()) killScript(&thread, a[0]);
        return kCallDone;
    case kWordObjectGroup: objectNative(call); return kCallDone;
    case kWordVehicleGroup: return vehicleNative(call);
    case kWordProgressGroup: progressNative(call); return kCallDone;
    case kWordMusicGroup: musicNative(call); return kCallDone;
    case kWordSoundGroup: soundNative(call); return kCallDone;
    case kWordTextGroup: return textNative(call);
    case kWordObjectiveGroup: objectiveNative(call); return kCallDone;
    case kWordAiGroup: aiNative(call); return kCallDone;
    // animationNative returns true when the call is finished, whereas waitForPlatformNative below
    // returns true when the thread must wait, hence the opposite order of the results.
    case kWordAnimationGroup: return animationNative(call) ? kCallDone : kCallBlocked;
    case kWordCutsceneGroup: return cutsceneNative(thread, call);
    case kWordEffectGroup: effectNative(call); return kCallDone;
    case kWordWorldGroup: return worldNative(call);
    case kWordPartyGroup: partyNative(call); return kCallDone;
    case kWordSetPropRocking: setPropRockingNative(call); return kCallDone;
    case kWordWaitForPlatform: return waitForPlatformNative(call) ? kCallBlocked : kCallDone;
    case kWordPlatform: platformNative(call); return kCallDone;
    case kWordPlayParticlesGo: playParticlesGoNative(call); return kCallDone;
    case kWordStartDCam:
    case kWordStartDCamTrack:
    case kWordDCamActive:
    case kWordWaitForDCam:
    case kWordEndDCam:
    case kWordSnapCamera:
    case kWordShakeScreen:
    case kWordSetDCamStartWait:
    case kWordSetDCamEndWait: {
        // Only the camera wait blocks.
        const int result = directorNative(thread, call, word);
        return word == kWordWaitForDCam ? result : kCallDone;
    }
    // These two words are accepted without any effect, so scripts that use them carry on.
    case kWordSet3dFocusObject:
    case kWordCameraFollow: return kCallDone;
    case kWordAwardViewer: awardViewerNative(); return kCallDone;
    case kWordBulletTime: bulletTimeNative(call); return kCallDone;
    case kWordSpawnDebris2Colour: spawnDebris2ColourNative(call); return kCallDone;
    case kWordVehicleSetAi: vehicleAiNative(call, false); return kCallDone;
    case kWordVehicleSetVoreld: vehicleAiNative(call, true); return kCallDone;
    case kWordVehicleSetThrowObjects: vehicleThrowObjectsNative(call); return kCallDone;
    // A word with no case here also counts as done, and the thread moves on.
    default: return kCallDone;
    }
}

int ScriptRunner::vehicleNative(const assets::ScriptCall& call) {
    const auto kind = vehicleNativeKind(lowerAscii(call.command));
    const std::vector<std::string>& a = call.args;
    if (!kind || a.empty()) return kCallDone;
    std::string name;
    std::string text;
    float value = 0;
    // The number picks the argument layout: 1 is a name and a number, 2 a name and a text, 3 a
    // number alone, and anything else a name alone. Parts a layout lacks reach apply as an empty
    // string or 0.
    switch (vehicleNativeArgs(*kind)) {
    case 1:
        if (a.size() < 2) return kCallDone;
        name = lowerAscii(a[0]);
        value = read(a[1]);
        break;
    case 2:
        if (a.size() < 2) return kCallDone;
        name = lowerAscii(a[0]);
        text = lowerAscii(a[1]);
        break;
    case 3: value = read(a[0]); break;
    default: name = lowerAscii(a[0]); break;
    }
    // A vehicle that cannot take the request yet keeps the thread on this call.
    return vehicles_->apply(*kind, name, value, text) ? kCallDone : kCallBlocked;
}

void ScriptRunner::aiNative(const assets::ScriptCall& call) {
    const auto kind = aiNativeKind(lowerAscii(call.command));
    if (!kind || call.args.size() < aiNativeArguments(*kind)) return;
    const std::size_t nameCount = aiNativeObjects(*kind);
    std::vector<std::string> names;
    std::vector<float> numbers;
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        // The kind decides how many leading arguments are object names; the rest are evaluated as
        // numbers. With two names, the arguments "A", "B", "5" become names {a, b} and numbers
        // {5}. Arguments beyond the required count are passed on too.
        if (i < nameCount) {
            names.push_back(lowerAscii(call.args[i]));
        } else {
            numbers.push_back(read(call.args[i]));
        }
    }
    ai_->run(*kind, names, numbers);
}

void ScriptRunner::setPropRockingNative(const assets::ScriptCall& call) {
    if (call.args.size() < 2) return;
    platforms_->setRocking(lowerAscii(call.args[0]), read(call.args[1]));
}

bool ScriptRunner::waitForPlatformNative(const assets::ScriptCall& call) {
    if (call.args.empty()) return false;
    const std::optional<bool> reached = platforms_->reached(lowerAscii(call.args[0]));
    // Waits only when the platform reports that it has not arrived. An empty result means there is
    // nothing to wait for, so such a call finishes at once instead of blocking for good.
    return reached.has_value() && !*reached;
}

void ScriptRunner::platformNative(const assets::ScriptCall& call) {
    const std::vector<std::string>& a = call.args;
    if (a.size() < 2) return;
    const std::string platform = lowerAscii(a[0]);
    if (!platforms_->known(platform)) return;
    const std::string name = lowerAscii(call.command);
    if (name == "setplatformspeed") {
        platforms_->setSpeed(platform, read(a[1]));
    } else if (name == "moveplatform") {
        // The argument count is tested inside the branch, so a moveplatform call with only two
        // arguments does nothing and does not fall into the position branch below.
        if (a.size() >= 3) platforms_->move(platform, read(a[1]), read(a[2]) != 0);
    } else {
        // The remaining commands take an object as second argument and use its current position.
        // If that cannot be found the platform stays as it was; otherwise setplatformorigin sets
        // the origin and any other command sets the target.
        std::array<float, 3> where{};
        if (!objectPosition || !objectPosition(lowerAscii(a[1]), where.data())) return;
        if (name == "setplatformorigin") {
            platforms_->setOrigin(platform, where);
        } else {
            platforms_->setTarget(platform, where);
        }
    }
}

// Raises a flag and nothing more, so repeated calls while it is up count as one request.
void ScriptRunner::awardViewerNative() { awardViewerRequest = true; }

}  // namespace vorel::runtime
