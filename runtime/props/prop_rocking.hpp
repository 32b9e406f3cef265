#pragma once

// Props that rock gently in place: a tilt about x and z on two wave periods, over the prop's
// start pose, as a function of a tick count only.

#include "assets/level.hpp"
#include "assets/object_classes.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorel::runtime {

struct PropRocking {
    std::string name;  // lower-cased
    bool rocking = false;
    std::uint32_t period1 = 60;  // ticks, z tilt
    std::uint32_t period2 = 90;  // ticks, x tilt
    std::uint32_t offset = 0;
    std::array<float, 3> angles{};    // the start pose's x, y, z angles
    std::array<float, 16> matrix{};   // the start placement; zeros without one
};

class PropRockingSet {
public:
    std::vector<PropRocking> records;

    // Replaces the records, or on a failure changes nothing.
    void load(const assets::Level& level, const assets::ClassLookup& classLookup);
    // On exactly when the value truncates to 1; false for an unknown name.
    bool setRocking(const std::string& name, float value);
    const PropRocking* find(const std::string& name) const;
};

bool kindPropHasRecord(const assets::LevelObject& object, const assets::Level& classLevel);
bool propRockingOf(const assets::LevelObject& object, const assets::Level& classLevel, PropRocking& out);
// The tilt applied in the prop's own frame, then the start pose: nine floats as three column
// triples.
std::array<float, 9> rockingRotation(const PropRocking& r, std::uint32_t tick);
std::array<float, 16> rockingMatrix(const PropRocking& r, std::uint32_t tick);

}  // namespace vorel::runtime
