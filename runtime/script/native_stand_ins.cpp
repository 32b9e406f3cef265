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

void ScriptRunner::objectiveNative(const assets::ScriptCall& call) { acceptStandIn(call); }

bool ScriptRunner::animationNative(const assets::ScriptCall& call) {
    acceptStandIn(call);
    return true;
}

int ScriptRunner::cutsceneNative(ScriptThread&, const assets::ScriptCall& call) {
    acceptStandIn(call);
    return kCallDone;
}

void ScriptRunner::playParticlesGoNative(const assets::ScriptCall& call) { acceptStandIn(call); }

void ScriptRunner::bulletTimeNative(const assets::ScriptCall& call) { acceptStandIn(call); }
void ScriptRunner::spawnDebris2ColourNative(const assets::ScriptCall& call) { acceptStandIn(call); }
void ScriptRunner::vehicleAiNative(const assets::ScriptCall& call, bool) { acceptStandIn(call); }
void ScriptRunner::vehicleThrowObjectsNative(const assets::ScriptCall& call) { acceptStandIn(call); }

// The cutscene state steps here once it exists.
void ScriptRunner::stepCutsceneNatives() {}


// The objective state's blacked-out map holds the dialog background; no map is blacked out
// until the objective state exists.
bool ScriptRunner::mapBlackedOut() const { return false; }

// Without a cutscene state no cutscene ever runs.
bool ScriptRunner::cutsceneBusy() const { return false; }

}  // namespace vorel::runtime
