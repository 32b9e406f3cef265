/*
 * Computes the 64-bit keys that decide the order parts are drawn in, sorts lists by them, and
 * works out a part's fade, alpha and blend choice. materialSortKey and depthSortKey supply the two
 * ingredients, and opaqueItemKey or blendedItemKey packs them with the more important one in the
 * high bits, so one ascending sort serves both passes. DrawList sorts copies and leaves its own
 * lists as they were filled. Lists of more than ten items get a rough quicksort before the
 * insertion sort, and both influence where equal keys end up.
 */
#include "render/draw_order.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace vorel::render {

namespace {

// Built on first use; a function-local static is initialised once even against concurrent
// first calls.
const std::array<std::uint16_t, 256>& crc16Table() {
    // Each entry is its index after eight single-bit steps: 0x80 reaches 1 after seven shifts, and
    // the eighth turns it into 0xA001.
    static const std::array<std::uint16_t, 256> table = [] {
        std::array<std::uint16_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t v = i;
            for (int step = 0; step < 8; ++step) v = (v >> 1) ^ ((v & 1) ? 0xA001u : 0u);
            t[i] = static_cast<std::uint16_t>(v);
        }
        return t;
    }();
    return table;
}

// The same scheme for six bits at a time, hence 64 entries and six steps: index 0x20 ends as
// 0xF01.
const std::array<std::uint16_t, 64>& crc12Table() {
    static const std::array<std::uint16_t, 64> table = [] {
        std::array<std::uint16_t, 64> t{};
        for (std::uint32_t i = 0; i < 64; ++i) {
            std::uint32_t v = i;
            for (int step = 0; step < 6; ++step) v = (v >> 1) ^ ((v & 1) ? 0xF01u : 0u);
            t[i] = static_cast<std::uint16_t>(v);
        }
        return t;
    }();
    return table;
}

// Six bits of x into the 12-bit CRC c.
std::uint32_t crc12Round(std::uint32_t c, std::uint32_t x) {
    // Only the low six bits of x count, so a caller may pass a wider value and feed the rest in
    // later rounds.
    return crc12Table()[(c ^ x) & 0x3F] ^ ((c >> 6) & 0x3F);
}

// The handheld's quicksort, which only brings long lists close to order; the insertion sort
// after it finishes the work. Its exact steps decide where equal keys end up.
void quicksortPass(std::vector<DrawItem>& items) {
    struct Range {
        std::size_t start;
        std::size_t count;
    };
    auto key = [&](std::size_t i) { return items[i].key; };
    auto swapItems = [&](std::size_t a, std::size_t b) { std::swap(items[a], items[b]); };
    // The list must not be empty, or the first `hi` would wrap around; sortDrawItems comes here
    // only with more than ten items.
    std::vector<Range> stack{{0, items.size()}};
    while (!stack.empty()) {
        Range range = stack.back();
        stack.pop_back();
        for (;;) {
            const std::size_t lo = range.start;
            const std::size_t mid = range.start + range.count / 2;
            const std::size_t hi = range.start + range.count - 1;
            if (key(lo) > key(mid)) swapItems(lo, mid);
            if (key(mid) > key(hi)) {
                if (key(lo) > key(hi)) swapItems(lo, hi);
                swapItems(mid, hi);
            }
            // Median of three: key(lo) <= pivot = key(hi - 1) <= key(hi), so both scans stop
            // inside the range.
            const std::uint64_t pivot = key(mid);
            swapItems(mid, hi - 1);
            std::size_t i = lo;
            std::size_t j = hi - 1;
            for (;;) {
                // The scans stop on keys equal to the pivot as well, so equal items can change
                // places here. Loosening either comparison would alter the final order and could
                // carry a scan out of the range.
                do ++i; while (key(i) < pivot);
                do --j; while (key(j) > pivot);
                if (i >= j) break;
                swapItems(i, j);
            }
            swapItems(i, hi - 1);
            // With start 0, count 12 and i = 5, left covers items 0 to 3 and right covers 5 to 11,
            // pivot included. Item 4 is in neither and is left to the insertion sort.
            const Range left{range.start, i - range.start - 1};
            const Range right{i, range.count - (i - range.start)};
            const bool leftLong = left.count > 10;
            const bool rightLong = right.count > 10;
            if (leftLong && rightLong) {
                // Putting the longer side aside keeps the stack shallow, because the range in hand
                // at least halves with every push.
                if (right.count >= left.count) {
                    stack.push_back(right);
                    range = left;
                } else {
                    stack.push_back(left);
                    range = right;
                }
            } else if (leftLong) {
                range = left;
            } else if (rightLong) {
                range = right;
            } else {
                break;
            }
        }
    }
}

void insertionSort(std::vector<DrawItem>& items) {
    for (std::size_t next = 1; next < items.size(); ++next) {
        const DrawItem item = items[next];
        std::size_t at = next;
        // Strictly greater, so items with equal keys stay in the order they arrived in.
        while (at > 0 && items[at - 1].key > item.key) {
            items[at] = items[at - 1];
            --at;
        }
        items[at] = item;
    }
}

}  // namespace

std::uint16_t crc16Step(std::uint16_t crc, std::uint8_t byte) {
    // The table absorbs the low byte while the high byte moves down: 0xFFFF with byte 0xFF looks
    // up entry 0 and gives 0x00FF.
    return static_cast<std::uint16_t>((crc >> 8) ^ crc16Table()[(crc ^ byte) & 0xFF]);
}

std::uint16_t crc12(std::uint16_t start, const std::uint8_t* bytes, std::size_t length) {
    if (length == 0) return static_cast<std::uint16_t>(start & 0xFFF);
    // Undoes the complement applied on return, so passing an earlier result as `start` resumes
    // from the same register value.
    std::uint32_t c = ~static_cast<std::uint32_t>(start) & 0xFFF;
    std::uint32_t carry = 0;
    std::uint32_t shift = 0;
    for (std::size_t n = 0; n < length; ++n) {
        // Bits that do not fill a group of six wait in `carry`. The first byte leaves 2 bits over,
        // the second 4, and the third 6, which get a round of their own below.
        const std::uint32_t w = (static_cast<std::uint32_t>(bytes[n]) << shift) | carry;
        c = crc12Round(c, w);
        carry = w >> 6;
        if (shift + 2 <= 5) {
            shift += 2;
        } else {
            // The shift stays at 4 from here on rather than going back to 0: the handheld's
            // keys depend on it.
            c = crc12Round(c, carry);
            carry = w >> 12;
        }
    }
    // Runs even when nothing is left over, so four bytes take seven rounds: 1, 1, 2, 2 and this
    // one.
    c = crc12Round(c, carry);
    return static_cast<std::uint16_t>(~c & 0xFFF);
}

std::uint64_t materialSortKey(std::span<const std::uint8_t> record,
                              std::span<const std::uint32_t> textureSortIds) {
    if (record.size() < 6) {
        throw std::runtime_error("material record too short for a sort key: " +
                                 std::to_string(record.size()));
    }
    std::uint16_t h16 = 0xFFFF;
    // Byte 0 plays no part in the key, and neither does byte 4.
    for (std::size_t i = 1; i <= 3; ++i) h16 = crc16Step(h16, record[i]);
    h16 = static_cast<std::uint16_t>(~h16);
    std::uint16_t h12 = 0;
    for (std::uint32_t id : textureSortIds) {
        // Splitting the id by shifts fixes the byte order as lowest first, whatever the host's own
        // order is.
        const std::array<std::uint8_t, 4> bytes{
            static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8),
            static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 24)};
        h12 = crc12(h12, bytes.data(), bytes.size());
    }
    // The CRC-16 fills bits 47 to 62, the low half of byte 5 bits 43 to 46 and the CRC-12 bits 31
    // to 42. Bits 0 to 30 stay clear for the depth.
    return (static_cast<std::uint64_t>(h16) << 47) |
           (static_cast<std::uint64_t>(record[5] & 0x0F) << 43) |
           (static_cast<std::uint64_t>(h12) << 31);
}

std::uint32_t depthSortKey(float w, float nearDistance, float farDistance) {
    const float range = farDistance - nearDistance;
    // Two representable steps below 1 (bits 0x3F7FFFFE), so the farthest key stays below 2^31.
    const float limit = 0.99999988f * range;
    // For near 1, far 3 and w 2, d is 1, scaled is 2^30 and the key 0x3FFFFFFF; at the near
    // distance the key is 0x7FFFFFFF.
    float d = w - nearDistance;
    if (d >= limit) {
        d = limit;
    } else {
        d = std::max(d, 0.0f);
    }
    float scaled = d * 2147483648.0f / range + 0.5f;
    // A NaN depth or an empty range would make the conversion undefined; such a part sorts as
    // the nearest.
    if (!(scaled >= 0.0f)) scaled = 0.0f;
    // The largest float below 2^31, in case rounding in the division went past it.
    if (scaled > 2147483520.0f) scaled = 2147483520.0f;
    return static_cast<std::uint32_t>(scaled) ^ 0x7FFFFFFFu;
}

std::uint64_t opaqueItemKey(std::uint64_t materialKey, std::uint32_t depthKey) {
    // Inverting the depth makes nearer parts, which have larger depth keys, sort first within a
    // material.
    return (materialKey & 0xFFFFFFFF80000000ull) | (~static_cast<std::uint64_t>(depthKey) & 0x7FFFFFFFull);
}

std::uint64_t blendedItemKey(std::uint64_t materialKey, std::uint32_t depthKey) {
    // Depth goes above the material here and is not inverted, so the farthest part sorts first and
    // the material only separates equal depths.
    const std::uint64_t high = ((materialKey >> 32) & 0x80000000ull) | (depthKey & 0x7FFFFFFFull);
    return (high << 32) | ((materialKey >> 31) & 0xFFFFFFFFull);
}

std::uint32_t compareItemKeys(std::uint64_t lhs, std::uint64_t rhs) {
    const std::uint64_t diff = lhs - rhs;
    // Folds all 64 bits of the difference into 32; the result tells equal from unequal, not which
    // key is smaller.
    return static_cast<std::uint32_t>(((diff | (diff >> 16)) & 0xFFFF) | (diff >> 32));
}

void sortDrawItems(std::vector<DrawItem>& items) {
    if (items.size() > 10) quicksortPass(items);
    insertionSort(items);
}

std::vector<DrawItem> DrawList::sortedOpaque() const {
    std::vector<DrawItem> items = opaque;
    sortDrawItems(items);
    return items;
}

std::vector<DrawItem> DrawList::sortedBlended() const {
    std::vector<DrawItem> items(blended.rbegin(), blended.rend());
    sortDrawItems(items);
    return items;
}

std::uint8_t fadeByte(float fade) {
    const float t = fade * 255.0f + 0.5f;
    // Written as a negated comparison so that NaN lands here too. A fade of 0.5 gives 128.
    if (!(t >= 0.0f)) return 0;
    if (t >= 255.0f) return 255;
    return static_cast<std::uint8_t>(t);
}

std::uint8_t drawAlpha(std::uint8_t alpha, std::uint8_t fade) {
    return static_cast<std::uint8_t>(static_cast<unsigned>(alpha) * fade / 255u);
}

bool blendedPass(std::uint8_t alpha, std::uint8_t recordByte9, std::uint8_t fade) {
    // 65025 is 255 x 255, so a fade of 254 on a fully opaque material (64770) already counts as
    // blended.
    return static_cast<unsigned>(alpha) * fade < 65025u || recordByte9 != 0;
}

std::pair<std::uint8_t, std::uint8_t> drawBlendIndices(std::uint8_t recordByte8,
                                                       std::uint8_t recordByte9,
                                                       std::uint8_t alpha) {
    // At full alpha the record's own pair stands. Below it byte 8 is ignored and byte 9 matters
    // only when it is 1: (0, 0) becomes (4, 5).
    if (alpha == 255) return {recordByte8, recordByte9};
    return {4, recordByte9 == 1 ? std::uint8_t{1} : std::uint8_t{5}};
}

}  // namespace vorel::render
