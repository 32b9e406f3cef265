#pragma once

// The brake lights of every traffic car slot, turned into node changes and glow requests
// that the level session drains once per frame.

#include "runtime/traffic/traffic_driver_calls.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorel::runtime {

struct TrafficBrakeLightClass {
    std::array<std::string, 2> models;
    std::array<std::string, 4> locators;
    std::int32_t particle = 0;
};

struct TrafficCarPartChange {
    std::uint64_t car = 0;
    std::uint32_t node = 0;
    bool shown = false;
    std::uint8_t level = 0;  // opacity, 255 = full
};

struct TrafficCarGlowRequest {
    std::uint64_t car = 0;
    std::uint64_t slot = 0;  // glow slot 0..3
    std::int32_t node = -1;
    std::int32_t particle = 0;
    bool start = false;
    std::uint32_t id = 0;  // the glow to stop; 0 for a start
};

struct TrafficCarLightChanges {
    std::vector<TrafficCarPartChange> changes;
    std::vector<TrafficCarGlowRequest> glowRequests;
};

std::int32_t trafficLightNodeIndex(const std::vector<std::string>& nodeNames, const std::string& name);
TrafficBrakeLights makeTrafficBrakeLights(const TrafficBrakeLightClass& lightClass,
                                          const std::vector<std::string>& nodeNames);

struct TrafficCarLights {
    std::vector<TrafficBrakeLights> lights;
    std::vector<TrafficCarPartChange> changes;
    std::vector<TrafficCarGlowRequest> glowRequests;

    void load(std::size_t count);
    bool configured(std::uint64_t slot) const;
    void setNodeCulled(std::uint64_t slot, bool culled);
    void setup(std::uint64_t slot, const TrafficBrakeLights& record);
    void run(std::uint64_t slot, float braking, float dt);
    void glowStarted(std::uint64_t slot, std::size_t glowSlot, std::uint32_t id);
    void glowEvent(std::uint64_t slot, std::uint32_t id, std::int32_t kind);
    void disable(std::uint64_t slot);
    TrafficCarLightChanges takeChanges();
};

}  // namespace vorel::runtime
