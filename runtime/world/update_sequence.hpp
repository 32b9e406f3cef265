#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace vorel::runtime {

// The six phases of one level update; the number is the run order.
enum class UpdatePhase : std::uint8_t {
    Systems = 0,      // the pass over the world's system lists
    Script = 1,       // the script runner
    Objects = 2,      // the per-object pass for object classes below priority 254
    Characters = 3,   // the per-object pass for characters, priority 254
    Provisional = 4,  // updates whose place among the other phases is provisional
    UseSpots = 5,     // the use-spot update
};

constexpr std::size_t kUpdatePhaseCount = 6;

// One row of the constant phase table.
struct UpdatePhaseRecord {
    std::int32_t phase;
    const char* description;
    std::uint32_t flag;  // 1 marks a phase whose place is provisional
};

// The address of the constant table of the six phases, in phase order.
const std::array<UpdatePhaseRecord, kUpdatePhaseCount>* updatePhases();

// Fixes the relative order of the systems of one update: steps are added to phases, and `run`
// calls the phases in order, each phase's steps by ascending kind byte and, among equal kinds,
// in the order they were added.
class UpdateSequence {
public:
    struct Step {
        unsigned char kind = 0;  // 0 for ordinary steps, an object-class priority otherwise
        std::function<void()> call;
    };

    // Adds a step of kind 0 to a phase.
    void at(UpdatePhase phase, std::function<void()> call);
    // Adds a step of the given kind to the object pass (phase 2).
    void atObjectKind(unsigned char kind, std::function<void()> call);

    // Runs every phase and leaves every list empty. A step that throws (an empty step throws
    // std::bad_function_call) stops the run there: its phase and the later phases keep their
    // steps. Adding steps or running again from inside a step is refused with an error.
    void run();

private:
    void add(std::size_t phase, Step step);

    std::array<std::vector<Step>, kUpdatePhaseCount> lists_;
    bool running_ = false;
};

}  // namespace vorel::runtime
