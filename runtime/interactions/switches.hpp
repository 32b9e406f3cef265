#pragma once

// Switches and levers placed in a level: a small state machine that turns on and off by
// script messages, by reference triggers and, for levers, by the player's pull; it switches
// the reference trigger the switch owns.

#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "assets/object_collision.hpp"
#include "runtime/interactions/lever_use.hpp"
#include "runtime/props/stud_drops.hpp"
#include "runtime/script/animation_slots.hpp"
#include "runtime/world/reference_triggers.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

class ScriptRunner;

// An integer parameter of an object over its class level: types 5 and 7 as signed integers, a
// float truncated toward zero (NaN 0, saturating at the 32-bit limits), the default when the
// parameter is absent or of another type. The AI spawners and start states read theirs so too.
int switchIntParam(const assets::LevelObject& object, const assets::Level& classLevel, const char* name, int fallback);

struct SwitchParams {
    float resetTime = 0;  // seconds; -1 stays on
    bool startOn = false;
    bool loopedUseAnim = false;
    bool triggerBeforeAnim = false;
    bool alwaysReset = false;
    bool disableAfterUse = false;
    std::int16_t sfxOn = 0;
    std::int16_t sfxOff = 0;
    std::int16_t sfxUse = 0;
    float useSoundDelay = 0;
    float numberOfTurns = 1;
    bool dontCutUseSound = false;
    bool animated = false;  // set by the loader
};

// 0 off, 1 turning on, 2 on until the reset timer runs out, 3 on for good, 4 on with the
// timer re-armed, 5 turning off.
using SwitchState = std::uint16_t;

struct SwitchRecord {
    SwitchState state = 0;
    SwitchState next = 0;
    bool requested = false;
    float resetTimer = 0;
    float useSoundTimer = 0;
};

// 0 stop the use sound, 1 use animation forward, 2 back, 3 at rest, 4 at the on pose, 5 use
// sound, 6 switched on, 7 switched off, 8 on sound, 9 off sound, 10 studs, 11 disable after use.
using SwitchEffectKind = std::uint32_t;

struct SwitchEffect {
    SwitchEffectKind kind = 0;
    std::int16_t sound = 0;
    std::int16_t spare = 0;

    bool operator==(const SwitchEffect&) const = default;
};

struct SwitchEvent {
    std::size_t index = 0;
    SwitchEffect effect;

    bool operator==(const SwitchEvent&) const = default;
};

struct LeverPart {
    bool usable = true;
    bool zoneBlocked = false;
    bool hasUseBound = false;
    std::array<float, 3> useBoundCentre{};
    std::array<float, 3> useBoundHalf{};
    std::uint32_t ability = 0;
    bool strong = false;
};

struct SwitchObject {
    std::string name;  // lower-cased
    std::int32_t kind = 0;  // 38 switch, 58 lever
    std::size_t levelIndex = 0;
    std::array<float, 3> position{};
    std::array<float, 16> placement{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<float, 3> carriedOffset{};
    SwitchParams params;
    SwitchRecord record;
    std::optional<std::size_t> reference;
    LeverPart lever;
    std::uint32_t leverType = 0;
    bool holdMe = false;
    bool atRest = false;
    LeverUseSetup useSetup;
    bool isLever = false;
    std::int32_t studValue = 0;
    StudSpawnSource studSource;
    AnimationClipInfo useClip;
    AnimationSlots slots;
};

struct SwitchUseInput {
    std::array<float, 3> position{};
    std::int16_t heading = 0;
    bool pressed = false;
    bool held = false;
    bool allowed = false;
    std::function<bool(int)> hasAbility;
};

struct SwitchUse {
    std::size_t index = 0;
    std::uint8_t code = 0;  // 1 used, 255 abilities missing
};

struct SwitchMessageResult {
    std::uint32_t value = 0;
    bool markTriggerActive = false;
    std::vector<SwitchEffect> effects;
};

SwitchParams readSwitchParams(const assets::LevelObject& object, const assets::Level& classLevel);
// Whether the switch starts on (it then is on, with its reset timer armed).
bool switchPostLink(SwitchRecord& record, const SwitchParams& params);
void switchStableUpdate(SwitchRecord& record, const SwitchParams& params, bool animationStopped,
                        std::vector<SwitchEffect>& effects);
void switchStateChange(SwitchRecord& record, const SwitchParams& params, float dt,
                       const std::function<void(bool)>& onChange, std::vector<SwitchEffect>& effects);
SwitchMessageResult switchBaseMessage(SwitchRecord& record, const SwitchParams& params, std::uint8_t message, bool flag,
                                      float value, std::uint8_t triggerState);
// 1, then the lever's ability, then 7 for a strong lever.
std::vector<int> leverAbilities(const LeverPart& lever);

class SwitchSet {
public:
    std::vector<SwitchObject> objects;
    PlayerLeverUse use;
    bool held = false;
    std::uint64_t clock = 0;  // ticks of 1/3000 s
    float step = 0;

    using ObjectFilter = std::function<bool(const assets::LevelObject&, const assets::Level&)>;
    void load(const assets::Level& level, const assets::ClassLookup& classLookup, const ObjectFilter& filter);
    std::vector<SwitchEvent> link(ReferenceTriggers& references);
    std::optional<std::size_t> find(const std::string& name) const;
    static bool inZone(const SwitchObject& object, const float* point);
    std::optional<SwitchUse> useLever(const assets::PlacedObjectState& state, const SwitchUseInput& input,
                                      const ReferenceTriggers& references);
    std::vector<SwitchEvent> update(const assets::PlacedObjectState& state, float dt, ReferenceTriggers& references,
                                    ScriptRunner& runner);
    bool message(const std::string& name, std::uint8_t message, ReferenceTriggers& references, ScriptRunner& runner,
                 std::vector<SwitchEvent>& events, bool flag, float value);
    std::uint32_t handle(std::size_t index, std::uint8_t message, bool flag, float value, ReferenceTriggers& references,
                         ScriptRunner& runner, std::vector<SwitchEvent>& events);
    void runReference(std::size_t index, bool on, ReferenceTriggers& references, ScriptRunner& runner,
                      std::vector<SwitchEvent>& events);
    bool markerShown(std::size_t index, const ReferenceTriggers& references) const;
    void playUseAnimation(SwitchObject& object, SwitchEffectKind kind, SwitchState state);

    void setCarriedOffset(std::size_t index, const std::array<float, 3>& offset);
    void setLeverUse(std::size_t index, const LeverClipTiming& timing, const std::optional<UseLerpTarget>& target);
    void setUseAnimation(std::size_t index, const AnimationClipInfo& clip);
    void setZoneUsable(std::size_t index, bool usable);

private:
    std::uint8_t triggerState(const SwitchObject& object, const ReferenceTriggers& references) const;
    void moveEffects(std::size_t index, SwitchState state, std::vector<SwitchEffect>& effects,
                     std::vector<SwitchEvent>& events);
};

}  // namespace vorel::runtime
