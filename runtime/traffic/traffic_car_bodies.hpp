#pragma once

// The bodies of the traffic car slots: kinematic while they follow their drivers, dynamic
// after a knock, with kind and world changes queued as one-byte commands that run before the
// next world step. Also a traffic car's contact rule.

#include "runtime/traffic/ai_driver_record.hpp"

#include <cstdint>
#include <functional>

namespace vorel::runtime {

struct TrafficCarContactMessage {
    std::uint8_t touching = 0;  // the other party is a vehicle
    float time = 0;             // the traffic clock, update count / 30
    std::uint8_t flagged = 0;
};

struct TrafficCarContactHooks {
    std::function<void()> onFlaggedHit;
    std::function<void()> onHit;
    std::function<void(unsigned signal)> leaveQueue;
};

void trafficCarContact(AiDriverRecord& driver, bool kinematic, const TrafficCarContactMessage& message,
                       const TrafficCarContactHooks& hooks);

}  // namespace vorel::runtime
