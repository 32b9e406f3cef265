#pragma once

#include "assets/xaml.hpp"
#include "frontend/layout_draw.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorel::frontend {

inline constexpr const char* kRoundMenuLayout = "sprites/ui_roundaboutmenu/main.bxaml";

inline constexpr int kRoundMenuSoundClose = 17;
inline constexpr int kRoundMenuSoundMove = 18;

// Lengths in seconds of the ring's storyboards.
struct RoundMenuTimings {
    float transitionOn = 0;        // "TransitionOn"
    float transitionOnRound = 0;   // "TransitionOn_Round"
    float transitionOffRound = 0;  // "TransitionOff_Round"
    float transitionOff = 0;       // "TransitionOff"
    float leftMove = 0;            // "Left_Move"
    float rightMove = 0;           // "Right_Move"
    float loop = 0;                // "Loop"
};

struct RoundMenuItem {
    std::string text;     // shown while the item is current
    std::string picture;  // relative to the picture folder
    bool enabled = true;
    bool isNew = false;
};

struct TouchInput {
    bool down = false;
    float x = 0;
    float y = 0;
};

struct RoundMenuInput {
    bool left = false;
    bool right = false;
    bool select = false;
    bool back = false;
    TouchInput touch;
};

enum class RoundMenuState : std::uint8_t { Closed = 0, Open = 1, Opening = 2, Closing = 3 };

using MenuPoint = std::array<float, 2>;

// A picture named by a menu item as the archive holds it: lower-cased, with a final ".png"
// turned into ".bpng" when something precedes it.
std::string menuPicturePath(const std::string& picture);

RoundMenuTimings roundMenuTimings(const assets::UiLayout& layout);
// Centres of "Button_2", "Button_3" and "Button_4" (left, middle, right), the tap targets.
std::array<MenuPoint, 3> roundMenuButtonCentres(const assets::UiLayout& layout);

// The ring menu of the bottom screen. Its storyboards, and those other models play on the
// same layout, are kept in one playing list that `scene` hands to the drawer.
class RoundMenu {
public:
    struct Playing {
        std::string name;
        float time = 0;
        float length = 0;
        bool loop = false;
        bool running = false;
    };

    RoundMenu(const RoundMenuTimings& timings, const std::array<MenuPoint, 3>& buttonCentres);

    void create();
    void open(const std::string& folder, std::vector<RoundMenuItem> items, int selected);
    void close(bool whole);
    // 1 chosen (the item is `current`), -1 back, 0 nothing.
    int update(float dt, const RoundMenuInput& input);
    void start(const std::string& name, float length, bool loop, bool atEnd);
    void stop(const std::string& name);
    bool finished(const std::string& name) const;
    void endMove();
    void refreshTexts();
    void setItemText(int index, const std::string& text);
    int itemAt(int slot) const;
    static float distance(const MenuPoint& a, const MenuPoint& b);
    int touchDirection(const TouchInput& touch, bool& tapped, bool blocked);
    LayoutScene scene() const;
    std::vector<int> takeSounds();

    RoundMenuTimings timings;
    std::array<MenuPoint, 3> buttonCentres{};
    std::vector<Playing> playing;
    std::vector<RoundMenuItem> items;
    std::string pictureFolder;
    std::string title;
    std::string subtitle;
    std::string currentText;
    std::string previousText;
    RoundMenuState state = RoundMenuState::Closed;
    bool created = false;
    bool roundPending = false;
    int current = 0;
    int moving = 0;
    unsigned touchFrames = 0;
    unsigned lastSwipe = 0;
    MenuPoint lastPoint{};
    std::array<MenuPoint, 4> trail{};  // newest first
    std::vector<int> sounds;
};

}  // namespace vorel::frontend
