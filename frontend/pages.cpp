/*
 * Draws the front-end pages, either straight from sprites and the page font or by filling a
 * LayoutScene with texts, hidden elements and storyboard times for drawLayout. No state is kept
 * between frames: callers pass in the times, selection and labels on every call. Pictures are
 * painted back to front, so the order of the draw calls decides what covers what. Measuring and
 * drawing share one font and the same wrapping helpers, which keeps boxes and their texts in step.
 */
#include "frontend/pages.hpp"

#include "assets/subtitles.hpp"
#include "frontend/bitmap_text.hpp"
#include "frontend/storyboard.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vorel::frontend {

namespace {

constexpr Colour kWhite{1, 1, 1, 1};
// The warning dialog's orange text (255, 169, 22).
constexpr Colour kWarning{1.0f, 169.0f / 255.0f, 22.0f / 255.0f, 1.0f};

constexpr const char* kFont = "frontendfont";
constexpr const char* kSaveIcon = "sprites/ui_saveindicator/ui_saveindicator.btga";
constexpr const char* kSaveIconLayout = "sprites/blend/savegameflow/page_saveicon.bxaml";
constexpr const char* kDialogLeft = "sprites/ui_dialog/ui_dialog_a.btga";
constexpr const char* kDialogRight = "sprites/ui_dialog/ui_dialog_b.btga";
constexpr const char* kLoadingPicture = "sprites/ui_loadingscreens/ui_ls_generic1.btga";
constexpr const char* kBadge = "sprites/ui_dialog/ui_dialog_badge.btga";
constexpr const char* kIconA = "sprites/buttons/dsbuttona.btga";
constexpr const char* kIconB = "sprites/buttons/dsbuttonb.btga";
constexpr const char* kCardBackground = "sprites/blend/awardviewertop/images/bighexbg.bpng";
constexpr const char* kTextBox = "sprites/ui_dialog/ui_dialog_box.btga";
constexpr const char* kSlotBackground = "sprites/blend/savegameflow/images/ui_wexo_bg.bpng";
constexpr const char* kExtraButtonPicture = "sprites/blend/ui_frontend/images/screen_extrabutton.bpng";

// Source rectangle that covers the full image, for draws that do not crop.
IntRect whole(const assets::Image& image) {
    return {0, 0, static_cast<int>(image.width), static_cast<int>(image.height)};
}

// Draws one line of the page font, centred vertically on y.
void line(Canvas& canvas, Resources& resources, const std::string& text, float x, float y, Align align,
          const Colour& colour) {
    drawText(canvas, resources.font(kFont), resources.extendedCharacters(), text, x, y, align, colour, 0, true);
}

int width(Resources& resources, const std::string& text) {
    // Takes the same font, extended characters and 0 as line() does, so boxes and line breaks are
    // measured on the text as it will be drawn.
    return textWidth(resources.font(kFont), resources.extendedCharacters(), text, 0);
}

TextSlot slot(const std::string& text, Align align) {
    TextSlot s;
    s.text = text;
    s.align = align;
    return s;
}

// Rounds a count up to an even number.
int even(int n) { return (n + 1) & ~1; }

std::vector<std::string> wrappedSubtitle(Resources& resources, const std::vector<std::string>& lines) {
    const BitmapFont& font = resources.font(kFont);
    const std::vector<std::string>& extended = resources.extendedCharacters();
    // Both the box size and the drawn lines come from this wrap at 280 pixels; a different width
    // in one of them would give a panel with the wrong number of lines.
    return assets::wrapSubtitleLines(lines, 280, [&](const std::string& text) {
        return static_cast<std::int32_t>(textWidth(font, extended, text, 0));
    });
}

// One shortcut button: hidden, or its caption and the storyboard of its nested layout.
void shortcutButton(LayoutScene& scene, const ShortcutView& view, const std::string& element, Align align) {
    // A hidden button returns before any text or storyboard is set for it.
    if (!view.visible) {
        scene.hidden.insert(element);
        return;
    }
    scene.texts[element + "/Text_Title"] = slot(view.label, align);
    // The nested layout runs on its own clock, keyed by the element's name, independent of the
    // scene's storyboard and time.
    scene.childStoryboards[element] = view.storyboard;
    scene.childTimes[element] = view.time;
}

}  // namespace

// ---- shared pages ----

void drawSaveSpinnerAt(Canvas& canvas, Resources& resources, float time, float opacity, float x, float y, float size) {
    const assets::Image& icon = resources.image(kSaveIcon);
    const assets::UiLayout& layout = resources.layout(kSaveIconLayout);
    // These values stand when the layout has no "Activity" storyboard with tracks: the icon is
    // then drawn unturned and at the caller's opacity.
    float angle = 0;
    float pulse = 1;
    for (const assets::UiStoryboard& storyboard : layout.storyboards) {
        if (storyboard.name != "Activity" || storyboard.tracks.empty()) continue;
        // A period that is no positive length would make every time NaN: such a storyboard
        // shows its first pose.
        const float period = storyboard.tracks.front().duration;
        // The first track's duration is the loop length for all tracks of the storyboard. With a
        // period of 2, a time of 5 wraps to 1.
        const float t = period > 0 && std::isfinite(period) ? std::fmod(time, period) : 0.0f;
        for (const assets::UiTrack& track : storyboard.tracks) {
            // Property 5 drives the rotation and property 6 scales the opacity; other tracks are
            // ignored.
            if (track.property == 5) angle = evaluateTrack(track, t);
            if (track.property == 6) pulse = evaluateTrack(track, t);
        }
    }
    // The position given is the top left corner, while the rotation needs the centre: x 128 with
    // size 64 turns about 160.
    canvas.drawRotated(icon, whole(icon), x + size / 2, y + size / 2, size, size, angle, {1, 1, 1, opacity * pulse});
}

void drawSaveSpinner(Canvas& canvas, Resources& resources, float time, float opacity) {
    // A 64 pixel icon at x 128 spans 128 to 192, which centres it on a screen 320 pixels wide.
    drawSaveSpinnerAt(canvas, resources, time, opacity, 128, 180, 64);
}

void drawTitleTop(Canvas& canvas, Resources& resources, const std::string& suffix, float brightness) {
    // Layers 01 to 05 are stacked in that order at one position, so a higher number covers a lower
    // one.
    for (char digit = '1'; digit <= '5'; ++digit) {
        const assets::Image& layer = resources.image(std::string("sprites/ui_frontend/topscreen/ui_3dstopscreenlogobg_0") +
                                                     digit + "_" + suffix + ".btga");
        // Brightness goes into the colour and not the alpha, so 0 darkens the layers to black
        // instead of making them transparent.
        canvas.draw(layer, whole(layer), -56, -8, {brightness, brightness, brightness, 1});
    }
}

void drawDialogBackground(Canvas& canvas, Resources& resources, float opacity) {
    const assets::Image& left = resources.image(kDialogLeft);
    const assets::Image& right = resources.image(kDialogRight);
    // The right picture fills whatever the left one leaves of 320 pixels: a left width of 256
    // leaves 64. The left picture must not be wider than 320, or the remainder turns negative.
    const int leftWidth = static_cast<int>(left.width);
    const Colour colour{1, 1, 1, opacity};
    canvas.draw(left, {0, 0, leftWidth, 240}, 0, 0, colour);
    canvas.draw(right, {0, 0, 320 - leftWidth, 240}, leftWidth, 0, colour);
}

void drawLoadingTop(Canvas& canvas, Resources& resources) {
    canvas.draw(resources.image(kLoadingPicture), {0, 0, 400, 240}, 0, 0, kWhite);
}

void drawSceneChangeBottom(Canvas& canvas, Resources& resources, const std::string& text) {
    // Colours of the band's top border, one entry for each pixel row from 33 to 37.
    static constexpr std::uint8_t kEdges[5][3] = {
        {1, 85, 162}, {104, 191, 255}, {207, 235, 255}, {57, 170, 255}, {0, 57, 115}};
    canvas.clear(0, 0, 0);
    // The band is written straight into the pixels: it is the same on every frame.
    for (int y = 33; y <= 234 && y < canvas.height; ++y) {
        // Rows 33 to 37 index the border table as 0 to 4; rows 38 to 234 get the plain fill below.
        // The loop bounds also stop at the canvas size, because these writes go past the canvas's
        // own drawing calls.
        const std::uint8_t* colour = y <= 37 ? kEdges[y - 33] : nullptr;
        const std::uint8_t fill[3] = {0, 3, 7};
        if (colour == nullptr) colour = fill;
        for (int x = 0; x < std::min(320, canvas.width); ++x) {
            // Four bytes per pixel, row by row: on a canvas 320 wide, x 0 of row 33 starts at byte
            // 42240.
            std::uint8_t* p = &canvas.pixels[(static_cast<std::size_t>(y) * canvas.width + x) * 4];
            p[0] = colour[0];
            p[1] = colour[1];
            p[2] = colour[2];
            p[3] = 255;
        }
    }
    const assets::Image& badge = resources.image(kBadge);
    // Spans y 3 to 67 and so overlaps the band's top border at 33, which is why the band has to be
    // written first.
    canvas.drawScaled(badge, whole(badge), 8, 3, 64, 64, kWhite);
    line(canvas, resources, text, 290, 223, Align::Right, kWhite);
    const assets::Image& icon = resources.image(kIconA);
    canvas.drawScaled(icon, whole(icon), 293, 212, 22, 22, kWhite);
}

void drawMissionCard(Canvas& canvas, Resources& resources, const std::string& text) {
    drawDialogBackground(canvas, resources, 1);
    const assets::Image& background = resources.image(kCardBackground);
    canvas.draw(background, whole(background), 32, -10, kWhite);
    // Leaves 12 pixels on each side of the text: a text 100 wide gives a box of 124 that starts at
    // x 98. The box runs from y 4 to 44, so the text is centred on 24.
    const int boxWidth = width(resources, text) + 24;
    canvas.drawNineSlice(resources.image(kTextBox), 16, (320 - boxWidth) / 2, 4, boxWidth, 40, kWhite);
    line(canvas, resources, text, 160, 24, Align::Centre, kWhite);
}

void drawBlackVeil(Canvas& canvas, float strength) {
    // Written as a negated comparison so that NaN also draws nothing.
    if (!(strength > 0)) return;
    // One opaque black pixel stretched over the canvas; the tint's alpha carries the strength,
    // capped at 1.
    assets::Image black;
    black.width = 1;
    black.height = 1;
    black.rgba = {0, 0, 0, 255};
    canvas.drawScaled(black, {0, 0, 1, 1}, 0, 0, static_cast<float>(canvas.width), static_cast<float>(canvas.height),
                      {1, 1, 1, std::min(strength, 1.0f)});
}

// ---- subtitle and warning boxes ----

IntRect subtitleBoxFor(std::size_t lineCount) {
    const float n = static_cast<float>(lineCount);
    // Half the height of the text block at 23 pixels a line, rounded and then made even.
    const int a = even(static_cast<int>(23.0f * n * 0.5f + 0.5f));
    // The vertical centre of the panel, made even in the same way.
    const int b = even(static_cast<int>(11.5f * n + 26.5f + 0.5f));
    // One line gives a = 12 and b = 38, so the panel starts at y 10 and is 56 high; two lines give
    // 24 and 50, so it starts at 10 and is 80 high. The width of 324 from x -2 puts the side edges
    // just outside a 320 pixel screen.
    return {-2, b - a - 16, 324, 2 * a + 32};
}

IntRect subtitleBoxRect(Resources& resources, const std::vector<std::string>& lines) {
    // No lines means no box: the empty rectangle matches drawSubtitleBox, which draws nothing
    // then.
    if (lines.empty()) return {};
    return subtitleBoxFor(wrappedSubtitle(resources, lines).size());
}

void drawSubtitleBox(Canvas& canvas, Resources& resources, const std::vector<std::string>& lines, int x, int y) {
    if (lines.empty()) return;
    const std::vector<std::string> wrapped = wrappedSubtitle(resources, lines);
    // Sized from the wrapped lines, not the ones passed in, since one long input line can become
    // several.
    const IntRect panel = subtitleBoxFor(wrapped.size());
    canvas.drawNineSlice(resources.image(kTextBox), 16, x + panel.x, y + panel.y, panel.width, panel.height, kWhite);
    for (std::size_t i = 0; i < wrapped.size(); ++i) {
        // Line centres start at 33.5 and step by 23, the same spacing subtitleBoxFor sizes the
        // panel with.
        line(canvas, resources, wrapped[i], static_cast<float>(x) + 160,
             static_cast<float>(y) + 33.5f + 23.0f * static_cast<float>(i), Align::Centre, kWhite);
    }
}

void drawSubtitleBubble(Canvas& canvas, Resources& resources, const std::vector<std::string>& lines) {
    drawDialogBackground(canvas, resources, 1);
    drawSubtitleBox(canvas, resources, lines, 0, 0);
}

void drawWarningDialog(Canvas& canvas, Resources& resources, const std::string& text, const std::string& aLabel,
                       const std::string& bLabel) {
    // The box spans x 44 to 356, centred on 200, so this dialog is laid out for a screen 400
    // pixels wide.
    canvas.drawNineSlice(resources.image(kTextBox), 16, 44, 122, 312, 100, kWhite);
    const std::vector<std::string> lines =
        wrapText(resources.font(kFont), resources.extendedCharacters(), text, 280, 0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Centres fall at 141, 158.5 and 176, while the button row is centred on 203; that leaves
        // room for three lines of text.
        line(canvas, resources, lines[i], 200, 141 + 17.5f * static_cast<float>(i), Align::Centre, kWarning);
    }
    // An empty B label drops the B icon as well; the A icon is drawn in every case.
    if (!bLabel.empty()) {
        const assets::Image& b = resources.image(kIconB);
        canvas.drawScaled(b, whole(b), 49, 189, 28, 28, kWhite);
    }
    line(canvas, resources, bLabel, 86, 203, Align::Left, kWarning);
    line(canvas, resources, aLabel, 316, 203, Align::Right, kWarning);
    const assets::Image& a = resources.image(kIconA);
    canvas.drawScaled(a, whole(a), 319, 189, 28, 28, kWhite);
}

// ---- alert page and shortcuts ----

void drawAlertPage(Canvas& canvas, Resources& resources, const AlertPage& page) {
    LayoutScene scene;
    scene.storyboard = page.second ? "TransitionOn2" : "TransitionOn";
    scene.time = page.time;
    scene.opacity = 1;
    scene.letterSpacing = 0;
    scene.hidden = {"FontPlaceholder", "FontPlaceholder_Small"};
    // The layout has separate body elements for pages with and without a header. One gets the text
    // and the other has to be hidden, or both would show.
    const bool header = !page.header.empty();
    if (header) {
        scene.hidden.insert("Text_Info_NoHeader");
    } else {
        scene.hidden.insert("Text_Info");
        scene.hidden.insert("Text_Header");
    }
    // This wrap only counts lines to pick the spacing, 27 for up to two and 23 for more; the
    // layout wraps the text itself because body.wrap is set.
    const std::size_t count =
        wrapText(resources.font(kFont), resources.extendedCharacters(), page.text, 296, 0).size();
    TextSlot body = slot(page.text, Align::Centre);
    body.wrap = true;
    body.lineHeight = count <= 2 ? 27 : 23;
    scene.texts[header ? "Text_Info" : "Text_Info_NoHeader"] = body;
    if (header) scene.texts["Text_Header"] = slot(page.header, Align::Centre);
    for (std::size_t k = 0; k < 2; ++k) {
        const std::string digit = std::to_string(k + 1);
        // Options past the second are ignored, and a missing one hides its whole group, caption
        // and icon together.
        if (k < page.options.size()) {
            const PageButton& option = page.options[k];
            scene.texts["Text_Option" + digit] = slot(option.label, k == 0 ? Align::Right : Align::Left);
            scene.pictures["ButtonIcon" + digit] = option.icon == 0 ? kIconA : kIconB;
        } else {
            scene.hidden.insert("Option" + digit);
        }
    }
    drawLayout(canvas, resources, kAlertLayout, scene, 0, 0, 1);
}

LayoutScene backSelectShortcutsScene(const ShortcutView& back, const ShortcutView& select) {
    LayoutScene scene;
    scene.opacity = 1;
    // Assigned before the shortcutButton calls, which may insert into the set; assigning
    // afterwards would bring hidden buttons back.
    scene.hidden = {"BackButton_DS", "SelectButton_DS", "ExtraButton_DS", "ExtraButton_3DS"};
    scene.letterSpacing = 1;
    shortcutButton(scene, back, "BackButton_3DS", Align::Left);
    shortcutButton(scene, select, "SelectButton_3DS", Align::Right);
    return scene;
}

void drawBackSelectShortcuts(Canvas& canvas, Resources& resources, const ShortcutView& back,
                             const ShortcutView& select) {
    // shortcutButton in the page targets adds the same kShortcutsX and kShortcutsY, so the touch
    // areas follow the buttons drawn here.
    drawLayout(canvas, resources, kShortcutsLayout, backSelectShortcutsScene(back, select), kShortcutsX, kShortcutsY,
               1);
}

void drawSelectShortcut(Canvas& canvas, Resources& resources, const std::string& selectLabel,
                        const std::string& extraLabel) {
    LayoutScene scene;
    scene.opacity = 1;
    scene.hidden = {"BackButton_DS", "SelectButton_DS", "ExtraButton_DS", "BackButton_3DS"};
    if (!extraLabel.empty()) {
        TextSlot extra = slot(extraLabel, Align::Left);
        // The extra caption sets its own spacing and an orange colour, while the select caption
        // uses the scene's spacing of 1.
        extra.spacing = 0;
        extra.hasColour = true;
        extra.colour = {1.0f, 200.0f / 255.0f, 100.0f / 255.0f};
        scene.texts["ExtraButton_3DS/Text_Title"] = extra;
        scene.pictures["ExtraButton_3DS/Button_Image"] = kExtraButtonPicture;
    } else {
        // Without a label the whole extra button disappears, not just its caption.
        scene.hidden.insert("ExtraButton_3DS");
    }
    scene.letterSpacing = 1;
    scene.texts["SelectButton_3DS/Text_Title"] = slot(selectLabel, Align::Right);
    drawLayout(canvas, resources, kShortcutsLayout, scene, kShortcutsX, kShortcutsY, 1);
}

// ---- slot and loading pages ----

void drawSlotPage(Canvas& canvas, Resources& resources, const std::string& info, const std::string& selectLabel,
                  const std::string& extraLabel, const std::vector<SlotRow>& rows, unsigned selected,
                  float transitionTime, float highlightTime, float chosenTime) {
    canvas.draw(resources.image(kSlotBackground), {0, 0, 320, 240}, 0, 0, kWhite);
    LayoutScene scene;
    scene.opacity = 1;
    scene.letterSpacing = 0;
    // A negative time means that no slot is confirmed yet, so the page shows its entry transition;
    // from 0 on the time runs the chosen slot's storyboard instead.
    const bool chosen = chosenTime >= 0;  // false for NaN as well
    if (!chosen) {
        scene.storyboard = "TransitionOn";
        scene.time = transitionTime;
    } else {
        scene.storyboard = selected != 0 ? "Select_Slot2" : "Select_Slot1";
        scene.time = chosenTime;
    }
    // This assignment replaces the whole set, so it has to stay ahead of the inserts below.
    // ListItem3 is hidden because at most two rows are filled.
    scene.hidden = {"Text_Header", "Text_SubInfo", "Text_Confirm", "Text_Infoold", "NoticePanelBg", "ListItem3"};
    TextSlot infoSlot = slot(info, Align::Left);
    infoSlot.spacing = -1;
    infoSlot.offsetY = -2;
    scene.texts["Text_Info"] = infoSlot;
    // From 0.3 into the selection the list goes away, and the shortcut buttons at the end of the
    // function follow the same limit.
    if (chosenTime >= 0.3f) {
        scene.hidden.insert("ListItem1");
        scene.hidden.insert("ListItem2");
        scene.hidden.insert("canvas");
    }
    for (std::size_t k = 0; k < 2 && k < rows.size(); ++k) {
        const SlotRow& row = rows[k];
        const std::string item = "ListItem" + std::to_string(k + 1);
        scene.texts[item + "/Text_SlotNum"] = slot(std::to_string(row.number), Align::Left);
        // Each item holds both the save details and the no-data text. The branch fills one set and
        // hides the other, so the layout's own placeholder texts do not show through.
        if (row.inUse) {
            scene.hidden.insert(item + "/Text_NoData");
            scene.texts[item + "/Text_Time"] = slot(row.playTime, Align::Left);
            TextSlot percent = slot(row.percent, Align::Right);
            percent.offsetX = -37;
            scene.texts[item + "/Text_Percent"] = percent;
            scene.texts[item + "/Text_Location"] = slot(row.location, Align::Left);
        } else {
            scene.hidden.insert(item + "/Text_Time");
            scene.hidden.insert(item + "/Text_Percent");
            scene.hidden.insert(item + "/Text_Location");
            scene.texts[item + "/Text_NoData"] = slot(row.label, Align::Left);
        }
        scene.childStoryboards[item] = "ButtonHighlight";
        // Both items run the highlight storyboard, but the one not selected is held at time 0, its
        // first pose.
        scene.childTimes[item] = k == selected ? highlightTime : 0.0f;
    }
    drawLayout(canvas, resources, kSlotLayout, scene, 0, 0, 1);
    if (!(chosenTime >= 0.3f)) {
        // The extra action is offered only on a slot in use. The size check comes first, so a
        // selection beyond the rows never indexes the list.
        const bool extra = selected < rows.size() && rows[selected].inUse;
        drawSelectShortcut(canvas, resources, selectLabel, extra ? extraLabel : std::string());
    }
}

void drawLoadingBottom(Canvas& canvas, Resources& resources, const std::string& text) {
    drawDialogBackground(canvas, resources, 1);
    const assets::Image& background = resources.image(kCardBackground);
    canvas.draw(background, whole(background), 32, -10, kWhite);
    canvas.drawNineSlice(resources.image(kTextBox), 16, 0, 74, 320, 160, kWhite);
    const assets::Image& badge = resources.image(kBadge);
    canvas.drawScaled(badge, whole(badge), 102, 8, 120, 120, kWhite);
    // The width of a space between two letters, found by difference: 21 for "a a" and 14 for "aa"
    // would give 7.
    const int gap = width(resources, "a a") - width(resources, "aa");

    std::vector<RichWord> words;
    std::size_t start = 0;
    while (true) {
        // Splits at every single space. Two spaces in a row yield an empty word of width 0 that
        // still adds a gap, and an empty text yields one empty word, so words[0] exists below.
        const std::size_t space = text.find(' ', start);
        RichWord word;
        word.text = text.substr(start, space == std::string::npos ? std::string::npos : space - start);
        // The token becomes an icon only when it stands alone between spaces; with a full stop
        // attached it is drawn as plain text.
        word.icon = word.text == "<EAST>";
        word.width = word.icon ? 16 : width(resources, word.text);
        words.push_back(word);
        if (space == std::string::npos) break;
        start = space + 1;
    }

    // Greedy lines of word indices; a line's width counts one gap between neighbours.
    struct Line {
        std::size_t first = 0;
        std::size_t end = 0;
        long long width = 0;
    };
    std::vector<Line> lines{{0, 1, words[0].width}};
    for (std::size_t i = 1; i < words.size(); ++i) {
        // Fetched anew on each pass because push_back below may move the lines and leave the
        // reference dangling.
        Line& current = lines.back();
        // With 200 used and a gap of 7, a word of 63 reaches 270 and still fits, while 64 starts a
        // new line. Words are not split, so one wider than 270 gets a line to itself.
        if (current.width + gap + words[i].width <= 270) {
            current.width += gap + words[i].width;
            current.end = i + 1;
        } else {
            lines.push_back({i, i + 1, words[i].width});
        }
    }
    const long long count = static_cast<long long>(lines.size());
    const assets::Image& icon = resources.image(kIconA);
    for (long long i = 0; i < count; ++i) {
        const Line& l = lines[static_cast<std::size_t>(i)];
        // Centres the block on y 160 with 22 pixels between lines: three lines fall at 138, 160
        // and 182.
        const float y = 160.0f - static_cast<float>(count - 1) * 11.0f + 22.0f * static_cast<float>(i);
        // Rounds the left edge to a whole pixel, halves upwards: a width of 101 gives 109.5 and so
        // 110.
        long long x = l.width == 0 ? 160 : static_cast<long long>(std::floor(160.0 - static_cast<double>(l.width) / 2 + 0.5));
        for (std::size_t w = l.first; w < l.end; ++w) {
            const RichWord& word = words[w];
            if (word.icon) {
                canvas.drawScaled(icon, whole(icon), static_cast<float>(x), y - 2, 16, 16, kWhite);
            } else {
                line(canvas, resources, word.text, static_cast<float>(x), y, Align::Left, kWhite);
            }
            // Advances by the same word width and gap that the line was measured with, which keeps
            // it centred.
            x += word.width + gap;
        }
    }
}

}  // namespace vorel::frontend
