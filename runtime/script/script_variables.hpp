#pragma once

// The float variables of a level's scripts, by name hash in hash order. A variable exists
// once it was assigned or preset. The map counts every change of its keys, so that the
// runner may keep pointers to values between such changes instead of searching each time.

#include <cstdint>
#include <map>

namespace vorel::runtime {

class ScriptVariables {
public:
    using Map = std::map<std::uint32_t, float>;
    using const_iterator = Map::const_iterator;

    // The value of a variable, created at 0 when absent.
    float& operator[](std::uint32_t hash) {
        const auto [at, added] = map_.try_emplace(hash, 0.0f);
        if (added) ++keyChanges_;
        return at->second;
    }
    const_iterator find(std::uint32_t hash) const { return map_.find(hash); }
    const_iterator begin() const { return map_.begin(); }
    const_iterator end() const { return map_.end(); }
    std::size_t size() const { return map_.size(); }
    bool empty() const { return map_.empty(); }
    std::size_t count(std::uint32_t hash) const { return map_.count(hash); }
    std::size_t erase(std::uint32_t hash) {
        const std::size_t erased = map_.erase(hash);
        if (erased != 0) ++keyChanges_;
        return erased;
    }
    void clear() {
        map_.clear();
        ++keyChanges_;
    }
    const Map& map() const { return map_; }

    // The value of an existing variable, null when absent. Valid until the keys change.
    const float* value(std::uint32_t hash) const {
        const auto at = map_.find(hash);
        return at == map_.end() ? nullptr : &at->second;
    }
    // Grows with every key added or removed.
    std::uint64_t keyChanges() const { return keyChanges_; }

private:
    Map map_;
    std::uint64_t keyChanges_ = 0;
};

}  // namespace vorel::runtime
