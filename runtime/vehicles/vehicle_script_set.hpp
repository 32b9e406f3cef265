#pragma once

// The vehicle set as the script runner owns it. The runner's interface caps a speed without
// an answer, while the set's limitSpeed hands back the record it capped; this adapter keeps
// one meaning per name and gives the level session the set itself.

#include "runtime/script/owned_sets.hpp"
#include "assets/path_name_hash.hpp"
#include "runtime/vehicles/vehicle_set.hpp"

#include <utility>

namespace vorel::runtime {

class ScriptVehicles final : public ScriptVehicleSet {
public:
    ScriptVehicles() = default;
    explicit ScriptVehicles(VehicleSet set) : set_(std::move(set)) {}

    VehicleSet& set() { return set_; }
    const VehicleSet& set() const { return set_; }

    bool apply(VehicleNativeKind kind, const std::string& name, float value, const std::string& text) override {
        return set_.apply(kind, name, value, text);
    }
    void limitSpeed(const std::string& name, float speed) override { set_.limitSpeed(name, speed); }
    void requestState(std::size_t index, std::uint16_t state) override { set_.requestState(index, state); }
    std::size_t size() const override { return set_.records.size(); }
    std::string nameAt(std::size_t index) const override {
        return index < set_.records.size() ? assets::lowerAscii(set_.records[index].name) : std::string();
    }

private:
    VehicleSet set_;
};

}  // namespace vorel::runtime
