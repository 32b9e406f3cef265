#pragma once

// The settings menu's entry on the front end's slot page: one extra bar under the slot list,
// reached with the keys from the last slot or clicked, that opens the settings menu window.
// While the window is open every event and frame goes to it.

#include "frontend/canvas.hpp"
#include "frontend/flow.hpp"
#include "frontend/front_end.hpp"
#include "frontend/layout_draw.hpp"
#include "frontend/resources.hpp"
#include "qol/front_panels.hpp"
#include "qol/menu_window.hpp"
#include "qol/stores_ports.hpp"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qol {

struct ButtonPlace {
    float x = 0;
    float y = 0;
    float scale = 1;
};

inline constexpr ButtonPlace frontButtonPlace{81, 179, 1};
inline constexpr const char* frontButtonLabel = "PC Settings";
inline constexpr const char* frontButtonHint = "Select or click";
inline constexpr float frontButtonHintScale = 0.75f;
inline constexpr const char* slotPageLayout = "sprites/blend/savegameflow/page_selectslot.bxaml";
// The same cap the front end puts on its own slot highlight.
inline constexpr float frontButtonHighlightCap = 0.267f;

struct StepResult {
    bool consumed = false;
    bool open = false;

    bool operator==(const StepResult&) const = default;
};

// The keyboard and controller focus of the extra bar.
struct SlotPageEntry {
    struct Keys {
        bool up = false;
        bool down = false;
        bool confirm = false;
        bool touch = false;  // the pointer is down on the bottom screen
    };

    bool focused = false;
    float time = 0;  // seconds since it took the focus

    StepResult step(const Keys& keys, unsigned rows, unsigned selected, bool onPage, float dt);
};

// The slot page shows and no slot was confirmed yet: only then does the bar exist.
bool opensMenu(const vorel::frontend::Flow& flow);
// How far the slot bars are moved by the page's slide-in at time t.
float frontButtonSlide(vorel::frontend::Resources& resources, float t);
// The slot page layout drawing the bar alone at its drawing origin.
vorel::frontend::LayoutScene frontButtonScene(vorel::frontend::Resources& resources, float highlight);
// The bar's clickable box at rest, in bottom-screen pixels.
Box frontButtonBox(vorel::frontend::Resources& resources);
// Where the bottom screen lies in the window.
PageRect frontBottomScreen(int windowWidth, int windowHeight);
std::optional<std::array<float, 2>> frontBottomPoint(int windowWidth, int windowHeight, float x, float y);

// The language names the menu's Game page shows, language 1 first.
inline constexpr std::array<std::uint32_t, 9> kLanguageNameKeys{0x4F11523F, 0x04EE198B, 0x952B154F,
                                                                0x04723177, 0xF7468743, 0x363C0017,
                                                                0xF63A151E, 0xEECDB206, 0x3F283C62};

class FrontMenu {
public:
    FrontMenu(vorel::frontend::Resources& resources, StoresPorts ports);
    ~FrontMenu();
    FrontMenu(const FrontMenu&) = delete;
    FrontMenu& operator=(const FrontMenu&) = delete;

    // Made on first use from the held ports, then kept.
    UiMenuWindow& window();
    void open();
    bool isOpen() const;
    ui::UiMenu* menu();
    bool consumeOpen(const SDL_Event& event, int windowWidth, int windowHeight);
    bool consume(const SDL_Event& event, int windowWidth, int windowHeight, const vorel::frontend::Flow& flow);
    bool present(SDL_Window* window);
    bool present(int drawableWidth, int drawableHeight);
    bool steer(vorel::frontend::FrontEnd& front, float dt, vorel::frontend::FrontInput& input);
    void drawButton(vorel::frontend::Canvas& bottom, const vorel::frontend::Flow& flow);

    const SlotPageEntry& entry() const { return entry_; }
    bool hasWindow() const { return window_ != nullptr; }

private:
    vorel::frontend::Resources& resources_;
    StoresPorts ports_;
    Box buttonBox_;
    bool boxKnown_ = false;
    SlotPageEntry entry_;
    std::unique_ptr<UiMenuWindow> window_;
};

}  // namespace qol
