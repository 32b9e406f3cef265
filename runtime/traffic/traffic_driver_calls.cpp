#include "runtime/traffic/traffic_driver_calls.hpp"

namespace vorel::runtime {

std::uint32_t startTrafficWhistleStop(TrafficWhistleStop& stop, std::uint32_t update, GameRandom& random) {
    stop.until = update + 120 + random.next() % 60;
    return stop.until;
}

bool trafficWhistleStops(const TrafficWhistleStop& stop, std::uint32_t update) { return update < stop.until; }

}  // namespace vorel::runtime
