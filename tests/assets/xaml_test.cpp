/*
 * Feeds parseLayout with layout files built in memory and checks the tree and storyboards it
 * returns, or the message it fails with. Cases append blocks to a PooledWriter, whose finish()
 * gives the bytes to parse, or pass a whole UiLayout to layoutFile. The order of the blocks
 * carries the structure: header, element record, its name, a source for types 2 and 3, its
 * children, and a storyboard list if the header flag is not zero. The expectSame helpers compare
 * what came back, while parseError turns a refusal into text.
 */
#include "assets/xaml.hpp"

#include "tests/support/bytes.hpp"
#include "tests/support/layout_writer.hpp"
#include "tests/support/pooled_writer.hpp"

#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorel::assets {
namespace {

using testsupport::Bytes;
using testsupport::PooledWriter;
namespace ts = testsupport;

// The cases put their header, element, name and storyboard blocks here. A block placed in Main or
// Static instead is expected to be reported as unconsumed.
constexpr Pool kPool = Pool::Extra;

// Bit-exact float comparison, so that -0 and NaN payloads must come back unchanged too.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Recurses into the children, so a failure deep in the tree carries the trace of element names
// from the root down. ASSERT_EQ leaves just the current call: when the child counts of one element
// differ, its subtree is skipped but its siblings are still compared.
void expectSameElement(const UiElement& want, const UiElement& got) {
    SCOPED_TRACE("element " + want.name);
    EXPECT_EQ(want.type, got.type);
    EXPECT_EQ(want.name, got.name);
    EXPECT_EQ(want.source, got.source);
    EXPECT_EQ(want.extraByte, got.extraByte);
    // Pointers to members let one loop compare the ten float fields. A field left out of this list
    // would go unchecked without any test failing.
    const float UiElement::*floats[] = {&UiElement::opacity, &UiElement::rotation, &UiElement::scaleX,
                                        &UiElement::scaleY,  &UiElement::x,        &UiElement::y,
                                        &UiElement::originX, &UiElement::originY,  &UiElement::width,
                                        &UiElement::height};
    for (const auto field : floats) EXPECT_EQ(bits(want.*field), bits(got.*field));
    EXPECT_EQ(want.flags, got.flags);
    EXPECT_EQ(want.extraWord, got.extraWord);
    EXPECT_EQ(want.font, got.font);
    EXPECT_EQ(want.align, got.align);
    EXPECT_EQ(want.colour, got.colour);
    // The counts have to agree before one index runs over both vectors, or the loop could read
    // past the shorter one.
    ASSERT_EQ(want.children.size(), got.children.size());
    for (std::size_t i = 0; i < want.children.size(); ++i) expectSameElement(want.children[i], got.children[i]);
}

// Walks storyboards, tracks and keyframes in one function, so a size mismatch at any of the three
// levels ends the whole comparison, unlike in expectSameElement, where it ends one subtree.
void expectSameStoryboards(const std::vector<UiStoryboard>& want, const std::vector<UiStoryboard>& got) {
    ASSERT_EQ(want.size(), got.size());
    for (std::size_t s = 0; s < want.size(); ++s) {
        SCOPED_TRACE("storyboard " + std::to_string(s));
        EXPECT_EQ(want[s].name, got[s].name);
        ASSERT_EQ(want[s].tracks.size(), got[s].tracks.size());
        for (std::size_t t = 0; t < want[s].tracks.size(); ++t) {
            SCOPED_TRACE("track " + std::to_string(t));
            const UiTrack& a = want[s].tracks[t];
            const UiTrack& b = got[s].tracks[t];
            EXPECT_EQ(a.name, b.name);
            EXPECT_EQ(a.property, b.property);
            EXPECT_EQ(a.repeat, b.repeat);
            EXPECT_EQ(bits(a.duration), bits(b.duration));
            EXPECT_EQ(a.extra, b.extra);
            ASSERT_EQ(a.keyframes.size(), b.keyframes.size());
            for (std::size_t k = 0; k < a.keyframes.size(); ++k) {
                SCOPED_TRACE("key " + std::to_string(k));
                const UiKeyframe& x = a.keyframes[k];
                const UiKeyframe& y = b.keyframes[k];
                for (const auto field : {&UiKeyframe::value, &UiKeyframe::x1, &UiKeyframe::y1, &UiKeyframe::x2,
                                         &UiKeyframe::y2, &UiKeyframe::time}) {
                    EXPECT_EQ(bits(x.*field), bits(y.*field));
                }
                EXPECT_EQ(x.extra, y.extra);
            }
        }
    }
}

// Leaves the other fields at the defaults of UiElement. Type 1 is a box, which has no source block
// in the file; types 2 and 3, image and reference, have one after their name.
UiElement makeElement(std::int32_t type, const std::string& name, const std::string& source = {}) {
    UiElement e;
    e.type = type;
    e.name = name;
    e.source = source;
    return e;
}

// Gives empty text when the parse succeeds. RecordsMustHaveTheirExactSize relies on that to show
// that its unchanged file is accepted.
std::string parseError(const Bytes& bytes) {
    return vorel::testsupport::errorText([&] { (void)parseLayout(bytes); });
}

// A valid file of just a root box and the header flag 0, left open so that a case can
// append blocks to it.
PooledWriter rootOnly() {
    PooledWriter w;
    w.block(kPool, ts::layoutHeaderRecord(0));
    ts::writeLayoutElement(w, makeElement(1, "root"));
    return w;
}

// ---------------------------------------------------------------------------------------
// Field placement. The records here are built byte by byte at the offsets of the format,
// independently of the layout writer, so a shared offset mistake cannot hide.

TEST(XamlFields, EveryRecordFieldIsReadFromItsOffset) {
    // The bytes that no line below sets stay 0xEE, so a field read from the wrong place tends to
    // give a conspicuous value and not a zero that could pass for a default.
    Bytes element(76, 0xEE);
    // Type 2 makes the reader expect a source block after the name block.
    ts::setU32(element, 8, 2);
    element[20] = 0x7E;
    // Offsets 24 to 60 hold opacity, rotation, the two scales, x, y, the two origins, width and
    // height. No value occurs twice, so two fields read from each other's offsets would both fail.
    const std::pair<std::size_t, float> elementFloats[] = {
        {24, 0.25f}, {28, -1.5f}, {32, 2.0f}, {36, 3.0f}, {40, -10.5f},
        {44, 20.25f}, {48, 0.5f}, {52, 0.75f}, {56, -64.0f}, {60, 0.0f},
    };
    for (const auto& [at, v] : elementFloats) ts::setF32(element, at, v);
    // The child count. With 0 here, the block after the source is the storyboard list and not
    // another element record.
    ts::setU16(element, 64, 0);
    ts::setU16(element, 66, 0xBEEF);
    ts::setU16(element, 68, 0x1234);
    element[70] = 9;
    element[71] = 2;
    // The four colour bytes need explicit zeros, since the fill would leave them at 0xEE and the
    // expected colour is {0, 0, 0, 0}.
    element[72] = 0;
    element[73] = 0;
    element[74] = 0;
    element[75] = 0;

    // Counts sit at offset 4 in the list record, 12 in the storyboard record and 8 in the track
    // record. Each is 1, so one storyboard with one track and one keyframe has to follow.
    Bytes list(8, 0xEE);
    ts::setU16(list, 4, 1);
    Bytes board(16, 0xEE);
    ts::setU16(board, 12, 1);
    Bytes track(32, 0xEE);
    ts::setU16(track, 8, 1);
    ts::setU16(track, 10, 0xFFFE);  // repeat -2
    track[20] = 6;
    ts::setF32(track, 24, 1.25f);
    ts::setU32(track, 28, 0xCAFEF00D);
    Bytes key(32, 0xEE);
    const std::pair<std::size_t, float> keyFloats[] = {{4, 7.0f}, {8, 0.1f}, {12, 0.2f}, {16, 0.3f}, {20, 0.4f}, {24, 0.9f}};
    for (const auto& [at, v] : keyFloats) ts::setF32(key, at, v);
    // Just this one byte is set and the three after it stay 0xEE, so reading a wider integer here
    // would not give 0x42.
    key[28] = 0x42;

    PooledWriter w;
    // The header flag 1, written by hand with its low byte first. Without a non-zero flag the
    // storyboard blocks below would be left unread.
    w.block(kPool, {1, 0, 0, 0});
    // The element name and the source end in a NUL while "intro" and the track name have none;
    // both forms must give the bare text. The explicit length 5 keeps the NUL, which a string made
    // from the literal alone would drop.
    w.block(kPool, element).block(kPool, ts::textBytes(std::string("logo\0", 5)));
    w.block(kPool, ts::textBytes(std::string("logo.tga\0", 9)));
    w.block(kPool, list).block(kPool, board).block(kPool, ts::textBytes("intro"));
    w.block(kPool, track).block(kPool, ts::textBytes("logo")).block(kPool, key);

    const UiLayout layout = parseLayout(w.finish());

    UiElement want = makeElement(2, "logo", "logo.tga");
    want.extraByte = 0x7E;
    want.opacity = 0.25f;
    want.rotation = -1.5f;
    want.scaleX = 2.0f;
    want.scaleY = 3.0f;
    want.x = -10.5f;
    want.y = 20.25f;
    want.originX = 0.5f;
    want.originY = 0.75f;
    want.width = -64.0f;  // negative and zero sizes are kept as stored
    want.height = 0.0f;
    want.flags = 0xBEEF;
    want.extraWord = 0x1234;
    want.font = 9;
    want.align = 2;
    want.colour = {0, 0, 0, 0};
    expectSameElement(want, layout.root);

    UiTrack wantTrack;
    wantTrack.name = "logo";
    wantTrack.property = 6;
    // Stored as 0xFFFE. Widening those 16 bits without their sign would give 65534 here.
    wantTrack.repeat = -2;
    wantTrack.duration = 1.25f;
    wantTrack.extra = 0xCAFEF00D;
    // In order: value, x1, y1, x2, y2, time and extra. 0.1f has no exact binary form, but both
    // sides round the same literal, so their bits still agree.
    wantTrack.keyframes.push_back({7.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.9f, 0x42});
    expectSameStoryboards({{"intro", {wantTrack}}}, layout.storyboards);
}

TEST(XamlFields, AlignmentKeepsOnlyItsLowTwoBits) {
    // The expected value is the stored byte modulo 4: 0x06 is 110 in binary, whose last two bits
    // give 2, and 0xFD ends in 01 and gives 1. The higher bits must not cause a refusal either.
    const struct {
        std::uint8_t stored;
        std::uint8_t read;
    } cases[] = {{0x00, 0}, {0x03, 3}, {0x04, 0}, {0x06, 2}, {0xFD, 1}, {0xFF, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.stored));
        PooledWriter w;
        w.block(kPool, ts::layoutHeaderRecord(0));
        UiElement root = makeElement(1, "root");
        Bytes record = ts::layoutElementRecord(root, 0);
        // Patching the finished record puts the raw byte in the file, whatever the record builder
        // makes of an align above 3.
        record[71] = c.stored;
        w.block(kPool, record).block(kPool, ts::layoutNameBlock("root"));
        EXPECT_EQ(parseLayout(w.finish()).root.align, c.read);
    }
}

// ---------------------------------------------------------------------------------------
// Whole layouts through the writer.

TEST(XamlLayouts, TreeAndStoryboardsComeBackInFileOrder) {
    UiLayout layout;
    layout.root = makeElement(1, "screen");
    layout.root.width = 400;
    layout.root.height = 240;

    UiElement image = makeElement(2, "logo", "logo.tga");
    image.x = 10;
    image.y = 20;
    image.width = 64;
    image.height = 32;
    image.colour = {0, 0, 0, 0};
    // A NaN is unequal even to itself, so this field can be checked just because expectSameElement
    // compares bit patterns.
    image.opacity = std::numeric_limits<float>::quiet_NaN();
    UiElement box = makeElement(1, "panel");  // a box: its first child's record follows its name
    box.rotation = -0.0f;
    box.flags = 0x8001;
    box.children.push_back(makeElement(3, "button", "ui_button"));
    box.children.push_back(makeElement(2, "icon", "icon.tga"));
    box.children.back().width = -5;
    box.children.push_back(makeElement(1, "spacer"));
    // The box stands between two elements without children. Its three children must be used up
    // before the record of "footer" is due, so a reader that lost count would take a child for a
    // sibling or the reverse.
    layout.root.children = {image, box, makeElement(3, "footer", "ui_footer")};

    UiTrack fade;
    fade.name = "logo";
    fade.property = 6;
    fade.repeat = 3;
    fade.duration = 2;
    fade.extra = 77;
    // Times decrease on purpose: the reader keeps file order.
    fade.keyframes = {{1.0f, 0, 0, 1, 1, 2.0f, 1}, {0.5f, 0.25f, 0.1f, 0.25f, 1.0f, 1.0f, 2}, {0.0f, 0, 0, 1, 1, 0.0f, 3}};
    // Has no keyframes, so the block after its name belongs to the next storyboard, or the file
    // ends there.
    UiTrack slide;
    slide.name = "panel";
    slide.property = 200;  // any byte is stored
    slide.duration = 0.5f;
    // Two storyboards share the name "intro" and "outro" has no tracks: duplicates must stay
    // separate entries in their places, and an empty one must not be dropped.
    layout.storyboards = {{"intro", {fade, slide}}, {"outro", {}}, {"intro", {slide}}};

    const UiLayout got = parseLayout(ts::layoutFile(layout));
    expectSameElement(layout.root, got.root);
    expectSameStoryboards(layout.storyboards, got.storyboards);
}

TEST(XamlLayouts, StoryboardFlagDecidesWhetherAListFollows) {
    const struct {
        const char* label;
        std::uint32_t flag;
        // Set apart from the flag, so that a file can contradict its own header in either
        // direction.
        bool writeList;
        std::size_t storyboards;
        // Null means that the parse has to succeed, and then the number of storyboards is
        // compared. Otherwise this is the whole message.
        const char* error;
    } cases[] = {
        {"flag 0, no list", 0, false, 0, nullptr},
        {"flag 0 with storyboard blocks left", 0, true, 0, "unconsumed bxaml blocks"},
        {"flag 1, empty list", 1, true, 0, nullptr},
        {"any non-zero flag", 0xFFFFFFFF, true, 2, nullptr},
        {"flag 1 without the list", 1, false, 0, "pool exhausted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PooledWriter w;
        w.block(kPool, ts::layoutHeaderRecord(c.flag));
        ts::writeLayoutElement(w, makeElement(1, "root"));
        // With flag 0 the list gets one storyboard although the table says 0, which leaves several
        // blocks unread when the list is written. With a non-zero flag the table's number is used,
        // so "flag 1, empty list" writes a list record with count 0.
        std::vector<UiStoryboard> boards(c.flag == 0 ? 1 : c.storyboards);
        for (std::size_t i = 0; i < boards.size(); ++i) boards[i].name = "board" + std::to_string(i);
        if (c.writeList) ts::writeLayoutStoryboards(w, boards);
        if (c.error) {
            EXPECT_EQ(parseError(w.finish()), c.error);
        } else {
            EXPECT_EQ(parseLayout(w.finish()).storyboards.size(), c.storyboards);
        }
    }
}

TEST(XamlLayouts, NameBlocksEndAtTheFirstNul) {
    // A block holding a single NUL is a valid empty name. That differs from a block of zero bytes,
    // which FaultyFilesFailWithTheirMessage expects to be refused as missing.
    const struct {
        Bytes block;
        std::string name;
    } cases[] = {
        {ts::textBytes(std::string("ab\0cd", 5)), "ab"},
        {ts::textBytes("abc"), "abc"},  // no NUL: the whole block
        {Bytes{0}, ""},
        {ts::textBytes(std::string("\0xyz", 4)), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same block as an element name, an image source and a storyboard and track name.
        PooledWriter w;
        w.block(kPool, ts::layoutHeaderRecord(1));
        // Type 2 takes two blocks after its record, first the name and then the source, hence the
        // same block twice.
        w.block(kPool, ts::layoutElementRecord(makeElement(2, ""), 0)).block(kPool, c.block).block(kPool, c.block);
        w.block(kPool, ts::layoutStoryboardListRecord(1));
        w.block(kPool, ts::layoutStoryboardRecord(1)).block(kPool, c.block);
        w.block(kPool, ts::layoutTrackRecord(UiTrack{}, 0)).block(kPool, c.block);
        const UiLayout layout = parseLayout(w.finish());
        EXPECT_EQ(layout.root.name, c.name);
        EXPECT_EQ(layout.root.source, c.name);
        ASSERT_EQ(layout.storyboards.size(), 1u);
        EXPECT_EQ(layout.storyboards[0].name, c.name);
        ASSERT_EQ(layout.storyboards[0].tracks.size(), 1u);
        EXPECT_EQ(layout.storyboards[0].tracks[0].name, c.name);
    }
}

TEST(XamlLayouts, LargestChildCountIsAccepted) {
    UiLayout layout;
    layout.root = makeElement(1, "grid");
    // 32767 is 0x7FFF, the largest 16-bit count with bit 15 clear. One more is 0x8000, which is
    // refused as a negative count.
    layout.root.children.assign(32767, makeElement(1, "cell"));
    // A name of its own on the last child shows that the final record was really read, which the
    // size alone would not.
    layout.root.children.back().name = "last";
    const UiLayout got = parseLayout(ts::layoutFile(layout));
    ASSERT_EQ(got.root.children.size(), 32767u);
    EXPECT_EQ(got.root.children.back().name, "last");
}

// A chain of boxes nested `levels` deep below the root.
UiLayout chain(int levels) {
    UiLayout layout;
    layout.root = makeElement(1, "level0");
    // Points into the tree while it grows. That works because each children vector gets exactly
    // one element before tip moves into it, so no vector reallocates under the pointer.
    UiElement* tip = &layout.root;
    for (int i = 1; i <= levels; ++i) {
        // Odd levels are images and even ones boxes, so the chain also covers children that follow
        // a source block.
        tip->children.push_back(makeElement(i % 2 ? 2 : 1, "level" + std::to_string(i), "pic.tga"));
        tip = &tip->children.back();
    }
    return layout;
}

TEST(XamlLayouts, NestingStopsSixtyFourLevelsBelowTheRoot) {
    // The root is level 0. The cases 64 and 65 pin the limit from both sides, and 200 shows that a
    // much deeper file ends with the same message.
    const struct {
        int levels;
        const char* error;
    } cases[] = {{63, nullptr}, {64, nullptr}, {65, "bxaml element tree too deep"}, {200, "bxaml element tree too deep"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levels);
        const Bytes bytes = ts::layoutFile(chain(c.levels));
        if (c.error) {
            EXPECT_EQ(parseError(bytes), c.error);
            continue;
        }
        const UiLayout got = parseLayout(bytes);
        // Counts the steps down to the element without children, so a tree cut short in silence
        // would fail here even if the parse reported nothing.
        int depth = 0;
        const UiElement* e = &got.root;
        while (!e->children.empty()) {
            e = &e->children.front();
            ++depth;
        }
        EXPECT_EQ(depth, c.levels);
        EXPECT_EQ(e->name, "level" + std::to_string(c.levels));
    }
}

// ---------------------------------------------------------------------------------------
// Refusals. Each case builds one faulty file; the expected text is the reader's whole message.

struct ErrorCase {
    const char* label;
    // Called inside the loop, under the trace of its case, so each file is built just before it is
    // parsed.
    std::function<Bytes()> build;
    const char* error;
};

// The kind is compared with the same words that the reader uses in its message, which lets
// RecordsMustHaveTheirExactSize derive the expected text from it. A kind that matches none of the
// six would leave the file valid.
Bytes withRecord(const std::string& what, std::size_t size) {
    // A full valid file in which the record of the named kind is cut or padded to `size`.
    const auto sized = [&](const char* kind, Bytes record) {
        // Cuts or pads at the end, so the fields before the cut keep their values and the size is
        // the one thing wrong.
        if (what == kind) record.resize(size, 0);
        return record;
    };
    PooledWriter w;
    // The flag 1 and the counts of 1 below bring each of the six record kinds into the file once,
    // so each size check is reached.
    w.block(kPool, sized("header", ts::layoutHeaderRecord(1)));
    w.block(kPool, sized("element", ts::layoutElementRecord(makeElement(1, "root"), 0)));
    w.block(kPool, ts::layoutNameBlock("root"));
    w.block(kPool, sized("storyboard list", ts::layoutStoryboardListRecord(1)));
    w.block(kPool, sized("storyboard", ts::layoutStoryboardRecord(1)));
    w.block(kPool, ts::layoutNameBlock("intro"));
    w.block(kPool, sized("track", ts::layoutTrackRecord(UiTrack{}, 1)));
    w.block(kPool, ts::layoutNameBlock("root"));
    w.block(kPool, sized("keyframe", ts::layoutKeyframeRecord(UiKeyframe{})));
    return w.finish();
}

TEST(XamlErrors, RecordsMustHaveTheirExactSize) {
    const struct {
        const char* what;
        std::size_t size;
    } records[] = {{"header", 4}, {"element", 76}, {"storyboard list", 8}, {"storyboard", 16}, {"track", 32}, {"keyframe", 32}};
    for (const auto& r : records) {
        SCOPED_TRACE(r.what);
        // Tried first with the proper size, where the resize changes nothing. The empty message
        // shows that the failures below come from the size alone.
        EXPECT_EQ(parseError(withRecord(r.what, r.size)), "");
        const std::string message = std::string("bxaml ") + r.what + " block has the wrong size";
        // Empty, one byte short and one byte long: 0, 3 and 5 for the header. The last shows that
        // a record with room to spare is refused as well.
        for (std::size_t size : {std::size_t{0}, r.size - 1, r.size + 1}) {
            SCOPED_TRACE(size);
            EXPECT_EQ(parseError(withRecord(r.what, size)), message);
        }
    }
}

TEST(XamlErrors, FaultyFilesFailWithTheirMessage) {
    const ErrorCase cases[] = {
        {"image source block empty",
         [] {
             PooledWriter w;
             w.block(kPool, ts::layoutHeaderRecord(0));
             // As type 2 needs a source, the reader goes on to the empty block after the name. The
             // block exists, but with zero bytes it counts as missing.
             w.block(kPool, ts::layoutElementRecord(makeElement(2, "logo"), 0));
             w.block(kPool, ts::layoutNameBlock("logo")).block(kPool, {});
             return w.finish();
         },
         "bxaml name block is missing"},
        {"reference source block empty",
         [] {
             PooledWriter w;
             w.block(kPool, ts::layoutHeaderRecord(0));
             w.block(kPool, ts::layoutElementRecord(makeElement(3, "ref"), 0));
             w.block(kPool, ts::layoutNameBlock("ref")).block(kPool, {});
             return w.finish();
         },
         "bxaml name block is missing"},
        {"element name block empty",
         [] {
             PooledWriter w;
             w.block(kPool, ts::layoutHeaderRecord(0));
             // A box has no source block, so the empty block can only be its name.
             w.block(kPool, ts::layoutElementRecord(makeElement(1, ""), 0)).block(kPool, {});
             return w.finish();
         },
         "bxaml name block is missing"},
        {"storyboard name block empty",
         [] {
             PooledWriter w;
             w.block(kPool, ts::layoutHeaderRecord(1));
             ts::writeLayoutElement(w, makeElement(1, "root"));
             w.block(kPool, ts::layoutStoryboardListRecord(1));
             // Without tracks, nothing after the name is due, and the empty block is the sole
             // fault.
             w.block(kPool, ts::layoutStoryboardRecord(0)).block(kPool, {});
             return w.finish();
         },
         "bxaml name block is missing"},
        {"track name block empty",
         [] {
             PooledWriter w;
             w.block(kPool, ts::layoutHeaderRecord(1));
             ts::writeLayoutElement(w, makeElement(1, "root"));
             w.block(kPool, ts::layoutStoryboardListRecord(1));
             w.block(kPool, ts::layoutStoryboardRecord(1)).block(kPool, ts::layoutNameBlock("intro"));
             w.block(kPool, ts::layoutTrackRecord(UiTrack{}, 0)).block(kPool, {});
             return w.finish();
         },
         "bxaml name block is missing"},
        {"box followed by a source block",
         [] {
             // The root has no children, the flag is 0 and a box takes no source, so nothing
             // claims the extra block. Leftovers are an error even though the layout itself is
             // complete.
             PooledWriter w = rootOnly();
             w.block(kPool, ts::layoutNameBlock("stray.tga"));
             return w.finish();
         },
         "unconsumed bxaml blocks"},
        {"block left in another pool",
         [] {
             PooledWriter w = rootOnly();
             w.block(Pool::Main, ts::textBytes("x"));
             return w.finish();
         },
         "unconsumed bxaml blocks"},
        {"block left in the header pool",
         [] {
             PooledWriter w;
             // Four bytes long, like a header record, so its size alone would not give it away if
             // the reader looked for the header in this pool.
             w.block(Pool::Static, ts::textBytes("abcd"));
             w.block(kPool, ts::layoutHeaderRecord(0));
             ts::writeLayoutElement(w, makeElement(1, "root"));
             return w.finish();
         },
         "unconsumed bxaml blocks"},
        {"child missing", [] {
             PooledWriter w;
             w.block(kPool, ts::layoutHeaderRecord(0));
             // Promises one child that is not there. The name block is the last one, so the
             // request for the child's record finds the pool empty.
             w.block(kPool, ts::layoutElementRecord(makeElement(1, "root"), 1));
             w.block(kPool, ts::layoutNameBlock("root"));
             return w.finish();
         },
         "pool exhausted"},
        {"keyframe missing", [] {
             PooledWriter w;
             w.block(kPool, ts::layoutHeaderRecord(1));
             ts::writeLayoutElement(w, makeElement(1, "root"));
             w.block(kPool, ts::layoutStoryboardListRecord(1));
             w.block(kPool, ts::layoutStoryboardRecord(1)).block(kPool, ts::layoutNameBlock("intro"));
             // Promises two keyframes and one follows, so the shortage shows only after the first
             // has been read.
             w.block(kPool, ts::layoutTrackRecord(UiTrack{}, 2)).block(kPool, ts::layoutNameBlock("root"));
             w.block(kPool, ts::layoutKeyframeRecord(UiKeyframe{}));
             return w.finish();
         },
         "pool exhausted"},
        {"no blocks at all", [] { return PooledWriter().marker(kPool).finish(); }, "pool exhausted"},
        {"not a container", [] { return Bytes{1, 2, 3}; }, "truncated resource header"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(parseError(c.build()), c.error);
    }
}

TEST(XamlErrors, ElementTypeMustBeBoxImageOrReference) {
    // 0 and 4 are the neighbours of the valid range 1 to 3, and the other two are negative as
    // signed values. 0x80000001 would pass for a box, type 1, if the top bit were dropped.
    for (std::uint32_t type : {0u, 4u, 0xFFFFFFFFu, 0x80000001u}) {
        SCOPED_TRACE(type);
        UiElement bad = makeElement(static_cast<std::int32_t>(type), "bad", "x");
        const Bytes bytes = ts::layoutFile({bad, {}});
        EXPECT_EQ(parseError(bytes), "bxaml unknown element type");
    }
    // A wrong type deep in the tree fails the whole parse.
    UiLayout layout = chain(3);
    // Three levels below the root. The elements above it are valid and read before it, yet no
    // partial layout is returned.
    layout.root.children[0].children[0].children[0].type = 7;
    EXPECT_EQ(parseError(ts::layoutFile(layout)), "bxaml unknown element type");
}

TEST(XamlErrors, CountsWithBitFifteenAreRefusedBeforeAnythingIsRead) {
    // Each count is 32768 and nothing follows its record: a reader that began reading the
    // items would fail with "pool exhausted" instead.
    const struct {
        const char* label;
        // Appends to a writer that the loop owns, and the loop calls finish() once this returns.
        std::function<void(PooledWriter&)> write;
    } cases[] = {
        {"children",
         [](PooledWriter& w) {
             w.block(kPool, ts::layoutHeaderRecord(0));
             // 0x8000 is the smallest count with bit 15 set and means -32768 as a signed 16-bit
             // value.
             w.block(kPool, ts::layoutElementRecord(makeElement(1, "root"), 0x8000));
             w.block(kPool, ts::layoutNameBlock("root"));
         }},
        {"storyboards",
         [](PooledWriter& w) {
             w.block(kPool, ts::layoutHeaderRecord(1));
             ts::writeLayoutElement(w, makeElement(1, "root"));
             w.block(kPool, ts::layoutStoryboardListRecord(0x8000));
         }},
        {"tracks",
         [](PooledWriter& w) {
             w.block(kPool, ts::layoutHeaderRecord(1));
             ts::writeLayoutElement(w, makeElement(1, "root"));
             w.block(kPool, ts::layoutStoryboardListRecord(1));
             // 0xFFFF, or -1 when signed, covers the other end of the refused range.
             w.block(kPool, ts::layoutStoryboardRecord(0xFFFF)).block(kPool, ts::layoutNameBlock("intro"));
         }},
        {"keyframes",
         [](PooledWriter& w) {
             w.block(kPool, ts::layoutHeaderRecord(1));
             ts::writeLayoutElement(w, makeElement(1, "root"));
             w.block(kPool, ts::layoutStoryboardListRecord(1));
             w.block(kPool, ts::layoutStoryboardRecord(1)).block(kPool, ts::layoutNameBlock("intro"));
             w.block(kPool, ts::layoutTrackRecord(UiTrack{}, 0x8000)).block(kPool, ts::layoutNameBlock("root"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PooledWriter w;
        c.write(w);
        // The message does not say which count was wrong, so the four cases share it and the trace
        // label tells them apart.
        EXPECT_EQ(parseError(w.finish()), "bxaml negative count");
    }
}

}  // namespace
}  // namespace vorel::assets
