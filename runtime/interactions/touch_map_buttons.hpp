#pragma once

// The touch-map buttons of the bottom screen: the touch phases, the static button table and
// the records of the buttons model that the map drawing reads. The model's rules (taps, long
// presses, the fast-travel map) live beside these records once they are built.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vorel::runtime {

// 0 none, 1 pressed (first update of a touch), 2 held, 3 released (first update after it).
enum class TouchPhase : std::uint8_t { none = 0, pressed = 1, held = 2, released = 3 };

TouchPhase nextTouchPhase(TouchPhase previous, bool touching);

// Index into every per-button table, in the order of mapButtonInfo().
enum class MapButton : std::uint8_t {
    scan = 0,
    exit = 1,
    chars = 2,
    audio = 3,
    redBricks = 4,
    freeplay = 5,
    hint = 6,
    area0 = 7,
    area1 = 8,
    area2 = 9,
    area3 = 10,
    area4 = 11,
    area5 = 12,
    areaExit = 13,
};

inline constexpr std::size_t kMapButtonCount = 14;

// The interface sounds of a button toggled on and off; the scanner's bottom panel plays them too.
inline constexpr std::int32_t kMapButtonSoundToggleOn = 20;
inline constexpr std::int32_t kMapButtonSoundToggleOff = 17;

struct MapButtonInfo {
    const char* layout;  // element of the panel layout
    const char* icon;    // starting icon name
    float diameter;      // touch circle; 0 takes the box width
    std::uint32_t area;  // 1 for the fast-travel area buttons
};

// The 14 rows in MapButton order.
const MapButtonInfo* mapButtonInfo();

// x, y, width, height in bottom-screen pixels.
using MapButtonBox = std::array<float, 4>;

// One storyboard playing on the panel layout. The largest finite float marks one jumped to
// its end, whose time is never advanced.
struct MapStoryboard {
    std::string name;
    float time = 0.0f;
};

struct MapButtonState {
    bool disabled = false;
    bool on = false;
    std::string visual;  // "default", "disabled", "toggleOn", "toggleOff", "pressed" or empty
    float visualTime = 0.0f;
    std::string icon;
};

struct MapButtonsSetup {
    std::array<MapButtonBox, kMapButtonCount> boxes{};
    std::map<std::string, float> storyboardLengths;
    bool scanShown = false;
    bool redBricksShown = false;
    bool freeplayShown = false;
    bool hintShown = false;
    std::uint8_t homeLevel = 0;
};

// The buttons model's state. The level session overwrites `boxes` before every update.
struct MapButtons {
    std::array<MapButtonBox, kMapButtonCount> boxes{};
    std::map<std::string, float> storyboardLengths;
    bool scanShown = false;
    bool redBricksShown = false;
    bool freeplayShown = false;
    bool hintShown = false;
    std::uint8_t homeLevel = 0;
    std::array<MapButtonState, kMapButtonCount> buttons{};
    std::vector<MapStoryboard> storyboards;  // in start order
    std::array<bool, 6> areaLocked{};
    std::array<std::int32_t, 6> areaLevel{};
    std::uint8_t mode = 0;  // 0 closed, 1 open, 2 question pending, 3 switching level
    std::uint8_t mapLevel = 255;
    std::uint8_t pendingLevel = 255;
    float pressTime = 0.0f;
    std::int32_t pressedButton = -1;
    std::int32_t chosenSlot = -1;
    std::uint32_t charactersKey = 0;
    bool charactersOpen = false;
};

}  // namespace vorel::runtime
