#pragma once

// Scan mode: the player stands in a scanner zone, takes out the hand-held scanner and looks
// through it with a first-person camera, turning and zooming, while scannable objects are
// picked out on screen, locked onto and scanned. The scanner holds the zones and objects
// that its loader reads, its tuning and the whole run-time state; one update per game update
// returns the triggers, sounds and player poses for the level session to apply.

#include "assets/archive.hpp"
#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "runtime/script/sound_natives.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vorel::runtime {

struct ScannerZone {
    std::string name;  // lower-cased
    std::array<float, 3> position{};
    float rotation = 0;  // degrees about the vertical axis
    std::array<float, 3> boundOffset{};  // use box centre relative to position
    std::array<float, 3> boundHalfSize{};
    bool hasBound = false;  // without a "usebound" the zone cannot be entered
    std::int32_t scannerMode = 0;
    float cameraYOffset = 0;  // added to the eye height
    // Lower-cased names of the objects the steps fire; empty fires nothing.
    std::string preEnterTrigger;
    std::string enterTrigger;
    std::string exitTrigger;
    std::string completeExitTrigger;  // kept; no step fires it
    std::string lockedOnTrigger;
    std::string zoomedInTrigger;
};

struct ScannableObject {
    std::string name;  // lower-cased
    std::array<float, 3> position{};  // start position plus the model bounds' centre
    float radius = 1.0f;
    std::string scannedTrigger;
    bool longRange = true;  // seen up to 100 units instead of the scanner's range
    std::uint32_t infoIcon = 0;
    bool scanned = false;  // the scanned trigger has fired
};

enum class ScannerPhase : std::int32_t { Idle = 0, TakingOut = 1, Entering = 2, Active = 3, Exiting = 4 };

// The word of the session's phase log: "idle", "taking-out", "entering", "active",
// "exiting", and "?" for anything else.
const char* scannerPhaseWord(ScannerPhase phase);

// One scannable object seen from the scanner camera, rebuilt each targeting update.
struct ScannerRecord {
    std::uint64_t target = 0;  // index into targets
    bool visible = false;
    float distance = 0;
    float screenX = 0;  // top-screen pixels, centre (200, 120), y down
    float screenY = 0;
    float screenRadius = 0;
    float centreDistanceSq = 0;
};

struct ScannerInput {
    float dt = 1.0f / 30.0f;
    std::array<float, 3> playerPosition{};
    std::int16_t playerHeading = 0;
    float heightScale = 0.85f;  // the eye is 1.7 times this above the player
    bool canStart = true;
    bool scanPressed = false;  // A pressed this update
    // The flags of one zone only: the zone in use, or the first zone while none is.
    bool zoneUsable = true;
    bool zoneEnabled = true;
    bool exitPressed = false;  // B, or the bottom-screen back button
    float scanHeld = 0;        // A's value
    bool cancelPressed = false;  // Y
    float lookX = 0;
    float lookY = 0;
    bool lookUp = false;
    bool lookDown = false;
    bool lookLeft = false;
    bool lookRight = false;
    float zoomOut = 0;  // L
    float zoomIn = 0;   // R
    std::uint32_t takeOutFrames = 49;
    std::function<bool(const std::string&)> targetFilter;  // empty: every target counts
    std::function<bool(std::uint32_t)> soundPlaying;       // empty: the scanner's own record
};

struct ScannerEvent {
    enum Kind : std::uint32_t { Trigger = 0, Sound = 1, PlayerPose = 2, PlayerClip = 3 };
    std::uint32_t kind = Trigger;
    std::string name;     // Trigger: the lower-cased object to trigger
    SoundRequest sound{};  // Sound
    std::uint32_t clip = 0;  // PlayerClip: the character clip
};

struct ScannerView {
    std::array<float, 3> position{};
    float yaw = 0;    // radians
    float pitch = 0;  // radians
    float fov = 43;   // degrees, horizontal
};

class Scanner {
public:
    // The voice handle of every sound the scanner asks for.
    static constexpr std::int32_t kSoundHandle = 65520;

    // Refills zones and targets from the level; nothing else changes. An empty lookup throws
    // std::bad_function_call. A scannable object whose model is missing or does not parse keeps
    // its start position; the answer is one load line for each such object, naming it and why.
    std::vector<std::string> load(assets::VaskArchive& archive, const assets::Level& level,
                                  const assets::ClassLookup& classLookup);

    std::vector<ScannerEvent> update(const ScannerInput& input);
    ScannerView view() const;
    float zoomFraction() const;  // 1 zoomed out, 0 zoomed in
    std::uint32_t playerClip() const;

    bool playing(const ScannerInput& input, std::uint32_t id) const;
    void sound(SoundRequest::Kind kind, std::uint32_t id, std::vector<ScannerEvent>& events);
    void fire(const std::string& name, std::vector<ScannerEvent>& events) const;
    void startEnter(std::uint64_t zone, std::vector<ScannerEvent>& events);
    void startExit(std::vector<ScannerEvent>& events);
    void align(const ScannerInput& input, std::vector<ScannerEvent>& events);
    void updateCamera(const ScannerInput& input, std::vector<ScannerEvent>& events);
    void updateRecords();
    void updateTarget(const ScannerInput& input, std::vector<ScannerEvent>& events);

    std::vector<ScannerZone> zones;
    std::vector<ScannableObject> targets;
    std::vector<ScannerRecord> records;
    // Tuning: angles in degrees, rates per second, distances in world units or pixels.
    float yawLimit = 0;  // 0: no limit
    float minElevation = -25;
    float maxElevation = 40;
    float smoothing = 0.1f;
    float zoomTurnScale = 0.66f;
    float defaultFov = 43;
    float fovMin = 20;
    float fovMax = 43;
    float turnSpeed = 60;
    float zoomSpeed = 35;
    float scanRate = 0.75f;
    float scanDecay = 4;
    float lockMargin = 80;
    float coneWide = 50;
    float coneNarrow = 30;
    float rangeWide = 30;
    float rangeNarrow = 30;
    float lockRate = 1.5f;
    // State.
    ScannerPhase phase = ScannerPhase::Idle;
    std::uint32_t frame = 0;
    std::int32_t zoneIndex = -1;
    bool scannerOut = false;
    bool ready = true;
    bool cameraReady = false;
    std::int32_t scriptRequest = -1;  // the level script's one-update request: 1 or 0
    bool aligning = false;
    float alignProgress = 0;
    std::int16_t alignHeading = 0;
    std::array<float, 3> playerPosition{};
    std::int16_t playerHeading = 0;
    std::array<float, 3> cameraPosition{};
    float baseYaw = 0;  // radians
    float fov = 43;
    std::int32_t zoomSound = 0;
    float elevationOffset = 0;  // radians
    float yawOffset = 0;        // radians
    float pitch = 0;            // radians
    float yaw = 0;              // radians
    std::int32_t lockState = 0;
    float lockProgress = 0;
    std::int32_t lockCandidate = -1;
    float scanProgress = 0;
    std::int32_t bestRecord = -1;
    std::int32_t scanRecord = -1;
    std::int32_t scanCandidate = -1;
    std::set<std::uint32_t> playingSounds;

private:
    const ScannerZone* zone() const;
    bool zoneQualifies(const ScannerInput& input, const ScannerZone& zone) const;
    bool inRange(std::int32_t record) const;
};

}  // namespace vorel::runtime
