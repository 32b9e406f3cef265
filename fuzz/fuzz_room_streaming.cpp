// A process status text and a room graph from arbitrary bytes: the memory figures must come
// out whole or absent, and any room graph (self links, repeats, unknown or negative neighbours,
// rooms without boxes) must plan, settle, stream and locate without fault.
#include "assets/level.hpp"
#include "assets/path_name_hash.hpp"
#include "runtime/world/debug_metrics.hpp"
#include "runtime/world/room_streaming.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // 128 room links are more than any graph needs to show a fault, and keep runs quick: the
    // updates below walk every link.
    if (size > 256) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const vorel::runtime::ProcessMemory memory = vorel::runtime::parseProcessStatus(text);
    if (memory.valid && (text.find("VmRSS:") == std::string::npos || text.find("VmHWM:") == std::string::npos)) {
        __builtin_trap();
    }

    using namespace vorel::runtime;
    // Byte pairs link rooms: the first byte names a room (0 and numbers above 60 included),
    // the second a neighbour read as a signed byte. Rooms divisible by 7 get no box.
    vorel::assets::Level level;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const int room = data[i] % 70;
        const int neighbour = static_cast<std::int8_t>(data[i + 1]);
        vorel::assets::RoomLinks links;
        links.room = static_cast<std::int32_t>(vorel::assets::nameHash("room" + std::to_string(room)));
        links.nameHash = vorel::assets::nameHash(i % 6 == 4 ? "elsewhere" : "world");
        links.links.push_back({vorel::assets::nameHash("Room" + std::to_string(neighbour)), 0, 0});
        links.links.push_back({static_cast<std::uint32_t>(neighbour), 0, 0});
        level.roomLinks.push_back(links);
    }
    // The same boxes for every input: only the graph is fuzzed. Four rows of 15 rooms hold
    // every point the updates below pass, and every lookup walks all the boxes, so more rooms
    // would only slow the run.
    static const RoomBoxes boxes = [] {
        RoomBoxes made;
        for (std::int32_t n = 1; n <= 60; ++n) {
            if (n % 7 == 0) continue;
            const float x = static_cast<float>(n % 15) * 10.0f;
            const float z = static_cast<float>(n / 15) * 10.0f;
            made[n] = RoomBox{{x, 0.0f, z}, {x + 10.0f, 5.0f + static_cast<float>(n % 3), z + 10.0f}};
        }
        return made;
    }();
    StreamRooms rooms = streamRoomsOf(level, "World", boxes);
    for (std::size_t i = 0; i + 1 < size && i < 64; i += 2) {
        rooms[data[i] % 70].neighbours.push_back(static_cast<std::int8_t>(data[i + 1]));
    }

    RoomStreamer streamer(rooms, boxes);
    const int start = size > 0 ? data[0] % 70 : 1;
    streamer.settle(start, {5, 1, 5}, {0, 0, 1});
    (void)streamer.roomAt({15, 0, 15});
    for (int u = 0; u < 12; ++u) {
        const float step = static_cast<float>(u);
        streamer.update({5.0f + step * 7.0f, 1.0f + step, 5.0f + step * 3.0f}, {1, 0, 0}, {3, 250, start});
    }
    ObjectRoomMover mover;
    std::vector<std::int32_t> objectRooms(4, streamer.current);
    for (int u = 0; u < 4; ++u) {
        mover.update(rooms, boxes, streamer.current, start, {{0, {1, 1, 1}}, {3, {40, 90, 40}}}, objectRooms);
    }
    (void)movePedestrianRooms(mover, rooms, boxes, streamer.current, start,
                              {{~0ull, start, {3, 3, 3}, {0, 1, 0}}, {5, 0, {200, -50, 7}, {0, 0, 0}}});
    return 0;
}
