#pragma once

// Cat-rescue spots: use spots of one prop class, each linked to a cat sitting somewhere in the
// level. A small state per spot turns requested states into the cat's clips and, at the end of
// a rescue, into the names to disable.

#include "assets/level.hpp"
#include "runtime/script/animation_driver.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorel::runtime {

inline constexpr const char* kCatRescueClass = "props/ability_freeplay_fireman_cat_usespot";

struct CatRescueSpot {
    std::string spot;  // lower-cased
    std::string cat;   // lower-cased; empty when "Cat" names no object
    std::int32_t state = 0;
    std::int32_t next = 1;
    float time = 0.0f;
};

class CatRescueSet {
public:
    std::vector<CatRescueSpot> spots;     // level object order
    std::vector<std::string> disabled;    // oldest first

    void load(const assets::Level& level, const std::function<const assets::Level*(const std::string&)>& classLookup);
    std::vector<AnimationPlay> update(float dt);
    // Every spot of exactly that name is asked to enter the state at the next update.
    void request(const std::string& spot, std::uint32_t state);
    std::vector<std::string> takeDisabled();
    std::vector<std::string> cats() const;
};

}  // namespace vorel::runtime
