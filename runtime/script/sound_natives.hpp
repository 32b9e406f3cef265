#pragma once

// The sound natives: scripts play, stop, fade and retune sound effects, register sounds and
// switch vehicle sounds. The state queues SoundRequest records that the level session takes
// once per update, and gives scripted objects stable voice handles.

#include "runtime/script/native_catalogue.hpp"
#include "runtime/script/scene_entity_ids.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorel::runtime {

struct SoundRequest {
    enum class Kind : std::int32_t { Play = 0, Stop = 1, SetVolume = 2, ScaleFrequency = 3 };
    Kind kind = Kind::Play;
    std::int32_t sound = 0;
    std::int32_t handle = 0;
    bool hasPosition = false;
    std::array<float, 3> position{};
    float value = 0;  // fade time of a stop, volume, or frequency factor

    // The voice handle the request applies to: a play plays under the handle's low 16 bits;
    // the other kinds apply only to a handle of 0 to 65535 and to nothing otherwise.
    std::optional<std::uint16_t> voiceHandle() const;
};

struct RegisteredSound {
    std::uint16_t sound = 0;
    std::uint8_t tag = 0;
};

// The first handle given to an object the scene's entity ids do not know.
inline constexpr std::uint16_t kFirstExtraSoundHandle = 0x4000;

struct SoundNativeState {
    // Answers a lower-cased object's position; false when unknown. May be empty.
    using PositionQuery = std::function<bool(const std::string&, float*)>;

    std::vector<SoundRequest> requests;
    SceneEntityIds entityIds;  // the level session moves the scene's ids in
    std::map<std::string, std::uint16_t> extraHandles;
    std::vector<RegisteredSound> registered;
    std::map<std::string, bool> drivingMusic;
    std::vector<std::string> stoppedVehicles;  // in call order, repeats kept
    std::uint32_t positionMisses = 0;          // positional plays dropped for want of a position

    // One sound native. `numbers` and `names` hold one entry per argument the native asks
    // for: the object argument's lower-cased name in `names`, every other argument's value
    // in `numbers`; an entry left out reads as 0 or the empty name.
    void run(SoundNativeKind kind, std::span<const float> numbers, std::span<const std::string> names,
             const PositionQuery& position);
    // The voice handle of a named object: its scene entity id, else a handle of its own
    // counted up from 0x4000 in order of first use.
    std::uint16_t ownerOf(const std::string& name);
    bool drivingMusicEnabled(const std::string& vehicle) const;
    std::vector<SoundRequest> takeRequests();
};

}  // namespace vorel::runtime
