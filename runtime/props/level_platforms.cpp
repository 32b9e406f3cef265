/*
 * Forwards script requests by name to two sets, one for platforms and one for rocking props, and
 * holds no other state. Requests that change a single platform look its record up first and do
 * nothing when the name is unknown, so scripts may name absent platforms. Loading must come first,
 * since it replaces both sets.
 */
#include "runtime/props/level_platforms.hpp"

#include <utility>

namespace vorel::runtime {

void LevelPlatforms::load(const assets::Level& level, const assets::ClassLookup& classLookup) {
    // Both are loaded aside first, so a failure leaves the level's sets as they were.
    PropRockingSet freshRocking;
    PlatformSet freshPlatforms;
    freshRocking.load(level, classLookup);
    freshPlatforms.load(level, classLookup);
    // The sets are replaced whole, not merged, so requests made before a load do not carry over to
    // the new records.
    rocking = std::move(freshRocking);
    platforms = std::move(freshPlatforms);
}

// Time goes to the platforms only; rocking props are not advanced here.
void LevelPlatforms::update(float dt) { platforms.update(dt); }

void LevelPlatforms::reset(const std::string& name) { platforms.reset(name); }

void LevelPlatforms::message(const std::string& name, std::uint8_t message) { platforms.message(name, message); }

void LevelPlatforms::attachObject(const std::string& platform, const std::string& object) {
    platforms.attachObject(platform, object);
}

// Goes straight to the carry graph without looking up either name, so neither has to be a
// platform.
void LevelPlatforms::setCarryParent(const std::string& child, const std::string& parent) {
    platforms.carry.setParent(child, parent);
}

bool LevelPlatforms::known(const std::string& name) const { return platforms.find(name) != nullptr; }

// Three answers: no value for an unknown platform, false for one that has not arrived, true for
// one that has. Callers must not treat the first two as the same.
std::optional<bool> LevelPlatforms::reached(const std::string& name) const {
    const PlatformRecord* record = platforms.find(name);
    if (!record) return std::nullopt;
    return platformReached(*record);
}

void LevelPlatforms::setSpeed(const std::string& name, float speed) {
    if (PlatformRecord* record = platforms.find(name)) setPlatformSpeed(*record, speed);
}

void LevelPlatforms::setOrigin(const std::string& name, const std::array<float, 3>& position) {
    if (PlatformRecord* record = platforms.find(name)) setPlatformOrigin(*record, position);
}

void LevelPlatforms::setTarget(const std::string& name, const std::array<float, 3>& position) {
    if (PlatformRecord* record = platforms.find(name)) setPlatformTarget(*record, position);
}

void LevelPlatforms::move(const std::string& name, float value, bool flag) {
    if (PlatformRecord* record = platforms.find(name)) movePlatform(*record, value, flag);
}

bool LevelPlatforms::setRocking(const std::string& name, float value) { return rocking.setRocking(name, value); }

}  // namespace vorel::runtime
