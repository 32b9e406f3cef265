#pragma once

#include "frontend/canvas.hpp"
#include "frontend/resources.hpp"

#include <cstddef>
#include <string>

namespace vorel::frontend {

// The text pages a level's script shows over the game: the heading box, the dialogue box
// with the speaker's portrait, the information box with its prompt, and the tip page whose
// words may name controller buttons drawn as icons.

// The top of line `index` of `count` lines of height `pitch` centred on `centre`.
float lineTop(float centre, float pitch, std::size_t count, std::size_t index);

// Bottom screen, centred on x 160. Nothing is drawn below an opacity of 1/255.
void drawHeadingBox(Canvas& canvas, Resources& resources, const std::string& title, float opacity);
// Bottom screen: the dialog background.
void drawDialogueBackground(Canvas& canvas, Resources& resources, float opacity);
// Top screen, around x 210, resting on y 206.
void drawDialogueBox(Canvas& canvas, Resources& resources, unsigned character, const std::string& text, float opacity);
// Top screen, around x 200, resting on y 206.
void drawInformationBox(Canvas& canvas, Resources& resources, const std::string& text, const std::string& prompt);
// Bottom screen, centred on (160, 120).
void drawTipPage(Canvas& canvas, Resources& resources, const std::string& text, float opacity);

// The portrait file name of a character from the characters table, "" when there is none.
// The table is read once per Resources and kept with it.
std::string dialoguePortraitName(Resources& resources, unsigned character);
// The text key of a character's name, 0 when there is none.
unsigned characterNameKey(Resources& resources, unsigned character);
// The text key of a level's heading (the level named in lower case), 0 when there is none.
unsigned levelHeadingKey(Resources& resources, const std::string& level);
// The archive path of a button word's icon ("<east>", "<stick>", ... in any case), or "".
std::string buttonIconFile(const std::string& word);

}  // namespace vorel::frontend
