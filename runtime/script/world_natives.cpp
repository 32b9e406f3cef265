// The world natives: streaming a room in (waiting until it is loaded) and putting a character
// into a player slot of the party. They keep no state of their own: each call becomes a
// request on the runner's queues.
#include "assets/path_name_hash.hpp"
#include "runtime/script/script_arguments.hpp"
#include "runtime/script/script_runner.hpp"

namespace vorel::runtime {

int ScriptRunner::worldNative(const assets::ScriptCall& call) {
    const auto kind = worldNativeKind(assets::lowerAscii(call.command));
    if (!kind || call.args.size() < worldNativeArguments(*kind)) return kCallDone;
    switch (*kind) {
    case WorldNativeKind::SetPartyCharacter: setPartyCharacterNative(call); return kCallDone;
    case WorldNativeKind::StreamRoomIn: return streamRoomInNative(call.args[0]);
    }
    return kCallDone;
}

int ScriptRunner::streamRoomInNative(const std::string& argument) {
    const std::string room = assets::lowerAscii(unquoted(argument));
    if (!roomKnown(room)) return kCallDone;
    // Asked again on every run, so the streamer hears of it once per update until it is in.
    roomRequests.push_back(room);
    return allRoomsLoaded || loadedRooms.count(room) != 0 ? kCallDone : kCallBlocked;
}

}  // namespace vorel::runtime
