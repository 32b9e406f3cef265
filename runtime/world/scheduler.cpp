#include "runtime/world/scheduler.hpp"

#include <algorithm>
#include <cmath>

#include "assets/level.hpp"

namespace vorel::runtime {

namespace {

constexpr std::uint32_t kStepGridTicksPerSecond = 3000;

// Ticks of a duration: the single-precision product truncated toward zero; out-of-range and
// non-finite products wrap or vanish the way the data's other float-to-integer conversions do.
std::uint32_t ticksOf(float seconds, std::uint32_t ticksPerSecond) {
    return assets::truncatedLowBits(seconds * static_cast<float>(ticksPerSecond), 32);
}

// Whether tick `a` lies before tick `b`, reading their difference as a signed 32-bit number so
// that the order survives the tick count's wrap (after about 16.5 days at 3000 ticks a second).
bool before(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t ahead = b - a;
    return ahead != 0 && ahead < 0x80000000u;
}

}  // namespace

Scheduler::Scheduler(StepConfig stepConfig, std::uint32_t startTick, std::uint32_t tickRate)
    : config(stepConfig), ticksPerSecond(tickRate), now(startTick) {}

std::uint32_t Scheduler::advance(std::uint32_t target, const std::function<void(float)>& stepFunction) {
    if (!before(now, target)) return 0;
    const std::uint32_t maxSteps = static_cast<std::uint32_t>(config.maxSteps);

    const std::uint32_t stepTicks = ticksOf(config.step, ticksPerSecond);
    if (stepTicks == 0) {
        if (maxSteps == 0) now = target;
        return 0;
    }

    const std::uint32_t elapsed = target - now;
    // Widened so that a long step cannot wrap the rounding sum and leave a count of 0.
    std::uint32_t count = static_cast<std::uint32_t>(
        (static_cast<std::uint64_t>(elapsed) - 1 + stepTicks) / stepTicks);

    std::uint32_t length;
    if (count > maxSteps) {
        count = maxSteps;
        length = config.fixed ? ticksOf(config.maxStep, ticksPerSecond) : stepTicks;
    } else if (config.fixed) {
        length = ticksOf(config.maxStep, ticksPerSecond);
    } else {
        length = std::max(ticksOf(config.minStep, ticksPerSecond), elapsed / count);
    }

    if (count == 0) {
        now = target;
        return 0;
    }

    std::uint32_t scaledTicks = assets::truncatedLowBits(config.scale * static_cast<float>(length), 32);
    if (scaledTicks == 0) scaledTicks = 1;
    const float tickRate = static_cast<float>(ticksPerSecond);
    lastDt = static_cast<float>(scaledTicks) / tickRate;
    lastRealDt = static_cast<float>(length) / tickRate;

    for (std::uint32_t i = 0; i < count; ++i) {
        stepFunction(lastDt);
        gameTicks += scaledTicks;
        now += length;
    }

    // Drop the backlog beyond the allowed steps; after a long run of steps also drop any lead.
    if (count == maxSteps && (count > 4 || before(now, target))) now = target;
    return count;
}

float scaledStepDt(float seconds, float scale) {
    const float rounded = std::round(seconds * static_cast<float>(kStepGridTicksPerSecond));
    const auto ticks = static_cast<std::int32_t>(assets::truncatedLowBits(rounded, 32));
    auto scaled = static_cast<std::int32_t>(assets::truncatedLowBits(static_cast<float>(ticks) * scale, 32));
    if (scaled == 0) scaled = 1;
    return static_cast<float>(scaled) / static_cast<float>(kStepGridTicksPerSecond);
}

}  // namespace vorel::runtime
