/*
 * Checks reading from a resource archive: raw bytes, parsed values that are cached, localised
 * texts, data tables and the exact error messages. The fixture writes one small entry of each kind
 * and opens Resources on the result. Its wipe helper then zeroes an entry underneath the open
 * Resources, so a later call shows whether it reads the archive again or returns what it kept. A
 * last test builds its own incomplete archive to see which entry is reported as missing.
 */
#include "frontend/resources.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/layout_writer.hpp"
#include "tests/support/table_writer.hpp"
#include "tests/support/text_writer.hpp"
#include "tests/support/ui_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace vorel::frontend {
namespace {

using testsupport::Bytes;
using testsupport::errorText;
using testsupport::UiArchive;

// The text key computed here rather than taken from the reader: hash * 65599 + upper(byte).
std::uint32_t keyOf(const std::string& name) {
    // For "ab" the steps give 65, then 65 * 65599 + 66 = 4264001, the same as for "AB". Longer
    // names wrap around at 32 bits, which unsigned arithmetic defines. The unsigned char keeps
    // bytes above 127 from reaching toupper as negative values.
    std::uint32_t hash = 0;
    for (unsigned char c : name) hash = hash * 65599u + static_cast<std::uint32_t>(std::toupper(c));
    return hash;
}

// A table's keys must be stored in ascending order.
std::vector<testsupport::LocText> sortedTexts(std::vector<testsupport::LocText> texts) {
    // A computed key's place is hard to tell by eye, so callers may list texts in whatever order
    // reads best.
    std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    return texts;
}

// The test framework builds a new fixture object for each test, so entries wiped in one test do
// not carry over to the next.
class UiData : public ::testing::Test {
protected:
    void SetUp() override {
        picture = testsupport::patternPicture(8, 8);
        assets::UiLayout layout;
        layout.root.name = "Root";
        layout.root.width = 40;
        testsupport::TableSheetSpec sheet;
        // Two columns and two rows make 0 and 1 the valid indices, with the text in column 1. Row
        // 2 and column 2 are the first ones out of range, and the bounds test uses exactly those.
        sheet.types = {1, 5};
        sheet.rows = {{7, "first"}, {8, "second"}};
        // The literal with the marker is split after \x01 because a hex escape takes in the hex
        // digits that follow, so "21" would become part of it. The extended list counts from 0, so
        // character 1 is its second string, and key 0x1234 reads as x, that character, y.
        archive.add("ui/picture.bpng", testsupport::pictureFile(picture))
            .add("ui/main.bxaml", testsupport::layoutFile(layout))
            // é in the stored Latin-1 encoding, and the marker of extended character 1.
            .add("localisation/gametext_uk.loc", testsupport::locFile(sortedTexts({{keyOf("Hello"), "Caf\xE9"},
                                                                                   {0x1234, std::string("x\x01"
                                                                                                        "21y")}})))
            .add("localisation/extended_chars_utf8.txt", testsupport::extendedList({"\xC5\x93", "\xE2\x82\xAC"}))
            .add("tables/things.bxls", testsupport::writeTable({sheet}))
            .addFont("frontendfont", testsupport::blockFont('A', 12, 9, {5, 7}));
        resources = std::make_unique<Resources>(archive.open());
    }

    // Zeroes an entry inside the archive file.
    void wipe(const std::string& path) { archive.overwrite(path, Bytes(archive.open().find(path)->size, 0)); }

    // resources is declared after the archive, so it is destroyed before it.
    testsupport::Picture picture;
    UiArchive archive;
    std::unique_ptr<Resources> resources;
};

TEST_F(UiData, BytesReadTheArchiveEveryTime) {
    // Names are found without regard to case: the entry was added as ui/picture.bpng.
    EXPECT_TRUE(resources->has("UI/Picture.bpng"));
    EXPECT_FALSE(resources->has("ui/other.bpng"));
    EXPECT_EQ(resources->bytes("ui/picture.bpng"), testsupport::pictureFile(picture));
    // The zeros keep the entry's length, so the next read returns as many bytes as before, now all
    // zero. A cached copy would still show the picture file.
    wipe("ui/picture.bpng");
    EXPECT_EQ(resources->bytes("ui/picture.bpng"), Bytes(testsupport::pictureFile(picture).size(), 0));
    EXPECT_EQ(errorText([&] { resources->bytes("ui/other.bpng"); }), "not in archive: ui/other.bpng");
}

TEST_F(UiData, CachedGettersReadTheArchiveOnce) {
    struct Case {
        const char* what;
        std::vector<std::string> entries;  // wiped after the first call
        // Comparing addresses shows that the second call returns the same object; an equal value
        // alone could also come from a second parse.
        std::function<const void*()> get;  // the address of the cached value
        std::function<void()> check;       // the value is still the first one
    };
    const Case cases[] = {
        {"image",
         {"ui/picture.bpng"},
         [&] { return static_cast<const void*>(&resources->image("ui/picture.bpng")); },
         [&] {
             const assets::Image& image = resources->image("ui/picture.bpng");
             ASSERT_EQ(image.width, 8);
             // Pixel 9 of a picture 8 wide is 1 * 8 + 1, at column 1 of row 1. With four bytes to
             // a pixel, its red byte is at 36.
             EXPECT_EQ(image.rgba[4 * 9], picture.at(1, 1).r);
         }},
        {"font",
         {"fonts/frontendfont.tnf", "fonts/frontendfont.btga"},
         [&] { return static_cast<const void*>(&resources->font("frontendfont")); },
         [&] {
             // The page's image is first asked for by name after its entry was wiped, so its
             // pixels can match only because loading the font had already cached them.
             const BitmapFont& font = resources->font("frontendfont");
             EXPECT_EQ(font.font.glyphs.size(), 2u);
             EXPECT_EQ(font.page.width, 16);
             // The page went through the image cache too.
             EXPECT_EQ(resources->image("fonts/frontendfont.btga").rgba, font.page.rgba);
         }},
        {"layout",
         {"ui/main.bxaml"},
         [&] { return static_cast<const void*>(&resources->layout("ui/main.bxaml")); },
         [&] { EXPECT_EQ(resources->layout("ui/main.bxaml").root.name, "Root"); }},
        {"text table",
         {"localisation/gametext_uk.loc"},
         [&] { return static_cast<const void*>(&resources->table("localisation/gametext_uk.loc")); },
         [&] { EXPECT_EQ(resources->textForKey("localisation/gametext_uk.loc", keyOf("Hello")), "Caf\xC3\xA9"); }},
        {"data table",
         {"tables/things.bxls"},
         [&] { return static_cast<const void*>(&resources->dataSheet("tables/things.bxls", 0)); },
         [&] { EXPECT_EQ(resources->tableText("tables/things.bxls", 0, 1, 1), "second"); }},
        {"extended characters",
         {"localisation/extended_chars_utf8.txt"},
         [&] { return static_cast<const void*>(&resources->extendedCharacters()); },
         [&] {
             EXPECT_EQ(resources->extendedCharacters(), (std::vector<std::string>{"\xC5\x93", "\xE2\x82\xAC"}));
         }},
    };
    // The cases share one Resources and one archive, and wiped entries stay wiped. A new case must
    // therefore use entries that no earlier case has wiped, or its first call fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const void* first = c.get();
        for (const std::string& entry : c.entries) wipe(entry);
        EXPECT_EQ(c.get(), first);
        c.check();
    }
}

TEST_F(UiData, AFailedParseKeepsNothing) {
    // Reading the raw bytes does not parse the layout. Asking for the layout here would cache it,
    // and the wipe below would then cause no error.
    const Bytes good = resources->bytes("ui/main.bxaml");
    wipe("ui/main.bxaml");
    // The message itself is left open; the test needs the parse to fail. Once the good bytes are
    // back, the same Resources must read the entry again instead of repeating the failure.
    EXPECT_NE(errorText([&] { resources->layout("ui/main.bxaml"); }), "");
    archive.overwrite("ui/main.bxaml", good);
    EXPECT_EQ(resources->layout("ui/main.bxaml").root.name, "Root");
}

TEST_F(UiData, LocalisedTextsByKeyAndName) {
    const std::string table = "localisation/gametext_uk.loc";
    EXPECT_EQ(resources->textForKey(table, keyOf("Hello")), "Caf\xC3\xA9");
    EXPECT_EQ(resources->text(table, "hello"), "Caf\xC3\xA9");  // names compare without case
    EXPECT_EQ(resources->textForKey(table, 0x1234), "x\xE2\x82\xACy");
    // An unknown key gives an empty text, whereas an unknown table is an error.
    EXPECT_EQ(resources->textForKey(table, 0x9999), "");
    EXPECT_EQ(errorText([&] { resources->textForKey("localisation/gametext_fr.loc", 1); }),
              "not in archive: localisation/gametext_fr.loc");
}

TEST_F(UiData, DataTablesCheckSheetAndRow) {
    const std::string path = "tables/things.bxls";
    EXPECT_EQ(resources->tableRows(path, 0), 2u);
    EXPECT_EQ(resources->tableText(path, 0, 0, 1), "first");
    EXPECT_EQ(resources->dataSheet(path, 0).rows, 2);
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string error;
    };
    // Errors about the sheet or the row name the table's path, but the one about the column does
    // not. Row 2 tests the edge, since it equals the row count.
    const Case cases[] = {
        {"sheet", [&] { resources->dataSheet(path, 1); }, "table sheet out of range: " + path},
        {"sheet of tableRows", [&] { resources->tableRows(path, 1); }, "table sheet out of range: " + path},
        {"sheet of tableText", [&] { resources->tableText(path, 5, 0, 0); }, "table sheet out of range: " + path},
        {"row equal to the row count", [&] { resources->tableText(path, 0, 2, 1); }, "table row out of range: " + path},
        {"column", [&] { resources->tableText(path, 0, 0, 2); }, "table cell out of range"},
        {"missing table", [&] { resources->tableRows("tables/none.bxls", 0); }, "not in archive: tables/none.bxls"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorText(c.call), c.error) << c.what;
}

TEST(UiDataMissing, FontNeedsItsPageAndTextsTheExtendedList) {
    UiArchive archive;
    archive.add("fonts/frontendfont.tnf", testsupport::blockFont('A', 12, 9, {5, 7}).tnf)
        .add("localisation/systemtext_uk.loc", testsupport::locFile({{5, "five"}}));
    Resources resources(archive.open());
    // The .tnf entry is looked up before the page. With it present the error names the missing
    // .btga, and for a font with neither entry it names the .tnf.
    EXPECT_EQ(errorText([&] { resources.font("frontendfont"); }), "not in archive: fonts/frontendfont.btga");
    EXPECT_EQ(errorText([&] { resources.font("other"); }), "not in archive: fonts/other.tnf");
    // A missing key needs no extended characters; a present one does.
    EXPECT_EQ(resources.textForKey("localisation/systemtext_uk.loc", 6), "");
    // The list is needed even though "five" contains no marker, so a table with plain texts still
    // depends on that entry.
    EXPECT_EQ(errorText([&] { resources.textForKey("localisation/systemtext_uk.loc", 5); }),
              "not in archive: localisation/extended_chars_utf8.txt");
}

}  // namespace
}  // namespace vorel::frontend
