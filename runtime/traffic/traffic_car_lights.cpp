/*
 * Works out the brake lights of the car slots and collects the effects in two lists instead of
 * touching the scene. setup copies a prepared record into a slot and unlocks it; run then turns
 * braking into lamp changes and glow requests, and takeChanges hands both lists over. The id of a
 * started glow comes back through glowStarted, and later stop requests name it.
 */
#include "runtime/traffic/traffic_car_lights.hpp"

#include "assets/path_name_hash.hpp"

#include <stdexcept>
#include <utility>

namespace vorel::runtime {

// Matching ignores ASCII case and the first of several equal names wins. An empty or unknown name
// gives -1, which setup and disable skip for lamps.
std::int32_t trafficLightNodeIndex(const std::vector<std::string>& nodeNames, const std::string& name) {
    if (name.empty()) return -1;
    const std::string wanted = assets::lowerAscii(name);
    for (std::size_t i = 0; i < nodeNames.size(); ++i) {
        if (assets::lowerAscii(nodeNames[i]) == wanted) return static_cast<std::int32_t>(i);
    }
    return -1;
}

TrafficBrakeLights makeTrafficBrakeLights(const TrafficBrakeLightClass& lightClass,
                                          const std::vector<std::string>& nodeNames) {
    TrafficBrakeLights lights;
    for (std::size_t k = 0; k < lights.lampNodes.size(); ++k)
        lights.lampNodes[k] = trafficLightNodeIndex(nodeNames, lightClass.models[k]);
    for (std::size_t k = 0; k < lights.glowNodes.size(); ++k)
        lights.glowNodes[k] = trafficLightNodeIndex(nodeNames, lightClass.locators[k]);
    lights.particle = lightClass.particle;
    return lights;
}

void TrafficCarLights::load(std::size_t count) {
    lights.assign(count, TrafficBrakeLights{});
    // Swapping with an empty vector also releases the storage, which clear would keep.
    std::vector<TrafficCarPartChange>().swap(changes);
    std::vector<TrafficCarGlowRequest>().swap(glowRequests);
}

bool TrafficCarLights::configured(std::uint64_t slot) const { return lights.at(slot).configured; }

void TrafficCarLights::setNodeCulled(std::uint64_t slot, bool culled) { lights.at(slot).culled = culled; }

// The record's culled flag is not copied, so a value set on the slot earlier stays.
void TrafficCarLights::setup(std::uint64_t slot, const TrafficBrakeLights& record) {
    TrafficBrakeLights& own = lights.at(slot);
    own.lampNodes = record.lampNodes;
    own.glowNodes = record.glowNodes;
    own.glowIds = record.glowIds;
    own.level = record.level;
    own.particle = record.particle;
    own.configured = true;
    // The lamps start hidden.
    for (std::int32_t node : own.lampNodes) {
        if (node >= 0) changes.push_back({slot, static_cast<std::uint32_t>(node), false, 0});
    }
}

void TrafficCarLights::run(std::uint64_t slot, float braking, float dt) {
    TrafficBrakeLights& own = lights.at(slot);
    if (!own.configured) return;
    const TrafficBrakeLightResult result =
        runTrafficBrakeLights(own, {{1.0f, 1.0f, own.culled ? 1.0f : 0.0f}, braking, dt});
    for (std::uint64_t packed : result.lampChanges) {
        // The low 32 bits are the node, bit 32 is shown and bits 40 to 47 are the opacity:
        // 0x0000FF0100000007 shows node 7 at 255.
        changes.push_back({slot, static_cast<std::uint32_t>(packed & 0xFFFFFFFFu), ((packed >> 32) & 1u) != 0,
                           static_cast<std::uint8_t>((packed >> 40) & 0xFFu)});
    }
    for (std::uint64_t k : result.glowStarts) glowRequests.push_back({slot, k, own.glowNodes[k], own.particle, true, 0});
    // A glow asked to stop keeps its id, so it is asked again until its end event arrives.
    for (std::uint64_t k : result.glowEnds)
        glowRequests.push_back({slot, k, own.glowNodes[k], own.particle, false, own.glowIds[k]});
}

void TrafficCarLights::glowStarted(std::uint64_t slot, std::size_t glowSlot, std::uint32_t id) {
    if (glowSlot > 3) throw std::out_of_range("traffic brake light glow slot");
    lights.at(slot).glowIds[glowSlot] = id;
}

void TrafficCarLights::glowEvent(std::uint64_t slot, std::uint32_t id, std::int32_t kind) {
    endTrafficBrakeGlow(lights.at(slot), id, kind);
}

// Unlike run, this clears each id as soon as its stop is queued, so a second call asks for no more
// stops. The slot stays configured, so run still works on it afterwards.
void TrafficCarLights::disable(std::uint64_t slot) {
    TrafficBrakeLights& own = lights.at(slot);
    if (!own.configured) return;
    own.level = 0;
    for (std::int32_t node : own.lampNodes) {
        if (node >= 0) changes.push_back({slot, static_cast<std::uint32_t>(node), false, 0});
    }
    for (std::size_t k = 0; k < own.glowIds.size(); ++k) {
        if (own.glowIds[k] == 0) continue;
        glowRequests.push_back({slot, k, own.glowNodes[k], own.particle, false, own.glowIds[k]});
        own.glowIds[k] = 0;
    }
}

TrafficCarLightChanges TrafficCarLights::takeChanges() {
    TrafficCarLightChanges taken{std::move(changes), std::move(glowRequests)};
    // A moved-from vector is valid but its contents are unspecified; clearing makes sure the next
    // frame starts empty.
    changes.clear();
    glowRequests.clear();
    return taken;
}

}  // namespace vorel::runtime
