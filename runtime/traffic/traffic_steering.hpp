#pragma once

// How a driven car steers toward its target and sets throttle or brake, and the per-update
// contact step that gathers what the car touches and slides its move past it.

#include "runtime/traffic/ai_driver_record.hpp"
#include "runtime/traffic/traffic_contact.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vorel::runtime {

struct TrafficSteeringState {
    std::uint8_t raceStart = 0;  // bit 0: full-throttle start
    float lastAngle = 0;
    float angleSum = 0;
    float steerGain = 5;
    float steerGain2 = 0;
    float rateGain = 1;
    float lastError = 0;
    float errorSum = 0;
    float kp = 0;
    float ki = 0;
    float kd = 0;
    // Updates the car has been slow and far from its desired speed. Kept here rather than in
    // the driver's `stateTicks`, which the states count for their own timers.
    std::uint32_t stuckTicks = 0;
};

struct TrafficSteerFrame {
    AiPose pose{};
    float dt = 0;
    float groundOffset = 0;
    std::uint8_t stopped = 0;
    float speedCap = 0;
};

struct TrafficSteerResult {
    std::vector<AiPose> jumps;  // poses to jump to, in order
    float steer = 0;
    std::optional<float> throttle;
    std::optional<float> brake;
};

// Descriptor of a car's contact gather and the most entries it takes.
inline constexpr TrafficContactDescriptor kTrafficCarContacts{4, 0, 0xFFFFFFFFu, 0, 0, 16, 512, 3, 1};
inline constexpr std::uint32_t kTrafficCarContactLimit = 128;

struct TrafficContactHooks {
    std::function<std::uint32_t(const AiVector& position, const AiVector& radii,
                                const TrafficContactDescriptor& descriptor, std::uint32_t limit)>
        gather;
    std::function<void(AiVector& move, std::uint32_t count)> slide;
};

TrafficSteerResult steerTrafficCar(AiDriverRecord& record, TrafficSteeringState& steering, const AiPose& target,
                                   const TrafficSteerFrame& frame);
void runTrafficContactStep(AiDriverRecord& record, const AiVector& position, float reach,
                           const TrafficContactHooks& hooks);

}  // namespace vorel::runtime
