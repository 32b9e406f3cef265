#pragma once

// The touch-map buttons of the bottom screen: the touch phases, the static button table, the
// records of the buttons model that the map drawing reads, and the model's rules: taps, long
// presses, the characters panel and the fast-travel map with its list of destinations.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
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

// A destination of the fast-travel map: a level id, the pad object of that level and the icon
// its area button shows.
struct FastTravelLevel {
    std::uint64_t id;
    const char* padObject;
    const char* icon;
};

inline constexpr std::size_t kFastTravelLevelCount = 7;

// The 7 destination rows in the order the map fills its area slots.
const FastTravelLevel* fastTravelLevels();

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

struct MapButtonsInput {
    float dt = 0.0f;
    TouchPhase phase = TouchPhase::none;
    float x = 0.0f;  // touch position, bottom-screen pixels
    float y = 0.0f;
    bool paused = false;            // only the timers run
    bool charactersUsable = false;  // the characters and freeplay buttons may be used with the map closed
    bool freeplayUsable = false;
    bool freeplayUnlocked = false;  // reveals the freeplay button once
    bool exitUsable = false;
    bool actionsUsable = false;     // taps on scan, exit and audio act
    bool charactersMayOpen = false;
    bool hintAlternative = false;   // a hint tap reports kind 6 instead of 7
    bool mapReady = false;
    std::int32_t answer = 0;        // to the pending question: 1 no, 2 yes
    std::uint32_t characterKey = 0; // the characters panel closes when this changes
};

// Kinds: 0 sound (value: id), 1 scan, 2 exit, 3 audio (value: new state), 4 red bricks,
// 5 freeplay, 6 and 7 hint, 8 characters tapped, 9 characters panel opened, 10 closed,
// 11 freeplay revealed, 12 fast-travel map closed, 13 question about an area (value: slot),
// 14 travel confirmed (value: slot), 15 show the map of a level (value: level id).
struct MapButtonsEvent {
    std::int32_t kind = 0;
    std::int32_t value = 0;

    bool operator==(const MapButtonsEvent&) const = default;
};

// The buttons model's state. The setup's fields are its own live state, starting as given;
// the level session overwrites `boxes` before every update.
struct MapButtons : MapButtonsSetup {
    MapButtons() = default;
    explicit MapButtons(const MapButtonsSetup& setup);

    std::vector<MapButtonsEvent> update(const MapButtonsInput& input);
    // Opens the destination list; `levelMask` bit (id - 2) makes level id reachable.
    void openFastTravel(std::uint32_t levelMask);
    bool closeFastTravel(bool force, bool mapReady, std::vector<MapButtonsEvent>& events);
    void closeCharacters(std::vector<MapButtonsEvent>& events);
    bool hit(MapButton button, const MapButtonsInput& input) const;
    void toggle(MapButton button, bool on, std::vector<MapButtonsEvent>& events);
    void setDisabled(MapButton button, bool disabled);
    void play(const std::string& storyboard, float startFrame);
    void playEnd(const std::string& storyboard);
    bool ended(const std::string& storyboard) const;
    void slideIn(bool fromStart);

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

private:
    void actOnTouch(MapButton button, bool first, const MapButtonsInput& input, std::vector<MapButtonsEvent>& events);
};

}  // namespace vorel::runtime
