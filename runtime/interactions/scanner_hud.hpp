#pragma once

// What the scanner's screen models give the overlay drawings each update: the reticle, one
// pose per scannable marker, the information panel and the bottom-screen scanner panel. The
// models that compute them live beside these records once they are built.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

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

}  // namespace vorel::runtime
