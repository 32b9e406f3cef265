// The director-camera words of the runner and the director's say over who may act.
#include "assets/path_name_hash.hpp"
#include "runtime/player/player_motion.hpp"
#include "runtime/script/script_arguments.hpp"
#include "runtime/script/script_runner.hpp"

namespace vorel::runtime {

namespace {

// The shot flags argument: cut to an integer, low 8 bits.
std::int32_t shotFlags(float value) { return saturatedInt32(value) & 0xFF; }

// Lower case makes stored names independent of how the script spells them.
std::string objectName(const std::string& text) { return assets::lowerAscii(unquoted(text)); }

}  // namespace

// Runs one director word; only the wait word can give kCallBlocked. A call with too few arguments
// does nothing and still counts as done, so the script goes on.
int ScriptRunner::directorNative(ScriptThread&, const assets::ScriptCall& call, int word) {
    const std::vector<std::string>& a = call.args;
    switch (word) {
    case kWordStartDCam:
        if (a.size() >= 4) {
            const assets::LevelPath* eye = findLevelPath(level, unquoted(a[0]));
            const assets::LevelPath* target = findLevelPath(level, unquoted(a[1]));
            // Checked before trackName is cleared, so a missing path leaves a running shot
            // untouched.
            if (eye != nullptr && target != nullptr) {
                director.trackName.clear();
                director.startPaths(eye, target, read(a[3]), shotFlags(read(a[2])));
            }
        }
        return kCallDone;
    case kWordStartDCamTrack:
        if (a.size() >= 4) {
            director.startTrack(findLevelPath(level, unquoted(a[0])), objectName(a[1]), read(a[3]),
                                shotFlags(read(a[2])));
        }
        return kCallDone;
    case kWordDCamActive:
        if (a.size() >= 2) director.setObjectActiveDuringDirector(objectName(a[0]), read(a[1]) != 0);
        return kCallDone;
    case kWordWaitForDCam:
        // active outlasts the routine's finish until the next update, so the script resumes only
        // after the end request is queued.
        if (director.active) return kCallBlocked;
        return cutsceneBusy() ? kCallBlocked : kCallDone;
    case kWordEndDCam: director.requestEnd(); return kCallDone;
    case kWordSnapCamera: director.snapRequested = true; return kCallDone;
    case kWordShakeScreen:
        // The third argument is cut to an integer before the test, so 0.5 means no fade, while 0.5
        // for kWordDCamActive counts as set.
        if (a.size() >= 3) director.shakeScreen(read(a[0]), read(a[1]), saturatedInt32(read(a[2])) != 0);
        return kCallDone;
    case kWordSetDCamStartWait:
        // Has to be set before the start word, since begin uses it up; endWait is read when the
        // move ends and can still change during a shot.
        if (!a.empty()) director.startWait = read(a[0]);
        return kCallDone;
    case kWordSetDCamEndWait:
        if (!a.empty()) director.endWait = read(a[0]);
        return kCallDone;
    default: return kCallDone;
    }
}

// While a shot held the scene at its last update, only the objects it keeps active act.
bool ScriptRunner::characterMayAct(const std::string& name) const {
    // Only a result of 2 lets the character act. The name is compared as given, so it must be
    // lower case to match the names objectName stores.
    return characterControl(director.wasActive, name == "player1", true, director.objectActiveDuringDirector(name)) == 2;
}

}  // namespace vorel::runtime
