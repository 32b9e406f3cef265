/*
 * Compiles the level's scripts into flat arrays of classified calls and runs them as cooperative
 * threads. start and update lead to executeAt, which feeds calls to runCall until one blocks,
 * faults, waits for a child or the script ends; finishAt then releases the parent and keeps the
 * node for reuse. Control words steer by moving the thread's call index, which executeAt advances
 * by one afterwards, so they aim one call short of where execution goes on. Compiled calls run
 * parallel to the level's own, and a null compiled pointer makes the helpers read the raw text
 * instead.
 */
#include "runtime/script/script_runner.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/script/script_arguments.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

namespace vorel::runtime {

namespace {

enum Operator : std::uint8_t {
    kNoOperator,
    kLess,
    kLessEqual,
    kEqual,
    kNotEqual,
    kGreaterEqual,
    kGreater,
    kPlus,
    kMinus,
    kTimes,
    kDivide,
};

// Run on every argument while compiling, whether or not it stands where an operator belongs. A
// text that spells none gives 0, which makes a condition false and an arithmetic call a plain
// copy.
std::uint8_t operatorCode(const std::string& text) {
    const std::string op = unquoted(text);
    if (op == "<") return kLess;
    if (op == "<=") return kLessEqual;
    if (op == "==") return kEqual;
    if (op == "!=") return kNotEqual;
    if (op == ">=") return kGreaterEqual;
    if (op == ">") return kGreater;
    if (op == "+") return kPlus;
    if (op == "-") return kMinus;
    if (op == "*") return kTimes;
    if (op == "/") return kDivide;
    return kNoOperator;
}

// IEEE division, spelled out for a zero divisor so that no sanitizer reads it as a fault.
float divide(float x, float y) {
    if (y != 0) return x / y;
    if (std::isnan(x) || x == 0) return std::numeric_limits<float>::quiet_NaN();
    // The sign comes from both operands, and signbit also sees a negative zero: -3 / 0 is minus
    // infinity, and so is 3 / -0.
    const bool negative = std::signbit(x) != std::signbit(y);
    return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
}

// The index of a script's last call (0 for an empty one).
std::uint16_t lastCall(const assets::LevelScript& script) {
    // The cap keeps the index within 16 bits: at most 65536 calls are counted, so the result is at
    // most 65535.
    const std::size_t count = std::min(script.calls.size(), kMaxScriptCalls + 1);
    return static_cast<std::uint16_t>(count == 0 ? 0 : count - 1);
}

// Whether a pointer lies inside a vector's elements (compared as addresses, which any two
// pointers may be).
template <typename T>
bool within(const T* p, const std::vector<T>& v) {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const auto first = reinterpret_cast<std::uintptr_t>(v.data());
    // The first test keeps the unsigned subtraction from wrapping, and an empty vector contains
    // nothing because its size is 0.
    return at >= first && at - first < v.size() * sizeof(T);
}

}  // namespace

ScriptRunner::ScriptRunner(const assets::Level& lvl, assets::PlacedObjectState& state)
    : level(lvl),
      objects(state),
      platforms_(emptyPlatformSet()),
      vehicles_(emptyVehicleSet()),
      ai_(emptyAiCore()) {
    // Every call is classified once, and arguments that are numbers are read once.
    std::unordered_map<std::string, int> words;
    for (const assets::LevelScript& script : level.scripts) {
        // The first script of a name hash wins. The map keeps pointers into level.scripts, so that
        // vector must not be resized while the runner lives.
        firstScript_.try_emplace(script.nameHash, &script);
        // Recorded for empty scripts too, so that this array has the same indices as
        // level.scripts.
        scriptStart_.push_back(calls_.size());
        for (const assets::ScriptCall& call : script.calls) {
            // Each spelling of a command is classified once and looked up here afterwards.
            auto [word, added] = words.try_emplace(call.command, kWordUnknown);
            if (added) word->second = scriptWordOf(call.command);
            calls_.push_back({word->second, static_cast<std::uint32_t>(args_.size()),
                              static_cast<std::uint32_t>(call.args.size()), kNoScript});
            for (const std::string& arg : call.args) {
                CompiledArgument a;
                a.number = isScriptNumber(arg);
                a.value = a.number ? scriptNumberValue(arg) : 0;
                a.hash = assets::nameHash(arg);
                a.op = operatorCode(arg);
                args_.push_back(a);
            }
        }
    }

    // Targets need a second pass because a script may call one that stands later in the level. A
    // name that is not found keeps kNoScript and becomes a fault only when the call runs.
    for (CompiledCall& call : calls_) {
        if ((call.word == kWordCallScript || call.word == kWordSpawnScript) && call.argCount > 0) {
            const auto found = firstScript_.find(args_[call.firstArg].hash);
            if (found == firstScript_.end()) continue;
            call.target = static_cast<std::uint32_t>(found->second - level.scripts.data());
        }
    }

    boundNames_.reserve(level.bounds.size());
    for (const assets::LevelBound& bound : level.bounds) {
        boundNames_.push_back(assets::lowerAscii(bound.name));
        boundRooms_.push_back(assets::lowerAscii(bound.roomName));
        boundSwitches.push_back(bound.flag);
    }

    triggerStates.assign(level.triggers.size(), TriggerState{});
    triggerInfo_.reserve(level.triggers.size());
    for (const assets::LevelTrigger& trigger : level.triggers) {
        TriggerInfo info;
        info.owner = assets::lowerAscii(trigger.objectName);
        info.event = assets::lowerAscii(trigger.event);
        info.kind = classifyTriggerEvent(info.event);
        info.bound = boundIndex(trigger.boundName);
        info.script = find(trigger.scriptName);
        triggerInfo_.push_back(std::move(info));
    }

    // The initializer list already made an empty core, but without hooks; this installs one that
    // has them.
    setAiCore(nullptr);

    // Variables preset by the level's own parameters; a later one of a name wins.
    for (const assets::LevelParam& param : level.params) {
        if (param.type == 0) {
            // Type 0 holds the bits of a float, so 0x3f800000 becomes 1.0, while types 5 and 7
            // hold a number to convert, so 3 becomes 3.0. Other types set no variable.
            variables[param.nameHash] = std::bit_cast<float>(param.value);
        } else if (param.type == 5 || param.type == 7) {
            variables[param.nameHash] = static_cast<float>(param.value);
        }
    }
}

ScriptRunner::~ScriptRunner() = default;

bool ScriptRunner::start(const std::string& name) {
    const assets::LevelScript* script = find(name);
    if (!script) return false;
    starts_ = 0;
    executeAt(createAt(*script));
    return true;
}

// The natives' steps, the AI core and the fade go before the thread walk, so a blocked call that
// runs again sees this update's state. Platforms go last, so messages that scripts send them
// during the walk arrive before their step.
void ScriptRunner::update(float step) {
    dt = step;
    starts_ = 0;
    stepTextNatives(step);
    stepEffectNatives(step);
    ai_->update(step);
    screenFade.update(step);
    stepCutsceneNatives();
    fireAiMoveEvents();
    // Threads made during the walk go to the front, before the walk position: they already
    // ran inside the call that made them. A thread removed during the walk is the one being
    // executed or one made in front of it, so the remembered successor stays valid.
    for (auto at = threads.begin(); at != threads.end();) {
        const auto next = std::next(at);
        executeAt(at);
        at = next;
    }
    platforms_->update(step);
}

bool ScriptRunner::running(const std::string& name, bool ignoreWaiting) const {
    const std::uint32_t hash = assets::nameHash(name);
    for (const ScriptThread& thread : threads) {
        // New threads go to the front of the list, so when a script runs several times its newest
        // thread alone decides the answer.
        if (thread.script->nameHash != hash) continue;
        // A killed thread stays in the list with its index at the end until it is next executed,
        // and counts as ended meanwhile.
        if (thread.pc >= thread.script->calls.size()) return false;
        return !(ignoreWaiting && (thread.flags & kThreadWaiting));
    }
    return false;
}

bool ScriptRunner::scriptActive(const assets::LevelScript& script) const {
    for (const ScriptThread& thread : threads) {
        if (thread.script != &script) continue;
        return thread.pc < script.calls.size() && !(thread.flags & kThreadWaiting);
    }
    return false;
}

const assets::LevelScript* ScriptRunner::find(const std::string& name) const {
    const auto found = firstScript_.find(assets::nameHash(name));
    return found == firstScript_.end() ? nullptr : found->second;
}

std::optional<float> ScriptRunner::variable(std::uint32_t nameHash) const {
    const auto found = variables.find(nameHash);
    if (found == variables.end()) return std::nullopt;
    return found->second;
}

std::optional<float> ScriptRunner::variable(const std::string& name) const { return variable(assets::nameHash(name)); }

float ScriptRunner::read(const std::string& text) const {
    if (isScriptNumber(text)) return scriptNumberValue(text);
    return variable(assets::nameHash(text)).value_or(0.0f);
}

std::uint32_t ScriptRunner::unhandledCalls(const std::string& lowerName) const {
    const auto found = unhandledCounts.find(lowerName);
    return found == unhandledCounts.end() ? 0 : found->second;
}

// Only moves the index to the end and removes nothing, so a walk over the list that is under way
// keeps its iterators. executeAt finishes the thread later, and if it waits for a child, not
// before that child ends. The cap keeps the index within 16 bits.
void ScriptRunner::killScript(const ScriptThread* caller, const std::string& name) {
    const assets::LevelScript* script = find(name);
    if (!script) return;
    const auto end = static_cast<std::uint16_t>(std::min(script->calls.size(), kMaxScriptCalls));
    for (ScriptThread& thread : threads) {
        if (&thread != caller && thread.script == script) thread.pc = end;
    }
}

ScriptThread& ScriptRunner::create(const assets::LevelScript& script) { return *createAt(script); }

void ScriptRunner::execute(ScriptThread& thread) {
    const auto at = positionOf(thread);
    if (at != threads.end()) executeAt(at);
}

void ScriptRunner::finish(ScriptThread& thread) {
    const auto at = positionOf(thread);
    if (at == threads.end()) return;
    // A thread finished from outside may still have a child waiting to hand back to it.
    for (ScriptThread& other : threads) {
        // The node is reused for later threads, so a parent pointer left behind would let this
        // child's end clear the waiting flag of an unrelated thread.
        if (other.parent == &thread) other.parent = nullptr;
    }
    finishAt(at);
}

// The compiled form is used only for the thread's current call, because the control words step
// back by pc from it to reach the script's first compiled call. Any other call is read from its
// text.
int ScriptRunner::call(ScriptThread& thread, const assets::ScriptCall& c) {
    const CompiledCall* compiled = compiledCall(thread.script, c);
    // The scans of the control words count from the thread's current call.
    if (compiled && static_cast<std::size_t>(&c - thread.script->calls.data()) != thread.pc) compiled = nullptr;
    return runCall(thread, c, compiled);
}

int ScriptRunner::callScript(ScriptThread& thread, const assets::ScriptCall& c, bool waitForIt) {
    return startCalled(thread, c, compiledCall(thread.script, c), waitForIt);
}

int ScriptRunner::startCalled(ScriptThread& thread, const assets::ScriptCall& c, const CompiledCall* compiled,
                              bool waitForIt) {
    const assets::LevelScript* script = nullptr;
    if (compiled) {
        if (compiled->target != kNoScript) script = &level.scripts[compiled->target];
    } else if (!c.args.empty()) {
        script = find(c.args[0]);
    }
    if (!script) {
        fault(c.command + " of a script the level does not have: " + (c.args.empty() ? "(no argument)" : c.args[0]));
        return kCallFault;
    }
    // Both limits are checked before anything is created, so a refused start leaves no thread and
    // no start event behind. The fault ends the calling thread.
    if (nesting_ >= kMaxScriptNesting) {
        fault(c.command + " nests scripts too deeply: " + c.args[0]);
        return kCallFault;
    }
    if (starts_ >= kMaxScriptStartsPerUpdate) {
        fault(c.command + " starts too many scripts in one update: " + c.args[0]);
        return kCallFault;
    }
    ++starts_;
    const auto child = createAt(*script);
    if (waitForIt) {
        child->parent = &thread;
        // Must be set before the child runs: a child that ends at once clears the flag in
        // finishAt, and setting it afterwards would leave this thread waiting for good.
        thread.flags |= kThreadWaiting;
    }
    executeAt(child);
    // Done even when the child is still running: the caller's index moves past this call, and the
    // waiting flag then holds it there until the child ends.
    return kCallDone;
}

int ScriptRunner::wait(ScriptThread& thread, const assets::ScriptCall& c) {
    return waitCompiled(thread, c, compiledCall(thread.script, c));
}

int ScriptRunner::waitCompiled(ScriptThread& thread, const assets::ScriptCall& c, const CompiledCall* compiled) {
    // The first run only loads the timer and blocks, so even a wait of 0 lasts until the next
    // update. With 0.05 seconds and steps of 0.02 the timer goes 0.03, 0.01, -0.01 and the call is
    // done on its third rerun. A NaN time ends at the first rerun, as it is not greater than 0.
    if (!(thread.flags & kThreadRerun)) {
        thread.timer = argCount(c, compiled) == 0 ? 0.0f : argument(c, compiled, 0);
        return kCallBlocked;
    }
    thread.timer -= dt;
    return thread.timer > 0 ? kCallBlocked : kCallDone;
}

bool ScriptRunner::holds(const assets::ScriptCall& c) const { return holdsCompiled(c, nullptr); }

void ScriptRunner::assignArithmetic(const assets::ScriptCall& c) { arithmeticCompiled(c, nullptr); }

std::vector<std::string> ScriptRunner::takeFaults() { return std::exchange(faults, {}); }

ScriptRunner::ThreadList::iterator ScriptRunner::createAt(const assets::LevelScript& script) {
    threadEvents.push_back({script.nameHash, true});
    // Finished threads leave their list nodes behind for reuse, so starting a script costs
    // no allocation once the level has run for a while.
    if (spare_.empty()) {
        threads.emplace_front();
    } else {
        // Splicing moves the node without copying it, so pointers and iterators to other threads
        // stay valid.
        threads.splice(threads.begin(), spare_, spare_.begin());
        // Clears the index, flags, timer and parent left over from the finished thread.
        threads.front() = ScriptThread{};
    }
    threads.front().script = &script;
    return threads.begin();
}

ScriptRunner::ThreadList::iterator ScriptRunner::positionOf(const ScriptThread& thread) {
    for (auto at = threads.begin(); at != threads.end(); ++at) {
        if (&*at == &thread) return at;
    }
    return threads.end();
}

void ScriptRunner::executeAt(ThreadList::iterator at) {
    ScriptThread& thread = *at;
    const assets::LevelScript& script = *thread.script;
    const std::size_t count = script.calls.size();
    if (count > kMaxScriptCalls) {
        // Its call index would wrap round to the start instead of ending.
        fault("script has too many calls: " + std::to_string(count));
        finishAt(at);
        return;
    }
    // Counts the depth of executeAt calls inside each other for the check in startCalled. The
    // destructor restores it on every return and also when a native throws.
    struct Nesting {
        int& depth;
        explicit Nesting(int& d) : depth(d) { ++depth; }
        ~Nesting() { --depth; }
    } nesting(nesting_);

    const CompiledCall* compiled = compiledScript(&script);
    while (thread.pc < count) {
        // Checked before each call, since the call just made may have started a child that has not
        // ended.
        if (thread.flags & kThreadWaiting) return;
        const assets::ScriptCall& c = script.calls[thread.pc];
        const int result = runCall(thread, c, compiled ? compiled + thread.pc : nullptr);
        if (result == kCallFault) {
            finishAt(at);
            return;
        }
        if (result == kCallBlocked) {
            // Tells the call on its next run that it has already begun; waitCompiled relies on
            // this to count down rather than load its timer again.
            thread.flags |= kThreadRerun;
            return;
        }
        // A control word or a kill may have moved the index; one already past the end is
        // not advanced, so it cannot wrap.
        if (thread.pc >= count) break;
        ++thread.pc;
        if (thread.pc >= count) break;
        // Cleared only once the index has moved, so the next call starts as a first run.
        thread.flags &= static_cast<std::uint16_t>(~kThreadRerun);
    }
    // A thread waiting for a called script stays until that one ends.
    if (thread.flags & kThreadWaiting) return;
    finishAt(at);
}

// Releases the parent without running it. A child always stands in front of its parent in the
// list, so when it ends during the walk in update, the parent is reached later in the same walk
// and goes on in that update.
void ScriptRunner::finishAt(ThreadList::iterator at) {
    threadEvents.push_back({at->script->nameHash, false});
    if (at->parent) at->parent->flags &= static_cast<std::uint16_t>(~kThreadWaiting);
    // The node moves to the spare list instead of being freed; the caller must not use the thread
    // afterwards, because createAt may give the node to another script.
    spare_.splice(spare_.begin(), threads, at);
}

const ScriptRunner::CompiledCall* ScriptRunner::compiledScript(const assets::LevelScript* script) const {
    if (!script || !within(script, level.scripts)) return nullptr;
    return calls_.data() + scriptStart_[static_cast<std::size_t>(script - level.scripts.data())];
}

const ScriptRunner::CompiledCall* ScriptRunner::compiledCall(const assets::LevelScript* script,
                                                             const assets::ScriptCall& c) const {
    const CompiledCall* compiled = compiledScript(script);
    if (!compiled || !within(&c, script->calls)) return nullptr;
    // A call has the same position in its script as in the compiled block, so its offset carries
    // over.
    return compiled + (&c - script->calls.data());
}

int ScriptRunner::wordAt(const assets::LevelScript& script, const CompiledCall* compiled, std::size_t index) const {
    return compiled ? compiled[index].word : scriptWordOf(script.calls[index].command);
}

std::size_t ScriptRunner::argCount(const assets::ScriptCall& c, const CompiledCall* compiled) const {
    return compiled ? compiled->argCount : c.args.size();
}

float ScriptRunner::argument(const assets::ScriptCall& c, const CompiledCall* compiled, std::size_t index) const {
    if (!compiled) return read(c.args[index]);
    const CompiledArgument& a = args_[compiled->firstArg + index];
    if (a.number) return a.value;
    // The pointer found last time is good while keyChanges gives the same count. A missing
    // variable is remembered as null too, so an unset name is not searched for again until the
    // keys change.
    if (a.cachedKeys != variables.keyChanges()) {
        a.cached = variables.value(a.hash);
        a.cachedKeys = variables.keyChanges();
    }
    return a.cached ? *a.cached : 0.0f;
}

float& ScriptRunner::assigned(const assets::ScriptCall& c, const CompiledCall* compiled, std::size_t index) {
    if (!compiled) return variables[assets::nameHash(c.args[index])];
    const CompiledArgument& a = args_[compiled->firstArg + index];
    // A null pointer counts as a miss here, because argument may have remembered that the variable
    // was unset.
    if (a.cachedKeys != variables.keyChanges() || !a.cached) {
        a.cached = &variables[a.hash];
        // Read after the insertion above, which may itself change the count; an earlier reading
        // would make the fresh pointer look stale.
        a.cachedKeys = variables.keyChanges();
    }
    // The value lives in the runner's own variables, which this call may change.
    return *const_cast<float*>(a.cached);
}

std::uint8_t ScriptRunner::operatorOf(const assets::ScriptCall& c, const CompiledCall* compiled,
                                      std::size_t index) const {
    return compiled ? args_[compiled->firstArg + index].op : operatorCode(c.args[index]);
}

// The arguments are left value, operator and right value. Fewer than three, or an unknown
// operator, make the condition false, and with a NaN operand only != holds.
bool ScriptRunner::holdsCompiled(const assets::ScriptCall& c, const CompiledCall* compiled) const {
    if (argCount(c, compiled) < 3) return false;
    const float a = argument(c, compiled, 0);
    const float b = argument(c, compiled, 2);
    switch (operatorOf(c, compiled, 1)) {
    case kLess: return a < b;
    case kLessEqual: return a <= b;
    case kEqual: return a == b;
    case kNotEqual: return a != b;
    case kGreaterEqual: return a >= b;
    case kGreater: return a > b;
    default: return false;
    }
}

// The arguments are target, left value, operator and right value: n, n, +, 1 with n at 4 stores 5.
// Both operands are read before the target is written, so it may be one of them. An unknown
// operator stores the left value, and fewer than four arguments change nothing.
void ScriptRunner::arithmeticCompiled(const assets::ScriptCall& c, const CompiledCall* compiled) {
    if (argCount(c, compiled) < 4) return;
    const float x = argument(c, compiled, 1);
    const float y = argument(c, compiled, 3);
    float result = x;
    switch (operatorOf(c, compiled, 2)) {
    case kPlus: result = x + y; break;
    case kMinus: result = x - y; break;
    case kTimes: result = x * y; break;
    case kDivide: result = divide(x, y); break;
    default: break;
    }
    assigned(c, compiled, 0) = result;
}

int ScriptRunner::runCall(ScriptThread& thread, const assets::ScriptCall& c, const CompiledCall* compiled) {
    const int word = compiled ? compiled->word : scriptWordOf(c.command);
    switch (word) {
    case kWordUnknown: {
        std::string lower = assets::lowerAscii(c.command);
        std::uint32_t& count = unhandledCounts[lower];
        // The count is 0 only at the first meeting, so each name is listed once. It stops at its
        // maximum below, because wrapping to 0 would list the name again.
        if (count == 0) unhandledNames.push_back(std::move(lower));
        if (count < std::numeric_limits<std::uint32_t>::max()) ++count;
        return kCallDone;
    }
    case kWordIf:
        // A condition that holds leaves the index alone, and executeAt steps into the branch.
        return holdsCompiled(c, compiled) ? kCallDone : failedCondition(thread, compiled);
    case kWordElseIf:
        // The flag tells the two ways of arriving here apart: set by failedCondition, the
        // condition is tested; not set, an earlier branch was taken and the rest is skipped.
        if (thread.flags & kThreadElseIf) {
            thread.flags &= static_cast<std::uint16_t>(~kThreadElseIf);
            return holdsCompiled(c, compiled) ? kCallDone : failedCondition(thread, compiled);
        }
        [[fallthrough]];  // reached by running through a taken branch: as an else
    case kWordElse: {
        // On to the matching end.
        const assets::LevelScript& script = *thread.script;
        // Steps back from the current call to the script's first one, so that wordAt can take
        // script indices.
        const CompiledCall* calls = compiled ? compiled - thread.pc : nullptr;
        std::size_t j = thread.pc + 1u;
        int depth = 0;
        for (; j < script.calls.size(); ++j) {
            const int w = wordAt(script, calls, j);
            if (w == kWordIf) {
                ++depth;
            } else if (w == kWordEnd) {
                if (depth == 0) break;
                --depth;
            }
        }
        // Stops on the matching end and executeAt goes on after it: with an else at 2 and its end
        // at 4, call 5 runs next. Without an end the index becomes the last call, so the thread
        // ends.
        thread.pc = std::min(static_cast<std::uint16_t>(std::min(j, kMaxScriptCalls)), lastCall(script));
        return kCallDone;
    }
    case kWordEnd: return kCallDone;
    case kWordAssign:
        if (argCount(c, compiled) >= 2) {
            const float value = argument(c, compiled, 1);
            assigned(c, compiled, 0) = value;
        }
        return kCallDone;
    case kWordArithmetic: arithmeticCompiled(c, compiled); return kCallDone;
    case kWordCallScript: return startCalled(thread, c, compiled, true);
    case kWordSpawnScript: return startCalled(thread, c, compiled, false);
    case kWordWait: return waitCompiled(thread, c, compiled);
    default: return native(thread, c, word);
    }
}

// Looks for the next branch of the same if, with depth skipping whole nested ifs. With an if at 0,
// an else-if at 2 and an else at 4, a failure at 0 sets the index to 1 so that call 2 is tested
// next; a failure there sets it to 4 and call 5 runs.
int ScriptRunner::failedCondition(ScriptThread& thread, const CompiledCall* compiled) {
    const assets::LevelScript& script = *thread.script;
    const CompiledCall* calls = compiled ? compiled - thread.pc : nullptr;
    int depth = 0;
    for (std::size_t j = thread.pc + 1u; j < script.calls.size(); ++j) {
        const int w = wordAt(script, calls, j);
        if (w == kWordIf) {
            ++depth;
        } else if (depth == 0 && w == kWordElse) {
            thread.pc = static_cast<std::uint16_t>(j);  // on after the else
            return kCallDone;
        } else if (depth == 0 && w == kWordElseIf) {
            // The else-if runs next, as a condition.
            thread.flags |= kThreadElseIf;
            // One short, because executeAt advances after this call; j is at least 1 here, so this
            // cannot wrap.
            thread.pc = static_cast<std::uint16_t>(j - 1);
            return kCallDone;
        } else if (w == kWordEnd) {
            if (depth == 0) {
                thread.pc = static_cast<std::uint16_t>(j);
                return kCallDone;
            }
            --depth;
        }
    }
    thread.pc = lastCall(script);  // the thread ends
    return kCallDone;
}

void ScriptRunner::fault(std::string text) { faults.push_back(std::move(text)); }

}  // namespace vorel::runtime
