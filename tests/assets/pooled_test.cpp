/*
 * Checks how a pooled resource container is split into blocks and handed out pool by pool.
 * Malformed input is put together word by word, while well-formed input mostly comes from
 * PooledWriter. The same bytes go to parsePooled for the flat block list and to PoolCursor or
 * detail::BlockReader for reading in order. A cursor needs a pool pushed before next(), and a
 * reader's finish() rejects blocks that were left unread.
 */
#include "assets/pooled.hpp"

#include "tests/support/bytes.hpp"
#include "tests/support/pooled_writer.hpp"

#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace vorel::assets;
using vorel::testsupport::Bytes;
using vorel::testsupport::PooledWriter;
using vorel::testsupport::putU32;

// A container from raw header words, header size and trailing bytes.
Bytes container(const std::vector<std::uint32_t>& words, std::uint32_t headerSize, std::size_t dataBytes) {
    // The word count goes in above the low byte: one word gives 0x100, so byte 0 is 0 and byte 1
    // is the count. headerSize is written as given and may disagree with the words, which the
    // fault cases rely on.
    Bytes out;
    putU32(out, static_cast<std::uint32_t>(words.size()) << 8);
    putU32(out, headerSize);
    for (std::uint32_t w : words) putU32(out, w);
    out.resize(out.size() + dataBytes, 0xAB);
    return out;
}

std::string errorOf(const Bytes& bytes) {
    return vorel::testsupport::errorText([&] { parsePooled(bytes); });
}

// The header size counts from byte 8 and covers the words plus the static data. In the static case
// it is 16, the two words take 8, and the static block brings 4 of the 8 bytes still needed. The
// last two cases miss the file end by one byte in either direction: 9 wanted of 8, then 5 used of
// 6.
TEST(Pooled, ContainerFaults) {
    struct Case {
        const char* what;
        Bytes bytes;
        const char* error;
    } cases[] = {
        {"seven bytes", Bytes(7, 0), "truncated resource header"},
        {"low byte set", [] { Bytes b = container({0xFFFFFFF2u}, 4, 0); b[0] = 1; return b; }(),
         "not a pooled resource header"},
        {"no words", [] { Bytes b = container({0xFFFFFFF2u}, 4, 0); b[1] = 0; return b; }(),
         "not a pooled resource header"},
        {"header smaller than its words", container({0xFFFFFFF2u, 0}, 4, 0), "not a pooled resource header"},
        {"header past the end", container({0xFFFFFFF2u}, 8, 0), "not a pooled resource header"},
        {"size before marker", container({8, 0xFFFFFFF0u}, 8, 0),
         "block size before pool marker or negative size"},
        {"negative size", container({0xFFFFFFF1u, 0xFFFFFFF3u}, 8, 0),
         "block size before pool marker or negative size"},
        {"static short of header", container({0xFFFFFFF0u, 4}, 16, 8), "static (-16) data does not fill header"},
        {"block past end", container({0xFFFFFFF1u, 9}, 8, 8), "block outside file"},
        {"extra byte at end", container({0xFFFFFFF1u, 5}, 8, 6), "blocks do not end at end of file"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.bytes), c.error) << c.what;
}

TEST(Pooled, EmptyContainerIsExhaustedAtOnce) {
    const Bytes bytes = container({0xFFFFFFF2u}, 4, 0);
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_TRUE(parsePooled(bytes).empty());
    PoolCursor cursor(bytes);
    EXPECT_TRUE(cursor.exhausted());
}

TEST(Pooled, SizeZeroBlockIsNullAndPoolsInterleave) {
    // 0xFFFFFFF2 opens the Extra pool and 0xFFFFFFF1 the Main pool. The size-0 block takes no
    // bytes but still counts, so next() must consume it. Main data therefore starts at 8 + 16 =
    // 24.
    const Bytes bytes = container({0xFFFFFFF2u, 0, 0xFFFFFFF1u, 5}, 16, 5);
    ASSERT_EQ(bytes.size(), 29u);
    const std::vector<Block> blocks = parsePooled(bytes);
    ASSERT_EQ(blocks.size(), 2u);
    PoolCursor cursor(bytes);
    cursor.push(Pool::Extra);
    EXPECT_EQ(cursor.next(), nullptr);
    EXPECT_FALSE(cursor.exhausted());
    cursor.push(Pool::Main);
    const Block* block = cursor.next();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->offset, 24u);
    EXPECT_EQ(block->size, 5u);
    EXPECT_TRUE(cursor.exhausted());
}

TEST(Pooled, StaticBlocksLieInTheHeaderAndOthersFollowInHeaderOrder) {
    const Bytes bytes = PooledWriter()
                            .block(Pool::Main, {1, 2})
                            .block(Pool::Static, {'a', 'b', 0})
                            .block(Pool::Extra, {3})
                            .block(Pool::Main, {4, 5, 6})
                            .finish();
    // The static block was added second but is listed first, because its bytes lie inside the
    // header, ahead of the other data.
    const std::vector<Block> blocks = parsePooled(bytes);
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].pool, Pool::Static);
    EXPECT_EQ(blocks[1].pool, Pool::Main);
    EXPECT_EQ(blocks[2].pool, Pool::Extra);
    EXPECT_EQ(blocks[3].pool, Pool::Main);
    EXPECT_EQ(blocks[1].offset, blocks[0].offset + 3);

    detail::BlockReader reader(bytes);
    reader.push(Pool::Main);
    EXPECT_EQ(reader.next(), (Bytes{1, 2}));
    reader.push(Pool::Static);
    EXPECT_EQ(detail::cString(reader.next()), "ab");
    reader.pop();
    // The pool keeps its own position: popping back continues after the first block.
    EXPECT_EQ(reader.next(), (Bytes{4, 5, 6}));
    // The Extra block is still unread here. Once it is read, finish() passes although Main and
    // Extra are still pushed, so it goes by unread blocks and not by the depth of the stack.
    EXPECT_THROW(reader.finish("model"), std::runtime_error);
    reader.push(Pool::Extra);
    EXPECT_EQ(reader.next(), (Bytes{3}));
    EXPECT_NO_THROW(reader.finish("model"));
}

TEST(Pooled, PushingAPoolAgainContinuesWhereItStopped) {
    const Bytes bytes = PooledWriter().block(Pool::Main, {1}).block(Pool::Main, {2}).finish();
    detail::BlockReader reader(bytes);
    reader.push(Pool::Main);
    EXPECT_EQ(reader.next(), Bytes{1});
    // No pop comes between the two pushes: the position belongs to the pool, not to the stack
    // entry.
    reader.push(Pool::Main);
    EXPECT_EQ(reader.next(), Bytes{2});
}

TEST(Pooled, CursorFaults) {
    const Bytes bytes = PooledWriter().block(Pool::Main, {1}).finish();
    PoolCursor cursor(bytes);
    try {
        cursor.next();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no current pool");
    }
    try {
        cursor.pop();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "pool stack underflow");
    }
    // Pushing a pool without blocks is allowed; the error comes from next().
    cursor.push(Pool::Extra);
    try {
        cursor.next();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "pool exhausted");
    }
    detail::BlockReader reader(bytes);
    try {
        reader.finish("level");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "unconsumed level blocks");
    }
}

TEST(Pooled, CStringStopsAtTheFirstZero) {
    EXPECT_EQ(detail::cString({'a', 'b', 'c', 0, 'd'}), "abc");
    // Without a terminator the whole block is the string.
    EXPECT_EQ(detail::cString({'a', 'b'}), "ab");
    EXPECT_EQ(detail::cString({0}), "");
    EXPECT_EQ(detail::cString({}), "");
}

}  // namespace
