/*
 * Builds a small front end as named archive entries held in memory: a font, texts in two
 * languages, flat-coloured pictures, page layouts with their storyboards, and a levels table.
 * frontEndFixture assembles the whole set, and a test then replaces or drops single entries
 * through with and without before using it. Texts are derived from their file, key and language,
 * so a test can work out the expected string with fixtureText instead of storing it. saveSlot
 * stands apart and packs the bytes of one save slot.
 */
#include "tests/support/front_end_fixture.hpp"

#include "tests/support/layout_writer.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/table_writer.hpp"
#include "tests/support/text_writer.hpp"
#include "tests/support/ui_fixture.hpp"

#include <algorithm>
#include <cstdio>
#include <numbers>

namespace vorel::testsupport {

namespace {

using namespace frontcolour;

// The order matters: frontEndFixture pairs entries 0, 1 and 2 with the game, system and hint keys.
// The names start with different letters, which fixtureText uses to tell the files apart.
const char* const kFiles[3] = {"gametext", "systemtext", "hinttext"};

// Every key the front end looks up, by file.
const std::vector<std::uint32_t> kGameKeys = {
    0x715c59fc, 0x24d3ab6b, 0xa5e2f63f, 0x004f13bc, 0x9e318a31, 0x65213108, 0x4617a2ca, 0x62ab3f48,
    0x62ab3f49, 0x64301deb, 0x71ba2807, 0xe10321ee, 0x2c187527, 0x004e1381, 0x4f11523f, 0x04ee198b,
    0x952b154f, 0x04723177, 0xf7468743, 0xf63a151e, 0x363c0017, 0x3f283c62, 0xeecdb206, kFixtureLocationKey};
const std::vector<std::uint32_t> kSystemKeys = {0x12e3d762, 0x84828812, 0x2c824a40, 0xcbafe6a8,
                                                0xe3f70996, 0x08be4916, 0xd7476f00, 0xe2117397};
const std::vector<std::uint32_t> kHintKeys = {0x926950e8, 0x42ef3429};


// The save icon's storyboard: one turn and a pulse down to half opacity each second.
assets::UiLayout saveIconLayout() {
    assets::UiLayout layout;
    layout.root = uiBox("Root", 0, 0, 64, 64);
    layout.storyboards = {{"Activity",
                           {timedTrack("Root", 5, 0, 2 * std::numbers::pi_v<float>, 1.0f), timedTrack("Root", 6, 1, 0.5f, 1.0f)}}};
    return layout;
}

assets::UiLayout alertLayout() {
    assets::UiLayout layout;
    // Text_Info starts at y 48, below the header that ends at 40, while Text_Info_NoHeader starts
    // at 32 and overlaps the header's place. The two options mirror each other: the first has its
    // text left of the icon, the second has it on the right. They span x 8 to 156 and 164 to 312,
    // which leaves equal margins of 8 on the 320 wide page.
    layout.root = uiBox("Root", 0, 0, 320, 240,
                      {uiImage("FontPlaceholder", 0, 0, 16, 16, "placeholder.png"),
                       uiImage("FontPlaceholder_Small", 300, 0, 16, 16, "placeholder.png"),
                       uiBox("Text_Header", 0, 16, 320, 24), uiBox("Text_Info", 12, 48, 296, 100),
                       uiBox("Text_Info_NoHeader", 12, 32, 296, 120),
                       uiBox("Option1", 8, 184, 148, 40,
                           {uiBox("Text_Option1", 0, 0, 104, 40), uiImage("ButtonIcon1", 108, 4, 32, 32, "icon.png")}),
                       uiBox("Option2", 164, 184, 148, 40,
                           {uiImage("ButtonIcon2", 8, 4, 32, 32, "icon.png"), uiBox("Text_Option2", 44, 0, 104, 40)})});
    layout.storyboards = {{"TransitionOn", {timedTrack("Text_Header", 2, -40, 0, 0.25f)}},
                          {"TransitionOn2", {timedTrack("Option1", 6, 0, 1, 0.25f), timedTrack("Option2", 6, 0, 1, 0.25f)}}};
    return layout;
}

// Drawn at (-80, -16): layout x 300 is bottom-screen x 220.
assets::UiLayout shortcutsLayout() {
    assets::UiLayout layout;
    // The same shift applies to y, so the buttons at layout y 222 land at 206 and end at 236,
    // inside the 240 high screen. The _DS images use the dsmarker picture, whose colour shows up
    // if one of them is drawn.
    layout.root = uiBox("Root", 0, 0, 480, 272,
                      {uiReference("BackButton_3DS", 80, 222, 100, 30, "ShortcutButton"),
                       uiReference("ExtraButton_3DS", 190, 222, 100, 30, "ShortcutButton"),
                       uiReference("SelectButton_3DS", 300, 222, 100, 30, "ShortcutButton"),
                       uiImage("BackButton_DS", 80, 16, 24, 24, "dsmarker.png"),
                       uiImage("SelectButton_DS", 120, 16, 24, 24, "dsmarker.png"),
                       uiImage("ExtraButton_DS", 160, 16, 24, 24, "dsmarker.png")});
    return layout;
}

assets::UiLayout shortcutButtonLayout() {
    assets::UiLayout layout;
    // The root is 100 by 30, the size of the references in the shortcuts layout. TransitionOn
    // moves Button alone; Text_Title is its sibling, not its child.
    layout.root = uiBox("Root", 0, 0, 100, 30,
                      {uiBox("Button", 0, 0, 100, 30, {uiImage("Button_Image", 0, 0, 100, 30, "button.png")}),
                       uiBox("Text_Title", 4, 0, 92, 30)});
    layout.storyboards = {{"TransitionOn", {timedTrack("Button", 1, 40, 0, 0.2f)}}};
    return layout;
}

// The list items slide in from opposite sides over half a second.
assets::UiLayout slotLayout() {
    assets::UiLayout layout;
    // The images named like texts, and NoticePanelBg, all use the marker picture. They stand side
    // by side at y 200, 20 units apart and 16 wide, so they don't cover one another.
    layout.root = uiBox("Root", 0, 0, 320, 240,
                      {uiImage("canvas", 16, 40, 288, 160, "panel.png"), uiBox("Text_Info", 8, 4, 304, 24),
                       uiImage("Text_Header", 0, 200, 16, 16, "marker.png"),
                       uiImage("Text_SubInfo", 20, 200, 16, 16, "marker.png"),
                       uiImage("Text_Confirm", 40, 200, 16, 16, "marker.png"),
                       uiImage("Text_Infoold", 60, 200, 16, 16, "marker.png"),
                       uiImage("NoticePanelBg", 80, 200, 16, 16, "marker.png"),
                       uiReference("ListItem1", 24, 48, 272, 64, "SlotItem"),
                       uiReference("ListItem2", 24, 124, 272, 64, "SlotItem"),
                       uiReference("ListItem3", 24, 176, 272, 24, "SlotItem")});
    // Each Select storyboard acts on the other item: Select_Slot1 takes ListItem2 from 1 to 0 over
    // 0.3 s and leaves ListItem1 alone. ListItem3 has no track in any of them.
    layout.storyboards = {
        {"TransitionOn", {timedTrack("ListItem1", 1, -300, 0, 0.5f), timedTrack("ListItem2", 1, 300, 0, 0.5f)}},
        {"Select_Slot1", {timedTrack("ListItem2", 6, 1, 0, 0.3f)}},
        {"Select_Slot2", {timedTrack("ListItem1", 6, 1, 0, 0.3f)}}};
    return layout;
}

assets::UiLayout slotItemLayout() {
    assets::UiLayout layout;
    // Text_NoData covers x 40 to 240 on the same line as Text_Time and Text_Percent, so filling it
    // together with those would draw texts over each other.
    layout.root = uiBox("Root", 0, 0, 272, 64,
                      {uiImage("Button", 8, 8, 256, 48, "slotbutton.png"), uiBox("Text_SlotNum", 12, 12, 20, 16),
                       uiBox("Text_NoData", 40, 12, 200, 16), uiBox("Text_Time", 40, 12, 100, 16),
                       uiBox("Text_Percent", 140, 12, 120, 16), uiBox("Text_Location", 40, 36, 200, 16),
                       uiBox("Button_ALL", 4, 4, 264, 56)});
    layout.storyboards = {{"ButtonHighlight", {timedTrack("Button", 6, 0.5f, 1, 0.267f)}}};
    return layout;
}

// The key lists above are not sorted, so a copy is put in order here and new keys can be added to
// them anywhere.
Bytes texts(const char* file, const std::vector<std::uint32_t>& keys, const std::string& suffix) {
    std::vector<std::uint32_t> sorted = keys;  // the table keeps its keys in order
    std::sort(sorted.begin(), sorted.end());
    std::vector<LocText> list;
    for (std::uint32_t key : sorted) list.push_back({key, fixtureText(file, key, suffix)});
    return locFile(list);
}

}  // namespace

std::string fixtureText(const std::string& file, std::uint32_t key, const std::string& suffix) {
    char text[32];
    // Key 0x004f13bc of "gametext" with suffix "uk" gives "g004f13bc.uk"; the key is padded to
    // eight digits. An empty file name gives '?' as the first letter. The buffer leaves room for a
    // suffix of 21 characters, and snprintf cuts off a longer one.
    std::snprintf(text, sizeof text, "%c%08x.%s", file.empty() ? '?' : file[0], key, suffix.c_str());
    return text;
}

FrontEndFixture& FrontEndFixture::without(const std::string& name) {
    // Removes every entry of that name; a name that isn't there changes nothing.
    std::erase_if(entries, [&](const auto& entry) { return entry.first == name; });
    return *this;
}

FrontEndFixture& FrontEndFixture::with(const std::string& name, const Bytes& bytes) {
    // Dropping the old entry first keeps the name unique. The replacement goes to the end of the
    // list, so the order of entries changes.
    without(name);
    entries.emplace_back(name, bytes);
    return *this;
}

FrontEndFixture frontEndFixture() {
    FrontEndFixture f;
    // Appends without looking for an entry of the same name, unlike with, so each name added below
    // must be different.
    auto add = [&](const std::string& name, const Bytes& bytes) { f.entries.emplace_back(name, bytes); };

    // Glyphs from the space up to the three extended characters (codes 256..258).
    const std::vector<std::string> extended = {"\xc3\xa9", "\xc3\x9f", "\xe2\x82\xac"};
    // Codes 32 to 258 make 259 - 32 = 227 glyphs, each given the width 3. A further extended
    // character needs a higher end code here as well as its line in the list.
    const BlockFont font = blockFont(32, 8, 7, std::vector<int>(259 - 32, 3));
    add("fonts/frontendfont.tnf", font.tnf);
    add("fonts/frontendfont.btga", pictureFile(font.page));
    add("localisation/extended_chars_utf8.txt", extendedList(extended));
    // Both languages get the same keys, and only the suffix inside each text differs, so a text on
    // screen shows which language it was read from.
    for (const std::string suffix : {"uk", "de"}) {
        add("localisation/gametext_" + suffix + ".loc", texts(kFiles[0], kGameKeys, suffix));
        add("localisation/systemtext_" + suffix + ".loc", texts(kFiles[1], kSystemKeys, suffix));
        add("localisation/hinttext_" + suffix + ".loc", texts(kFiles[2], kHintKeys, suffix));
    }

    add("sprites/splashscreens/splash2top.btga", solidPictureFile(400, 240, kSplashTop));
    add("sprites/splashscreens/splash2bottom.btga", solidPictureFile(320, 240, kSplashBottom));
    // The bottom splash is the one picture here with a separate German version; the top splash has
    // a single entry for both languages.
    add("sprites/splashscreens/splash2bottom_de.btga", solidPictureFile(320, 240, kSplashBottomDe));
    // Each title layer smaller than the one under it, so every layer shows somewhere.
    const int titleSizes[5][2] = {{456, 248}, {400, 200}, {320, 160}, {240, 120}, {160, 80}};
    for (int k = 0; k < 5; ++k) {
        // The file numbers start at 1, so layer k = 0, the largest, is stored as 01 and the
        // smallest as 05.
        add("sprites/ui_frontend/topscreen/ui_3dstopscreenlogobg_0" + std::to_string(k + 1) + "_uk.btga",
            solidPictureFile(titleSizes[k][0], titleSizes[k][1], kTitle[k]));
    }

    add("sprites/ui_saveindicator/ui_saveindicator.btga", solidPictureFile(64, 64, kSaveIcon));
    add("sprites/ui_dialog/ui_dialog_a.btga", solidPictureFile(200, 240, kDialogA));
    add("sprites/ui_dialog/ui_dialog_b.btga", solidPictureFile(200, 240, kDialogB));
    add("sprites/ui_loadingscreens/ui_ls_generic1.btga", solidPictureFile(400, 240, kLoading));
    add("sprites/ui_dialog/ui_dialog_badge.btga", solidPictureFile(64, 64, kBadge));
    add("sprites/buttons/dsbuttona.btga", solidPictureFile(32, 32, kIconA));
    add("sprites/buttons/dsbuttonb.btga", solidPictureFile(32, 32, kIconB));
    add("sprites/blend/awardviewertop/images/bighexbg.bpng", solidPictureFile(256, 128, kCardBackground));
    add("sprites/ui_dialog/ui_dialog_box.btga", solidPictureFile(48, 48, kTextBox));
    add("sprites/blend/savegameflow/images/ui_wexo_bg.bpng", solidPictureFile(320, 240, kSlotBackground));
    add("sprites/blend/ui_frontend/images/screen_extrabutton.bpng", solidPictureFile(104, 32, kExtraButton));

    add("sprites/blend/savegameflow/page_saveicon.bxaml", layoutFile(saveIconLayout()));
    add("sprites/blend/savegameflow/page_alerttext.bxaml", layoutFile(alertLayout()));
    // The placeholder, dsmarker and marker pictures share the colour kAlwaysHidden, so a test can
    // look for all three with one colour.
    add("sprites/blend/savegameflow/placeholder.bpng", solidPictureFile(16, 16, kAlwaysHidden));
    add("sprites/blend/savegameflow/icon.bpng", solidPictureFile(32, 32, kPlaceholder));
    add("sprites/blend/ui_frontend/shortcuts.bxaml", layoutFile(shortcutsLayout()));
    add("sprites/blend/ui_frontend/shortcutbutton.bxaml", layoutFile(shortcutButtonLayout()));
    add("sprites/blend/ui_frontend/button.bpng", solidPictureFile(104, 32, kShortcutButton));
    add("sprites/blend/ui_frontend/dsmarker.bpng", solidPictureFile(24, 24, kAlwaysHidden));
    add("sprites/blend/savegameflow/page_selectslot.bxaml", layoutFile(slotLayout()));
    add("sprites/blend/savegameflow/slotitem.bxaml", layoutFile(slotItemLayout()));
    // The pictures are stored as .bpng although the layouts name them .png. The panel has the size
    // of the canvas box, 288 by 160, and the slot button that of its Button box, 256 by 48.
    add("sprites/blend/savegameflow/panel.bpng", solidPictureFile(288, 160, kSlotPanel));
    add("sprites/blend/savegameflow/marker.bpng", solidPictureFile(16, 16, kAlwaysHidden));
    add("sprites/blend/savegameflow/slotbutton.bpng", solidPictureFile(256, 48, kSlotButton));

    // Level 1 has the location name; level 2 has none.
    add("tables/tableslevels.bxls",
        writeTable({levelsSheet({{"hub", 0}, {"level1", kFixtureLocationKey}, {"level2", 0}})}));
    return f;
}

Bytes saveSlot(bool inUse, std::uint32_t ticks, std::uint16_t permille, std::int8_t level) {
    Bytes slot(kSaveSlotBytes, 0);
    // Numbers are stored low byte first, whatever the machine's own order: 500 permille is 0x01F4,
    // so byte 4 becomes 0xF4 and byte 5 becomes 0x01.
    for (int i = 0; i < 4; ++i) slot[i] = static_cast<std::uint8_t>(ticks >> (8 * i));
    slot[4] = static_cast<std::uint8_t>(permille);
    slot[5] = static_cast<std::uint8_t>(permille >> 8);
    // A negative level keeps its two's complement byte, so -1 is stored as 0xFF.
    slot[6] = static_cast<std::uint8_t>(level);
    // The flag alone marks the slot as used. With inUse false the other values are still written,
    // so a test can make an unused slot that holds leftover numbers.
    if (inUse) slot[7] |= 0x04;
    return slot;
}

}  // namespace vorel::testsupport
