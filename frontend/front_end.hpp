#pragma once

#include "assets/subtitles.hpp"
#include "frontend/canvas.hpp"
#include "frontend/flow.hpp"
#include "frontend/movie_host.hpp"
#include "frontend/page_targets.hpp"
#include "frontend/pages.hpp"
#include "frontend/resources.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vorel::frontend {

// The front end as the programs see it: the screen machine, the intro subtitles and the
// drawing of every screen into the two canvases. It keeps no drawing state: each draw and each
// targets call builds its pages from the flow and the text files anew, so they always agree.
class FrontEnd {
public:
    // The resources and the host (may be null: no movies) must outlive the front end.
    FrontEnd(Resources& resources, PictureHost* host, FlowConfig config);

    // Updates the flow; on entering the intro it loads the intro's subtitles. A subtitle file
    // that cannot be read leaves the intro without subtitles and a line for takeReports.
    void update(float dt, const FrontInput& input);
    // The report lines since the last call (for the program's standard output).
    std::vector<std::string> takeReports();
    // Both canvases black, then the current screen; black while the flow swallows updates.
    void draw(Canvas& top, Canvas& bottom);
    // The touch and click boxes of the current page; none while updates are swallowed.
    PageTargets targets() const;
    // The lines of the intro cue at the movie's time; none on other screens.
    std::vector<std::string> subtitleLines() const;
    std::vector<std::uint8_t> takeMovieAudio();
    std::string suffix() const;
    // "localisation/<name>_<suffix>.loc" for the current language.
    std::string textFile(const char* name) const;

    Resources& resources;
    PictureHost* host = nullptr;
    Flow flow;
    bool extraEntryFocused = false;  // the PC layer's extra slot-page entry has the focus
    Screen lastScreen = Screen::Boot;
    std::vector<assets::SubtitleCue> cues;
    std::vector<std::string> reports;

private:
    std::string text(const char* file, std::uint32_t key) const;
    AlertPage promptPage() const;
    AlertPage autosavePage() const;
    void loadIntroSubtitles();
    void drawMovie(Canvas& top);
    void drawBoot(Canvas& bottom);
    void drawLanguageList(Canvas& bottom);
    void drawSlot(Canvas& bottom);
};

}  // namespace vorel::frontend
