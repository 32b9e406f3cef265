/*
 * Runs a small state machine for each switch and lever and connects it to the level's reference
 * triggers. State 0 is at rest, 1 is being used, 2 to 4 are on, and 5 is going back to rest.
 * Messages and lever uses mostly set only next or requested; update then lets switchStableUpdate
 * choose the next state and switchStateChange commit it and collect effects. A change to on or off
 * runs the linked reference, which can message other switches of the set. load must come first,
 * then link, since without a link no switch has a reference to run.
 */
#include "runtime/interactions/switches.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "runtime/player/vertical_motion.hpp"
#include "runtime/props/prop_params.hpp"
#include "runtime/script/script_arguments.hpp"
#include "runtime/script/script_runner.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vorel::runtime {

namespace {

constexpr std::int32_t kSwitchKind = 38;
constexpr std::int32_t kLeverKind = 58;

// Accepts only a float parameter, whose bits are stored in the integer value field; an integer
// parameter gives the fallback and is not converted.
float realParam(const assets::LevelObject& object, const assets::Level& classLevel, const char* name, float fallback) {
    const assets::LevelParam* p = propParam(object, classLevel, name);
    return p && p->type == assets::kParamFloat ? std::bit_cast<float>(p->value) : fallback;
}

bool flagParam(const assets::LevelObject& object, const assets::Level& classLevel, const char* name, bool fallback) {
    return switchIntParam(object, classLevel, name, fallback ? 1 : 0) != 0;
}

std::int16_t soundParam(const assets::LevelObject& object, const assets::Level& classLevel, const char* name) {
    return static_cast<std::int16_t>(switchIntParam(object, classLevel, name, 0));
}

// Kinds 0 and 5 carry the use sound, 8 the on sound and 9 the off sound. Kinds 1 to 4 also drive
// the clip in playUseAnimation, and 6 and 7 report on and off.
SwitchEffect effect(SwitchEffectKind kind, std::int16_t sound = 0) { return SwitchEffect{kind, sound, 0}; }

}  // namespace

// Stored integers are read as signed, so 0xFFFFFFFF gives -1. A float goes through saturatedInt32,
// and a missing parameter or another type gives the fallback.
int switchIntParam(const assets::LevelObject& object, const assets::Level& classLevel, const char* name, int fallback) {
    const assets::LevelParam* p = propParam(object, classLevel, name);
    if (!p) return fallback;
    if (p->type == 5 || p->type == assets::kParamInteger) return static_cast<int>(static_cast<std::int32_t>(p->value));
    if (p->type == assets::kParamFloat) return saturatedInt32(std::bit_cast<float>(p->value));
    return fallback;
}

SwitchParams readSwitchParams(const assets::LevelObject& object, const assets::Level& classLevel) {
    SwitchParams p;
    p.resetTime = realParam(object, classLevel, "ResetTime", 0);
    p.startOn = flagParam(object, classLevel, "StartOn", false);
    p.loopedUseAnim = flagParam(object, classLevel, "LoopedUseAnim", false);
    p.triggerBeforeAnim = flagParam(object, classLevel, "TriggerBeforeAnim", false);
    p.alwaysReset = flagParam(object, classLevel, "AlwaysReset", false);
    p.disableAfterUse = flagParam(object, classLevel, "DisableAfterUse", false);
    p.sfxOn = soundParam(object, classLevel, "ATTR_SFX_ON");
    p.sfxOff = soundParam(object, classLevel, "ATTR_SFX_OFF");
    p.sfxUse = soundParam(object, classLevel, "ATTR_SFX_USE");
    p.useSoundDelay = realParam(object, classLevel, "USE_SoundDelay", 0);
    p.numberOfTurns = realParam(object, classLevel, "NumberOfTurns", 1);
    p.dontCutUseSound = flagParam(object, classLevel, "DontCutUseSound", false);
    return p;
}

bool switchPostLink(SwitchRecord& record, const SwitchParams& params) {
    if (!params.startOn) return false;
    record.state = record.next = 0;
    record.resetTimer = params.resetTime;
    return true;
}

// Chooses next but never commits it, and does nothing while a change is still waiting for
// switchStateChange. The caller passes in whether the clip has stopped.
void switchStableUpdate(SwitchRecord& record, const SwitchParams& params, bool animationStopped,
                        std::vector<SwitchEffect>& effects) {
    if (record.state != record.next) return;
    // A reset time of exactly -1 leads to state 3, which has no countdown and stays on until a
    // message ends it. Any other value leads to state 2, which times out.
    const SwitchState on = params.resetTime == -1.0f ? 3 : 2;
    // The timer itself is lowered in switchStateChange. With a reset time of 2 and steps of 0.5 it
    // is 1.5 after the update that turns the switch on and 0 three updates later; the update after
    // that starts the reset.
    const auto countDown = [&] {
        if (record.resetTimer <= 0) record.next = 5;
        if (params.disableAfterUse) effects.push_back(effect(11));
    };
    switch (record.state) {
    case 0:
        if (record.requested) {
            record.requested = false;
            record.next = 1;
        }
        break;
    case 1:
        // An animated switch turns on only when its clip has stopped, unless triggerBeforeAnim
        // lets it turn on without waiting.
        if (!params.animated || animationStopped || params.triggerBeforeAnim) record.next = on;
        break;
    case 2:
        // A request while already on restarts the full reset time and does not turn the switch
        // off.
        if (record.requested) {
            record.requested = false;
            record.resetTimer = params.resetTime;
            if (params.disableAfterUse) effects.push_back(effect(11));
        } else {
            countDown();
        }
        break;
    case 4:
        countDown();
        break;
    case 5:
        if (!params.animated) {
            record.next = 0;
        } else if (animationStopped) {
            record.next = 0;
            effects.push_back(effect(3));
        }
        break;
    default:
        // State 3 gets here, so a switch that stays on repeats effect 11 on each stable update, as
        // countDown does for states 2 and 4.
        if (params.disableAfterUse && record.state >= 2 && record.state <= 4) effects.push_back(effect(11));
        break;
    }
}

// Commits next, then runs the timers, even when no state changed. onChange is called before state
// is written, so code reached from it still sees the old state. If that code sets next on this
// same record, the local copy is committed first and the new value waits for the following update.
void switchStateChange(SwitchRecord& record, const SwitchParams& params, float dt,
                       const std::function<void(bool)>& onChange, std::vector<SwitchEffect>& effects) {
    bool countUseSound = true;
    if (record.state != record.next) {
        const SwitchState old = record.state;
        const SwitchState next = record.next;
        // Leaving state 1 ends the use sound, unless the parameters say not to cut it.
        if (old == 1 && params.sfxUse != 0 && !params.dontCutUseSound) effects.push_back(effect(0, params.sfxUse));
        if (next == 1) {
            // Only a switch with one turn starts its clip here. In update, a clip command from the
            // lever use can start it as well.
            if (params.animated && params.numberOfTurns == 1.0f) effects.push_back(effect(1));
            record.useSoundTimer = params.useSoundDelay;
            // With no delay the sound goes out at once. Otherwise the timer starts in this same
            // call: a delay of 0.5 with steps of 0.25 plays the sound on the second update.
            if (record.useSoundTimer == 0) {
                if (params.sfxUse != 0) effects.push_back(effect(5, params.sfxUse));
                countUseSound = false;
            }
        } else if (next == 2 || next == 3) {
            record.resetTimer = params.resetTime;
            effects.push_back(effect(6));
            // Going from 2 to 3 only locks a switch that is already on, so the reference must not
            // be activated a second time.
            if (old != 2 && onChange) onChange(true);
            if (params.sfxOn != 0) effects.push_back(effect(8, params.sfxOn));
            effects.push_back(effect(10));
        } else if (next == 5) {
            if (onChange) onChange(false);
            effects.push_back(effect(7));
            if (params.animated && !params.loopedUseAnim) effects.push_back(effect(2));
            if (params.sfxOff != 0) effects.push_back(effect(9, params.sfxOff));
            // Drops a request left from before the reset; otherwise the switch would start again
            // as soon as it reached state 0.
            record.requested = false;
        }
        record.state = next;
    }
    if (countUseSound && record.useSoundTimer != 0) {
        record.useSoundTimer -= dt;
        if (record.useSoundTimer <= 0) {
            if (params.sfxUse != 0) effects.push_back(effect(5, params.sfxUse));
            record.useSoundTimer = 0;
        }
    }
    // Stops at exactly 0, which countDown takes as expired. A reset time of -1 is never above 0
    // and so is left alone.
    if (record.resetTimer > 0) record.resetTimer = std::max(record.resetTimer - dt, 0.0f);
}

// Most messages only set next or requested, so their effect shows at the next state change.
// Message 54 is the exception: it writes state and next together, which skips onChange and the on
// sound, and asks the caller to mark the trigger active instead.
SwitchMessageResult switchBaseMessage(SwitchRecord& record, const SwitchParams& params, std::uint8_t message,
                                      bool /*flag*/, float value, std::uint8_t triggerState) {
    SwitchMessageResult r;
    switch (message) {
    case 6:
        if (record.state >= 2 && record.state <= 4 && params.animated) r.effects.push_back(effect(4));
        break;
    case 8:
        if (triggerState == 1 || triggerState == 2) record.next = 5;
        break;
    case 11:
        // The value must be exactly 1, which is what runReference passes when one switch messages
        // another.
        if (record.next == 0 && value == 1.0f) record.requested = true;
        break;
    case 25:
        r.value = record.state;
        break;
    case 54:
        record.state = record.next = 3;
        r.markTriggerActive = true;
        if (params.animated) r.effects.push_back(effect(4));
        break;
    case 254:
        if (record.next >= 2 && record.next <= 4) record.next = 5;
        break;
    case 255:
        if (record.next == 0) {
            // At rest this asks for a use. When already on, it either restarts the timer in state
            // 4 or, without alwaysReset, locks the switch in state 3, where nothing counts down.
            record.requested = true;
        } else if (record.next == 2) {
            if (params.alwaysReset) {
                record.next = 4;
                record.resetTimer = params.resetTime;
            } else {
                record.next = 3;
            }
        }
        break;
    default:
        break;
    }
    return r;
}

// useLever demands every ability in this list. The list isn't cleaned of duplicates: a strong
// lever with ability 1 gives 1, 1, 7.
std::vector<int> leverAbilities(const LeverPart& lever) {
    std::vector<int> abilities{1, static_cast<int>(lever.ability)};
    if (lever.strong) abilities.push_back(7);
    return abilities;
}

// Skips objects with flag bit 0 set, without a known class or of another kind. Positions in
// objects therefore differ from those in the level, and levelIndex keeps the way back. Events and
// the lever use refer to the position in objects.
void SwitchSet::load(const assets::Level& level, const assets::ClassLookup& classLookup, const ObjectFilter& filter) {
    objects.clear();
    for (std::size_t i = 0; i < level.objects.size(); ++i) {
        const assets::LevelObject& o = level.objects[i];
        if (o.flags & 1) continue;
        const assets::Level* classLevel = classLookup(o.className);
        if (!classLevel) continue;
        const std::int32_t kind = assets::objectKind(o, *classLevel) & 0xFF;
        if (kind != kSwitchKind && kind != kLeverKind) continue;

        SwitchObject s;
        s.name = assets::lowerAscii(o.name);
        s.kind = kind;
        s.levelIndex = i;
        if (const auto start = assets::objectStart(level, o.name)) {
            s.position = start->position;
            s.placement = assets::placementMatrix(*start);
        }
        s.params = readSwitchParams(o, *classLevel);
        // Without a filter nothing is animated, and the state machine then never waits for a clip.
        s.params.animated = filter ? filter(o, *classLevel) : false;
        if (kind == kLeverKind) {
            // The mask keeps the type within 0 to 31, so 33 becomes 1.
            s.leverType = static_cast<std::uint32_t>(switchIntParam(o, *classLevel, "LeverType", 0)) & 31;
            s.lever.strong = flagParam(o, *classLevel, "Strong", false);
            s.lever.ability = static_cast<std::uint32_t>(switchIntParam(o, *classLevel, "LeverAbility", 0));
            s.holdMe = flagParam(o, *classLevel, "HoldMe", false);
            s.lever.usable = flagParam(o, *classLevel, "UseStartActive", true);
            const int clip = leverSwitchClip(static_cast<int>(s.leverType),
                                             switchIntParam(o, *classLevel, "CharacterSwitchAnim", 188));
            // The first bound with this name wins, whatever its case. A lever without one keeps
            // hasUseBound false, so inZone never accepts a point and useLever can't start it.
            for (const assets::LevelBound& b : classLevel->bounds) {
                if (assets::lowerAscii(b.name) != "usebound") continue;
                s.lever.hasUseBound = true;
                s.lever.useBoundCentre = b.centre;
                s.lever.useBoundHalf = b.extent;
                break;
            }
            s.isLever = true;
            s.useSetup.timing = LeverClipTiming{0, -1};
            s.useSetup.clip = clip;
            s.useSetup.turns = s.params.numberOfTurns;
            s.useSetup.hold = s.holdMe;
        }
        s.studValue = studValueParameter(o, *classLevel, 0);
        s.studSource = studSpawnSource(level, o, *classLevel);
        objects.push_back(std::move(s));
    }
}

// Returns 0 for a switch with no reference or with an index past the end, so callers can compare
// the state without checking first.
std::uint8_t SwitchSet::triggerState(const SwitchObject& object, const ReferenceTriggers& references) const {
    if (!object.reference || *object.reference >= references.entries.size()) return 0;
    return references.entries[*object.reference].state;
}

// Finds each switch's reference by name and returns events for its starting look: effects 4 and 6
// when on, 7 when off. Only a switch that has a reference can start on here. A switch without
// startOn takes its look from the trigger, where states 1 and 2 count as on.
std::vector<SwitchEvent> SwitchSet::link(ReferenceTriggers& references) {
    std::vector<SwitchEvent> events;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        SwitchObject& s = objects[i];
        const auto owner = references.findOwner(s.name);
        s.reference = owner ? std::optional<std::size_t>(static_cast<std::size_t>(*owner)) : std::nullopt;
        bool on = false;
        if (switchPostLink(s.record, s.params)) {
            if (s.reference) {
                references.entries[*s.reference].state = 1;
                on = true;
            }
        } else {
            const std::uint8_t t = triggerState(s, references);
            on = s.reference && (t == 1 || t == 2);
        }
        if (on) {
            if (s.params.animated) events.push_back({i, effect(4)});
            events.push_back({i, effect(6)});
        } else {
            events.push_back({i, effect(7)});
        }
    }
    return events;
}

std::optional<std::size_t> SwitchSet::find(const std::string& name) const {
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i].name == name) return i;
    return std::nullopt;
}

// The carried offset moves the zone along with a lever that is being carried, while the axes stay
// those of the placement read in load. A point exactly on a face is outside.
bool SwitchSet::inZone(const SwitchObject& object, const float* point) {
    if (!object.isLever || !object.lever.hasUseBound) return false;
    float d[3];
    for (int k = 0; k < 3; ++k) d[k] = point[k] - (object.position[k] + object.carriedOffset[k]);
    for (int i = 0; i < 3; ++i) {
        const float* axis = &object.placement[4 * i];
        const float local = axis[0] * d[0] + axis[1] * d[1] + axis[2] * d[2];
        if (!(object.lever.useBoundHalf[i] > std::fabs(local - object.lever.useBoundCentre[i]))) return false;
    }
    return true;
}

// Starts at most one use at a time. Levers that are disabled, out of reach, unusable or already on
// are passed over, and the first one left decides the result.
std::optional<SwitchUse> SwitchSet::useLever(const assets::PlacedObjectState& state, const SwitchUseInput& input,
                                             const ReferenceTriggers& references) {
    // Stored before the early return because update needs the current button state on each call,
    // also while a use is already running.
    held = input.held;
    if (!input.pressed || !input.allowed || use.phase != 0 || use.pending != 0) return std::nullopt;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const SwitchObject& s = objects[i];
        if (!s.isLever || state.isDisabled(s.name) || !inZone(s, input.position.data()) || !s.lever.usable ||
            triggerState(s, references) == 1 || s.record.state != 0)
            continue;
        for (int ability : leverAbilities(s.lever)) {
            // A missing ability gives result 255 for this lever and ends the search, so a later
            // lever in reach is not tried. Having no ability callback counts as missing.
            if (!input.hasAbility || !input.hasAbility(ability)) return SwitchUse{i, 255};
        }
        use.start(i, input.position.data(), input.heading, s.useSetup, step);
        return SwitchUse{i, 1};
    }
    return std::nullopt;
}

void SwitchSet::playUseAnimation(SwitchObject& object, SwitchEffectKind kind, SwitchState state) {
    if (!object.params.animated) return;
    const std::int64_t now = static_cast<std::int64_t>(clock);
    const std::uint16_t n = object.useClip.length;
    switch (kind) {
    case 1:
        object.slots.start(object.useClip, 0, 0, n, 1.0f, 0, now);
        break;
    case 2: {
        // A use broken off in state 1 returns from the frame it had reached: stopped at frame 12
        // of 30, the return covers 0 to 12. From any other state it covers the whole clip.
        const bool current = object.slots.count > 0 && state == 1;
        const auto end = current ? static_cast<std::uint16_t>(object.slots.position(0, now, 0).frame) : n;
        object.slots.start(object.useClip, 2, 0, end, 1.0f, 0, now);
        break;
    }
    case 3:
        object.slots.start(object.useClip, 0, 0, 0, 1.0f, 0, now);
        break;
    case 4:
        object.slots.start(object.useClip, 0, n, n, 1.0f, 0, now);
        break;
    default:
        break;
    }
}

// Plays and records the effects, then empties the list. update relies on this, as it calls here
// from onChange and again afterwards with the same list.
void SwitchSet::moveEffects(std::size_t index, SwitchState state, std::vector<SwitchEffect>& effects,
                            std::vector<SwitchEvent>& events) {
    for (const SwitchEffect& e : effects) {
        if (objects[index].params.animated) playUseAnimation(objects[index], e.kind, state);
        events.push_back({index, e});
    }
    effects.clear();
}

// Levers treat some messages in their own way. Messages 11, 12 and 48 return here, while the rest
// go on to switchBaseMessage. This method never runs references itself, so switches that message
// each other can't recurse.
std::uint32_t SwitchSet::handle(std::size_t index, std::uint8_t message, bool flag, float value,
                                ReferenceTriggers& references, ScriptRunner& runner, std::vector<SwitchEvent>& events) {
    (void)runner;
    if (index >= objects.size()) return 0;
    SwitchObject& s = objects[index];
    if (s.isLever) {
        switch (message) {
        case 12:
            // Breaks off a use in progress; in other states the message does nothing.
            if (s.record.state == 1) s.record.next = 5;
            return 0;
        case 6:
            s.atRest = false;
            break;
        case 11:
            // Unlike the base case, a lever ignores the value that comes with the message and
            // tests state, not next.
            if (s.record.state == 0) s.record.requested = true;
            return 0;
        case 48:
            return s.holdMe ? 1 : 0;
        case 254:
            // Sends a lever back from whatever state it is in, while the base case accepts only
            // states 2 to 4.
            s.record.next = 5;
            break;
        default:
            break;
        }
    }
    SwitchMessageResult r =
        switchBaseMessage(s.record, s.params, message, flag, value, triggerState(s, references));
    if (r.markTriggerActive && s.reference && *s.reference < references.entries.size())
        references.entries[*s.reference].state = 1;
    moveEffects(index, s.record.state, r.effects, events);
    return r.value;
}

// True means that the name was found, not that the message changed anything; the value returned by
// handle is dropped.
bool SwitchSet::message(const std::string& name, std::uint8_t message, ReferenceTriggers& references,
                        ScriptRunner& runner, std::vector<SwitchEvent>& events, bool flag, float value) {
    const auto index = find(name);
    if (!index) return false;
    handle(*index, message, flag, value, references, runner, events);
    return true;
}

// Activates or deactivates the linked trigger and carries out the effects it returns. Since update
// goes up through the indexes, a messaged switch with a higher index reacts in the same update,
// and one with a lower index waits for the next.
void SwitchSet::runReference(std::size_t index, bool on, ReferenceTriggers& references, ScriptRunner& runner,
                             std::vector<SwitchEvent>& events) {
    if (index >= objects.size() || !objects[index].reference) return;
    const std::size_t r = *objects[index].reference;
    if (r >= references.entries.size()) return;
    const ReferenceActivation activation = on ? references.activate(r) : references.deactivate(r);
    for (const ReferenceEffect& e : activation.effects) {
        switch (e.kind) {
        case 0:
            runner.fireObjectEvent(referenceEventName(e.event), e.object);
            break;
        case 1:
            // Another switch of the set acts on the message at once, inside this update.
            if (const auto target = find(e.object)) handle(*target, e.message, false, 1.0f, references, runner, events);
            else runner.sendObjectMessage(e.object, e.message);
            break;
        case 2:
            runner.enableObject(e.object);
            break;
        default:
            break;
        }
    }
}

std::vector<SwitchEvent> SwitchSet::update(const assets::PlacedObjectState& state, float dt,
                                           ReferenceTriggers& references, ScriptRunner& runner) {
    std::vector<SwitchEvent> events;
    step = dt;
    clock += updateTicks(dt);
    const auto now = static_cast<std::int64_t>(clock);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // A disabled switch is frozen: its state, reset timer and sound delay all stand still
        // until it is enabled again.
        if (state.isDisabled(objects[i].name)) continue;
        // Kept from before the change because playUseAnimation must know whether a use was broken
        // off. By the last moveEffects call the record already holds the new state.
        const SwitchState start = objects[i].record.state;
        std::vector<SwitchEffect> effects;
        if (objects[i].record.state == objects[i].record.next)
            switchStableUpdate(objects[i].record, objects[i].params, objects[i].slots.kind(now) == 6, effects);
        const auto onChange = [&](bool on) {
            // Sends out the effects collected so far before the reference runs, so this switch's
            // own events come before those of the switches it messages.
            moveEffects(i, start, effects, events);
            runReference(i, on, references, runner, events);
        };
        switchStateChange(objects[i].record, objects[i].params, dt, onChange, effects);
        moveEffects(i, start, effects, events);
        SwitchObject& s = objects[i];
        if (!s.isLever) continue;
        // Being used or locked on makes the lever unusable, and only the way back in state 5
        // restores it, unless its zone is blocked. States 2 and 4 leave the flag as it was.
        switch (s.record.state) {
        case 0:
            s.atRest = true;
            break;
        case 1:
        case 3:
            s.lever.usable = false;
            break;
        case 5:
            s.atRest = false;
            s.lever.usable = !s.lever.zoneBlocked;
            break;
        default:
            break;
        }
    }

    // Runs after the loop, so a request made here is taken up by the next update.
    if ((use.phase != 0 || use.pending != 0) && use.index < objects.size()) {
        const std::size_t l = static_cast<std::size_t>(use.index);
        SwitchObject& lever = objects[l];
        const LeverUseResult r = use.update(dt, held, lever.record.state == 1);
        if (r.requestSwitch) lever.record.requested = true;
        if (r.clipCommand == 1) {
            if (lever.params.animated) lever.slots.start(lever.useClip, 0, 0, lever.useClip.length, 1.0f, 0, now);
            events.push_back({l, effect(1)});
            if (lever.params.sfxUse != 0) events.push_back({l, effect(5, lever.params.sfxUse)});
        } else if (r.clipCommand == 2 && lever.params.animated) {
            // The return runs from the frame reached at rate 2, while playUseAnimation uses 1.
            // That is why the clip is started here and the event added directly, without
            // moveEffects.
            const auto end = lever.slots.count > 0 ? static_cast<std::uint16_t>(lever.slots.position(0, now, 0).frame)
                                                   : lever.useClip.length;
            lever.slots.start(lever.useClip, 2, 0, end, 2.0f, 0, now);
            events.push_back({l, effect(2)});
        }
        if (r.finished && lever.params.sfxUse != 0) events.push_back({l, effect(0, lever.params.sfxUse)});
    }
    return events;
}

// Follows the conditions of useLever except for distance, abilities and whether the object is
// disabled. Type 5 never shows a marker.
bool SwitchSet::markerShown(std::size_t index, const ReferenceTriggers& references) const {
    if (index >= objects.size()) return false;
    const SwitchObject& s = objects[index];
    if (!s.isLever || !s.lever.hasUseBound || s.leverType == 5 || !s.lever.usable) return false;
    if (triggerState(s, references) == 1 || s.record.state != 0) return false;
    // While the player still walks to the use point the lever does not count as in use.
    const bool running = use.phase != PlayerLeverUse::kIdle || use.pending != 0;
    // A walk that is still pending while the phase is idle counts as walking too, so the marker
    // doesn't vanish for a moment before the walk begins.
    const bool walking = use.phase == PlayerLeverUse::kWalking ||
                         (use.phase == PlayerLeverUse::kIdle && use.pending == PlayerLeverUse::kWalking);
    return !(running && !walking && use.index == index);
}

// Replaces the earlier offset and does not add to it, so pass the full distance from the loaded
// position.
void SwitchSet::setCarriedOffset(std::size_t index, const std::array<float, 3>& offset) {
    if (index < objects.size()) objects[index].carriedOffset = offset;
}

// Without a target only hasTarget is cleared and the old target values stay, so check the flag
// before reading them.
void SwitchSet::setLeverUse(std::size_t index, const LeverClipTiming& timing, const std::optional<UseLerpTarget>& target) {
    if (index >= objects.size() || !objects[index].isLever) return;
    objects[index].useSetup.timing = timing;
    objects[index].useSetup.hasTarget = target.has_value();
    if (target) objects[index].useSetup.target = *target;
}

// playUseAnimation takes the last frame from this clip's length, so set it before an animated
// switch plays.
void SwitchSet::setUseAnimation(std::size_t index, const AnimationClipInfo& clip) {
    if (index < objects.size()) objects[index].useClip = clip;
}

void SwitchSet::setZoneUsable(std::size_t index, bool usable) {
    if (index >= objects.size() || !objects[index].isLever) return;
    objects[index].lever.usable = usable;
    // Remembered separately because update makes a lever usable again in state 5 and would
    // otherwise undo the block.
    objects[index].lever.zoneBlocked = !usable;
}

}  // namespace vorel::runtime
