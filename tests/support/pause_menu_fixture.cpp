/*
 * Builds the layouts, solid-colour pictures, texts and levels table that menu tests read, and
 * stores them in a front-end fixture as file bytes under archive paths. The layout builders return
 * plain structures; addPauseMenuData turns them into files and writes the pictures they use, with
 * .bpng in place of .png. Text keys tie the parts together: gameTexts feeds both the text file and
 * pauseFixtureText, so a test can look up the string it should see, and the levels table refers to
 * keys from the same map.
 */
#include "tests/support/pause_menu_fixture.hpp"

#include "tests/support/layout_writer.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/table_writer.hpp"
#include "tests/support/text_writer.hpp"
#include "tests/support/ui_fixture.hpp"

#include <algorithm>
#include <map>
#include <vector>

namespace vorel::testsupport {

namespace {

using namespace pausecolour;

// An opacity track that holds 1: a storyboard of that length that changes nothing.
assets::UiStoryboard still(const std::string& name, const std::string& target, float seconds) {
    // The track runs from 1 to 1, so only its length matters: a test has a known time to wait for
    // the storyboard to end, while the element stays as laid out.
    return {name, {timedTrack(target, 6, 1, 1, seconds)}};
}

assets::UiLayout roundMenuLayout() {
    std::vector<assets::UiElement> children;
    // Left edges, not centres: a button is 40 wide, so 20 is taken off the named centres. 160 - 20
    // gives 140 for Button_3, the middle one. The outer two, at 20 and 260, have their centres at
    // 40 and 280.
    const float ringX[5] = {20, kFixtureRingLeftX - 20, kFixtureRingMiddleX - 20, kFixtureRingRightX - 20, 260};
    for (int i = 0; i < 5; ++i) {
        const std::string name = "Button_" + std::to_string(i + 1);
        children.push_back(uiBox(name, ringX[i], kFixtureRingY - 20, 40, 40,
                               {uiImage(name + "_Image", 0, 0, 40, 40, "button.png"),
                                uiImage(name + "_New", 28, 0, 12, 12, "new.png")}));
    }
    // Two sets of ten tiles share the same places, the plain names first and the _Old names after
    // them.
    for (const bool old : {false, true}) {
        for (int slot = 0; slot < 10; ++slot) {
            // slot / 5 must stay an integer division, done before the cast, to give the row: slot
            // 7 is column 2 of row 1, so x = 20 + 112 = 132 and y = 30 + 60 = 90.
            children.push_back(uiElement(3, "itemSmall_" + std::to_string(slot) + (old ? "_Old" : ""),
                                         20.0f + 56.0f * static_cast<float>(slot % 5),
                                         30.0f + 60.0f * static_cast<float>(slot / 5), 48, 48, "ItemSmall"));
        }
    }
    assets::UiElement left = uiImage("Left_Arrow", 0, 60, 16, 32, "arrow.png");
    left.opacity = kFixtureArrowOpacity;
    assets::UiElement right = uiImage("Right_Arrow", 304, 60, 16, 32, "arrow.png");
    right.opacity = kFixtureArrowOpacity;
    children.push_back(left);
    children.push_back(right);
    // Both use hidden.png, which addPauseMenuData fills with frontcolour::kAlwaysHidden, so a test
    // can look for that colour to tell whether either was drawn.
    for (const char* name : {"backButton", "selectButton"}) children.push_back(uiImage(name, 0, 0, 8, 8, "hidden.png"));
    children.push_back(uiBox("TEXT_Title", 4, 2, 200, 10));
    children.push_back(uiBox("TEXT_Subtitle", 4, 14, 200, 10));
    // The three icon labels share one box, so a text handed from one to another keeps its place.
    children.push_back(uiBox("TEXT_Icon", 100, 194, 120, 10));
    children.push_back(uiBox("TEXT_Icon_In", 100, 194, 120, 10));
    children.push_back(uiBox("TEXT_Icon_Out", 100, 194, 120, 10));
    children.push_back(uiBox("TEXT_ItemName", 60, 142, 200, 10));
    children.push_back(uiBox("PageNumber", 280, 14, 40, 10));
    assets::UiLayout layout;
    // Moves the list into the root, so children have to be added above this line.
    layout.root = uiBox("Root", 0, 0, 320, 240, std::move(children));
    // Left_Move and Right_Move are the only storyboards here whose value changes: over 0.15
    // seconds it goes from 0 to 40, or to -40, on Button_3. The others just last for their time.
    // Where a length comes from a constant in the header, a test that waits by the same constant
    // follows a change made there.
    layout.storyboards = {still("TransitionOn", "Root", kFixtureRingOn),
                          still("TransitionOn_Round", "Button_3", kFixtureRingOn),
                          still("Loop", "Button_3", 1.0f),
                          assets::UiStoryboard{"Left_Move", {timedTrack("Button_3", 1, 0, 40, 0.15f)}},
                          assets::UiStoryboard{"Right_Move", {timedTrack("Button_3", 1, 0, -40, 0.15f)}},
                          still("TransitionOff_Round", "Button_3", kFixtureRingOff),
                          still("TransitionOff", "Root", 0.25f),
                          still("Blockbuster_On", "itemSmall_0", kFixtureBlockbusterOn),
                          still("Blockbuster_LeftMove", "itemSmall_0", 0.15f),
                          still("Blockbuster_RightMove", "itemSmall_0", 0.15f)};
    return layout;
}

assets::UiLayout tileLayout() {
    assets::UiLayout layout;
    // The size equals the 48 by 48 box of the itemSmall elements in roundMenuLayout, so offsets in
    // here add to the slot's corner without scaling: the portrait's centre, 4 + 20 = 24, lands at
    // (44, 54) for slot 0.
    layout.root = uiBox("Root", 0, 0, 48, 48,
                      {uiImage("itemSmallBG", 0, 0, 48, 48, "tilebg.png"),
                       uiImage("itemSmallPortrait", 4, 4, 40, 40, "portrait.png"),
                       uiImage("itemSmallIconLocked", 0, 0, 12, 12, "locked.png"),
                       uiImage("newItemSmall", 36, 0, 12, 12, "new.png"), uiImage("giftItemSmall", 36, 36, 12, 12, "gift.png")});
    layout.storyboards = {still("Show", "Root", 0.1f), still("Hide", "Root", 0.1f), still("default", "Root", 0.05f),
                          still("pressed", "Root", 0.1f), still("outlined", "Root", 0.1f)};
    return layout;
}

assets::UiLayout topLayout() {
    std::vector<assets::UiElement> children;
    for (int i = 0; i < 6; ++i) {
        // Item 5 starts at 20 + 300 = 320 and ends at 368, inside the root's width of 400. The
        // child names repeat from box to box, so the name icon alone does not tell which item is
        // meant.
        children.push_back(uiBox("genericItem_" + std::to_string(i), 20.0f + 60.0f * static_cast<float>(i), 60, 48, 48,
                               {uiImage("icon", 0, 0, 48, 48, "icon.png"), uiImage("icon_Locked", 0, 0, 48, 48, "locked.png")}));
    }
    children.push_back(uiBox("abilityItem_0", 20, 130, 48, 48,
                           {uiImage("icon", 0, 0, 48, 48, "icon.png"), uiImage("icon_Locked", 0, 0, 48, 48, "locked.png")}));
    children.push_back(uiBox("portrait", 300, 130, 64, 64,
                           {uiImage("border", 0, 0, 64, 64, "border.png"), uiImage("icon_Locked", 0, 0, 64, 64, "locked.png")}));
    assets::UiLayout layout;
    layout.root = uiBox("Root", 0, 0, 400, 240, std::move(children));
    layout.storyboards = {still("TransitionOn", "Root", kFixtureTopOn), still("TransitionOff", "Root", kFixtureTopOff)};
    return layout;
}

assets::UiLayout backButtonLayout() {
    assets::UiLayout layout;
    // The root needs no children: it gives the button its area and the two storyboards their
    // target.
    layout.root = uiBox("Root", 0, 0, 100, 30);
    layout.storyboards = {still("TransitionOn", "Root", 0.2f), still("TransitionOff", "Root", 0.15f)};
    return layout;
}

const std::map<std::uint32_t, std::string>& gameTexts() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid, and iterators from separate calls belong to the same map, which pauseFixtureText
    // relies on.
    static const std::map<std::uint32_t, std::string> texts = {
        {0xa8caa86d, "Resume"},        {0xba538c9e, "Options"},   {0xf63f20ba, "Credits"},
        {0xb5f4aa1e, "Exit"},          {0xc8c9ea6e, "Paused"},    {0x1bb8e015, "Main menu"},
        {0x715c59fc, "Select"},        {0x4a6848ca, "Sound"},     {0x3e17bd14, "Music"},
        {0x27bcbd1b, "Invert camera"}, {0x2c187527, "On"},        {0x004e1381, "Off"},
        {0xf5479ed8, "Language"},      {0x4f11523f, "English"},   {0x04ee198b, "French"},
        {0x952b154f, "Italian"},       {0x04723177, "German"},    {0xf7468743, "Spanish"},
        {0x363c0017, "Dutch"},         {0xf63a151e, "Danish"},    {0xeecdb206, "Portuguese"},
        {0x3f283c62, "Russian"},       {0x90a614ef, "Awards"},    {0xc6103ad9, "All levels"},
        {0x1e7e1002, "Level two"},     {0x1e7e1003, "Level three"}, {0x1e7e1004, "Level four"},
        {0x1e7e1005, "Level five"},    {0x1e7e1006, "Level six"},   {0x1e7e1007, "Level seven"},
        {0x1e7e1008, "Level eight"}};
    return texts;
}

// Turns a map into the bytes of a text file, with keys in ascending unsigned order: among the game
// texts 0x004e1381 (Off) comes first and 0xf7468743 (Spanish) last.
Bytes table(const std::map<std::uint32_t, std::string>& texts) {
    std::vector<LocText> list;
    for (const auto& [key, text] : texts) list.push_back({key, text});  // a map keeps its keys in order
    return locFile(list);
}

}  // namespace

std::string pauseFixtureText(std::uint32_t key) {
    // This key belongs to the system texts and not to gameTexts, so its string is repeated here
    // and must stay equal to the one written at the end of addPauseMenuData.
    if (key == 0x08be4916) return "Back";
    const auto it = gameTexts().find(key);
    return it == gameTexts().end() ? std::string() : it->second;
}

FrontEndFixture& addPauseMenuData(FrontEndFixture& f) {
    // The layouts name their pictures without a folder, such as button.png, and the matching entry
    // lies in the layout's own folder as button.bpng. Renaming a picture means changing both
    // places.
    f.with("sprites/ui_roundaboutmenu/main.bxaml", layoutFile(roundMenuLayout()));
    f.with("sprites/ui_roundaboutmenu/itemsmall.bxaml", layoutFile(tileLayout()));
    f.with("sprites/blend/pausetop/pausetop.bxaml", layoutFile(topLayout()));
    f.with("sprites/blend/ui_frontend/backbutton.bxaml", layoutFile(backButtonLayout()));
    f.with("sprites/ui_roundaboutmenu/button.bpng", solidPictureFile(40, 40, kRingButton));
    f.with("sprites/ui_roundaboutmenu/new.bpng", solidPictureFile(16, 16, {255, 255, 0, 255}));
    f.with("sprites/ui_roundaboutmenu/arrow.bpng", solidPictureFile(16, 32, kArrow));
    f.with("sprites/ui_roundaboutmenu/hidden.bpng", solidPictureFile(8, 8, frontcolour::kAlwaysHidden));
    f.with("sprites/ui_roundaboutmenu/tilebg.bpng", solidPictureFile(48, 48, kTileBack));
    f.with("sprites/ui_roundaboutmenu/portrait.bpng", solidPictureFile(40, 40, {100, 100, 100, 255}));
    f.with("sprites/ui_roundaboutmenu/locked.bpng", solidPictureFile(16, 16, {10, 10, 10, 255}));
    f.with("sprites/ui_roundaboutmenu/gift.bpng", solidPictureFile(16, 16, {250, 0, 250, 255}));
    const char* const items[4] = {"resume", "options", "credits", "exit"};
    // Resume has its named colour; the others differ in red, which is 60 * i: 60 for options, 120
    // for credits and 180 for exit. The cast is required because a brace list does not allow
    // narrowing from a variable int.
    for (int i = 0; i < 4; ++i) {
        f.with(std::string("sprites/ui_statusscreen/ui_statusscreen_") + items[i] + ".bpng",
               solidPictureFile(40, 40, i == 0 ? kResume : Rgba{static_cast<std::uint8_t>(60 * i), 90, 90, 255}));
    }
    for (const char* row : {"sfx", "music", "invertcamera", "language"}) {
        // The four rows share one colour, so a test cannot tell them apart by their pictures.
        f.with(std::string("sprites/ui_statusscreen/options/ui_options_") + row + ".bpng", solidPictureFile(40, 40, {90, 60, 200, 255}));
    }
    const char* const languages[9] = {"uk", "french", "italian", "german", "spanish",
                                      "dutch", "danish", "portuguese", "russian"};
    for (int i = 0; i < 9; ++i) {
        // Green rises by 20 per language, from 20 for French to 160 for Russian. Russian then has
        // the same green as kLanguageUk, but its blue is 160 against 20, so the two still differ.
        f.with(std::string("sprites/ui_statusscreen/languages/ui_language_") + languages[i] + ".bpng",
               solidPictureFile(40, 40, i == 0 ? kLanguageUk : Rgba{20, static_cast<std::uint8_t>(20 * i), 160, 255}));
    }
    f.with("sprites/blend/pausetop/icon.bpng", solidPictureFile(48, 48, {50, 50, 50, 255}));
    f.with("sprites/blend/pausetop/locked.bpng", solidPictureFile(48, 48, frontcolour::kAlwaysHidden));
    f.with("sprites/blend/pausetop/border.bpng", solidPictureFile(64, 64, {70, 70, 70, 255}));
    for (const char* icon : {"sprites/blend/drc_scanner/images/icons/ui_scanner_redbrick.bpng",
                             "sprites/blend/drc_scanner/images/icons/ui_scanner_charactertoken.bpng",
                             "sprites/blend/drc_scanner/images/icons/ui_scanner_vehicletoken.bpng",
                             "sprites/blend/drc_scanner/images/icons/ui_scanner_postcardpoint.bpng",
                             "sprites/ui_statusscreen/progressicons/ui_progressicons_superbuildits.bpng",
                             "sprites/ui_statusscreen/progressicons/ui_progressicons_ramps.bpng",
                             "sprites/blend/drc_scanner/images/icons/ui_scanner_distressedcitizen.bpng"}) {
        // These icons share kTopIcon, which differs from the grey of icon.bpng: a test can see
        // that the layout's own picture was replaced, but not by which icon.
        f.with(icon, solidPictureFile(48, 48, kTopIcon));
    }
    f.with("sprites/blend/pausetop/images/portrait_border_cop.bpng", solidPictureFile(64, 64, kTopBorder));

    f.with("sprites/ui_shop/ui_shop_topscreen.btga", solidPictureFile(400, 240, kAwardTop));
    f.with("sprites/ui_awardviewer/ui_awardviewer_general.bpng", solidPictureFile(40, 40, {10, 90, 10, 255}));
    // The hub and the intro take rows 0 and 1 with text key 0, so that for the rest the row index
    // equals k: level2 is row 2.
    std::vector<LevelsTableRow> rows = {{"hub", 0}, {"intro", 0}};
    for (std::uint32_t k = 2; k <= 8; ++k) {
        const std::string scene = "level" + std::to_string(k);
        // The sum lands on the level names in gameTexts: k = 2 gives 0x1e7e1002, "Level two", and
        // k = 8 gives 0x1e7e1008, "Level eight". A higher bound needs a new text as well.
        rows.push_back({scene, 0x1e7e1000 + k});
        // Red is 30 * k, from 60 up to 240. With k = 9 it would be 270, which the cast wraps to
        // 14.
        f.with("sprites/ui_levelselect/portraits/" + scene + ".bpng",
               solidPictureFile(40, 40, {static_cast<std::uint8_t>(30 * k), 10, 10, 255}));
    }
    f.with("tables/tableslevels.bxls", writeTable({levelsSheet(rows)}));

    f.with("localisation/gametext_uk.loc", table(gameTexts()));
    f.with("localisation/systemtext_uk.loc", table({{0x08be4916, "Back"}}));
    return f;
}

FrontEndFixture pauseMenuFixture() {
    FrontEndFixture f = frontEndFixture();
    addPauseMenuData(f);
    // Returning the local by name lets it be moved or built in place; returning the reference from
    // addPauseMenuData would copy the fixture.
    return f;
}

}  // namespace vorel::testsupport
