/*
 * Takes scripted cutscenes from load to play to free, and turns their start and end into fades of
 * the top screen. Script calls enter through cutsceneNative, which changes CutsceneNativeState or
 * blocks the calling thread; stepCutsceneNatives then advances that state and takes its one-shot
 * mode-entry and fade requests. Movies take a separate path: the thread that asked for one stays
 * blocked until finishMovie clears it. Cast resolution and CutsceneHold share none of this state.
 */
#include "runtime/script/cutscene_natives.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/script/script_arguments.hpp"
#include "runtime/script/script_runner.hpp"

#include <algorithm>
#include <utility>

namespace vorel::runtime {

namespace {

using assets::lowerAscii;

constexpr float kCutsceneShowDelay = 0.6f;
constexpr float kFadeInWait = 0.0666667f;  // one fifteenth of a second after the fade-out
constexpr float kCutsceneFadeSeconds = 0.5f;

// lowerPart must already be lower case, since only the text is folded.
bool containsIgnoringCase(const std::string& text, const std::string& lowerPart) {
    return lowerAscii(text).find(lowerPart) != std::string::npos;
}

}  // namespace

int CutsceneNativeState::find(const std::string& name) const {
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].used && slots[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

bool CutsceneNativeState::loaded(const std::string& name) const { return find(name) >= 0; }

void CutsceneNativeState::load(const std::string& name) {
    // Loading a name twice keeps its first slot and age. With no free slot or no length, nothing
    // is stored and no request is queued, so a later find still gives -1.
    if (loaded(name) || !lengthOf) return;
    const auto free = std::find_if(slots.begin(), slots.end(), [](const CutsceneSlot& s) { return !s.used; });
    if (free == slots.end()) return;
    const std::optional<float> length = lengthOf(name);
    if (!length) return;
    *free = {name, *length, 0, true};
    requests.push_back({0, name});
}

bool CutsceneNativeState::play(const std::string& name, const std::array<bool, 4>& options) {
    // A name not yet loaded is loaded here and played at once, without the wait that loadFinished
    // asks for on a young slot; the find after it catches a failed load.
    if (!loaded(name)) load(name);
    const int slot = find(name);
    if (slot < 0) return false;
    playing = CutscenePlaying{name, 0, options[0] ? kCutsceneShowDelay : 0.0f,
                              slots[static_cast<std::size_t>(slot)].length, options};
    // With option 0 set, the mode entry waits until update has run down the 0.6 second delay;
    // without it the entry is due at once.
    modeEntered = !options[0];
    phase = 0;
    fadeRequest = 0;
    requests.push_back({1, name});
    return true;
}

void CutsceneNativeState::free(const std::string& name) {
    const int slot = find(name);
    if (slot < 0) return;
    // A playing cutscene ends along with its slot, and no fade is requested for it here.
    if (playing && playing->name == name) end();
    slots[static_cast<std::size_t>(slot)] = CutsceneSlot{};
    requests.push_back({2, name});
}

bool CutsceneNativeState::busy(const std::string& name) const {
    if (!playing || !loaded(playing->name)) return false;
    return name.empty() || name == playing->name;
}

bool CutsceneNativeState::loadFinished(const std::string& name) const {
    const int slot = find(name);
    // A name that is not loaded counts as finished; otherwise a play call on it would block and
    // never reach the load inside play.
    return slot < 0 || slots[static_cast<std::size_t>(slot)].age >= kCutsceneLoadSeconds;
}

void CutsceneNativeState::update(float dt, bool fadeRunning) {
    for (CutsceneSlot& slot : slots) {
        // Ages advance even when nothing plays, since loadFinished depends on them.
        if (slot.used) slot.age += dt;
    }
    if (!playing) return;
    if (playing->delay > 0) {
        playing->delay -= dt;
        if (playing->delay <= 0) modeEntered = true;
        // Time left over when the delay runs out is dropped: elapsed starts counting in the next
        // update.
        return;
    }
    switch (phase) {
    case 0:
        playing->elapsed += dt;
        if (playing->elapsed >= playing->length) {
            playing->elapsed = playing->length;
            phase = 1;
            fadeRequest = 1;
        }
        break;
    case 1:
        // Both tests are needed: the fade-out request must have been taken, and the fade it
        // started must be over. The fade test alone could pass before that fade had begun.
        if (fadeRequest == 0 && !fadeRunning) {
            phase = 2;
            fadeTimer = kFadeInWait;
        }
        break;
    case 2:
        fadeTimer -= dt;
        if (fadeTimer <= 0) {
            if (playing->name != "7_9_a") fadeRequest = 2;
            // end leaves fadeRequest alone, so a fade-in request set just above outlives the
            // cutscene and can still be taken after this update.
            end();
        }
        break;
    default: break;
    }
}

void CutsceneNativeState::startMovie(const std::string& name, bool fadeBackIn) {
    movieFinished = false;
    if (!moviesEnabled) {
        // With movies off the request completes at once and stores no movie for the calling thread
        // to block on.
        movieFinished = true;
        return;
    }
    movie = CutsceneMovie{name, fadeBackIn};
}

void CutsceneNativeState::finishMovie() {
    movie.reset();
    movieFinished = true;
}

void CutsceneNativeState::end() {
    playing.reset();
    phase = 0;
}

std::vector<CutsceneRequest> CutsceneNativeState::takeRequests() { return std::exchange(requests, {}); }
std::int32_t CutsceneNativeState::takeFadeRequest() { return std::exchange(fadeRequest, 0); }
bool CutsceneNativeState::takeModeEntered() { return std::exchange(modeEntered, false); }

CastTarget resolveCastTarget(const std::string& castName, const std::string& modelName, bool allowPlayer,
                             const std::vector<CastEntity>& entities) {
    if (containsIgnoringCase(modelName, "cape")) return {};
    const std::string cast = lowerAscii(castName);
    // A cast name containing "player" is settled here and never reaches the entity list: "player1"
    // can give {1, 0}, while "player2" gives none even if an entity has that name.
    if (cast.find("player") != std::string::npos) {
        if (allowPlayer && containsIgnoringCase(modelName, "pelmin") && cast == "player1") return {1, 0};
        return {};
    }
    if (cast.empty()) return {};
    for (const CastEntity& entity : entities) {
        // The offset of 2 keeps 0 and 1 free for none and the player, so an entity of kind 3 gives
        // 5.
        if (lowerAscii(entity.name) == cast) return {2u + entity.kind, entity.value};
    }
    return {};
}

CastTarget resolveCastTarget(const std::string& castName, const std::string& modelName, bool allowPlayer,
                             const std::vector<std::string>& names) {
    std::vector<CastEntity> entities;
    entities.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) entities.push_back({names[i], 0, i});
    return resolveCastTarget(castName, modelName, allowPlayer, entities);
}

bool CutsceneHold::holds(std::uint64_t entity) const {
    return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.entity == entity; });
}

void CutsceneHold::begin(std::uint64_t entity, const std::array<float, 16>& matrix) {
    // A second begin keeps the matrix saved first and adds no duplicate, so one end is enough to
    // release the entity.
    if (!holds(entity)) entries.push_back({entity, matrix, true});
}

void CutsceneHold::begin(std::uint64_t entity) {
    if (!holds(entity)) entries.push_back({entity, {}, false});
}

std::optional<std::array<float, 16>> CutsceneHold::end(std::uint64_t entity) {
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.entity == entity; });
    if (found == entries.end()) return std::nullopt;
    // Copied because erase invalidates the iterator.
    const Entry entry = *found;
    entries.erase(found);
    if (!entry.hasMatrix) return std::nullopt;
    return entry.matrix;
}

// ---- The runner's entries and its update steps.

int ScriptRunner::cutsceneNative(ScriptThread& thread, const assets::ScriptCall& call) {
    const auto kind = cutsceneNativeKind(lowerAscii(call.command));
    const std::vector<std::string>& a = call.args;
    if (!kind || a.size() < cutsceneNativeArguments(*kind)) return kCallDone;
    const bool rerun = (thread.flags & kThreadRerun) != 0;
    switch (*kind) {
    case CutsceneNativeKind::DCamCutsceneLoad: cutscenes.load(lowerAscii(unquoted(a[0]))); return kCallDone;
    case CutsceneNativeKind::DCamCutscenePlay: {
        const std::string name = lowerAscii(unquoted(a[0]));
        // Blocks while the slot is younger than 0.19 seconds, so a load followed directly by a
        // play holds the thread for a few updates.
        if (!cutscenes.loadFinished(name)) return kCallBlocked;
        const std::array<bool, 4> options{read(a[1]) != 0, read(a[2]) != 0, read(a[3]) != 0, read(a[4]) != 0};
        if (cutscenes.play(name, options)) {
            screenFade.start(1, -1, options[0] ? kCutsceneFadeSeconds : 0.0f, FadeScreens::TopOnly);
        }
        return kCallDone;
    }
    case CutsceneNativeKind::DCamCutsceneWait:
        return cutscenes.busy(lowerAscii(unquoted(a[0]))) ? kCallBlocked : kCallDone;
    case CutsceneNativeKind::DCamCutsceneFree: cutscenes.free(lowerAscii(unquoted(a[0]))); return kCallDone;
    case CutsceneNativeKind::DCamCutsceneFadeDisable: return kCallDone;
    case CutsceneNativeKind::PlayCutscene:
    case CutsceneNativeKind::PlayCutsceneNoFadeBackIn:
        // A blocked call is run again, and the flag keeps that rerun from starting the movie over.
        if (!rerun) cutscenes.startMovie(unquoted(a[0]), *kind == CutsceneNativeKind::PlayCutscene);
        return cutscenes.movie ? kCallBlocked : kCallDone;
    }
    return kCallDone;
}

// Steps 6 to 8 of the update: the cutscene state advances, then its mode entry and its fade
// request become screen fades of the top screen; when both start one, the later one wins.
void ScriptRunner::stepCutsceneNatives() {
    cutscenes.update(dt, screenFade.stillRunning());
    if (cutscenes.takeModeEntered()) screenFade.start(0, 1, kCutsceneFadeSeconds, FadeScreens::TopOnly);
    switch (cutscenes.takeFadeRequest()) {
    case 1: screenFade.start(1, -1, kCutsceneFadeSeconds, FadeScreens::TopOnly); break;
    case 2: screenFade.start(0, 1, kCutsceneFadeSeconds, FadeScreens::TopOnly); break;
    default: break;
    }
}

bool ScriptRunner::cutsceneBusy() const { return cutscenes.busy(""); }

}  // namespace vorel::runtime
