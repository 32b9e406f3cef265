// Traffic junctions from whatever level parses: the junction objects' paths, lights, lanes and
// crossings, then the route table, the kept paths, a light cycle and a junction choice.
#include "assets/level.hpp"
#include "runtime/traffic/traffic_junction_world.hpp"
#include "runtime/traffic/traffic_lights.hpp"
#include "runtime/traffic/traffic_route_functions.hpp"
#include "runtime/traffic/traffic_route_mover.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

// A parsed level is carried through the whole junction setup in order: fills, layouts, routes and
// signals, kept junctions, then light updates and one junction choice per route. Each stage
// consumes what the previous one built, and a std::exception at any point ends the run quietly.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 16384) return 0;
    const std::vector<std::uint8_t> bytes(data, data + size);
    using namespace vorel::runtime;
    try {
        const vorel::assets::Level level = vorel::assets::parseLevel(bytes);
        auto fills = trafficJunctionFills({&level});
        TrafficRouteTable table;
        const TrafficRoutes set = setUpTrafficJunctionRoutes(table, trafficJunctionLayouts(fills));
        TrafficLightPartStates lamps;
        // The lamps must be filled here, because the fills are moved into the junctions on the
        // next line.
        for (const auto& fill : fills) lamps.add(fill);
        TrafficJunctions junctions = keepTrafficJunctions(std::move(fills), {&level}, set.signals);
        // Set before the assignment so that the table junctions receives is already marked ready.
        table.ready = true;
        junctions.routes = table;
        for (const auto& event : runTrafficJunctionUpdates(junctions, 7.0f)) lamps.applyChange(event.junction, event.change);
        const AiRouteFunctions routes = trafficRouteFunctions(junctions);
        // The fixed seed makes the choices repeat exactly for the same input.
        GameRandom random(1);
        for (const std::uint32_t route : table.routes) {
            AiDriverRecord record;
            record.route = route;
            record.distance = 1e9f;
            std::uint32_t signal = 0;
            chooseTrafficJunction(record, {0, {}, 0, &routes}, junctions, random, signal);
        }
    } catch (const std::exception&) {
    }
    return 0;
}
