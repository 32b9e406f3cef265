#pragma once

#include "frontend/award_counts.hpp"
#include "frontend/canvas.hpp"
#include "frontend/pause_menu.hpp"
#include "frontend/resources.hpp"
#include "frontend/round_menu.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorel::frontend {

inline constexpr int kAwardSoundBack = 17;

// The pause menu's setup, then the viewer's own title and items (all levels, then the seven
// levels of the levels table).
struct AwardViewerSetup : PauseMenuSetup {
    std::string title;
    std::array<RoundMenuItem, 8> items;
};

struct AwardViewerInput {
    bool left = false;
    bool right = false;
    bool select = false;
    bool back = false;
    TouchInput touch;
};

// Throws "award viewer: tables/tableslevels.bxls missing" or "award viewer: TablesLevels sheet
// 0 is too short" when the levels table cannot name the seven levels.
AwardViewerSetup awardViewerSetup(Resources& resources, const std::string& gameTable, const std::string& systemTable);

// The two-screen award page a level script opens: a round menu of all levels and each level
// below, and the three counts of the item under the cursor above.
class AwardViewer {
public:
    explicit AwardViewer(const AwardViewerSetup& setup);

    void open(const std::array<runtime::LevelAwardData, 7>& levels);
    void update(float dt, const AwardViewerInput& input);
    void requestClose();
    void recount();
    std::vector<int> takeSounds();
    // Bronze, silver and gold as "got/total".
    std::array<std::string, 3> countTexts() const;
    void drawTop(Canvas& canvas, Resources& resources) const;
    void drawBottom(Canvas& canvas, Resources& resources) const;
    void enterPage();

    AwardViewerSetup setup;
    RoundMenu roundMenu;
    std::array<runtime::LevelAwardData, 7> levels{};
    runtime::AwardCounts counts;
    bool running = false;
    bool finished = false;
    bool closing = false;
    bool pageWanted = false;
    bool pageShown = false;
    bool pageEntered = false;
    std::uint32_t lastItem = 0;
    bool backShown = false;
    float backTime = 0;
    std::vector<int> sounds;

private:
    void takeRoundSounds();
};

}  // namespace vorel::frontend
