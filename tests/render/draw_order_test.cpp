/*
 * Checks how draws are given sort keys, put in order and set up for blending. A key is built in
 * two stages: materialSortKey and depthSortKey each make a part, and opaqueItemKey or
 * blendedItemKey packs the two into the 64-bit number that sortDrawItems orders by. The checksums
 * inside the material key are compared with slow bit-by-bit versions written here. The sort tests
 * give each item its queue position as index, so the order among equal keys can be checked too.
 * Random inputs come from fixed seeds, so a failure repeats from run to run.
 */
#include "render/draw_order.hpp"

#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace vorel::render {
namespace {

// The reflected CRC-16 over 0xA001 with all-ones start and final inversion, one bit at a time.
std::uint16_t crc16Bitwise(const std::vector<std::uint8_t>& bytes) {
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t b : bytes) {
        crc ^= b;
        // The lowest bit leaves first; when it is 1, the polynomial is folded into what remains
        // after the shift.
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return static_cast<std::uint16_t>(~crc);
}

// crc16Step works on the raw register, so the all-ones start and the final inversion belong to the
// caller. Without bytes the two cancel out and the result is 0, as in crc16Bitwise.
std::uint16_t crc16BySteps(const std::vector<std::uint8_t>& bytes) {
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t b : bytes) crc = crc16Step(crc, b);
    return static_cast<std::uint16_t>(~crc);
}

// The 12-bit CRC as a stream of single bits: each byte least significant bit first, four zero
// bits before every byte from the fourth on (the shift that stays at 4), then zeros up to the
// next multiple of six past the end (the final round).
std::uint16_t crc12Bitwise(std::uint16_t start, const std::vector<std::uint8_t>& bytes) {
    // Empty input skips the closing zeros too and hands back the low 12 bits of the start value.
    if (bytes.empty()) return start & 0xFFF;
    std::vector<int> bits;
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        if (n >= 3) bits.insert(bits.end(), 4, 0);
        for (int b = 0; b < 8; ++b) bits.push_back((bytes[n] >> b) & 1);
    }
    // At least one zero is pushed before the length is tested, so a stream already at a multiple
    // of six gets six more. One byte grows from 8 bits to 12, three bytes from 24 to 30, and four
    // bytes, with their four extra zeros, from 36 to 42.
    do bits.push_back(0);
    while (bits.size() % 6 != 0);
    // Inverting here and again on return lets one result serve as the start of the next call,
    // which the material key test uses to chain ids.
    std::uint32_t c = ~static_cast<std::uint32_t>(start) & 0xFFF;
    for (int bit : bits) {
        c ^= static_cast<std::uint32_t>(bit);
        c = (c & 1) ? (c >> 1) ^ 0xF01 : c >> 1;
    }
    return static_cast<std::uint16_t>(~c & 0xFFF);
}

// Least significant byte first, whatever the machine's own order: 0xDEADBEEF becomes EF, BE, AD,
// DE.
std::vector<std::uint8_t> idBytes(std::uint32_t id) {
    return {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8),
            static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 24)};
}

TEST(DrawOrderCrc, Crc16StepIsTheCatalogueCrc) {
    const std::string check = "123456789";
    const std::vector<std::uint8_t> bytes(check.begin(), check.end());
    EXPECT_EQ(crc16Bitwise(bytes), 0xB4C8);  // the catalogue check value of this CRC
    EXPECT_EQ(crc16BySteps(bytes), 0xB4C8);
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::uint8_t> data(random() % 12);
        for (auto& b : data) b = static_cast<std::uint8_t>(random());
        EXPECT_EQ(crc16BySteps(data), crc16Bitwise(data));
    }
}

TEST(DrawOrderCrc, Crc12MatchesTheBitStream) {
    for (std::uint16_t start : {0x000, 0xABC, 0xFFFF, 0x1234}) {
        // The pointer is valid although the length is 0, so the case tests the length alone. A
        // start wider than 12 bits is cut, as 0x1234 gives 0x234.
        const std::uint8_t none = 0;
        EXPECT_EQ(crc12(start, &none, 0), start & 0xFFF);
    }
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        // Lengths of 1 to 9 fall on both sides of the fourth byte, where the extra zero bits
        // begin.
        std::vector<std::uint8_t> data(1 + random() % 9);
        for (auto& b : data) b = static_cast<std::uint8_t>(random());
        const auto start = static_cast<std::uint16_t>(random());
        EXPECT_EQ(crc12(start, data.data(), data.size()), crc12Bitwise(start, data)) << data.size();
    }
}

// The fields fill the key from the top: bit 63 is clear, bits 47 to 62 hold the CRC-16 of bytes 1
// to 3, bits 43 to 46 the low half of byte 5, and bits 31 to 42 the 12-bit CRC of the ids. The low
// 31 bits stay zero, leaving room for the depth.
TEST(DrawOrderKeys, MaterialKeyFieldsComeFromTheirSources) {
    struct Case {
        std::uint8_t b1, b2, b3, b5;
        std::vector<std::uint32_t> ids;
    };
    const Case cases[] = {{0, 0, 0, 0, {}},
                          {0x12, 0x34, 0x56, 0xFF, {1}},
                          {0xFF, 0x80, 0x01, 0x07, {3, 1, 2}},
                          {0xA5, 0x5A, 0xC3, 0x10, {0xDEADBEEF, 0}}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> record(96, 0x77);
        record[1] = c.b1;
        record[2] = c.b2;
        record[3] = c.b3;
        record[5] = c.b5;
        const std::uint64_t key = materialSortKey(record, c.ids);
        std::uint16_t h12 = 0;
        // The CRC of one id is the start value for the next, beginning at 0, so an empty id list
        // leaves the field at 0.
        for (std::uint32_t id : c.ids) h12 = crc12Bitwise(h12, idBytes(id));
        EXPECT_EQ(key >> 63, 0u);
        EXPECT_EQ((key >> 47) & 0xFFFF, crc16Bitwise({c.b1, c.b2, c.b3}));
        EXPECT_EQ((key >> 43) & 0xF, c.b5 & 0xFu);
        EXPECT_EQ((key >> 31) & 0xFFF, h12);
        EXPECT_EQ(key & 0x7FFFFFFF, 0u);
        // Only bytes 1, 2, 3 and 5 count.
        std::vector<std::uint8_t> other(record);
        other[0] = 1;
        other[4] = 2;
        other[6] = 3;
        other[19] = 4;
        EXPECT_EQ(materialSortKey(other, c.ids), key);
        // Six bytes are the shortest record that works, since byte 5 is the last one read; five
        // bytes must raise the error below.
        EXPECT_EQ(materialSortKey(std::span(record).first(6), c.ids), key);
    }
    const std::vector<std::uint8_t> shortRecord(5, 0);
    EXPECT_EQ(testsupport::errorText([&] { materialSortKey(shortRecord, {}); }),
              "material record too short for a sort key: 5");
}

TEST(DrawOrderKeys, DepthKeyGrowsTowardsTheNearPlane) {
    EXPECT_EQ(std::bit_cast<float>(0x3F7FFFFEu), 0.99999988f);
    // Halfway through a 500-unit range is exactly 2^30 before the inversion.
    EXPECT_EQ(depthSortKey(251.0f, 1.0f, 501.0f), 0x3FFFFFFFu);
    EXPECT_EQ(depthSortKey(1.0f, 1.0f, 501.0f), 0x7FFFFFFFu);
    EXPECT_EQ(depthSortKey(-50.0f, 1.0f, 501.0f), 0x7FFFFFFFu);
    // A ratio of exactly 1 would scale to 2^31 and overflow the 31-bit field. Stopping at
    // 0.99999988 gives 0x7FFFFF00 instead, which inverts to 0xFF, inside the bounds checked here.
    const std::uint32_t farthest = depthSortKey(501.0f, 1.0f, 501.0f);
    EXPECT_EQ(depthSortKey(1e9f, 1.0f, 501.0f), farthest);
    EXPECT_GT(farthest, 0u);  // the clamp keeps the farthest key off zero
    EXPECT_LT(farthest, 1024u);
    std::uint32_t previous = 0xFFFFFFFF;
    // The walk starts in front of the near plane at 1 and ends behind the far plane at 501, so it
    // crosses both clamped stretches. Neighbouring keys may be equal but must not rise.
    for (float w = 0.0f; w < 520.0f; w += 0.37f) {
        const std::uint32_t key = depthSortKey(w, 1.0f, 501.0f);
        EXPECT_LE(key, previous) << w;
        EXPECT_LE(key, 0x7FFFFFFFu);
        previous = key;
    }
    // Depths without a range or without a value still give a key (nearest) rather than an
    // undefined conversion.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(depthSortKey(nan, 1.0f, 501.0f), 0x7FFFFFFFu);
    EXPECT_EQ(depthSortKey(10.0f, 5.0f, 5.0f), 0x7FFFFFFFu);
    // For a reversed range and for infinity, only the 31-bit limit is required, not a particular
    // key.
    EXPECT_LE(depthSortKey(10.0f, 50.0f, 5.0f), 0x7FFFFFFFu);
    EXPECT_LE(depthSortKey(std::numeric_limits<float>::infinity(), 1.0f, 501.0f), 0x7FFFFFFFu);
}

TEST(DrawOrderKeys, ItemKeysPlaceMaterialAndDepth) {
    const std::uint64_t material = (0x1234ull << 47) | (0x5ull << 43) | (0xABCull << 31);
    // Inverting the depth makes nearer items, which have larger depth keys, sort first within a
    // material. The inversion is masked to 31 bits so that it cannot spill into the material
    // fields.
    EXPECT_EQ(opaqueItemKey(material, 0x12345678), material | (~0x12345678u & 0x7FFFFFFFu));
    // Low bits already set in the material are dropped. The largest depth inverts to 0, so the
    // clean material key is what remains.
    EXPECT_EQ(opaqueItemKey(material | 0x7FFFFFFF, 0x7FFFFFFF), material);
    // The depth moves to bits 32 to 62 and the material is shifted down by 31, so its fields
    // 0x1234, 0x5 and 0xABC read as 0x12345ABC. Depth is not inverted here, which puts the
    // farthest item first.
    EXPECT_EQ(blendedItemKey(material, 0x12345678), 0x1234567812345ABCull);
    EXPECT_EQ(blendedItemKey(material, 0xFFFFFFFF), 0x7FFFFFFF12345ABCull);

    // One step up in the CRC-16 field, the smallest change there, which must still outweigh any
    // depth difference in an opaque key.
    const std::uint64_t other = material + (1ull << 47);
    const std::uint32_t nearKey = depthSortKey(10.0f, 1.0f, 500.0f);
    const std::uint32_t farKey = depthSortKey(400.0f, 1.0f, 500.0f);
    // Opaque: material first, then nearer first.
    EXPECT_LT(opaqueItemKey(material, nearKey), opaqueItemKey(material, farKey));
    EXPECT_LT(opaqueItemKey(material, farKey), opaqueItemKey(other, nearKey));
    // Blended: farther first, then material.
    EXPECT_LT(blendedItemKey(other, farKey), blendedItemKey(material, nearKey));
    EXPECT_LT(blendedItemKey(material, farKey), blendedItemKey(other, farKey));
}

TEST(DrawOrderKeys, CompareIsNonZeroExactlyWhenKeysDiffer) {
    const std::uint64_t base = 0x0123456789ABCDEFull;
    EXPECT_EQ(compareItemKeys(base, base), 0u);
    EXPECT_EQ(compareItemKeys(0, 0), 0u);
    // These bits are the two ends of each 16-bit quarter, so a comparison that loses part of the
    // 64-bit difference when narrowing its result would be caught. The sign or size of the result
    // is not checked.
    for (int bit : {0, 15, 16, 31, 32, 47, 48, 63}) {
        EXPECT_NE(compareItemKeys(base, base ^ (1ull << bit)), 0u) << bit;
        EXPECT_NE(compareItemKeys(base ^ (1ull << bit), base), 0u) << bit;
    }
}

std::vector<DrawItem> itemsWithKeys(const std::vector<std::uint64_t>& keys) {
    std::vector<DrawItem> items;
    for (std::size_t i = 0; i < keys.size(); ++i) items.push_back(DrawItem{keys[i], i});
    return items;
}

std::vector<std::uint64_t> indices(const std::vector<DrawItem>& items) {
    std::vector<std::uint64_t> out;
    for (const DrawItem& item : items) out.push_back(item.index);
    return out;
}

TEST(DrawOrderSort, ShortListsSortStablyByInsertion) {
    std::mt19937 random(3);
    for (std::size_t n = 0; n <= 10; ++n) {
        for (int round = 0; round < 20; ++round) {
            std::vector<std::uint64_t> keys(n);
            // Three possible values make ties common, and ties are what tell a stable sort from an
            // unstable one.
            for (auto& k : keys) k = random() % 3;
            std::vector<DrawItem> items = itemsWithKeys(keys);
            std::vector<DrawItem> expected = items;
            std::stable_sort(expected.begin(), expected.end(),
                             [](const DrawItem& a, const DrawItem& b) { return a.key < b.key; });
            sortDrawItems(items);
            EXPECT_EQ(indices(items), indices(expected)) << n;
        }
    }
}

// Above ten items equal keys no longer keep queue order, and the exact result is fixed here. In
// the first list the items with key 1 come out as 11, 1, 9, 3, 5, 7 instead of rising, so swapping
// in another sort, even a correct one, would fail.
TEST(DrawOrderSort, LongListsKeepTheQuicksortTieOrder) {
    struct Case {
        std::vector<std::uint64_t> keys;
        std::vector<std::uint64_t> order;
    };
    std::vector<std::uint64_t> fourValues;
    for (std::uint64_t i = 0; i < 30; ++i) fourValues.push_back((i * 7) % 4);
    const Case cases[] = {
        // Worked by hand: one partition round, then the insertion sort moves items 5 and 7.
        {{2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1}, {11, 1, 9, 3, 5, 7, 8, 0, 4, 2, 10, 6}},
        {{5, 3, 5, 3, 5, 3, 5, 3, 5, 3, 5, 3, 5, 3, 5, 3, 5, 3, 5, 3, 5, 3, 5, 3},
         {23, 11, 17, 9, 19, 7, 3, 21, 1, 5, 13, 15, 20, 16, 18, 0, 22, 10, 8, 6, 4, 2, 14, 12}},
        {fourValues, {0, 24, 4, 20, 16, 8, 28, 12, 27, 23, 19, 15, 11, 7, 3,
                      6, 18, 2, 22, 14, 10, 26, 1, 25, 5, 17, 9, 13, 21, 29}},
    };
    for (const Case& c : cases) {
        std::vector<DrawItem> items = itemsWithKeys(c.keys);
        sortDrawItems(items);
        EXPECT_EQ(indices(items), c.order) << c.keys.size();
    }
}

TEST(DrawOrderSort, AnyListComesOutAscendingAndWhole) {
    std::mt19937 random(5);
    std::vector<std::vector<std::uint64_t>> lists;
    for (std::size_t n : {11u, 12u, 31u, 100u, 257u, 2000u}) {
        for (std::uint64_t spread : {2ull, 50ull, ~0ull}) {
            std::vector<std::uint64_t> keys(n);
            // Two 32-bit draws make one 64-bit key. A spread of 2 gives long runs of ties, while
            // the modulus ~0 leaves nearly the whole range.
            for (auto& k : keys) k = (static_cast<std::uint64_t>(random()) << 32 | random()) % spread;
            lists.push_back(keys);
        }
    }
    std::vector<std::uint64_t> ascending(2000), descending(2000), same(2000, 9);
    // Sorted, reversed and all-equal lists are the classic inputs on which a quicksort with poor
    // pivots or loose scan bounds goes wrong.
    for (std::size_t i = 0; i < 2000; ++i) {
        ascending[i] = i;
        descending[i] = 2000 - i;
    }
    lists.insert(lists.end(), {ascending, descending, same});
    for (const auto& keys : lists) {
        std::vector<DrawItem> items = itemsWithKeys(keys);
        sortDrawItems(items);
        ASSERT_EQ(items.size(), keys.size());
        std::vector<bool> seen(keys.size(), false);
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0) {
                EXPECT_LE(items[i - 1].key, items[i].key);
            }
            // Stops the test before a bad index can reach the arrays. Together with the size
            // check, finding no index twice proves that each item came out exactly once.
            ASSERT_LT(items[i].index, keys.size());
            EXPECT_FALSE(seen[items[i].index]);
            seen[items[i].index] = true;
            EXPECT_EQ(items[i].key, keys[items[i].index]);
        }
    }
}

// Both lists hold the same keys, so only the tie order differs: the three items with key 4 come
// out as 0, 1, 3 when opaque and as 3, 1, 0 when blended.
TEST(DrawOrderSort, BlendedTiesComeOutInReverseQueueOrder) {
    DrawList list;
    list.opaque = itemsWithKeys({4, 4, 1, 4});
    list.blended = itemsWithKeys({4, 4, 1, 4});
    EXPECT_EQ(indices(list.sortedOpaque()), (std::vector<std::uint64_t>{2, 0, 1, 3}));
    EXPECT_EQ(indices(list.sortedBlended()), (std::vector<std::uint64_t>{2, 3, 1, 0}));
    // The lists themselves stay in queue order.
    EXPECT_EQ(indices(list.blended), (std::vector<std::uint64_t>{0, 1, 2, 3}));
}

TEST(DrawOrderBlend, PassAlphaAndFactors) {
    struct Fade {
        float fade;
        std::uint8_t byte;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The byte is the fade times 255, rounded: 0.999 gives 254.7 and so 255, and 0.5 gives 127.5
    // and so 128. Values outside 0 to 1 are clamped, and NaN counts as 0.
    const Fade fades[] = {{1.0f, 255}, {0.999f, 255}, {0.99f, 252}, {0.5f, 128}, {0.0f, 0},
                          {-0.5f, 0},  {2.0f, 255},   {nan, 0}};
    for (const Fade& f : fades) EXPECT_EQ(fadeByte(f.fade), f.byte) << f.fade;

    struct Pass {
        std::uint8_t alpha, byte9, fade;
        bool blended;
        std::uint8_t drawn;
    };
    // A pass is opaque only with full alpha, a zero byte9 and full fade; changing one of them is
    // enough to make it blended. The drawn alpha is the product scaled back to a byte: 128 * 128 /
    // 255 is 64.
    const Pass passes[] = {{255, 0, 255, false, 255}, {255, 0, 252, true, 252}, {254, 0, 255, true, 254},
                           {255, 2, 255, true, 255},  {128, 0, 128, true, 64},  {0, 0, 255, true, 0}};
    for (const Pass& p : passes) {
        EXPECT_EQ(blendedPass(p.alpha, p.byte9, p.fade), p.blended);
        EXPECT_EQ(drawAlpha(p.alpha, p.fade), p.drawn);
    }

    using Factors = std::pair<std::uint8_t, std::uint8_t>;
    // Full alpha keeps the given pair. Below 255 the first index becomes 4, and the second becomes
    // 5 for the 3 and 0 tried here but stays at 1 when it was 1.
    EXPECT_EQ(drawBlendIndices(2, 3, 255), Factors(2, 3));
    EXPECT_EQ(drawBlendIndices(2, 1, 254), Factors(4, 1));
    EXPECT_EQ(drawBlendIndices(2, 3, 0), Factors(4, 5));
    EXPECT_EQ(drawBlendIndices(0, 0, 100), Factors(4, 5));
}

}  // namespace
}  // namespace vorel::render
