#pragma once

// The scanner's screen models and what they give the overlay drawings each update: the
// reticle, one pose per scannable marker, the information panel, the bottom-screen scanner
// panel and the render settings of the scan view. They hold presentation state only.

#include "assets/material.hpp"
#include "runtime/interactions/scanner.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

struct ScannerReticlePose {
    float zoom = 0.0f;                // 0 zoomed out, 1 zoomed in
    std::string lockAnimation;        // "Ret_LockingOn" or empty
    float lockTime = 0.0f;            // fraction 0..1 of lockAnimation
    std::string focusAnimation;       // "Ret_Focus" or empty
    float focusTime = 0.0f;           // fraction 0..1 of focusAnimation
    float scanMeter = 0.0f;           // fill of the scan meter
    bool scanning = false;            // the scan meter shows
    std::array<float, 2> position{200.0f, 120.0f};  // reticle centre, top-screen pixels
};

struct ScannerMarkerPose {
    bool visible = false;
    float x = 0.0f;
    float y = 0.0f;
    float alpha = 0.0f;
    float pulse = 0.0f;  // seconds into the blink cycle, 0 up to 0.459
    bool hasRings = false;
    std::array<float, 3> rings{};  // seconds into each pulse ring, 0 to 1.1
    std::array<bool, 3> ringShown{};
};

struct ScannerInfoPose {
    std::int32_t side = 0;  // 0 hidden, 1 upper panel, 2 lower panel
    bool closing = false;   // "InfoOff" rather than "InfoOn"
    float time = 0.0f;      // seconds into that storyboard
    float fade = 0.0f;      // opacity 0..1
    float offsetX = 0.0f;   // target minus the screen centre (200, 120); 0 without a target
    float offsetY = 0.0f;
    std::int32_t icon = 0;  // row of the points-of-interest table
};

// The bottom-screen scanner panel: six (storyboard, time) pairs; an absent name plays nothing.
struct ScannerBottomPose {
    std::optional<std::string> charsAnimation;
    float charsTime = 0.0f;
    std::string charsState = "default";
    float charsStateTime = 0.0f;
    std::optional<std::string> exitAnimation;
    float exitTime = 0.0f;
    std::string exitButtonAnimation = "default";
    float exitButtonTime = 0.0f;
    std::optional<std::string> audioAnimation;
    float audioTime = 0.0f;
    std::string audioState = "default";
    float audioStateTime = 0.0f;
    std::uint32_t mode = 0;  // 0 none (the map buttons show), 1 scanner out, 2 put away
};

// ---- Reticle: glides onto the object being locked, sticks to it while locked and scanning.
struct ScannerReticleInput {
    float fov = 43, fovMin = 20, fovMax = 43;
    std::int32_t lockState = 0;
    float lockProgress = 0;
    float scanProgress = 0;
    bool hasBest = false;
    std::array<float, 2> best{};  // screen position of the best record
    bool hasScan = false;
    std::array<float, 2> scan{};  // screen position of the scan record
};

class ScannerReticle {
public:
    void reset();
    ScannerReticlePose update(const ScannerReticleInput& input);

    std::array<float, 2> current{200.0f, 120.0f};
    std::array<float, 2> anchor{200.0f, 120.0f};
};

// ---- Markers over the visible scannable objects, the first 15 with pulse rings.
struct ScannerMarkerInput {
    bool visible = false;
    float x = 0;
    float y = 0;
};

class ScannerMarkers {
public:
    static constexpr std::size_t kMarkers = 50;
    static constexpr std::size_t kPulseSlots = 15;

    struct MarkerState {
        bool active = false;
        bool fadingIn = false;
        float alpha = 0;
        float pulseClock = 0;
    };
    struct PulseSlot {
        bool started = false;
        float rest = 0;
        std::array<float, 3> rings{};
        std::array<float, 3> delays{};
    };

    void reset();
    // One pose per input (at most 50); valid until the next call.
    const std::vector<ScannerMarkerPose>& update(float dt, const std::vector<ScannerMarkerInput>& inputs);
    void startPulses(PulseSlot& slot) const;

    std::array<MarkerState, kMarkers> markers{};
    std::array<PulseSlot, kPulseSlots> slots{};
    std::vector<ScannerMarkerPose> poses;
};

// ---- Information panel of the scanned object.
struct ScannerInfoTarget {
    float x = 0;
    float y = 0;
    float centreDistanceSq = 0;
    std::uint32_t icon = 0;
};

struct ScannerInfoInput {
    std::int32_t lockState = 0;
    std::optional<ScannerInfoTarget> scanTarget;  // the scanner's scan record
    std::optional<ScannerInfoTarget> bestTarget;  // the scanner's best record
    float reticleY = 120;
    float dt = 1.0f / 30.0f;
};

// Icon 5 shows as 0 unless kept.
std::int32_t scannerInfoIcon(std::int32_t icon, bool keep);

class ScannerInfo {
public:
    void reset();
    ScannerInfoPose update(const ScannerInfoInput& input);
    // The panel's side for a reticle height: sticky, and moving only while the scan is done.
    std::int32_t select(float y, std::int32_t lockState);

    std::int32_t state = 0;  // 0 hidden, 1 about to open, 2 opening, 3 shown, 4 about to close, 5 closing
    std::int32_t lastLock = 0;
    std::int32_t side = 0;
    bool hasInfo = false;
    ScannerInfoTarget info{};
    float fade = 0;
    float timer = 0;
    bool animating = false;
    bool closing = false;
    std::int32_t shownSide = 0;
    std::int32_t shownIcon = 0;
};

// ---- Bottom-screen scanner panel with its back button.
struct ScannerBottomTouch {
    bool down = false;  // the screen is touched
    float x = 0;        // bottom-screen pixels
    float y = 0;
    bool scannerOut = false;
    bool ready = false;
};

// A new touch (down, not held before) within 32 pixels of the back button at (32, 208).
bool scannerBackTapped(bool down, bool wasHeld, float x, float y);

class ScannerBottom {
public:
    // True when the back button was tapped while the scanner is out and ready to exit.
    bool touch(const ScannerBottomTouch& touch);
    void follow(ScannerPhase before, ScannerPhase now, float dt);
    std::vector<std::int32_t> takeSounds();
    void toggleScan(bool on);
    void toggleExit(bool on);
    ScannerBottomPose pose() const;

    std::uint32_t mode = 0;  // 0 none, 1 scanner out, 2 put away
    float time = 0;          // seconds in the mode
    std::string exitButtonAnimation = "default";
    float exitButtonTime = 0;
    bool scanOn = false;
    bool exitOn = false;
    bool exitJustToggled = false;
    bool touchHeld = false;
    std::vector<std::int32_t> sounds;
};

// ---- How the 3D view is drawn while scanning: tinted, without fog, with a glow.
struct ScannerRenderSettings {
    bool active = false;
    assets::MaterialOverride skyOverride{};
    assets::MaterialOverride worldOverride{};
    bool overrideSky = false;
    bool noFog = false;
    float glowStrength = 0;
    float glowSpread = 0;
};

ScannerRenderSettings scannerRender(bool active);

}  // namespace vorel::runtime
