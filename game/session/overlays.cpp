// The 2D boxes the level's script shows over the game: the dialog it waits on (answered in
// the update, drawn on the top screen), the dialog background, the heading box, the tip
// page and the dialogue box, the scene-change pages and the movie subtitles.
#include "game/session/level_session.hpp"

#include "frontend/pages.hpp"
#include "frontend/script_text_pages.hpp"
#include "qol/draw/movie_subtitles.hpp"

#include <iostream>

namespace game_level {
namespace {

// Answers the dialog a script has opened and draws the script's text over the two screens. The
// dialog step belongs to the update and is where the pad is read; the drawing methods take the
// runner's state as it stands and look their words up by key in these tables. Dialog step and
// dialog drawing test the same open and unanswered state, so the box goes away once the answer is
// in.
constexpr const char* kGameText = "localisation/gametext_uk.loc";
constexpr const char* kHintText = "localisation/hinttext_uk.loc";
constexpr const char* kSystemText = "localisation/systemtext_uk.loc";
// The scene-change page's line.
constexpr unsigned kSceneChangeText = 0xE3F70996u;

}  // namespace

// Returns true for each update that begins with an unanswered dialog, including the one in which
// the answer is given; the next call returns false.
bool LevelSession::dialogStep() {
    if (!runner.dialogOpen || runner.dialogAnswered) return false;
    if (!dialogLogged) {
        std::cout << "script dialog opened at update " << updates << '\n';
        dialogLogged = true;
    }
    // A wins when both are pressed in the same update.
    if (pad.slot(vorel::runtime::kPadA).pressEdge > 0) {
        runner.answerDialog(2);
    } else if (pad.slot(vorel::runtime::kPadB).pressEdge > 0) {
        runner.answerDialog(1);
    }
    // The runner's state is tested again because answerDialog may have changed it just above.
    // Clearing the flag lets the next dialog log its own opening.
    if (!runner.dialogOpen || runner.dialogAnswered) {
        std::cout << "script dialog answered at update " << updates << '\n';
        dialogLogged = false;
    }
    return true;
}

// The background goes down before the heading and the tip because all three share the bottom
// canvas and later drawing lies on top. The dialogue box goes to the top canvas.
void LevelSession::drawTextBoxes() {
    const vorel::runtime::ScriptTextState& text = runner.textState;
    const float backgroundAlpha = text.backgroundFade.drawnAlpha();
    if (backgroundAlpha != 0.0f) vorel::frontend::drawDialogueBackground(bottomCanvas, resources, backgroundAlpha);
    if (text.heading.active) {
        const std::string line = resources.textForKey(text.heading.intro ? kHintText : kGameText, text.heading.textKey);
        vorel::frontend::drawHeadingBox(bottomCanvas, resources, line, text.heading.alpha);
    }
    if (text.tip.active) {
        vorel::frontend::drawTipPage(bottomCanvas, resources, resources.textForKey(kHintText, text.tip.textKey),
                                     text.tip.alpha);
    }
    if (text.dialogue.active) {
        const vorel::runtime::TimedText& box = text.dialogue;
        // For a character introduction the line is the name found from the portrait, and the box's
        // own textKey is not used.
        const std::string line =
            box.characterIntro
                ? resources.textForKey(kGameText, vorel::frontend::characterNameKey(resources, box.portrait))
                : resources.textForKey(kHintText, box.textKey);
        vorel::frontend::drawDialogueBox(topCanvas, resources, box.portrait, line, box.alpha);
    }
}

void LevelSession::drawScriptDialog() {
    if (!runner.dialogOpen || runner.dialogAnswered) return;
    const std::string message = resources.textForKey(kGameText, runner.dialogText);
    // dialogKind has two uses: one reserved value selects the information box, and any other value
    // is itself the system text key passed to the warning dialog as its last text.
    if (runner.dialogKind == vorel::runtime::kInformationBoxKind) {
        vorel::frontend::drawInformationBox(topCanvas, resources, message,
                                            resources.textForKey(kSystemText, runner.dialogTitle));
    } else {
        vorel::frontend::drawWarningDialog(topCanvas, resources, message,
                                           resources.textForKey(kSystemText, runner.dialogTitle),
                                           resources.textForKey(kSystemText, runner.dialogKind));
    }
}

void LevelSession::drawSceneChangePages() {
    // The pages show only from the request for a scene change until the flow is ready.
    if (!sceneChangeFlow.pending || sceneChangeFlow.ready) return;
    vorel::frontend::drawLoadingTop(topCanvas, resources);
    vorel::frontend::drawSceneChangeBottom(bottomCanvas, resources, resources.textForKey(kSystemText, kSceneChangeText));
}

// Has to come after drawMovies in a frame, since the movie's draw clears the top canvas. With no
// movie playing the list of lines is empty.
void LevelSession::drawMovieSubtitles() { qol::drawMovieSubtitles(topCanvas, resources, movieSubtitleLines()); }

}  // namespace game_level
