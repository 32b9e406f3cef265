#pragma once

#include "frontend/movie_host.hpp"
#include "frontend/screen.hpp"
#include "frontend/slot_summaries.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorel::frontend {

// The save-data question page shown on Screen::Prompt; 0 is none.
enum class Prompt : std::uint8_t { None = 0, P1, P2, P3, P4, P5, P6, P7 };

// Input bits of one front-end update.
inline constexpr std::uint32_t kButtonA = 0x1;
inline constexpr std::uint32_t kButtonB = 0x2;
inline constexpr std::uint32_t kButtonStart = 0x8;
inline constexpr std::uint32_t kButtonUp = 0x40;
inline constexpr std::uint32_t kButtonDown = 0x80;
inline constexpr std::uint32_t kButtonX = 0x400;
inline constexpr std::uint32_t kButtonY = 0x800;

// One update's input, filled by the caller.
struct FrontInput {
    std::uint32_t buttons = 0;  // newly pressed in this update
    std::int32_t row = 0;       // the list row touched or clicked
    bool pointed = false;       // `row` is valid in this update
};

// The front end's start settings.
struct FlowConfig {
    std::uint8_t askLanguage = 1;  // a first start: language screen, the studio movie cannot be skipped
    std::int32_t language = 1;
    std::array<std::uint8_t, 4> saveFlags{1, 0, 0, 0};  // s0..s3, steer the prompt pages
    std::uint32_t slotCount = 2;
    std::vector<SlotSummary> slots;  // one per save slot; empty without a save file
};

inline constexpr int kSoundMove = 18;
inline constexpr int kSoundConfirm = 20;
// The language id and the gametext key of the label of each row of the language list.
inline constexpr std::array<int, 9> kLanguageOfRow{1, 2, 3, 4, 5, 7, 6, 9, 8};
inline constexpr std::array<std::uint32_t, 9> kLanguageRowKeys{0x4f11523f, 0x04ee198b, 0x952b154f,
                                                               0x04723177, 0xf7468743, 0xf63a151e,
                                                               0x363c0017, 0x3f283c62, 0xeecdb206};

// The two-letter suffix of localised resources; "uk" for 1 and every id outside 2..9.
std::string localisationSuffix(int language);

// The front end's screen machine: timers, selected rows, the prompt page and queued sounds.
// It draws nothing; FrontEnd draws from its state. All members are public because the front
// end, the PC layer and the programs read them.
class Flow {
public:
    Flow(MovieHost* host, FlowConfig config);

    void update(float dt, const FrontInput& input);
    std::vector<int> takeSounds();
    void start(Screen s);
    void next(Screen s, bool skipFrames);
    void showPrompt(Prompt p);

    MovieHost* host = nullptr;
    bool askLanguage = true;
    std::array<std::uint8_t, 4> saveFlags{};
    std::uint32_t slotCount = 0;
    std::vector<SlotSummary> slots;
    Screen screen = Screen::Boot;
    Prompt prompt = Prompt::None;
    std::uint32_t frames = 0;  // updates processed on this screen, swallowed ones not counted
    float screenTime = 0;
    float promptTime = 0;
    float rowTime = 0;
    float confirmTime = 0;
    std::uint32_t updates = 0;  // every update before Done, swallowed ones included
    std::uint32_t skip = 0;     // updates still to swallow after a transition
    std::uint32_t languageRow = 0;
    std::uint32_t slotRow = 0;
    bool movieOpened = false;
    bool movieDone = false;
    bool confirmed = false;
    double movieSeconds = 0;
    std::int32_t language = 1;
    std::uint32_t chosenSlot = 0;
    bool newGame = true;
    std::vector<int> sounds;

private:
    void enter(Screen s);
    void updatePrompt(std::uint32_t buttons);
    // Advances the screen's movie; true when the screen should be left.
    bool movieOver(float dt);
};

}  // namespace vorel::frontend
