/*
 * Packs small layouts built in memory into an archive, runs the layoutdump program on it and
 * compares the printed text whole. The element, track and key helpers fill in a few fields and
 * leave the rest at their defaults. Fixture writes the archive with its name index and puts the
 * matching options in front of a test's arguments. The tests cover bad command lines, the element
 * tree, storyboards with and without their keys, and the list with one line per layout. A broken
 * layout ends a run with exit code 1 but keeps what was printed before it.
 */
#include "assets/xaml.hpp"

#include "tests/support/archive_writer.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/layout_writer.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vorel::testsupport {
namespace {

using assets::UiElement;
using assets::UiKeyframe;
using assets::UiLayout;
using assets::UiStoryboard;
using assets::UiTrack;

const std::string kTool = VOREL_LAYOUTDUMP;

// The type numbers print as words: 1 is box, 2 is image and 3 is ref. Type 5 is refused as
// unknown, which the bad-layout test uses.
UiElement element(std::int32_t type, const std::string& name, const std::string& source = {}) {
    UiElement e;
    e.type = type;
    e.name = name;
    e.source = source;
    return e;
}

UiTrack track(const std::string& name, std::uint8_t property, float duration, std::int16_t repeat,
              std::vector<UiKeyframe> keys = {}) {
    UiTrack t;
    t.name = name;
    t.property = property;
    t.duration = duration;
    t.repeat = repeat;
    t.keyframes = std::move(keys);
    return t;
}

UiKeyframe key(float time, float value) {
    UiKeyframe k;
    k.time = time;
    k.value = value;
    return k;
}

// An archive of the given entries in a fresh folder, with the options that point the tool
// at it.
struct Fixture : ArchiveFolder {
    using ArchiveFolder::ArchiveFolder;

    // args is a copy, so the inserted options do not reach the caller. They go first, which leaves
    // the test's own arguments in the order it wrote them.
    ProgramResult run(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--qar", qar, "--names", names});
        return runProgram(kTool, args);
    }
};

std::string usageError() {
    return "vorel-layoutdump: usage: vorel-layoutdump [--qar F] [--names CSV] (--list | [--tracks] "
           "sprites/<path>.bxaml...)\n";
}

TEST(LayoutDumpCommandLine, BadArgumentsFailBeforeAnythingIsPrinted) {
    // Declared before cases, because rows build arguments and expected errors from its paths.
    const Fixture fixture({{"sprites/a.bxaml", layoutFile({element(1, "root"), {}})}});
    const struct {
        const char* label;
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {"no arguments", {}, usageError()},
        {"only --tracks", {"--tracks"}, usageError()},
        {"only archive options", {"--qar", fixture.qar, "--names", fixture.names}, usageError()},
        {"--list with a layout", {"--list", "sprites/a.bxaml"}, usageError()},
        {"layout before --list", {"sprites/a.bxaml", "--tracks", "--list"}, usageError()},
        {"--qar last", {"sprites/a.bxaml", "--qar"}, "vorel-layoutdump: missing value: ''\n"},
        {"--names last", {"--list", "--names"}, "vorel-layoutdump: missing value: ''\n"},
        {"--qar empty", {"--qar", "", "--list"}, "vorel-layoutdump: empty value: ''\n"},
        {"unknown option", {"--list", "--all"}, "vorel-layoutdump: unknown option: '--all'\n"},
        {"lone dash", {"-", "sprites/a.bxaml"}, "vorel-layoutdump: unknown option: '-'\n"},
        {"archive missing", {"--qar", fixture.qar + ".gone", "--list"},
         "vorel-layoutdump: cannot open archive: " + fixture.qar + ".gone\n"},
        {"name index missing", {"--qar", fixture.qar, "--names", fixture.names + ".gone", "--list"},
         "vorel-layoutdump: cannot open name index: " + fixture.names + ".gone\n"},
        {"layout not in archive",
         {"--qar", fixture.qar, "--names", fixture.names, "sprites/b.bxaml"},
         "vorel-layoutdump: not in archive: sprites/b.bxaml\n"},
        // An empty argument is a layout path like any other.
        {"empty layout path", {"--qar", fixture.qar, "--names", fixture.names, ""},
         "vorel-layoutdump: not in archive: \n"},
    };
    // Calls the program directly, not through Fixture::run, since some rows need the archive
    // options wrong or absent. An unknown option is reported even when no archive is named, and a
    // layout that cannot be found does not get its heading line printed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ProgramResult result = runProgram(kTool, c.args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.error);
    }
}

TEST(LayoutDumpElements, OneLinePerElementWithOnlyTheFieldsThatDiffer) {
    // Each row is one child of the root; the line shows what the element differs in.
    UiElement logo = element(2, "logo", "logo.tga");
    logo.x = 10;
    logo.y = 20;
    logo.width = 64;
    logo.height = 32;
    UiElement styled = element(1, "panel");
    styled.x = 0.5f;
    styled.y = -3;
    styled.width = 100;
    styled.height = 50;
    // From here on come fields that are printed when they differ from their defaults. A pair is
    // printed whole when one half differs: scaleX 2 gives "scale 2,1" and originX 0.5 gives
    // "origin 0.5,0".
    styled.opacity = 0.5f;
    styled.scaleX = 2;
    styled.originX = 0.5f;
    styled.flags = 0x1a;
    styled.font = 3;
    styled.align = 2;
    UiElement scaledY = element(3, "button", "ui_button");
    scaledY.scaleY = 1.5f;
    UiElement originY = element(1, "pivot");
    originY.originY = 0.25f;
    originY.flags = 0x8000;
    UiElement hidden = element(1, "hidden");
    // Zero is not the default opacity, so it has to be printed; an element at the default shows no
    // opacity field.
    hidden.opacity = 0;
    UiElement digits = element(2, "blank", "");  // an image without a picture shows no <>
    // Numbers keep six significant digits: 1e6 becomes 1e+06 and a third becomes 0.333333.
    digits.x = 1e6f;
    digits.y = 1.0f / 3.0f;
    digits.width = 400;
    digits.height = -0.125f;
    UiElement unchanged = element(2, "stored", "x.tga");
    unchanged.rotation = 1;  // rotation, colour and the extra fields are not shown
    unchanged.colour = {0, 0, 0, 0};
    unchanged.extraWord = 9;
    const struct {
        UiElement element;
        std::string line;
    } rows[] = {
        {logo, "image logo <logo.tga> pos 10,20 size 64,32"},
        {styled, "box panel pos 0.5,-3 size 100,50 opacity 0.5 scale 2,1 origin 0.5,0 flags 0x1a font 3 align 2"},
        {scaledY, "ref button <ui_button> pos 0,0 size 0,0 scale 1,1.5"},
        {originY, "box pivot pos 0,0 size 0,0 origin 0,0.25 flags 0x8000"},
        {hidden, "box hidden pos 0,0 size 0,0 opacity 0"},
        {digits, "image blank pos 1e+06,0.333333 size 400,-0.125"},
        {unchanged, "image stored <x.tga> pos 0,0 size 0,0"},
    };

    UiLayout layout;
    layout.root = element(1, "screen");
    layout.root.width = 400;
    layout.root.height = 240;
    std::string expected = "# sprites/title.bxaml\nbox screen pos 0,0 size 400,240\n";
    // Adds a row to the layout and to the expected text together, so the two stay in the same
    // order.
    for (const auto& row : rows) {
        layout.root.children.push_back(row.element);
        expected += "  " + row.line + "\n";
    }
    // Deeper elements indent two blanks per level.
    UiElement nested = element(1, "outer");
    nested.children.push_back(element(1, "middle"));
    nested.children.back().children.push_back(element(3, "inner", "ui_inner"));
    // push_back copies nested, so its own children must be in place by now.
    layout.root.children.push_back(nested);
    expected +=
        "  box outer pos 0,0 size 0,0\n"
        "    box middle pos 0,0 size 0,0\n"
        "      ref inner <ui_inner> pos 0,0 size 0,0\n";

    const Fixture fixture({{"sprites/title.bxaml", layoutFile(layout)}});
    const ProgramResult result = fixture.run({"sprites/title.bxaml"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, expected);
}

TEST(LayoutDumpStoryboards, LengthIsTheLongestTrackTimesItsRepeats) {
    // A repeat of 0 counts as one pass. In the third row the tracks last 1.5, 0.5 * 4 = 2, 2 * 3 =
    // 6 and 5, so the length is 6, though the longest single pass is 5. A storyboard with no
    // tracks has length 0.
    const struct {
        std::vector<UiTrack> tracks;
        const char* length;
    } cases[] = {
        {{track("a", 6, 2, 3)}, "6"},
        {{track("a", 6, 2, 0)}, "2"},
        {{track("a", 1, 1.5f, 0), track("b", 2, 0.5f, 4), track("c", 3, 2, 3), track("d", 4, 5, 0)}, "6"},
        {{track("a", 1, 0.25f, 1)}, "0.25"},
        {{}, "0"},
    };
    UiLayout layout;
    layout.root = element(1, "root");
    std::string expected = "# sprites/anim.bxaml\nbox root pos 0,0 size 0,0\n";
    // The rows become storyboards of one layout, so a single run checks them all. Without --tracks
    // a storyboard prints its summary and no track lines.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "board" + std::to_string(i);
        layout.storyboards.push_back({name, cases[i].tracks});
        expected += "storyboard " + name + " length " + cases[i].length + " tracks " +
                    std::to_string(cases[i].tracks.size()) + "\n";
    }
    const Fixture fixture({{"sprites/anim.bxaml", layoutFile(layout)}});
    const ProgramResult result = fixture.run({"sprites/anim.bxaml"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, expected);
}

TEST(LayoutDumpStoryboards, TracksOptionListsEveryTrackWithItsKeysInFileOrder) {
    UiLayout layout;
    layout.root = element(1, "root");
    // The keys of the first track are out of time order, 0, 1.5, 0.5, and must be printed that
    // way. That track also gives intro its length, 2 * 3 = 6. A track without keys still gets its
    // line, which ends at "keys".
    layout.storyboards = {
        {"intro",
         {track("logo", 6, 2, 3, {key(0, 0), key(1.5f, 1), key(0.5f, 0.25f)}), track("panel", 200, 1, -1)}},
        {"outro", {track("logo", 2, 0.5f, 0, {key(0, 240), key(0.5f, -12.5f)})}},
    };
    const Fixture fixture({{"sprites/anim.bxaml", layoutFile(layout)}, {"sprites/plain.bxaml", layoutFile({element(1, "p"), {}})}});

    const ProgramResult result = fixture.run({"--tracks", "sprites/anim.bxaml", "sprites/plain.bxaml"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "# sprites/anim.bxaml\n"
              "box root pos 0,0 size 0,0\n"
              "storyboard intro length 6 tracks 2\n"
              "  track logo property 6 repeat 3 keys 0=0 1.5=1 0.5=0.25\n"
              "  track panel property 200 repeat -1 keys\n"
              "storyboard outro length 0.5 tracks 1\n"
              "  track logo property 2 repeat 0 keys 0=240 0.5=-12.5\n"
              "# sprites/plain.bxaml\n"
              "box p pos 0,0 size 0,0\n");
}

TEST(LayoutDumpNamed, ABadLayoutStopsTheRunAfterTheEarlierOnes) {
    const Fixture fixture({{"sprites/good.bxaml", layoutFile({element(1, "root"), {}})},
                           {"sprites/bad.bxaml", layoutFile({element(5, "root"), {}})}});
    // The good layout is named again after the bad one; its single appearance in the output shows
    // that the run stops there and does not skip ahead.
    const ProgramResult result = fixture.run({"sprites/good.bxaml", "sprites/bad.bxaml", "sprites/good.bxaml"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "# sprites/good.bxaml\nbox root pos 0,0 size 0,0\n");
    EXPECT_EQ(result.err,
              "vorel-layoutdump: " + entryError("sprites/bad.bxaml", fixture.qar, "bxaml unknown element type") + "\n");
}

TEST(LayoutDumpList, OneSummaryLinePerLayoutInNameOrder) {
    UiLayout menu;
    menu.root = element(1, "menu");
    menu.root.width = 400;
    menu.root.height = 240.5f;
    UiElement group = element(1, "group");
    group.children.push_back(element(3, "again", "ui_b"));
    // Makes 6 elements: the root, its four children and the one inside group. The refs field lists
    // the sources of ref elements sorted and without repeats, so ui_b, ui_a, ui_b give "ui_a
    // ui_b"; the image source zz.tga is not among them.
    menu.root.children = {element(3, "first", "ui_b"), element(3, "second", "ui_a"), element(2, "pic", "zz.tga"), group};
    // Storyboard names, unlike refs, keep their file order and repeats, so intro is listed twice.
    menu.storyboards = {{"intro", {}}, {"outro", {track("menu", 6, 1, 0)}}, {"intro", {}}};

    UiLayout plain;
    plain.root = element(1, "plain");
    // Images add no refs and there are no storyboards, so the last two fields print as bare
    // labels.
    plain.root.children = {element(2, "a", "a.tga"), element(2, "b", "b.tga")};

    // Stored under names that do not end in .bxaml. If the list tried to read these bytes as a
    // layout, the run would end with an error.
    Bytes notALayout = textBytes("not a layout");
    // Added out of order: the listing follows the sorted name index, not the archive.
    const Fixture fixture({{"sprites/plain.bxaml", layoutFile(plain)},
                           {"tables/other.bxls", notALayout},
                           {"sprites/menu.bxaml", layoutFile(menu)},
                           {"sprites/readme.txt", notALayout}});
    const std::string expected =
        "sprites/menu.bxaml\tsize 400x240.5\telements 6\tstoryboards intro outro intro\trefs ui_a ui_b\n"
        "sprites/plain.bxaml\tsize 0x0\telements 3\tstoryboards\trefs\n";
    // --tracks makes no difference to the list; both argument sets must give the same text.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--list"}, {"--tracks", "--list"}}) {
        SCOPED_TRACE(args.front());
        const ProgramResult result = fixture.run(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, expected);
    }
}

TEST(LayoutDumpList, ABadLayoutEndsTheListAndKeepsTheLinesBeforeIt) {
    const Fixture fixture({{"sprites/a.bxaml", layoutFile({element(1, "a"), {}})},
                           {"sprites/b.bxaml", textBytes("junk")},
                           {"sprites/c.bxaml", layoutFile({element(1, "c"), {}})}});
    // The line for a is out before b fails, and c after it is not printed. The four bytes of
    // "junk" are too short for the resource header, hence the error expected.
    const ProgramResult result = fixture.run({"--list"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "sprites/a.bxaml\tsize 0x0\telements 1\tstoryboards\trefs\n");
    EXPECT_EQ(result.err,
              "vorel-layoutdump: " + entryError("sprites/b.bxaml", fixture.qar, "truncated resource header") + "\n");
}

}  // namespace
}  // namespace vorel::testsupport
