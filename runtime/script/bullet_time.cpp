#include "runtime/script/bullet_time.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/script/script_arguments.hpp"
#include "runtime/script/script_runner.hpp"

#include <cmath>
#include <utility>

namespace vorel::runtime {

bool BulletTimeSystem::set(float targetScale, float seconds, bool blendIn, std::optional<std::uint8_t> slowingMode) {
    // A NaN target would ramp the game clock into NaN: refused like a request with nothing to do.
    if (std::isnan(targetScale)) return false;
    if (targetScale == 1 && (!active || target == 1)) return false;  // nothing to restore
    // A NaN or negative ramp time would run the ramp backward or never end it; it counts as
    // an instant ramp.
    if (!(seconds > 0)) seconds = 0;
    startScale = scale;
    active = true;
    reported = false;
    target = targetScale;
    duration = seconds;
    startTime = clock;
    if (targetScale < 1) {
        mode = bulletTimeSlowingMode(blendIn, true, slowingMode);
        blend = blendIn;
        sounds.push_back({false, 0, 0, 1});
        sounds.push_back({false, kBulletTimeStartSound, 0, 0});
        return true;
    }
    modeCall = bulletTimeModeCall(mode);
    restoreObject = true;
    sounds.push_back({true, kBulletTimeStartSound, duration, 0});
    sounds.push_back({true, kBulletTimeLoopSound, duration, 0});
    sounds.push_back({false, 0, 0, 2});
    sounds.push_back({false, kBulletTimeReturnSound, 0, 0});
    return true;
}

bool BulletTimeSystem::update(float dt, bool loopIdle) {
    clock += dt;
    if (!active) return false;
    if (loopIdle && target != 1) sounds.push_back({false, kBulletTimeLoopSound, 0, 0});
    const float elapsed = clock - startTime;
    // A zero ramp reaches its end at once, also in an update of no time (where the quotient
    // would be NaN and leave a NaN scale).
    const float t = duration > 0 ? elapsed / duration : INFINITY;
    if (!(t > 1)) {
        scale = startScale + (target - startScale) * t;
        if (t != 1) return false;
    } else {
        scale = startScale + (target - startScale);
        if (target == 1) active = false;
    }
    if (reported) return false;
    reported = true;
    return true;
}

std::vector<BulletTimeSound> BulletTimeSystem::takeSounds() { return std::exchange(sounds, {}); }
std::uint8_t BulletTimeSystem::takeModeCall() { return std::exchange(modeCall, std::uint8_t{0}); }
bool BulletTimeSystem::takeRestoreObjectRequest() { return std::exchange(restoreObject, false); }

void BulletTimeSystem::stop() {
    scale = 1;
    active = false;
}

std::uint8_t bulletTimeSlowingMode(bool blend, bool slowing, std::optional<std::uint8_t> mode) {
    return blend && slowing && mode ? *mode : kBulletTimeNoMode;
}

std::uint8_t bulletTimeModeCall(std::uint8_t mode) {
    if (mode == 3) return 2;
    if (mode == 0 || mode == 4) return 1;
    return 0;
}

bool bulletTimeRestoreRunsNamedObject(bool restore, std::uint32_t bits) { return restore && (bits & 1u) != 0; }

bool applyTimeScaleToCount(ScaledCountRecord& record, float scale) {
    if (scale == 1) return true;
    record.count = saturatedInt32(static_cast<float>(record.count) * scale);
    record.flags |= 4u;
    return true;
}

// ---- The runner's entry.

void ScriptRunner::bulletTimeNative(const assets::ScriptCall& call) {
    if (call.args.size() < 3) return;
    bulletTime.set(read(call.args[0]), read(call.args[1]), read(call.args[2]) > 0, std::nullopt);
}

}  // namespace vorel::runtime
