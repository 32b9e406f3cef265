#pragma once

// What a car's contact gather hands back and how it filters: shared by the character grid
// that answers gathers, the drivers that ask them and the pushes that act on the answers.

#include "runtime/traffic/traffic_route_functions.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace vorel::runtime {

// All masks but `mode` (0 cells only, 1 cells and box overlap, 2 unsupported).
struct TrafficContactDescriptor {
    std::uint32_t kindsAny = 0;
    std::uint32_t kindsNone = 0;
    std::uint32_t groupsAny = 0;
    std::uint32_t groupsNone = 0;
    std::uint32_t tagsAny = 0;
    std::uint32_t tagsNone = 0;
    std::uint32_t classesAny = 0;
    std::uint32_t classesNone = 0;
    std::uint8_t mode = 0;
};

// One gathered grid entry. Bit 1 of `kinds` keeps it from being pushed; bit 7 marks it as
// ignored for the length of one slide.
struct TrafficContactEntry {
    std::uint32_t kinds = 0;
    std::uint32_t id = 0;
    std::uint32_t key = 0;
    std::uint32_t extra = 0;
};

// A car's push of the contact at `index`: may shorten `push`; `slide` asks for the full push
// (pass-on and node moves) rather than a bare hit test.
using TrafficPushFunction =
    std::function<bool(AiVector& push, std::uint64_t index, std::vector<TrafficContactEntry>& contacts, bool slide)>;

}  // namespace vorel::runtime
