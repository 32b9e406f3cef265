#pragma once

// The ground under traffic cars: a vertical cast through the collision world under a car's
// target, the colour of the ground triangle it meets (palette or grey level), and the snap
// step that hands that colour to the car's tint.

#include "runtime/traffic/ai_driver_record.hpp"
#include "runtime/traffic/traffic_manager.hpp"
#include "runtime/world/collision_world.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vorel::runtime {

struct TrafficGroundSegment {
    AiVector from{};
    AiVector to{};
};

// 1.5 above to 1.5 below the point.
TrafficGroundSegment trafficGroundSegment(const AiVector& point);

struct TrafficGroundTriangle {
    AiVector normal{};
    std::array<AiVector, 3> vertices{};
    std::array<std::uint8_t, 3> colours{};
};

struct TrafficGroundMesh {
    bool hasPalette = false;
    std::vector<std::uint32_t> palette;
};

struct TrafficGroundHit {
    TrafficGroundTriangle triangle;
    TrafficGroundMesh mesh;
    AiVector point{};
};

struct TrafficGroundWorld {
    std::function<std::optional<TrafficGroundHit>(const TrafficGroundSegment&)> cast;
    std::function<void(unsigned)> colour;
};

struct TrafficNodeTint {
    std::array<std::uint8_t, 3> bytes{};  // the colour's low 24 bits, lowest byte first
};

struct TrafficTriangleWeights {
    std::array<float, 3> weights{};
    bool valid = false;
};

void applyTrafficColourMessage(TrafficNodeTint& tint, std::uint32_t colour);
// The first ground triangle in walk order that faces against the cast; a box entry the
// segment meets hides the ground (no hit). The segment must be vertical.
std::optional<TrafficGroundHit> castTrafficGround(const CollisionWorld& world, const TrafficGroundSegment& segment);
// Bound to the collision world, which must outlive it.
TrafficGroundWorld trafficGroundWorld(const CollisionWorld& world, std::function<void(unsigned)> colourReceiver);
TrafficTriangleWeights trafficTriangleWeights(const TrafficGroundTriangle& triangle, const AiVector& point);
std::optional<std::uint32_t> trafficGroundColour(const TrafficGroundMesh& mesh, const TrafficGroundTriangle& triangle,
                                                 const AiVector& point);
// Casts under the driver's target and sends the ground colour there to the receiver; true
// when a colour was sent. The target is not moved.
bool snapTrafficTarget(const AiDriverRecord& driver, const TrafficGroundWorld& ground);
// Hands a car back to the manager; false for a slot the manager does not have.
bool leaveTraffic(TrafficManager& manager, std::uint64_t slot, std::vector<TrafficEvent>* events);

}  // namespace vorel::runtime
