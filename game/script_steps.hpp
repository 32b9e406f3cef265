#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game_options {

// One step of scripted pad input (--script). A stick step holds the stick and buttons for
// `count` updates, a touch step touches the bottom screen for `count` updates; placement
// ("at") and vehicle-exit ("left-vehicle") steps take no updates and act where they stand.
// Fields a kind does not set stay zero, false, empty or none.
struct ScriptStep {
    std::int32_t stickX = 0;  // -156..156
    std::int32_t stickY = 0;  // -156..156, up positive
    std::uint32_t count = 0;  // 0..1000000
    std::uint32_t buttons = 0;
    bool at = false;
    bool touch = false;
    std::int32_t touchX = 0;  // 0..319
    std::int32_t touchY = 0;  // 0..239
    std::array<float, 3> position{};
    std::optional<float> facing;  // degrees
    std::string character;
    std::string vehicle;

    bool operator==(const ScriptStep&) const = default;
};

// The steps of a --script text in its order, or the first fault as "<what>: '<text>'".
std::vector<ScriptStep> parseScript(const std::string& text);

}  // namespace game_options
