/*
 * Builds small in-memory inputs for overlay tests: a map file, a brick model, layouts for the HUD,
 * map, prompt and scanner, and data tables. The layout functions return element trees with
 * storyboards attached, and addHudEntries turns the HUD's trees into archive entries together with
 * solid pictures and a font. Plain colours and round coordinates let a drawn pixel be traced to
 * one element or picture. No state is kept between calls, so each result is built afresh.
 */
#include "tests/support/overlay_fixture.hpp"

#include "tests/support/layout_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/table_writer.hpp"
#include "tests/support/text_writer.hpp"

#include <cstring>

namespace vorel::testsupport {
namespace {

// Copies the float's bits into an integer and emits them lowest byte first, so the output does not
// depend on the host's byte order: 1.0f is 0x3F800000 and is written 00 00 80 3F.
void putFloat(Bytes& out, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

}  // namespace

// Sixteen matrix floats, three more and the two sizes make 21 floats of 4 bytes, which gives the
// 84 bytes.
Bytes mapFile(const std::array<float, 16>& worldToMap, const std::array<float, 3>& extra, float width, float height) {
    Bytes out;
    for (float v : worldToMap) putFloat(out, v);
    for (float v : extra) putFloat(out, v);
    putFloat(out, width);
    putFloat(out, height);
    return out;
}

Bytes brickModelFile(const std::vector<BrickQuad>& quads) {
    std::vector<assets::ModelPart> parts;
    for (const BrickQuad& q : quads) {
        // The quad is made upright in x-y first; the loop below lays it flat and replaces its
        // texture coordinates and normals.
        assets::ModelPart part = quadPart(plainTextureMaterial(), {"pickup_debris"}, {-q.half, -q.half, q.half, q.half});
        for (std::size_t k = 0; k < part.vertices.size(); ++k) {
            assets::Vertex& v = part.vertices[k];
            // The braced list is built in full before it is assigned, so position[1] is still the
            // old y when it becomes the new z.
            v.position = {v.position[0], q.y, v.position[1]};
            // Corners 0 and 3 take u0 and corners 1 and 2 take u1, which relies on quadPart
            // placing 0 and 3 at x = -half. The v coordinate stays as quadPart set it.
            v.uv0 = {k == 0 || k == 3 ? q.u0 : q.u1, v.uv0[1]};
            v.uv1 = v.uv0;
            v.normal = {0, 1, 0};
        }
        // The bounds must follow the flattened quad: no extent in y, and half in both x and z.
        part.centre = {0, q.y, 0};
        part.extent = {q.half, 0, q.half};
        parts.push_back(part);
    }
    return modelFile(meshModel({parts}));
}

assets::UiLayout hudMainLayout() {
    std::vector<assets::UiElement> hearts;
    for (int i = 0; i < 6; ++i) {
        // Names count from 1 while positions count from 0: i = 0 gives "UI_Hearts_1_3DS" at x 8,
        // and i = 5 gives "UI_Hearts_6_3DS" at x 88, which ends at 96 inside the 100-wide parent.
        hearts.push_back(uiElement(3, "UI_Hearts_" + std::to_string(i + 1) + "_3DS", 8.0f + 16.0f * i, 0, 8, 8,
                                   "no_such_heart_layout"));
    }
    assets::UiLayout main;
    main.root = uiElement(
        1, "Root", 0, 0, 400, 240, "",
        {uiElement(1, "UI_HUD_3DS", 0, 0, 48, 48, "",
                   {uiElement(2, "UI_HUD_Image_3DS", 0, 0, 16, 16, "heartsbg_layout.png"),
                    uiElement(2, "UI_portrait", 16, 0, 16, 16, "portrait_layout.png")}),
         uiElement(1, "UI_Hearts", 0, 40, 100, 16, "", hearts),
         uiElement(1, "Stud_Count", 200, 0, 100, 40, "", {uiElement(1, "Studs_Count", 20, 10, 60, 20)}),
         uiElement(2, "userControl", 300, 100, 8, 8, "missing_usercontrol.png")});
    // The number after the element name picks the animated property: 2 is y here, while 1 is x and
    // 6 is opacity in the layouts below. The durations are the header's constants, so tests can
    // step time by the same values.
    main.storyboards = {{"Studs_ON", {timedTrack("Stud_Count", 2, -40, 0, kHudStudsOn)}},
                        {"Studs_OFF", {timedTrack("Stud_Count", 2, 0, -40, kHudStudsOff)}}};
    return main;
}

assets::UiLayout hudHeartLayout(float loopDuration) {
    assets::UiLayout heart;
    heart.root = uiElement(1, "HeartRoot", 0, 0, 8, 8, "", {uiElement(2, "UI_Heart_Image_3DS", 0, 0, 8, 8, "heart.png")});
    assets::UiTrack loop = linearTrack("UI_Heart_Image_3DS", 6, 0.25f, 1.0f);
    // Only the track's length changes, not its keys: with loopDuration 2 the ramp from 0.25 to 1
    // still ends at 1 s, halfway through the track.
    loop.duration = loopDuration;
    heart.storyboards = {{"Gain_Heart", {timedTrack("UI_Heart_Image_3DS", 6, 0, 1, 0.25f)}},
                         {"Lose_Heart", {timedTrack("UI_Heart_Image_3DS", 6, 1, 0, 0.5f)}},
                         {"Loop_Heart", {loop}}};
    return heart;
}

// Red rises and green falls by 15 per frame, so frame 5 is {85, 175, 77} and frame 15 is {235, 25,
// 77}. Both channels fit a byte for k from 0 to 16 and would wrap beyond that. No colour in
// hudcolour has blue 77, so a stud pixel cannot be mistaken for another HUD picture.
Rgba hudStudFrameColour(int k) {
    return {static_cast<std::uint8_t>(10 + 15 * k), static_cast<std::uint8_t>(250 - 15 * k), 77, 255};
}

void addHudEntries(ArchiveWriter& writer, float loopDuration) {
    using namespace hudcolour;
    Picture sheet = solidPicture(128, 128, {});
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            // Frames run row by row, and the integer divisions pick the frame: pixel (40, 70) lies
            // in column 1 of row 2, so it takes frame 2 * 4 + 1 = 9.
            sheet.pixels[static_cast<std::size_t>(y) * 128 + x] = hudStudFrameColour(y / 32 * 4 + x / 32);
        }
    }
    // The 95 widths starting at the space cover codes 32 to 126, the whole printable ASCII range.
    const BlockFont font = blockFont(' ', 10, 7, std::vector<int>(95, 3));
    // The pictures that hudMainLayout itself names, "heartsbg_layout.png" and
    // "portrait_layout.png", get no entry here; backgrounds and portraits are stored under their
    // own names. The extended list holds one character, the UTF-8 pair C5 93 (U+0153).
    writer.add("sprites/ui_hud/blend/main.bxaml", layoutFile(hudMainLayout()))
        .add("sprites/ui_hud/blend/images/ui_hearts_control.bxaml", layoutFile(hudHeartLayout(loopDuration)))
        .add("sprites/ui_hud/blend/images/heartsbg_cop.bpng", pictureFile(solidPicture(16, 16, kBackground)))
        .add("sprites/ui_hud/blend/images/heartsbg_generic.bpng", pictureFile(solidPicture(16, 16, kGeneric)))
        .add("sprites/portraits/police.bpng", pictureFile(solidPicture(16, 16, kPortrait)))
        .add("sprites/portraits/car.bpng", pictureFile(solidPicture(16, 16, kVehiclePortrait)))
        .add("sprites/ui_hud/blend/images/heart.bpng", pictureFile(solidPicture(8, 8, kHeart)))
        .add("sprites/ui_hud/blend/images/ui_heartvehicle_3ds.bpng", pictureFile(solidPicture(8, 8, kVehicleHeart)))
        .add("sprites/commonkolv/pickups_commonstud.btga", pictureFile(sheet))
        .add("sprites/ui_hud/ui_cameralocked.btga", pictureFile(solidPicture(16, 24, kLock)))
        .add("localisation/extended_chars_utf8.txt", extendedList({"\xC5\x93"}))
        .add("fonts/frontendfont.tnf", font.tnf)
        .add("fonts/frontendfont.btga", pictureFile(font.page));
}

// Collects the entries in a temporary writer and copies them across, so both overloads supply the
// same names and data. The inner call picks the writer overload by its argument type and does not
// recurse.
void addHudEntries(UiArchive& archive, float loopDuration) {
    ArchiveWriter writer;
    addHudEntries(writer, loopDuration);
    for (const ArchiveItem& item : writer.items()) archive.add(item.name, item.data);
}

assets::UiLayout mapButtonsLayout() {
    const char* names[] = {"buttonScan", "buttonExit", "buttonChars", "buttonAudio", "buttonRedBricks",
                           "buttonFreeplay", "buttonHint", "area_0", "area_1", "area_2", "area_3", "area_4",
                           "area_5", "area_exit"};
    std::vector<assets::UiElement> children{uiElement(2, "blackBG", 0, 0, 320, 240, "black.png")};
    for (int i = 0; i < 14; ++i) {
        // Two rows of seven share the same x positions: i = 1 sits at (48, 200) and i = 8 at (48,
        // 100). The loop bound of 14 must match the length of names.
        const float x = 8.0f + 40.0f * static_cast<float>(i < 7 ? i : i - 7);
        children.push_back(uiElement(3, names[i], x, i < 7 ? 200.0f : 100.0f, 16, 16, "button"));
    }
    for (int i = 0; i < 8; ++i) {
        children.push_back(uiElement(2, "portrait_" + std::to_string(i), 0, 0, 8, 8, "missing_portrait.png"));
    }
    children.push_back(uiElement(1, "textWindow", 0, 0, 8, 8));
    assets::UiLayout panel;
    panel.root = uiElement(1, "Root", 0, 0, 320, 240, "", children);
    assets::UiTrack slide = linearTrack("buttonScan", 1, 0, 100);
    // The duration is shorter than the keys, which lie at 0 and 1 s, so one pass ends halfway
    // between them, at x 50 rather than 100.
    slide.duration = 0.5f;
    slide.repeat = 3;
    assets::UiTrack plain = linearTrack("buttonExit", 2, 0, 10);
    plain.duration = 0.4f;
    assets::UiTrack backwards = linearTrack("buttonHint", 2, 0, 10);
    backwards.duration = 1.0f;
    backwards.repeat = -2;
    panel.storyboards = {{"slide", {slide}}, {"plain", {plain}}, {"backwards", {backwards}}};
    return panel;
}

assets::UiLayout mapButtonLayout() {
    assets::UiLayout button;
    button.root = uiElement(1, "LayoutRoot", 0, 0, 16, 16, "", {uiElement(2, "icon", 0, 0, 8, 8, "icon.png")});
    return button;
}

assets::UiLayout buildPromptLayout() {
    assets::UiLayout layout;
    layout.root = uiElement(1, "Root", 0, 0, 400, 240, "",
                            {uiElement(1, "objectName", 100, 20, 200, 12), uiElement(1, "objectCost", 100, 40, 200, 12),
                             uiElement(2, "objectImage", 20, 20, 16, 16, "images/default.png"),
                             uiElement(1, "prompts", 100, 200, 200, 12),
                             uiElement(2, "buyButton", 150, 196, 16, 16, "buy.png"),
                             uiElement(2, "brickPlaceholder1", 0, 0, 8, 8, "missing_brick.png"),
                             uiElement(2, "brickPlaceholder2", 8, 0, 8, 8, "missing_brick.png")});
    // Opacity goes from 1 to 1, so this track alters nothing on screen and matters only for its
    // length and its negative repeat. At 0.4 s it outlasts the 0.3 s track beside it and so sets
    // the length of "TransitionOff".
    assets::UiTrack backwards = timedTrack("buyButton", 6, 1, 1, 0.4f);
    backwards.repeat = -1;
    layout.storyboards = {{"TransitionOn", {timedTrack("objectName", 1, 0, 0, 0.5f)}},
                          {"TransitionOff", {timedTrack("objectName", 1, 0, 0, 0.3f), backwards}}};
    return layout;
}

std::vector<std::pair<std::string, assets::UiLayout>> scannerLayouts() {
    const std::string folder = "sprites/blend/drc_scanner/";
    // Deriving the picture from the element name keeps the two in step: image("needle", 0, 0)
    // shows "needle.png" at 16 x 16. Images meant to have no picture are built with uiElement
    // instead.
    const auto image = [](const std::string& name, float x, float y, float w = 16, float h = 16) {
        return uiElement(2, name, x, y, w, h, name + ".png");
    };
    std::vector<std::pair<std::string, assets::UiLayout>> out;

    assets::UiLayout frame;
    frame.root = uiElement(1, "Root", 0, 0, 1024, 512, "",
                           {uiElement(2, "Physical", 0, 0, 16, 16, "missing.png"),
                            uiElement(2, "Sonar", 0, 0, 16, 16, "missing.png"),
                            uiElement(2, "Signal_Meter", 0, 0, 16, 16, "missing.png"),
                            uiElement(2, "Reticule_Audio", 0, 0, 16, 16, "missing.png"),
                            uiElement(1, "info_top", 200, 40, 100, 50), uiElement(1, "info_bot", 200, 400, 100, 50),
                            uiElement(3, "Zoom_Meter", 120, 40, 16, 16, "zoom_meter"), image("Corner", 200, 100)});
    out.emplace_back(folder + "drc_scanner.bxaml", frame);

    assets::UiLayout zoom;
    zoom.root = uiElement(1, "ZoomRoot", 0, 0, 16, 16, "", {image("needle", 0, 0)});
    // The keys span the first second only, so the needle reaches 100 at 1 s while the track runs
    // on to 2 s.
    assets::UiTrack needle = linearTrack("needle", 1, 0, 100);
    needle.duration = 2.0f;
    zoom.storyboards = {{"Zoom", {needle}}};
    out.emplace_back(folder + "zoom_meter.bxaml", zoom);

    assets::UiLayout ring;
    ring.root = uiElement(1, "RingRoot", 0, 0, 256, 256, "", {image("ring", 128, 128)});
    ring.storyboards = {{"Pulse", {timedTrack("ring", 6, 1, 0, 1.1f)}}};
    out.emplace_back(folder + "soundpulse.bxaml", ring);

    assets::UiLayout centre;
    centre.root = uiElement(1, "CentreRoot", 0, 0, 32, 32, "", {image("dot", 0, 0)});
    // A constant opacity gives the storyboard a length to time without changing how the dot looks;
    // the first two reticle storyboards and the scan meter do the same.
    centre.storyboards = {{"Pulsing", {timedTrack("dot", 6, 1, 1, 0.459f)}}};
    out.emplace_back(folder + "soundcentre.bxaml", centre);

    assets::UiLayout reticle;
    reticle.root = uiElement(1, "ReticleRoot", 0, 0, 64, 64, "", {image("ret", 0, 0, 32, 32)});
    reticle.storyboards = {{"Ret_LockingOn", {timedTrack("ret", 6, 1, 1, 0.5f)}},
                           {"Ret_Focus", {timedTrack("ret", 6, 1, 1, 0.25f)}},
                           {"Reticule_Spinner", {timedTrack("ret", 2, 0, 60, 6.0f)}}};
    out.emplace_back(folder + "reticule_audio.bxaml", reticle);

    assets::UiLayout meter;
    meter.root = uiElement(1, "MeterRoot", 0, 0, 16, 16, "", {image("meter", 0, 0)});
    meter.storyboards = {{"Scanning", {timedTrack("meter", 6, 1, 1, 1.0f)}}};
    out.emplace_back(folder + "scanmeter.bxaml", meter);

    // The loop variable is a std::string so that the + below joins text; two C string literals
    // cannot be added. Each name also matches a box in the frame layout and forms the file name,
    // as in "info_top.bxaml".
    for (const std::string panel : {"info_top", "info_bot"}) {
        assets::UiLayout info;
        info.root = uiElement(1, "InfoRoot", 0, 0, 64, 16, "",
                              {uiElement(2, panel + "_box", 0, 0, 32, 16, "missing_box.png"),
                               uiElement(2, panel + "_i", 32, 0, 16, 16, "missing_i.png"),
                               uiElement(2, panel + "_object_icon", 48, 0, 16, 16, "missing_icon.png")});
        info.storyboards = {{"InfoOn", {timedTrack(panel + "_box", 6, 1, 1, 0.7f)}},
                            {"InfoOff", {timedTrack(panel + "_box", 6, 1, 1, 0.2f)}}};
        out.emplace_back(folder + panel + ".bxaml", info);
    }
    return out;
}

// The row's position in the list is the character id, so order matters and a gap needs a filler
// row. Type 5 marks the text column and 1 the numeric ones: {"police", 7} becomes the row 0,
// "police", 0, 7.
Bytes charactersTable(const std::vector<std::pair<std::string, std::uint32_t>>& rows) {
    TableSheetSpec sheet;
    sheet.types = {1, 5, 1, 1};
    for (const auto& [portrait, key] : rows) sheet.rows.push_back({0, portrait, 0, key});
    return writeTable({sheet});
}

Bytes levelsTable(const std::vector<std::pair<std::string, std::uint32_t>>& rows) {
    TableSheetSpec sheet;
    // All 22 columns start as numeric, then the last becomes text. The cells below follow the same
    // pattern, with zeros wherever the overlays read nothing.
    sheet.types.assign(22, 1);
    sheet.types[21] = 5;
    for (const auto& [name, key] : rows) {
        std::vector<TableCell> cells(22, TableCell(0));
        cells[11] = key;
        cells[21] = name;
        sheet.rows.push_back(cells);
    }
    return writeTable({sheet});
}

// Column 0 is a zero filler that puts the icon name at column 1. An empty list still writes a
// sheet with its two column types and no rows.
Bytes poiTable(const std::vector<std::string>& icons) {
    TableSheetSpec sheet;
    sheet.types = {1, 5};
    for (const std::string& icon : icons) sheet.rows.push_back({0, icon});
    return writeTable({sheet});
}

}  // namespace vorel::testsupport
