#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorel::assets {

// One element of a UI layout tree. Positions are relative to the parent element; the
// fields the reader does not interpret (extraByte, extraWord) are kept for round trips.
struct UiElement {
    std::int32_t type = 1;  // 1 box, 2 image, 3 reference to another layout
    std::string name;
    std::string source;  // picture of an image, referenced layout of a reference; empty for a box
    std::uint8_t extraByte = 0;
    float opacity = 1.0f;
    float rotation = 0.0f;  // radians
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float originX = 0.0f;  // transform origin as a fraction of the width
    float originY = 0.0f;  // and of the height
    float width = 0.0f;
    float height = 0.0f;
    std::uint16_t flags = 0;
    std::uint16_t extraWord = 0;
    std::uint8_t font = 0;
    std::uint8_t align = 0;  // 0 to 3
    std::array<std::uint8_t, 4> colour{255, 255, 255, 255};  // red, green, blue, alpha
    std::vector<UiElement> children;
};

// One key of a track. The spline shapes the stretch from the previous key to this one.
struct UiKeyframe {
    float value = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 1.0f;
    float y2 = 1.0f;
    float time = 0.0f;  // seconds
    std::uint8_t extra = 0;
};

// Animates one property of the element with this name.
struct UiTrack {
    std::string name;
    std::uint8_t property = 0;
    std::int16_t repeat = 0;  // 0 plays the track once
    float duration = 0.0f;    // seconds of one pass
    std::uint32_t extra = 0;
    std::vector<UiKeyframe> keyframes;  // file order, not sorted by time
};

struct UiStoryboard {
    std::string name;
    std::vector<UiTrack> tracks;
};

struct UiLayout {
    UiElement root;
    std::vector<UiStoryboard> storyboards;
};

// Reads a whole .bxaml layout; throws std::runtime_error on any fault.
UiLayout parseLayout(const std::vector<std::uint8_t>& bytes);

}  // namespace vorel::assets
