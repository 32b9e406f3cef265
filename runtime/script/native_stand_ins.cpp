// Entries of the native groups whose state is not built yet. Each accepts its calls the way
// every group does: a call with fewer arguments than its name asks for does nothing, any
// other is counted per native name, and none blocks. A group replaces its entries here with
// its own file when it lands, together with its step of the script update.
#include "assets/path_name_hash.hpp"
#include "runtime/script/script_runner.hpp"

namespace vorel::runtime {

bool ScriptRunner::acceptStandIn(const assets::ScriptCall& call) {
    const ScriptNative entry = scriptNative(call.command);
    if (entry.word == kWordUnknown || call.args.size() < entry.arguments) return false;
    std::uint32_t& count = standInCounts_[assets::lowerAscii(call.command)];
    if (count < UINT32_MAX) ++count;
    return true;
}

std::uint32_t ScriptRunner::standInCalls(const std::string& lowerName) const {
    const auto found = standInCounts_.find(lowerName);
    return found == standInCounts_.end() ? 0 : found->second;
}

void ScriptRunner::objectNative(const assets::ScriptCall& call) { acceptStandIn(call); }
void ScriptRunner::progressNative(const assets::ScriptCall& call) { acceptStandIn(call); }
void ScriptRunner::textNative(const assets::ScriptCall& call) { acceptStandIn(call); }
void ScriptRunner::objectiveNative(const assets::ScriptCall& call) { acceptStandIn(call); }

bool ScriptRunner::animationNative(const assets::ScriptCall& call) {
    acceptStandIn(call);
    return true;
}

int ScriptRunner::cutsceneNative(ScriptThread&, const assets::ScriptCall& call) {
    acceptStandIn(call);
    return kCallDone;
}

void ScriptRunner::effectNative(const assets::ScriptCall& call) { acceptStandIn(call); }

int ScriptRunner::worldNative(const assets::ScriptCall& call) {
    acceptStandIn(call);
    return kCallDone;
}

void ScriptRunner::playParticlesGoNative(const assets::ScriptCall& call) { acceptStandIn(call); }

int ScriptRunner::directorNative(ScriptThread&, const assets::ScriptCall& call, int) {
    acceptStandIn(call);
    return kCallDone;
}

void ScriptRunner::bulletTimeNative(const assets::ScriptCall& call) { acceptStandIn(call); }
void ScriptRunner::spawnDebris2ColourNative(const assets::ScriptCall& call) { acceptStandIn(call); }
void ScriptRunner::vehicleAiNative(const assets::ScriptCall& call, bool) { acceptStandIn(call); }
void ScriptRunner::vehicleThrowObjectsNative(const assets::ScriptCall& call) { acceptStandIn(call); }

// Text, effect and cutscene states step here once they exist.
void ScriptRunner::stepTextNatives(float) {}
void ScriptRunner::stepEffectNatives(float) {}
void ScriptRunner::stepCutsceneNatives() {}

// The text natives' dialog-background switch decides it; it starts off, which covers both.
FadeScreens ScriptRunner::fadeScreensChoice() const { return FadeScreens::Both; }

// The progress group keeps no slot image yet, so the party natives read an empty one.
std::span<const std::uint8_t> ScriptRunner::progressImage() const { return {}; }

// Without a director camera no shot ever runs, so every character may act.
bool ScriptRunner::characterMayAct(const std::string&) const { return true; }

}  // namespace vorel::runtime
