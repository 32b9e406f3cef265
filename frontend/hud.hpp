#pragma once

#include "assets/xaml.hpp"
#include "frontend/canvas.hpp"
#include "frontend/hud_parts.hpp"
#include "frontend/resources.hpp"
#include "frontend/super_brick_display.hpp"
#include "runtime/props/super_bricks.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace vorel::frontend {

struct HudConfig {
    std::string portrait;          // "sprites/portraits/<portrait>.bpng"
    std::string heartsBackground;  // suffix of the hearts background picture
    std::uint32_t hearts = 0;      // heart count at construction
};

enum class HeartState : std::uint8_t { Still = 0, Beating = 1, Losing = 2, Gaining = 3 };

struct HeartAnimation {
    HeartState state = HeartState::Still;
    float time = 0.0f;  // seconds since the state was set
};

enum class StudBarState : std::uint8_t { Hidden = 0, Showing = 1, Shown = 2, Hiding = 3 };

struct StudBarLayout {
    float textX = 0, textY = 0;  // where the total is drawn
    float iconX = 0, iconY = 0;  // top-left corner of the stud icon
    float iconSize = 0;
};

// The top screen's in-level heads-up display: portrait, hearts, the stud counter panel, the
// super-brick counter and the camera-lock icon.
class Hud {
public:
    Hud(Resources& resources, const HudConfig& config);

    void setHearts(std::uint32_t count, bool vehicle);
    void startBar(float hold);
    void studsBanked(std::uint32_t type, std::uint64_t total);
    void update(float dt);
    void draw(Canvas& canvas, double time, HudPartSet parts);

    float pageOffsetY() const;
    float bounce() const;
    StudBarLayout barLayout() const;
    void drawStudBar(Canvas& canvas, double time);
    float boardLength(const std::string& layoutPath, const std::string& storyboard);

    Resources& resources;
    HudConfig config;
    float clock = 0.0f;
    float cameraLockAlpha = 0.0f;
    std::uint32_t updates = 1000;
    std::uint32_t hearts = 6;
    bool vehicleHeart = false;
    std::string portraitPath;
    std::array<HeartAnimation, 6> heartStates{};
    StudBarState barState = StudBarState::Hidden;
    float barSince = 0.0f;
    float barHold = 2.0f;
    float barOnLength = 0.0f;
    float barOffLength = 0.0f;
    std::uint32_t studType = 0;
    std::uint64_t studTotal = 0;
    std::uint32_t bankedAt = 0;
    std::array<float, 4> studBox{};
    std::array<float, 2> studSink{};
    runtime::SuperBrickDisplay superBricks;
    SuperBrickDisplayDraw superBrickDraw;

private:
    // The stud panel's storyboard and its time for the current bar state.
    const char* panelStoryboard(float& time) const;
    void restartBar();
};

// Over every storyboard of that name, the longest track, a non-zero repeat count multiplying
// its duration; 0 without a match or tracks.
float storyboardLength(const assets::UiLayout& layout, const std::string& name);

// The first track of the named storyboards that animates `property` of `target`, at `time`;
// 0 when there is none.
float evaluateTarget(const assets::UiLayout& layout, const std::string& storyboard, const std::string& target,
                     std::uint8_t property, float time);

// Depth first, first match wins: x and y add up the offsets of the element and its ancestors
// (scales ignored), width and height are its own.
bool findElement(const assets::UiElement& element, const std::string& name, float parentX, float parentY, float& x,
                 float& y, float& width, float& height);

}  // namespace vorel::frontend
