#pragma once
// Whether a hit makes an engaged character turn on its attacker.
#include <cstdint>
#include <string>

namespace vorel::runtime {

struct AggroTarget {
    std::uint8_t id = 0;
    std::uint8_t othersAtZero = 0;
    std::uint8_t engaged = 0;
    std::uint8_t fighting = 0;
    std::uint16_t state = 0;
    std::string lastAttacker;
    std::uint8_t hasLastAttacker = 0;
    std::uint8_t hasDistance = 0;
    float distance = 0;
    float aggroRange = 0;
    std::uint8_t ignoresAggro = 0;
};

struct AggroSender {
    std::string name;
    std::uint8_t id = 0;
    std::uint8_t isPlayer = 0;
};

// The session acts on a change with any of aggressive, outOfRange or react set.
struct AggroChange {
    std::uint8_t aggressive = 0;
    std::uint8_t outOfRange = 0;
    std::uint8_t code = 0;
    std::uint8_t react = 0;
};

AggroChange aggroOnHit(const AggroTarget& target, const AggroSender& sender);

}  // namespace vorel::runtime
