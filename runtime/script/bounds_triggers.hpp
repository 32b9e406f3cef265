#pragma once

// The rules of level triggers: which event a trigger waits for and, from one sample of
// where the player or the trigger's owner is, whether it fires now. The runner's bound
// tests, room gate and trigger queue are ScriptRunner members (bounds_triggers.cpp).

#include <cstdint>
#include <string_view>

namespace vorel::runtime {

// What a trigger remembers between checks.
struct TriggerRecord {
    std::uint8_t first = 1;   // 1 until the trigger's first sample
    std::uint8_t inside = 0;  // the last sampled inside state
};

// One trigger's enabled switch and memory, kept by the runner per level trigger.
struct TriggerState {
    std::uint8_t enabled = 1;
    TriggerRecord record;
};

// Where things stood at one check.
struct TriggerSample {
    bool playerInside = false;
    bool playerInVehicle = false;
    bool objectKnown = false;  // the owner's position was found
    bool objectInside = false;
};

enum class TriggerEvent : std::uint8_t {
    None = 0,               // not checked by the bound test (object events fire these)
    Entered = 1,            // player entered the bound
    Left = 2,               // player left it
    Inside = 3,             // every check while the player is inside
    Outside = 4,            // every check while the player is outside
    OnFootEntered = 5,      // entered while not in a vehicle
    VehicleEntered = 6,     // entered while in a vehicle
    PlayerTwoEntered = 7,   // never fires
    ObjectEntered = 8,      // the owner object entered the bound
    ObjectLeft = 9,         // the owner object left it
    ObjectInside = 10,      // every check while the owner is inside, except the first
};

// The kind of a lower-cased trigger event name; None for a name without a bound check.
TriggerEvent classifyTriggerEvent(std::string_view lowerEvent);

// Whether the trigger fires for this sample; updates its record unless the sample does not
// apply to the event (then the record stays as it was).
bool applyTriggerCheck(TriggerEvent kind, TriggerRecord& record, const TriggerSample& sample);

}  // namespace vorel::runtime
