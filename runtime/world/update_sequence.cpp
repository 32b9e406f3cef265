/*
 * Queues callbacks in one list per phase and calls them in phase order. Both public adders end in
 * add(), which shares the running mark with run() so that no list changes while it is walked. A
 * finished phase empties its list, so the steps must be added anew for every update.
 */
#include "runtime/world/update_sequence.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace vorel::runtime {

namespace {

// Each row's position equals its phase number and the matching enum value, so a new phase has to
// be placed in all three consistently.
constexpr std::array<UpdatePhaseRecord, kUpdatePhaseCount> kPhases{{
    {0, "the pass over the world's system lists", 0},
    {1, "the script runner", 0},
    {2, "the per-object pass for object classes below priority 254", 0},
    {3, "the per-object pass for characters, priority 254", 0},
    {4, "updates whose place among the other phases is provisional", 1},
    {5, "the use-spot update", 0},
}};

// Clears the running mark however `run` leaves, so a throwing step does not lock the sequence.
class RunningMark {
public:
    explicit RunningMark(bool& flag) : flag_(flag) { flag_ = true; }
    ~RunningMark() { flag_ = false; }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    bool& flag_;
};

}  // namespace

const std::array<UpdatePhaseRecord, kUpdatePhaseCount>* updatePhases() { return &kPhases; }

void UpdateSequence::at(UpdatePhase phase, std::function<void()> call) {
    const auto index = static_cast<std::size_t>(phase);
    // A cast can give the enum a value beyond its named ones, so it is checked before it indexes
    // the lists.
    if (index >= kUpdatePhaseCount) throw std::runtime_error("unknown update phase " + std::to_string(index));
    add(index, Step{0, std::move(call)});
}

void UpdateSequence::atObjectKind(unsigned char kind, std::function<void()> call) {
    add(static_cast<std::size_t>(UpdatePhase::Objects), Step{kind, std::move(call)});
}

void UpdateSequence::add(std::size_t phase, Step step) {
    // A step added mid-run could move the list under the step being called.
    if (running_) throw std::runtime_error("update step added while the sequence runs");
    lists_[phase].push_back(std::move(step));
}

void UpdateSequence::run() {
    if (running_) throw std::runtime_error("update sequence run from one of its own steps");
    // Must follow the check above: a mark made first would, when a nested call throws, clear the
    // flag of the outer run still in progress.
    const RunningMark mark(running_);
    for (std::vector<Step>& steps : lists_) {
        if (steps.empty()) continue;
        // With kinds 5, 0, 5 added as A, B, C, the calls go B, A, C.
        std::stable_sort(steps.begin(), steps.end(),
                         [](const Step& a, const Step& b) { return a.kind < b.kind; });
        const std::size_t end = steps.size();
        for (std::size_t i = 0; i < end; ++i) steps[i].call();
        // Reached only when every step returned. After a throw the list still holds the steps
        // already called, and the next run calls them again.
        steps.clear();
    }
}

}  // namespace vorel::runtime
