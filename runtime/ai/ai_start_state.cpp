/*
 * Turns a start-state index and the level object's parameters into the first thing a released
 * character does. aiStartStateOf reads the object into an AiStartState, aiStartOrder picks action
 * and target for one entry from it, and applyAiStartOrder carries that order out on the AiCore.
 * Actions without a branch in applyAiStartOrder still travel in the order and are answered with 1
 * there.
 */
#include "runtime/ai/ai_start_state.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/interactions/switches.hpp"
#include "runtime/props/prop_params.hpp"

#include <algorithm>
#include <bit>

namespace vorel::runtime {

namespace {

// Word 0 the index, word 1 the target kind.
constexpr std::array<AiStartStateRow, 10> kEntries{{
    {0, 1, 0, 0}, {1, 1, 0, 0}, {2, 1, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0},
    {5, 0, 0, 0}, {6, 1, 0, 0}, {7, 0, 0, 0}, {8, 2, 0, 0}, {9, 2, 0, 0},
}};

// Indexed by AiStartAction, so the order must match the kAiStart constants: 2 is move, 6 mill
// about, 9 super jump, 10 no state.
constexpr std::array<const char*, 13> kActionNames{
    "none",        "idle",         "move",       "state 6",     "state 7",     "state 8",         "mill about",
    "place below", "place behind", "super jump", "no state",    "follow path", "path locomotion",
};

// Runs a native that locates `target` and answers whether this very call failed to locate
// it; the core's list of unlocated names keeps its order and entries.
bool failsToLocate(AiCore& core, const std::string& target, AiNativeKind kind, const std::vector<std::string>& names,
                   const std::vector<float>& values) {
    auto& list = core.unlocated;
    const auto before = std::find(list.begin(), list.end(), target);
    const std::ptrdiff_t at = before - list.begin();
    const bool listed = before != list.end();
    // An entry left by an earlier call is taken out first, so finding the name after the run means
    // that this run added it.
    if (listed) list.erase(before);
    core.run(kind, names, values);
    const auto after = std::find(list.begin(), list.end(), target);
    const bool failed = after != list.end();
    if (listed) {
        // The entry added by this run goes before the old one returns to its former place;
        // otherwise the name would be listed twice.
        if (failed) list.erase(after);
        list.insert(list.begin() + std::min<std::ptrdiff_t>(at, static_cast<std::ptrdiff_t>(list.size())), target);
    }
    return failed;
}

}  // namespace

std::optional<AiStartStateRow> aiStartStateEntry(std::uint16_t index) {
    if (index >= kEntries.size()) return std::nullopt;
    return kEntries[index];
}

// An index outside the table gives kind 0, so aiStartStateOf reads no targets for it.
std::uint8_t aiStartTargetKind(std::uint16_t index) {
    const std::optional<AiStartStateRow> row = aiStartStateEntry(index);
    return row ? static_cast<std::uint8_t>((*row)[1]) : 0;
}

const char* aiStartActionName(AiStartAction action) {
    return action < kActionNames.size() ? kActionNames[action] : "?";
}

AiStartState aiStartStateOf(std::uint16_t index, const assets::LevelObject& object, const assets::Level& classLevel,
                            const std::map<std::uint32_t, std::string>& names) {
    AiStartState state;
    state.index = index;
    // Only the lowest bit counts: a parameter of 2 gives 0, 3 gives 1.
    if (index == 0) state.forceMove = static_cast<std::uint8_t>(switchIntParam(object, classLevel, "ForceMove", 0) & 1);
    if (index == 6) {
        if (const auto height = propFloat(propParam(object, classLevel, "SuperjumpHeight"))) state.superJumpHeight = *height;
    }
    const std::uint8_t kind = aiStartTargetKind(index);
    // Parameters count from 1 and targets from 0, so Runto3 fills targets[2]. A missing parameter
    // or a hash absent from names leaves that target empty, which aiStartOrder takes as not given.
    for (int i = 1; i <= 10; ++i) {
        std::string& target = state.targets[static_cast<std::size_t>(i - 1)];
        if (kind == 1) {
            const assets::LevelParam* p = propParam(object, classLevel, "Runto" + std::to_string(i));
            if (!p) continue;
            const auto found = names.find(assets::objectReferenceHash(*p));
            if (found != names.end()) target = found->second;
        } else if (kind == 2) {
            target = assets::lowerAscii(assets::effectiveString(object, classLevel, "FollowPath" + std::to_string(i)));
        }
    }
    return state;
}

AiStartOrder aiStartOrder(const AiStartState& state, std::uint64_t entryIndex) {
    AiStartOrder order;
    if (state.index > 9) return order;
    // An entry past the ten targets counts as having none, so state 0 then idles instead of
    // moving.
    order.target = entryIndex < state.targets.size() ? state.targets[entryIndex] : std::string();
    const bool given = !order.target.empty();
    switch (state.index) {
    case 0:
        order.action = given ? kAiStartMove : kAiStartIdle;
        if (given) order.forceMove = state.forceMove;
        break;
    // Actions written as plain numbers have no branch in applyAiStartOrder, which answers 1 for
    // them.
    case 1: order.action = given ? 3 : 4; break;
    case 2: order.action = given ? 5 : kAiStartNone; break;
    case 3: order.action = kAiStartMillAbout; break;
    case 4: order.action = 7; break;
    case 5: order.action = 8; break;
    case 6:
        order.action = given ? kAiStartSuperJump : kAiStartNone;
        if (given) {
            order.jumpHeight = state.superJumpHeight;
            order.jumpFrames = kAiSuperJumpFrames;
        }
        break;
    case 7: order.action = kAiStartNoState; break;
    case 8: order.action = 11; break;
    default: order.action = 12; break;
    }
    return order;
}

std::uint8_t applyAiStartOrder(const AiStartOrder& order, const std::string& name, const std::array<float, 3>& position,
                               AiCore& core) {
    // The position is set before the action is looked at, so it is also set when the result is 1.
    core.setPosition(name, position.data());
    switch (order.action) {
    case kAiStartIdle: core.requestIdle(core.at(name)); return 0;
    case kAiStartMillAbout: core.requestMillAbout(core.at(name)); return 0;
    case kAiStartMove:
        return failsToLocate(core, order.target, AiNativeKind::AiMove, {name, order.target}, {1.0f}) ? 2 : 0;
    case kAiStartSuperJump:
        return failsToLocate(core, order.target, AiNativeKind::AiSuperJump, {name, order.target}, {order.jumpHeight})
                   ? 2
                   : 0;
    case kAiStartNoState: core.run(AiNativeKind::AiNoState, {name}, {}); return 0;
    default: return 1;
    }
}

}  // namespace vorel::runtime
