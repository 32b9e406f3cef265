/*
 * Draws the text pages of the interface (heading, dialogue, information and tip boxes) and looks
 * up the names and keys that go with them. The drawing functions share one font and one nine-slice
 * box: text is measured and wrapped first, the box is sized from the result, and the text and
 * pictures go on top. The dialogue and information boxes get their geometry from `textBox`, while
 * the tip page does its own wrapping because its words can be button icons. The table lookups
 * return an empty string or 0 when the table or row is absent.
 */
#include "frontend/script_text_pages.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/table.hpp"
#include "frontend/bitmap_text.hpp"
#include "frontend/pages.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace vorel::frontend {
namespace {

constexpr const char* kFont = "frontendfont";
constexpr const char* kBox = "sprites/ui_dialog/ui_dialog_box.btga";
constexpr const char* kCharacters = "tables/tablescharacters.bxls";
constexpr const char* kLevels = "tables/tableslevels.bxls";
constexpr const char* kPortraitFrame = "sprites/ui_hud/blend/images/heartsbg_generic.bpng";
constexpr const char* kSelectButton = "sprites/blend/ui_frontend/images/screen_selectbutton.bpng";
constexpr const char* kInfoIcon = "sprites/ui_dialog/ui_dialog_infoicon.btga";
constexpr const char* kBadge = "sprites/ui_dialog/ui_dialog_badge.btga";

Colour dialogueColour(float alpha) { return {1.0f, 169.0f / 255, 22.0f / 255, alpha}; }
Colour tipColour(float alpha) { return {74.0f / 255, 173.0f / 255, 1.0f, alpha}; }

// Box geometry stays on even pixels, so the nine-slice's halves line up.
int evenRounded(float v) {
    const auto rounded = static_cast<int>(std::floor(v + 0.5f));
    // Odd values go up to the next even one: 12.4 becomes 12, while 12.5 rounds to 13 and then
    // becomes 14.
    return (rounded + 1) & ~1;
}

void drawFramedBox(Canvas& canvas, Resources& resources, float centreX, float centreY, float halfWidth,
                   float halfHeight, Colour colour) {
    const int hw = evenRounded(halfWidth);
    const int hh = evenRounded(halfHeight);
    const int cx = evenRounded(centreX);
    const int cy = evenRounded(centreY);
    // The border adds 16 pixels outside the given half sizes, so a half width of 120 makes a box
    // 272 wide. Squaring the alpha keeps the box fainter than its text during a fade: at 0.5 the
    // box has 0.25.
    canvas.drawNineSlice(resources.image(kBox), 16, cx - hw - 16, cy - hh - 16, 2 * hw + 32, 2 * hh + 32,
                         Colour{colour.r, colour.g, colour.b, colour.a * colour.a});
}

// A picture at its own size with its top-left corner at (x, y).
void drawWhole(Canvas& canvas, const assets::Image& image, float x, float y, const Colour& colour) {
    canvas.drawScaled(image, IntRect{0, 0, image.width, image.height}, x, y, static_cast<float>(image.width),
                      static_cast<float>(image.height), colour);
}

struct Wrapped {
    std::vector<std::string> lines;
    int widest = 0;
};

Wrapped wrapped(Resources& resources, const std::string& text) {
    const BitmapFont& font = resources.font(kFont);
    const std::vector<std::string>& extended = resources.extendedCharacters();
    Wrapped out;
    out.lines = wrapText(font, extended, text, 280, 0);
    // The widest line, not the wrap limit of 280, decides the box's width, so short texts get a
    // narrower box.
    for (const std::string& line : out.lines) out.widest = std::max(out.widest, textWidth(font, extended, line, 0));
    return out;
}

// A box of wrapped text resting on y 206, at least 240 by 40 pixels, `extraRows` rows taller
// than its text.
struct TextBox {
    Wrapped text;
    float halfWidth = 0;
    float pitch = 0;
    float halfHeight = 0;
    float centreY = 0;
};

TextBox textBox(Resources& resources, const std::string& text, std::size_t extraRows) {
    TextBox box;
    box.text = wrapped(resources, text);
    box.halfWidth = std::max(120.0f, static_cast<float>(box.text.widest) / 2.0f);
    box.pitch = static_cast<float>(resources.font(kFont).font.lineHeight) - 6.0f;
    box.halfHeight = std::max(20.0f, static_cast<float>(box.text.lines.size() + extraRows) * box.pitch / 2.0f);
    // The bottom edge stays at 206 and the box grows upwards. With a line height of 20 the pitch
    // is 14; three rows give a half height of 21 and a centre of 185.
    box.centreY = 206.0f - box.halfHeight;
    return box;
}

// A word of the tip text: its text, its icon path (empty for plain text) and its width.
struct Word {
    std::string text;
    std::string icon;
    int width = 0;
};

}  // namespace

float lineTop(float centre, float pitch, std::size_t count, std::size_t index) {
    // Centres the whole block of lines: two lines with pitch 14 around 100 start at 86 and 100.
    return centre - static_cast<float>(count) * pitch * 0.5f + static_cast<float>(index) * pitch;
}

void drawHeadingBox(Canvas& canvas, Resources& resources, const std::string& title, float opacity) {
    const float a = std::trunc(opacity * 255.0f);
    // The opacity is cut to whole steps of 255, and below one step nothing is drawn. The negated
    // test also catches NaN.
    if (!(a >= 1.0f)) return;
    const BitmapFont& font = resources.font(kFont);
    const std::vector<std::string>& extended = resources.extendedCharacters();
    const float half = std::min(static_cast<float>(textWidth(font, extended, title, 0)) / 2.0f, 145.0f);
    // The box's alpha stops at 240 of 255 and is then squared in `drawFramedBox`, so it ends near
    // 0.89 while the title reaches full opacity.
    drawFramedBox(canvas, resources, 160.0f, 30.0f, half, 12.0f, Colour{1, 1, 1, std::min(a, 240.0f) / 255.0f});
    const float h = static_cast<float>(font.font.lineHeight);
    drawText(canvas, font, extended, title, 160.0f, 30.0f - h / 2.0f, Align::Centre, Colour{1, 1, 1, a / 255.0f}, 0,
             false);
}

void drawDialogueBackground(Canvas& canvas, Resources& resources, float opacity) {
    drawDialogBackground(canvas, resources, opacity);
}

void drawDialogueBox(Canvas& canvas, Resources& resources, unsigned character, const std::string& text, float opacity) {
    const BitmapFont& font = resources.font(kFont);
    const std::vector<std::string>& extended = resources.extendedCharacters();
    const TextBox box = textBox(resources, text, 0);
    const std::size_t n = box.text.lines.size();
    drawFramedBox(canvas, resources, 210.0f, box.centreY, box.halfWidth + 24.0f, box.halfHeight,
                  Colour{1, 1, 1, opacity});
    for (std::size_t i = 0; i < n; ++i) {
        drawText(canvas, font, extended, box.text.lines[i], 210.0f, lineTop(box.centreY, box.pitch, n, i),
                 Align::Centre, dialogueColour(opacity), 0, false);
    }
    const std::string portrait = dialoguePortraitName(resources, character);
    // The text is already drawn by now, so a character without a portrait, or one whose picture is
    // absent, just goes without the face.
    if (portrait.empty()) return;
    const std::string path = "sprites/portraits/" + portrait + ".bpng";
    if (!resources.has(path)) return;
    // The portrait's centre follows the box's left edge: the narrowest box, with a half width of
    // 120, puts it at 49.
    const float x = 200.0f - box.halfWidth - 24.0f - 7.0f;
    const float y = box.centreY - 1.0f;
    // The order matters: the frame is drawn first and the face over it.
    for (const char* picture : {kPortraitFrame, path.c_str()}) {
        const assets::Image& image = resources.image(picture);
        // Halving in whole numbers avoids adding a half-pixel offset for pictures of odd size.
        drawWhole(canvas, image, x - static_cast<float>(image.width / 2), y - static_cast<float>(image.height / 2),
                  Colour{1, 1, 1, opacity});
    }
}

void drawInformationBox(Canvas& canvas, Resources& resources, const std::string& text, const std::string& prompt) {
    const BitmapFont& font = resources.font(kFont);
    const std::vector<std::string>& extended = resources.extendedCharacters();
    // One row more than the text: the prompt sits on the bottom edge.
    const TextBox box = textBox(resources, text, 1);
    const std::size_t n = box.text.lines.size();
    drawFramedBox(canvas, resources, 200.0f, box.centreY, box.halfWidth, box.halfHeight, Colour{});
    for (std::size_t i = 0; i < n; ++i) {
        // Text starts 3 pixels below the top instead of being centred, which leaves the spare row
        // free at the bottom. Two lines at a line height of 20 start at 167 and 181, and the
        // prompt at 204.
        const float top = box.centreY - box.halfHeight + 3.0f + static_cast<float>(i) * box.pitch;
        drawText(canvas, font, extended, box.text.lines[i], 200.0f, top, Align::Centre, dialogueColour(1.0f), 0, true);
    }
    // The prompt ends 24 pixels inside the right edge, which leaves room for the button icon
    // centred 6 pixels inside it. Adding 0.5 before cutting rounds to a whole pixel: the narrowest
    // box gives 296 and 314.
    drawText(canvas, font, extended, prompt, std::trunc(200.0f + box.halfWidth - 24.0f + 0.5f),
             box.centreY + box.halfHeight - 2.0f, Align::Right, dialogueColour(1.0f), 0, true);
    const assets::Image& icon = resources.image(kSelectButton);
    const float iconX = std::trunc(200.0f + box.halfWidth - 6.0f + 0.5f);
    const float iconY = std::floor(box.centreY + box.halfHeight - 2.0f + 0.5f);
    drawWhole(canvas, icon, iconX - static_cast<float>(icon.width / 2), iconY - static_cast<float>(icon.height / 2),
              Colour{});
}

void drawTipPage(Canvas& canvas, Resources& resources, const std::string& text, float opacity) {
    const BitmapFont& font = resources.font(kFont);
    const std::vector<std::string>& extended = resources.extendedCharacters();
    // Measures a space between two letters, so any spacing the font puts around it is included.
    const int gap = textWidth(font, extended, "a a", 0) - textWidth(font, extended, "aa", 0);

    std::vector<Word> words;
    std::size_t start = 0;
    while (true) {
        const std::size_t space = text.find(' ', start);
        Word word;
        // Two spaces in a row yield an empty word and with it a second gap. Empty text yields one
        // empty word, so there is at least one line later on.
        word.text = text.substr(start, space == std::string::npos ? std::string::npos : space - start);
        word.icon = buttonIconFile(word.text);
        // An icon word takes the width of its picture, so the picture has to be in the archive:
        // `image` throws otherwise.
        word.width = word.icon.empty() ? textWidth(font, extended, word.text, 0) : resources.image(word.icon).width;
        words.push_back(std::move(word));
        if (space == std::string::npos) break;
        start = space + 1;
    }

    // Greedy lines of at most 300 pixels; a word that overflows opens the next line.
    struct Line {
        std::size_t first = 0, end = 0;
        int width = 0;
    };
    std::vector<Line> lines;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (lines.empty()) {
            lines.push_back({i, i + 1, words[i].width});
            continue;
        }
        Line& line = lines.back();
        const int grown = line.width + gap + words[i].width;
        // The gap counts towards the limit: 280 plus a gap of 5 plus a word of 20 makes 305 and
        // wraps. A single word wider than 300 is not broken and keeps a line to itself.
        if (grown > 300) {
            lines.push_back({i, i + 1, words[i].width});
        } else {
            line.width = grown;
            line.end = i + 1;
        }
    }
    int widest = 0;
    for (const Line& line : lines) widest = std::max(widest, line.width);

    const float halfWidth = std::max(120.0f, static_cast<float>(widest) / 2.0f);
    const int h = font.font.lineHeight;
    const float pitch = static_cast<float>(h) - 6.0f;
    const float half = static_cast<float>(lines.size()) * pitch / 2.0f;
    // `m` sizes the box and places the corner pictures, while `half` places the text. One line at
    // a line height of 20 has a `half` of 7 and starts at 113, in a box whose half height is 16
    // plus 20.
    const float m = std::max(20.0f, half);
    const Colour white{1, 1, 1, opacity};
    drawFramedBox(canvas, resources, 160.0f, 120.0f, halfWidth, 16.0f + m, white);
    drawWhole(canvas, resources.image(kInfoIcon), halfWidth + 160.0f - 36.0f, 120.0f - m - 43.0f, white);
    drawWhole(canvas, resources.image(kBadge), halfWidth + 160.0f - 52.0f, 120.0f + m, white);

    for (std::size_t k = 0; k < lines.size(); ++k) {
        const float y = 120.0f - half + static_cast<float>(k) * pitch;
        float x = std::floor(160.0f - static_cast<float>(lines[k].width) / 2.0f + 0.5f);
        for (std::size_t i = lines[k].first; i < lines[k].end; ++i) {
            const Word& word = words[i];
            if (!word.icon.empty()) {
                const assets::Image& icon = resources.image(word.icon);
                // Centres the icon in the line height: 16 pixels in a line of 20 sit 2 lower, and
                // a taller icon moves up instead.
                drawWhole(canvas, icon, x, std::floor(y + 0.5f) + static_cast<float>((h - icon.height) / 2), white);
            } else {
                drawText(canvas, font, extended, word.text, x, y, Align::Left, tipColour(opacity), 0, false);
            }
            x += static_cast<float>(word.width + gap);
        }
    }
}

std::string dialoguePortraitName(Resources& resources, unsigned character) {
    // These two numbers have no portrait, whatever the table holds for them.
    if (character == 0 || character == 147) return "";
    if (!resources.has(kCharacters)) return "";
    // Kept by the resources, so each archive has its own copy and it goes with them.
    const assets::Table& table = resources.dataTable(kCharacters);
    if (table.sheets.empty()) return "";
    const assets::TableSheet& sheet = table.sheets.front();
    // The sign is tested before the cast, since a negative row count would otherwise pass as a
    // very large one.
    if (sheet.rows < 0 || character >= static_cast<unsigned>(sheet.rows)) return "";
    return assets::tableValue(sheet, character, 1).text;
}

unsigned characterNameKey(Resources& resources, unsigned character) {
    if (!resources.has(kCharacters)) return 0;
    // Unlike `dialoguePortraitName`, this parses the table again on each call and drops it on
    // return, so a caller that needs the key every frame should keep it.
    const assets::Table table = resources.parse(kCharacters, assets::parseTable);
    if (table.sheets.empty()) return 0;
    const assets::TableSheet& sheet = table.sheets.front();
    if (sheet.rows < 0 || character >= static_cast<unsigned>(sheet.rows)) return 0;
    return assets::tableValue(sheet, character, 3).raw;
}

unsigned levelHeadingKey(Resources& resources, const std::string& level) {
    if (!resources.has(kLevels)) return 0;
    const assets::Table table = resources.parse(kLevels, assets::parseTable);
    if (table.sheets.empty()) return 0;
    const assets::TableSheet& sheet = table.sheets.front();
    // Column 21 is read below, so the sheet needs at least 22 columns.
    if (sheet.columns.size() < 22 || sheet.rows < 1) return 0;
    for (std::int32_t row = 0; row < sheet.rows; ++row) {
        const auto r = static_cast<std::uint64_t>(row);
        // The table's name is lower-cased but `level` is not, so the caller must pass it in lower
        // case. The first matching row wins.
        if (assets::lowerAscii(assets::tableValue(sheet, r, 21).text) == level) return assets::tableValue(sheet, r, 11).raw;
    }
    return 0;
}

std::string buttonIconFile(const std::string& word) {
    static const std::map<std::string, std::string> kIcons{
        {"<east>", "dsbuttona_16"}, {"<south>", "dsbuttonb_16"}, {"<north>", "dsbuttonx_16"},
        {"<west>", "dsbuttony_16"}, {"<l>", "dsbuttonl"},        {"<r>", "dsbuttonr"},
        {"<stick>", "button_analog"},
    };
    // The whole word has to match apart from case: "<L>" finds its icon, but "<l>," with a comma
    // stays plain text.
    const auto found = kIcons.find(assets::lowerAscii(word));
    if (found == kIcons.end()) return "";
    return "sprites/buttons/" + found->second + ".btga";
}

}  // namespace vorel::frontend
