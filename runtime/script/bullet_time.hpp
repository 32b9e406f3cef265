#pragma once

// Bullet time: a script asks for a target time scale and a ramp duration; the system ramps
// its scale linearly toward the target and queues sound commands (pause the voices and start
// the slow-motion sound when slowing, stop those sounds, resume and play the return sound
// when speeding back up) and, after some slowing modes, a camera mode call.

#include <cstdint>
#include <optional>
#include <vector>

namespace vorel::runtime {

inline constexpr std::uint16_t kBulletTimeStartSound = 97;
inline constexpr std::uint16_t kBulletTimeLoopSound = 98;
inline constexpr std::uint16_t kBulletTimeReturnSound = 99;
inline constexpr std::uint8_t kBulletTimeNoMode = 255;

struct BulletTimeSound {
    bool stop = false;         // false plays `soundId`, true stops it over `fadeSeconds`
    std::uint16_t soundId = 0;
    float fadeSeconds = 0;
    std::uint8_t voices = 0;   // 0 a sound command, 1 pause every voice, 2 resume them
};

struct ScaledCountRecord {
    std::uint32_t flags = 0;
    std::int32_t count = 0;
};

struct BulletTimeSystem {
    bool active = false;
    float target = 0;
    float startScale = 0;
    float startTime = 0;
    float duration = 0;
    std::uint8_t mode = 0;
    bool reported = false;
    bool blend = false;
    std::uint8_t modeCall = 0;
    bool restoreObject = false;
    float clock = 0;
    float scale = 1;
    std::vector<BulletTimeSound> sounds;

    // False, changing nothing, for a request it refuses.
    bool set(float targetScale, float seconds, bool blendIn, std::optional<std::uint8_t> slowingMode);
    // True once per ramp, in the update in which it reaches its end.
    bool update(float dt, bool loopIdle);
    std::vector<BulletTimeSound> takeSounds();
    std::uint8_t takeModeCall();
    bool takeRestoreObjectRequest();
    void stop();
};

std::uint8_t bulletTimeSlowingMode(bool blend, bool slowing, std::optional<std::uint8_t> mode);
std::uint8_t bulletTimeModeCall(std::uint8_t mode);
bool bulletTimeRestoreRunsNamedObject(bool restore, std::uint32_t bits);
// Scales the count toward zero, saturating (NaN gives 0), and marks the record; a scale of
// exactly 1 leaves it alone. Always true.
bool applyTimeScaleToCount(ScaledCountRecord& record, float scale);

}  // namespace vorel::runtime
