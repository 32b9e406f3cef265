/*
 * Checks the readers of skeleton and animation containers and the decoding of joint channel
 * blocks. Values built in memory go through the writer helpers into container bytes, come back
 * through parseSkeleton or parseAnimation and are compared field by field, while damaged
 * containers must give an exact error text. The channel tests skip the container and hand single
 * blocks to decodeChannels. Their expected numbers come from bits worked out by hand, from the
 * channel specs given to the writer, from the bit-by-bit referenceDecode, or from matrices built
 * out of known angles. Random inputs use fixed generator seeds, and no state passes from one test
 * to the next.
 */
#include "assets/anim.hpp"

#include "tests/support/anim_writer.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/matrix_oracle.hpp"
#include "tests/support/pooled_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using vorel::assets::AnimTrack;
using vorel::assets::Animation;
using vorel::assets::AnimationTarget;
using vorel::assets::CurveKey;
using vorel::assets::decodeChannels;
using vorel::assets::Joint;
using vorel::assets::JointChannels;
using vorel::assets::matrixEulerAngles;
using vorel::assets::parseAnimation;
using vorel::assets::parseSkeleton;
using vorel::assets::Pool;
using namespace vorel::testsupport;

// Gives each float array values that depend on the seed and the index, so a swapped field, a
// shifted offset or a joint mix-up shows. With seed 1, bindModel[15] is 1 + 15 x 0.25 = 4.75 and
// bindLocal[15] is -1 - 15 x 0.5 = -8.5. Such multiples of a quarter are exact in float, which
// lets expectSameJoint compare with plain equality.
Joint jointWith(const std::string& name, std::int32_t parent, float seed) {
    Joint j;
    j.name = name;
    j.parent = parent;
    for (int i = 0; i < 16; ++i) {
        j.bindModel[i] = seed + 0.25f * static_cast<float>(i);
        j.bindLocal[i] = -seed - 0.5f * static_cast<float>(i);
    }
    j.orientation = {seed, seed + 1, seed + 2, 0.5f};
    return j;
}

// Exact comparison is right here: a round trip copies the floats' bits and computes nothing, so a
// tolerance would only hide a reader that mixes up neighbouring values.
void expectSameJoint(const Joint& got, const Joint& want) {
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.parent, want.parent);
    EXPECT_EQ(got.bindModel, want.bindModel);
    EXPECT_EQ(got.bindLocal, want.bindLocal);
    EXPECT_EQ(got.orientation, want.orientation);
}

// The initialiser is positional, so it relies on the member order of CurveKey: key(0.5f, 2, 10)
// gives {0.5, 11, 12, 2, 14, 15}. The seed offsets skip 3 because the value argument fills that
// place, and a different seed makes the other four members differ between keys.
CurveKey key(float time, float value, float seed = 0) {
    return {time, seed + 1, seed + 2, value, seed + 4, seed + 5};
}

// The size checks are ASSERTs because the indexing below them would otherwise run past the shorter
// list. A failing ASSERT leaves this helper only, which is why it returns void, and the calling
// test goes on with its next check.
void expectSameTracks(const std::vector<AnimTrack>& got, const std::vector<AnimTrack>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t t = 0; t < got.size(); ++t) {
        EXPECT_EQ(got[t].id, want[t].id);
        ASSERT_EQ(got[t].keys.size(), want[t].keys.size());
        for (std::size_t k = 0; k < got[t].keys.size(); ++k) {
            const CurveKey& a = got[t].keys[k];
            const CurveKey& b = want[t].keys[k];
            EXPECT_EQ(a.time, b.time);
            EXPECT_EQ(a.inLength, b.inLength);
            EXPECT_EQ(a.inValue, b.inValue);
            EXPECT_EQ(a.value, b.value);
            EXPECT_EQ(a.outLength, b.outLength);
            EXPECT_EQ(a.outValue, b.outValue);
        }
    }
}

// An animation that uses every section of the file.
Animation everySection() {
    // The counts depend on each other. The flags ask for 2 joint blocks plus one root block, hence
    // three jointBlocks, and with the loop bit the root block is the extra frame block, hence
    // index 2. Each object has one name and two blocks, and the four sub-animation lists all have
    // two entries. Empty names, blocks, key lists and target lists are mixed in, since a reader
    // could easily drop them. No joint or object block starts with 250, so none is taken for raw
    // matrices.
    Animation a;
    a.frames = 7;
    a.rateIndex = 2;
    a.hasJointTable = true;
    a.jointFlags = jointFlagsWord(2, 1, 6, true, true);
    a.extraFrameBlock = 2;
    a.jointBlocks = {{0x00, 0x11}, {}, {0x08, 0x01, 0x02}};
    a.objectNames = {"door", ""};
    a.objectBlocks = {{{0x00, 1, 2}, {9, 9}}, {{}, {7}}};
    a.tracks = {{0x191A8DF3, {key(0, 1), key(0.5f, 2, 10)}}, {0xDEADBEEF, {}}};
    a.subTracks = {{{0x11, {key(0.25f, 3)}}}, {}};
    a.subAspects = {0xC0FFEE, 4};
    a.subBlocks = {{1, 2, 3}, {}};
    a.subTargets = {{{5, "hand"}, {6, "foot"}}, {}};
    return a;
}

// ---------------------------------------------------------------------------------------
// Skeletons

TEST(SkeletonFile, RoundTripsJointsInFileOrder) {
    // Covers two roots, an empty name and a chain of parents. Each parent comes before its
    // children, which parseSkeleton insists on.
    const std::vector<Joint> joints{jointWith("root", -1, 1), jointWith("", 0, 2), jointWith("hand", 1, 3),
                                    jointWith("other root", -1, 4)};
    const auto skeleton = parseSkeleton(skeletonFile(joints));
    ASSERT_EQ(skeleton.joints.size(), joints.size());
    for (std::size_t i = 0; i < joints.size(); ++i) expectSameJoint(skeleton.joints[i], joints[i]);
}

TEST(SkeletonFile, RecordFieldsSitAtTheirOffsets) {
    // One record built byte by byte, apart from the writer.
    Bytes record(152, 0xEE);
    // The record spans bytes 0 to 151: the parent at 4, the 16 floats of bindModel at 8 to 71,
    // those of bindLocal at 72 to 135 and the four of orientation at 136 to 151. The first four
    // bytes keep the 0xEE filler, which must not affect the result. 0xFFFFFFFF read as a signed
    // number is -1, a root.
    setU32(record, 4, 0xFFFFFFFF);
    for (int i = 0; i < 16; ++i) setF32(record, 8 + 4 * i, static_cast<float>(i));
    for (int i = 0; i < 16; ++i) setF32(record, 72 + 4 * i, static_cast<float>(100 + i));
    for (int i = 0; i < 4; ++i) setF32(record, 136 + 4 * i, static_cast<float>(200 + i));
    // The joint count is the second header byte, so the 0x77 and 0x55 around it would give a wrong
    // count if the reader took either of them. The two blocks after the header are taken and not
    // checked here. The name block holds 11 bytes, of which the name is the part before the zero
    // byte.
    const Bytes file = PooledWriter()
                           .block(Pool::Extra, Bytes{0x77, 1, 0x55})
                           .block(Pool::Extra, Bytes{})
                           .block(Pool::Extra, Bytes{1})
                           .block(Pool::Extra, record)
                           .block(Pool::Extra, textBytes(std::string("pelvis\0junk", 11)))
                           .finish();
    const auto skeleton = parseSkeleton(file);
    ASSERT_EQ(skeleton.joints.size(), 1u);
    const Joint& j = skeleton.joints[0];
    EXPECT_EQ(j.name, "pelvis");
    EXPECT_EQ(j.parent, -1);
    EXPECT_EQ(j.bindModel[0], 0.0f);
    EXPECT_EQ(j.bindModel[13], 13.0f);
    EXPECT_EQ(j.bindLocal[0], 100.0f);
    EXPECT_EQ(j.bindLocal[15], 115.0f);
    EXPECT_EQ(j.orientation[0], 200.0f);
    EXPECT_EQ(j.orientation[3], 203.0f);
}

TEST(SkeletonFile, NoJointsStillTakesTheFirstFourBlocks) {
    // With a count of zero the record block may be empty or hold a whole unused record; both give
    // an empty skeleton, and the block is taken from the pool either way.
    for (const Bytes& records : {Bytes{}, Bytes(152, 0)}) {
        const Bytes file = skeletonFile({}, {.recordBytes = records.size()});
        EXPECT_TRUE(parseSkeleton(file).joints.empty());
    }
    // Only three blocks: the record block is missing.
    const Bytes three =
        PooledWriter().block(Pool::Extra, Bytes{0, 0}).block(Pool::Extra, Bytes{1}).block(Pool::Extra, Bytes{1}).finish();
    EXPECT_EQ(errorText([&] { parseSkeleton(three); }), "pool exhausted");
}

TEST(SkeletonFile, Faults) {
    const Joint root = jointWith("root", -1, 1);
    struct Case {
        const char* what;
        Bytes file;
        const char* error;
    };
    // A parent must be -1 or smaller than the joint's own index, so one forward pass over the
    // joints can rely on the parent being done already. The case with a count of 2 gives 2 x 152 =
    // 304 record bytes so that the size check passes and the missing second name is what fails. A
    // lone block in the Main pool reports an exhausted pool, as the reader draws from the Extra
    // pool and finds nothing there.
    const Case cases[] = {
        {"parent equals own index", skeletonFile({root, jointWith("a", 1, 2)}), "joint parent out of order"},
        {"parent after own index", skeletonFile({root, jointWith("a", 2, 2), root}), "joint parent out of order"},
        {"parent -2", skeletonFile({jointWith("a", -2, 2)}), "joint parent out of order"},
        {"first joint has a parent", skeletonFile({jointWith("a", 0, 2)}), "joint parent out of order"},
        {"151 record bytes for one joint", skeletonFile({root}, {.recordBytes = 151}),
         "animation block too small: joints"},
        {"header of one byte", PooledWriter().block(Pool::Extra, Bytes{1}).finish(),
         "animation block too small: skeleton header"},
        {"empty header block", PooledWriter().block(Pool::Extra, Bytes{}).finish(),
         "animation block too small: skeleton header"},
        {"a block left over", skeletonFile({root}, {.extraBlock = true}), "unconsumed skeleton blocks"},
        {"count asks for a name block more", skeletonFile({root}, {.jointCount = 2, .recordBytes = 304}),
         "pool exhausted"},
        {"a block in another pool", PooledWriter().block(Pool::Main, Bytes{1}).finish(), "pool exhausted"},
        {"not a pooled container", Bytes{1, 2, 3}, "truncated resource header"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorText([&] { parseSkeleton(c.file); }), c.error) << c.what;

    // A block left in another pool is also unconsumed.
    Bytes withStatic = PooledWriter()
                           .block(Pool::Static, Bytes{1, 2, 3, 4})
                           .block(Pool::Extra, Bytes{0, 0})
                           .block(Pool::Extra, Bytes{})
                           .block(Pool::Extra, Bytes{})
                           .block(Pool::Extra, Bytes{})
                           .finish();
    // The four empty Extra blocks satisfy a skeleton of no joints, so the reader gets to its final
    // check, and that check has to look at the Static pool as well as the one it drew from.
    EXPECT_EQ(errorText([&] { parseSkeleton(withStatic); }), "unconsumed skeleton blocks");
}

// ---------------------------------------------------------------------------------------
// Animation files

TEST(AnimationFile, RoundTripsEverySection) {
    const Animation want = everySection();
    // Both option sets must produce the same Animation. The second one brings in sections that
    // none of the compared fields reflect, so their blocks have to be taken in the right number
    // and order, or the sections after them would be read from the wrong blocks.
    for (const AnimationFileOptions& options :
         {AnimationFileOptions{}, AnimationFileOptions{.sectionA = true, .sectionACount = 2, .sectionBCount = 3, .skipBlocks = 2}}) {
        const Animation got = parseAnimation(animationFile(want, options));
        EXPECT_EQ(got.frames, 7u);
        EXPECT_EQ(got.rateIndex, 2u);
        EXPECT_TRUE(got.hasJointTable);
        EXPECT_EQ(got.jointFlags, want.jointFlags);
        EXPECT_EQ(got.extraFrameBlock, 2);
        EXPECT_EQ(got.jointBlocks, want.jointBlocks);
        EXPECT_EQ(got.objectNames, want.objectNames);
        EXPECT_EQ(got.objectBlocks, want.objectBlocks);
        expectSameTracks(got.tracks, want.tracks);
        ASSERT_EQ(got.subTracks.size(), 2u);
        // The ASSERT on the size of subTracks stands before this loop because the loop indexes a
        // fixed two entries.
        for (std::size_t s = 0; s < 2; ++s) expectSameTracks(got.subTracks[s], want.subTracks[s]);
        EXPECT_EQ(got.subAspects, want.subAspects);
        EXPECT_EQ(got.subBlocks, want.subBlocks);
        ASSERT_EQ(got.subTargets.size(), 2u);
        ASSERT_EQ(got.subTargets[0].size(), 2u);
        EXPECT_EQ(got.subTargets[0][1].fixup, 6u);
        EXPECT_EQ(got.subTargets[0][1].name, "foot");
        EXPECT_TRUE(got.subTargets[1].empty());
    }
}

TEST(AnimationFile, HeaderOnlyAnimation) {
    Animation a;
    a.frames = 5;
    // The frame word packs two values: the low 14 bits are the frame count and the top two the
    // rate index. 5 | 1 << 14 is 0x4005, since the shift binds tighter than the or, and reads back
    // as 5 frames and rate 1. The option replaces the word that the writer would derive from the
    // Animation.
    const Animation got = parseAnimation(animationFile(a, {.frameWord = 5 | 1 << 14}));
    EXPECT_EQ(got.frames, 5u);
    EXPECT_EQ(got.rateIndex, 1u);
    EXPECT_FALSE(got.hasJointTable);
    EXPECT_EQ(got.jointFlags, 0u);
    // Here -1 means that no block has its own frame count; 0 is a real block index, as the flag
    // cases below show.
    EXPECT_EQ(got.extraFrameBlock, -1);
    EXPECT_TRUE(got.jointBlocks.empty());
    EXPECT_TRUE(got.tracks.empty());
    EXPECT_TRUE(got.subTracks.empty());

    // All fourteen frame bits, all rate bits.
    const Animation full = parseAnimation(animationFile(a, {.frameWord = 0xFFFF}));
    EXPECT_EQ(full.frames, 0x3FFFu);
    EXPECT_EQ(full.rateIndex, 3u);
}

TEST(AnimationFile, JointFlagsDecideTheBlocksAndTheExtraFrameBlock) {
    struct Case {
        std::uint32_t n;
        bool root;
        bool loops;
        std::size_t blocks;
        std::int32_t extra;
    };
    // Columns are n, root, loops, the blocks expected and the extra block's index. The block count
    // is n, plus one with a root. Without loops the extra index is -1; with loops it is the root
    // block, which comes last at index n, or block 0 when there is no root. So 12 with both gives
    // 13 blocks and index 12, and 0 with both gives one block at index 0.
    const Case cases[] = {
        {12, true, true, 13, 12}, {12, false, true, 12, 0}, {12, true, false, 13, -1},
        {12, false, false, 12, -1}, {0, true, true, 1, 0}, {0, false, false, 0, -1},
    };
    for (const Case& c : cases) {
        Animation a;
        a.frames = 3;
        a.hasJointTable = true;
        a.jointFlags = jointFlagsWord(c.n, 0, 2, c.root, c.loops);
        // A single zero byte is a valid packed block without channels, so what varies between the
        // cases is how many blocks there are.
        a.jointBlocks.assign(c.blocks, Bytes{0});
        const Animation got = parseAnimation(animationFile(a));
        EXPECT_EQ(got.jointBlocks.size(), c.blocks) << c.n << c.root << c.loops;
        EXPECT_EQ(got.extraFrameBlock, c.extra) << c.n << c.root << c.loops;

        // One block fewer than the flags ask for.
        if (c.blocks != 0) {
            // The flags word stays as it was, so the reader still asks for the full number and
            // runs out.
            a.jointBlocks.pop_back();
            EXPECT_EQ(errorText([&] { parseAnimation(animationFile(a)); }), "pool exhausted");
        }
    }
}

TEST(AnimationFile, Faults) {
    struct Case {
        const char* what;
        Bytes file;
        const char* error;
    };
    std::vector<Case> cases;
    // Starts from a complete, valid animation and swaps one named block, so the error can be put
    // down to that block. The string selects the block within AnimationBlocks, and the cases are
    // collected first and parsed together at the end of the test.
    auto broken = [&](const char* what, const char* block, Bytes replacement, const char* error,
                      const Animation& a = everySection(), AnimationFileOptions options = {}) {
        AnimationBlocks blocks = animationBlocks(a, options);
        blocks.block(block) = std::move(replacement);
        cases.push_back({what, animationFile(blocks), error});
    };
    broken("header 35 bytes", "header", Bytes(35, 0), "animation block too small: animation header");
    broken("joint table 3 bytes", "joint table", Bytes{0, 0, 0}, "animation block too small: joint table");
    broken("track name 3 bytes", "track0 name", Bytes{1, 2, 3}, "animation block too small: track name");
    // A key takes 4 time bytes and 5 x 4 = 20 value bytes, so two keys need exactly 8 and 40. Both
    // sizes must match exactly: 36 value bytes are too few, while 12 time bytes, or 24 value bytes
    // for the single key below, are too many, and each is refused.
    broken("two keys, 36 value bytes", "track0 values", Bytes(36, 0), "track key block size mismatch");
    broken("two keys, 12 time bytes", "track0 times", Bytes(12, 0), "track key block size mismatch");
    broken("sub track with 4 value bytes too many", "sub0 track0 values", Bytes(24, 0),
           "track key block size mismatch");
    broken("aspect list 31 bytes for 2", "aspects", Bytes(31, 0),
           "animation block too small: sub-animation aspect list");
    broken("fixups 3 bytes", "sub0 fixups", Bytes{0, 0, 0}, "animation block too small: fixups");
    broken("track count 3 bytes", "sub0 track count", Bytes{1, 0, 0},
           "animation block too small: sub-animation track count");
    {
        // The first entry stays whole; the second is one byte short.
        AnimationBlocks blocks = animationBlocks(everySection());
        // Two entries of 24 bytes make 48. Cutting to 47 shows that the size is checked against
        // every entry, not just the first.
        blocks.block("track table").resize(47);
        cases.push_back({"track table too small for the second track", animationFile(blocks),
                         "animation block too small: track"});
    }
    broken("sub track table empty", "sub0 track table", Bytes{}, "animation block too small: track");
    {
        // n = 1 in 12 bytes; the tracks and the payload are taken first, the name blocks not.
        Animation a = everySection();
        // Leaves one target so that the names agree with n = 1 and the size of the fixup list is
        // what fails.
        a.subTargets[0].pop_back();
        AnimationBlocks blocks = animationBlocks(a);
        Bytes fixups;
        putU32(fixups, 1);
        putU32(fixups, 5);
        putU32(fixups, 0);
        blocks.block("sub0 fixups") = fixups;
        cases.push_back({"fixup list 12 bytes for n = 1", animationFile(blocks), "sub-animation fixup list size mismatch"});
    }
    {
        AnimationBlocks blocks = animationBlocks(everySection());
        blocks.blocks.push_back(Bytes{1});
        cases.push_back({"a block left over", animationFile(blocks), "unconsumed animation blocks"});
        // The first pop takes back the surplus block added above; the second removes the last
        // target name, which the fixup count still asks for.
        blocks.blocks.pop_back();
        blocks.blocks.pop_back();
        cases.push_back({"the last target name missing", animationFile(blocks), "pool exhausted"});
    }
    {
        Animation a;
        // The counts in the header are overridden while no blocks are written for them, so the
        // reader must fail as soon as it asks for the first one.
        cases.push_back({"track count without tracks", animationFile(a, {.trackCount = 1}), "pool exhausted"});
        cases.push_back({"object count without objects", animationFile(a, {.objectCount = 1, .objectSection = true}),
                         "pool exhausted"});
        cases.push_back({"sub count without subs", animationFile(a, {.subCount = 1}), "pool exhausted"});
        // An empty error text means that parsing succeeds. This case proves the layout valid, so
        // the failure in the case after it comes from the removed block alone.
        cases.push_back({"section a", animationFile(a, {.sectionA = true, .sectionACount = 1}), ""});
        AnimationBlocks blocks = animationBlocks(a, {.sectionA = true, .sectionACount = 1});
        blocks.blocks.pop_back();
        cases.push_back({"section a one short", animationFile(blocks), "pool exhausted"});
        blocks = animationBlocks(a, {.sectionBCount = 2});
        blocks.blocks.pop_back();
        cases.push_back({"section b one short", animationFile(blocks), "pool exhausted"});
        cases.push_back({"not a pooled container", Bytes(7, 0), "truncated resource header"});
    }
    // Each case parses on its own and prints its label on a mismatch, so one wrong message does
    // not hide the others.
    for (const Case& c : cases) EXPECT_EQ(errorText([&] { parseAnimation(c.file); }), c.error) << c.what;
}

TEST(AnimationFile, RawMatrixBlocksMustHoldEveryFramePlaybackDecodes) {
    // The one block kind that can fail to decode fails when the file is read, not when a
    // frame of it is first drawn.
    const std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Wraps the given joint blocks in an otherwise empty animation. The number of blocks must fit
    // the flags, or the reader would stop at an exhausted pool before the frame check is reached.
    auto withJointBlock = [&](std::uint32_t frames, std::uint32_t flags, std::vector<Bytes> blocks) {
        Animation a;
        a.frames = frames;
        a.hasJointTable = true;
        a.jointFlags = flags;
        a.jointBlocks = std::move(blocks);
        return animationFile(a);
    };
    // A raw block is one marker byte and 64 bytes per frame, so raw(3) has 193 bytes and raw(0) is
    // the marker alone.
    auto raw = [&](std::size_t count) { return rawMatrixBlock(std::vector<std::array<float, 16>>(count, identity)); };
    struct Case {
        const char* what;
        Bytes file;
        const char* error;
    };
    // A raw block must hold at least as many whole frames as the animation plays, and one frame
    // even when the count is 0. The extra frame block follows the flags instead: with 5 in the
    // third argument it needs 5 + 1 = 6 frames, although the animation itself has just 2. An
    // ordinary joint block beside it still needs only those 2.
    const Case cases[] = {
        {"3 frames stored for 3", withJointBlock(3, jointFlagsWord(1, 0, 0, false, false), {raw(3)}), ""},
        {"2 frames stored for 3", withJointBlock(3, jointFlagsWord(1, 0, 0, false, false), {raw(2)}),
         "raw matrix frame out of range"},
        {"3 frames and one stray byte", withJointBlock(3, jointFlagsWord(1, 0, 0, false, false), {[&] {
                                                           Bytes b = raw(3);
                                                           // Drops the last of 193 bytes, leaving two whole
                                                           // frames and 63 bytes of the third. A partly stored
                                                           // frame does not count as stored.
                                                           b.pop_back();
                                                           return b;
                                                       }()}),
         "raw matrix frame out of range"},
        {"no frames still decodes frame 0", withJointBlock(0, jointFlagsWord(1, 0, 0, false, false), {raw(0)}),
         "raw matrix frame out of range"},
        {"root block of 5 + 1 frames", withJointBlock(2, jointFlagsWord(1, 0, 5, true, true), {raw(2), raw(6)}), ""},
        {"root block one frame short", withJointBlock(2, jointFlagsWord(1, 0, 5, true, true), {raw(2), raw(5)}),
         "raw matrix frame out of range"},
        {"packed block starting with 250 is raw", withJointBlock(1, jointFlagsWord(1, 0, 0, false, false), {Bytes{250}}),
         "raw matrix frame out of range"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorText([&] { parseAnimation(c.file); }), c.error) << c.what;

    Animation objects;
    objects.frames = 4;
    objects.objectNames = {"lid"};
    // Object blocks fall under the same rule as joint blocks: three stored frames are refused for
    // an animation of four, and four are accepted. The empty second block passes, as it is not
    // raw.
    objects.objectBlocks = {{raw(3), Bytes{}}};
    EXPECT_EQ(errorText([&] { parseAnimation(animationFile(objects)); }), "raw matrix frame out of range");
    objects.objectBlocks = {{raw(4), Bytes{}}};
    EXPECT_EQ(errorText([&] { parseAnimation(animationFile(objects)); }), "");
}

TEST(AnimationFile, MoveAssignmentEmptiesTheSource) {
    Animation source = parseAnimation(animationFile(everySection()));
    Animation target;
    // The target is declared first so that this runs move assignment and not the move constructor.
    // For a vector that has been moved from by assignment the standard promises only a valid
    // state, so the emptiness checked below is a promise of Animation itself.
    target = std::move(source);
    EXPECT_EQ(target.jointBlocks.size(), 3u);
    EXPECT_EQ(target.subTargets.size(), 2u);
    EXPECT_TRUE(source.jointBlocks.empty());
    EXPECT_TRUE(source.objectNames.empty());
    EXPECT_TRUE(source.objectBlocks.empty());
    EXPECT_TRUE(source.tracks.empty());
    EXPECT_TRUE(source.subTracks.empty());
    EXPECT_TRUE(source.subAspects.empty());
    EXPECT_TRUE(source.subBlocks.empty());
    EXPECT_TRUE(source.subTargets.empty());
}

// ---------------------------------------------------------------------------------------
// Packed channel blocks

float quantised(std::int64_t q, std::uint32_t k, std::uint32_t shift) {
    // Each shift step halves the quantum. For translation, 0.01 at shift 2 becomes 0.0025, so q =
    // -500000 gives -1250. The work is done in double and narrowed once at the end, because the
    // tests compare with exact equality and an earlier rounding could differ in the last bit.
    const double quantum = vorel::assets::channelFormats[k].quantum / static_cast<double>(1u << shift);
    double v = static_cast<double>(q) * quantum;
    if (k >= 3 && k <= 5) v = std::max(v, 0.0001);
    return static_cast<float>(v);
}

float channelOf(const JointChannels& c, std::uint32_t k) {
    // Channels run 0 to 11 in four groups of three: k / 3 picks the group and k % 3 the axis, so k
    // = 10 is translation y. The order of the pointers must match the order of the group bits in
    // the descriptor.
    const std::array<float, 3>* groups[4] = {&c.rotation, &c.scale, &c.shear, &c.translation};
    return (*groups[k / 3])[k % 3];
}

TEST(PackedChannels, TinyBlocksDecodeToTheDefaults) {
    // A descriptor may announce groups whose component bits lie past the end of the block. Those
    // bits read as zero, so even 0x0F, with all four groups set, yields no channel. The defaults
    // are zero apart from scale, which is 1.
    for (const Bytes& block : {Bytes{}, Bytes{0}, Bytes{0x08}, Bytes{0x0F}, Bytes{0xF0}}) {
        const JointChannels c = decodeChannels(block, 3, 10);
        EXPECT_EQ(c.mask, 0u);
        EXPECT_FALSE(c.raw);
        EXPECT_EQ(c.rotation, (std::array<float, 3>{0, 0, 0}));
        EXPECT_EQ(c.scale, (std::array<float, 3>{1, 1, 1}));
        EXPECT_EQ(c.shear, (std::array<float, 3>{0, 0, 0}));
        EXPECT_EQ(c.translation, (std::array<float, 3>{0, 0, 0}));
    }
}

TEST(PackedChannels, HandBuiltTranslation) {
    // Descriptor 0x08, component bits x only, base 100 in 16 bits, width 0: worked out bit by
    // bit apart from the writer.
    const Bytes block{0x08, 0x21, 0x03, 0x00};
    for (std::uint32_t frame : {0u, 5u}) {
        const JointChannels c = decodeChannels(block, frame, 6);
        EXPECT_EQ(c.mask, 1u << 9);
        EXPECT_EQ(c.translation[0], static_cast<float>(100 * 0.01));
        EXPECT_EQ(c.translation[1], 0.0f);
    }
    // Base -1 (all 16 bits set), width 2 (bits 27-31), deltas 3, 1, 2 at bits 32, 34, 36.
    const Bytes moving{0x08, 0xF9, 0xFF, 0x17, 0b00100111};
    // Base plus delta for the three frames: -1 + 3, -1 + 1 and -1 + 2.
    const std::int64_t quanta[] = {2, 0, 1};
    for (std::uint32_t f = 0; f < 3; ++f)
        EXPECT_EQ(decodeChannels(moving, f, 3).translation[0], static_cast<float>(quanta[f] * 0.01)) << f;
}

TEST(PackedChannels, EveryChannelAtEveryPrecision) {
    std::mt19937 random(7);
    // 0 leaves the formats unscaled and 7 is the largest value of the three-bit shift field. Wide
    // is combined with each shift, including 0, where it must make no difference.
    for (std::uint32_t shift : {0u, 1u, 2u, 7u}) {
        for (bool wide : {false, true}) {
            PackedBlockSpec spec;
            spec.shift = shift;
            spec.wide = wide;
            const std::uint32_t frames = 5;
            for (std::uint32_t k = 0; k < 12; ++k) {
                // Each channel gets its own base (negative ones too) and spread.
                std::uniform_int_distribution<int> base(-1500, 1500), step(0, 1 << (k % 6));
                PackedChannel channel;
                std::int64_t b = base(random);
                for (std::uint32_t f = 0; f < frames; ++f) channel.quanta.push_back(b + step(random));
                if (k == 4) channel.quanta = {42};  // a constant channel: width 0
                spec.channels[k] = channel;
            }
            const Bytes block = packedBlock(spec, frames);
            for (std::uint32_t f = 0; f < frames; ++f) {
                const JointChannels c = decodeChannels(block, f, frames);
                EXPECT_EQ(c.mask, 0xFFFu);
                for (std::uint32_t k = 0; k < 12; ++k) {
                    // A constant channel lists a single quantum, so the index stops at the last
                    // entry and the value 42 is expected in all five frames.
                    const auto& q = spec.channels[k].quanta;
                    EXPECT_EQ(channelOf(c, k), quantised(q[std::min<std::size_t>(f, q.size() - 1)], k, shift))
                        << "shift " << shift << " wide " << wide << " k " << k << " frame " << f;
                }
            }
        }
    }
}

TEST(PackedChannels, ComponentMaskAndLayout) {
    // Rotation y and translation z only: group bits 0 and 3, component fields 0b010, 0b100.
    PackedBlockSpec spec;
    // The smallest quantum, -10, becomes the base, and the deltas 0 to 3 fit in 2 bits. The second
    // member is an optional delta width; nullopt leaves the writer to derive it from the quanta.
    spec.channels[1] = {{-10, -9, -8, -7}, std::nullopt};
    spec.channels[11] = {{300, 301, 303, 307}, std::nullopt};  // width 3, four deltas
    const Bytes block = packedBlock(spec, 4);
    EXPECT_EQ(block[0], 0x09);
    // Translation z follows rotation y's 12 + 4 + 4 x 2 bits; its own bits are 16 + 5 + 12.
    EXPECT_EQ(block.size(), (8 + 3 + 3 + 24 + 33 + 7) / 8u);
    const JointChannels c = decodeChannels(block, 3, 4);
    EXPECT_EQ(c.mask, (1u << 1) | (1u << 11));
    EXPECT_EQ(c.rotation[1], quantised(-7, 1, 0));
    EXPECT_EQ(c.translation[2], quantised(307, 11, 0));
    EXPECT_EQ(c.rotation[0], 0.0f);
    EXPECT_EQ(c.scale[2], 1.0f);

    // Decoded with a smaller frame count, translation z starts too early.
    EXPECT_NE(decodeChannels(block, 3, 3).translation[2], c.translation[2]);
}

TEST(PackedChannels, WideShiftedTranslationWidensItsBase) {
    // Shift 2 and bit 7: base 20 bits, width 7 bits, quantum 0.0025.
    PackedBlockSpec spec;
    spec.shift = 2;
    spec.wide = true;
    // The base takes 16 bits, 2 for the shift and 2 for bit 7. Twenty signed bits reach down to
    // -524288, while 18 would stop at -131072. The spread of 100 needs 7 delta bits.
    spec.channels[9] = {{-500000, -500000 + 100}, std::nullopt};  // needs 20 signed bits
    const Bytes block = packedBlock(spec, 2);
    EXPECT_EQ(block[0], 0x80 | 0x20 | 0x08);
    EXPECT_EQ(block.size(), (8 + 3 + 20 + 7 + 2 * 7 + 7) / 8u);
    EXPECT_EQ(decodeChannels(block, 0, 2).translation[0], static_cast<float>(-500000 * 0.0025));
    EXPECT_EQ(decodeChannels(block, 1, 2).translation[0], static_cast<float>(-499900 * 0.0025));
}

TEST(PackedChannels, ScaleHasAFloorAndWideFieldsStayInTheBlock) {
    PackedBlockSpec spec;
    // Quanta of -3 and 0 both fall below the smallest allowed scale and come out as 0.0001. The
    // floor applies to stored values only; the absent y keeps the default 1.
    spec.channels[3] = {{-3}, std::nullopt};
    spec.channels[5] = {{0}, std::nullopt};
    const JointChannels c = decodeChannels(packedBlock(spec, 1), 0, 1);
    EXPECT_EQ(c.scale[0], 0.0001f);
    EXPECT_EQ(c.scale[1], 1.0f);  // not in the mask
    EXPECT_EQ(c.scale[2], 0.0001f);

    // A delta width of 255 bits (shift 3 makes the width field 8 bits) and a huge frame
    // number read zeros past the end.
    PackedBlockSpec wideSpec;
    wideSpec.shift = 3;
    // With frame 0xFFFFFFFF the delta would start about 1.1 x 10^12 bits into the block, so the
    // position has to be computed in 64 bits. A 32-bit product could wrap back into the block and
    // read stray bits.
    wideSpec.channels[9] = {{7}, 255u};
    const Bytes wideBlock = packedBlock(wideSpec, 1);
    for (std::uint32_t frame : {0u, 1u, 0xFFFFFFFFu})
        EXPECT_EQ(decodeChannels(wideBlock, frame, 0xFFFFFFFFu).translation[0], quantised(7, 9, 3));
    // A block cut short in the middle of a channel decodes what is there and zeros after it.
    Bytes cut = packedBlock(spec, 1);
    // Two bytes keep the descriptor, the three component bits and five bits of the first base. The
    // mask is thus complete although the values behind it are not.
    cut.resize(2);
    EXPECT_EQ(decodeChannels(cut, 0, 1).mask, (1u << 3) | (1u << 5));
}

// The packed layout read the slow, obvious way: every field from its own five bytes, bit by
// bit. The reader's loads of eight bytes at a time must agree with it everywhere, the last
// bytes of a block included.
JointChannels referenceDecode(const Bytes& block, std::uint32_t frame, std::uint32_t frameCount) {
    // Five bytes are 40 bits, and shifting out up to 7 leaves at least 33, enough for masks, bases
    // and width fields. Only a delta can be wider, and it keeps just the bits in this window.
    // Bytes past the end count as zero. The test for 64 is needed because a delta width can be up
    // to 255, and shifting a 64-bit one that far is undefined.
    auto fieldAt = [&](std::uint64_t bit, std::uint32_t bits) {
        std::uint64_t gathered = 0;
        for (std::uint64_t i = 0; i < 5; ++i) {
            const std::uint64_t at = bit / 8 + i;
            if (at < block.size()) gathered |= static_cast<std::uint64_t>(block[at]) << (8 * i);
        }
        gathered >>= bit % 8;
        return bits >= 64 ? gathered : gathered % (std::uint64_t{1} << bits);
    };
    JointChannels out;
    const std::uint32_t d = block.empty() ? 0 : block[0];
    // Bit 0 to 7 are the descriptor. All component masks come next, three bits for each group that
    // is present, and the channels start after the last of them.
    std::uint64_t p = 8;
    for (std::uint32_t g = 0; g < 4; ++g) {
        if (d & (1u << g)) {
            out.mask |= static_cast<std::uint32_t>(fieldAt(p, 3)) << (3 * g);
            p += 3;
        }
    }
    const std::uint32_t s = (d >> 4) & 7;
    for (std::uint32_t k = 0; k < 12; ++k) {
        if (!(out.mask & (1u << k))) continue;
        std::uint32_t b = vorel::assets::channelFormats[k].baseBits, w = vorel::assets::channelFormats[k].widthBits;
        double q = vorel::assets::channelFormats[k].quantum;
        // A shift of s widens both the base and the width field by s bits and divides the quantum
        // by 2^s. Bit 7 adds 2 more base bits for translation, but only together with a shift;
        // with s = 0 it changes nothing.
        if (s != 0) {
            w += s;
            b += s + ((k >= 9 && (d & 0x80)) ? 2 : 0);
            q /= std::pow(2.0, s);
        }
        std::int64_t base = static_cast<std::int64_t>(fieldAt(p, b));
        // Two's complement by hand: 16 bits all set read as 65535, which is at least 32768, so
        // 65536 is subtracted and -1 remains.
        if (base >= (std::int64_t{1} << (b - 1))) base -= std::int64_t{1} << b;
        // The width field can be 12 bits long at shift 7, of which the low eight count as the
        // width. The position below still moves on by the whole field.
        const std::uint32_t n = static_cast<std::uint32_t>(fieldAt(p + b, w)) & 0xFF;
        if (n != 0) base += static_cast<std::int64_t>(fieldAt(p + b + w + std::uint64_t{frame} * n, n));
        double v = static_cast<double>(base) * q;
        if (k >= 3 && k <= 5 && v < 0.0001) v = 0.0001;
        std::array<float, 3>* groups[4] = {&out.rotation, &out.scale, &out.shear, &out.translation};
        (*groups[k / 3])[k % 3] = static_cast<float>(v);
        // Steps over the deltas of all frames, whichever frame is wanted, because the next channel
        // begins after them.
        p += b + w + std::uint64_t{n} * frameCount;
    }
    return out;
}

TEST(PackedChannels, AgreesWithAFieldByFieldReadingOfArbitraryBytes) {
    std::mt19937 random(29);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 80);
    for (int i = 0; i < 3000; ++i) {
        Bytes block(static_cast<std::size_t>(length(random)));
        for (auto& b : block) b = static_cast<std::uint8_t>(byte(random));
        // A first byte of 250 would select the raw matrix path, which throws on short blocks and
        // has no packed layout to compare with.
        if (!block.empty() && block[0] == vorel::assets::kRawMatrixBlock) block[0] = 0xFF;
        const std::uint32_t frameCount = static_cast<std::uint32_t>(byte(random) % 9);
        // Runs past the largest frame count of 8 on purpose. Such a frame reads bits of a later
        // channel or zeros past the end, and both decoders must still agree on them.
        for (std::uint32_t frame = 0; frame < 10; ++frame) {
            const JointChannels got = decodeChannels(block, frame, frameCount);
            const JointChannels want = referenceDecode(block, frame, frameCount);
            ASSERT_EQ(got.mask, want.mask) << i;
            ASSERT_EQ(got.rotation, want.rotation) << i << " frame " << frame;
            ASSERT_EQ(got.scale, want.scale) << i << " frame " << frame;
            ASSERT_EQ(got.shear, want.shear) << i << " frame " << frame;
            ASSERT_EQ(got.translation, want.translation) << i << " frame " << frame;
            ASSERT_FALSE(got.raw);
        }
        // Several frames in one call give what one call per frame gives.
        const std::uint32_t frames[5] = {0, 3, 9, 1, 1};
        JointChannels many[5];
        vorel::assets::detail::decodeFrames(block, frames, 5, frameCount, many);
        for (int f = 0; f < 5; ++f) ASSERT_EQ(many[f].translation, referenceDecode(block, frames[f], frameCount).translation);
    }
}

TEST(PackedChannels, WriterQuantisesChannelValues) {
    JointChannels a;
    // 0xE07 has bits 0 to 2 and 9 to 11 set: the three rotation and the three translation
    // channels. Scale and shear stay out of the block.
    a.mask = 0xE07;
    a.rotation = {0.5f, -0.3f, 1.0f};
    a.translation = {1.5f, -2.0f, 0.25f};
    JointChannels b = a;
    b.translation[0] = 2.5f;
    const Bytes block = packedBlock({a, b});
    const JointChannels got = decodeChannels(block, 1, 2);
    EXPECT_EQ(got.mask, 0xE07u);
    // Rotation is rounded to its quantum, hence the tolerance. The translations are whole
    // multiples of 0.01, 2.5 being 250 quanta, so they survive to within float rounding.
    EXPECT_NEAR(got.rotation[1], -0.3f, 0.01f);
    EXPECT_FLOAT_EQ(got.translation[0], 2.5f);
    EXPECT_FLOAT_EQ(got.translation[2], 0.25f);
}

// ---------------------------------------------------------------------------------------
// Raw matrix blocks and Euler extraction

std::array<float, 16> trs(std::array<double, 3> angles, std::array<double, 3> scale, std::array<double, 3> t) {
    // Multiplying column c by scale[c] applies the scale before the rotation, so each column's
    // length is the size of its scale. That is what the decoder has to take apart again.
    Rows3 m = eulerRotation(angles[0], angles[1], angles[2]);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) m[r][c] *= scale[c];
    return columnMajor(affine(m, t));
}

TEST(RawMatrixBlock, FramesAndRange) {
    const auto identity = trs({0, 0, 0}, {1, 1, 1}, {4, 5, 6});
    const Bytes block = rawMatrixBlock({identity});
    ASSERT_EQ(block.size(), 65u);
    // The count of 99 exceeds the single stored frame and does no harm: for raw blocks the range
    // follows from the block's size, not from the count passed in.
    const JointChannels c = decodeChannels(block, 0, 99);
    EXPECT_TRUE(c.raw);
    EXPECT_EQ(c.mask, 0xFFFu);
    EXPECT_EQ(c.rotation, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(c.scale, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(c.shear, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(c.translation, (std::array<float, 3>{4, 5, 6}));
    EXPECT_EQ(errorText([&] { decodeChannels(block, 1, 99); }), "raw matrix frame out of range");
    // In 32-bit arithmetic this frame number plus one would wrap to 0, and a check of the frame's
    // end could let it through.
    EXPECT_EQ(errorText([&] { decodeChannels(block, 0xFFFFFFFFu, 1); }), "raw matrix frame out of range");
    EXPECT_EQ(errorText([&] { decodeChannels(Bytes{250}, 0, 1); }), "raw matrix frame out of range");
}

TEST(RawMatrixBlock, DecomposesRotationScaleAndMirror) {
    std::mt19937 random(11);
    // Angles within 1.2 stay short of a quarter turn, about 1.571, and the scales are positive, so
    // the decomposition has one answer that can be compared with the inputs.
    std::uniform_real_distribution<double> angle(-1.2, 1.2), scale(0.5, 2.0), move(-50, 50);
    for (int i = 0; i < 50; ++i) {
        const std::array<double, 3> a{angle(random), angle(random), angle(random)};
        const std::array<double, 3> s{scale(random), scale(random), scale(random)};
        const std::array<double, 3> t{move(random), move(random), move(random)};
        // Stored as frame 0 while frame 1 is decoded, so a reader that ignores the frame number
        // gets other angles.
        const auto second = trs({0.1, 0.2, 0.3}, {1, 1, 1}, {0, 0, 0});
        const JointChannels c = decodeChannels(rawMatrixBlock({second, trs(a, s, t)}), 1, 2);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(c.rotation[k], a[k], 1e-4) << i;
            EXPECT_NEAR(c.scale[k], s[k], 1e-4) << i;
            EXPECT_NEAR(c.shear[k], 0, 1e-4) << i;
            EXPECT_FLOAT_EQ(c.translation[k], static_cast<float>(t[k])) << i;
        }
    }
    // One mirrored axis: all three scales come out negative.
    const JointChannels mirrored = decodeChannels(rawMatrixBlock({trs({0, 0, 0}, {-2, 1, 1}, {0, 0, 0})}), 0, 1);
    for (int k = 0; k < 3; ++k) EXPECT_LT(mirrored.scale[k], 0) << k;
    EXPECT_FLOAT_EQ(mirrored.scale[0], -2.0f);
    EXPECT_FLOAT_EQ(mirrored.scale[1], -1.0f);

    // A degenerate column reads as the z axis instead of dividing by zero.
    auto flat = trs({0, 0, 0}, {1, 1, 1}, {0, 0, 0});
    // Elements 8 to 10 are the third column in column-major order, so this sets the z scale to
    // zero.
    flat[8] = flat[9] = flat[10] = 0;
    const JointChannels f = decodeChannels(rawMatrixBlock({flat}), 0, 1);
    EXPECT_EQ(f.scale[2], 0.0f);
    for (float v : f.rotation) EXPECT_FALSE(std::isnan(v));
}

TEST(EulerAngles, RecoversRxRyRzAngles) {
    const std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(matrixEulerAngles(identity), (std::array<float, 3>{0, 0, 0}));

    std::mt19937 random(3);
    // 1.4 keeps y below a quarter turn, where the cosine of y is positive and the angles can be
    // told apart uniquely.
    std::uniform_real_distribution<double> angle(-1.4, 1.4);
    for (int i = 0; i < 100; ++i) {
        const double x = angle(random), y = angle(random), z = angle(random);
        const auto got = matrixEulerAngles(trs({x, y, z}, {1, 1, 1}, {0, 0, 0}));
        EXPECT_NEAR(got[0], x, 1e-5);
        EXPECT_NEAR(got[1], y, 1e-5);
        EXPECT_NEAR(got[2], z, 1e-5);
    }
}

TEST(EulerAngles, NinetyDegreesAboutYTakesTheDegenerateBranch) {
    auto m = trs({0, std::numbers::pi / 2, 0}, {1, 1, 1}, {0, 0, 0});
    // The cosine of pi / 2 in floating point is about 6e-17 and not zero, so the two elements that
    // carry it are cleared by hand to reach the degenerate branch. There turns about x and z act
    // about the same axis, so z is reported as 0 and x takes the whole turn.
    m[0] = m[4] = 0;
    m[8] = 1;
    const auto got = matrixEulerAngles(m);
    EXPECT_EQ(got[2], 0.0f);
    EXPECT_FLOAT_EQ(got[1], static_cast<float>(std::numbers::pi / 2));
    EXPECT_EQ(got[0], 0.0f);

    // With an x turn as well, the degenerate branch reads it from m[6] and m[5].
    auto both = trs({0.4, std::numbers::pi / 2, 0}, {1, 1, 1}, {0, 0, 0});
    both[0] = both[4] = 0;
    EXPECT_NEAR(matrixEulerAngles(both)[0], 0.4f, 1e-6);
    EXPECT_EQ(matrixEulerAngles(both)[2], 0.0f);
}

TEST(EulerAngles, PrefersTheShorterSolution) {
    // y beyond a quarter turn: atan2 gives about (-3.0, 1.5, -3.0), the alternative
    // (x + pi, pi - y, z + pi) is the shorter (0.14, 1.64, 0.14).
    const auto got = matrixEulerAngles(trs({0.14, 1.64, 0.14}, {1, 1, 1}, {0, 0, 0}));
    EXPECT_NEAR(got[0], 0.14, 1e-5);
    EXPECT_NEAR(got[1], 1.64, 1e-5);
    EXPECT_NEAR(got[2], 0.14, 1e-5);
}

}  // namespace
