#pragma once

// Traffic junctions built from the level's "props/traffic_junction" objects: the ends of the
// paths that meet there, which outputs each input may turn into, a curved lane for every
// allowed turn, the lanes that cross, and the junction's light pairs.

#include "assets/level.hpp"
#include "runtime/traffic/traffic_route_paths.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vorel::runtime {

struct TrafficRouteTable;
struct TrafficRoutes;

inline constexpr std::uint32_t kTrafficLaneHashBase = 0xF1A00000u;
inline constexpr std::size_t kTrafficLightPairLimit = 8;
inline constexpr std::size_t kTrafficCrossingLimit = 64;

struct TrafficLight {
    std::vector<std::uint32_t> routes;  // path name hashes the light controls
};

// A fault of the level data the junctions are built from. It carries no file name: the caller
// that knows which level entry it read puts that in front.
class TrafficJunctionFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Index 0 the light a junction names, index 1 its slave light when it has one.
using TrafficLightPair = std::array<std::optional<TrafficLight>, 2>;

struct TrafficJunctionEnd {
    std::uint32_t route = 0;
    std::array<float, 3> position{};   // the path's point at the junction
    std::array<float, 3> neighbour{};  // the next point away from the junction
    std::array<float, 2> direction{};  // x, z of the travel direction at the junction
    std::uint8_t side = 0;             // 0 none; 1 or 2 for ends running side by side
};

struct TrafficJunctionSource {
    std::array<float, 3> position{};
    std::vector<const assets::LevelPath*> inputs;
    std::vector<const assets::LevelPath*> outputs;
    std::vector<TrafficLightPair> lights;
    std::vector<std::uint64_t> lightNumbers;
    std::vector<std::pair<std::string, std::string>> lightNames;
};

struct TrafficJunction {
    std::array<float, 3> position{};
    std::vector<std::uint32_t> inputs;
    std::vector<std::uint32_t> outputs;
    std::vector<std::uint32_t> lanes;                   // the route hash of each lane
    std::vector<std::array<std::uint8_t, 2>> crossings;  // lane pairs (lower, higher) that cross
    std::vector<std::uint32_t> queueLanes;              // lane of every car inside, in queue order
};

struct TrafficLaneEnds {
    std::uint64_t input = 0;
    std::uint64_t output = 0;
};

struct TrafficJunctionRecord : TrafficJunction {
    std::vector<std::vector<std::uint64_t>> choices;  // per input, the outputs it may turn into
    std::vector<TrafficLaneEnds> laneEnds;
    std::vector<TrafficLightPair> lights;
    std::uint32_t greenPair = 0;
    std::uint8_t phase = 2;  // 0 red, 1 yellow, 2 green
    float phaseTime = 6.0f;
    std::vector<std::uint32_t> queueCars;  // car slots, parallel to queueLanes
};

struct TrafficJunctionFill : TrafficJunctionRecord {
    std::vector<TrafficJunctionEnd> inputEnds;
    std::vector<TrafficJunctionEnd> outputEnds;
    std::vector<assets::LevelPath> lanePaths;
    std::vector<std::uint64_t> lightNumbers;
    std::vector<std::pair<std::string, std::string>> lightNames;
};

struct TrafficSegmentPoints {
    bool found = false;
    std::array<float, 3> onA{};
    std::array<float, 3> onB{};
};

std::vector<TrafficJunctionFill> trafficJunctionFills(const std::vector<const assets::Level*>& levels);
TrafficJunctionFill fillTrafficJunction(const TrafficJunctionSource& source, std::uint32_t laneBase);
TrafficJunctionEnd trafficJunctionInputEnd(const assets::LevelPath& path);
TrafficJunctionEnd trafficJunctionOutputEnd(const assets::LevelPath& path);
void markTrafficJunctionSides(std::vector<TrafficJunctionEnd>& ends);
std::vector<std::uint64_t> trafficJunctionChoices(const TrafficJunctionEnd& input,
                                                  const std::vector<TrafficJunctionEnd>& outputs,
                                                  std::uint64_t outputCount);
assets::LevelPath trafficJunctionLanePath(const TrafficJunctionEnd& input, const TrafficJunctionEnd& output,
                                          std::uint32_t hash);
TrafficSegmentPoints trafficSegmentClosest(const std::array<float, 3>& a0, const std::array<float, 3>& a1,
                                           const std::array<float, 3>& b0, const std::array<float, 3>& b1);
bool trafficLanesCross(const assets::LevelPath& a, const assets::LevelPath& b);
std::vector<TrafficJunction> trafficJunctionLayouts(const std::vector<TrafficJunctionFill>& fills);
// Lanes whose crossing lane holds a car keep further cars out; other routes always pass.
bool trafficJunctionAllowsCar(const TrafficJunction& junction, std::uint32_t route);

// The route table's view of the scene's junctions.
std::vector<TrafficJunction> trafficJunctions(const std::vector<const assets::Level*>& levels);
TrafficRoutes setUpTrafficRoutes(TrafficRouteTable& table, const std::vector<const assets::Level*>& levels);

}  // namespace vorel::runtime
