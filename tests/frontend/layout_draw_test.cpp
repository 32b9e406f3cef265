/*
 * Draws small layouts built in code and compares the canvas, pixel by pixel, with one painted by
 * hand. SetUp packs layouts, pictures and a font into an archive; showing then returns a scene
 * that leaves just the wanted top-level elements visible. A test edits that scene, passes it to
 * drawLayout, paints what should appear through Painter and asks difference for the first pixel
 * that departs. Scene entries are keyed by element name, or by holder/name for an element inside a
 * nested layout. Solid colours and whole-pixel positions let the match be exact, with no
 * tolerance.
 */
#include "frontend/layout_draw.hpp"

#include "tests/support/canvas_pixels.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/layout_writer.hpp"
#include "tests/support/text_writer.hpp"
#include "tests/support/ui_fixture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace vorel::frontend {
namespace {

using testsupport::blankCanvas;
using testsupport::errorText;
using testsupport::Picture;
using testsupport::Rgba;
using testsupport::uiElement;

// Rotations are in radians, clockwise on the canvas, as the turned picture in the Spin case shows.
constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2;

// Solid pictures of the fixture, so that stretched copies keep their colour.
constexpr Rgba kMover{200, 30, 40, 255};
// No two pictures share a colour, so the colour in a failure message tells which picture landed on
// the pixel.
constexpr Rgba kBadge{10, 200, 30, 255};
constexpr Rgba kPivot{90, 90, 250, 255};
constexpr Rgba kNatural{250, 250, 20, 255};
constexpr Rgba kDot{1, 2, 3, 255};
// Text colours of the elements that carry text.
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

// Works on its own copy of the element, so it can wrap a uiElement call directly inside a list of
// children.
assets::UiElement coloured(assets::UiElement e, Rgba colour) {
    e.colour = {colour.r, colour.g, colour.b, colour.a};
    return e;
}

// ---------------------------------------------------------------------------------------
// The expected canvas, painted pixel by pixel.

class Painter {
public:
    explicit Painter(Canvas& canvas) : canvas_(canvas) {}
    // Pixels outside the canvas are dropped, so a shape may run over the edge. The colour
    // overwrites what is there and is not blended, so p has to be the finished colour, alpha
    // included.
    void set(int x, int y, Rgba p) {
        if (x < 0 || y < 0 || x >= canvas_.width || y >= canvas_.height) return;
        // Pixels lie row by row with four bytes each: on a canvas 120 wide, (10, 30) starts at (30
        // * 120 + 10) * 4 = 14440.
        const std::size_t at = (static_cast<std::size_t>(y) * canvas_.width + x) * 4;
        canvas_.pixels[at] = p.r;
        canvas_.pixels[at + 1] = p.g;
        canvas_.pixels[at + 2] = p.b;
        canvas_.pixels[at + 3] = p.a;
    }
    void fill(int x, int y, int w, int h, Rgba p) {
        for (int i = 0; i < h; ++i) {
            for (int j = 0; j < w; ++j) set(x + j, y + i, p);
        }
    }
    // Copies without scaling, so it suits pictures that are drawn at their own size, such as the 8
    // x 8 icon.
    void copy(const Picture& picture, int x, int y) {
        for (int i = 0; i < picture.height; ++i) {
            for (int j = 0; j < picture.width; ++j) set(x + j, y + i, picture.at(j, i));
        }
    }
    // A square picture turned clockwise by a quarter about its own centre: the left column
    // becomes the top row.
    void turned(const Picture& picture, int x, int y) {
        // Only the width is read, so a picture that is not square would be copied wrongly.
        const int n = picture.width;
        for (int i = 0; i < n; ++i) {
            // Row i of the result reads column i of the source from the bottom up. With n = 8, the
            // top right pixel (7, 0) comes from (0, 0) and the top left pixel (0, 0) from (0, 7),
            // which is a clockwise turn.
            for (int j = 0; j < n; ++j) set(x + j, y + i, picture.at(i, n - 1 - j));
        }
    }
    // Glyph blocks of the fixture font (3 x 7) on one line: glyph k at x + k * (3 + spacing).
    void glyphs(int x, int y, int count, int spacing, Rgba p) {
        // With spacing 2 the second glyph starts 5 pixels after the first. The gap between glyphs
        // is left unpainted, so the background has to show through there.
        for (int k = 0; k < count; ++k) fill(x + k * (3 + spacing), y, 3, 7, p);
    }

private:
    Canvas& canvas_;
};

// Gives the pixel as readable text. There is no range check here, so x and y must lie inside the
// canvas.
std::string show(const Canvas& c, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * c.width + x) * 4;
    std::ostringstream out;
    // The casts to int print the channels as numbers; a stream would write bytes as characters.
    out << "(" << int(c.pixels[at]) << ", " << int(c.pixels[at + 1]) << ", " << int(c.pixels[at + 2]) << ", "
        << int(c.pixels[at + 3]) << ")";
    return out.str();
}

// Returns an empty string for equal canvases, otherwise the first differing pixel in reading order
// with both colours. The scan uses the size of got for both, so the two canvases must have the
// same dimensions.
std::string difference(const Canvas& got, const Canvas& want) {
    if (got.pixels == want.pixels) return "";
    for (int y = 0; y < got.height; ++y) {
        for (int x = 0; x < got.width; ++x) {
            if (show(got, x, y) != show(want, x, y)) {
                return "at (" + std::to_string(x) + ", " + std::to_string(y) + ") got " + show(got, x, y) + " want " +
                       show(want, x, y);
            }
        }
    }
    return "";
}

// ---------------------------------------------------------------------------------------
// The fixture: a main layout whose top-level children each show one feature, a layout nested
// in it, and a layout that nests itself. The font's printable ASCII glyphs are white blocks
// 3 wide and 7 tall in a font of height 10.

class LayoutDraw : public ::testing::Test {
protected:
    void SetUp() override {
        // The icon is the one patterned picture here: turning a solid square would leave it
        // looking the same, so rotation could not be checked with it.
        icon = testsupport::patternPicture(8, 8);

        assets::UiLayout main;
        // Width and height of 0 make the element take the picture's own 16 x 8 size.
        assets::UiElement natural = uiElement(2, "Natural", 60, 40, 0, 0, "Natural.png");
        assets::UiElement pivot = uiElement(2, "Pivot", 80, 60, 8, 8, "pivot.png");
        // An origin of 0.5 puts the pivot in the middle of the box, so a change of scale moves the
        // left edge as well as the width.
        pivot.originX = 0.5f;
        pivot.originY = 0.5f;
        pivot.scaleX = 2;
        // Root sits at (0, 0), so the children's positions are canvas positions when the layout is
        // drawn at the origin with scale 1. Icon is the exception, as it adds Panel's corner: 4 +
        // 20 and 4 + 2 give (24, 6). The order of the children is also their drawing order, which
        // the failure and overlap tests depend on.
        main.root = uiElement(
            1, "Root", 0, 0, 120, 90, "",
            {coloured(uiElement(1, "Panel", 4, 4, 40, 20, "", {uiElement(2, "Icon", 20, 2, 0, 0, "Icon.PNG")}), kRed),
             uiElement(2, "Mover", 10, 30, 8, 8, "Images\\Mover.png"), uiElement(3, "Sub", 50, 4, 60, 30, "Sub"),
             coloured(uiElement(1, "Caption", 4, 60, 60, 20), kGreen), pivot, natural,
             coloured(uiElement(1, "Wide", 0, 70, 104, 20), kWhite)});
        // Has to name each child of Root. A child left out here would never be hidden by showing
        // and would appear in cases that do not expect it.
        topLevel = {"Panel", "Mover", "Sub", "Caption", "Pivot", "Natural", "Wide"};
        // Slide runs from 0 to 20 over one second, so time 0.25 adds 5 and time 0.5 adds 10. Fade,
        // Spin and Grow begin and end on the same value, so cases that use them need not set a
        // time.
        main.storyboards = {{"Slide", {testsupport::linearTrack("Mover", 1, 0, 20)}},
                            {"Fade", {testsupport::linearTrack("Mover", 6, 0.25f, 0.25f)}},
                            {"Spin", {testsupport::linearTrack("Icon", 5, kQuarterTurn, kQuarterTurn)}},
                            {"Grow", {testsupport::linearTrack("Pivot", 3, 0.5f, 0.5f)}}};

        assets::UiLayout sub;
        // The nested root has its own offset of (1, 1), so a draw that forgot to add it would miss
        // by one pixel in both directions.
        sub.root = uiElement(
            1, "SubRoot", 1, 1, 60, 30, "",
            {uiElement(2, "Badge", 2, 3, 8, 8, "Badge.png"), coloured(uiElement(1, "Title", 0, 12, 60, 10), kBlue)});
        // Bounce moves Badge by 10 pixels in one second: 3 at time 0.3 and 5 at time 0.5.
        sub.storyboards = {{"Bounce", {testsupport::linearTrack("Badge", 1, 0, 10)}}};

        assets::UiLayout loop;
        // E refers back to this same file by name. Drawing it therefore has no natural end and
        // fails unless the scene hides E at some depth.
        loop.root = uiElement(1, "L", 0, 0, 20, 20, "",
                            {uiElement(2, "Dot", 2, 2, 8, 8, "dot.png"), uiElement(3, "E", 10, 0, 20, 20, "Loop")});

        // The 95 glyphs run from the space to the tilde, each 3 wide. The space is a solid block
        // too, so a space inside a line is visible in the expected canvas.
        testsupport::BlockFont font = testsupport::blockFont(' ', 10, 7, std::vector<int>(95, 3));
        // Archive paths are in lower case with forward slashes and .bpng endings, while the
        // elements say Icon.PNG or Images\Mover.png. The pictures are found only if drawing
        // converts those names.
        archive.add("ui/main.bxaml", testsupport::layoutFile(main))
            .add("ui/sub.bxaml", testsupport::layoutFile(sub))
            .add("ui/loop.bxaml", testsupport::layoutFile(loop))
            .add("ui/icon.bpng", testsupport::pictureFile(icon))
            .add("ui/images/mover.bpng", testsupport::pictureFile(testsupport::solidPicture(8, 8, kMover)))
            .add("ui/badge.bpng", testsupport::pictureFile(testsupport::solidPicture(8, 8, kBadge)))
            .add("ui/pivot.bpng", testsupport::pictureFile(testsupport::solidPicture(8, 8, kPivot)))
            .add("ui/natural.bpng", testsupport::pictureFile(testsupport::solidPicture(16, 8, kNatural)))
            .add("ui/dot.bpng", testsupport::pictureFile(testsupport::solidPicture(8, 8, kDot)))
            .add("localisation/extended_chars_utf8.txt", testsupport::extendedList({}))
            .addFont("frontendfont", font);
        // Opening comes last, once all the files have been added.
        resources = std::make_unique<Resources>(archive.open());
    }

    // A scene that hides every top-level element but the shown ones.
    LayoutScene showing(const std::vector<std::string>& shown) const {
        // Only top-level names go into hidden. Elements of nested layouts, such as Badge, stay
        // visible whenever their holder is shown.
        LayoutScene scene;
        for (const std::string& name : topLevel) {
            if (std::find(shown.begin(), shown.end(), name) == shown.end()) scene.hidden.insert(name);
        }
        return scene;
    }

    Picture icon;
    std::vector<std::string> topLevel;
    testsupport::UiArchive archive;
    std::unique_ptr<Resources> resources;
};

TEST_F(LayoutDraw, HiddenSubtreesAndStoryboardMoves) {
    LayoutScene scene = showing({"Panel", "Mover", "Sub"});
    // Panel is hidden by a separate step so that erasing this one entry is the whole difference
    // between the two draws below.
    scene.hidden.insert("Panel");
    scene.storyboard = "Slide";
    scene.time = 0.5f;
    // The hidden Panel gets a text as well: neither this text nor the child Icon may appear,
    // although Icon itself is not listed as hidden.
    scene.texts["Panel"].text = "AB";
    scene.texts["Title"].text = "HI";
    Canvas got = blankCanvas(120, 90);
    drawLayout(got, *resources, "ui/main.bxaml", scene, 0, 0, 1);

    Canvas want = blankCanvas(120, 90);
    Painter paint(want);
    paint.fill(20, 30, 8, 8, kMover);   // x 10 plus the storyboard's 10 at half time
    paint.fill(53, 8, 8, 8, kBadge);    // Sub 50 + SubRoot 1 + Badge 2, 4 + 1 + 3
    paint.glyphs(51, 17, 2, 0, kBlue);  // Title's box (51, 17, 60, 10): one line of 10 fills it
    EXPECT_EQ(difference(got, want), "");

    // Shown, the panel draws its text (centred in its 20 rows) and then its child.
    scene.hidden.erase("Panel");
    // The second draw starts from a blank canvas, while want keeps Mover, Badge and Title from
    // before and just gains Panel's parts.
    Canvas shown = blankCanvas(120, 90);
    drawLayout(shown, *resources, "ui/main.bxaml", scene, 0, 0, 1);
    paint.glyphs(4, 9, 2, 0, kRed);
    paint.copy(icon, 24, 6);
    EXPECT_EQ(difference(shown, want), "");
}

// One table covers the scene's fields. A case names the visible elements, changes the scene
// through edit and describes the result through paint, so a new rule usually needs just a new row.
TEST_F(LayoutDraw, ScenesChangeWhatAndWhereElementsDraw) {
    struct Case {
        const char* what;
        std::vector<std::string> shown;
        std::function<void(LayoutScene&)> edit;
        std::function<void(Painter&)> paint;
        // The defaults draw at the origin without scaling, so a case gives these three only when
        // it tests them.
        float x = 0, y = 0, scale = 1;
    };
    // Builds a slot with just text and alignment; other fields keep their defaults unless a case
    // sets them afterwards. The cases capture this by reference, so it has to outlive the table.
    auto text = [](const std::string& t, Align align = Align::Left) {
        TextSlot slot;
        slot.text = t;
        slot.align = align;
        return slot;
    };
    // Placement adds and multiplies in a fixed order. With origin (5, 7) and scale 2, Mover at
    // (10, 30) lands at 5 + 10 * 2 = 25 and 7 + 30 * 2 = 67 and is 16 wide. Pivot's centre is x
    // 84: a storyboard scale of 0.5 times the layout's 2 gives width 8 from 80, but with
    // transformsReplace the 0.5 stands alone and gives width 4 from 82. Bare opacity values follow
    // 255 * 0.5, rounded to 128, and 255 * 0.25, rounded to 64.
    const Case cases[] = {
        // Placement
        {"position override plus storyboard x", {"Mover"},
         [](LayoutScene& s) { s.positions["Mover"] = {10, 20}; s.storyboard = "Slide"; s.time = 0.25f; },
         [](Painter& p) { p.fill(15, 20, 8, 8, kMover); }},
        {"layout origin and scale", {"Mover"}, [](LayoutScene&) {},
         [](Painter& p) { p.fill(25, 67, 16, 16, kMover); }, 5, 7, 2},
        {"natural size of a 16x8 picture", {"Natural"}, [](LayoutScene&) {},
         [](Painter& p) { p.fill(60, 40, 16, 8, kNatural); }},
        {"natural size times the scales", {"Natural"}, [](LayoutScene& s) { s.scales["Natural"] = {2, 0.5f}; },
         [](Painter& p) { p.fill(60, 40, 32, 4, kNatural); }},
        {"layout scale about the pivot", {"Pivot"}, [](LayoutScene&) {},
         [](Painter& p) { p.fill(76, 60, 16, 8, kPivot); }},  // 80 - 4 * (2 - 1), rows about the pivot unchanged
        {"scale override replaces the layout's", {"Pivot"}, [](LayoutScene& s) { s.scales["Pivot"] = {1, 1}; },
         [](Painter& p) { p.fill(80, 60, 8, 8, kPivot); }},
        {"storyboard scale multiplies", {"Pivot"}, [](LayoutScene& s) { s.storyboard = "Grow"; },
         [](Painter& p) { p.fill(80, 60, 8, 8, kPivot); }},  // 0.5 * 2
        {"storyboard scale replaces", {"Pivot"},
         [](LayoutScene& s) { s.storyboard = "Grow"; s.transformsReplace = true; },
         [](Painter& p) { p.fill(82, 60, 4, 8, kPivot); }},
        // Turning
        {"storyboard rotation without transformsReplace", {"Panel"}, [](LayoutScene& s) { s.storyboard = "Spin"; },
         [this](Painter& p) { p.copy(icon, 24, 6); }},
        {"storyboard rotation with transformsReplace", {"Panel"},
         [](LayoutScene& s) { s.storyboard = "Spin"; s.transformsReplace = true; },
         [this](Painter& p) { p.turned(icon, 24, 6); }},
        // Opacity: over a transparent canvas the colour stays and alpha is 255 x opacity.
        {"opacity override wins over the storyboard", {"Mover"},
         [](LayoutScene& s) { s.storyboard = "Fade"; s.opacities["Mover"] = 0.5f; },
         [](Painter& p) { p.fill(10, 30, 8, 8, {200, 30, 40, 128}); }},
        {"storyboard opacity", {"Mover"}, [](LayoutScene& s) { s.storyboard = "Fade"; },
         [](Painter& p) { p.fill(10, 30, 8, 8, {200, 30, 40, 64}); }},
        {"scene opacity halves images and text", {"Mover", "Sub"},
         [&text](LayoutScene& s) { s.opacity = 0.5f; s.texts["Title"] = text("A"); },
         [](Painter& p) {
             // The scene's opacity reaches through the reference to Badge and Title, and applies
             // to text in the same way as to pictures.
             p.fill(10, 30, 8, 8, {200, 30, 40, 128});
             p.fill(53, 8, 8, 8, {10, 200, 30, 128});
             p.glyphs(51, 17, 1, 0, {0, 0, 255, 128});
         }},
        {"scene and element opacity multiply", {"Mover"},
         [](LayoutScene& s) { s.opacity = 0.5f; s.opacities["Mover"] = 0.5f; },
         [](Painter& p) { p.fill(10, 30, 8, 8, {200, 30, 40, 64}); }},
        // Pictures and nested layouts
        {"picture override", {"Mover"}, [](LayoutScene& s) { s.pictures["Mover"] = "ui/pivot.bpng"; },
         [](Painter& p) { p.fill(10, 30, 8, 8, kPivot); }},
        {"holder/name picture override inside the nested layout", {"Sub"},
         [](LayoutScene& s) { s.pictures["Badge"] = "ui/pivot.bpng"; s.pictures["Sub/Badge"] = "ui/dot.bpng"; },
         [](Painter& p) { p.fill(53, 8, 8, 8, kDot); }},
        {"hidden by holder/name", {"Sub"}, [](LayoutScene& s) { s.hidden.insert("Sub/Badge"); }, [](Painter&) {}},
        {"hidden by the own name inside a nested layout", {"Sub"}, [](LayoutScene& s) { s.hidden.insert("Badge"); },
         [](Painter&) {}},
        {"hidden nested root hides its layout", {"Sub"}, [](LayoutScene& s) { s.hidden.insert("SubRoot"); },
         [](Painter&) {}},
        {"the scene's storyboard stays outside nested layouts", {"Sub"},
         [](LayoutScene& s) { s.storyboard = "Bounce"; s.time = 1; }, [](Painter& p) { p.fill(53, 8, 8, 8, kBadge); }},
        {"child storyboard at the scene's time", {"Sub"},
         [](LayoutScene& s) { s.childStoryboards["Sub"] = "Bounce"; s.time = 1; },
         [](Painter& p) { p.fill(63, 8, 8, 8, kBadge); }},
        {"child storyboard at its own time", {"Sub"},
         [](LayoutScene& s) { s.childStoryboards["Sub"] = "Bounce"; s.childTimes["Sub"] = 0.3f; s.time = 1; },
         [](Painter& p) { p.fill(56, 8, 8, 8, kBadge); }},
        {"child playing list after the child storyboard", {"Sub"},
         [](LayoutScene& s) {
             // Both entries drive Badge's x. The later playing entry replaces the value and is not
             // added to it: 53 + 5 = 58, where a sum would give 53 + 10 + 5 = 68.
             s.childStoryboards["Sub"] = "Bounce";
             s.childTimes["Sub"] = 1;
             s.childPlaying["Sub"] = {{"Bounce", 0.5f}};
         },
         [](Painter& p) { p.fill(58, 8, 8, 8, kBadge); }},
        {"a box with a layouts entry draws that layout", {"Caption"},
         [](LayoutScene& s) { s.layouts["Caption"] = "ui/sub.bxaml"; },
         [](Painter& p) { p.fill(7, 64, 8, 8, kBadge); }},
        {"a layouts entry replaces a reference's own layout", {"Sub"},
         [](LayoutScene& s) { s.layouts["Sub"] = "ui/loop.bxaml"; s.hidden.insert("Sub/E"); },
         [](Painter& p) { p.fill(52, 6, 8, 8, kDot); }},
        {"a picture ignores a layouts entry", {"Mover"}, [](LayoutScene& s) { s.layouts["Mover"] = "ui/sub.bxaml"; },
         [](Painter& p) { p.fill(10, 30, 8, 8, kMover); }},
        // Text
        {"centred text", {"Caption"}, [&text](LayoutScene& s) { s.texts["Caption"] = text("ABC", Align::Centre); },
         [](Painter& p) { p.glyphs(30, 65, 3, 0, kGreen); }},  // 4 + 30 - 4.5 + 0.5; (20 - 10) / 2 + 60
        {"right-aligned text", {"Caption"}, [&text](LayoutScene& s) { s.texts["Caption"] = text("ABC", Align::Right); },
         [](Painter& p) { p.glyphs(55, 65, 3, 0, kGreen); }},  // floor(64 - 9 + 0.5)
        {"lines sit at the bottom of their line height", {"Caption"},
         [&text](LayoutScene& s) { s.texts["Caption"] = text("A\nB"); s.texts["Caption"].lineHeight = 12; },
         [](Painter& p) {
             // top (20 - 24) / 2 + 60 = 58; each line 12 - 10 lower in its slot.
             p.glyphs(4, 60, 1, 0, kGreen);
             // The second slot starts at 58 + 12 = 70, and its glyphs stand 2 lower. The two lines
             // are 24 tall in a box of 20, so the block starts above the box and is not cut off.
             p.glyphs(4, 72, 1, 0, kGreen);
         }},
        {"offsets", {"Caption"},
         [&text](LayoutScene& s) {
             // Offsets apply after alignment: x 4 + 3 = 7, and the centred top 65 - 2 = 63.
             s.texts["Caption"] = text("A");
             s.texts["Caption"].offsetX = 3;
             s.texts["Caption"].offsetY = -2;
         },
         [](Painter& p) { p.glyphs(7, 63, 1, 0, kGreen); }},
        {"the slot's own colour", {"Caption"},
         [&text](LayoutScene& s) {
             s.texts["Caption"] = text("A");
             // Slots that leave this flag alone are drawn in the element's own green. Colour parts
             // here run from 0 to 1, so 0.5 comes out as 128.
             s.texts["Caption"].hasColour = true;
             s.texts["Caption"].colour = {1, 0.5f, 0};
         },
         [](Painter& p) { p.glyphs(4, 65, 1, 0, {255, 128, 0, 255}); }},
        {"the scene's letter spacing", {"Caption"},
         [&text](LayoutScene& s) { s.texts["Caption"] = text("AB"); s.letterSpacing = 2; },
         [](Painter& p) { p.glyphs(4, 65, 2, 2, kGreen); }},
        {"the slot's own spacing", {"Caption"},
         [&text](LayoutScene& s) {
             // The slot's spacing takes the place of the scene's and is not added to it. The
             // second glyph starts at 4 + 3 + 1 = 8, where the scene's 5 would put it at 12.
             s.texts["Caption"] = text("AB");
             s.texts["Caption"].spacing = 1;
             s.letterSpacing = 5;
         },
         [](Painter& p) { p.glyphs(4, 65, 2, 1, kGreen); }},
        {"holder/name text wins inside the nested layout", {"Sub"},
         [&text](LayoutScene& s) { s.texts["Title"] = text("AAA"); s.texts["Sub/Title"] = text("A"); },
         [](Painter& p) {
             p.fill(53, 8, 8, 8, kBadge);
             // One glyph proves that the Sub/Title entry was used, since the plain Title entry
             // would give three.
             p.glyphs(51, 17, 1, 0, kBlue);
         }},
        {"wrap at the width minus 4", {"Wide"},
         [&text](LayoutScene& s) {
             // 34 glyphs are 102 wide: they fit 104 but not 100.
             s.texts["Wide"] = text(std::string(16, 'a') + " " + std::string(17, 'a'));
             s.texts["Wide"].wrap = true;
         },
         [](Painter& p) {
             // The 16 and 17 letters make 33 glyphs, as the space at the break is not drawn. Two
             // lines of 10 fill the 20 rows exactly, so the first starts at 70. In the case
             // without wrap the space is drawn and the line has 34 blocks.
             p.glyphs(0, 70, 16, 0, kWhite);
             p.glyphs(0, 80, 17, 0, kWhite);
         }},
        {"no wrap without the flag", {"Wide"},
         [&text](LayoutScene& s) { s.texts["Wide"] = text(std::string(16, 'a') + " " + std::string(17, 'a')); },
         [](Painter& p) { p.glyphs(0, 75, 34, 0, kWhite); }},
        {"text scaled with its box", {"Caption"},
         [&text](LayoutScene& s) {
             s.texts["Caption"] = text("AB");
             s.scales["Caption"] = {2, 2};
             // With this set the glyphs grow with the box, and so does the step from one to the
             // next: 4 + 6 = 10 for the second.
             s.scaleText = true;
         },
         [](Painter& p) {
             // Box 120 x 40 at (4, 60); step 20, top (40 - 20) / 2 + 60; glyphs 6 x 14.
             p.fill(4, 70, 6, 14, kGreen);
             p.fill(10, 70, 6, 14, kGreen);
         }},
        {"unscaled text in a scaled box", {"Caption"},
         [&text](LayoutScene& s) {
             s.texts["Caption"] = text("AB", Align::Right);
             // The box shrinks to 30 x 10 from the corner (4, 60), but without scaleText the
             // glyphs stay 3 x 7. Two of them take 6 pixels, so they start at 34 - 6 = 28.
             s.scales["Caption"] = {0.5f, 0.5f};
         },
         [](Painter& p) { p.glyphs(28, 60, 2, 0, kGreen); }},  // right edge 4 + 30, top (10 - 10) / 2 + 60
        {"names that match nothing are ignored", {"Mover"},
         [&text](LayoutScene& s) {
             // An entry for an unknown element or storyboard does not raise an error, unlike a
             // picture or layout path that is not in the archive.
             s.texts["Nope"] = text("A");
             s.positions["Nope"] = {0, 0};
             s.storyboard = "Nope";
             s.playing = {{"Nope", 1}};
         },
         [](Painter& p) { p.fill(10, 30, 8, 8, kMover); }},
        {"the playing list applies after the storyboard", {"Mover"},
         [](LayoutScene& s) {
             // Slide first sets x + 20, then the playing list sets it again to + 5, so Mover ends
             // at 15. Fade drives another property and takes effect beside it.
             s.storyboard = "Slide";
             s.time = 1;
             s.playing = {{"Slide", 0.25f}, {"Fade", 0}};
         },
         [](Painter& p) { p.fill(15, 30, 8, 8, {200, 30, 40, 64}); }},
    };
    for (const Case& c : cases) {
        LayoutScene scene = showing(c.shown);
        // The edit runs after showing, so a case can hide more elements or override whatever the
        // starting scene holds.
        c.edit(scene);
        Canvas got = blankCanvas(120, 90);
        drawLayout(got, *resources, "ui/main.bxaml", scene, c.x, c.y, c.scale);
        Canvas want = blankCanvas(120, 90);
        Painter painter(want);
        c.paint(painter);
        // The case's description is added to the message, as the failing line is the same for the
        // whole table.
        EXPECT_EQ(difference(got, want), "") << c.what;
    }
}

TEST_F(LayoutDraw, StaticRotationDrawsOnlyWithTransformsReplace) {
    assets::UiLayout turned;
    assets::UiElement natural = uiElement(2, "Natural", 60, 40, 0, 0, "Natural.png");
    // The rotation is part of the element itself, with no storyboard involved. A solid picture is
    // enough here because its 16 x 8 sides swap when it turns.
    natural.rotation = kQuarterTurn;
    turned.root = uiElement(1, "Root", 0, 0, 120, 90, "", {natural});
    testsupport::UiArchive more;
    more.add("ui/turned.bxaml", testsupport::layoutFile(turned))
        .add("ui/natural.bpng", testsupport::pictureFile(testsupport::solidPicture(16, 8, kNatural)));
    // This test reads from its own archive, so the fixture's layouts and pictures cannot be
    // reached through these resources.
    Resources own(more.open());

    LayoutScene scene;
    Canvas flat = blankCanvas(120, 90);
    drawLayout(flat, own, "ui/turned.bxaml", scene, 0, 0, 1);
    Canvas want = blankCanvas(120, 90);
    Painter(want).fill(60, 40, 16, 8, kNatural);
    EXPECT_EQ(difference(flat, want), "");

    // The scene is otherwise unchanged, so this flag alone accounts for the turned picture.
    scene.transformsReplace = true;
    Canvas upright = blankCanvas(120, 90);
    drawLayout(upright, own, "ui/turned.bxaml", scene, 0, 0, 1);
    Canvas wantUpright = blankCanvas(120, 90);
    Painter(wantUpright).fill(64, 36, 8, 16, kNatural);  // the same centre (68, 44), 8 wide and 16 tall
    EXPECT_EQ(difference(upright, wantUpright), "");
}

TEST_F(LayoutDraw, LaterSiblingsLieOverEarlierOnes) {
    LayoutScene scene = showing({"Mover", "Pivot"});
    scene.positions["Pivot"] = {14, 30};  // overlaps the right half of Mover
    // Without this override the layout's scale of 2 would spread Pivot from 14 - 4 = 10 over 16
    // pixels, which would cover Mover completely and leave no overlap to see.
    scene.scales["Pivot"] = {1, 1};
    Canvas got = blankCanvas(120, 90);
    drawLayout(got, *resources, "ui/main.bxaml", scene, 0, 0, 1);
    Canvas want = blankCanvas(120, 90);
    Painter paint(want);
    paint.fill(10, 30, 8, 8, kMover);
    // Painted second because Painter overwrites: columns 14 to 17 belong to both pictures and must
    // end up in Pivot's colour.
    paint.fill(14, 30, 8, 8, kPivot);
    EXPECT_EQ(difference(got, want), "");
}

TEST_F(LayoutDraw, FailuresStopTheDrawAndKeepWhatWasDrawn) {
    // Mover comes before Sub: its picture is on the canvas when Sub's picture is missing.
    LayoutScene scene = showing({"Mover", "Sub"});
    // The key reaches Badge inside Sub, so the failure happens within a nested layout and has to
    // pass out through the outer draw.
    scene.pictures["Sub/Badge"] = "ui/gone.bpng";
    Canvas canvas = blankCanvas(120, 90);
    EXPECT_EQ(errorText([&] { drawLayout(canvas, *resources, "ui/main.bxaml", scene, 0, 0, 1); }),
              "not in archive: ui/gone.bpng");
    Canvas want = blankCanvas(120, 90);
    // Nothing is rolled back: a caller that catches the error holds a partly drawn canvas.
    Painter(want).fill(10, 30, 8, 8, kMover);
    EXPECT_EQ(difference(canvas, want), "");

    struct Case {
        const char* what;
        std::string layout;
        std::function<void(LayoutScene&)> edit;
        std::string error;
    };
    const Case cases[] = {
        {"missing layout", "ui/gone.bxaml", [](LayoutScene&) {}, "not in archive: ui/gone.bxaml"},
        {"missing nested layout", "ui/main.bxaml", [](LayoutScene& s) { s.layouts["Wide"] = "ui/gone.bxaml"; },
         "not in archive: ui/gone.bxaml"},
        {"a layout that nests itself", "ui/loop.bxaml", [](LayoutScene&) {}, "layout nests itself: ui/loop.bxaml"},
        {"a layout nested in itself through another name", "ui/main.bxaml",
         [](LayoutScene& s) { s.layouts["Wide"] = "ui/loop.bxaml"; }, "layout nests itself: ui/loop.bxaml"},
    };
    for (const Case& c : cases) {
        // This scene hides nothing, so the cases on the main layout draw the earlier elements
        // before reaching Wide, the last child, where they fail.
        LayoutScene s;
        c.edit(s);
        Canvas scratch = blankCanvas(120, 90);
        EXPECT_EQ(errorText([&] { drawLayout(scratch, *resources, c.layout, s, 0, 0, 1); }), c.error) << c.what;
    }
}

TEST_F(LayoutDraw, ASelfNestingLayoutStopsWhereTheSceneHidesIt) {
    // Inside the nested copy, E is hidden as E/E: the layout draws itself once more and stops.
    LayoutScene scene;
    // The key is made of the nearest holder and the name, so it does not match the outer E, whose
    // key is plain E. The outer E still draws its copy 10 pixels to the right, with its Dot at 10
    // + 2 = 12.
    scene.hidden.insert("E/E");
    Canvas got = blankCanvas(120, 90);
    drawLayout(got, *resources, "ui/loop.bxaml", scene, 0, 0, 1);
    Canvas want = blankCanvas(120, 90);
    Painter paint(want);
    paint.fill(2, 2, 8, 8, kDot);
    paint.fill(12, 2, 8, 8, kDot);
    EXPECT_EQ(difference(got, want), "");
}

TEST(LayoutDrawMissing, TextNeedsTheFont) {
    assets::UiLayout layout;
    layout.root = uiElement(1, "Root", 0, 0, 20, 20);
    // The archive holds one layout and no font, so a font lookup at any point would fail.
    testsupport::UiArchive archive;
    archive.add("ui/a.bxaml", testsupport::layoutFile(layout));
    Resources resources(archive.open());
    LayoutScene scene;
    Canvas canvas(20, 20);
    drawLayout(canvas, resources, "ui/a.bxaml", scene, 0, 0, 1);  // no text: no font needed
    scene.texts["Root"].text = "A";
    EXPECT_EQ(errorText([&] { drawLayout(canvas, resources, "ui/a.bxaml", scene, 0, 0, 1); }),
              "not in archive: fonts/frontendfont.tnf");
}

}  // namespace
}  // namespace vorel::frontend
