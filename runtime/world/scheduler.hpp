#pragma once

#include <cstdint>
#include <functional>

namespace vorel::runtime {

// How the step clock cuts elapsed time into simulation steps. Lengths are in seconds.
struct StepConfig {
    float minStep = 0;        // shortest variable step
    float step = 0;           // longest variable step
    float maxStep = 0;        // every step's length in fixed mode
    float scale = 0;          // time scale applied to each step before it is handed on
    bool fixed = false;       // every step is maxStep long
    std::int32_t maxSteps = 0;  // most steps one advance runs, compared unsigned; 0 runs none
};

// The step clock: turns a target time in integer ticks into a bounded number of steps and hands
// each step's length in seconds to a step function. Fields are read (and `config.scale` set, for
// bullet time) directly by the owner.
struct Scheduler {
    StepConfig config;
    std::uint32_t ticksPerSecond = 0;
    std::uint32_t now = 0;        // the clock's current tick; may run ahead of the last target
    std::uint32_t gameTicks = 0;  // scaled step lengths run so far, in ticks
    float lastDt = 0;             // scaled step length of the latest advance that ran a step
    float lastRealDt = 0;         // unscaled step length of that advance

    Scheduler(StepConfig stepConfig, std::uint32_t startTick, std::uint32_t tickRate);

    // Runs steps toward `target` and returns how many ran. Ticks compare in wrapping order, so
    // the clock keeps going when the 32-bit tick count rolls over. An empty step function throws
    // std::bad_function_call when a step is due.
    std::uint32_t advance(std::uint32_t target, const std::function<void(float)>& stepFunction);
};

// The length in seconds of one step of `seconds` under time scale `scale`, on the fixed grid of
// 3000 ticks per second; never 0 ticks.
float scaledStepDt(float seconds, float scale);

}  // namespace vorel::runtime
